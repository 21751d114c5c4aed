/*
 * Moves four line properties between the object and its binary and XML attributes, choosing the
 * member by tag and leaving other tags to PLXObject. Two kinds of absence are in use: the type and
 * the side are left out when 0, while the width and the colour are optional and are written
 * whenever they are set, even as 0.
 */
#include "exchange/annotation/PLXBorder.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t { kLineType = 0x0A01, kLineWidth = 0x0807, kColor = 0x0301, kSide = 0x0825 };
}

void PLXBorder::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kLineType:
        lineType = static_cast<std::uint8_t>(source.GetUnsigned(length));
        break;
    case kLineWidth:
        lineWidth = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kColor:
        color = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kSide:
        side = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    default:
        PLXObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXBorder::WriteAttributes(PLXDataSink& sink) const {
    PLXObject::WriteAttributes(sink);
    if (lineType != 0) sink.PutUINT8Attribute(kLineType, lineType);
    // The cast keeps the bit pattern, and the reader's cast back to signed restores a negative
    // width.
    if (lineWidth) sink.PutUINT32Attribute(kLineWidth, static_cast<std::uint32_t>(*lineWidth));
    if (color) sink.PutUINT16Attribute(kColor, *color);
    if (side != 0) sink.PutUINT16Attribute(kSide, side);
}

void PLXBorder::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    // The type is a set of bits, so it goes through the flags writer, while the side is a single
    // code looked up as an enumeration.
    if (lineType != 0) XMLPutFlagsAttribute(out, kLineType, PLXMLValues::LineType, lineType);
    if (lineWidth) XMLPutCoordinateAttribute(out, kLineWidth, *lineWidth);
    // No signed cast here, so an index of 65535 is written as 65535 and not as -1.
    if (color) XMLPutIntAttribute(out, kColor, *color);
    if (side != 0) XMLPutEnumAttribute(out, kSide, PLXMLValues::BorderSide, side);
}

void PLXBorder::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kLineType:
        // Only the low eight bits of the combined flags fit the member.
        lineType = static_cast<std::uint8_t>(PLXMLValues::LineType.FlagsOf(value));
        break;
    case kLineWidth:
        lineWidth = ParseCoordinate(value);
        break;
    case kColor:
        // Assigning sets the optional, so an index of 0 in the XML counts as a colour that is
        // present.
        color = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kSide:
        side = static_cast<std::uint16_t>(PLXMLValues::BorderSide.CodeOf(value));
        break;
    default:
        PLXObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
