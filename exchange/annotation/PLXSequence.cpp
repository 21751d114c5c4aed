/*
 * Reads and writes a single identifier string in the binary and XML forms. Both writers let
 * PLXGraphicObject put out its attributes first and then add the identifier, and both readers pass
 * tags other than the identifier's to the base. An empty identifier is not written, which matches
 * the empty string a new object starts with.
 */
#include "exchange/annotation/PLXSequence.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"

namespace {
enum : std::uint16_t {
    kIdentifier = 0x0E00,
};
}

void PLXSequence::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kIdentifier:
        identifier = plxattr::ReadTaggedText(source, length);
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXSequence::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    if (!identifier.empty()) plxattr::PutTaggedTextAttribute(sink, kIdentifier, identifier);
}

void PLXSequence::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    if (!identifier.empty()) plxattr::PutPlainTextAttribute(out, kIdentifier, identifier);
}

void PLXSequence::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kIdentifier:
        // The attribute text replaces the old identifier unchanged, with no parsing or trimming
        // here.
        identifier = value;
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
