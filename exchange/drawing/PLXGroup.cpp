/*
 * Names the XML element and clones the group by copy construction.
 */
#include "exchange/drawing/PLXGroup.h"

std::string PLXGroup::XMLElementName() const {
    return "group";
}

std::unique_ptr<PLXObject> PLXGroup::Clone() const {
    return std::make_unique<PLXGroup>(*this);
}
