/*
 * Checks that recorded edits can be undone and redone to the exact earlier state, and that an
 * object taken out of the model is destroyed once, by whoever holds it last. The first tests put
 * single actions into a bare UndoRedoSystem; the later ones drive a ViewableModel, which records
 * its own changes between BeginCommand and EndCommand. ModelPicture snapshots from before and
 * after a command are compared after each replay, while global destruction counters follow
 * ownership as the history is replayed, dropped or cleared. Records that save state must be made
 * before the change they cover.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "model/containers/ModelView.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/undo/UndoAddRemoveObject.h"
#include "model/undo/UndoChangeAtomPos.h"
#include "model/undo/UndoGroupActions.h"
#include "model/undo/UndoModifyObject.h"
#include "model/undo/UndoRedoSystem.h"
#include "model/undo/UndoViewActions.h"

namespace {

// Counts change notifications per object.
class NotificationCounter : public ModelObjectObserver {
public:
    // Registered for exactly its own lifetime, so the enclosing scope decides which changes are
    // counted, and no pointer to a dead counter stays registered.
    NotificationCounter() { ModelObjectObserver::Register(this); }
    ~NotificationCounter() override { ModelObjectObserver::Unregister(this); }
    void ObjectChanged(ModelObject& object) override { seen.push_back(&object); }
    int CountFor(const ModelObject* object) const {
        int n = 0;
        for (const ModelObject* o : seen)
            n += o == object;
        return n;
    }
    // One entry for each notification, so the same object can appear several times. The pointers
    // are only compared, never followed.
    std::vector<const ModelObject*> seen;
};

// One command recorded the way the model's hooks record it, against a bare undo system.
template <class Change>
void RecordCommand(UndoRedoSystem& undo, const std::string& name, std::unique_ptr<ActionMeta> action,
                   Change change) {
    undo.BeginCommand(name);
    // The caller built the action before this call, so it has already saved the old state when
    // change runs. Built afterwards, it would save the new state and the undo would bring nothing
    // back.
    undo.RecordAction(std::move(action));
    change();
    undo.EndCommand(false);
}

TEST(UndoAtomBondActionsTest, MoveIsUndoneAndRedoneExactly) {
    Atom atom;
    // The tests compare exactly, so a position has to be stored and put back. Moving the atom back
    // by a difference could lose a value as small as 1e-9 to rounding.
    atom.SetXYZ(1.25, -2.5, 1e-9);
    UndoRedoSystem undo;
    RecordCommand(undo, "Move", std::unique_ptr<ActionMeta>(new UndoChangeAtomPos(nullptr, &atom)),
                  [&] { atom.SetXYZ(4.0 / 3.0, 5.0, 6.0); });

    undo.Undo(1);
    EXPECT_EQ(atom.GetXYZ().x, 1.25);
    EXPECT_EQ(atom.GetXYZ().y, -2.5);
    EXPECT_EQ(atom.GetXYZ().z, 1e-9);
    undo.Redo(1);
    EXPECT_EQ(atom.GetXYZ().x, 4.0 / 3.0);
    EXPECT_EQ(atom.GetXYZ().y, 5.0);
    EXPECT_EQ(atom.GetXYZ().z, 6.0);
    // Undoing after a redo shows that the inverse of an inverse still holds the first position.
    undo.Undo(1);
    EXPECT_EQ(atom.GetXYZ().x, 1.25);
}

TEST(UndoAtomBondActionsTest, AtomModificationRestoresStateButKeepsIndex) {
    Atom atom;
    atom.SetSymbol("C");
    atom.SetIndex(7);
    atom.SetSerialNumber(12);
    atom.SetFormalCharge(0);
    atom.SetPartialCharge(-0.25);
    atom.workMark = 3;
    atom.selectedMark = 1;
    // Read after SetSymbol, so it is the colour the atom has at the moment the record saves its
    // state.
    const RGBBytes carbonColour = atom.GetDisplayProperties().color;

    UndoRedoSystem undo;
    RecordCommand(undo, "Change atom", std::unique_ptr<ActionMeta>(new UndoModifyAtom(nullptr, &atom)), [&] {
        atom.SetSymbol("N");
        atom.SetFormalCharge(1);
        atom.SetPartialCharge(0.5);
        atom.workMark = 9;
        atom.selectedMark = 0;
        atom.GetDisplayProperties().SetColor(1, 2, 3);
    });
    atom.SetIndex(2); // a later reorder of the atom list

    undo.Undo(1);
    EXPECT_EQ(atom.GetSymbol(), "C");
    EXPECT_EQ(atom.GetFormalCharge(), 0);
    EXPECT_EQ(atom.GetPartialCharge(), -0.25);
    EXPECT_EQ(atom.workMark, 3);
    EXPECT_EQ(atom.selectedMark, 1);
    EXPECT_EQ(atom.GetDisplayProperties().color, carbonColour);
    EXPECT_EQ(atom.GetSerialNumber(), 12);
    EXPECT_EQ(atom.GetIndex(), 2) << "undoing a modification never reorders atoms";
    // The saved state carries the copy marker, and assigning it back must not pass the marker on
    // to the live atom.
    EXPECT_FALSE(atom.HasCopyMarker());

    undo.Redo(1);
    EXPECT_EQ(atom.GetSymbol(), "N");
    EXPECT_EQ(atom.GetFormalCharge(), 1);
    EXPECT_EQ(atom.GetDisplayProperties().color, (RGBBytes{1, 2, 3}));
    EXPECT_EQ(atom.GetIndex(), 2);
}

TEST(UndoAtomBondActionsTest, StateCopiesCarryTheCopyMarker) {
    Atom a, b;
    Bond bond(&a, &b);
    // Each record holds a second object as its saved state. The marker tells that copy from the
    // original, which must stay unmarked.
    UndoModifyAtom atomRecord(nullptr, &a);
    UndoModifyBond bondRecord(nullptr, &bond);
    EXPECT_TRUE(atomRecord.GetSavedState().HasCopyMarker());
    EXPECT_TRUE(bondRecord.GetSavedState().HasCopyMarker());
    EXPECT_FALSE(a.HasCopyMarker());
    EXPECT_FALSE(bond.HasCopyMarker());
    // Their inverses are state copies too.
    auto inverse = atomRecord.CreateInverse();
    // The inverse comes back as a base type. The inverse of a modification is again an
    // UndoModifyAtom, which the cast relies on.
    EXPECT_TRUE(static_cast<UndoModifyAtom&>(*inverse).GetSavedState().HasCopyMarker());
}

TEST(UndoAtomBondActionsTest, BondModificationRestoresTypeAndOrder) {
    Atom a, b, c;
    Bond bond(&a, &b);
    bond.SetIndex(4);
    bond.SetBondType(kBondSingle);
    bond.SetStoredOrder(1);

    UndoRedoSystem undo;
    RecordCommand(undo, "Bond order", std::unique_ptr<ActionMeta>(new UndoModifyBond(nullptr, &bond)), [&] {
        bond.SetBondType(kBondDouble);
        bond.SetStoredOrder(2);
        // The end atom is part of the saved state: undo has to bring back b and redo c, not just
        // the type and order.
        bond.SetAtom2(&c);
        bond.ringFlag = 1;
    });
    bond.SetIndex(0);

    undo.Undo(1);
    EXPECT_EQ(bond.GetBondType(), kBondSingle);
    EXPECT_EQ(bond.GetStoredOrder(), 1);
    EXPECT_EQ(bond.GetAtom2(), &b);
    EXPECT_EQ(bond.ringFlag, 0);
    EXPECT_EQ(bond.GetIndex(), 0) << "assignment leaves the bond's index alone";
    undo.Redo(1);
    EXPECT_EQ(bond.GetBondType(), kBondDouble);
    EXPECT_EQ(bond.GetAtom2(), &c);
}

TEST(UndoAtomBondActionsTest, DisplayRecordRestoreNotifiesTheOwnerLikeAnAssignment) {
    Atom atom;
    ModelDisplayProperties& record = atom.GetDisplayProperties();
    record.displayMode = 3;
    record.visibility = ModelDisplayProperties::kHidden;

    UndoRedoSystem undo;
    RecordCommand(undo, "Display",
                  std::unique_ptr<ActionMeta>(new UndoModifyDisplayProperties(nullptr, &record)), [&] {
                      record.displayMode = 0;
                      record.visibility = ModelDisplayProperties::kShown;
                  });

    // First measures how many notifications one plain assignment sends to the atom. The undo and
    // the redo are then held to that number, whatever it is.
    int assignmentNotifications = 0;
    {
        NotificationCounter counter;
        // Has the same values as the record, so the assignment is counted without changing what
        // the undo will find.
        ModelDisplayProperties scratch(record);
        record = scratch;
        assignmentNotifications = counter.CountFor(&atom);
    }
    // With a count of 0 the comparisons below would pass even if a replay notified nobody.
    ASSERT_GT(assignmentNotifications, 0);

    NotificationCounter counter;
    undo.Undo(1);
    EXPECT_EQ(counter.CountFor(&atom), assignmentNotifications);
    EXPECT_EQ(record.displayMode, 3);
    EXPECT_EQ(record.visibility, ModelDisplayProperties::kHidden);
    EXPECT_EQ(record.GetOwner(), &atom) << "the owner is not copied";

    // Starts the count afresh, so that the redo is measured alone and not together with the undo.
    counter.seen.clear();
    undo.Redo(1);
    EXPECT_EQ(counter.CountFor(&atom), assignmentNotifications);
    EXPECT_EQ(record.displayMode, 0);
}

// --- actions on a live model ---

// An atom and a group that count their destruction, to show who deletes removed objects and how often.
int g_atomsDestroyed = 0;
int g_groupsDestroyed = 0;

class TrackedAtom : public Atom {
public:
    ~TrackedAtom() override { ++g_atomsDestroyed; }
};

class TrackedGroup : public ModelGroup {
public:
    using ModelGroup::ModelGroup;
    ~TrackedGroup() override { ++g_groupsDestroyed; }
};

// Everything an undo must bring back, keyed by serial number so that list order (which re-adding changes)
// does not matter: atoms with object, symbol, position and enclosing group; bonds with object, ends and
// type; and each group with its name, label, parent and members.
struct ModelPicture {
    std::map<int, std::tuple<const Atom*, std::string, double, double, double, const ModelGroup*>> atoms;
    // Keyed by the serial numbers of the two ends, the smaller one first.
    std::map<std::pair<int, int>, std::tuple<const Bond*, int>> bonds;
    std::map<const ModelGroup*, std::tuple<std::string, const ModelGroup*, std::vector<const ModelObject*>>>
        groups;
    // Compares the object addresses as well as the values, so an undo that built an equal new atom
    // in place of the old one would fail.
    bool operator==(const ModelPicture&) const = default;
};

// Walks the tree depth first from group. Only child groups are entered; atoms appear just as
// members of the group that holds them.
void PictureGroup(const ModelGroup* group, ModelPicture& picture) {
    std::vector<const ModelObject*> members(group->GetChildSet().begin(), group->GetChildSet().end());
    picture.groups[group] = {group->GetFullName(), group->GetParent(), members};
    for (const ModelObject* child : members)
        if (auto* childGroup = dynamic_cast<const ModelGroup*>(child)) PictureGroup(childGroup, picture);
}

// Takes in both sides of the membership, the atom's parent pointer and the group's child set, so a
// replay that restores only one of them shows up as a difference.
ModelPicture Picture(ViewableModel& model) {
    ModelPicture picture;
    for (const Atom* atom : model.GetAtoms()) {
        const Point3D& p = atom->GetXYZ();
        picture.atoms[atom->GetSerialNumber()] = {atom, atom->GetSymbol(), p.x, p.y, p.z, atom->GetParent()};
    }
    for (const Bond* bond : model.GetBonds()) {
        // Sorting the two numbers gives a bond the same key whichever end is its first atom.
        int s1 = bond->GetAtom1()->GetSerialNumber(), s2 = bond->GetAtom2()->GetSerialNumber();
        picture.bonds[{std::min(s1, s2), std::max(s1, s2)}] = {bond, bond->GetBondType()};
    }
    PictureGroup(model.GetGroupHierarchy()->GetRoot(), picture);
    return picture;
}

class UndoModelActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters are global and can still hold destructions from the previous test, whose
        // model is destroyed after its body has ended.
        g_atomsDestroyed = 0;
        g_groupsDestroyed = 0;
        // Comes before the atoms, because AddAtom places an atom in the fragment only if there is
        // one.
        fragment = Tree().CreateFragment("", "", false);
        // Makes the chain O-C-C-C with serial numbers 1 to 4, from (0, 0, 0) to (3, 1.5, -3),
        // joined by three bonds. No command is open, so a test's first undo reaches only its own
        // edit.
        for (int i = 0; i < 4; ++i)
            atoms.push_back(AddAtom(i == 0 ? "O" : "C", Point3D(i, 0.5 * i, -i)));
        for (int i = 0; i + 1 < 4; ++i)
            model.CreateBond(atoms[i], atoms[i + 1]);
        // Marking comes first, so that UpdateFragments has work to do; the parents of the bonds
        // are brought up to date after the fragments.
        Tree().MarkFragmentsDirty();
        Tree().UpdateFragments();
        Tree().UpdateBondParents();
        ASSERT_EQ(model.GetNumBonds(), 3);
    }

    // A tracked atom with the next serial number, placed in the fragment.
    Atom* AddAtom(const char* symbol, const Point3D& position) {
        Atom* atom = new TrackedAtom;
        atom->SetSymbol(symbol);
        atom->SetXYZ(position);
        // Counts up from 1 and never repeats within a test, which ModelPicture needs for its keys.
        atom->SetSerialNumber(++m_serial);
        model.AddAtom(atom);
        if (fragment) fragment->AddChild(atom);
        return atom;
    }

    ModelGroupHierarchy& Tree() { return *model.GetGroupHierarchy(); }
    UndoRedoSys3D& Undo() { return model.GetUndoSystem(); }
    void Begin(const char* name) { ASSERT_TRUE(Undo().BeginCommand(name)); }
    void End() { ASSERT_TRUE(Undo().EndCommand(false)); }

    ViewableModel model;
    ModelFragment* fragment = nullptr;
    // Plain pointers, still usable after a removal for as long as an undo action holds the atom.
    std::vector<Atom*> atoms;

private:
    int m_serial = 0;
};

TEST_F(UndoModelActionsTest, DeletingAnAtomWithBondsRoundTripsToTheIdenticalState) {
    const ModelPicture before = Picture(model);
    Begin("Delete");
    // Atom 1 sits inside the chain, so two of the three bonds go with it and only the one between
    // atoms 2 and 3 is left.
    model.RemoveAtom(atoms[1]);
    End();
    ASSERT_EQ(model.GetNumAtoms(), 3);
    ASSERT_EQ(model.GetNumBonds(), 1);
    const ModelPicture after = Picture(model);

    // The second round replays actions that were themselves made by a replay, so a loss in
    // building the inverses would show here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Undo().Undo(1);
        EXPECT_EQ(Picture(model), before);
        EXPECT_EQ(atoms[1]->GetNumBonds(), 2);
        Undo().Redo(1);
        EXPECT_EQ(Picture(model), after);
    }
    Undo().Undo(1);
    EXPECT_EQ(g_atomsDestroyed, 0) << "the same atom object comes back each time";
}

TEST_F(UndoModelActionsTest, RemovedAtomBelongsToTheActionThatCanBringItBack) {
    Atom* victim = atoms[3];
    Begin("Delete");
    model.RemoveAtom(victim);
    End();
    EXPECT_EQ(g_atomsDestroyed, 0) << "a removal while recording hands the atom to the undo action";

    Undo().Undo(1);
    ASSERT_EQ(model.GetNumAtoms(), 4);
    Begin("Something else"); // clears the redo stack, whose action does not own the atom
    End();
    EXPECT_EQ(g_atomsDestroyed, 0);
    EXPECT_EQ(victim->GetParent(), fragment);

    Begin("Delete again");
    model.RemoveAtom(victim);
    End();
    // The second removal has handed the atom to the undo action, so clearing the history is enough
    // to destroy it while the model lives on.
    Undo().Clear();
    EXPECT_EQ(g_atomsDestroyed, 1) << "destroying the history destroys the removed atom once";
}

TEST_F(UndoModelActionsTest, UndoingAnAdditionKeepsTheAtomForRedo) {
    Begin("Add atom");
    Atom* added = AddAtom("N", Point3D(9, 9, 9));
    // The bond belongs to the command as well. Undo has to take it out with the atom, and redo has
    // to bring back the same Bond object, which the picture compares by address.
    model.CreateBond(atoms[0], added);
    End();
    const ModelPicture withAtom = Picture(model);

    Undo().Undo(1);
    EXPECT_EQ(model.GetNumAtoms(), 4);
    EXPECT_EQ(model.GetNumBonds(), 3);
    EXPECT_EQ(g_atomsDestroyed, 0) << "undoing the addition takes the atom out without destroying it";
    Undo().Redo(1);
    EXPECT_EQ(Picture(model), withAtom) << "redo adds the same objects again";

    Undo().Undo(1);
    Begin("Other"); // the redo step that held the atom is dropped with it
    End();
    EXPECT_EQ(g_atomsDestroyed, 1);
}

TEST_F(UndoModelActionsTest, DroppedOldestCommandDestroysItsRemovedAtom) {
    // Leaves room for one command: ending Move pushes out Delete, and the removed atom goes with
    // the action that held it.
    Undo().SetLimit(1);
    Begin("Delete");
    model.RemoveAtom(atoms[3]);
    End();
    Begin("Move");
    // Saves the old position and so has to run before SetXYZ.
    model.WillMoveAtom(atoms[0]);
    atoms[0]->SetXYZ(5, 5, 5);
    End();
    EXPECT_EQ(g_atomsDestroyed, 1);
    EXPECT_EQ(Undo().GetUndoName(), "Move");
}

TEST_F(UndoModelActionsTest, MixedEditRoundTrips) {
    const ModelPicture before = Picture(model);
    ModelGroup* residue = nullptr;
    Begin("Edit");
    // The edits build on each other: atom 2 gets a new symbol, moves into a new group and is then
    // bonded to a new atom. Undo must therefore run the actions in reverse order.
    model.WillMoveAtom(atoms[0]);
    atoms[0]->SetXYZ(10, 11, 12);
    model.WillModifyAtom(atoms[2]);
    atoms[2]->SetSymbol("S");
    model.WillModifyBond(model.GetBond(0));
    model.GetBond(0)->SetBondType(kBondDouble);
    residue = new ModelGroup(&Tree(), fragment, "ALA", "1");
    fragment->AddChild(residue);
    fragment->MoveChild(atoms[2], residue);
    model.RemoveAtom(atoms[3]);
    Atom* extra = AddAtom("Cl", Point3D(-1, -2, -3));
    model.CreateBond(atoms[2], extra);
    End();
    const ModelPicture after = Picture(model);
    // Guards against an edit that changed nothing, after which every comparison below would pass.
    ASSERT_NE(after, before);

    Undo().Undo(1);
    EXPECT_EQ(Picture(model), before);
    Undo().Redo(1);
    EXPECT_EQ(Picture(model), after);
    Undo().Undo(1);
    EXPECT_EQ(Picture(model), before);
    // The picture ignores the order of the atom list, so the index is checked on its own. Removing
    // atom 3 and adding another must not have shifted atom 2.
    EXPECT_EQ(atoms[2]->GetIndex(), 2);
}

TEST_F(UndoModelActionsTest, GroupRemovalRestoresTheGroupWithItsMembers) {
    // Both groups are set up with no command open, so the command below holds the removal alone.
    ModelGroup* residue = new TrackedGroup(&Tree(), fragment, "ALA", "12");
    fragment->AddChild(residue);
    ModelGroup* backbone = new TrackedGroup(&Tree(), residue, "Backbone", "");
    backbone->SetPassThrough(true);
    residue->AddChild(backbone);
    residue->GetOwnDisplayProperties().SetColor(10, 20, 30);
    fragment->MoveChild(atoms[1], residue);
    fragment->MoveChild(atoms[2], backbone);
    const ModelPicture before = Picture(model);

    Begin("Remove residue");
    fragment->RemoveChild(residue);
    End();
    EXPECT_FALSE(fragment->HasChild(residue));
    // The atoms of a removed group are left without a parent; they do not move up into the
    // fragment.
    EXPECT_EQ(atoms[1]->GetParent(), nullptr);
    // The picture starts from the root, so the two removed groups are missing from it, while their
    // atoms are still listed with no parent.
    const ModelPicture after = Picture(model);

    Undo().Undo(1);
    EXPECT_EQ(Picture(model), before);
    EXPECT_EQ(residue->GetFullName(), "ALA 12");
    // The number comes from the label text "12". Number, colour and pass-through flag are not part
    // of the picture and need checks of their own.
    EXPECT_EQ(residue->GetNumber(), 12);
    EXPECT_EQ(residue->GetOwnDisplayProperties().color, (RGBBytes{10, 20, 30}));
    EXPECT_TRUE(backbone->GetPassThrough());
    EXPECT_EQ(atoms[2]->GetParent(), backbone);
    Undo().Redo(1);
    EXPECT_EQ(Picture(model), after);
    EXPECT_EQ(g_groupsDestroyed, 0);

    // The redo took the residue out again, so the undo action holds it together with the nested
    // backbone, which makes two groups to delete.
    Undo().Clear();
    EXPECT_EQ(g_groupsDestroyed, 2) << "the removed groups are deleted once, by the actions that held them";
    EXPECT_EQ(model.GetNumAtoms(), 4) << "their atoms stay in the model";
}

TEST_F(UndoModelActionsTest, GroupAdditionAndTransferUndoAndRedo) {
    Begin("Make group");
    ModelGroup* group = new TrackedGroup(&Tree(), fragment, "GLY", "3");
    fragment->AddChild(group);
    fragment->MoveChild(atoms[0], group);
    End();
    const ModelPicture after = Picture(model);

    // The transfer was recorded last and is undone first: atom 0 goes back to the fragment before
    // its group is taken out.
    Undo().Undo(1);
    EXPECT_FALSE(fragment->HasChild(group));
    EXPECT_EQ(atoms[0]->GetParent(), fragment);
    EXPECT_TRUE(fragment->HasChild(atoms[0])) << "parent pointer and child set agree";
    EXPECT_FALSE(group->HasChild(atoms[0]));
    Undo().Redo(1);
    EXPECT_EQ(Picture(model), after);
    EXPECT_TRUE(group->HasChild(atoms[0]));

    Undo().Undo(1);
    Begin("Other"); // the redo step owned the group that its undo took out
    End();
    EXPECT_EQ(g_groupsDestroyed, 1);
}

TEST_F(UndoModelActionsTest, GroupActionsOfAReplacedHierarchyAreDiscarded) {
    Begin("Make group");
    // Registering the group under the fragment and moving an atom into it gives the history steps
    // that point into this tree.
    ModelGroup* group = new TrackedGroup(&Tree(), fragment, "GLY", "3");
    fragment->AddChild(group);
    fragment->MoveChild(atoms[0], group);
    End();
    Begin("Remove group");
    fragment->RemoveChild(group);
    End();
    Undo().Undo(1); // the redo step now refers to the group, the undo step to the fragment
    ASSERT_EQ(Undo().GetRedoCount(), 1u);

    // Kept steps would go on pointing at groups that are deleted with the old tree, so the reset
    // has to empty both stacks.
    model.ResetGroupHierarchy();
    EXPECT_EQ(Undo().GetUndoCount(), 0u);
    EXPECT_EQ(Undo().GetRedoCount(), 0u);
    EXPECT_EQ(g_groupsDestroyed, 1) << "the group went with its tree, once";
    // Asks for more steps than there are. With both stacks empty, neither call may do anything.
    Undo().Undo(5);
    Undo().Redo(5);
    ModelGroup* main = Tree().GetMainGroup();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(Tree().GetRoot()->HasChild(main)) << "nothing of the old history touches the new tree";
}

// A hierarchy replaced inside an open command: the history goes, the command goes on recording, and
// undoing it later must not take the new tree apart.
TEST_F(UndoModelActionsTest, HierarchyReplacedInsideAnOpenCommand) {
    Begin("Open file");
    // Puts an action that refers to the old tree into the open command; the count of 0 after the
    // reset shows that it was discarded.
    fragment->MoveChild(atoms[2], fragment->GetParent());
    model.ResetGroupHierarchy();
    EXPECT_EQ(Undo().GetOpenActionCount(), 0u);
    EXPECT_TRUE(Undo().IsRecording());
    // The old fragment went with its tree, so the pointer is replaced before it is used again.
    fragment = Tree().CreateFragment("", "", false);
    fragment->AddChild(atoms[3]);
    End();
    // Only the work recorded after the reset is left to undo. The main, parking and backbone
    // groups come from the reset itself and have to stay in place.
    Undo().Undo(1);
    ModelGroup* main = Tree().GetMainGroup();
    EXPECT_TRUE(Tree().GetRoot()->HasChild(main));
    EXPECT_TRUE(Tree().GetParkingGroup()->HasChild(Tree().GetBackboneGroup()));
}

TEST_F(UndoModelActionsTest, StateCopyOfAGroupedAtomLeavesTheLiveAtomInItsGroup) {
    ASSERT_EQ(atoms[0]->GetParent(), fragment);
    {
        // The saved state names the same parent as the live atom. Leaving this scope destroys it,
        // and that must not detach the live atom from the group.
        UndoModifyAtom record(&model, atoms[0]);
        EXPECT_EQ(record.GetSavedState().GetParent(), fragment);
    }
    EXPECT_EQ(atoms[0]->GetParent(), fragment);
    EXPECT_TRUE(fragment->HasChild(atoms[0]));
}

TEST_F(UndoModelActionsTest, SolventPassThroughIsUndone) {
    ModelFragment* water = Tree().CreateFragment("", "", true);
    Atom* oxygen = AddAtom("O", Point3D(20, 0, 0));
    // AddAtom has put the oxygen into the ordinary fragment, so it is moved over to the solvent
    // one.
    fragment->MoveChild(oxygen, water);
    ASSERT_TRUE(water->IsSolvent());
    const ModelPicture before = Picture(model);

    Begin("Solvent");
    Tree().MakeSolventPassThrough();
    End();
    EXPECT_TRUE(water->GetPassThrough());
    Undo().Undo(1);
    // The picture does not record the pass-through flag, so it is checked separately.
    EXPECT_FALSE(water->GetPassThrough());
    EXPECT_EQ(Picture(model), before) << "members and parent untouched";
    Undo().Redo(1);
    EXPECT_TRUE(water->GetPassThrough());
}

TEST_F(UndoModelActionsTest, OffsetModelMovesEveryAtomBack) {
    const ModelPicture before = Picture(model);
    // The mean of the four positions, for x (0 + 1 + 2 + 3) / 4 = 1.5. OffsetAtoms subtracts it,
    // which takes atom 0 to x = -1.5 and atom 3 to 3 - 1.5 = 1.5.
    const Point3D centroid(1.5, 0.75, -1.5);
    Begin("Center");
    model.OffsetAtoms(centroid);
    // Made after the move, unlike the state records: it needs just the offset and no saved
    // positions. These coordinates are exact in binary, so moving there and back gives the
    // identical picture.
    model.RecordUndo(std::make_unique<UndoOffsetModel>(&model, centroid));
    End();
    EXPECT_DOUBLE_EQ(atoms[0]->GetXYZ().x, -1.5);
    Undo().Undo(1);
    EXPECT_EQ(Picture(model), before);
    Undo().Redo(1);
    EXPECT_DOUBLE_EQ(atoms[3]->GetXYZ().x, 1.5);
    EXPECT_DOUBLE_EQ(atoms[3]->GetXYZ().z, -1.5);
}

TEST_F(UndoModelActionsTest, ViewStateComesBack) {
    ModelView view;
    model.SetAttachedView(&view);
    view.center = Point3D(1, 2, 3);
    view.translation = Point3D(4, 5, 6);
    view.focusRadius = 7.5;
    view.focusAtoms = {atoms[0], atoms[1]};
    // The fraction .7 tells cutting off, which gives 150, from rounding, which would give 151.
    view.zoom = 150.7;

    Begin("Align view");
    // Each record takes its part of the view when it is built, so all four come before the
    // changes.
    model.RecordUndo(std::make_unique<UndoViewPosition>(&model));
    model.RecordUndo(std::make_unique<UndoSetFocusRadius>(&model));
    model.RecordUndo(std::make_unique<UndoSetFocusAtoms>(&model));
    model.RecordUndo(std::make_unique<UndoZoom>(&model));
    view.center = Point3D(-1, -2, -3);
    view.translation = Point3D();
    view.focusRadius = 2.0;
    view.focusAtoms = {atoms[3]};
    view.SetZoom(300.0, false);
    End();

    Undo().Undo(1);
    EXPECT_EQ(view.center.z, 3.0);
    EXPECT_EQ(view.translation.y, 5.0);
    EXPECT_GE(view.focusRadius, -1.0); // the refresh after undo may ask the view to refocus
    EXPECT_EQ(view.focusAtoms, (std::set<Atom*>{atoms[0], atoms[1]}));
    EXPECT_EQ(view.zoom, 150.0) << "the zoom is kept as a whole number";
    Undo().Redo(1);
    EXPECT_EQ(view.center.x, -1.0);
    EXPECT_EQ(view.focusAtoms, (std::set<Atom*>{atoms[3]}));
    EXPECT_EQ(view.zoom, 300.0);
    // The view is local while the model belongs to the fixture and outlives it, so it has to be
    // detached before it is destroyed.
    model.SetAttachedView(nullptr);
}

TEST_F(UndoModelActionsTest, FocusRadiusIsRestoredAsStored) {
    ModelView view;
    model.SetAttachedView(&view);
    view.focusRadius = 7.5;
    // Used directly, without the undo system, so no refresh follows and the radius can be compared
    // exactly.
    UndoSetFocusRadius record(&model);
    view.focusRadius = 1.0;
    // Execute puts back 7.5 and returns a record of the value it replaced, 1.0, which the next
    // Execute restores.
    auto inverse = record.Execute();
    EXPECT_EQ(view.focusRadius, 7.5);
    inverse->Execute();
    EXPECT_EQ(view.focusRadius, 1.0);
    model.SetAttachedView(nullptr);
}

TEST_F(UndoModelActionsTest, ViewRecordsWithoutAViewDoNothing) {
    // No view is attached in this test, so both building and executing a record must manage
    // without one. An inverse is still expected, which keeps the undo and redo steps paired.
    std::vector<std::unique_ptr<ActionMeta>> records;
    records.push_back(std::make_unique<UndoViewPosition>(&model));
    records.push_back(std::make_unique<UndoSetFocusRadius>(&model));
    records.push_back(std::make_unique<UndoSetFocusAtoms>(&model));
    records.push_back(std::make_unique<UndoZoom>(&model));
    for (auto& record : records)
        EXPECT_NE(record->Execute(), nullptr);
}

TEST_F(UndoModelActionsTest, SettingsComeBack) {
    ModelDisplayProperties* properties = model.GetDisplayProperties();
    ASSERT_NE(properties, nullptr);
    // A copy to compare with, whereas properties points at the live record that the test goes on
    // to change.
    const ModelDisplaySettings settings = model.GetDisplaySettings();
    const RGBBytes colour = properties->color;

    Begin("Settings");
    // One record covers the display settings, the pair of settings and the model's display
    // properties, so it comes before all three are changed.
    model.RecordUndo(std::make_unique<UndoModifySetting>(&model));
    model.GetDisplaySettings().atomScale = 77;
    model.GetDisplaySettings().colorByType = 4;
    model.GetSettingsPair()[0] = 5;
    model.GetSettingsPair()[1] = -6;
    properties->SetColor(9, 8, 7);
    End();

    Undo().Undo(1);
    EXPECT_EQ(model.GetDisplaySettings(), settings);
    // The pair was never set before the command, so undo has to return to its starting zeros.
    EXPECT_EQ(model.GetSettingsPair()[0], 0);
    EXPECT_EQ(model.GetSettingsPair()[1], 0);
    EXPECT_EQ(properties->color, colour);
    Undo().Redo(1);
    EXPECT_EQ(model.GetDisplaySettings().atomScale, 77);
    EXPECT_EQ(model.GetSettingsPair()[1], -6);
    EXPECT_EQ(properties->color, (RGBBytes{9, 8, 7}));
}

TEST_F(UndoModelActionsTest, BoundUndoSystemRefreshesTheModelAfterReplay) {
    ModelView view;
    model.SetAttachedView(&view);
    Begin("Move");
    model.WillMoveAtom(atoms[0]);
    atoms[0]->SetXYZ(3, 3, 3);
    End();
    // Undo comes first, since there is nothing to redo before it.
    for (bool redo : {false, true}) {
        // Lowered before each replay, so the undo and the redo each have to raise the flags
        // themselves.
        view.displayListsDirty = view.dynViewsDirty = false;
        if (redo)
            Undo().Redo(1);
        else
            Undo().Undo(1);
        EXPECT_TRUE(view.displayListsDirty);
        EXPECT_TRUE(view.dynViewsDirty);
        // The mark for a running replay has to be down again afterwards, in both directions.
        EXPECT_FALSE(Undo().IsInUndo());
    }
    EXPECT_EQ(atoms[0]->GetXYZ().x, 3.0);
    model.SetAttachedView(nullptr);
}

} // namespace
