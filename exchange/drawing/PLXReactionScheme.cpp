/*
 * Supplies the XML element name and the copy of a reaction scheme.
 */
#include "exchange/drawing/PLXReactionScheme.h"

std::string PLXReactionScheme::XMLElementName() const {
    return "scheme";
}

std::unique_ptr<PLXObject> PLXReactionScheme::Clone() const {
    return std::make_unique<PLXReactionScheme>(*this);
}
