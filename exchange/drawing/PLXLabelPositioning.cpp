/*
 * Reads and writes the three positioning attributes on behalf of an owning object, which passes in
 * the tags it finds and its own ID for error reports. Zero is the default of every field and is
 * not written, so a missing attribute and a zero one mean the same.
 */
#include "exchange/drawing/PLXLabelPositioning.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t { kType = 0x0D06, kAngle = 0x0D07, kOffset = 0x0D08 };
}

void PLXLabelPositioning::ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length,
                                        std::uint32_t ownerID, std::uint16_t ownerTag) {
    switch (tag) {
    case kType:
        type = source.GetSigned(length);
        break;
    case kAngle:
        angle = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kOffset:
        plxattr::ExpectLength(length, 8, ownerID, ownerTag, tag);
        // The binary order is y first, then x; swapping these two reads would mirror the offset.
        offset.y = static_cast<std::int32_t>(source.GetUINT32());
        offset.x = static_cast<std::int32_t>(source.GetUINT32());
        break;
    default:
        // Other tags are dropped without reading any bytes, so the owner filters with
        // IsPositioningTag first.
        break;
    }
}

void PLXLabelPositioning::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case kType:
        type = PLXMLValues::PositioningType.CodeOf(value);
        break;
    case kAngle:
        // Degrees become 16.16 fixed point, with 0.5 added for rounding: 1.5 gives 98304.5 before
        // conversion. Results beyond 32 bits are saturated.
        angle = PLXMLSaturateInt32(PLXMLLeadingNumber(value) * 65536 + 0.5);
        break;
    case kOffset:
        offset = ParsePoint2D(value);
        break;
    default:
        break;
    }
}

void PLXLabelPositioning::WriteAttributes(PLXDataSink& sink) const {
    if (type != 0) sink.PutUINT8Attribute(kType, static_cast<std::uint8_t>(type));
    if (angle != 0) sink.PutUINT32Attribute(kAngle, static_cast<std::uint32_t>(angle));
    // One non-zero coordinate is enough, and then both are written.
    if (offset.x != 0 || offset.y != 0) sink.PutPoint2DAttribute(kOffset, offset);
}

void PLXLabelPositioning::XMLWriteAttributes(std::ostream& out) const {
    if (type != 0) XMLPutEnumAttribute(out, kType, PLXMLValues::PositioningType, type);
    // The inverse of the reading scale: 98304 / 65536.0 is 1.5.
    if (angle != 0) XMLPutDoubleAttribute(out, kAngle, angle / 65536.0);
    if (offset.x != 0 || offset.y != 0) XMLPutPoint2DAttribute(out, kOffset, offset);
}
