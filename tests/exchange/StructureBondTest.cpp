// The bond object: its ends and order in both forms, the attributes each form writes, the end check after
// reading, copies and connecting it to its nodes.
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

// Builds one attribute as the XML writer lays it out: a space in front, the value in quotes, and
// CR LF at the end. Pieces can therefore be joined with + to form a whole expected text. The value
// goes in unescaped, so it must hold nothing that XML would escape.
std::string Line(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + value + "\"\r\n";
}

// The end frames every bond writes: B 5 and E 7.
const std::string kEnds = Bytes().Attr(0x0604, 4).U32(5).Attr(0x0605, 4).U32(7).data;
const std::string kEndsXml = Line("B", "5") + Line("E", "7");

// Each case is read from binary, written in both forms, then sent through XML and written in
// binary again. Whole strings are compared, so a changed order, a changed width or an extra
// attribute fails as surely as a wrong value.
TEST(StructureBondTest, AttributesThroughBothForms) {
    struct Case {
        const char* name;
        // The ends are put in front of this because a bond without both of them throws at the end
        // check.
        std::string in;  // after the ends
        // Differs from the input where writing settles the width or the order: an order of 3 read
        // from one byte goes out in two.
        std::string out; // binary written back after the ends
        std::string xml; // XML attributes after the ends
    };
    // The order is a set of bits: 3 is 1 and 2 together and gives "1 2", and no bits give an empty
    // value that is still written. One byte of 0xFF widens with its sign to 0xFFFF, which is
    // "any". An attachment of 0 is a real value and is kept, while 0xFFFF is not written at all.
    // Two frames of crossing bonds, 1 2 and 3, add up to one frame of 12 bytes.
    const Case cases[] = {
        {"only the ends", "", "", ""},
        {"any order of one byte", Bytes().Attr(0x0600, 1).U8(0xFF).data,
         Bytes().Attr(0x0600, 2).U16(0xFFFF).data, Line("Order", "any")},
        {"single or double", Bytes().Attr(0x0600, 1).U8(3).data, Bytes().Attr(0x0600, 2).U16(3).data,
         Line("Order", "1 2")},
        {"no order bits", Bytes().Attr(0x0600, 2).U16(0).data, Bytes().Attr(0x0600, 2).U16(0).data,
         Line("Order", "")},
        {"automatic double position", Bytes().Attr(0x0603, 2).U16(1).data,
         Bytes().Attr(0x0603, 2).U16(1).data, ""},
        {"user double position", Bytes().Attr(0x0603, 2).U16(257).data, Bytes().Attr(0x0603, 2).U16(257).data,
         Line("DoublePosition", "Right")},
        {"attachments at the ends", Bytes().Attr(0x0608, 1).U8(0).Attr(0x0609, 2).U16(0xFFFF).data,
         Bytes().Attr(0x0608, 1).U8(0).data, Line("BeginAttach", "0")},
        {"crossing bonds appended", Bytes().Attr(0x060E, 8).U32(1).U32(2).Attr(0x060E, 4).U32(3).data,
         Bytes().Attr(0x060E, 12).U32(1).U32(2).U32(3).data, Line("CrossingBonds", "1 2 3")},
        {"styles and restrictions",
         Bytes()
             .Attr(0x060A, 1)
             .U8(2)
             .Attr(0x0607, 1)
             .U8(2)
             .Attr(0x0606, 2)
             .U16(1)
             .Attr(0x0602, 1)
             .U8(1)
             .Attr(0x0601, 1)
             .U8(6)
             .data,
         Bytes()
             .Attr(0x0601, 2)
             .U16(6)
             .Attr(0x0602, 2)
             .U16(1)
             .Attr(0x0606, 1)
             .U8(1)
             .Attr(0x0607, 1)
             .U8(2)
             .Attr(0x060A, 1)
             .U8(2)
             .data,
         Line("Display", "WedgeBegin") + Line("Display2", "Dash") + Line("Topology", "Ring") +
             Line("RxnParticipation", "MakeOrBreak") + Line("BS", "E")},
        {"XML order of lists and attachments",
         Bytes().Attr(0x0609, 1).U8(2).Attr(0x060B, 8).U32(8).U32(9).data,
         Bytes().Attr(0x0609, 1).U8(2).Attr(0x060B, 8).U32(8).U32(9).data,
         Line("BondCircularOrdering", "8 9") + Line("EndAttach", "2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bond = ReadObject<PLXBond>(0x8005, kEnds + c.in);
        ASSERT_TRUE(bond);
        EXPECT_EQ(Frames(*bond), kEnds + c.out);
        EXPECT_EQ(XMLAttributes(*bond), kEndsXml + c.xml);
        auto back = ThroughXml(*bond);
        ASSERT_TRUE(back);
        // The automatic double position has no XML form.
        if (std::string(c.name) != "automatic double position") {
            // The same text as after the first write: XML has to carry over all that the binary
            // form keeps.
            EXPECT_EQ(Frames(*back), kEnds + c.out);
        }
    }
}

// One bond takes all the values in turn, so each read also shows that the value before it is
// replaced.
TEST(StructureBondTest, XmlValues) {
    PLXBond bond(1);
    // The number and the word combine: 2 with the bit 0x1000 gives 0x1002.
    bond.XMLReadAttribute(0x0600, "2 dative");
    EXPECT_EQ(bond.order, 0x1002);
    // A word that is no order gives 1, and does not leave the 0x1002 from before.
    bond.XMLReadAttribute(0x0600, "seven");
    EXPECT_EQ(bond.order, 1);
    bond.XMLReadAttribute(0x0600, "any");
    EXPECT_EQ(bond.order, -1);
    bond.XMLReadAttribute(0x0603, "Left");
    EXPECT_EQ(bond.doublePosition, 258);
    // Filled first so that appending would show, as 1 2 4; the binary form does append.
    bond.crossingBonds = {1, 2};
    bond.XMLReadAttribute(0x060E, "4"); // XML replaces the list
    EXPECT_EQ(bond.crossingBonds, (PLXIDList{4}));
    bond.XMLReadAttribute(0x0604, "-1"); // an ID written signed
    EXPECT_EQ(bond.beginNodeID, 0xFFFFFFFFu);
}

// The check runs once the whole object is read, and a missing begin and a missing end give the
// same message.
TEST(StructureBondTest, BothEndsAreRequired) {
    const char* const kMessage = "Bonds must have a Begin and an End";
    EXPECT_EQ(ReadError(0x8005, Bytes().Attr(0x0604, 4).U32(5).data), kMessage);
    // One byte is a valid width for an ID, so it is the missing begin that is reported here.
    EXPECT_EQ(ReadError(0x8005, Bytes().Attr(0x0605, 1).U8(5).data), kMessage);
    // Both ends are missing here too, but the bad width of 3 stops the reading before the end
    // check is reached.
    EXPECT_EQ(ReadError(0x8005, Bytes().Attr(0x060A, 3).U8(0).U8(0).U8(0).data), "Invalid integer size");
    // An end that is not a number counts as missing, so the second text fails like the first.
    const std::string xml[] = {"<PLXML><b B=\"5\"/></PLXML>", "<PLXML><b B=\"5\" E=\"x\"/></PLXML>"};
    for (const std::string& text : xml) {
        try {
            structtest::ReadXml(text);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kMessage);
        }
    }
    // A list of a length that is no multiple of 4 gives its whole IDs; the next attribute follows it.
    auto bond = ReadObject<PLXBond>(0x8005, Bytes().Attr(0x060B, 6).U32(3).U16(9).data + kEnds);
    ASSERT_TRUE(bond);
    EXPECT_EQ(bond->circularOrdering, (PLXIDList{3}));
    EXPECT_EQ(bond->endNodeID, 7u);
}

TEST(StructureBondTest, CopyKeepsEveryAttributeAndBothLists) {
    auto bond = ReadObject<PLXBond>(0x8005, kEnds + Bytes()
                                                        .Attr(0x0600, 2)
                                                        .U16(2)
                                                        .Attr(0x060B, 4)
                                                        .U32(8)
                                                        .Attr(0x060E, 8)
                                                        .U32(1)
                                                        .U32(2)
                                                        .Attr(0x0608, 1)
                                                        .U8(1)
                                                        .data);
    ASSERT_TRUE(bond);
    // The IDs match those in the end frames. Connecting writes the nodes' IDs into the bond, so
    // other IDs would change what it writes.
    PLXNode a(5), b(7);
    bond->Connect(&a, &b);
    std::unique_ptr<PLXObject> copy = bond->Clone();
    auto* cloned = dynamic_cast<PLXBond*>(copy.get());
    ASSERT_TRUE(cloned);
    EXPECT_EQ(Frames(*cloned), Frames(*bond));
    EXPECT_EQ(cloned->circularOrdering, (PLXIDList{8}));
    EXPECT_EQ(cloned->crossingBonds, (PLXIDList{1, 2}));
    // The IDs are copied but the pointers are not: the nodes list the source bond, not the copy.
    // Copying a whole fragment links the copied bonds to the copied nodes.
    EXPECT_EQ(cloned->beginNode, nullptr);
    EXPECT_EQ(cloned->endNode, nullptr);
}

TEST(StructureBondTest, Connect) {
    PLXNode a(10), b(20);
    PLXBond bond(1);
    // IDs unlike those of the nodes, so that it shows which call overwrites them.
    bond.beginNodeID = 3;
    bond.endNodeID = 4;
    bond.Connect(&a, nullptr); // one end missing: only the pointers change
    EXPECT_EQ(bond.beginNode, &a);
    EXPECT_EQ(bond.endNode, nullptr);
    EXPECT_EQ(bond.beginNodeID, 3u);
    EXPECT_TRUE(a.bonds.empty());
    bond.Connect(&a, &b);
    EXPECT_EQ(bond.beginNodeID, 10u);
    EXPECT_EQ(bond.endNodeID, 20u);
    // One entry although the bond was connected twice, since the call with a missing end
    // registered nothing. Bonds and neighbours grow together, one entry each for a link.
    EXPECT_EQ(a.bonds, (std::vector<PLXBond*>{&bond}));
    EXPECT_EQ(b.bonds, (std::vector<PLXBond*>{&bond}));
    EXPECT_EQ(a.neighbours, (std::vector<PLXNode*>{&b}));
    EXPECT_EQ(b.neighbours, (std::vector<PLXNode*>{&a}));
}

} // namespace
