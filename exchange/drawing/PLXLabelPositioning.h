// Where the label of an object tag or chemical property stands: a positioning type with its angle or offset.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "exchange/base/PLXTypes.h"

class PLXDataSource;
class PLXDataSink;

struct PLXLabelPositioning {
    std::int32_t type = 0;  // 0x0D06 PositioningType (PLXPositioningType), one byte in the binary form
    std::int32_t angle = 0; // 0x0D07 PositioningAngle, 16.16 degrees
    PLXPoint2D offset;      // 0x0D08 PositioningOffset

    static bool IsPositioningTag(std::uint16_t tag) { return tag >= 0x0D06 && tag <= 0x0D08; }

    // One of the three attributes (IsPositioningTag). An offset whose length is not 8 throws
    // invalid_plx_error with the owner's ID and tag.
    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length, std::uint32_t ownerID,
                       std::uint16_t ownerTag);
    void XMLReadAttribute(std::uint16_t tag, const std::string& value);
    // Type, angle and offset, each when not zero.
    void WriteAttributes(PLXDataSink& sink) const;
    void XMLWriteAttributes(std::ostream& out) const;

    bool operator==(const PLXLabelPositioning&) const = default;
};
