/*
 * Turns typed values into XML attribute text and back. Each writer puts its value between
 * XMLPutVrxAttributeStart and XMLPutVrxAttributeEnd; texts and enum names pass through
 * XMLPutEscaped on the way, while numbers, hex digits and yes/no go straight to the stream because
 * they hold no character that needs escaping. Most numeric readers run a NumberReader over the
 * attribute's text, and its lasting failure state lets them stop at the first bad number and keep
 * their defaults. Lists and matrices must pass CheckedCount before their storage is allocated, so
 * a short text cannot demand a huge vector.
 */
#include "xmlmodel/VrxValueForms.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"
#include "hvutil/TextUtil.h"
#include "hvutil/XmlLineEnd.h"
#include "platform/Encodings.h"
#include "xmlmodel/VrxAttributeNames.h"

namespace {

// ASCII bytes mean the same in UTF-8 and in the ANSI code pages, so callers use this to skip
// conversion. Empty text counts as ASCII.
bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Well-formed UTF-8 as an XML parser accepts it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUTF8(std::string_view text) {
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t trail = 0;
        unsigned char low = 0x80, high = 0xBF; // range of the first continuation byte
        // Lead bytes C0 and C1 could only start overlong two-byte forms, so the range begins at
        // C2; they fall through to the final rejection, as do stray continuation bytes.
        if (b >= 0xC2 && b <= 0xDF) {
            trail = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            trail = 2;
            // E0 followed by a byte below A0 would encode a value under U+0800, which is overlong.
            // ED followed by A0 or more would reach the surrogates, which start at U+D800.
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            trail = 3;
            // F0 90 80 80 is U+10000, the first value that needs four bytes, and F4 8F BF BF is
            // U+10FFFF, the last one allowed.
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Only n - i - 1 bytes follow the lead byte, so a sequence cut off by the end of the text
        // is rejected before it is indexed. With E2 82 alone, trail is 2 and n - i is 2, which
        // fails.
        if (trail >= n - i) return false;
        for (std::size_t k = 1; k <= trail; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return false;
        }
        i += trail + 1;
    }
    return true;
}

// The longest 64-bit integer takes 20 characters, so 24 are enough and the error code needs no
// check. std::to_chars writes no terminator, hence the length taken from result.ptr; it also
// ignores the stream's locale and format flags.
template <class T> void PutNumber(std::ostream& out, T value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.write(buffer, result.ptr - buffer);
}

void PutReal(std::ostream& out, double value) {
    out << hv::DoubleToString(value);
}

// Goes through the colour's byte order, so an entry of a hex list has the same form as a colour
// attribute of that value.
void PutHex32(std::ostream& out, std::uint32_t value) {
    XMLPutHex32(out, VrxColor::FromValue(value).c);
}

// Reads numbers one after the other the way a stream extracts them: leading white space, then the number;
// once a read fails, every later read fails too.
class NumberReader {
public:
    // Only a view is kept, so the characters must outlive the reader.
    explicit NumberReader(std::string_view text) : text_(text) {}

    // The result of ScanNumber is taken as the count of characters consumed from pos_ on, with 0
    // meaning that no number was found.
    bool Next(std::int64_t& value) {
        if (failed_) return false;
        const std::size_t used = hv::ScanNumber(text_.substr(pos_), value);
        return Advance(used);
    }

    bool Next(double& value) {
        if (failed_) return false;
        const std::size_t used = hv::ScanNumber(text_.substr(pos_), value);
        return Advance(used);
    }

