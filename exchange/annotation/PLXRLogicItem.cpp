/*
 * Carries one line of R-group logic between memory and the binary and XML forms. Three texts and a
 * flag are handled here, and other tags go to PLXGraphicObject. Both writers put out the texts and
 * the flag before the base class attributes.
 */
#include "exchange/annotation/PLXRLogicItem.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t { kGroup = 0x1400, kOccurrence = 0x1401, kRestH = 0x1402, kIfThenGroup = 0x1403 };
}

void PLXRLogicItem::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kGroup:
        group = source.GetString(length);
        break;
    case kOccurrence:
        occurrence = source.GetString(length);
        break;
    case kIfThenGroup:
        ifThenGroup = source.GetString(length);
        break;
    case kRestH:
        // The content isn't looked at, so even a stored 0 sets the flag. Nothing in this method
        // clears it again.
        restIsHydrogen = true;
        break; // presence alone
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXRLogicItem::WriteAttributes(PLXDataSink& sink) const {
    sink.PutStringAttribute(kGroup, group);
    sink.PutStringAttribute(kOccurrence, occurrence);
    sink.PutStringAttribute(kIfThenGroup, ifThenGroup);
    // The attribute must be left out when the flag is false, because the readers take its mere
    // presence as true.
    if (restIsHydrogen) sink.PutFlagAttribute(kRestH);
    PLXGraphicObject::WriteAttributes(sink);
}

void PLXRLogicItem::XMLWriteAttributes(std::ostream& out) const {
    plxattr::PutPlainTextAttribute(out, kGroup, group);
    plxattr::PutPlainTextAttribute(out, kOccurrence, occurrence);
    plxattr::PutPlainTextAttribute(out, kIfThenGroup, ifThenGroup);
    // The text "yes" is for the XML form only; XMLReadAttribute would accept "no" with the same
    // result.
    if (restIsHydrogen) XMLPutAttribute(out, kRestH, "yes");
    PLXGraphicObject::XMLWriteAttributes(out);
}

void PLXRLogicItem::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kGroup:
        // The texts are taken over without conversion, in contrast to the names that pass through
        // ConvertFromUTF8.
        group = value;
        break;
    case kOccurrence:
        occurrence = value;
        break;
    case kIfThenGroup:
        ifThenGroup = value;
        break;
    case kRestH:
        restIsHydrogen = true;
        break; // presence alone, whatever the text
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
