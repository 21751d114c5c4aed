// Groups, alternative groups, object definitions, template grids and the 3D geometry and constraint objects.
#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "exchange/drawing/PLXConstraint.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXGroup.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXObjectDefinition.h"
#include "exchange/drawing/PLXTemplateGrid.h"

using namespace drawtest;
using plxtest::Bytes;

namespace {

// One point in 16.16 fixed point, the unit of coordinates in these tests.
constexpr std::int32_t kPt = 65536;

// Unlike the group and geometry classes below, which leave out zero values, a new grid writes its
// members even when they are zero.
TEST(DrawingGroupsTest, TemplateGridAlwaysWritesItsFour) {
    PLXTemplateGrid grid(1);
    Bytes expected;
    expected.Attr(0x1000, 4).U32(0).Attr(0x1001, 2).U16(0).Attr(0x1002, 2).U16(0).Attr(0x0202, 8).U32(0).U32(
        0);
    EXPECT_EQ(Frames(grid), expected.data);
    EXPECT_EQ(XMLAttributes(grid),
              " PaneHeight=\"0\"\r\n NumRows=\"0\"\r\n NumColumns=\"0\"\r\n extent=\"0 0\"\r\n");
    Bytes b;
    // 0xFFFFFFFB is -5 in two's complement, so the pane height is signed. The row count arrives in
    // one byte although it is written in two; the reader goes by the length it is given.
    b.Attr(0x1000, 4).U32(0xFFFFFFFB).Attr(0x1001, 1).U8(3).Attr(0x0202, 8).U32(50 * kPt).U32(100 * kPt);
    auto read = ReadObject<PLXTemplateGrid>(0x800B, b.data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->paneHeight, -5);
    EXPECT_EQ(read->numRows, 3);
    // Points are stored with the vertical coordinate first in binary: 50 then 100 in the stream
    // gives {100, 50} in memory.
    EXPECT_EQ(read->extent, (PLXPoint2D{100 * kPt, 50 * kPt}));
}

TEST(DrawingGroupsTest, ConnectionOrderAppendsInBinaryAndReplacesInXML) {
    PLXGroup group(1);
    group.connectionOrder = {4, 7};
    Bytes expected;
    expected.Attr(0x0505, 8).U32(4).U32(7);
    EXPECT_EQ(Frames(group), expected.data);
    EXPECT_EQ(XMLAttributes(group), " ConnectionOrder=\"4 7\"\r\n");
    // The same frame twice in a row, which the binary reader joins into one list of four. The XML
    // reader below starts afresh with each value.
    auto twice = ReadObject<PLXGroup>(0x8002, expected.data + expected.data);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->connectionOrder, (PLXIDList{4, 7, 4, 7}));
    PLXGroup fromXML(1);
    fromXML.XMLReadAttribute(0x0505, "4 7");
    fromXML.XMLReadAttribute(0x0505, "4 7");
    EXPECT_EQ(fromXML.connectionOrder, (PLXIDList{4, 7}));
    // Only the whole IDs of a length that is not a multiple of 4.
    Bytes partial;
    // Six bytes hold one whole ID and two left over. The reader has to step over those two as
    // well, or the next frame would start at the wrong place; the Integral flag placed behind the
    // list shows that it does.
    partial.Attr(0x0505, 6).U32(9).U16(1).Attr(0x1100, 1).U8(1);
    auto read = ReadObject<PLXGroup>(0x8002, partial.data);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->connectionOrder, PLXIDList{9});
    EXPECT_TRUE(read->integral);
}

TEST(DrawingGroupsTest, SequenceTypeAndIntegral) {
    PLXGroup group(1);
    group.sequenceType = 3;
    group.integral = true;
    Bytes expected;
    expected.Attr(0x0506, 1).U8(3).Attr(0x1100, 1).U8(1);
    EXPECT_EQ(Frames(group), expected.data);
    EXPECT_EQ(XMLAttributes(group), " SequenceType=\"DNA\"\r\n Integral=\"yes\"\r\n");
    PLXGroup back(1);
    back.XMLReadAttribute(0x0506, "DNA");
    EXPECT_EQ(back.sequenceType, 3u);
    EXPECT_FALSE(back.integral);
    // For this flag "true" is not a yes; the value turns on with the word "yes". The page's
    // PrintTrimMarks, by contrast, accepts "true".
    back.XMLReadAttribute(0x1100, "true");
    EXPECT_FALSE(back.integral);
    back.XMLReadAttribute(0x1100, "yes");
    EXPECT_TRUE(back.integral);
}

