/*
 * Tests the questions asked of a finished group tree: the next free chain label and group number,
 * lookup by name and label, and the listing of residues and backbone atoms in order. The tests
 * build small trees by hand and set atom serial numbers themselves, because serials decide the
 * order where chain labels and residue numbers do not. Groups are often created in the wrong order
 * on purpose, so that a result in creation order would fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupTestModel.h"

namespace {

// The tree is taken from the parent, so the parent must already belong to a hierarchy.
ModelGroup* NewGroup(ModelGroup* parent, const std::string& name, const std::string& label = "") {
    auto* group = new ModelGroup(parent->GetHierarchy(), parent, name, label);
    parent->AddChild(group);
    return group;
}

// A residue group holding one atom of the given serial number per entry.
ModelGroup* Residue(GroupTestModel& m, ModelGroup* parent, const std::string& name, const std::string& label,
                    const std::vector<int>& serials) {
    ModelGroup* residue = NewGroup(parent, name, label);
    for (int serial : serials) {
        Atom* atom = m.Add("C");
        // Replaces the number the atom got when it was added, so that a case can choose its sort
        // order freely.
        atom->SetSerialNumber(serial);
        residue->AddChild(atom);
    }
    return residue;
}

std::vector<std::string> FullNames(const std::vector<ModelGroup*>& groups) {
    std::vector<std::string> names;
    for (const ModelGroup* group : groups)
        names.push_back(group->GetFullName());
    return names;
}

TEST(GroupQueriesTest, NextChainLabelContinuesLettersThenNumbers) {
    struct Case {
        std::vector<std::string> chains;
        std::string next;
    };
    // Numbers win over letters: "A" with "4" gives "5", and "Z", having no letter after it, leads
    // to "1". "AB", "a", "0" and the empty label count as neither, so alone they give "A". Numbers
    // are compared by value, so "10" beats "3", and the last case goes past the 32-bit range
    // without wrapping.
    const Case cases[] = {
        {{}, "A"},
        {{"A", "C"}, "D"},
        {{"C", "A"}, "D"},
        {{"Z"}, "1"},
        {{"A", "4"}, "5"},
        {{"4", "A"}, "5"},
        {{"AB"}, "A"},
        {{"", "B"}, "C"},
        {{"2", "10", "3"}, "11"},
        {{"a"}, "A"},
        {{"0"}, "A"},
        {{"Y"}, "Z"},
        {{"2147483647"}, "2147483648"},
    };
    for (const Case& c : cases) {
        GroupTestModel m;
        ModelFragment* fragment = m.Tree().CreateFragment("", "", false);
        // Chains at two depths: the walk collects both.
        for (std::size_t i = 0; i < c.chains.size(); ++i)
            NewGroup(i % 2 ? fragment : m.Main(), "Chain", c.chains[i]);
        EXPECT_EQ(m.Tree().NextChainLabel(), c.next) << ::testing::PrintToString(c.chains);
    }
}

TEST(GroupQueriesTest, NextGroupNumberFollowsTheLargestNumberOrTheCounter) {
    GroupTestModel m;
    ModelGroupHierarchy& tree = m.Tree();
    EXPECT_EQ(tree.NextGroupNumber(), 1);
    ModelFragment* fragment = tree.CreateFragment("", "99", false); // fragment labels do not count
    ModelGroup* inner = NewGroup(fragment, "ALA", "12");
    NewGroup(inner, "X", "7");
    // Labels count at any depth below the start: 12 and the 7 nested inside it give a maximum of
    // 12, while the fragment's own 99 is ignored.
    EXPECT_EQ(tree.MaxGroupNumber(tree.GetRoot()), 12);
    EXPECT_EQ(tree.MaxGroupNumber(fragment), 12);
    EXPECT_EQ(tree.NextGroupNumber(), 13);
    EXPECT_EQ(tree.NextGroupNumber(), 13); // nothing numbered 13 was made in between
    NewGroup(m.Main(), "G", "13");
    EXPECT_EQ(tree.NextGroupNumber(), 14);
    inner->SetLabel("5"); // the floor keeps the number from falling back
    EXPECT_EQ(tree.NextGroupNumber(), 14);

    tree.SetGroupNumberCounter(100);
    // A counter above the largest label takes over and advances on each call, giving 101 and then
    // 102. Numbers derived from labels repeat instead, like the 13 asked for twice above.
    EXPECT_EQ(tree.NextGroupNumber(), 101);
    EXPECT_EQ(tree.NextGroupNumber(), 102);
    tree.SetGroupNumberCounter(INT32_MAX);
    EXPECT_EQ(tree.NextGroupNumber(), INT32_MAX); // saturates, never wraps

    GroupTestModel big;
    // The limit holds for labels too: the largest label is already the maximum, so there is no
    // number above it to give.
    NewGroup(big.Main(), "G", "2147483647");
    EXPECT_EQ(big.Tree().NextGroupNumber(), INT32_MAX);
}

TEST(GroupQueriesTest, FindGroupsWalksPreOrderAndMatchesExactly) {
    GroupTestModel m;
    ModelGroupHierarchy& tree = m.Tree();
    EXPECT_FALSE(tree.HasChainGroups());
    ModelGroup* outerA = NewGroup(m.Main(), "Chain", "A");
    ModelFragment* fragment = tree.CreateFragment("", "", false);
    // Moves the fragment below chain A, which makes one line of descent: chain A, fragment, chain
    // B, residue. A pre-order walk must meet them in that order.
    tree.MoveObject(fragment, outerA);
    ModelGroup* innerB = NewGroup(fragment, "Chain", "B");
    ModelGroup* residue = NewGroup(innerB, "GLY", "3");

    EXPECT_TRUE(tree.HasChainGroups());
    EXPECT_EQ(tree.FindGroupUnder("Chain", "B", m.Main()), innerB);
    // An empty name or label matches anything. Both chains fit here, and the outer one wins
    // because the walk reaches it first.
    EXPECT_EQ(tree.FindGroupUnder("Chain", "", m.Main()), outerA);
    EXPECT_EQ(tree.FindGroupUnder("", "3", m.Main()), residue);
    EXPECT_EQ(tree.FindGroup("GLY", ""), residue);
    EXPECT_EQ(tree.FindGroupUnder("chain", "B", m.Main()), nullptr); // case-sensitive
    EXPECT_EQ(tree.FindGroupUnder("Chai", "", m.Main()), nullptr);   // whole text
    EXPECT_EQ(tree.FindGroupUnder("Chain", "A", innerB), nullptr);   // only below the group
    EXPECT_EQ(tree.FindGroupUnder("Chain", "", nullptr), nullptr);

    std::vector<ModelGroup*> found{residue}; // appended to, not cleared
    tree.FindGroups(found, "Chain", "", tree.GetRoot());
    EXPECT_EQ(found, (std::vector<ModelGroup*>{residue, outerA, innerB}));
    std::vector<ModelGroup*> all;
    // With both texts empty, each group below the start matches, the fragment included, but not
    // the starting group itself.
    tree.FindGroups(all, "", "", outerA);
    EXPECT_EQ(all, (std::vector<ModelGroup*>{fragment, innerB, residue}));
}

// main > Chain B > fragment > residues; main > Chain A > fragment > residues. Chain B's atoms have the
// lower serial numbers, so only the chain labels can put chain A first.
struct TwoChainProtein : GroupTestModel {
    TwoChainProtein() {
        ModelGroup* chainB = NewGroup(Main(), "Chain", "B");
        ModelFragment* fragmentB = Tree().CreateFragment("", "", false);
        Tree().MoveObject(fragmentB, chainB);
        Residue(*this, fragmentB, "SER", "2", {2});
        Residue(*this, fragmentB, "ALA", "1", {1});

        ModelGroup* chainA = NewGroup(Main(), "Chain", "A");
        ModelFragment* fragmentA = Tree().CreateFragment("", "", false);
        Tree().MoveObject(fragmentA, chainA);
        Residue(*this, fragmentA, "GLY", "3", {20});
        Residue(*this, fragmentA, "LYS", "1B", {5}); // insertion codes: same number, ordered by first atom
        Residue(*this, fragmentA, "MET", "1", {10});
        Residue(*this, fragmentA, "CYS", "1A", {11});
        // Atoms only in a pass-through backbone subgroup still make a residue; the subgroup is none.
        ModelGroup* pro = NewGroup(fragmentA, "PRO", "4");
        ModelGroup* backbone = NewGroup(pro, "Backbone");
        backbone->SetPassThrough(true);
        // Added in descending order, so that the backbone query has to sort by serial number to
        // give 30 before 31.
        for (int serial : {31, 30}) {
            Atom* atom = Add("C");
            atom->SetSerialNumber(serial);
            backbone->AddChild(atom);
        }
        NewGroup(fragmentA, "EMPTY", "9");        // holds no atom
        Residue(*this, fragmentA, "", "8", {40}); // no name
        Residue(*this, Main(), "HOH", "1", {50}); // not inside a fragment
    }
};

TEST(GroupQueriesTest, ResidueGroupsComeInChainThenResidueOrder) {
    TwoChainProtein m;
    ModelGroupHierarchy& tree = m.Tree();
    // In chain A, three residues share the number 1 and follow their first serials 5, 10 and 11,
    // so 1B comes before 1 and 1A. Residues 3 and 4 follow, then chain B by number. The group
    // without atoms, the unnamed one and the water outside a fragment are left out.
    const std::vector<std::string> expected{"LYS 1B", "MET 1", "CYS 1A", "GLY 3", "PRO 4", "ALA 1", "SER 2"};
    EXPECT_EQ(FullNames(tree.GetResidueGroups(nullptr)), expected);
    EXPECT_EQ(FullNames(tree.GetResidueGroups(nullptr)), expected); // refilled, not appended
    EXPECT_TRUE(tree.HasResidueGroups());

    std::vector<ModelObject*> backbone = tree.GetBackboneAtoms(nullptr);
    ASSERT_EQ(backbone.size(), 2u);
    EXPECT_EQ(static_cast<Atom*>(backbone[0])->GetSerialNumber(), 30);
    EXPECT_EQ(static_cast<Atom*>(backbone[1])->GetSerialNumber(), 31);
}

// Molecules rank before chains, chains before residue numbers. Molecule 2 and its fragment are
// made first, so neither creation order nor the low serial of ALA 1 can explain the expected
// result.
TEST(GroupQueriesTest, ResidueOrderPutsMoleculesAndChainlessResiduesFirst) {
    GroupTestModel m;
    ModelGroupHierarchy& tree = m.Tree();
    ModelGroup* second = NewGroup(m.Main(), "Mol", "2");
    second->SetMoleculeFlag(true);
    ModelGroup* first = NewGroup(m.Main(), "Mol", "1");
    first->SetMoleculeFlag(true);
    ModelFragment* f2 = tree.CreateFragment("", "", false);
    tree.MoveObject(f2, second);
    ModelFragment* f1 = tree.CreateFragment("", "", false);
    tree.MoveObject(f1, first);
    ModelFragment* loose = tree.CreateFragment("", "", false);
    ModelGroup* chain = NewGroup(f1, "Chain", "A");
    Residue(m, f2, "ALA", "1", {1}); // molecule 2 comes last whatever its serials
    Residue(m, chain, "GLY", "1", {2});
    Residue(m, f1, "SER", "5", {3});    // same molecule, no chain: before the chained one
    Residue(m, loose, "VAL", "7", {4}); // no molecule at all: first
    EXPECT_EQ(FullNames(tree.GetResidueGroups(nullptr)),
              (std::vector<std::string>{"VAL 7", "SER 5", "GLY 1", "ALA 1"}));
    EXPECT_TRUE(tree.HasResidueGroups());

    // Different fragments of one chain: by the fragments' first serial numbers.
    GroupTestModel n;
    ModelGroup* chainA = NewGroup(n.Main(), "Chain", "A");
    ModelFragment* late = n.Tree().CreateFragment("", "", false);
    ModelFragment* early = n.Tree().CreateFragment("", "", false);
    n.Tree().MoveObject(late, chainA);
    n.Tree().MoveObject(early, chainA);
    Residue(n, late, "ALA", "1", {9});
    Residue(n, early, "GLY", "5", {3});
    // GLY 5 comes first although its number is higher: its fragment starts at serial 3 and the
    // other at 9, and the fragment is compared before the residue number.
    EXPECT_EQ(FullNames(n.Tree().GetResidueGroups(nullptr)), (std::vector<std::string>{"GLY 5", "ALA 1"}));
    EXPECT_EQ(CompareResidueGroups(nullptr, nullptr), 0);
}

TEST(GroupQueriesTest, HasResidueGroupsNeedsAKnownResidueName) {
    struct Case {
        std::string name;
        bool known;
    };
    // Case is ignored and leading blanks are accepted, so "gly" and "  A" are known names. Water,
    // the unknown residue UNK and the word "Fragment" do not make a residue.
    const Case cases[] = {{"ALA", true},  {"gly", true},  {"  A", true},       {"HOH", false},
                          {"UNK", false}, {"XYZ", false}, {"Fragment", false}, {"PSU", true}};
    for (const Case& c : cases) {
        GroupTestModel m;
        // Asked once before the groups exist, so an answer remembered from the empty tree would
        // show up as a failure below.
        EXPECT_FALSE(m.Tree().HasResidueGroups());
        ModelFragment* fragment = m.Tree().CreateFragment("", "", false);
        // The residue holds no atom. This query goes by the name alone, whereas GetResidueGroups
        // leaves groups without atoms out.
        NewGroup(NewGroup(fragment, "Chain", "A"), c.name, "1");
        EXPECT_EQ(m.Tree().HasResidueGroups(), c.known) << c.name;
    }
}

} // namespace
