// Graphics, curves and embedded objects: which attributes each writes, their value forms, lengths and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "DrawingTestSupport.h"
#include "exchange/drawing/PLXCurve.h"
#include "exchange/drawing/PLXEmbeddedObject.h"
#include "exchange/drawing/PLXGraphic.h"

using namespace drawtest;
using plxtest::Bytes;

namespace {

// One unit in 16.16 fixed point. Coordinates are held this way in the objects, so kPt prints as
// "1" in XML and kPt / 2 as "0.5".
constexpr std::int32_t kPt = 65536;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(DrawingShapesTest, NewGraphicWritesOnlyItsType) {
    PLXGraphic g(1);
    Bytes expected;
    // The type is written even when it is 0, with a two-byte value; the other attributes stay out
    // of a new graphic's output.
    expected.Attr(0x0A00, 2).U16(0);
    EXPECT_EQ(Frames(g), expected.data);
    EXPECT_EQ(XMLAttributes(g), " GraphicType=\"Undefined\"\r\n");
}

TEST(DrawingShapesTest, ShapeAttributesFollowTheGraphicType) {
    struct Case {
        std::uint32_t type;
        const char* written; // the shape attributes written, in order, with zero values
    };
    // A shape attribute is written because the type calls for it, even at zero, and its zero has a
    // text form of its own: empty for an oval, "Plain" for a rectangle. Type 5 is the one row that
    // writes two.
    const Case cases[] = {
        {1, ""},
        {3, " RectangleType=\"Plain\"\r\n"},
        {4, " OvalType=\"\"\r\n"},
        {5, " OvalType=\"\"\r\n OrbitalType=\"s\"\r\n"},
        {6, " BracketType=\"RoundPair\"\r\n"},
        {7, " SymbolType=\"LonePair\"\r\n"},
    };
    for (const Case& c : cases) {
        PLXGraphic g(1);
        g.graphicType = c.type;
        const std::string xml = XMLAttributes(g);
        // GraphicType comes first, so cutting after the first CR LF leaves just the shape
        // attributes to compare.
        EXPECT_EQ(xml.substr(xml.find("\r\n") + 2), c.written) << c.type;
        // The binary form writes the same attributes: a 6-byte frame each after the type.
        const std::size_t count = std::count(c.written, c.written + std::strlen(c.written), '=');
        // Each '=' in the expected text stands for one attribute, as no value here contains that
        // sign. A frame is tag (2), length (2) and value (2), so type 5 gives 6 + 6 * 2 = 18 bytes
        // and type 1 gives 6.
        EXPECT_EQ(Frames(g).size(), 6 + 6 * count) << c.type;
        auto back = ReadObject<PLXGraphic>(0x8007, Frames(g));
        ASSERT_TRUE(back);
        EXPECT_EQ(XMLAttributes(*back), xml);
    }
}

TEST(DrawingShapesTest, FlagAndNamedValues) {
    PLXGraphic g(1);
    g.graphicType = PLXGraphic::kOval;
    // The value 5 is written as two words, "Circle Filled". The table below reads them in the
    // opposite order and still gets 5, so word order does not matter on input.
    g.ovalType = 5;
    g.frameType = 10;
    g.bracketUsage = 13;
    // 1000 is the value at which the attribute is left out; 999 is written, as
    // GraphicSizesAndWidths shows.
    g.fadePercent = 1000;
    const std::string xml = XMLAttributes(g);
    EXPECT_TRUE(Contains(xml, " OvalType=\"Circle Filled\"\r\n"));
    EXPECT_TRUE(Contains(xml, " FrameType=\"Plain Shadow\"\r\n"));
    EXPECT_TRUE(Contains(xml, " BracketUsage=\"Component\"\r\n"));
    EXPECT_FALSE(Contains(xml, "FadePercent"));

    struct Read {
        std::uint16_t tag;
        const char* text;
        // A pointer to member lets each row name the field it checks, which works only while these
        // fields all have the type std::uint32_t.
        std::uint32_t PLXGraphic::*member;
        std::uint32_t expected;
    };
    // Names are matched by case: "Bracket" gives 6, but "bracket" is not recognised and gives 0,
    // the undefined type.
    const Read reads[] = {
        {0x0A04, "Filled Circle", &PLXGraphic::ovalType, 5},
        {0x0A04, "Oblong", &PLXGraphic::ovalType, 1}, // the table's default
        {0x0A3D, "Plain Shadow", &PLXGraphic::frameType, 10},
        {0x0A00, "Bracket", &PLXGraphic::graphicType, 6},
        {0x0A00, "bracket", &PLXGraphic::graphicType, 0},
        {0x0A02, "Equilibrium", &PLXGraphic::arrowType, 8},
        {0x0A24, "Component", &PLXGraphic::bracketUsage, 13},
    };
    for (const Read& r : reads) {
        PLXGraphic back(1);
        back.XMLReadAttribute(r.tag, r.text);
        EXPECT_EQ(back.*(r.member), r.expected) << r.text;
    }
}

TEST(DrawingShapesTest, GraphicSizesAndWidths) {
    PLXGraphic g(1);
    g.graphicType = 2;
    g.angularSize = -450;
    g.fadePercent = 999;
    g.polymerFlipType = 2;
    Bytes expected;
    // 0xFE3E is -450 in 16-bit two's complement (65536 - 450 = 65086). The field counts tenths, so
    // XML shows -45. The flip type takes a single byte, unlike its neighbours.
    expected.Attr(0x0A00, 2).U16(2).Attr(0x0A21, 2).U16(0xFE3E).Attr(0x0303, 2).U16(999).Attr(0x0A26, 1).U8(
        2);
    EXPECT_EQ(Frames(g), expected.data);
    EXPECT_TRUE(Contains(XMLAttributes(g),
                         " AngularSize=\"-45\"\r\n FadePercent=\"999\"\r\n PolymerFlipType=\"Flip\""));
    auto back = ReadObject<PLXGraphic>(0x8007, expected.data);
    ASSERT_TRUE(back);
    // The two bytes must be read as signed; taken as unsigned they would give 65086.
    EXPECT_EQ(back->angularSize, -450);
    PLXGraphic fromXML(1);
    // -45.07 is -450.7 tenths, and the fraction is cut off toward zero; rounding to the nearest
    // would give -451.
    fromXML.XMLReadAttribute(0x0A21, "-45.07");
    EXPECT_EQ(fromXML.angularSize, -450);
}

TEST(DrawingShapesTest, KeyPointsNeedTwelveBytes) {
    for (std::uint16_t tag : {0x0207, 0x0208, 0x020D, 0x020E, 0x020F}) {
        Bytes b;
        // Two coordinates are only 8 bytes. The error must carry both the attribute's tag and the
        // tag of the object being read.
        b.Attr(tag, 8).U32(1).U32(2);
        try {
            ReadObject<PLXGraphic>(0x8007, b.data);
            // Reached only when the read did not throw. The failure is not fatal, so the remaining
            // tags are still tried.
            ADD_FAILURE() << tag;
        } catch (const invalid_plx_error& e) {
            EXPECT_EQ(e.attribTag, tag);
            EXPECT_EQ(e.objectTag, 0x8007);
        }
        Bytes good;
        // Three-dimensional points keep the same order in both forms, 1 2 -1 here, while the
        // two-dimensional curve points below are stored y first.
        good.Attr(tag, 12).U32(kPt).U32(2 * kPt).U32(static_cast<std::uint32_t>(-kPt));
        auto g = ReadObject<PLXGraphic>(0x8007, good.data);
        ASSERT_TRUE(g);
        // The attribute name differs from tag to tag, so only the value is matched.
        EXPECT_TRUE(Contains(XMLAttributes(*g), "=\"1 2 -1\"\r\n")) << tag;
    }
}

TEST(DrawingShapesTest, CurvePointsAndTheirLengths) {
    PLXCurve c(1);
    c.points = {{kPt, 2 * kPt}, {3 * kPt, 4 * kPt}, {kPt / 2, -kPt}};
    const std::string frames = Frames(c);
    // The length covers the 16-bit count and 8 bytes a point: 2 + 3 * 8 = 26. The explicit size
    // passed to std::string keeps the zero bytes, at which a plain literal would end.
    EXPECT_EQ(frames.substr(0, 6), std::string("\x23\x0A\x1A\x00\x03\x00", 6));         // length 26, n = 3
    EXPECT_EQ(frames.substr(6, 8), std::string("\x00\x00\x02\x00\x00\x00\x01\x00", 8)); // y then x
    EXPECT_EQ(XMLAttributes(c), " CurvePoints=\"1 2 3 4 0.5 -1\"\r\n");

    // Read points are appended, in both forms; a number without its partner is dropped.
    auto twice = ReadObject<PLXCurve>(0x8008, frames + frames);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->points.size(), 6u);
    PLXCurve fromXML(1);
    fromXML.XMLReadAttribute(0x0A23, "1 2 3 4 0.5 -1 7 ");
    fromXML.XMLReadAttribute(0x0A2E, "1 2 3 4");
    EXPECT_EQ(fromXML.points, c.points);
    EXPECT_EQ(fromXML.points3D, (std::vector<PLXPoint3D>{{kPt, 2 * kPt, 3 * kPt}}));

