/*
 * Supplies the grid's XML element name and a copy of its concrete type.
 */
#include "exchange/annotation/PLXStoichiometryGrid.h"

std::string PLXStoichiometryGrid::XMLElementName() const {
    return "stoichiometrygrid";
}

std::unique_ptr<PLXObject> PLXStoichiometryGrid::Clone() const {
    return std::make_unique<PLXStoichiometryGrid>(*this);
}
