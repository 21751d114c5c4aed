/*
 * Names the table's XML element and clones through the copy constructor.
 */
#include "exchange/annotation/PLXTable.h"

std::string PLXTable::XMLElementName() const {
    return "table";
}

std::unique_ptr<PLXObject> PLXTable::Clone() const {
    return std::make_unique<PLXTable>(*this);
}
