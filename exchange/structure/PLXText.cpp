/*
 * Reads and writes a text object in binary and XML form. Binary data keeps the styled string as it
 * is, while XML splits it into one element per style run and converts each run's bytes to UTF-8 by
 * the character set of its font. That set is looked up in the current font table, so the table
 * must be in place before styled content is written. Lengths are held as 16.16 fixed-point numbers
 * and scaled to 16-bit values in the binary form.
 */
#include "exchange/structure/PLXText.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "compat/text/Text.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/base/PLXValueLists.h"
#include "exchange/drawing/PLXFontTable.h"
#include "exchange/xml/PLXMLAttributeNames.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {

enum : std::uint16_t {
    kText = 0x0700,
    kRotationAngle = 0x0205,
    kJustification = 0x0701,
    kLineHeight = 0x0702,
    kWordWrapWidth = 0x0703,
    kLineStarts = 0x0704,
    kLabelAlignment = 0x0705,
};

// These two values of the line height are modes, not heights, so the readers and writers test for
// them before any scaling.
constexpr std::int32_t kVariable = 0;
constexpr std::int32_t kAuto = 1;

const char kNotConvertible[] = "Text cannot be converted to Unicode";

// A character set this system can decode and encode; 0 ("Unknown") is none.
bool UsableCharSet(std::uint32_t charset) {
    return charset != 0 && compat::text::IsKnownCodePage(charset);
}

