/*
 * Writes a drawing as PLXML text: the XML declaration and DOCTYPE first, then the tree of
 * elements, each object writing its own start tag, attributes, content and children in turn. The
 * lower half supplies the value forms and the attribute frame those objects use, turning numbers,
 * fixed-point coordinates, table codes and raw bytes into text. Everything goes straight to the
 * caller's stream, so a failure leaves the part already written. Two pieces of state outlive a
 * call: the DOCTYPE system ID and the current font tables, which are cleared when a write throws.
 */
#include "exchange/xml/PLXMLWriter.h"

#include <charconv>
#include <ostream>

#include "exchange/base/PLXObject.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXFontTable.h"
#include "exchange/xml/PLXMLAttributeNames.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "hvutil/TextUtil.h"
#include "hvutil/XmlLineEnd.h"

namespace {

// The string is a function-local static, built on first use, so it can be called during the
// start-up of other static objects. Getter and setter share this one string, so it must not be
// changed while another thread is writing.
std::string& DocTypeSystemID() {
    static std::string id = "http://www.halvorne.com/xml/plxml.dtd";
    return id;
}

// 24 characters hold any 64-bit value, the longest being 20, such as -9223372036854775808.
// std::to_chars ignores the stream's locale, which could otherwise insert digit grouping.
template <class T> void PutInteger(std::ostream& out, T value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.write(buffer, result.ptr - buffer);
}

} // namespace

// ---- Document text ----

const std::string& PLXMLDocTypeSystemID() {
    return DocTypeSystemID();
}

// References returned earlier by PLXMLDocTypeSystemID refer to the same string and see the new
// value.
void SetPLXMLDocTypeSystemID(std::string systemID) {
    DocTypeSystemID() = std::move(systemID);
}

std::string PLXMLLineBreak() {
    return GetXmlLineEnd();
}

// A null document writes nothing at all, not even the XML declaration.
void WritePLXMLDocument(std::ostream& out, const PLXDocument* document) {
    if (!document) return;
    const std::string lineBreak = PLXMLLineBreak();
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>" << lineBreak;
    out << "<!DOCTYPE PLXML SYSTEM \"" << XMLEscapeText(PLXMLDocTypeSystemID()) << "\" >" << lineBreak;
    try {
        document->XMLWrite(out);
    } catch (...) {
        // A write stopped part way leaves no font table current for later writes.
        ClearCurrentFontTables();
        // The caller receives the original exception once the font tables are cleared.
        throw;
    }
}

// ---- Element frame ----

void PLXObject::XMLWrite(std::ostream& out) const {
    const std::string name = XMLElementName();
    const std::string lineBreak = PLXMLLineBreak();
    // The start tag stays open here because attributes follow. Line breaks are put only inside the
    // tag, where XML ignores them; one after the closing '>' would become part of the element's
    // text.
    out << '<' << name << lineBreak;
    // ID 0 means the object has none. Others are written in signed decimal, the form
    // PLXMLLeadingID reads back: 0xFFFFFFFF becomes "-1".
    if (id != 0) {
        out << " id=\"";
        XMLPut(out, static_cast<std::int32_t>(id));
        out << '"' << lineBreak;
    }
    XMLWriteAttributes(out);
    // An object without children must return true from XMLHasContent if either content method has
    // something to write; otherwise both are skipped and the element closes as "/>". Children that
    // are all unwritable still give a separate end tag.
    if (XMLHasContent() || !children.empty()) {
        out << '>';
        XMLWriteContent(out);
        children.XMLWrite(out);
        XMLWriteContentAfterChildren(out);
        out << "</" << name << '>';
    } else {
        out << "/>";
    }
}

void PLXObjectsByTag::XMLWrite(std::ostream& out) const {
    for (const auto& [tag, child] : *this)
        if (child->IsWritable()) child->XMLWrite(out);
}

void PLXAttribute::XMLWrite(std::ostream& out) const {
    XMLPutRawAttribute(out, tag, bytes);
}

// Entries under tag 0 are left out.
void PLXAttributes::XMLWrite(std::ostream& out) const {
    for (const auto& [tag, attribute] : *this)
        if (tag != 0) attribute.XMLWrite(out);
}

// Names are written as they stand, so they must already be valid XML names; only the values are
// escaped.
void PLXXMLAttributes::XMLWrite(std::ostream& out) const {
    for (const PLXXMLAttribute& attribute : list) {
        XMLPutAttributeStart(out, attribute.name);
        XMLPutEscaped(out, attribute.value);
        XMLPutAttributeEnd(out);
    }
}

// ---- Value forms ----

void XMLPutInt64(std::ostream& out, std::int64_t value) {
    PutInteger(out, value);
}

void XMLPutUInt64(std::ostream& out, std::uint64_t value) {
    PutInteger(out, value);
}