    // A hexadecimal number with or without "0x"; saturated to 32 bits.
    bool NextHex(std::uint32_t& value) {
        if (failed_) return false;
        std::size_t p = pos_;
        while (p < text_.size() && IsSpace(text_[p]))
            ++p;
        // The prefix is skipped only when a hex digit follows it. In "0xZ" the "0" alone is read
        // as the number and the reader stops at the "x", so the next read fails.
        if (p + 1 < text_.size() && text_[p] == '0' && (text_[p + 1] == 'x' || text_[p + 1] == 'X') &&
            p + 2 < text_.size() && HexDigit(text_[p + 2]) >= 0)
            p += 2;
        const std::size_t start = p;
        std::uint64_t v = 0;
        // Clamping at every step keeps v within 32 bits, so v * 16 + 15 cannot overflow 64 bits
        // however many digits follow. "1FFFFFFFF" gives 0xFFFFFFFF, and all its digits are still
        // consumed.
        for (int d; p < text_.size() && (d = HexDigit(text_[p])) >= 0; ++p)
            v = std::min<std::uint64_t>(v * 16 + static_cast<unsigned>(d), 0xFFFFFFFFu);
        // Without a digit the caller's value is left untouched, so a default set beforehand
        // survives.
        if (p == start) return Advance(0);
        value = static_cast<std::uint32_t>(v);
        // Counted from pos_, so that white space and prefix are consumed too: " 0x1F" uses 5
        // characters.
        return Advance(p - pos_);
    }

private:
    static bool IsSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool Advance(std::size_t used) {
        if (used == 0) {
            failed_ = true;
            return false;
        }
        pos_ += used;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

std::int32_t SaturateInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// As a leading integer taken as 32 bits ("-1" is 0xFFFFFFFF), saturated beyond.
std::uint32_t ToUInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(SaturateInt32(value));
}

// Entries any list may declare, whatever the length of its text.
constexpr std::uint64_t kSmallListAllowance = 4096;

// The number of entries a list or matrix of the value text may declare: not negative, and no more than a
// small allowance or, beyond it, than the text could hold.
std::size_t CheckedCount(std::int64_t count, std::string_view value, std::uint16_t id) {
    // The sign is tested before the cast to unsigned. With a text of 20 characters a count of 4096
    // passes and 4097 throws; a count of 10000 needs at least 10000 characters.
    if (count < 0 ||
        static_cast<std::uint64_t>(count) > std::max<std::uint64_t>(value.size(), kSmallListAllowance))
        throw std::runtime_error("Attribute \"" + GetVrxAttributeName(id) +
                                 "\" declares an impossible count: " + std::to_string(count));
    return static_cast<std::size_t>(count);
}

// The count, then up to that many values read by `read` into the zero-filled list.
template <class T, class Read> std::vector<T> ReadList(std::string_view value, std::uint16_t id, Read read) {
    NumberReader reader(value);
    std::int64_t count = 0;
    // Text without a leading number is an empty list, not an error.
    if (!reader.Next(count)) return {};
    // The count is checked before the vector is constructed, so a rejected one allocates nothing.
    std::vector<T> list(CheckedCount(count, value, id));
    // Stops at the first entry that cannot be read: "3 7 8" gives 7, 8, 0. Values beyond the count
    // are never looked at.
    for (T& entry : list)
        if (!read(reader, entry)) break;
    return list;
}

// The entry is written only after a successful read; ReadVrxIntPair and ReadList depend on this to
// keep their zeros.
bool ReadInt32(NumberReader& reader, std::int32_t& entry) {
    std::int64_t v = 0;
    if (!reader.Next(v)) return false;
    entry = SaturateInt32(v);
    return true;
}

bool ReadUInt32(NumberReader& reader, std::uint32_t& entry) {
    std::int64_t v = 0;
    if (!reader.Next(v)) return false;
    entry = ToUInt32(v);
    return true;
}

bool ReadReal(NumberReader& reader, double& entry) {
    return reader.Next(entry);
}

// The values 5 and -3 become "2 5 -3 " with a closing blank, and an empty span becomes "0 ", which
// ReadList turns back into an empty list.
template <class T, class Put>
void PutList(std::ostream& out, std::uint16_t id, std::span<const T> values, Put put) {
    XMLPutVrxAttributeStart(out, id);
    PutNumber(out, static_cast<std::uint64_t>(values.size()));
    out << ' ';
    for (const T& v : values) {
        put(out, v);
        out << ' ';
    }
    XMLPutVrxAttributeEnd(out);
}

} // namespace

// ---- Colours ----

std::uint32_t VrxColor::Value() const {
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a fourth byte of
    // 128 or more shifted by 24 would run into the sign bit. Bytes 255, 0, 0, 255 give 0xFF0000FF.
    return std::uint32_t(c[0]) | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]) << 16 |
           std::uint32_t(c[3]) << 24;
}