bool IsUTF8(std::string_view bytes) {
    // Only whether the conversion throws matters; its result is dropped.
    try {
        UTF8ToUTF16(bytes);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Text written without conversion must already be UTF-8: other bytes would make the document unreadable.
std::string_view Unconverted(std::string_view bytes) {
    if (!IsUTF8(bytes)) throw std::runtime_error(kNotConvertible);
    return bytes;
}

// The older label-alignment codes and the ones that replace them.
std::int32_t TranslateLabelAlignment(std::uint32_t v) {
    switch (v) {
    case 7:
        return 1;
    case 8:
        return 2;
    case 9:
        return 3;
    case 13:
        return 4;
    case 14:
        return 5;
    case 15:
        return 0;
    default:
        return static_cast<std::int32_t>(v);
    }
}

std::uint16_t SaturateUInt16(double v) {
    // Rounds down, so callers add 0.5 first to get the nearest whole number.
    return PLXMLSaturateUInt16(std::floor(v));
}

void PutRun(std::ostream& out, const PLXStyleRun& run, std::string_view bytes) {
    out << "<s font=\"";
    // The font number 0xFFFF is written as -1.
    XMLPut(out, run.font == 0xFFFF ? std::int32_t(-1) : std::int32_t(run.font));
    out << "\" size=\"";
    // Sizes are held in twentieths: 200 is written as 10.
    XMLPutDouble(out, run.size / 20.0);
    out << '"';
    if (run.color != 3) {
        out << " color=\"";
        XMLPut(out, run.color);
        out << '"';
    }
    if (run.face != 0) {
        out << " face=\"";
        XMLPut(out, run.face);
        out << '"';
    }
    out << '>';
    // A run without text still gets its element, so its style is not lost.
    if (!bytes.empty()) {
        const std::optional<std::uint32_t> charset = PLXMLFontCharSet(run.font);
        // With no font entry the character set is taken as 0, which makes the conversion try the
        // bytes as UTF-8 first.
        XMLPutEscaped(out, PLXMLRunTextToUTF8(bytes, charset.value_or(0)));
    }
    out << "</s>";
}

} // namespace

// Empty both when no font table is current and when the table lacks the font.
std::optional<std::uint32_t> PLXMLFontCharSet(std::uint16_t fontID) {
    const PLXFontTable* table = CurrentFontTable();
    if (!table) return std::nullopt;
    const PLXFontTableEntry* font = table->LookupFont(fontID);
    if (!font) return std::nullopt;
    return font->charset;
}

// Converts a run's bytes for XML, and throws when they cannot be decoded in a usable character
// set.
std::string PLXMLRunTextToUTF8(std::string_view bytes, std::uint32_t charset) {
    if (bytes.empty()) return {};
    if (UsableCharSet(charset)) {
        std::u16string text16;
        if (!compat::text::ToUtf16(bytes, charset, text16, true)) throw std::runtime_error(kNotConvertible);
        return UTF16ToUTF8(text16);
    }
    // The reader keeps such a run's text in UTF-8, so UTF-8 is written back as it stands; other bytes come
    // from older documents in a code page.
    if (IsUTF8(bytes)) return std::string(bytes);
    return ConvertToUTF8(bytes, 0);
}

std::optional<std::string> PLXMLRunTextFromUTF8(std::string_view utf8, std::uint32_t charset) {
    if (utf8.empty()) return std::string();
    // Done before the character set is looked at, so text that is not valid UTF-8 throws even
    // where it would be returned unchanged.
    const std::u16string text16 = UTF8ToUTF16(utf8);
    // Without a character set no code page is chosen on the run's behalf: one the document does not record
    // would be read back in another one.
    if (!UsableCharSet(charset)) return std::string(utf8);
    std::string bytes;
    std::size_t replaced = 0;
    // A character the set cannot hold makes the whole result empty rather than partly replaced.
    // The count is tested because a '?' in the bytes may also come from the text itself.
    if (!compat::text::FromUtf16(text16, charset, bytes, '?', &replaced) || replaced != 0)
        return std::nullopt;
    return bytes;
}

void PLXText::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kText:
        text.Read(source, length);
        break;
    case kRotationAngle:
        rotationAngle = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kJustification:
        justification = source.GetSigned(length);
        break;
    case kLineHeight: {
        // A two-byte 240 is 12 units: 240 << 16 is 15728640, and divided by 20 that is 786432, or
        // 12 * 65536. Wider values are fixed-point already.
        const std::uint32_t v = source.GetUnsigned(length);
        // Two bytes hold twentieths of a unit, except the two special values.
        if (length == 2 && v != kVariable && v != kAuto)
            lineHeight = static_cast<std::int32_t>(v << 16) / 20;
        else
            lineHeight = static_cast<std::int32_t>(v);
        break;
    }
    case kWordWrapWidth: {
        const std::uint32_t v = source.GetUnsigned(length);
        wordWrapWidth = static_cast<std::int32_t>(length == 2 ? v << 16 : v); // two bytes: whole units
        break;
    }
    case kLineStarts: {
        if (length < 2) throw invalid_plx_error(id, GetTag(), attribTag);
        const std::uint32_t n = source.GetUINT16();
        // The length must match the count exactly; otherwise nothing is added and the attribute is
        // rejected.
        if (length != 2 * std::uint64_t(n) + 2) throw invalid_plx_error(id, GetTag(), attribTag);
        for (std::uint32_t i = 0; i < n; ++i)
            lineStarts.push_back(source.GetUINT16());
        break;
    }
    case kLabelAlignment:
        labelAlignment = TranslateLabelAlignment(source.GetUnsigned(length));
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXText::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    if (rotationAngle != 0)
        sink.PutUINT32Attribute(kRotationAngle, static_cast<std::uint32_t>(rotationAngle));
    if (justification != 0) sink.PutUINT8Attribute(kJustification, static_cast<std::uint8_t>(justification));
    // Written even when zero. Automatic height needs its own case, because 1 scaled like a height
    // would round to 0, the variable mode. For 786432 the sum is 240 + 0.5, rounded down to 240,
    // the number that was read.
    sink.PutUINT16Attribute(kLineHeight, lineHeight == kAuto
                                             ? std::uint16_t(1)
                                             : SaturateUInt16(lineHeight * 20.0 / 65536.0 + 0.5));
    if (wordWrapWidth != 0)
        sink.PutUINT16Attribute(kWordWrapWidth, SaturateUInt16(wordWrapWidth / 65536.0 + 0.5));
    if (labelAlignment != 0)
        sink.PutUINT8Attribute(kLabelAlignment, static_cast<std::uint8_t>(labelAlignment));
    if (!lineStarts.empty()) {
        // The count field has 16 bits.
        if (lineStarts.size() > 0xFFFF) throw PLXWriteError("Too many line starts to write");
        sink.PutAttributeHeader(kLineStarts, 2 + 2 * std::uint64_t(lineStarts.size()));
        sink.PutUINT16(static_cast<std::uint16_t>(lineStarts.size()));
        for (std::uint16_t s : lineStarts)
            sink.PutUINT16(s);
    }
    if (!text.empty()) sink.PutStyledStringAttribute(kText, text);
}

