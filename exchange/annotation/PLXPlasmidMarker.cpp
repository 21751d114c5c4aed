/*
 * Adds an offset and an angle to what an object tag already stores. The readers take these two
 * tags and leave the others, such as type, name, value and label positioning, to PLXObjectTag. The
 * writers put out the two integers first and then let the object tag write itself.
 */
#include "exchange/annotation/PLXPlasmidMarker.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t {
    kMarkerOffset = 0x1302,
    kMarkerAngle = 0x1303,
};
}

void PLXPlasmidMarker::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kMarkerOffset:
        markerOffset = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kMarkerAngle:
        // The bits are taken as a signed number, so an angle stored as 0xFFFFFFA6 becomes -90, the
        // value WriteAttributes had cast to unsigned.
        markerAngle = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    default:
        PLXObjectTag::ReadAttribute(source, attribTag, length);
        break;
    }
}

// The plasmid integers come before everything of the base class, its kept attributes included.
void PLXPlasmidMarker::WriteAttributes(PLXDataSink& sink) const {
    sink.PutUINT32Attribute(kMarkerOffset, static_cast<std::uint32_t>(markerOffset));
    sink.PutUINT32Attribute(kMarkerAngle, static_cast<std::uint32_t>(markerAngle));
    // The object tag needs its type before its value. Writing the integers in front keeps that
    // order, since the base call puts out both.
    PLXObjectTag::WriteAttributes(sink);
}

void PLXPlasmidMarker::XMLWriteAttributes(std::ostream& out) const {
    XMLPutIntAttribute(out, kMarkerOffset, markerOffset);
    XMLPutIntAttribute(out, kMarkerAngle, markerAngle);
    PLXObjectTag::XMLWriteAttributes(out);
}

void PLXPlasmidMarker::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kMarkerOffset:
        markerOffset = PLXMLLeadingInt(value);
        break;
    case kMarkerAngle:
        markerAngle = PLXMLLeadingInt(value);
        break;
    default:
        PLXObjectTag::XMLReadAttribute(attribTag, value);
        break;
    }
}
