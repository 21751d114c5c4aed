// The value forms of XML model attributes: how each kind of value is written as an attribute (one blank, the
// attribute's name, ="value" and the line end) and read back from the text the XML parser delivers.
//
// Numbers are written and read in the "C" locale. Reading is lenient as the format has always been: a number
// whose text holds none reads as 0, missing list values stay 0. Counts of lists and matrices are checked
// before anything is reserved: a negative count, or one above 4096 that is larger than the attribute's text
// could hold (every written value takes at least a digit and a blank), throws std::runtime_error naming the
// attribute.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hvutil/Point3D.h"
#include "xmlmodel/VrxValueNameTable.h"

// Four colour bytes: red, green, blue and a fourth byte that is 255 unless set.
struct VrxColor {
    std::uint8_t c[4] = {0, 0, 0, 255};

    // The colour as c3 x 2^24 + c2 x 2^16 + c1 x 2^8 + c0.
    std::uint32_t Value() const;
    static VrxColor FromValue(std::uint32_t value);
    bool SameRGB(const VrxColor& other) const {
        return c[0] == other.c[0] && c[1] == other.c[1] && c[2] == other.c[2];
    }
    bool IsBlackRGB() const { return c[0] == 0 && c[1] == 0 && c[2] == 0; }
    bool operator==(const VrxColor&) const = default;
};

// Rows x columns reals, kept with their counts.
struct VrxMatrix {
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::vector<double> values;
    bool operator==(const VrxMatrix&) const = default;
};

// A 4 x 4 transform in storage order; the identity by default.
struct VrxTransform {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool operator==(const VrxTransform&) const = default;
};

// ---- Text conversion ----

// 8-bit text of the ANSI code page (code page 1252 when it is not valid there) as UTF-8; throws
// std::runtime_error "Text cannot be converted to Unicode" when neither converts.
std::string VrxTextToUTF8(std::string_view text);
// Raw text as it stands when it is valid UTF-8, otherwise converted like VrxTextToUTF8.
std::string VrxRawTextToUTF8(std::string_view text);
// UTF-8 as 8-bit text in the code page that holds it best, the ANSI code page first.
std::string VrxTextFromUTF8(std::string_view utf8);
// Replaces &amp; &lt; &gt; &apos; &quot; &#013; &#010; by their characters in one pass; at an "&" that begins
// none of them the rest of the text is kept as it stands.
void UnescapeVrxText(std::string_view text, std::string& result);

// ---- Writing: the attribute frame ----

// One blank, the name of `id` and '="'.
void XMLPutVrxAttributeStart(std::ostream& out, std::uint16_t id);
// The closing '"' and the XML line end.
void XMLPutVrxAttributeEnd(std::ostream& out);
// A whole attribute whose value is escaped (& < > ' " as entity references; CR, LF and tab as character
// references, so that they survive the reader's attribute-value normalisation); no code-page conversion.
void XMLPutVrxAttribute(std::ostream& out, std::uint16_t id, std::string_view value);

// ---- Writing: the value forms ----

