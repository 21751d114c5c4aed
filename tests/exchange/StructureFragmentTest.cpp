// The fragment object: linking its bonds to its nodes after reading in either form and after copying, and the
// bonds that stay unlinked.
#include <gtest/gtest.h>

#include "StructureTestSupport.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"

using plxtest::Bytes;

namespace {

PLXFragment* FragmentOf(const PLXDocument& document) {
    return structtest::OnlyChild<PLXFragment>(document, 0x8003);
}

PLXNode* NodeOf(const PLXFragment& fragment, std::uint32_t id) {
    return dynamic_cast<PLXNode*>(fragment.FindChildByID(id));
}

PLXBond* BondOf(const PLXFragment& fragment, std::uint32_t id) {
    return dynamic_cast<PLXBond*>(fragment.FindChildByID(id));
}

// A fragment of nodes 1 to 3, a text 4, bonds 10 (1-2), 11 (2-3), 12 (1-9) and 13 (1-4), and a group 20
// holding node 5 and bond 14 (1-5), in the binary form.
std::string SampleBinary() {
    Bytes b;
    b.Header();
    b.Attr(0x0009, 1).Raw("c"); // the root's first frame must be an attribute
    b.U16(0x8003).U32(30);
    for (std::uint32_t id = 1; id <= 3; ++id)
        b.U16(0x8004).U32(id).U16(0);
    b.U16(0x8006).U32(4).U16(0);
    const std::uint32_t bonds[][3] = {{10, 1, 2}, {11, 2, 3}, {12, 1, 9}, {13, 1, 4}};
    for (const auto& bond : bonds)
        b.U16(0x8005).U32(bond[0]).Attr(0x0604, 4).U32(bond[1]).Attr(0x0605, 4).U32(bond[2]).U16(0);
    b.U16(0x8002).U32(20).U16(0x8004).U32(5).U16(0);
    b.U16(0x8005).U32(14).Attr(0x0604, 4).U32(1).Attr(0x0605, 4).U32(5).U16(0).U16(0);
    b.U16(0).U16(0).U16(0);
    return b.data;
}

void ExpectSampleLinks(const PLXFragment& fragment) {
    PLXNode* n1 = NodeOf(fragment, 1);
    PLXNode* n2 = NodeOf(fragment, 2);
    PLXNode* n3 = NodeOf(fragment, 3);
    ASSERT_TRUE(n1 && n2 && n3);
    PLXBond* b10 = BondOf(fragment, 10);
    PLXBond* b11 = BondOf(fragment, 11);
    ASSERT_TRUE(b10 && b11);
    EXPECT_EQ(b10->beginNode, n1);
    EXPECT_EQ(b10->endNode, n2);
    // Node 2 has both of its bonds, in the order of the bonds among the fragment's children.
    EXPECT_EQ(n2->bonds, (std::vector<PLXBond*>{b10, b11}));
    EXPECT_EQ(n2->neighbours, (std::vector<PLXNode*>{n1, n3}));
    EXPECT_EQ(n1->bonds, (std::vector<PLXBond*>{b10}));
    // A missing node, a text and a node inside a nested group leave their bonds unlinked.
    for (std::uint32_t id : {12u, 13u}) {
        EXPECT_EQ(BondOf(fragment, id)->beginNode, nullptr);
        EXPECT_EQ(BondOf(fragment, id)->endNode, nullptr);
    }
    const PLXObject* group = fragment.FindChildByID(20);
    ASSERT_TRUE(group);
    auto* nested = dynamic_cast<const PLXBond*>(group->FindChildByID(14));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->beginNode, nullptr);
}

TEST(StructureFragmentTest, BondsAreLinkedAfterReadingInBothForms) {
    auto document = plxtest::ReadBinary(SampleBinary());
    ASSERT_TRUE(document);
    PLXFragment* fragment = FragmentOf(*document);
    ASSERT_TRUE(fragment);
    ExpectSampleLinks(*fragment);

    const std::string xml = structtest::WriteXml(*document);
    STRUCTTEST_EXPECT_WELL_FORMED(xml);
    auto fromXml = structtest::ReadXml(xml);
    ASSERT_TRUE(fromXml);
    ASSERT_TRUE(FragmentOf(*fromXml));
    ExpectSampleLinks(*FragmentOf(*fromXml));
    EXPECT_EQ(plxtest::WriteBinary(*fromXml), plxtest::WriteBinary(*document));
}

TEST(StructureFragmentTest, CopyIsLinkedToItsOwnNodes) {
    auto document = plxtest::ReadBinary(SampleBinary());
    ASSERT_TRUE(document);
    PLXFragment* fragment = FragmentOf(*document);
    ASSERT_TRUE(fragment);
    std::unique_ptr<PLXObject> copy = fragment->Clone();
    auto* cloned = dynamic_cast<PLXFragment*>(copy.get());
    ASSERT_TRUE(cloned);
    ExpectSampleLinks(*cloned);
    EXPECT_EQ(BondOf(*cloned, 10)->beginNode, NodeOf(*cloned, 1));
    EXPECT_NE(BondOf(*cloned, 10)->beginNode, NodeOf(*fragment, 1));
    // The source's nodes gained no links from the copy.
    EXPECT_EQ(NodeOf(*fragment, 2)->bonds.size(), 2u);
}

std::unique_ptr<PLXObject> CreateUnknownBond(std::uint16_t tag, std::uint32_t id) {
    return std::make_unique<PLXUnknownObject>(tag, id);
}

TEST(StructureFragmentTest, ObjectWithTheBondTagThatIsNotABond) {
    Bytes b;
    b.U16(0x8003).U32(1).U16(0x8005).U32(2).U16(0).U16(0);
    PLXMemoryDataSource source(b.data);
    PLXObjectFactory factory;
    PLXRegisterStandardObjects(factory);
    factory.Register(0x8005, &CreateUnknownBond);
    std::unique_ptr<PLXObject> fragment = factory.ReadObject(source);
    try {
        fragment->FinishReading();
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Object with bond tag is not a bond");
    }
    // A copy skips it.
    EXPECT_NO_THROW(fragment->Clone());
}

} // namespace
