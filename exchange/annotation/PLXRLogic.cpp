/*
 * Gives the R-logic text object its own element name and a copy of its own type.
 */
#include "exchange/annotation/PLXRLogic.h"

std::string PLXRLogic::XMLElementName() const {
    return "rlogic";
}

std::unique_ptr<PLXObject> PLXRLogic::Clone() const {
    return std::make_unique<PLXRLogic>(*this);
}