    struct Bad {
        std::uint16_t tag;
        std::uint16_t count;
        std::uint16_t length;
        const char* message;
    };
    // The length must fit the count exactly: 2 + 8n for flat points, 2 + 12n for 3D ones. Three
    // flat points need 26 bytes, so 24 fails; one 3D point needs 14, so both 12 and 16 fail. A
    // length of 0 lacks even the count.
    const Bad bads[] = {
        {0x0A23, 3, 24, "Incorrect size for Curve_Points"},
        {0x0A23, 0, 0, "Incorrect size for Curve_Points"},
        {0x0A2E, 1, 12, "Incorrect size for Curve_Points3D"},
        {0x0A2E, 1, 16, "Incorrect size for Curve_Points3D"},
    };
    for (const Bad& bad : bads) {
        Bytes b;
        b.Attr(bad.tag, bad.length);
        // A frame of length 0 has no room for the count, and bad.length - 2 would turn into a huge
        // string size.
        if (bad.length >= 2) b.U16(bad.count).Raw(std::string(bad.length - 2, '\0'));
        EXPECT_EQ(ReadError(0x8008, b.data), bad.message) << bad.length;
    }
}

TEST(DrawingShapesTest, CurveArrowheadsInTheirTwoOrders) {
    PLXCurve c(1);
    c.curveType = 2;
    c.arrowheadType = 3;
    c.arrowheadHead = 1; // None: not written
    c.arrowheadTail = 2;
    c.fadePercent = 1000;
    c.closed = true;
    Bytes expected;
    // The binary form puts the arrowhead type before the tail, and XML the tail before the type.
    // Closed is a frame of length 0: its presence is the value.
    expected.Attr(0x0A08, 2).U16(2).Attr(0x0A2F, 2).U16(3).Attr(0x0A36, 2).U16(2).Attr(0x0A39, 0);
    EXPECT_EQ(Frames(c), expected.data);
    EXPECT_EQ(
        XMLAttributes(c),
        " CurveType=\"2\"\r\n ArrowheadTail=\"Full\"\r\n ArrowheadType=\"Angle\"\r\n Closed=\"yes\"\r\n");
    // A Closed attribute with bytes is present all the same; the bytes are passed over.
    Bytes closedWithValue;
    // The 0 byte does not make Closed false. The next frame is read correctly only if that byte is
    // skipped, and its one-byte value shows that a curve type may be shorter than the two bytes
    // written.
    closedWithValue.Attr(0x0A39, 1).U8(0).Attr(0x0A08, 1).U8(5);
    auto back = ReadObject<PLXCurve>(0x8008, closedWithValue.data);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->closed);
    EXPECT_EQ(back->curveType, 5);
}