std::string DoubleToXMLText(double value) {
    return hv::DoubleToString(value);
}

void XMLPutDouble(std::ostream& out, double value) {
    out << DoubleToXMLText(value);
}

void XMLPutBool(std::ostream& out, bool value) {
    out << (value ? "yes" : "no");
}

// Carriage return, line feed and tab become character references because an XML parser turns the
// raw characters into blanks inside attribute values. Bytes above 0x7F pass unchanged, so the text
// must already be in UTF-8, as the declaration promises.
std::string XMLEscapeText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\r':
            escaped += "&#13;";
            break;
        case '\n':
            escaped += "&#10;";
            break;
        case '\t':
            escaped += "&#9;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

void XMLPutEscaped(std::ostream& out, std::string_view text) {
    out << XMLEscapeText(text);
}

// Trailing zeros are cut after rounding: with two decimals 1.5 goes from "1.50" to "1.5", and 2
// from "2.00" to "2", where the last non-zero character is the point itself and goes too. With no
// decimals nothing is trimmed, so 100 keeps its zeros.
std::string plxml::FormatFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    const std::string format = "%." + std::to_string(decimals) + "f";
    std::string text = hv::DoubleToString(value, format.c_str());
    if (decimals > 0) {
        const std::size_t point = text.find('.');
        if (point != std::string::npos) {
            const std::size_t last = text.find_last_not_of('0');
            text.erase(last == point ? point : last + 1);
        }
    }
    return text;
}

// Coordinates carry 16 fraction bits: 98304 / 65536.0 gives "1.5". Two decimals are coarser than
// one unit, so reading the text back may not restore the exact value.
std::string CoordinateToString(std::int32_t value) {
    return FormatFixed(value / 65536.0, 2);
}

void XMLPutPoint2DValue(std::ostream& out, const PLXPoint2D& point) {
    out << CoordinateToString(point.x) << ' ' << CoordinateToString(point.y);
}

void XMLPutPoint3DValue(std::ostream& out, const PLXPoint3D& point) {
    out << CoordinateToString(point.x) << ' ' << CoordinateToString(point.y) << ' '
        << CoordinateToString(point.z);
}

// The order left, top, right, bottom is the one ParseRectangle expects.
void XMLPutRectangleValue(std::ostream& out, const PLXRect& rect) {
    out << CoordinateToString(rect.left) << ' ' << CoordinateToString(rect.top) << ' '
        << CoordinateToString(rect.right) << ' ' << CoordinateToString(rect.bottom);
}

// These are plain integers, not divided by 65536 as in XMLPutPoint2DValue.
void XMLPutPoint2D(std::ostream& out, std::int32_t x, std::int32_t y) {
    XMLPut(out, x);
    out << ' ';
    XMLPut(out, y);
}

void XMLPutPoint3D(std::ostream& out, double x, double y, double z) {
    out << DoubleToXMLText(x) << ' ' << DoubleToXMLText(y) << ' ' << DoubleToXMLText(z);
}

// A blank precedes every number, the first included, so the text starts with one.
void XMLPutMatrix4x4(std::ostream& out, const double (&matrix)[16]) {
    for (double value : matrix)
        out << ' ' << DoubleToXMLText(value);
}

// The first byte is the lowest: {0x12, 0x34, 0, 0} is written as "0x3412". Each byte is widened to
// unsigned before shifting, since a promoted int could overflow at 24 bits. Leading zeros are
// dropped.
void XMLPutHex32(std::ostream& out, const std::uint8_t (&bytes)[4]) {
    const std::uint32_t value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    if (value == 0) {
        out << '0';
        return;
    }
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    out << "0x";
    out.write(buffer, result.ptr - buffer);
}

std::string BytesToHex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // The unsigned type matters: a signed char of 0x80 or above would give a negative index into
    // the digit table.
    for (unsigned char byte : bytes) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    return hex;
}

// Decodes in a single pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<".
std::string XMLUnescape(std::string_view text) {
    static constexpr struct {
        std::string_view entity;
        char character;
    } kEntities[] = {{"&amp;", '&'},  {"&lt;", '<'},    {"&gt;", '>'},   {"&apos;", '\''},
                     {"&quot;", '"'}, {"&#013;", '\r'}, {"&#010;", '\n'}};
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) break;
        result.append(text.substr(pos, amp - pos));
        const std::string_view rest = text.substr(amp);
        bool known = false;
        for (const auto& [entity, character] : kEntities) {
            // substr stops at the end of the text, so an entity cut short there simply fails to
            // match.
            if (rest.substr(0, entity.size()) == entity) {
                result += character;
                pos = amp + entity.size();
                known = true;
                break;
            }
        }
        // An ampersand that begins none of the listed entities ends the decoding, and everything
        // from it on is copied unchanged: "a&lt;b&x&gt;" gives "a<b&x&gt;".
        if (!known) {
            pos = amp;
            break;
        }
    }
    result.append(text.substr(pos));
    return result;
}