// The inverse of Value. All four bytes come from the number, so a value of 0 gives a fourth byte
// of 0 and not the default 255.
VrxColor VrxColor::FromValue(std::uint32_t value) {
    VrxColor color;
    for (int k = 0; k < 4; ++k)
        color.c[k] = static_cast<std::uint8_t>(value >> (8 * k));
    return color;
}

// ---- Text conversion ----

std::string VrxTextToUTF8(std::string_view text) {
    if (IsAscii(text)) return std::string(text);
    return ConvertToUTF8(text, 0);
}

// The validity test comes first so that text already in UTF-8 is not encoded a second time. 8-bit
// text whose bytes happen to form valid UTF-8, such as C3 A9, is therefore also kept as it stands.
std::string VrxRawTextToUTF8(std::string_view text) {
    if (IsValidUTF8(text)) return std::string(text);
    return ConvertToUTF8(text, 0);
}

std::string VrxTextFromUTF8(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return ConvertFromUTF8(utf8);
}

void UnescapeVrxText(std::string_view text, std::string& result) {
    if (text.find('&') == std::string_view::npos)
        result.assign(text);
    else
        result = XMLUnescape(text);
}

// ---- Writing: the attribute frame ----

void XMLPutVrxAttributeStart(std::ostream& out, std::uint16_t id) {
    // Opens a quoted value that the caller must close with XMLPutVrxAttributeEnd. Whatever is
    // written in between reaches the file unescaped unless the caller escapes it.
    out << ' ' << GetVrxAttributeName(id) << "=\"";
}

void XMLPutVrxAttributeEnd(std::ostream& out) {
    out << '"' << GetXmlLineEnd();
}

void XMLPutVrxAttribute(std::ostream& out, std::uint16_t id, std::string_view value) {
    XMLPutVrxAttributeStart(out, id);
    XMLPutEscaped(out, value);
    XMLPutVrxAttributeEnd(out);
}

// ---- Writing: the value forms ----

void XMLPutVrxTextAttribute(std::ostream& out, std::uint16_t id, std::string_view text) {
    XMLPutVrxAttribute(out, id, VrxTextToUTF8(text));
}

// Adds one level of encoding below the usual escaping. A line feed becomes "&#010;" here and
// "&amp;#010;" in the file; the XML parser gives back "&#010;", and ReadVrxText makes it a line
// feed again.
void XMLPutVrxMultilineAttribute(std::ostream& out, std::uint16_t id, std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            encoded += "&amp;";
            break;
        case '\r':
            encoded += "&#013;";
            break;
        case '\n':
            encoded += "&#010;";
            break;
        default:
            // Characters such as "<" need no extra level, since UnescapeVrxText acts only at an
            // ampersand; XMLPutVrxAttribute still escapes them once.
            encoded += c;
            break;
        }
    }
    XMLPutVrxAttribute(out, id, VrxTextToUTF8(encoded));
}

void XMLPutVrxRawTextAttribute(std::ostream& out, std::uint16_t id, std::string_view text) {
    XMLPutVrxAttribute(out, id, VrxRawTextToUTF8(text));
}

void XMLPutVrxIntAttribute(std::ostream& out, std::uint16_t id, std::int32_t value) {
    XMLPutVrxAttributeStart(out, id);
    PutNumber(out, value);
    XMLPutVrxAttributeEnd(out);
}

void XMLPutVrxUIntAttribute(std::ostream& out, std::uint16_t id, std::uint32_t value) {
    XMLPutVrxAttributeStart(out, id);
    PutNumber(out, value);
    XMLPutVrxAttributeEnd(out);
}

void XMLPutVrxRealAttribute(std::ostream& out, std::uint16_t id, double value) {
    XMLPutVrxAttributeStart(out, id);
    PutReal(out, value);
    XMLPutVrxAttributeEnd(out);
}

