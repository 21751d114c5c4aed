/*
 * Carries a single object ID through the binary and XML forms and leaves everything else to
 * PLXObject. The ID is written without a test, so the initial 0 also appears in the output.
 */
#include "exchange/annotation/PLXBracketAttachment.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t {
    kGraphicID = 0x0A2B,
};
}

void PLXBracketAttachment::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag,
                                         std::uint32_t length) {
    switch (attribTag) {
    case kGraphicID:
        graphicID = source.GetUnsigned(length);
        break;
    default:
        PLXObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXBracketAttachment::WriteAttributes(PLXDataSink& sink) const {
    PLXObject::WriteAttributes(sink);
    sink.PutUINT32Attribute(kGraphicID, graphicID);
}

void PLXBracketAttachment::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    // The XML form shows the ID as a signed number: up to 2147483647 it looks the same, and
    // 4294967295 appears as -1.
    XMLPutIntAttribute(out, kGraphicID, static_cast<std::int32_t>(graphicID));
}

void PLXBracketAttachment::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kGraphicID:
        graphicID = PLXMLLeadingID(value);
        break;
    default:
        PLXObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
