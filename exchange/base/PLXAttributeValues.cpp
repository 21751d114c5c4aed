/*
 * Converts attribute values between the binary form, XML text and memory for several object
 * classes. The binary side checks lengths and adds or drops the run header of tagged texts; the
 * XML side formats doubles, parses and prints number lists and brings text to UTF-8. The functions
 * keep no state of their own: only the source, sink or stream passed in moves on.
 */
#include "exchange/base/PLXAttributeValues.h"

#include <algorithm>
#include <ostream>

#include "exchange/base/InvalidPLXError.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLAttributeNames.h"
#include "exchange/xml/PLXMLWriter.h"
#include "hvutil/TextUtil.h"
#include "platform/Encodings.h"

namespace plxattr {

namespace {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t value;
        // The lead byte sets how many continuation bytes follow and gives the top bits of the
        // value. 0x80 to 0xC1 and bytes above 0xF4 cannot start a valid sequence and end in false.
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, value = c & 0x07;
        } else {
            return false;
        }
        // The lead byte itself counts among the bytes left, hence <=: E2 82 at the end of the text
        // leaves 2 with extra 2 and is rejected before reading past the end.
        if (text.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            value = value << 6 | (d & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, and is refused as overlong. Two-byte forms need no
        // such test because their lead byte starts at C2.
        if ((extra == 2 && value < 0x800) || (extra == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
            (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

template <class T> std::vector<T> ParseList(std::string_view text) {
    std::vector<T> list;
    std::size_t pos = 0;
    for (;;) {
        T value{};
        // After the last number pos may equal the text's size; substr then gives an empty view and
        // does not throw.
        const std::size_t used = hv::ScanNumber(text.substr(pos), value);
        if (used == 0) break;
        pos += used;
        // A word such as "12abc" gives 12 and ends the list at "abc", as a stream read would.
        list.push_back(value);
        if (pos < text.size() && hv::kWhitespace.find(text[pos]) == std::string_view::npos) break;
    }
    return list;
}

// An empty list gives an empty text, even with leadingBlank.
template <class T> std::string ListText(const std::vector<T>& list, bool leadingBlank) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (leadingBlank || i > 0) text += ' ';
        // IDs go through the same cast as integers, so ID 0xFFFFFFFF is printed as -1.
        text += std::to_string(static_cast<std::int32_t>(list[i]));
    }
    return text;
}

} // namespace

double ReadDouble(PLXDataSource& source, std::uint32_t length, std::uint32_t objectID,
                  std::uint16_t objectTag, std::uint16_t attribTag) {
    // The check comes before the read, so a wrong length throws with no byte consumed.
    ExpectLength(length, 8, objectID, objectTag, attribTag);
    return source.GetDouble();
}

void ExpectLength(std::uint32_t length, std::uint32_t want, std::uint32_t objectID, std::uint16_t objectTag,
                  std::uint16_t attribTag) {
    if (length != want) throw invalid_plx_error(objectID, objectTag, attribTag);
}

std::string Double8(double value) {
    return hv::DoubleToString(value, "%.8g");
}

void PutDouble8Attribute(std::ostream& out, std::uint16_t tag, double value) {
    XMLPutAttribute(out, tag, Double8(value));
}

std::vector<std::int32_t> ParseIntList(std::string_view text) {
    return ParseList<int>(text);
}

std::vector<double> ParseNumberList(std::string_view text) {
    return ParseList<double>(text);
}

std::string IntListText(const std::vector<std::int32_t>& list, bool leadingBlank) {
    return ListText(list, leadingBlank);
}

std::string IDListText(const std::vector<std::uint32_t>& list, bool leadingBlank) {
    return ListText(list, leadingBlank);
}

std::string PlainTextForXML(std::string_view text) {
    // Text that is already UTF-8, plain ASCII included, must skip the conversion, which would
    // encode its multibyte characters a second time.
    if (IsUTF8(text)) return std::string(text);
    return ConvertToUTF8(text, 0);
}

void PutPlainTextAttribute(std::ostream& out, std::uint16_t tag, std::string_view text) {
    XMLPutTextAttribute(out, tag, PlainTextForXML(text));
}

std::string ReadTaggedText(PLXDataSource& source, std::uint32_t length) {
    std::string bytes = source.GetString(length);
    if (bytes.size() >= 2 && bytes[1] == '\0') {
        // Two bytes of run count and 10 bytes per run: a text starting 02 00 loses 22 bytes, and
        // one starting 00 00, as PutTaggedTextAttribute writes it, loses 2. The minimum with the
        // size makes a count larger than the data give an empty text.
        const std::uint64_t header = 10 * std::uint64_t(static_cast<unsigned char>(bytes[0])) + 2;
        bytes.erase(0, static_cast<std::size_t>(std::min<std::uint64_t>(header, bytes.size())));
    }
    return bytes;
}

void PutTaggedTextAttribute(PLXDataSink& sink, std::uint16_t tag, std::string_view text) {
    // The 2 covers the run count of zero that precedes the text.
    sink.PutAttributeHeader(tag, 2 + std::uint64_t(text.size()));
    sink.PutUINT16(0);
    sink.PutBytes(text);
}

bool ReadFlag(PLXDataSource& source, std::uint32_t length) {
    // With length 0 the test stops at its first half and nothing is read.
    return length == 0 || source.GetUnsigned(length) != 0;
}

} // namespace plxattr