void XMLPutVrxBoolAttribute(std::ostream& out, std::uint16_t id, bool value) {
    XMLPutVrxAttributeStart(out, id);
    out << (value ? "yes" : "no");
    XMLPutVrxAttributeEnd(out);
}

void XMLPutVrxColorAttribute(std::ostream& out, std::uint16_t id, const VrxColor& color) {
    XMLPutVrxAttributeStart(out, id);
    XMLPutHex32(out, color.c);
    XMLPutVrxAttributeEnd(out);
}

void XMLPutVrxPointAttribute(std::ostream& out, std::uint16_t id, const Point3D& point) {
    XMLPutVrxAttributeStart(out, id);
    PutReal(out, point.x);
    out << ' ';
    PutReal(out, point.y);
    out << ' ';
    PutReal(out, point.z);
    XMLPutVrxAttributeEnd(out);
}

void XMLPutVrxIntPairAttribute(std::ostream& out, std::uint16_t id, std::int32_t x, std::int32_t y) {
    XMLPutVrxAttributeStart(out, id);
    PutNumber(out, x);
    out << ' ';
    PutNumber(out, y);
    XMLPutVrxAttributeEnd(out);
}

void XMLPutVrxIntListAttribute(std::ostream& out, std::uint16_t id, std::span<const std::int32_t> values) {
    PutList(out, id, values, [](std::ostream& o, std::int32_t v) { PutNumber(o, v); });
}

void XMLPutVrxUIntListAttribute(std::ostream& out, std::uint16_t id, std::span<const std::uint32_t> values) {
    PutList(out, id, values, [](std::ostream& o, std::uint32_t v) { PutNumber(o, v); });
}

void XMLPutVrxRealListAttribute(std::ostream& out, std::uint16_t id, std::span<const double> values) {
    PutList(out, id, values, PutReal);
}

void XMLPutVrxHexListAttribute(std::ostream& out, std::uint16_t id, std::span<const std::uint32_t> values) {
    PutList(out, id, values, PutHex32);
}

void XMLPutVrxHexDataAttribute(std::ostream& out, std::uint16_t id, std::string_view bytes) {
    XMLPutVrxAttributeStart(out, id);
    out << BytesToHex(bytes);
    XMLPutVrxAttributeEnd(out);
}

void XMLPutVrxEnumAttribute(std::ostream& out, std::uint16_t id, const VrxValueNameTable& table,
                            std::int32_t value) {
    XMLPutVrxAttribute(out, id, table.NameOf(value));
}

// The loop writes whatever the vector holds, while ReadVrxMatrix takes the length from rows x
// columns, so callers must keep the three in agreement.
void XMLPutVrxMatrixAttribute(std::ostream& out, std::uint16_t id, const VrxMatrix& matrix) {
    XMLPutVrxAttributeStart(out, id);
    PutNumber(out, matrix.rows);
    out << ' ';
    PutNumber(out, matrix.columns);
    out << ' ';
    for (double v : matrix.values) {
        PutReal(out, v);
        out << ' ';
    }
    XMLPutVrxAttributeEnd(out);
}

// The value begins with a blank, unlike those of the lists; ReadVrxTransform skips it as leading
// white space.
void XMLPutVrxTransformAttribute(std::ostream& out, std::uint16_t id, const VrxTransform& transform) {
    XMLPutVrxAttributeStart(out, id);
    for (double v : transform.m) {
        out << ' ';
        PutReal(out, v);
    }
    XMLPutVrxAttributeEnd(out);
}

// ---- Reading ----

std::string ReadVrxText(std::string_view value) {
    // The XML parser has already resolved the outer escaping, so this second decoding removes the
    // level added by XMLPutVrxMultilineAttribute.
    std::string text;
    UnescapeVrxText(VrxTextFromUTF8(value), text);
    return text;
}

std::int32_t ReadVrxInt(const std::string& value) {
    return hv::ParseIntStr(value);
}

