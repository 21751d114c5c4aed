// The graphic-object base: positions, visibility, represented properties, styles, line heights, switches,
// kept attributes, bounding boxes and long lists.
#include <gtest/gtest.h>

#include <sstream>

#include "ExchangeTestSupport.h"
#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXObjectFactory.h"

using plxtest::Bytes;

namespace {

std::unique_ptr<PLXGraphicObject> NewNode(std::uint32_t id = 1) {
    std::unique_ptr<PLXObject> o = PLXCreateStandardObject(0x8004, id);
    // The cast is unchecked and relies on tag 0x8004 making a graphic object. release() hands over
    // ownership, so just one pointer deletes the object.
    return std::unique_ptr<PLXGraphicObject>(static_cast<PLXGraphicObject*>(o.release()));
}

// Reads one object of the binary form from its attribute frames.
std::unique_ptr<PLXGraphicObject> ReadNode(const std::string& frames) {
    Bytes b;
    // The object record is tag, ID, attribute frames, then a zero tag that ends the object.
    b.U16(0x8004).U32(1).Raw(frames).U16(0);
    PLXMemoryDataSource source(b.data);
    PLXObjectFactory factory;
    // The standard objects are registered before the read, since the cast below needs the factory
    // to make the real class for 0x8004.
    PLXRegisterStandardObjects(factory);
    std::unique_ptr<PLXObject> o = factory.ReadObject(source);
    return std::unique_ptr<PLXGraphicObject>(static_cast<PLXGraphicObject*>(o.release()));
}

std::string Frames(const PLXGraphicObject& g) {
    PLXStringDataSink sink;
    // Only the attribute frames are written, without the object's tag, ID or end mark, so the
    // result can go straight back into ReadNode.
    g.WriteAttributes(sink);
    return sink.data;
}

std::string XML(const PLXGraphicObject& g) {
    std::ostringstream out;
    g.XMLWriteAttributes(out);
    return out.str();
}

TEST(GraphicTest, PositionIsStoredYFirstAndWrittenXFirstInXML) {
    Bytes p;
    // The first number is y = 100 and the second x = 50, both in 16.16 fixed point.
    p.Attr(0x0200, 8).U32(100u << 16).U32(50u << 16);
    auto node = ReadNode(p.data);
    EXPECT_EQ(node->position, (PLXPoint2D{50 << 16, 100 << 16}));
    EXPECT_EQ(XML(*node), " p=\"50 100\"\r\n");
    auto fromXML = NewNode();
    fromXML->XMLReadAttribute(0x0200, "50 100");
    EXPECT_EQ(Frames(*fromXML), p.data);
}

TEST(GraphicTest, LengthChecksThrowWithTheAttribute) {
    struct Case {
        std::uint16_t tag;
        std::uint16_t length;
    };
    // Each length is wrong for its tag: a flat position takes 8 bytes, a text style four 16-bit
    // values, and a represent list 6 bytes an entry, so 7 leaves one over.
    const Case cases[] = {{0x0200, 4}, {0x0201, 8}, {0x0204, 12}, {0x080A, 6}, {0x080B, 0}, {0x000E, 7}};
    for (const Case& c : cases) {
        Bytes b;
        b.Attr(c.tag, c.length).Raw(std::string(c.length, '\0'));
        try {
            ReadNode(b.data);
            ADD_FAILURE() << c.tag;
        } catch (const invalid_plx_error& e) {
            EXPECT_EQ(e.attribTag, c.tag);
            EXPECT_EQ(e.objectTag, 0x8004);
        }
    }
}

TEST(GraphicTest, VisibilityFlagsAndRepresents) {
    Bytes b;
    // An empty frame means false for 0x0011 but true for 0x000F. The second, empty 0x000E frame
    // adds no entries and does not clear the two already read.
    b.Attr(0x0011, 0).Attr(0x000F, 0).Attr(0x000E, 12).U32(7).U16(0x0421).U32(8).U16(0x0402).Attr(0x000E, 0);
    auto node = ReadNode(b.data);
    EXPECT_FALSE(node->visible); // a zero-length Visible is false
    EXPECT_TRUE(node->ignoreWarnings);
    EXPECT_EQ(node->represents, (std::vector<PLXRepresentEntry>{{7, 0x0421}, {8, 0x0402}}));
    // Visible goes back with an explicit 0 byte instead of the empty frame it was read from, and
    // the frames are not in tag order: 0x0011 comes before 0x000E.
    EXPECT_EQ(Frames(*node), std::string("\x11\x00\x01\x00\x00"
                                         "\x0E\x00\x0C\x00\x07\x00\x00\x00\x21\x04\x08\x00\x00\x00\x02\x04"
                                         "\x0F\x00\x00\x00",
                                         25));
    EXPECT_EQ(XML(*node), " Visible=\"no\"\r\n IgnoreWarnings=\"yes\"\r\n");
    // In XML the represented properties are child elements, not attributes, so they come from
    // XMLWriteContent, with the property tag turned into a name: 0x0421 gives "Charge".
    std::ostringstream content;
    node->XMLWriteContent(content);
    EXPECT_EQ(
        content.str(),
        "<represent attribute=\"Charge\" object=\"7\"/><represent attribute=\"Element\" object=\"8\"/>");
}

TEST(GraphicTest, ChainAngleStylesAndLineHeights) {
    Bytes b;
    // A two-byte angle counts tenths: 1200 is 120, held as 120 * 65536 = 7864320. It is written
    // back in the four-byte fixed-point form, so the frame differs from the one read.
    b.Attr(0x0803, 2).U16(1200);
    b.Attr(0x080A, 8).U16(0xFFFF).U16(0).U16(0).U16(0xFFFF); // font -1: not written back
    // The size is in twentieths, so 200 shows as "10" in XML. The fourth value, 3, returns in the
    // binary form but does not appear among the XML attributes.
    b.Attr(0x080B, 8).U16(2).U16(1).U16(200).U16(3);
    b.Attr(0x0706, 2).U16(1).Attr(0x0707, 2).U16(0);
    auto node = ReadNode(b.data);
    EXPECT_EQ(node->chainAngle, 7864320);
    // The label style counts as present although its font of -1 keeps it out of both outputs.
    EXPECT_TRUE(node->Has(PLXGraphicObject::kHasLabelStyle));
    EXPECT_EQ(Frames(*node), std::string("\x0B\x08\x08\x00\x02\x00\x01\x00\xC8\x00\x03\x00"
                                         "\x03\x08\x04\x00\x00\x00\x78\x00"
                                         "\x06\x07\x02\x00\x01\x00"
                                         "\x07\x07\x02\x00\x00\x00",
                                         32));
    EXPECT_EQ(XML(*node),
              " CaptionFont=\"2\"\r\n CaptionSize=\"10\"\r\n CaptionFace=\"1\"\r\n ChainAngle=\"120\"\r\n"
              " LabelLineHeight=\"auto\"\r\n CaptionLineHeight=\"variable\"\r\n");

    // "variable" for labels and "auto" for captions are the defaults and are left out. The values
    // read above are the opposite pair, which is why they were written.
    auto fromXML = NewNode();
    fromXML->XMLReadAttribute(0x0706, "variable");
    fromXML->XMLReadAttribute(0x0707, "auto");
    EXPECT_EQ(Frames(*fromXML), "");
    EXPECT_EQ(XML(*fromXML), "");
}

TEST(GraphicTest, SwitchesAreWrittenWhenPresentInTheirOwnOrders) {
    auto node = NewNode();
    // The switches are set in an order that matches neither output, so the expected orders must
    // come from the writers. A switch set to "no" is still written, because being set to false
    // differs from not being set.
    node->XMLReadAttribute(0x0444, "no");   // HideImplicitHydrogens
    node->XMLReadAttribute(0x080D, "yes");  // FractionalWidths
    node->XMLReadAttribute(0x043A, "true"); // ShowAtomQuery
    EXPECT_EQ(Frames(*node), std::string("\x0D\x08\x01\x00\x01\x3A\x04\x01\x00\x01\x44\x04\x01\x00\x00", 15));
    EXPECT_EQ(XML(*node),
              " FractionalWidths=\"yes\"\r\n HideImplicitHydrogens=\"no\"\r\n ShowAtomQuery=\"yes\"\r\n");
    auto back = ReadNode(Frames(*node));
    EXPECT_EQ(Frames(*back), Frames(*node));
    EXPECT_FALSE(back->hideImplicitHydrogens);
}

TEST(GraphicTest, UnknownAttributesSurviveAndComeFirst) {
    Bytes b;
    // Unknown attributes are written by rising tag, whatever order they came in, and ahead of the
    // known ones. The color is read from one byte but written as two.
    b.Attr(0x7002, 1).Raw("a").Attr(0x0301, 1).U8(4).Attr(0x7001, 2).Raw("bc");
    auto node = ReadNode(b.data);
    EXPECT_EQ(node->color, 4);
    Bytes expected;
    expected.Attr(0x7001, 2).Raw("bc").Attr(0x7002, 1).Raw("a").Attr(0x0301, 2).U16(4);
    EXPECT_EQ(Frames(*node), expected.data);
    // The raw bytes of an unknown attribute appear as hexadecimal after the "|x|" mark: "bc"
    // becomes 6263.
    EXPECT_EQ(XML(*node), " attrib7001=\"|x|6263\"\r\n attrib7002=\"|x|61\"\r\n color=\"4\"\r\n");
}

TEST(GraphicTest, BoundingBoxFromBoxPositionAndChildren) {
    auto node = NewNode();
    EXPECT_EQ(node->BoundingBox(), nullptr);
    node->SetPosition(10, 20);
    // A position alone gives a box without area. SetPosition takes x first, while the rectangle
    // lists y first, so (10, 20) becomes 20, 10, 20, 10.
    EXPECT_EQ(*node->BoundingBox(), (PLXRect{20, 10, 20, 10}));
    auto child = NewNode(2);
    child->SetBoundingBox(0, 30, 40, 50);
    node->AddChild(std::move(child));
    // The box is the union of the node's own point and the child's box: the smaller of each
    // starting edge (0 and 10) and the larger of each ending edge (40 and 50). It takes in a child
    // added after an earlier call.
    EXPECT_EQ(*node->BoundingBox(), (PLXRect{0, 10, 40, 50}));
}

TEST(GraphicTest, LongListsUseTheLongLength) {
    auto node = NewNode();
    for (std::uint32_t i = 0; i < 20000; ++i)
        node->AddRepresent(i, 0x0402);
    // The warning text is also over 65535 bytes, so a second attribute kind must use the long
    // length.
    node->warning.text.assign(70000, 'w');
    std::string frames = Frames(*node);
    EXPECT_EQ(frames.substr(0, 8), std::string("\x0E\x00\xFF\xFF\xC0\xD4\x01\x00", 8)); // 120000 bytes
    auto back = ReadNode(frames);
    EXPECT_EQ(back->represents, node->represents);
    EXPECT_EQ(back->warning.text, node->warning.text);
}

TEST(GraphicTest, XMLNumbersSaturate) {
    auto node = NewNode();
    // In fixed point these values are far outside 32 bits, and converting such a double to an
    // integer is undefined in C++, so they must be clamped first. NaN has no nearest limit and
    // gives 0.
    node->XMLReadAttribute(0x0807, "1e40");  // LineWidth
    node->XMLReadAttribute(0x0803, "-1e40"); // ChainAngle
    node->XMLReadAttribute(0x0804, "nan");   // BondSpacing
    node->XMLReadAttribute(0x081C, "-5");    // LabelSize
    EXPECT_EQ(node->lineWidth, INT32_MAX);
    EXPECT_EQ(node->chainAngle, INT32_MIN);
    EXPECT_EQ(node->bondSpacing, 0);
    // A size has no negative values, so -5 stops at the lower limit, 0.
    EXPECT_EQ(node->labelStyle.size, 0);
}

} // namespace