void XMLPutVrxTextAttribute(std::ostream& out, std::uint16_t id, std::string_view text);
// Line text: ampersands, carriage returns and line feeds are first written as "&amp;", "&#013;" and "&#010;"
// (which the escaping turns into "&amp;amp;", "&amp;#013;" and "&amp;#010;"), so that every line break and
// every ampersand comes back through UnescapeVrxText.
void XMLPutVrxMultilineAttribute(std::ostream& out, std::uint16_t id, std::string_view text);
// Raw text: written as it stands when it is valid UTF-8, otherwise converted like a text.
void XMLPutVrxRawTextAttribute(std::ostream& out, std::uint16_t id, std::string_view text);
void XMLPutVrxIntAttribute(std::ostream& out, std::uint16_t id, std::int32_t value);
void XMLPutVrxUIntAttribute(std::ostream& out, std::uint16_t id, std::uint32_t value);
void XMLPutVrxRealAttribute(std::ostream& out, std::uint16_t id, double value);
void XMLPutVrxBoolAttribute(std::ostream& out, std::uint16_t id, bool value);
void XMLPutVrxColorAttribute(std::ostream& out, std::uint16_t id, const VrxColor& color);
void XMLPutVrxPointAttribute(std::ostream& out, std::uint16_t id, const Point3D& point);
void XMLPutVrxIntPairAttribute(std::ostream& out, std::uint16_t id, std::int32_t x, std::int32_t y);
// Lists: the count, then every value, each number followed by one blank.
void XMLPutVrxIntListAttribute(std::ostream& out, std::uint16_t id, std::span<const std::int32_t> values);
void XMLPutVrxUIntListAttribute(std::ostream& out, std::uint16_t id, std::span<const std::uint32_t> values);
void XMLPutVrxRealListAttribute(std::ostream& out, std::uint16_t id, std::span<const double> values);
// The count in decimal, the values as colours.
void XMLPutVrxHexListAttribute(std::ostream& out, std::uint16_t id, std::span<const std::uint32_t> values);
// Two upper-case hexadecimal digits per byte.
void XMLPutVrxHexDataAttribute(std::ostream& out, std::uint16_t id, std::string_view bytes);
void XMLPutVrxEnumAttribute(std::ostream& out, std::uint16_t id, const VrxValueNameTable& table,
                            std::int32_t value);
// Rows, columns, then every value, each number followed by one blank.
void XMLPutVrxMatrixAttribute(std::ostream& out, std::uint16_t id, const VrxMatrix& matrix);
// Sixteen reals, each preceded by one blank.
void XMLPutVrxTransformAttribute(std::ostream& out, std::uint16_t id, const VrxTransform& transform);

// ---- Reading ----

// Text: converted from UTF-8, then decoded once more by UnescapeVrxText.
std::string ReadVrxText(std::string_view value);
// The leading integer (0 without one), saturated to the 32-bit range.
std::int32_t ReadVrxInt(const std::string& value);
// The leading integer taken as 32 bits: "-1" is 0xFFFFFFFF; saturated beyond.
std::uint32_t ReadVrxUInt(std::string_view value);
// The leading real number; 0 without one.
double ReadVrxReal(const std::string& value);
// True only for exactly "yes".
bool ReadVrxBool(std::string_view value);
// A hexadecimal number with or without "0x"; its lowest byte is c0.
VrxColor ReadVrxColor(std::string_view value);
// Three reals in turn; missing ones stay 0.
Point3D ReadVrxPoint(std::string_view value);
// Both set to 0, then two integers separated by white space; a missing or malformed one stops the reading.
void ReadVrxIntPair(std::string_view value, std::int32_t& x, std::int32_t& y);
// Lists: the count, then up to that many values; missing values stay 0, further ones are ignored. `id` names
// the attribute in the error of a count that cannot be right.
std::vector<std::int32_t> ReadVrxIntList(std::string_view value, std::uint16_t id);
std::vector<std::uint32_t> ReadVrxUIntList(std::string_view value, std::uint16_t id);
std::vector<double> ReadVrxRealList(std::string_view value, std::uint16_t id);
// The count in decimal, the values hexadecimal with or without "0x".
std::vector<std::uint32_t> ReadVrxHexList(std::string_view value, std::uint16_t id);
// Pairs of hexadecimal digits; an odd count throws "hex strings must have an even number of characters".
std::string ReadVrxHexData(std::string_view value);
std::int32_t ReadVrxEnum(const VrxValueNameTable& table, std::string_view value);
// Rows and columns, then rows x columns reals; missing values stay 0.
VrxMatrix ReadVrxMatrix(std::string_view value, std::uint16_t id);
// Sixteen reals in turn; places without a number keep the identity's value.
VrxTransform ReadVrxTransform(std::string_view value);
