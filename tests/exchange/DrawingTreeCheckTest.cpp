// The tree check and the outer bond of a bond at an external connection point of an abbreviation.
#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "exchange/base/PLXTreeCheck.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"

using namespace drawtest;

namespace {

constexpr std::int32_t kExternal = 12;

PLXNode& AddNode(PLXObject& parent, std::uint32_t id, std::int32_t type = 1) {
    auto node = std::make_unique<PLXNode>(id);
    node->nodeType = type;
    PLXNode& ref = *node;
    parent.AddChild(std::move(node));
    return ref;
}

PLXBond& AddBond(PLXObject& parent, std::uint32_t id, std::uint32_t begin, std::uint32_t end) {
    auto bond = std::make_unique<PLXBond>(id);
    bond->beginNodeID = begin;
    bond->endNodeID = end;
    PLXBond& ref = *bond;
    parent.AddChild(std::move(bond));
    return ref;
}

template <class T> T& AddChild(PLXObject& parent, std::uint32_t id) {
    auto child = std::make_unique<T>(id);
    T& ref = *child;
    parent.AddChild(std::move(child));
    return ref;
}

TEST(DrawingTreeCheckTest, SoundAndUnsoundTrees) {
    struct Case {
        const char* what;
        std::uint16_t childTag;
        std::uint32_t firstID, secondID;
        bool sound;
    };
    const Case cases[] = {
        {"two nodes, one ID", 0x8004, 3, 3, false}, {"two bonds, one ID", 0x8005, 3, 3, false},
        {"two texts, one ID", 0x8006, 3, 3, true},  {"two nodes of ID 0", 0x8004, 0, 0, true},
        {"two nodes, two IDs", 0x8004, 3, 4, true}, {"a negative ID", 0x8006, 3, 0x80000000u, false},
    };
    for (const Case& c : cases) {
        PLXDocument doc;
        PLXPage& page = AddChild<PLXPage>(doc, 1);
        PLXFragment& fragment = AddChild<PLXFragment>(page, 2);
        fragment.AddChild(PLXCreateStandardObject(c.childTag, c.firstID));
        fragment.AddChild(PLXCreateStandardObject(c.childTag, c.secondID));
        EXPECT_EQ(PLXValidateTree(&doc), c.sound) << c.what;
    }
    EXPECT_FALSE(PLXValidateTree(nullptr));

    // A child whose parent pointer names another object.
    PLXDocument doc;
    PLXPage& page = AddChild<PLXPage>(doc, 1);
    PLXPage& other = AddChild<PLXPage>(doc, 2);
    PLXNode& node = AddNode(page, 3);
    EXPECT_TRUE(PLXValidateTree(&doc));
    node.parent = &other;
    EXPECT_FALSE(PLXValidateTree(&doc));
}

TEST(DrawingTreeCheckTest, BondEndsAreCheckedOnceThroughTheVisitedSet) {
    PLXDocument doc;
    PLXFragment& fragment = AddChild<PLXFragment>(doc, 1);
    PLXNode& a = AddNode(fragment, 2);
    AddNode(fragment, 3);
    PLXBond& bond = AddBond(fragment, 4, 2, 3);
    fragment.FinishReading();
    ASSERT_EQ(bond.beginNode, &a);

    PLXVisitedSet visited;
    EXPECT_TRUE(PLXValidateTree(&doc, &visited));
    EXPECT_EQ(visited.size(), 5u); // document, fragment, two nodes, bond: each once

    // An end node outside the tree is checked through the bond.
    PLXNode stray(0x80000001u);
    bond.beginNode = &stray;
    EXPECT_FALSE(PLXValidateTree(&doc));
    // Objects already in the visited set are taken as sound.
    PLXVisitedSet trusted{&stray};
    EXPECT_TRUE(PLXValidateTree(&doc, &trusted));
}

// Fragment 50: X(52) - M(51), M's content fragment 10: A(11, external) - N(12) - B(13), N's content
// fragment 30: E1(31, external) - C(33) - E2(32, external).
struct Abbreviations {
    PLXDocument doc;
    PLXFragment* outer = nullptr;
    PLXNode* n = nullptr;
    PLXBond* c1 = nullptr;
    PLXBond* c2 = nullptr;
    PLXBond* plain = nullptr;

    Abbreviations() {
        outer = &AddChild<PLXFragment>(doc, 50);
        PLXNode& m = AddNode(*outer, 51, 4);
        AddNode(*outer, 52);
        AddBond(*outer, 60, 52, 51);
        PLXFragment& middle = AddChild<PLXFragment>(m, 10);
        AddNode(middle, 11, kExternal);
        n = &AddNode(middle, 12, 4);
        AddNode(middle, 13);
        AddBond(middle, 20, 11, 12);
        plain = &AddBond(middle, 21, 12, 13);
        PLXFragment& inner = AddChild<PLXFragment>(*n, 30);
        AddNode(inner, 31, kExternal);
        AddNode(inner, 32, kExternal);
        AddNode(inner, 33);
        c1 = &AddBond(inner, 40, 31, 33);
        c2 = &AddBond(inner, 41, 33, 32);
        inner.FinishReading();
        middle.FinishReading();
        outer->FinishReading();
    }
};

TEST(DrawingTreeCheckTest, OuterBondFollowsTheNodesBonds) {
    struct Case {
        const char* what;
        PLXIDList ordering;
        std::uint32_t firstAnswer, secondAnswer; // for the inner fragment's first and second external bond
    };
    const Case cases[] = {
        {"no ordering: the bonds list", {}, 60, 21},
        {"ordering reversed", {21, 20}, 21, 60},
        {"ordering naming no bond of the node", {99, 98}, 60, 21},
        {"ordering too short for the second", {21}, 21, 21},
    };
    for (const Case& c : cases) {
        Abbreviations t;
        t.n->bondOrdering = c.ordering;
        // The first external bond stands for bond 20, which is itself external and stands for bond 60.
        EXPECT_EQ(PLXOuterBondID(*t.c1), c.firstAnswer) << c.what;
        EXPECT_EQ(PLXOuterBondID(*t.c2), c.secondAnswer) << c.what;
    }
    Abbreviations t;
    EXPECT_EQ(PLXOuterBondID(*t.plain), 21u); // between two ordinary atoms

    // A node whose bonds lead back in a circle (only a tree linked by hand can) ends the search.
    t.n->bonds = {t.c1};
    EXPECT_EQ(PLXOuterBondID(*t.c1), 40u);
    // A bond that is not among its fragment's bonds stands for none.
    PLXBond loose(77);
    loose.beginNode = t.c1->beginNode;
    EXPECT_EQ(PLXOuterBondID(loose), 77u);
}

} // namespace