// ---- Attribute frame ----

void XMLPutAttributeStart(std::ostream& out, std::string_view name) {
    out << ' ' << name << "=\"";
}

void XMLPutAttributeEnd(std::ostream& out) {
    out << '"' << PLXMLLineBreak();
}

// The value is not escaped here. Callers pass text that cannot contain markup, such as formatted
// numbers, or go through XMLPutTextAttribute.
void XMLPutAttribute(std::ostream& out, std::uint16_t tag, std::string_view value) {
    XMLPutAttributeStart(out, PLXMLAttributeName(tag));
    out << value;
    XMLPutAttributeEnd(out);
}

void XMLPutTextAttribute(std::ostream& out, std::uint16_t tag, std::string_view text) {
    XMLPutAttribute(out, tag, XMLEscapeText(text));
}

// An unsigned 32-bit argument widens to a positive number, so 0xFFFFFFFF is written as 4294967295;
// cast to signed first where the signed form is wanted.
void XMLPutIntAttribute(std::ostream& out, std::uint16_t tag, std::int64_t value) {
    XMLPutAttributeStart(out, PLXMLAttributeName(tag));
    XMLPut(out, value);
    XMLPutAttributeEnd(out);
}

void XMLPutDoubleAttribute(std::ostream& out, std::uint16_t tag, double value) {
    XMLPutAttribute(out, tag, DoubleToXMLText(value));
}

void XMLPutCoordinateAttribute(std::ostream& out, std::uint16_t tag, std::int32_t value) {
    XMLPutAttribute(out, tag, CoordinateToString(value));
}

void XMLPutRectangleAttribute(std::ostream& out, std::uint16_t tag, const PLXRect& rect) {
    XMLPutAttributeStart(out, PLXMLAttributeName(tag));
    XMLPutRectangleValue(out, rect);
    XMLPutAttributeEnd(out);
}

void XMLPutPoint2DAttribute(std::ostream& out, std::uint16_t tag, const PLXPoint2D& point) {
    XMLPutAttributeStart(out, PLXMLAttributeName(tag));
    XMLPutPoint2DValue(out, point);
    XMLPutAttributeEnd(out);
}

void XMLPutPoint3DAttribute(std::ostream& out, std::uint16_t tag, const PLXPoint3D& point) {
    XMLPutAttributeStart(out, PLXMLAttributeName(tag));
    XMLPutPoint3DValue(out, point);
    XMLPutAttributeEnd(out);
}

void XMLPutIntPairAttribute(std::ostream& out, std::uint16_t tag, std::int32_t x, std::int32_t y) {
    XMLPutAttributeStart(out, PLXMLAttributeName(tag));
    XMLPutPoint2D(out, x, y);
    XMLPutAttributeEnd(out);
}

void XMLPutBoolAttribute(std::ostream& out, std::uint16_t tag, bool value) {
    XMLPutAttribute(out, tag, value ? "yes" : "no");
}

// The "|x|" prefix is what makes PLXMLRawValueBytes read the rest as hexadecimal. Empty bytes give
// just the prefix.
void XMLPutRawAttribute(std::ostream& out, std::uint16_t tag, std::string_view bytes) {
    XMLPutAttribute(out, tag, "|x|" + BytesToHex(bytes));
}

// The name is looked up before any output, so a throw from NameOf leaves no half-written
// attribute. A code without a row is written under the table's default name: 99 in NodeType
// becomes "Unspecified".
void XMLPutEnumAttribute(std::ostream& out, std::uint16_t tag, const PLXMLValueTable& table,
                         std::int32_t code) {
    XMLPutTextAttribute(out, tag, table.NameOf(code));
}

// Several names share one value: 3 in LineType gives "Dashed Bold". For no bits, a table without a
// row for code 0, such as BondOrder, gives an empty value.
void XMLPutFlagsAttribute(std::ostream& out, std::uint16_t tag, const PLXMLValueTable& table,
                          std::uint32_t flags) {
    XMLPutTextAttribute(out, tag, table.FlagNamesOf(flags));
}

void XMLPutJustificationAttribute(std::ostream& out, std::uint16_t tag, std::int32_t justification) {
    XMLPutEnumAttribute(out, tag, PLXMLValues::Justification, justification);
}

// This is a complete child element, so it may be written only after the parent's start tag is
// closed, as in XMLWriteContent. The object ID takes the same signed form as the "id" attribute,
// so the two match as text.
void XMLPutRepresent(std::ostream& out, std::uint16_t attribTag, std::uint32_t objectID) {
    out << "<represent attribute=\"" << XMLEscapeText(PLXMLAttributeName(attribTag)) << "\" object=\"";
    XMLPut(out, static_cast<std::int32_t>(objectID));
    out << "\"/>";
}