TEST(DrawingGroupsTest, FixedLengthsAndListChecks) {
    struct Case {
        std::uint16_t objectTag;
        std::uint16_t attribTag;
        std::uint16_t length;
        std::uint32_t value;
        const char* error; // null: invalid_plx_error of the attribute
    };
    // Frames take exactly 16 bytes, so both 12 and 20 are refused, and the grid's extent takes 8.
    // Basis objects must fill whole 4-byte IDs, which makes 6 bytes an error here although
    // ConnectionOrder tolerates it. An ID with its top bit set, such as 0x80000001, is illegal.
    const Case cases[] = {
        {0x800A, 0x0B00, 12, 0, nullptr},
        {0x800A, 0x0B01, 20, 0, nullptr},
        {0x800B, 0x0202, 4, 0, nullptr},
        {0x801B, 0x0B82, 6, 1, "Bad basis objects attribute"},
        {0x801C, 0x0B82, 8, 0x80000001u, "Illegal obj# in basis objects list"},
        {0x801C, 0x0B84, 4, 0, nullptr}, // a double needs 8 bytes
    };
    for (const Case& c : cases) {
        Bytes b;
        b.Attr(c.attribTag, c.length);
        // Whole words first, then zero bytes for the remainder: a length of 6 gives one word and
        // two zeros. The payload thus matches its declared length, and the error comes from that
        // length and not from a stream that ends early.
        for (int i = 0; i < c.length / 4; ++i)
            b.U32(c.value);
        b.Raw(std::string(c.length % 4, '\0'));
        if (c.error) {
            EXPECT_EQ(ReadError(c.objectTag, b.data), c.error) << c.attribTag;
            continue;
        }
        try {
            ReadObject<PLXObject>(c.objectTag, b.data);
            // Reached when the read succeeds, which would otherwise let the case pass unnoticed.
            ADD_FAILURE() << c.attribTag;
        } catch (const invalid_plx_error& e) {
            // The exception has to name both the object and the attribute it failed on, not merely
            // have the right type.
            EXPECT_EQ(e.objectTag, c.objectTag);
            EXPECT_EQ(e.attribTag, c.attribTag);
        }
    }
}

TEST(DrawingGroupsTest, AlternativeGroupFrames) {
    PLXNamedAlternativeGroup alt(1);
    // Binary keeps the rectangle in member order, while XML swaps the numbers within each pair, so
    // 1 2 3 4 is written as "2 1 4 3". Reading the XML back must undo the swap, which the
    // comparison of frames checks.
    alt.SetGroupFrame({kPt, 2 * kPt, 3 * kPt, 4 * kPt});
    alt.valence = 3;
    Bytes expected;
    expected.Attr(0x0B01, 16).U32(kPt).U32(2 * kPt).U32(3 * kPt).U32(4 * kPt).Attr(0x0B02, 2).U16(3);
    EXPECT_EQ(Frames(alt), expected.data);
    EXPECT_EQ(XMLAttributes(alt), " GroupFrame=\"2 1 4 3\"\r\n Valence=\"3\"\r\n");
    PLXNamedAlternativeGroup back(1);
    back.XMLReadAttribute(0x0B01, "2 1 4 3");
    back.XMLReadAttribute(0x0B02, "3");
    EXPECT_EQ(Frames(back), expected.data);
}

