/*
 * Stores the base pair count and ring radius of a plasmid map as integers, in binary and in XML.
 * The readers try these two tags first and leave the rest to PLXGraphicObject. Both writers put
 * out the two integers, zero included, and then call the base class.
 */
#include "exchange/annotation/PLXPlasmidMap.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t {
    kNumberBasePairs = 0x1300,
    kRingRadius = 0x1307,
};
}

void PLXPlasmidMap::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kNumberBasePairs:
        // The value is fetched as unsigned and then taken as signed, which undoes the cast in
        // WriteAttributes: -1 goes out as 0xFFFFFFFF, and reading those four bytes gives -1 again.
        numberBasePairs = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kRingRadius:
        ringRadius = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

// The plasmid integers come before everything of the base class, its kept attributes included.
void PLXPlasmidMap::WriteAttributes(PLXDataSink& sink) const {
    sink.PutUINT32Attribute(kNumberBasePairs, static_cast<std::uint32_t>(numberBasePairs));
    sink.PutUINT32Attribute(kRingRadius, static_cast<std::uint32_t>(ringRadius));
    PLXGraphicObject::WriteAttributes(sink);
}

void PLXPlasmidMap::XMLWriteAttributes(std::ostream& out) const {
    // The order matches the binary form, with the integers ahead of the base class attributes.
    XMLPutIntAttribute(out, kNumberBasePairs, numberBasePairs);
    XMLPutIntAttribute(out, kRingRadius, ringRadius);
    PLXGraphicObject::XMLWriteAttributes(out);
}

void PLXPlasmidMap::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kNumberBasePairs:
        numberBasePairs = PLXMLLeadingInt(value);
        break;
    case kRingRadius:
        ringRadius = PLXMLLeadingInt(value);
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
