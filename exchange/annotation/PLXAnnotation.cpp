/*
 * Carries two styled texts between an object and its binary and XML attributes. Both readers pick
 * the member by tag and hand tags they don't handle to PLXObject. Both writers let PLXObject write
 * first and leave out an empty text, so after a round trip an empty text and an absent one look
 * alike.
 */
#include "exchange/annotation/PLXAnnotation.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {
enum : std::uint16_t { kKeyword = 0x1500, kContent = 0x1501 };
}

void PLXAnnotation::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kKeyword:
        keyword.Read(source, length);
        break;
    case kContent:
        content.Read(source, length);
        break;
    default:
        PLXObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXAnnotation::WriteAttributes(PLXDataSink& sink) const {
    PLXObject::WriteAttributes(sink);
    if (!keyword.empty()) sink.PutStyledStringAttribute(kKeyword, keyword);
    if (!content.empty()) sink.PutStyledStringAttribute(kContent, content);
}

void PLXAnnotation::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    // XML receives only the characters, while the binary writer is handed the whole PLXString.
    if (!keyword.empty()) XMLPutTextAttribute(out, kKeyword, ConvertToUTF8(keyword.text, 0));
    if (!content.empty()) XMLPutTextAttribute(out, kContent, ConvertToUTF8(content.text, 0));
}

void PLXAnnotation::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kKeyword:
        // Builds a new PLXString from the converted characters, so whatever the member held before
        // is replaced as a whole.
        keyword = PLXString(ConvertFromUTF8(value));
        break;
    case kContent:
        content = PLXString(ConvertFromUTF8(value));
        break;
    default:
        PLXObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
