/*
 * Pins the exact text the XML writer produces, from single numbers and escapes up to whole
 * elements and a document. The writing functions take a stream, so a helper runs them against a
 * string stream and the tests compare the result. The expected texts contain the line break that
 * is set for the whole process, so a test that changes it has to put it back. The last test stops
 * a write part way and checks the state left behind.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "exchange/base/PLXObject.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXFontTable.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"
#include "hvutil/XmlLineEnd.h"

namespace {

// Takes a callable that receives the stream, so functions with different parameters can be tested
// through a lambda that fills in the rest.
template <class F> std::string Written(F&& write) {
    std::ostringstream out;
    write(out);
    return out.str();
}

// Writes the bare element, without the prologue that WritePLXMLDocument puts in front.
std::string XmlOf(const PLXObject& object) {
    return Written([&](std::ostream& out) { object.XMLWrite(out); });
}

// Trailing zeros go only after the decimal point: 2.0 becomes "2", but 10 with no decimals stays
// "10". The value 1.25 is exact in binary, and this tie goes to the even digit, 1.2.
TEST(XmlWriterTest, FixedAndCoordinateForms) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } fixed[] = {{1.5, 2, "1.5"}, {2.0, 2, "2"},     {0.0, 2, "0"},   {1.25, 1, "1.2"},
                 {10.0, 0, "10"}, {100.0, 2, "100"}, {0.5, 4, "0.5"}, {-2.505, 2, "-2.5"}};
    for (const auto& f : fixed)
        EXPECT_EQ(FormatFixed(f.value, f.decimals), f.text) << f.value;

    // Dividing by 65536 gives the text: 98304 is 1.5, and INT32_MIN is exactly -32768.
    const struct {
        std::int32_t value;
        const char* text;
    } coordinates[] = {{98304, "1.5"}, {65536, "1"},     {-32768, "-0.5"},
                       {0, "0"},       {6553600, "100"}, {INT32_MIN, "-32768"}};
    for (const auto& c : coordinates)
        EXPECT_EQ(CoordinateToString(c.value), c.text) << c.value;
}

TEST(XmlWriterTest, CompoundValueForms) {
    PLXRect rect;
    rect.top = 0;
    rect.left = 65536;
    rect.bottom = 131072;
    rect.right = 196608;
    // Written as left, top, right, bottom, which is not the order in which the fields are set
    // above.
    EXPECT_EQ(Written([&](std::ostream& o) { XMLPutRectangleValue(o, rect); }), "1 0 3 2");
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutPoint2DValue(o, {98304, -65536}); }), "1.5 -1");
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutPoint3DValue(o, {0, 65536, 32768}); }), "0 1 0.5");
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutPoint2D(o, -5, 7); }), "-5 7");
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutPoint3D(o, 1.5, 1e7, -0.25); }), "1.5 1e+07 -0.25");
    // Doubles carry six significant digits, which is also why 1e7 turns into exponent form above.
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutDouble(o, 1.0 / 3); }), "0.333333");
    // One-byte integers must come out as numbers; a plain stream insertion would print them as
    // characters.
    EXPECT_EQ(Written([](std::ostream& o) { XMLPut(o, std::uint8_t(200)); }), "200");
    EXPECT_EQ(Written([](std::ostream& o) { XMLPut(o, std::int8_t(-3)); }), "-3");
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutBool(o, false); }), "no");

    const double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2.5, 0, 0, 1};
    // Each of the sixteen values brings its own leading space, including the first.
    EXPECT_EQ(Written([&](std::ostream& o) { XMLPutMatrix4x4(o, matrix); }),
              " 1 0 0 0 0 1 0 0 0 0 1 0 2.5 0 0 1");
    const std::uint8_t hex[4] = {0x78, 0x56, 0x34, 0x12}, zero[4] = {};
    // The four bytes are stored low byte first, so they print in reverse. Zero is written as a
    // bare "0" without the prefix.
    EXPECT_EQ(Written([&](std::ostream& o) { XMLPutHex32(o, hex); }), "0x12345678");
    EXPECT_EQ(Written([&](std::ostream& o) { XMLPutHex32(o, zero); }), "0");
    EXPECT_EQ(BytesToHex(std::string("\x01\xAB\x00\xff", 4)), "01AB00FF");
}

TEST(XmlWriterTest, TextEscaping) {
    EXPECT_EQ(XMLEscapeText("a<b&\"c\""), "a&lt;b&amp;&quot;c&quot;");
    EXPECT_EQ(XMLEscapeText("it's > 1"), "it&apos;s &gt; 1");
    // Line breaks and tabs as character references: attribute-value normalisation keeps them.
    EXPECT_EQ(XMLEscapeText("a\r\nb\tc"), "a&#13;&#10;b&#9;c");
    // Bytes above 0x7F pass through unchanged; escaping does no character set conversion.
    EXPECT_EQ(XMLEscapeText(std::string("\xE9t\xE9", 3)), std::string("\xE9t\xE9", 3));

    EXPECT_EQ(XMLUnescape("x&lt;y"), "x<y");
    EXPECT_EQ(XMLUnescape("&amp;&apos;&quot;&gt;&#013;&#010;"), "&'\">\r\n");
    EXPECT_EQ(XMLUnescape("a&b&lt;"), "a&b&lt;"); // the rest from an unknown "&" on is left alone
    // Without the closing semicolon it is not an entity and stays as it is.
    EXPECT_EQ(XMLUnescape("&lt"), "&lt");
}

// Without children the element closes itself; with children it gets a closing tag. An id of 0 is
// left out, and larger ids print as signed numbers, so 0xFFFFFFFE becomes -2.
TEST(XmlWriterTest, ElementFrame) {
    PLXUnknownObject empty(0x8012, 0);
    EXPECT_EQ(XmlOf(empty), "<unknown\r\n/>");

    PLXUnknownObject parent(0x8012, 0);
    parent.AddChild(new PLXUnknownObject(0x8013, 5));
    parent.AddChild(new PLXUnknownObject(0x8001, 0));
    // The child added last comes first: children are written by ascending tag, 0x8001 before
    // 0x8013, not in the order of insertion.
    EXPECT_EQ(XmlOf(parent), "<unknown\r\n><unknown\r\n/><unknown\r\n id=\"5\"\r\n/></unknown>");

    PLXUnknownObject signedID(0x8012, 0xFFFFFFFEu);
    EXPECT_EQ(XmlOf(signedID), "<unknown\r\n id=\"-2\"\r\n/>");
}

TEST(XmlWriterTest, KeptAttributes) {
    PLXUnknownObject object(0x8012, 0);
    object.attributes.Insert({0x0A1F, std::string("\x01\xAB", 2)});
    object.attributes.Insert({0x0200, "xy"});
    object.KeepXMLAttribute("foo", "a\"b\nc");
    // Tagged attributes come first, by ascending tag, and names without a tag follow. A tag with a
    // known name uses it even though the raw value stays in hex: "xy" is 7879. Other tags get
    // their number as four lower-case digits.
    EXPECT_EQ(XmlOf(object),
              "<unknown\r\n p=\"|x|7879\"\r\n attrib0a1f=\"|x|01AB\"\r\n foo=\"a&quot;b&#10;c\"\r\n/>");
}

// Each attribute brings its own leading space and ends with the line break, so they can be written
// one after another. The represent element has neither.
TEST(XmlWriterTest, AttributeWriters) {
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutTextAttribute(o, 0x0008, "x&y"); }),
              " Name=\"x&amp;y\"\r\n");
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutIntAttribute(o, 0x0402, 8); }), " Element=\"8\"\r\n");
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutBoolAttribute(o, 0x0011, true); }), " Visible=\"yes\"\r\n");
    EXPECT_EQ(Written([](std::ostream& o) {
                  XMLPutPoint2DAttribute(o, 0x0200, {65536, 131072});
              }),
              " p=\"1 2\"\r\n");
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutJustificationAttribute(o, 0x0701, -1); }),
              " Justification=\"Right\"\r\n");
    // Flags are written as the names of the set bits: 3 is 1 + 2, hence "1 2".
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutFlagsAttribute(o, 0x0600, PLXMLValues::BondOrder, 3); }),
              " Order=\"1 2\"\r\n");
    EXPECT_EQ(Written([](std::ostream& o) { XMLPutRepresent(o, 0x0504, 12); }),
              "<represent attribute=\"Weight\" object=\"12\"/>");
}

TEST(XmlWriterTest, LineBreakIsTheProcessSetting) {
    SetXmlLineEnd("\n");
    const std::string text = Written([](std::ostream& o) { XMLPutIntAttribute(o, 0x0402, 8); });
    // Restored before the check, since the other tests in this process expect the two-character
    // break.
    SetXmlLineEnd("\r\n");
    EXPECT_EQ(text, " Element=\"8\"\n");
}

TEST(XmlWriterTest, DocumentText) {
    PLXDocument document;
    const std::string text = Written([&](std::ostream& o) { WritePLXMLDocument(o, &document); });
    const std::string prologue = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<!DOCTYPE PLXML SYSTEM \"" +
                                 PLXMLDocTypeSystemID() + "\" >\r\n<PLXML\r\n>";
    EXPECT_EQ(text.substr(0, prologue.size()), prologue);
    // A new document always has its colour table, so its element is never empty.
    EXPECT_NE(text.find("<colortable"), std::string::npos);
    // Nothing follows the closing tag, not even a line break.
    EXPECT_EQ(text.substr(text.size() - 8), "</PLXML>");
    EXPECT_EQ(Written([](std::ostream& o) { WritePLXMLDocument(o, nullptr); }), "");
}

// An output that fails after a number of characters.
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::size_t limit) : limit_(limit) {}

protected:
    // The buffer sets up no storage, so each character arrives here and can be counted. Returning
    // eof makes the stream set badbit; not_eof guarantees a success value that differs from eof.
    int_type overflow(int_type c) override {
        if (written_ >= limit_) return traits_type::eof();
        ++written_;
        return traits_type::not_eof(c);
    }

private:
    std::size_t limit_;
    std::size_t written_ = 0;
};

// The current font table is reached through a free function, so it could outlive the write. It
// must be null again even when an exception leaves the writer, or it would refer to a document
// that may be gone.
TEST(XmlWriterTest, WriteStoppedPartWayLeavesNoCurrentFontTable) {
    PLXDocument document;
    document.fontTable.fonts.push_back({1, 1252, "Arial"});
    // Several limits make the write break off at different depths.
    for (std::size_t limit : {120u, 160u, 200u}) {
        FailingBuffer buffer(limit);
        std::ostream out(&buffer);
        // Without this the stream would only record the failure, and the writer would run on to
        // its normal end.
        out.exceptions(std::ios::badbit);
        EXPECT_THROW(WritePLXMLDocument(out, &document), std::ios_base::failure) << limit;
        EXPECT_EQ(CurrentFontTable(), nullptr) << limit;
    }
}

} // namespace
