/*
 * Adds the start, end and offset of a plasmid region to what an arrow stores. The readers take
 * these three tags and pass the others to PLXArrow. The writers put out the three integers, zero
 * included, before the arrow's attributes. Start and end are carried as they are, with no check
 * that one lies before the other.
 */
#include "exchange/annotation/PLXPlasmidRegion.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t {
    kRegionStart = 0x1304,
    kRegionEnd = 0x1305,
    kRegionOffset = 0x1306,
};
}

void PLXPlasmidRegion::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kRegionStart:
        // Taking the unsigned result as signed restores negative positions: -5 is written as
        // 0xFFFFFFFB, and reading those four bytes gives -5 again.
        regionStart = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kRegionEnd:
        regionEnd = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kRegionOffset:
        regionOffset = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    default:
        PLXArrow::ReadAttribute(source, attribTag, length);
        break;
    }
}

// The plasmid integers come before everything of the base class, its kept attributes included.
void PLXPlasmidRegion::WriteAttributes(PLXDataSink& sink) const {
    sink.PutUINT32Attribute(kRegionStart, static_cast<std::uint32_t>(regionStart));
    sink.PutUINT32Attribute(kRegionEnd, static_cast<std::uint32_t>(regionEnd));
    sink.PutUINT32Attribute(kRegionOffset, static_cast<std::uint32_t>(regionOffset));
    PLXArrow::WriteAttributes(sink);
}

void PLXPlasmidRegion::XMLWriteAttributes(std::ostream& out) const {
    // The integers go out as signed decimal text, so no cast is needed here, and PLXMLLeadingInt
    // reads them back.
    XMLPutIntAttribute(out, kRegionStart, regionStart);
    XMLPutIntAttribute(out, kRegionEnd, regionEnd);
    XMLPutIntAttribute(out, kRegionOffset, regionOffset);
    PLXArrow::XMLWriteAttributes(out);
}

void PLXPlasmidRegion::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kRegionStart:
        regionStart = PLXMLLeadingInt(value);
        break;
    case kRegionEnd:
        regionEnd = PLXMLLeadingInt(value);
        break;
    case kRegionOffset:
        regionOffset = PLXMLLeadingInt(value);
        break;
    default:
        PLXArrow::XMLReadAttribute(attribTag, value);
        break;
    }
}
