// The node object: which attributes each form writes, how the binary values are read, the XML value forms,
// damaged attributes and copies.
#include <gtest/gtest.h>

#include "StructureTestSupport.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"

using plxtest::Bytes;
using structtest::Frames;
using structtest::ReadError;
using structtest::ReadObject;
using structtest::ThroughXml;
using structtest::XMLAttributes;

namespace {

// Fixes the class and the tag, so a case gives only attribute frames. Unlike a bond, a node has no
// attribute that it must carry, and a single frame is enough.
std::unique_ptr<PLXNode> ReadNode(const std::string& frames) {
    return ReadObject<PLXNode>(0x8004, frames);
}

// The bond tests define the same helper; the unnamed namespace keeps the two apart when they are
// linked into one program.
std::string Line(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + value + "\"\r\n";
}

// Values at their defaults are left out of both forms. The other tests rely on this: what they
// find written comes from what they set or read.
TEST(StructureNodeTest, NewNodeWritesNothingOfItsOwn) {
    PLXNode node(1);
    EXPECT_EQ(Frames(node), "");
    EXPECT_EQ(XMLAttributes(node), "");
}

// Writing depends on the node's state as well as on what was read. A nickname node leaves out its
// element, link counts are written only for a link node (type 13), and a stereo group number is
// left out when the type is Absolute.
TEST(StructureNodeTest, AttributesThroughBothForms) {
    struct Case {
        const char* name;
        std::string in;
        // Compared twice, after the binary reading and after the way through XML, so it has to be
        // a form that a second pass leaves unchanged.
        std::string out; // binary written back
        // The order is that of the XML writer and can differ from the binary one: the label
        // display comes last here but first in the binary frames of the same case.
        std::string xml; // XML attributes written
    };
    // The ten bytes of one style run. The styled nickname has a count of 1, this run and three
    // letters, 2 + 10 + 3 = 15 bytes; it is written back with a count of 0 and no run, 2 + 3 = 5
    // bytes.
    const std::string runBytes(10, '\x01');
    // A charge of one byte is a whole number, and one of four bytes counts in parts of 16777216,
    // so 0x800000 is 0.5. A list count of 0xFFFE is -2: two entries, negated. Attachments of 8
    // bytes are two IDs alone and of 10 bytes a count and two IDs; both are written with the
    // count. "12" taken as a run count would be 12849, far more than two bytes can hold, and stays
    // text. The group number 0x0102 keeps its low byte, 2.
    const Case cases[] = {
        {"element", Bytes().Attr(0x0402, 2).U16(8).data, Bytes().Attr(0x0402, 2).U16(8).data,
         Line("Element", "8")},
        {"nickname node hides its element", Bytes().Attr(0x0400, 1).U8(4).Attr(0x0402, 2).U16(8).data,
         Bytes().Attr(0x0400, 2).U16(4).data, Line("NodeType", "Nickname")},
        {"whole charge", Bytes().Attr(0x0421, 1).U8(0xFF).data, Bytes().Attr(0x0421, 1).U8(0xFF).data,
         Line("Charge", "-1")},
        {"fractional charge", Bytes().Attr(0x0421, 4).U32(0x800000).data,
         Bytes().Attr(0x0421, 4).U32(0x800000).data, Line("Charge", "0.5")},
        {"negated element list", Bytes().Attr(0x0403, 6).U16(0xFFFE).U16(7).U16(8).data,
         Bytes().Attr(0x0403, 6).U16(0xFFFE).U16(7).U16(8).data, Line("ElementList", "NOT 7 8")},
        {"styled nickname", Bytes().Attr(0x0433, 15).U16(1).Raw(runBytes).Raw("xyz").data,
         Bytes().Attr(0x0433, 5).U16(0).Raw("xyz").data, Line("GenericNickname", "xyz")},
        {"plain atom number kept whole", Bytes().Attr(0x0439, 2).Raw("12").data,
         Bytes().Attr(0x0439, 4).U16(0).Raw("12").data, Line("AtomNumber", "12")},
        {"attachments with a count", Bytes().Attr(0x0432, 10).U16(2).U32(5).U32(6).data,
         Bytes().Attr(0x0432, 10).U16(2).U32(5).U32(6).data, Line("Attachments", "5 6")},
        {"attachments without a count", Bytes().Attr(0x0432, 8).U32(5).U32(6).data,
         Bytes().Attr(0x0432, 10).U16(2).U32(5).U32(6).data, Line("Attachments", "5 6")},
        {"last substituent restriction wins", Bytes().Attr(0x0423, 1).U8(2).Attr(0x0436, 1).U8(3).data,
         Bytes().Attr(0x0436, 1).U8(3).data, Line("SubstituentsExactly", "3")},
        {"hydrogen dot", Bytes().Attr(0x042E, 0).data, Bytes().Attr(0x042E, 0).data, Line("HDot", "yes")},
        {"link counts of an element node", Bytes().Attr(0x043D, 2).U16(2).data, "", ""},
        {"link node", Bytes().Attr(0x0400, 2).U16(13).Attr(0x043D, 2).U16(2).Attr(0x043E, 1).U8(4).data,
         Bytes().Attr(0x0400, 2).U16(13).Attr(0x043D, 2).U16(2).Attr(0x043E, 2).U16(4).data,
         Line("NodeType", "LinkNode") + Line("LinkCountLow", "2") + Line("LinkCountHigh", "4")},
        {"enhanced stereo group", Bytes().Attr(0x0446, 1).U8(3).Attr(0x0447, 2).U16(0x0102).data,
         Bytes().Attr(0x0446, 1).U8(3).Attr(0x0447, 2).U16(2).data,
         Line("EnhancedStereoType", "Or") + Line("EnhancedStereoGroupNum", "2")},
        {"group number without its type", Bytes().Attr(0x0446, 1).U8(2).Attr(0x0447, 1).U8(2).data,
         Bytes().Attr(0x0446, 1).U8(2).data, Line("EnhancedStereoType", "Absolute")},
        {"query marks in writing order",
         Bytes()
             .Attr(0x0448, 0)
             .Attr(0x0427, 0)
             .Attr(0x0429, 1)
             .U8(1)
             .Attr(0x0424, 0)
             .Attr(0x0440, 1)
             .U8(2)
             .data,
         Bytes().Attr(0x0424, 0).Attr(0x0440, 1).U8(2).Attr(0x0429, 0).Attr(0x0427, 0).Attr(0x0448, 0).data,
         Line("ExternalConnectionType", "Star") + Line("ImplicitHydrogens", "yes") +
             Line("AbnormalValence", "yes") + Line("RxnChange", "yes") + Line("NeedsClean", "yes")},
        {"restrictions", Bytes().Attr(0x0425, 1).U8(2).Attr(0x0426, 2).U16(1).Attr(0x0428, 1).U8(2).data,
         Bytes().Attr(0x0425, 1).U8(2).Attr(0x0426, 1).U8(1).Attr(0x0428, 1).U8(2).data,
         Line("RingBondCount", "SimpleRing") + Line("UnsaturatedBonds", "MustBeAbsent") +
             Line("RxnStereo", "Retention")},
        {"negated generic list",
         Bytes().Attr(0x0441, 13).U16(0xFFFE).U16(3).U16(0).Raw("R").U16(4).U16(0).Raw("Ar").data,
         Bytes().Attr(0x0441, 13).U16(0xFFFE).U16(3).U16(0).Raw("R").U16(4).U16(0).Raw("Ar").data,
         Line("GenericList", "NOT R Ar")},
        {"generic list item styles dropped",
         Bytes().Attr(0x0441, 17).U16(1).U16(13).U16(1).Raw(runBytes).Raw("X").data,
         Bytes().Attr(0x0441, 7).U16(1).U16(3).U16(0).Raw("X").data, Line("GenericList", "X")},
        {"hydrogens, radical, isotope",
         Bytes().Attr(0x0420, 2).U16(13).Attr(0x0422, 1).U8(2).Attr(0x042B, 1).U8(3).data,
         Bytes().Attr(0x042B, 2).U16(3).Attr(0x0422, 1).U8(2).Attr(0x0420, 2).U16(13).data,
         Line("NumHydrogens", "3") + Line("Radical", "Doublet") + Line("Isotope", "13")},
        {"bond ordering and alternative group",
         Bytes().Attr(0x0431, 8).U32(3).U32(4).Attr(0x0434, 4).U32(9).data,
         Bytes().Attr(0x0434, 4).U32(9).Attr(0x0431, 8).U32(3).U32(4).data,
         Line("AltGroupID", "9") + Line("BondOrdering", "3 4")},
        {"geometry, stereo, label",
         Bytes().Attr(0x0401, 1).U8(3).Attr(0x0437, 1).U8(2).Attr(0x0430, 1).U8(7).data,
         Bytes().Attr(0x0430, 1).U8(7).Attr(0x0437, 1).U8(2).Attr(0x0401, 1).U8(3).data,
         Line("Geometry", "Tetrahedral") + Line("AS", "R") + Line("LabelDisplay", "Right")},
        {"translation and abundance", Bytes().Attr(0x043F, 1).U8(2).Attr(0x0438, 1).U8(1).data,
         Bytes().Attr(0x0438, 1).U8(1).Attr(0x043F, 1).U8(2).data,
         Line("Translation", "Broad") + Line("IsotopicAbundance", "Natural")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = ReadNode(c.in);
        ASSERT_TRUE(node);
        EXPECT_EQ(Frames(*node), c.out);
        EXPECT_EQ(XMLAttributes(*node), c.xml);
        auto back = ThroughXml(*node);
        ASSERT_TRUE(back);
        // Compared with the written form and not with the input, since style runs and unused
        // counts were already dropped by the first write.
        EXPECT_EQ(Frames(*back), c.out);
    }
}

// Looks at the fields themselves, which the comparison of written forms cannot tell apart from a
// value kept raw and written back.
TEST(StructureNodeTest, BinaryValues) {
    auto node = ReadNode(Bytes().Attr(0x0421, 1).U8(0xFE).Attr(0x0403, 6).U16(0xFFFE).U16(7).U16(8).data);
    ASSERT_TRUE(node);
    // 0xFE is -2 as a signed byte, and it is scaled so that whole and fractional charges share one
    // unit.
    EXPECT_EQ(node->charge, -2 * 16777216);
    EXPECT_TRUE(node->listNegated);
    // The count of -2 leaves its sign in the flag and its size in the length of the list; it is
    // not itself an entry.
    EXPECT_EQ(node->elementList, (std::vector<std::uint16_t>{7, 8}));
    // The flag is shared with the generic list, and a nickname head of zero runs is dropped.
    node = ReadNode(Bytes().Attr(0x0433, 5).U16(0).Raw("abc").Attr(0x0439, 3).Raw("a1b").data);
    EXPECT_EQ(node->genericNickname, "abc");
    // The first two bytes taken as a run count would be 12641 with one byte left to hold the runs,
    // so the text is kept from its first letter.
    EXPECT_EQ(node->atomNumber, "a1b");
}

TEST(StructureNodeTest, DamagedAttributes) {
    // Three IDs need 2 + 12 = 14 bytes and there are 10. Attachments throw here, where the lists
    // below are cut short.
    EXPECT_EQ(ReadError(0x8004, Bytes().Attr(0x0432, 10).U16(3).U32(1).U32(2).data),
              "kPLXProp_Node_Attachments: size does not match count");
    EXPECT_EQ(ReadError(0x8004, Bytes().Attr(0x0421, 3).U8(1).U8(0).U8(0).data), "Invalid integer size");

    // Counts that promise more than the attribute holds take only what lies within it, and the next
    // attribute is read from where the length says.
    const Bytes after = Bytes().Attr(0x0402, 2).U16(8);
    struct Case {
        const char* name;
        std::string frames;
    };
    // The element list promises 100 entries and holds two. The generic items claim 65535 bytes, or
    // 8192 runs of ten bytes, with three letters left. The bond ordering and the attachments each
    // have one whole ID and a remainder, and the last list is too short even for its count.
    const Case cases[] = {
        {"element list", Bytes().Attr(0x0403, 6).U16(100).U16(7).U16(8).data},
        {"generic list item length", Bytes().Attr(0x0441, 9).U16(2).U16(0xFFFF).U16(0).Raw("abc").data},
        {"generic list run count", Bytes().Attr(0x0441, 9).U16(1).U16(5).U16(0x2000).Raw("abc").data},
        {"bond ordering", Bytes().Attr(0x0431, 6).U32(3).U16(4).data},
        {"attachments", Bytes().Attr(0x0432, 7).U32(3).Raw("xyz").data},
        {"short element list", Bytes().Attr(0x0403, 1).U8(1).data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = ReadNode(c.frames + after.data);
        ASSERT_TRUE(node);
        // The element comes from the frame after the damaged one, so it is right only when reading
        // resumed at the exact end of that frame.
        EXPECT_EQ(node->element, 8);
        // Upper bounds, because one loop serves cases that fill different lists; the exact content
        // is checked below for the first case.
        EXPECT_LE(node->elementList.size(), 2u);
        EXPECT_TRUE(node->genericList.empty());
        EXPECT_LE(node->bondOrdering.size() + node->attachments.size(), 1u);
    }
    // Index 0 must remain the element list case when rows are added.
    EXPECT_EQ(ReadNode(cases[0].frames)->elementList, (std::vector<std::uint16_t>{7, 8}));
}

// One node takes all the values in turn, and some checks depend on what an earlier read left
// behind, so the order of the steps matters.
TEST(StructureNodeTest, XmlValues) {
    PLXNode node(1);
    node.XMLReadAttribute(0x0421, "-2");
    EXPECT_EQ(node.charge, -2 * 16777216);
    node.XMLReadAttribute(0x0403, "NOT 7 8");
    EXPECT_TRUE(node.listNegated);
    node.XMLReadAttribute(0x0403, "9 x 10"); // without the prefix the flag stays; reading stops at "x"
    EXPECT_TRUE(node.listNegated);
    EXPECT_EQ(node.elementList, (std::vector<std::uint16_t>{9}));
    // Reading stops at 40000 and does not skip it, so the valid 6 after it is lost too.
    node.XMLReadAttribute(0x0403, "5 40000 6"); // outside the signed 16-bit range
    EXPECT_EQ(node.elementList, (std::vector<std::uint16_t>{5}));
    // One field serves both marks and holds the tag of the one that is set. A "no" for the dash
    // must not clear the dot set just before.
    node.XMLReadAttribute(0x042E, "yes");
    node.XMLReadAttribute(0x042F, "no");
    EXPECT_EQ(node.hydrogenDotOrDash, 0x042E);
    node.XMLReadAttribute(0x0400, "fragment"); // names are case-sensitive: the default
    EXPECT_EQ(node.nodeType, 0);
    node.XMLReadAttribute(0x0425, "Unknown");
    EXPECT_EQ(node.ringBondCount, -1);
    // The two spaces between the items must not give an empty item.
    node.XMLReadAttribute(0x0441, "NOT R  Ar");
    EXPECT_EQ(node.genericList, (std::vector<std::string>{"R", "Ar"}));
    // IDs use the full unsigned range, so the largest 32-bit value is read here, unlike the
    // numbers of the element list.
    node.XMLReadAttribute(0x0432, "4294967295 7");
    EXPECT_EQ(node.attachments, (PLXIDList{0xFFFFFFFFu, 7}));
}

// The text is checked when the XML is written, not when it is set, so a node can hold such bytes
// until then.
TEST(StructureNodeTest, TextThatIsNotUtf8IsReportedInXml) {
    PLXNode node(1);
    // In UTF-8 the byte 0xE9 starts a sequence of three bytes, and nothing follows it here.
    node.genericNickname = "caf\xE9";
    EXPECT_THROW(XMLAttributes(node), std::runtime_error);
    // The same letter as two valid bytes, which are written unchanged and not as a character
    // reference.
    node.genericNickname = "caf\xC3\xA9";
    EXPECT_EQ(XMLAttributes(node), Line("GenericNickname", "caf\xC3\xA9"));
}

TEST(StructureNodeTest, CopyKeepsAttributesAndDropsLinks) {
    PLXNode a(1), b(2);
    a.element = 7;
    a.elementList = {6, 8};
    a.genericList = {"R"};
    a.bondOrdering = {3};
    a.attachments = {4, 5};
    a.genericNickname = "Ph";
    a.SetPosition(1, 2);
    PLXBond bond(3);
    bond.Connect(&a, &b);
    // Makes sure there is a link to drop; without one the checks for empty lists below would prove
    // nothing.
    ASSERT_EQ(a.bonds.size(), 1u);
    std::unique_ptr<PLXObject> copy = a.Clone();
    auto* node = dynamic_cast<PLXNode*>(copy.get());
    ASSERT_TRUE(node);
    EXPECT_EQ(Frames(*node), Frames(a));
    // The bond still has the source node as its end. A copied list would name a bond that does not
    // lead back to the copy.
    EXPECT_TRUE(node->bonds.empty());
    EXPECT_TRUE(node->neighbours.empty());
}

} // namespace
