/*
 * Carries two frames and a valence between the object, binary data and XML, with PLXGraphicObject
 * handling all other tags and writing its own attributes first. Both readers store frames through
 * the setters, which also raise the presence flags that both writers test. The valence has no such
 * flag: zero stands for absent.
 */
#include "exchange/drawing/PLXNamedAlternativeGroup.h"

#include <ostream>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t {
    kTextFrame = 0x0B00,
    kGroupFrame = 0x0B01,
    kValence = 0x0B02,
};

// Takes 16 bytes in the order top, left, bottom, right. The separate statements fix that order,
// and the caller checks the length beforehand.
PLXRect ReadRect(PLXDataSource& source) {
    PLXRect r;
    r.top = static_cast<std::int32_t>(source.GetUINT32());
    r.left = static_cast<std::int32_t>(source.GetUINT32());
    r.bottom = static_cast<std::int32_t>(source.GetUINT32());
    r.right = static_cast<std::int32_t>(source.GetUINT32());
    return r;
}
} // namespace

void PLXNamedAlternativeGroup::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag,
                                             std::uint32_t length) {
    switch (attribTag) {
    case kTextFrame:
    case kGroupFrame: {
        // Checked for both frames before the first read, so a bad length leaves the object
        // unchanged.
        if (length != 16) throw invalid_plx_error(id, GetTag(), attribTag);
        // The two frames share one layout, so only the destination depends on the tag.
        const PLXRect r = ReadRect(source);
        if (attribTag == kTextFrame)
            SetTextFrame(r);
        else
            SetGroupFrame(r);
        break;
    }
    case kValence:
        valence = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXNamedAlternativeGroup::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    // The flag decides, not the numbers, so a frame whose four sides are all 0 is still written.
    if (hasTextFrame) sink.PutRectangleAttribute(kTextFrame, textFrame);
    if (hasGroupFrame) sink.PutRectangleAttribute(kGroupFrame, groupFrame);
    // Written in 16 bits, the full width of the member.
    if (valence != 0) sink.PutUINT16Attribute(kValence, valence);
}

std::string PLXNamedAlternativeGroup::XMLElementName() const {
    return "altgroup";
}

void PLXNamedAlternativeGroup::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    if (hasTextFrame) XMLPutRectangleAttribute(out, kTextFrame, textFrame);
    if (hasGroupFrame) XMLPutRectangleAttribute(out, kGroupFrame, groupFrame);
    if (valence != 0) XMLPutIntAttribute(out, kValence, valence);
}

std::unique_ptr<PLXObject> PLXNamedAlternativeGroup::Clone() const {
    return std::make_unique<PLXNamedAlternativeGroup>(*this);
}

void PLXNamedAlternativeGroup::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kTextFrame:
        // Going through the setter matters: assigning the rectangle alone would leave the frame
        // out of later output.
        SetTextFrame(ParseRectangle(value));
        break;
    case kGroupFrame:
        SetGroupFrame(ParseRectangle(value));
        break;
    case kValence:
        // Narrowed to 16 bits, so values from 0 to 65535 are kept as given.
        valence = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
