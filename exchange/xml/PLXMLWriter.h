// Writing the exchange XML dialect: the document text, the value forms shared by every class, and the
// attribute frame (one blank, name, ="value" and the line break). Everything is 8-bit text written to a
// character stream; the element frame of an object is PLXObject::XMLWrite.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include "exchange/base/PLXTypes.h"

class PLXDocument;
class PLXMLValueTable;

// ---- Document text ----

// The system identifier written in the document type line; a setting.
const std::string& PLXMLDocTypeSystemID();
void SetPLXMLDocTypeSystemID(std::string systemID);

// The XML declaration, the document type line and the document's element; nothing for a null document.
void WritePLXMLDocument(std::ostream& out, const PLXDocument* document);

// The process-wide line break (CR LF unless a writer of another format changed it).
std::string PLXMLLineBreak();

// ---- Value forms (written without a frame) ----

// xml-int: decimal; 8-bit types are written as numbers.
void XMLPutInt64(std::ostream& out, std::int64_t value);
void XMLPutUInt64(std::ostream& out, std::uint64_t value);
template <class T> void XMLPut(std::ostream& out, T value) {
    static_assert(std::is_integral_v<T>);
    if constexpr (std::is_signed_v<T>)
        XMLPutInt64(out, value);
    else
        XMLPutUInt64(out, value);
}
// xml-double: six significant digits, fixed or exponent form, whichever is shorter.
void XMLPutDouble(std::ostream& out, double value);
std::string DoubleToXMLText(double value);
// xml-bool: "yes" or "no".
void XMLPutBool(std::ostream& out, bool value);
// xml-text: & < > ' " as entity references; CR, LF and tab as character references (&#13; &#10; &#9;),
// so that attribute-value normalisation of the reader keeps them.
void XMLPutEscaped(std::ostream& out, std::string_view text);
std::string XMLEscapeText(std::string_view text);
// xml-point2d "x y", xml-point3d "x y z", xml-rectangle "left top right bottom", of xml-coordinate each.
void XMLPutPoint2DValue(std::ostream& out, const PLXPoint2D& point);
void XMLPutPoint3DValue(std::ostream& out, const PLXPoint3D& point);
void XMLPutRectangleValue(std::ostream& out, const PLXRect& rect);
// xml-int-pair: "x y", two signed decimal integers.
void XMLPutPoint2D(std::ostream& out, std::int32_t x, std::int32_t y);
// xml-double-triple: "x y z" of xml-double.
void XMLPutPoint3D(std::ostream& out, double x, double y, double z);
// xml-matrix: sixteen xml-double, row by row, each preceded by one blank.
void XMLPutMatrix4x4(std::ostream& out, const double (&matrix)[16]);
// xml-hex32: four bytes as a little-endian number in lower-case hexadecimal with "0x"; 0 is "0".
void XMLPutHex32(std::ostream& out, const std::uint8_t (&bytes)[4]);

// xml-fixed(n): fixed notation with n decimals, trailing zeros and a trailing point removed. It lives in its
// own namespace because the storage layer has a padding FormatFixed of the same signature; a file that
// includes both headers must name the one it means.
namespace plxml {
std::string FormatFixed(double value, int decimals);
}
using plxml::FormatFixed;
// xml-coordinate: a 16.16 coordinate in points, xml-fixed(2).
std::string CoordinateToString(std::int32_t value);
// Two upper-case hexadecimal digits per byte.
std::string BytesToHex(std::string_view bytes);
// Replaces the references &amp; &lt; &gt; &apos; &quot; &#013; &#010; in an already decoded text; at an "&"
// that begins none of them the rest is copied unchanged.
std::string XMLUnescape(std::string_view text);

// ---- Attribute frame ----

// One blank, the name, '="'; then the value is written; then '"' and the line break.
void XMLPutAttributeStart(std::ostream& out, std::string_view name);
void XMLPutAttributeEnd(std::ostream& out);
// An attribute named by its tag (PLXMLAttributeName) whose value is written as it stands.
void XMLPutAttribute(std::ostream& out, std::uint16_t tag, std::string_view value);
void XMLPutTextAttribute(std::ostream& out, std::uint16_t tag, std::string_view text);    // xml-text
void XMLPutIntAttribute(std::ostream& out, std::uint16_t tag, std::int64_t value);        // xml-int
void XMLPutDoubleAttribute(std::ostream& out, std::uint16_t tag, double value);           // xml-double
void XMLPutCoordinateAttribute(std::ostream& out, std::uint16_t tag, std::int32_t value); // xml-coordinate
void XMLPutRectangleAttribute(std::ostream& out, std::uint16_t tag, const PLXRect& rect);
void XMLPutPoint2DAttribute(std::ostream& out, std::uint16_t tag, const PLXPoint2D& point);
void XMLPutPoint3DAttribute(std::ostream& out, std::uint16_t tag, const PLXPoint3D& point);
void XMLPutIntPairAttribute(std::ostream& out, std::uint16_t tag, std::int32_t x, std::int32_t y);
void XMLPutBoolAttribute(std::ostream& out, std::uint16_t tag, bool value);            // xml-bool
void XMLPutRawAttribute(std::ostream& out, std::uint16_t tag, std::string_view bytes); // xml-raw
// xml-enum: the code's name in the table (NameOf).
void XMLPutEnumAttribute(std::ostream& out, std::uint16_t tag, const PLXMLValueTable& table,
                         std::int32_t code);
// The flag form: the names of the set bits (FlagNamesOf).
void XMLPutFlagsAttribute(std::ostream& out, std::uint16_t tag, const PLXMLValueTable& table,
                          std::uint32_t flags);
// A justification by the justification table.
void XMLPutJustificationAttribute(std::ostream& out, std::uint16_t tag, std::int32_t justification);

// One "represent" element: <represent attribute="NAME" object="ID"/>, no line break.
void XMLPutRepresent(std::ostream& out, std::uint16_t attribTag, std::uint32_t objectID);
