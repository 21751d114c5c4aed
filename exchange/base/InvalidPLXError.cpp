/*
 * Builds the message once in the constructor, so what() only returns a stored string.
 */
#include "exchange/base/InvalidPLXError.h"

invalid_plx_error::invalid_plx_error(std::uint32_t objectID, std::uint16_t objectTag, std::uint16_t attribTag)
    : objectID(objectID), objectTag(objectTag), attribTag(attribTag) {
    // The ID is shown as signed, so 0xFFFFFFFF appears as -1.
    message_ = "Invalid PLX format in object ID " + std::to_string(static_cast<std::int32_t>(objectID)) +
               " type " + std::to_string(objectTag);
    if (attribTag != 0) message_ += " attribute " + std::to_string(attribTag);
}
