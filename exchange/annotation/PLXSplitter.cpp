/*
 * Reads and writes a splitter's position and its page-definition code in the binary and XML forms.
 * Unlike the graphic annotations, it builds directly on PLXObject, whose attributes the writers
 * put out first and whose readers receive the tags not handled here. The position is written every
 * time, the page definition only when it is not 0.
 */
#include "exchange/annotation/PLXSplitter.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t { kPosition = 0x0200, kPageDefinition = 0x1FF1 };
}

void PLXSplitter::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kPosition:
        plxattr::ExpectLength(length, 8, id, GetTag(), attribTag);
        // The file holds y before x, 4 bytes each, so the order of these two reads matters: the
        // values 10 and 20 in the file give y = 10 and x = 20. The casts bring back negative
        // coordinates.
        position.y = static_cast<std::int32_t>(source.GetUINT32());
        position.x = static_cast<std::int32_t>(source.GetUINT32());
        break;
    case kPageDefinition:
        // The first byte, as the page reads its own; further bytes are skipped.
        pageDefinition = length == 0 ? 0 : source.GetUINT8();
        break;
    default:
        PLXObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXSplitter::WriteAttributes(PLXDataSink& sink) const {
    PLXObject::WriteAttributes(sink);
    sink.PutPoint2DAttribute(kPosition, position);
    if (pageDefinition != 0) sink.PutUINT8Attribute(kPageDefinition, pageDefinition);
}

void PLXSplitter::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    XMLPutPoint2DAttribute(out, kPosition, position);
    if (pageDefinition != 0)
        XMLPutEnumAttribute(out, kPageDefinition, PLXMLValues::PageDefinition, pageDefinition);
}

void PLXSplitter::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kPosition:
        position = ParsePoint2D(value);
        break;
    case kPageDefinition:
        // XML names the style by a word, which the same value table as in XMLWriteAttributes turns
        // back into its code.
        pageDefinition = static_cast<std::uint8_t>(PLXMLValues::PageDefinition.CodeOf(value));
        break;
    default:
        PLXObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
