/*
 * Moves the three attributes shared by groups and fragments between their fields and the binary
 * and XML forms. Both readers switch on the tag and hand what they do not know to
 * PLXGraphicObject; both writers let that class write first. The two writers test the same
 * conditions, so an attribute left out of one form is left out of the other.
 */
#include "exchange/structure/PLXGroupOrFragment.h"

#include <ostream>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t {
    kConnectionOrder = 0x0505,
    kSequenceType = 0x0506,
    kIntegral = 0x1100,
};
} // namespace

void PLXGroupOrFragment::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kConnectionOrder:
        // Adds to the IDs already held, whereas the XML reader replaces the list.
        PLXAppendIDList(source, length, connectionOrder);
        break;
    case kSequenceType:
        sequenceType = source.GetUnsigned(length);
        break;
    case kIntegral:
        integral = source.GetUnsigned(length) != 0;
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXGroupOrFragment::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    if (!connectionOrder.empty()) PLXPutIDListAttribute(sink, kConnectionOrder, connectionOrder);
    // Only the low byte of the sequence type is stored.
    if (sequenceType != 0) sink.PutUINT8Attribute(kSequenceType, static_cast<std::uint8_t>(sequenceType));
    if (integral) sink.PutUINT8Attribute(kIntegral, 1);
}

void PLXGroupOrFragment::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    if (!connectionOrder.empty())
        XMLPutAttribute(out, kConnectionOrder, PLXIDListText(connectionOrder, false));
    if (sequenceType != 0)
        XMLPutEnumAttribute(out, kSequenceType, PLXMLValues::SequenceType,
                            static_cast<std::int32_t>(sequenceType));
    if (integral) XMLPutAttribute(out, kIntegral, "yes");
}

void PLXGroupOrFragment::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kConnectionOrder:
        connectionOrder = PLXParseIDList(value);
        break;
    case kSequenceType:
        sequenceType = static_cast<std::uint32_t>(PLXMLValues::SequenceType.CodeOf(value));
        break;
    case kIntegral:
        // Just the exact word "yes" sets the flag; other text clears it, while the binary reader
        // takes a non-zero number as true.
        integral = value == "yes";
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