void PLXText::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    if (rotationAngle != 0) XMLPutIntAttribute(out, kRotationAngle, rotationAngle);
    if (justification != 0)
        XMLPutEnumAttribute(out, kJustification, PLXMLValues::Justification, justification);
    // Variable height writes no attribute here, whereas the binary form stores a 0.
    if (lineHeight == kAuto)
        XMLPutAttribute(out, kLineHeight, "auto");
    else if (lineHeight != kVariable)
        XMLPutCoordinateAttribute(out, kLineHeight, lineHeight);
    if (wordWrapWidth != 0) XMLPutCoordinateAttribute(out, kWordWrapWidth, wordWrapWidth);
    if (labelAlignment != 0)
        XMLPutEnumAttribute(out, kLabelAlignment, PLXMLValues::LabelDisplay, labelAlignment);
    if (!lineStarts.empty()) {
        XMLPutAttributeStart(out, PLXMLAttributeName(kLineStarts));
        for (std::size_t i = 0; i < lineStarts.size(); ++i) {
            if (i) out << ' ';
            XMLPut(out, lineStarts[i]);
        }
        XMLPutAttributeEnd(out);
    }
}

// Each run covers the bytes from its start to the start of the next, the last one to the end of
// the text. With "CH3" and runs at 1 and 2, "C" goes out without a style, then "H" and "3" each
// with their own.
void PLXText::XMLWriteContent(std::ostream& out) const {
    PLXGraphicObject::XMLWriteContent(out);
    const std::string_view bytes = text.text;
    // Without a run there is no font to name a character set, so the bytes have to be UTF-8
    // already.
    if (text.runs.empty()) {
        out << "<s>";
        XMLPutEscaped(out, Unconverted(bytes));
        out << "</s>";
        return;
    }
    const std::size_t first = text.runs.front().start;
    if (first != 0) {
        out << "<s>";
        XMLPutEscaped(out, Unconverted(bytes.substr(0, std::min(first, bytes.size()))));
        out << "</s>";
    }
    for (std::size_t i = 0; i < text.runs.size(); ++i) {
        const std::size_t start = text.runs[i].start;
        std::size_t end = i + 1 < text.runs.size() ? text.runs[i + 1].start : bytes.size();
        // Run starts may lie past the text or out of order. The limit here and the test below turn
        // such a run into an empty piece, as substr would throw for a start beyond the end.
        end = std::min(end, bytes.size());
        const std::string_view piece = start < end ? bytes.substr(start, end - start) : std::string_view();
        PutRun(out, text.runs[i], piece);
    }
}

void PLXText::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kRotationAngle:
        rotationAngle = static_cast<std::int32_t>(PLXMLLeadingID(value));
        break;
    case kJustification:
        justification = PLXMLValues::Justification.CodeOf(value);
        break;
    case kLineHeight:
        // The two words stand for the special values; other text is read as a coordinate.
        if (value == "auto")
            lineHeight = kAuto;
        else if (value == "variable")
            lineHeight = kVariable;
        else
            lineHeight = ParseCoordinate(value);
        break;
    case kWordWrapWidth:
        wordWrapWidth = ParseCoordinate(value);
        break;
    case kLineStarts: {
        lineStarts.clear();
        // Unsigned 16-bit numbers, up to the first that is not one.
        for (std::int32_t v : PLXParseIntList(value)) {
            if (v < 0 || v > 0xFFFF) break;
            lineStarts.push_back(static_cast<std::uint16_t>(v));
        }
        break;
    }
    case kLabelAlignment:
        // Uses the label display names, the same table as the writer, so the names match in both
        // directions.
        labelAlignment = PLXMLValues::LabelDisplay.CodeOf(value);
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
