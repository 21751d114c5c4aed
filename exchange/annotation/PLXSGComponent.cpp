/*
 * Moves a grid component's width, reference number and two flags between memory and the binary and
 * XML forms. Both readers handle the same four tags and pass other tags to PLXGraphicObject; both
 * writers put out these attributes first and the base's last. Apart from the width, a value still
 * at its default is left out, so reading restores it only on an object that starts from the
 * defaults.
 */
#include "exchange/annotation/PLXSGComponent.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t { kWidth = 0x0812, kReferenceID = 0x1208, kIsReactant = 0x1203, kIsHeader = 0x1204 };
}

void PLXSGComponent::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kWidth:
        width = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kReferenceID:
        referenceID = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kIsReactant:
        isReactant = true;
        break; // presence alone
    case kIsHeader:
        isHeader = true;
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXSGComponent::WriteAttributes(PLXDataSink& sink) const {
    sink.PutUINT32Attribute(kWidth, static_cast<std::uint32_t>(width));
    if (referenceID != 0xFFFF) sink.PutUINT16Attribute(kReferenceID, referenceID);
    // A false flag leaves no attribute at all, since the binary reader takes the mere presence of
    // the tag as true.
    if (isReactant) sink.PutFlagAttribute(kIsReactant);
    if (isHeader) sink.PutFlagAttribute(kIsHeader);
    PLXGraphicObject::WriteAttributes(sink);
}

void PLXSGComponent::XMLWriteAttributes(std::ostream& out) const {
    XMLPutIntAttribute(out, kWidth, width);
    // Goes out as a signed 16-bit number, so 0xFFFE appears as -2; the cast back to 16 unsigned
    // bits in XMLReadAttribute turns -2 into 0xFFFE again.
    if (referenceID != 0xFFFF) XMLPutIntAttribute(out, kReferenceID, static_cast<std::int16_t>(referenceID));
    if (isReactant) XMLPutBoolAttribute(out, kIsReactant, true);
    if (isHeader) XMLPutBoolAttribute(out, kIsHeader, true);
    PLXGraphicObject::XMLWriteAttributes(out);
}

void PLXSGComponent::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kWidth:
        width = PLXMLLeadingInt(value);
        break;
    case kReferenceID:
        referenceID = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kIsReactant:
        isReactant = ParseXMLBool(value);
        break;
    case kIsHeader:
        isHeader = ParseXMLBool(value);
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