TEST(DrawingShapesTest, LongPointListsUseTheLongLength) {
    PLXCurve c(1);
    for (std::int32_t i = 0; i < 10000; ++i)
        c.points.push_back({i, -i});
    // 2 + 6000 * 12 = 72002 bytes, so this list passes the 16-bit limit of 65535 as well.
    for (std::int32_t i = 0; i < 6000; ++i)
        c.points3D.push_back({i, 1, 2});
    const std::string frames = Frames(c);
    // A short length of 0xFFFF says that the real length follows in 32 bits: 2 + 10000 * 8 =
    // 80002, or 0x13882.
    EXPECT_EQ(frames.substr(0, 10),
              std::string("\x23\x0A\xFF\xFF\x82\x38\x01\x00\x10\x27", 10)); // 80002, n 10000
    auto back = ReadObject<PLXCurve>(0x8008, frames);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->points, c.points);
    EXPECT_EQ(back->points3D, c.points3D);

    // More points than the 16-bit count holds cannot be written faithfully: the write fails.
    c.points.resize(PLXCurve::kMaxPoints + 1);
    EXPECT_THROW(Frames(c), PLXWriteError);
}

TEST(DrawingShapesTest, EmbeddedDataForms) {
    PLXEmbeddedObject e(1);
    e.png = std::string(70000, '\xAB');
    const std::string frames = Frames(e);
    // 70000 is 0x11170, stored low byte first after the 0xFFFF marker.
    EXPECT_EQ(frames.substr(0, 8), std::string("\x70\x0A\xFF\xFF\x70\x11\x01\x00", 8));
    const std::string xml = XMLAttributes(e);
    // PNG data is hexadecimal in XML, two digits a byte, hence 140000 characters. The value starts
    // at offset 6, after the space, the name, the equals sign and the quote.
    EXPECT_EQ(xml.size(), std::string(" PNG=\"\"\r\n").size() + 140000);
    PLXEmbeddedObject fromXML(1);
    fromXML.XMLReadAttribute(0x0A70, xml.substr(6, 140000));
    EXPECT_EQ(fromXML.png, e.png);
    EXPECT_EQ(ReadObject<PLXEmbeddedObject>(0x8009, frames)->png, e.png);

    PLXEmbeddedObject ole(1);
    ole.compressedOLEObject = std::string(100, 'z');
    ole.uncompressedOLEObjectSize = 4000;
    Bytes expected;
    // The uncompressed size goes before the data in the binary form, though its tag is higher; XML
    // has them the other way round.
    expected.Attr(0x0A6C, 4).U32(4000).Attr(0x0A68, 100).Raw(ole.compressedOLEObject);
    EXPECT_EQ(Frames(ole), expected.data);
    const std::string oleXML = XMLAttributes(ole);
    // 21 is the length of the searched text, so start is the first character of the value.
    const std::size_t start = oleXML.find("CompressedOLEObject=\"") + 21;
    const std::size_t end = oleXML.find('"', start);
    const std::string value = oleXML.substr(start, end - start);
    // 136 Base64 characters in lines of 72, each line ended by CR LF (written as references).
    EXPECT_EQ(value.size(), 136u + 2 * 10);
    EXPECT_EQ(value.substr(72, 10), "&#13;&#10;");
    EXPECT_EQ(value.substr(value.size() - 10), "&#13;&#10;");
    EXPECT_LT(oleXML.find("CompressedOLEObject"), oleXML.find("UncompressedOLEObjectSize"));
    // Reading a whole document lets the XML parser turn the references back into CR LF, which the
    // Base64 decoder must then pass over.
    auto back = ReadXml("<PLXML><page id=\"2\"><embeddedobject id=\"1\"" + oleXML + "/></page></PLXML>");
    ASSERT_TRUE(back);
    const auto* read = dynamic_cast<const PLXEmbeddedObject*>(back->FindDescendantByID(1));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->compressedOLEObject, ole.compressedOLEObject);
    EXPECT_EQ(read->uncompressedOLEObjectSize, 4000);
}

TEST(DrawingShapesTest, EmbeddedDataErrors) {
    PLXEmbeddedObject e(1);
    // The two encodings fail differently: a hexadecimal value with an odd digit count throws,
    // while bad Base64 leaves the field empty without an error.
    EXPECT_THROW(e.XMLReadAttribute(0x0A62, "ABC"), std::runtime_error); // odd hexadecimal
    e.XMLReadAttribute(0x0A67, "!!not base64!!");
    EXPECT_TRUE(e.compressedWindowsMetafile.empty());
    Bytes size3;
    // Three bytes is not an accepted integer width, so the read throws rather than padding the
    // value.
    size3.Attr(0x0A6A, 3).Raw("abc");
    EXPECT_EQ(ReadError(0x8009, size3.data), "Invalid integer size");
}

} // namespace
