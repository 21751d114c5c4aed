/*
 * Names the XML element and clones the definition by copy construction.
 */
#include "exchange/drawing/PLXObjectDefinition.h"

std::string PLXObjectDefinition::XMLElementName() const {
    return "objectdefinition";
}

std::unique_ptr<PLXObject> PLXObjectDefinition::Clone() const {
    return std::make_unique<PLXObjectDefinition>(*this);
}
