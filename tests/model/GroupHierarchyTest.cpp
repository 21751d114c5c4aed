/*
 * Tests the tree of groups laid over a model's atoms: its fixed groups, fragment numbering, moving
 * and removing members with undo, merging, pruning, and the helper that finds a parent for newly
 * built atoms. Nearly every test starts from a GroupTestModel, which supplies the model, its undo
 * history and an initialized tree, and then hangs groups below a fragment by hand. Membership
 * changes are recorded as undo actions only between BeginCommand and EndCommand, so the tests open
 * a command just where history matters. Those actions point into the tree, which ties the life of
 * the history to the life of the hierarchy.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GroupTestModel.h"
#include "model/groups/BuildParentHelper.h"
#include "tests/support/Budget.h"

namespace {

// Passing the parent to the constructor does not make the group its child; AddChild does that. The
// tests keep the raw pointer for lookups and never delete it, as the tree, or an undo action that
// took the group out, owns it.
ModelGroup* NewGroup(ModelGroupHierarchy& tree, ModelGroup* parent, const std::string& name,
                     const std::string& label = "") {
    auto* group = new ModelGroup(&tree, parent, name, label);
    parent->AddChild(group);
    return group;
}

// Contrasts a hierarchy that was only constructed, with no model and no Initialize call, with the
// ready one from GroupTestModel. The first has no main group, yet its queries must still answer
// with zero or null, and its fragments count as dirty from the start.
TEST(GroupHierarchyTest, FreshTreeHasTheFixedGroups) {
    ModelGroupHierarchy bare(nullptr);
    EXPECT_EQ(bare.GetMainGroup(), nullptr);
    EXPECT_EQ(bare.CountFragments(), 0);
    EXPECT_EQ(bare.GetFirstNonSolventFragment(), nullptr);
    EXPECT_TRUE(bare.AreFragmentsDirty());

    GroupTestModel m;
    ModelGroupHierarchy& tree = m.Tree();
    ModelGroup* root = tree.GetRoot();
    ModelGroup* main = tree.GetMainGroup();
    ModelGroup* parking = tree.GetParkingGroup();
    ModelGroup* backbone = tree.GetBackboneGroup();
    EXPECT_EQ(root->GetName(), "Root");
    EXPECT_TRUE(root->GetPassThrough());
    EXPECT_EQ(main->GetName(), "Main");
    EXPECT_TRUE(main->GetPassThrough());
    EXPECT_EQ(main->GetParent(), root);
    EXPECT_TRUE(root->HasChild(main));
    EXPECT_EQ(parking->GetName(), "Unused");
    EXPECT_FALSE(parking->GetPassThrough());
    EXPECT_EQ(backbone->GetName(), "Backbone");
    // The backbone group starts out parked under "Unused", outside the main group, until
    // PlaceBackboneGroup finds a use for it.
    EXPECT_EQ(backbone->GetParent(), parking);
    EXPECT_EQ(tree.CountFragments(), 0);
    EXPECT_EQ(tree.GetFirstNonSolventFragment(), nullptr);
    // Compared by address: the model shows the root's own properties object, not an equal copy.
    EXPECT_EQ(m.model.GetDisplayProperties(), &root->GetOwnDisplayProperties());
}

TEST(GroupHierarchyTest, CreateFragmentNumbersAfterTheLargestLabel) {
    struct Case {
        std::vector<std::string> existing;
        std::string next;
    };
    // The next label is one above the largest leading number found. "3A" counts as 3 and gives
    // "4", while "x" and "-4" do not raise the maximum above 0 and give "1". At 2147483647 the
    // number stays put instead of overflowing, so that label is handed out twice.
    const Case cases[] = {
        {{}, "1"},     {{"1"}, "2"},       {{"1", "7"}, "8"},
        {{"3A"}, "4"}, {{"x", "-4"}, "1"}, {{"2147483647"}, "2147483647"},
    };
    // A new model for each case keeps labels of earlier cases out of the maximum.
    for (const Case& c : cases) {
        GroupTestModel m;
        for (const std::string& label : c.existing)
            m.Tree().CreateFragment("", label, false);
        ModelFragment* made = m.Tree().CreateFragment("", "", false);
        EXPECT_EQ(made->GetLabel(), c.next);
        EXPECT_EQ(made->GetName(), ModelGroupHierarchy::kFragmentWord);
        EXPECT_EQ(made->GetParent(), m.Main());
    }

    GroupTestModel m;
    // The last argument marks the fragment as solvent and sends it to a "Solvent" group below
    // main. The second water must land in the same group, not in a new one.
    ModelFragment* water = m.Tree().CreateFragment("HOH", "", true);
    ModelGroup* solvent = water->GetParent();
    ASSERT_NE(solvent, nullptr);
    EXPECT_EQ(solvent->GetName(), "Solvent");
    EXPECT_EQ(solvent->GetParent(), m.Main());
    EXPECT_TRUE(water->IsSolvent());
    ModelFragment* second = m.Tree().CreateFragment("HOH", "", true);
    EXPECT_EQ(second->GetParent(), solvent);
    // Solvent fragments take part in the common numbering, so the second water gets "2".
    EXPECT_EQ(second->GetLabel(), "2");
    ModelFragment* solid = m.Tree().CreateFragment("", "", false);
    // The solid was made after both waters, so the search has to skip them instead of returning
    // the first fragment.
    EXPECT_EQ(m.Tree().GetFirstNonSolventFragment(), solid);
    std::vector<ModelFragment*> solventFragments;
    m.Tree().GetSolventFragments(solventFragments);
    EXPECT_EQ(solventFragments.size(), 2u);
    EXPECT_EQ(m.Tree().CountFragments(), 3);
}

// Follows atoms and their group through a move, a removal, undo, redo and the clearing of the
// history. Both sides of the link are checked, the child's parent pointer and the parent's
// HasChild, because a half-restored link would leave the tree inconsistent.
TEST(GroupHierarchyTest, MembershipChangesRecordAndUndo) {
    GroupTestModel m;
    ModelGroupHierarchy& tree = m.Tree();
    ModelFragment* fragment = tree.CreateFragment("", "", false);
    ModelGroup* from = NewGroup(tree, fragment, "ALA", "1");
    ModelGroup* to = NewGroup(tree, fragment, "GLY", "2");
    // Unbonded atoms: no bond follows them around.
    std::vector<Atom*> atoms{m.Add("C"), m.Add("C"), m.Add("O")};
    for (Atom* atom : atoms)
        from->AddChild(atom);

    // A move inside a command records one transfer; undo and redo move it back and forth.
    m.Undo().BeginCommand("Move");
    tree.MoveObject(atoms[0], to);
    tree.MoveObject(atoms[0], to); // already there: nothing recorded
    EXPECT_EQ(m.Undo().GetOpenActionCount(), 1u);
    m.Undo().EndCommand(false);
    m.Undo().Undo(1);
    EXPECT_EQ(atoms[0]->GetParent(), from);
    EXPECT_TRUE(from->HasChild(atoms[0]));
    EXPECT_FALSE(to->HasChild(atoms[0]));
    m.Undo().Redo(1);
    EXPECT_EQ(atoms[0]->GetParent(), to);
    EXPECT_TRUE(to->HasChild(atoms[0]));

    // Removing a group with three atoms: the atoms first, the group last; undo restores it all.
    to->MoveChild(atoms[0], from);
    m.Undo().BeginCommand("Remove");
    fragment->RemoveChild(from);
    // Three atoms and the group itself give 3 + 1 = 4 actions. The move just before ran outside a
    // command, so it adds nothing here.
    EXPECT_EQ(m.Undo().GetOpenActionCount(), 4u);
    m.Undo().EndCommand(false);
    EXPECT_EQ(from->GetParent(), nullptr);
    for (Atom* atom : atoms)
        EXPECT_EQ(atom->GetParent(), nullptr);
    m.Undo().Undo(1);
    EXPECT_EQ(from->GetParent(), fragment);
    // Reads through the old pointer: the removed group was kept alive by its action, and undo
    // brings back the same object with its name and label.
    EXPECT_EQ(from->GetFullName(), "ALA 1");
    for (Atom* atom : atoms) {
        EXPECT_EQ(atom->GetParent(), from);
        EXPECT_EQ(atom->GetFragment(), fragment);
    }

    // Redone and dropped from the history: the removal action deletes the group it holds, once.
    m.Undo().Redo(1);
    EXPECT_EQ(from->GetParent(), nullptr);
    // From here on the group is deleted and the pointer to it dangles, so only the atoms may be
    // looked at.
    m.Undo().Clear();
    for (Atom* atom : atoms)
        EXPECT_EQ(atom->GetParent(), nullptr);
}

TEST(GroupHierarchyTest, ReplacingTheHierarchyDiscardsItsUndoHistory) {
    GroupTestModel m;
    std::vector<Atom*> atoms = m.Chain({"C", "N"});
    // A second hierarchy on the same model. It records into the same undo history as the model's
    // own tree, which lets the test destroy it separately.
    auto tree = std::make_unique<ModelGroupHierarchy>(&m.model);
    tree->Initialize();
    ModelFragment* fragment = tree->CreateFragment("", "", false);

    m.Undo().BeginCommand("Build");
    ModelGroup* residue = NewGroup(*tree, fragment, "ALA", "1");
    residue->AddChild(atoms[0]);
    ModelGroup* doomed = NewGroup(*tree, fragment, "GLY", "2");
    fragment->RemoveChild(doomed); // now owned by its removal action
    tree->MoveObject(atoms[0], fragment);
    m.Undo().EndCommand(false);
    // This command is deliberately left open, so that destroying the tree meets both kinds of
    // record: one finished command and one action still being collected.
    m.Undo().BeginCommand("Open");
    tree->MoveObject(atoms[0], residue);
    ASSERT_EQ(m.Undo().GetUndoCount(), 1u);
    ASSERT_EQ(m.Undo().GetOpenActionCount(), 1u);

    // The actions point at groups of this hierarchy: they must not outlive it.
    tree.reset();
    EXPECT_EQ(m.Undo().GetUndoCount(), 0u);
    EXPECT_EQ(m.Undo().GetRedoCount(), 0u);
    EXPECT_EQ(m.Undo().GetOpenActionCount(), 0u);
    // The history is now empty and no action is pending. Ending the command and stepping back and
    // forth must therefore change nothing, and the atom stays without a parent.
    m.Undo().EndCommand(false);
    m.Undo().Undo(1);
    m.Undo().Redo(1);
    EXPECT_EQ(atoms[0]->GetParent(), nullptr);

    // The model's own replacement does the same.
    m.Undo().BeginCommand("Group");
    ModelFragment* next = m.Tree().CreateFragment("", "", false);
    next->AddChild(atoms[1]);
    m.Undo().EndCommand(false);
    ASSERT_EQ(m.Undo().GetUndoCount(), 1u);
    // The old fragment goes away with the old tree, so the pointer to it is not used again. Tree()
    // has to be asked anew, since it now gives the replacement.
    m.model.ResetGroupHierarchy();
    EXPECT_EQ(m.Undo().GetUndoCount(), 0u);
    EXPECT_EQ(atoms[1]->GetParent(), nullptr);
    m.Undo().Undo(1); // nothing to undo; the refresh perceives the fragments of the new tree
    ASSERT_NE(atoms[1]->GetFragment(), nullptr);
    EXPECT_EQ(atoms[1]->GetFragment()->GetHierarchy(), &m.Tree());
    EXPECT_EQ(m.Tree().CountFragments(), 1);
}

// Chain A exists three times, with chain B between the second and third, so merging must not rely
// on duplicates being neighbours. It also has to go down a level: ALA 1 occurs in two of the
// copies and GLY 2 in two.
TEST(GroupHierarchyTest, MergeDuplicateGroupsJoinsEqualNamesAndLabels) {
    GroupTestModel m;
    ModelGroupHierarchy& tree = m.Tree();
    ModelFragment* fragment = tree.CreateFragment("", "", false);
    ModelGroup* a1 = NewGroup(tree, fragment, "Chain", "A");
    ModelGroup* a2 = NewGroup(tree, fragment, "Chain", "A");
    ModelGroup* b = NewGroup(tree, fragment, "Chain", "B");
    ModelGroup* a3 = NewGroup(tree, fragment, "Chain", "A"); // a third, after another chain
    std::vector<Atom*> atoms = m.Chain({"C", "C", "C", "C", "C", "C", "C"});
    NewGroup(tree, a1, "ALA", "1")->AddChild(atoms[0]);
    NewGroup(tree, a2, "ALA", "1")->AddChild(atoms[1]);
    NewGroup(tree, a2, "GLY", "2")->AddChild(atoms[2]);
    a1->AddChild(atoms[3]);
    b->AddChild(atoms[4]);
    NewGroup(tree, a3, "GLY", "2")->AddChild(atoms[5]);
    NewGroup(tree, a3, "ALA", "10")->AddChild(atoms[6]);

    // Atoms 1 and 2 meet in ALA 1 and atoms 3 and 6 in GLY 2, while atom 4 stays directly in chain
    // A. ALA 10 keeps atom 7 to itself, because the label must match as well as the name.
    tree.MergeDuplicateGroups(fragment);
    EXPECT_EQ(GroupTestModel::Describe(fragment),
              "<Fragment 1>[Chain A(4)[ALA 1(1,2) ALA 10(7) GLY 2(3,6)] Chain B(5)]");
    // The text above could look right with two groups drawn as one; equal pointers prove that a
    // single group is left.
    EXPECT_EQ(atoms[1]->GetParent(), atoms[0]->GetParent());
}

TEST(GroupHierarchyTest, PruneAndPlaceBackbone) {
    GroupTestModel m;
    ModelGroupHierarchy& tree = m.Tree();
    ModelFragment* fragment = tree.CreateFragment("", "", false);
    ModelGroup* residue = NewGroup(tree, fragment, "ALA", "1");
    // The extra argument ties this residue's subgroup to the tree's shared backbone group, whose
    // place in the tree the calls below check.
    ModelGroup* backbone = new ModelGroup(&tree, residue, "Backbone", "", tree.GetBackboneGroup());
    backbone->SetPassThrough(true);
    residue->AddChild(backbone);
    Atom* atom = m.Add("N");
    backbone->AddChild(atom);
    // Two nested groups without atoms. Pruning has to remove both, since the outer one is empty
    // only once its inner group does not count.
    NewGroup(tree, NewGroup(tree, fragment, "Empty", "1"), "Inner", "2");

    tree.PlaceBackboneGroup();
    EXPECT_EQ(tree.GetBackboneGroup()->GetParent(), tree.GetRoot());
    tree.PlaceBackboneGroup(); // stays
    EXPECT_EQ(tree.GetBackboneGroup()->GetParent(), tree.GetRoot());

    tree.PruneMainGroup();
    EXPECT_EQ(m.DescribeMain(), "Main [<Fragment 1>[ALA 1[Backbone (1)]]]");

    // This was the only atom, so the subgroup, the residue and the fragment all become empty in
    // turn.
    backbone->RemoveChild(atom);
    tree.PruneMainGroup(); // the whole fragment ends empty, main stays
    EXPECT_EQ(m.DescribeMain(), "Main ");
    EXPECT_EQ(tree.GetMainGroup()->GetParent(), tree.GetRoot());
    // With no backbone subgroup left in the main group, the shared group returns to its parking
    // place.
    tree.PlaceBackboneGroup();
    EXPECT_EQ(tree.GetBackboneGroup()->GetParent(), tree.GetParkingGroup());
}

// The water has an empty name, so only the solvent flag given at creation can single it out from
// the solid.
TEST(GroupHierarchyTest, MakeSolventPassThroughIsUndoable) {
    GroupTestModel m;
    ModelFragment* water = m.Tree().CreateFragment("", "", true);
    ModelFragment* solid = m.Tree().CreateFragment("", "", false);
    Atom* oxygen = m.Add("O");
    water->AddChild(oxygen);
    m.Undo().BeginCommand("Solvent");
    m.Tree().MakeSolventPassThrough();
    m.Undo().EndCommand(false);
    EXPECT_TRUE(water->GetPassThrough());
    EXPECT_FALSE(solid->GetPassThrough());
    // The enclosing group is found by climbing past pass-through groups, so with the water
    // fragment passing through, the answer is the group above it.
    EXPECT_EQ(oxygen->GetEnclosingGroup()->GetName(), "Solvent");
    m.Undo().Undo(1);
    EXPECT_FALSE(water->GetPassThrough());
    EXPECT_EQ(oxygen->GetParent(), water);
    EXPECT_TRUE(water->HasChild(oxygen));
}

// New atoms bonded to one existing group should join it; when they bridge two groups there is no
// single answer and they stay in the fragment. The anchor sits in a pass-through backbone
// subgroup, so the expected parent is the residue ALA 1, not the subgroup.
TEST(GroupHierarchyTest, BuildParentHelperJoinsTheOneNeighbouringGroup) {
    for (bool bridging : {false, true}) {
        SCOPED_TRACE(bridging);
        GroupTestModel m;
        ModelGroupHierarchy& tree = m.Tree();
        ModelFragment* fragment = tree.CreateFragment("", "", false);
        ModelGroup* ala = NewGroup(tree, fragment, "ALA", "1");
        ModelGroup* gly = NewGroup(tree, fragment, "GLY", "2");
        ModelGroup* backbone = NewGroup(tree, ala, "Backbone");
        backbone->SetPassThrough(true);
        Atom* anchor = m.Add("C");
        backbone->AddChild(anchor);
        Atom* other = m.Add("C");
        gly->AddChild(other);

        std::vector<Atom*> made;
        {
            // The helper must exist before the atoms are made, because it learns of them by
            // observing the model. The inner scope ends its life, and the observer list is checked
            // to be empty afterwards.
            BuildParentHelper helper(&m.model);
            made = m.Chain({"O", "C", "N"});
            for (Atom* atom : made)
                fragment->AddChild(atom);
            m.Join(anchor, made[0]);
            // The chain now touches ALA 1 at its first atom and GLY 2 at its last.
            if (bridging) m.Join(other, made[2]);
            EXPECT_EQ(helper.GetSeenAtoms(), made);
            helper.AssignParents();
        }
        EXPECT_TRUE(m.model.GetObservers().empty());
        for (Atom* atom : made)
            EXPECT_EQ(atom->GetParent(), bridging ? fragment : ala);
    }
}

TEST(GroupHierarchyTest, BuildParentHelperSeesAnAtomAddedTwiceOnceAtItsFirstPlace) {
    GroupTestModel m;
    BuildParentHelper helper(&m.model);
    const std::vector<Atom*> made = m.Chain({"O", "C", "N"});
    // An atom told again (taken out and added back) keeps its first place; the neighbour test of the
    // assignment still knows every atom seen.
    helper.OnObjectAdded(made[0]);
    helper.OnObjectAdded(made[1]);
    EXPECT_EQ(helper.GetSeenAtoms(), made);
    ModelFragment* fragment = m.Tree().CreateFragment("", "", false);
    for (Atom* atom : made)
        fragment->AddChild(atom);
    // The three atoms are bonded to nothing outside their own chain, so there is no neighbouring
    // group to join and they keep the fragment as parent.
    helper.AssignParents();
    for (Atom* atom : made)
        EXPECT_EQ(atom->GetParent(), fragment);
}

// Runs each whole-tree operation on a chain of 50,000 nested groups. A walk that recursed once per
// level could overflow the stack, and one that climbed to the top at each level would break the
// time limit.
TEST(GroupHierarchyTest, DeepTreesDoNotExhaustTheStackNorTakeQuadraticTime) {
    // Each level's insertion once walked the whole way up to the fragment (50,000 levels: 74 s).
    testsupport::Budget budget;
    budget.cpuSeconds = 10;
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [] {
                                         // The checks are gathered in one flag, and the outcome
                                         // reaches the test only as the text that RunWithin
                                         // returns.
                                         GroupTestModel m;
                                         ModelGroupHierarchy& tree = m.Tree();
                                         ModelFragment* fragment = tree.CreateFragment("", "", false);
                                         ModelGroup* level = fragment;
                                         for (int depth = 0; depth < 50000; ++depth)
                                             level = NewGroup(tree, level, "G", "1");
                                         Atom* atom = m.Add("C");
                                         level->AddChild(atom);

                                         std::vector<ModelObject*> found;
                                         const IsAtomF isAtom(true);
                                         fragment->CollectMatching(found, isAtom, true, false);
                                         bool ok = found == std::vector<ModelObject*>{atom};
                                         found.clear();
                                         fragment->CollectMembers(found);
                                         ok = ok && found.size() == 1u &&
                                              fragment->GetFirstSerialNumber() == 1;

                                         // Each level has a single child, so there is nothing to
                                         // join and the pointer to the deepest level stays valid
                                         // for the checks that follow.
                                         tree.MergeDuplicateGroups(fragment);
                                         m.Perceive(); // keeps the atom where it is
                                         ok = ok && atom->GetParent() == level;

                                         // Taking out the only atom empties all 50,000 levels and
                                         // the fragment, so pruning must remove the entire chain.
                                         level->RemoveChild(atom);
                                         tree.PruneMainGroup();
                                         ok = ok && tree.CountFragments() == 0;

                                         // A second deep subtree, torn down with the hierarchy.
                                         level = tree.CreateFragment("", "", false);
                                         for (int depth = 0; depth < 50000; ++depth)
                                             level = NewGroup(tree, level, "G", "2");
                                         level->AddChild(atom);
                                         m.model.ResetGroupHierarchy();
                                         // The atom outlives both trees: it was reused for the
                                         // second one and is only detached when that is torn down.
                                         return ok && atom->GetParent() == nullptr;
                                     }),
              "ok");
}

} // namespace