std::uint32_t ReadVrxUInt(std::string_view value) {
    return PLXMLLeadingID(value);
}

double ReadVrxReal(const std::string& value) {
    return hv::ParseDoubleStr(value);
}

bool ReadVrxBool(std::string_view value) {
    return value == "yes";
}

VrxColor ReadVrxColor(std::string_view value) {
    NumberReader reader(value);
    std::uint32_t v = 0;
    // The result can be ignored because a failed read leaves v at 0. Such a colour has all four
    // bytes 0, including the fourth.
    reader.NextHex(v);
    return VrxColor::FromValue(v);
}

Point3D ReadVrxPoint(std::string_view value) {
    NumberReader reader(value);
    Point3D point;
    if (reader.Next(point.x) && reader.Next(point.y)) reader.Next(point.z);
    return point;
}

void ReadVrxIntPair(std::string_view value, std::int32_t& x, std::int32_t& y) {
    // Cleared first because ReadInt32 leaves its target alone on failure: "7" gives x = 7 and y =
    // 0.
    x = 0;
    y = 0;
    NumberReader reader(value);
    if (ReadInt32(reader, x)) ReadInt32(reader, y);
}

std::vector<std::int32_t> ReadVrxIntList(std::string_view value, std::uint16_t id) {
    return ReadList<std::int32_t>(value, id, ReadInt32);
}

std::vector<std::uint32_t> ReadVrxUIntList(std::string_view value, std::uint16_t id) {
    return ReadList<std::uint32_t>(value, id, ReadUInt32);
}

std::vector<double> ReadVrxRealList(std::string_view value, std::uint16_t id) {
    return ReadList<double>(value, id, ReadReal);
}

std::vector<std::uint32_t> ReadVrxHexList(std::string_view value, std::uint16_t id) {
    // Only the entries are hexadecimal; ReadList reads the count in decimal. "2 0xFF 10" gives 255
    // and 16.
    return ReadList<std::uint32_t>(
        value, id, [](NumberReader& reader, std::uint32_t& entry) { return reader.NextHex(entry); });
}

std::string ReadVrxHexData(std::string_view value) {
    return PLXMLHexToBytes(value);
}

std::int32_t ReadVrxEnum(const VrxValueNameTable& table, std::string_view value) {
    return table.CodeOf(value);
}

VrxMatrix ReadVrxMatrix(std::string_view value, std::uint16_t id) {
    VrxMatrix matrix;
    NumberReader reader(value);
    std::int64_t rows = 0, columns = 0;
    if (!reader.Next(rows)) return matrix;
    // A missing column count is tolerated: "3" gives 3 rows, 0 columns and no values.
    reader.Next(columns);
    // Called only for the exception it throws. Each sign has to be tested alone, since -2 x -3
    // would give a product of 6 and pass the check below.
    if (rows < 0) CheckedCount(rows, value, id);
    if (columns < 0) CheckedCount(columns, value, id);
    // Each count fits 32 bits here, so the product fits 64.
    rows = std::min<std::int64_t>(rows, std::numeric_limits<std::int32_t>::max());
    columns = std::min<std::int64_t>(columns, std::numeric_limits<std::int32_t>::max());
    matrix.rows = static_cast<std::int32_t>(rows);
    matrix.columns = static_cast<std::int32_t>(columns);
    // The limit applies to the product: 100 x 100 needs a text of at least 10000 characters. The
    // check runs before resize, so nothing is allocated for an impossible size.
    matrix.values.resize(CheckedCount(rows * columns, value, id));
    for (double& entry : matrix.values)
        if (!reader.Next(entry)) break;
    return matrix;
}

VrxTransform ReadVrxTransform(std::string_view value) {
    VrxTransform transform;
    NumberReader reader(value);
    for (double& entry : transform.m) {
        // Read into a local first, so that a failed read cannot disturb the identity's entry. "2
        // 5" sets m[0] and m[1] and leaves the other fourteen as they were.
        double v = 0;
        if (!reader.Next(v)) break;
        entry = v;
    }
    return transform;
}
