/*
 * Moves the four texts of a cross reference between memory and the binary and XML forms. Both
 * readers switch on the tag and pass tags they don't know to PLXGraphicObject. Both writers let
 * the base class write first and then add the texts that aren't empty. The binary form goes
 * through the tagged-text helpers of plxattr, while the XML reader takes each value over
 * unchanged.
 */
#include "exchange/annotation/PLXCrossReference.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"

namespace {
enum : std::uint16_t {
    kContainer = 0x0F00,
    kDocument = 0x0F01,
    kIdentifier = 0x0F02,
    kSequence = 0x0F03,
};
}

void PLXCrossReference::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kContainer:
        container = plxattr::ReadTaggedText(source, length);
        break;
    case kDocument:
        document = plxattr::ReadTaggedText(source, length);
        break;
    case kIdentifier:
        identifier = plxattr::ReadTaggedText(source, length);
        break;
    case kSequence:
        sequence = plxattr::ReadTaggedText(source, length);
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXCrossReference::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    // An empty text leaves no attribute, so after a round trip it can't be told from a text that
    // was never set; both come back as the empty default.
    if (!container.empty()) plxattr::PutTaggedTextAttribute(sink, kContainer, container);
    if (!document.empty()) plxattr::PutTaggedTextAttribute(sink, kDocument, document);
    if (!identifier.empty()) plxattr::PutTaggedTextAttribute(sink, kIdentifier, identifier);
    if (!sequence.empty()) plxattr::PutTaggedTextAttribute(sink, kSequence, sequence);
}

void PLXCrossReference::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    if (!container.empty()) plxattr::PutPlainTextAttribute(out, kContainer, container);
    if (!document.empty()) plxattr::PutPlainTextAttribute(out, kDocument, document);
    if (!identifier.empty()) plxattr::PutPlainTextAttribute(out, kIdentifier, identifier);
    if (!sequence.empty()) plxattr::PutPlainTextAttribute(out, kSequence, sequence);
}

// There is no ConvertFromUTF8 here, unlike for the names of other objects. Adding a conversion on
// this side alone would change non-ASCII texts on a round trip.
void PLXCrossReference::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kContainer:
        container = value;
        break;
    case kDocument:
        document = value;
        break;
    case kIdentifier:
        identifier = value;
        break;
    case kSequence:
        sequence = value;
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