TEST(DrawingGroupsTest, GeometryAndConstraintValues) {
    PLXGeometry geometry(1);
    geometry.geometricFeature = 4;
    geometry.basisObjects = {3, 5};
    Bytes expected;
    expected.Attr(0x0B80, 1).U8(4).Attr(0x0B82, 8).U32(3).U32(5);
    EXPECT_EQ(Frames(geometry), expected.data); // a relation value of 0 is not written
    // This list begins with a blank in XML, while ConnectionOrder does not. The difference belongs
    // to the expected text.
    EXPECT_EQ(XMLAttributes(geometry), " GeometricFeature=\"LineFromPoints\"\r\n BasisObjects=\" 3 5\"\r\n");

    PLXConstraint constraint(1);
    Bytes zeros;
    // The two limits are written even at zero, as eight-byte doubles. The type and the flags stay
    // out while they have their initial values.
    zeros.Attr(0x0B84, 8).Raw(std::string(8, '\0')).Attr(0x0B85, 8).Raw(std::string(8, '\0'));
    EXPECT_EQ(Frames(constraint), zeros.data);
    EXPECT_EQ(XMLAttributes(constraint), " ConstraintMin=\"0\"\r\n ConstraintMax=\"0\"\r\n");

    constraint.constraintType = 2;
    // 109.5 has an exact binary representation, so plain equality is enough after reading.
    constraint.constraintMax = 109.5;
    constraint.ignoreUnconnectedAtoms = true;
    auto back = ReadObject<PLXConstraint>(0x801C, Frames(constraint));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->constraintType, 2u);
    EXPECT_EQ(back->constraintMax, 109.5);
    EXPECT_TRUE(back->ignoreUnconnectedAtoms);
    EXPECT_FALSE(back->dihedralIsChiral);
    EXPECT_EQ(XMLAttributes(*back),
              " ConstraintType=\"Angle\"\r\n ConstraintMin=\"0\"\r\n ConstraintMax=\"109.5\"\r\n"
              " IgnoreUnconnectedAtoms=\"yes\"\r\n");
}

TEST(DrawingGroupsTest, GraphicAttributesReadFromXMLAreValues) {
    auto doc =
        ReadXml("<PLXML><page id=\"1\"><geometry id=\"2\" p=\"1 2\" color=\"4\" BasisObjects=\" 3\" Z=\"7\"/>"
                "<constraint id=\"3\" Visible=\"no\" ConstraintMin=\"1.5\"/></page></PLXML>");
    ASSERT_TRUE(doc);
    const auto* geometry = dynamic_cast<const PLXGeometry*>(doc->FindDescendantByID(2));
    const auto* constraint = dynamic_cast<const PLXConstraint*>(doc->FindDescendantByID(3));
    // The casts give null when an ID is missing or belongs to another class, so this check must
    // come before the members are used.
    ASSERT_TRUE(geometry && constraint);
    EXPECT_EQ(geometry->position, (PLXPoint2D{kPt, 2 * kPt}));
    EXPECT_EQ(geometry->color, 4);
    EXPECT_EQ(geometry->zOrder, 7);
    EXPECT_EQ(geometry->basisObjects, PLXIDList{3});
    // An empty attribute store shows that the values went into members and were not kept as raw
    // data for want of a reader.
    EXPECT_TRUE(geometry->attributes.empty());
    EXPECT_FALSE(constraint->visible);
    EXPECT_EQ(constraint->constraintMin, 1.5);
    EXPECT_TRUE(constraint->attributes.empty());
}

TEST(DrawingGroupsTest, ObjectDefinitionKeepsWhatItHolds) {
    Bytes b;
    // One attribute, then a child object with tag 0x8007 and ID 5, closed by the zero word. The
    // attribute is one that the geometry class interprets; the definition keeps it raw.
    b.Attr(0x0B80, 1).U8(4).U16(0x8007).U32(5).U16(0);
    auto definition = ReadObject<PLXObjectDefinition>(0x800F, b.data);
    ASSERT_TRUE(definition);
    ASSERT_TRUE(definition->attributes.Find(0x0B80));
    EXPECT_EQ(definition->children.size(), 1u);
    // The first five bytes are the attribute alone: two for the tag, two for the length and one
    // for the value. The child is not part of Frames.
    EXPECT_EQ(Frames(*definition), b.data.substr(0, 5));
}

TEST(DrawingGroupsTest, LongListsUseTheLongLength) {
    PLXGroup group(1);
    PLXGeometry geometry(2);
    for (std::uint32_t i = 0; i < 17000; ++i) {
        // 17000 IDs of 4 bytes make 68000, more than a 16-bit length can express. The length field
        // then holds 0xFFFF and the real length follows in 32 bits: A0 09 01 00 is 0x000109A0, or
        // 68000.
        group.connectionOrder.push_back(i);
        geometry.basisObjects.push_back(i);
    }
    const std::string groupFrames = Frames(group);
    EXPECT_EQ(groupFrames.substr(0, 8), std::string("\x05\x05\xFF\xFF\xA0\x09\x01\x00", 8)); // 68000 bytes
    EXPECT_EQ(ReadObject<PLXGroup>(0x8002, groupFrames)->connectionOrder, group.connectionOrder);
    EXPECT_EQ(ReadObject<PLXGeometry>(0x801B, Frames(geometry))->basisObjects, geometry.basisObjects);
}

} // namespace
