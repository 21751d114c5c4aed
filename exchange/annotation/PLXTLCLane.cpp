/*
 * Gives a lane its XML element name and polymorphic copy.
 */
#include "exchange/annotation/PLXTLCLane.h"

std::string PLXTLCLane::XMLElementName() const {
    return "tlclane";
}

std::unique_ptr<PLXObject> PLXTLCLane::Clone() const {
    return std::make_unique<PLXTLCLane>(*this);
}
