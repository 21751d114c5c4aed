/*
 * Exercises the state a viewable model keeps around its atoms and bonds: selection, command
 * conditions, visibility, labels, undo and the calls to an attached view, followed by palette
 * colours, the progress status and the view's mode codes and zoom. Selection is held directly in a
 * state object and is also mirrored in marks on the objects, and the tests cross from one form to
 * the other. Deep queries add what follows from groups and bonded atoms, while shallow ones report
 * just what was picked. Edits are recorded while an undo command is open. The status tests replace
 * the clock, so the delay before a window appears passes without waiting.
 */
#include "model/containers/ViewableModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/clock/Clock.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/ModelessDialog.h"
#include "model/containers/HVWStatus.h"
#include "model/containers/ModelView.h"
#include "model/containers/SharedRoutines.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/PaletteColor.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "platform/ErrorCodes.h"

namespace {

// Records the selection hook's calls.
class RecordingModel : public ViewableModel {
public:
    // Keeps the calls in the order they arrive, so a test can check both how often the hook ran
    // and with which state.
    void OnSelectionChanged(ModelObject* object, bool on) override { changes.emplace_back(object, on); }
    std::vector<std::pair<ModelObject*, bool>> changes;
};

// Stands in for a real view by counting the calls the model makes to it.
class CountingView : public ModelView {
public:
    void RenderFrame() override { ++frames; }
    void NotifyDataChanged() override { ++dataChanged; }
    void FitToWindow() override { ++fits; }
    int frames = 0;
    int dataChanged = 0;
    int fits = 0;
};

class ViewableModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        compat::ui::Headless().Reset();
        ResetStoredError();
    }
    // n atoms "C" at (i, 0, 0) with serial numbers from 1, chained by bonds when `chain`.
    std::vector<Atom*> AddAtoms(ViewableModel& model, int n, bool chain = false, const char* symbol = "C") {
        std::vector<Atom*> atoms;
        for (int i = 0; i < n; ++i) {
            Atom* atom = model.CreateAtom();
            atom->SetSymbol(symbol);
            atom->SetXYZ(i, 0, 0);
            // Numbers and positions start over with each call, so atoms from separate calls share
            // serial number 1 and the origin. Tests that call this repeatedly must tell atoms
            // apart by pointer.
            atom->SetSerialNumber(i + 1);
            atoms.push_back(atom);
            if (chain && i > 0) model.CreateBond(atoms[i - 1], atom);
        }
        return atoms;
    }
    // A group below the root holding the objects (low-level insertion, no undo).
    ModelGroup* MakeGroup(ViewableModel& model, const std::vector<ModelObject*>& members) {
        ModelGroupHierarchy* h = model.GetGroupHierarchy();
        auto* group = new ModelGroup(h, nullptr, "G", "1");
        // The group is hung below the root before it receives members, so it is already part of
        // the hierarchy when they are moved into it.
        h->GetRoot()->InsertChild(group);
        for (ModelObject* m : members) {
            // A member is taken out of its old parent first; otherwise it would be listed under
            // two groups and reached twice on a walk through the hierarchy.
            if (ModelGroup* old = m->GetParent()) old->EraseChild(m);
            group->InsertChild(m);
        }
        return group;
    }
};

// --- selection ---

// Toggling with propagation: a selected atom takes along its bonds to selected atoms; deselecting it with
// automatic rectification gives up its selected hydrogens too. A bond's toggle brings its ends along.
TEST_F(ViewableModelTest, TogglingAnAtomTakesItsBondsAndRectifiersAlong) {
    ViewableModel model;
    std::vector<Atom*> a = AddAtoms(model, 4);
    Atom* c = a[0];
    for (int i = 1; i < 4; ++i) {
        a[i]->SetSymbol("H");
        // The mark makes the hydrogen one that follows its heavy atom when the selection is
        // rectified.
        a[i]->rectifyingMark = 1;
        model.CreateBond(c, a[i]);
    }
    // The marks were written by hand, so the dirty flag is raised before the update is asked for.
    model.m_rectificationDirty = true;
    model.UpdateRectificationFlags();
    // The hydrogen goes first, when none of its bonds has a second selected end. The bond is then
    // picked up when c is toggled, because at that moment both ends are selected.
    model.ToggleAtomSelection(a[1], true);
    model.ToggleAtomSelection(c, true);
    EXPECT_TRUE(model.IsBondSelected(FindBondBetween(c, a[1]), false));
    EXPECT_FALSE(model.IsBondSelected(FindBondBetween(c, a[2]), false));
    model.ToggleBondSelection(FindBondBetween(c, a[2]));
    EXPECT_TRUE(model.IsAtomSelected(a[2], false));
    // Here c is toggled off. The hydrogens a[1] and a[2], one picked directly and one through its
    // bond, must both go with it.
    model.ToggleAtomSelection(c, true);
    for (Atom* atom : a)
        EXPECT_FALSE(model.IsAtomSelected(atom, false)) << atom->GetSerialNumber();
    // Counted deep, so a bond would also show up if both of its atoms had stayed selected.
    EXPECT_EQ(model.GetNumBondsSelected(true), 0);
    // Without automatic rectification the hydrogen stays.
    model.GetBuildingOptionsRecord().autoRectify = 0;
    // The same steps with rectification off: hydrogen on, c on, c off. The bond still goes, since
    // one of its ends is no longer selected, but the hydrogen remains.
    model.ToggleAtomSelection(a[1], true);
    model.ToggleAtomSelection(c, true);
    model.ToggleAtomSelection(c, true);
    EXPECT_TRUE(model.IsAtomSelected(a[1], false));
    EXPECT_FALSE(model.IsBondSelected(FindBondBetween(c, a[1]), false));
}

TEST_F(ViewableModelTest, SelectingCountsOnceAndNotifiesOnlyOnChange) {
    RecordingModel model;
    auto atoms = AddAtoms(model, 2, true);
    Bond* bond = model.GetBond(0);

    model.SelectAtom(atoms[0], true);
    // Selecting a second time must neither raise the count nor call the hook.
    model.SelectAtom(atoms[0], true);
    EXPECT_EQ(model.GetNumAtomsSelected(false), 1);
    model.SelectAtom(atoms[1], false); // not selected: nothing
    // Three calls so far and one real change, so one entry.
    EXPECT_EQ(model.changes.size(), 1u);

    model.SelectObject(bond, true);
    EXPECT_EQ(model.GetNumBondsSelected(false), 1);
    // One atom and one bond. The object count covers both kinds, while the two counts above are
    // separate.
    EXPECT_EQ(model.GetNumObjectsSelected(), 2);
    EXPECT_TRUE(model.IsBondSelected(bond, false));

    model.changes.clear();
    model.ClearSelection();
    EXPECT_EQ(model.GetNumAtomsSelected(false), 0);
    EXPECT_EQ(model.GetNumBondsSelected(false), 0);
    // Clearing reports each of the two objects that were selected, with the state off.
    ASSERT_EQ(model.changes.size(), 2u);
    for (const auto& [object, on] : model.changes)
        EXPECT_FALSE(on);
    model.changes.clear();
    model.ClearSelection(); // already empty: no hook
    EXPECT_TRUE(model.changes.empty());
}

TEST_F(ViewableModelTest, SelectionOrderKeepsTheFirstFourPicked) {
    ViewableModel model;
    auto atoms = AddAtoms(model, 5);
    for (Atom* atom : atoms) {
        model.SelectAtom(atom, true);
        // The order is brought up to date by a call of its own after the selection has changed,
        // since the atom's new state decides whether it is added or taken out.
        model.UpdateSelectionOrder(atom);
    }
    // Five atoms are selected, but the order has only four places. The fifth stays selected
    // without a place.
    ASSERT_EQ(model.GetSelectionOrderCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model.GetSelectedAtom(i), atoms[i]);
    // Positions outside the order, on either side, give null, so a caller can ask without checking
    // the count first.
    EXPECT_EQ(model.GetSelectedAtom(4), nullptr);
    EXPECT_EQ(model.GetSelectedAtom(-1), nullptr);

    // Deselecting the second fills the fourth place with the first selected atom not yet in the order.
    model.SelectAtom(atoms[1], false);
    model.UpdateSelectionOrder(atoms[1]);
    // Atoms 0, 2 and 3 move up, and atom 4, selected but without a place until now, takes the
    // fourth.
    ASSERT_EQ(model.GetSelectionOrderCount(), 4);
    EXPECT_EQ(model.GetSelectedAtom(0), atoms[0]);
    EXPECT_EQ(model.GetSelectedAtom(1), atoms[2]);
    EXPECT_EQ(model.GetSelectedAtom(2), atoms[3]);
    EXPECT_EQ(model.GetSelectedAtom(3), atoms[4]);

    // Null rebuilds it from the selected atoms in output order.
    model.UpdateSelectionOrder(nullptr);
    EXPECT_EQ(model.GetSelectionOrderCount(), 4);
    EXPECT_EQ(model.GetSelectedAtom(0), atoms[0]);
    EXPECT_EQ(model.GetSelectedAtom(1), atoms[2]);
}

TEST_F(ViewableModelTest, DeepSelectionThroughGroupsAndBondAtoms) {
    ViewableModel model;
    auto atoms = AddAtoms(model, 3, true);
    Bond* b01 = model.GetBond(0);
    Bond* b12 = model.GetBond(1);
    // The group holds the first two atoms, so bond 0 lies inside it and bond 1 crosses its border.
    ModelGroup* group = MakeGroup(model, {atoms[0], atoms[1]});

    model.SelectAtom(atoms[1], true);
    model.SelectAtom(atoms[2], true);
    EXPECT_FALSE(model.IsBondSelected(b12, false));
    EXPECT_TRUE(model.IsBondSelected(b12, true)); // both atoms selected
    // Only one end of this bond is selected, so even the deep query says no.
    EXPECT_FALSE(model.IsBondSelected(b01, true));

    model.ClearSelection();
    model.SelectObject(group, true);
    // Selecting a group marks the group object alone. Its two atoms appear only in deep queries,
    // which is why the shallow count is 0 and the deep one 2.
    EXPECT_EQ(model.GetNumAtomsSelected(false), 0); // groups change no counts
    EXPECT_TRUE(model.IsAtomSelected(atoms[0], true));
    EXPECT_FALSE(model.IsAtomSelected(atoms[0], false));
    EXPECT_EQ(model.GetNumAtomsSelected(true), 2);

    std::vector<Atom*> selected;
    model.GetSelectionState().GetSelectedAtoms(selected, true);
    EXPECT_EQ(selected.size(), 2u);
    // Emptied between the calls, so the second result cannot contain atoms left over from the
    // first.
    selected.clear();
    model.GetSelectionState().GetSelectedAtoms(selected, false);
    EXPECT_TRUE(selected.empty());
}

TEST_F(ViewableModelTest, NormalizeAndInvertGroupSelection) {
    ViewableModel model;
    auto atoms = AddAtoms(model, 3, true);
    ModelGroup* group = MakeGroup(model, {atoms[0], atoms[1]});

    model.SelectAtom(atoms[0], true);
    // One of two members is selected, so there is nothing to collapse, and the single atom must
    // stay selected as it was.
    model.NormalizeGroupSelection(group, true);
    EXPECT_FALSE(model.IsObjectSelected(group, false)); // not all members: the group stays out
    EXPECT_EQ(model.GetNumAtomsSelected(false), 1);

    model.SelectAtom(atoms[1], true);
    model.NormalizeGroupSelection(group, true);
    EXPECT_TRUE(model.IsObjectSelected(group, false));
    EXPECT_EQ(model.GetNumAtomsSelected(false), 0); // the group stands for its atoms
    // Two selected atoms have become one selected object, the group. Code that walks the selected
    // objects must therefore expand groups to reach the atoms.
    EXPECT_EQ(model.GetNumObjectsSelected(), 1);

    // Inverting inside the group: everything in it was selected, so nothing is afterwards.
    model.InvertGroupSelection(group, true);
    EXPECT_FALSE(model.IsObjectSelected(group, false));
    EXPECT_FALSE(model.IsAtomSelected(atoms[0], true));
    EXPECT_FALSE(model.IsAtomSelected(atoms[1], true));
    // ... and inverting again selects all of it, collapsed into the group.
    model.InvertGroupSelection(group, true);
    EXPECT_TRUE(model.IsObjectSelected(group, false));
    // Selected through the group and so visible only to the deep query. The atom outside the group
    // is untouched by the inversion.
    EXPECT_TRUE(model.IsAtomSelected(atoms[1], true));
    EXPECT_FALSE(model.IsAtomSelected(atoms[2], true));
}

TEST_F(ViewableModelTest, SelectionSnapshotsCompareAndRestore) {
    RecordingModel model;
    auto atoms = AddAtoms(model, 3, true);
    model.SelectAtom(atoms[0], true);
    // This is a copy, so later changes to the model's selection do not reach it. It holds pointers
    // to the objects, which must still exist when it is restored.
    const ModelSelectionState before = model.GetSelectionState();

    model.SelectAtom(atoms[1], true);
    EXPECT_TRUE(model.GetSelectionState().DiffersFrom(before));
    model.changes.clear();
    model.SetSelectionState(before);
    // Restoring works by difference: atom 0 is selected in both states and is not reported, and
    // only atom 1 is, as switched off.
    ASSERT_EQ(model.changes.size(), 1u);
    EXPECT_EQ(model.changes[0], std::make_pair(static_cast<ModelObject*>(atoms[1]), false));
    EXPECT_EQ(model.GetNumAtomsSelected(false), 1);
    EXPECT_FALSE(model.GetSelectionState().DiffersFrom(before));

    // Same sizes and no atoms selected: equal, whichever bonds are selected.
    ModelSelectionState a, b;
    a.objects.insert(model.GetBond(0));
    b.objects.insert(model.GetBond(1));
    // The counts are fields beside the container and do not follow an insert, so a state put
    // together by hand must set them itself.
    a.bondsSelected = b.bondsSelected = 1;
    EXPECT_FALSE(a.DiffersFrom(b));
    a.objects = {atoms[0]};
    b.objects = {atoms[1]};
    // Sizes and counts agree again, but now atoms are counted as selected, so the members
    // themselves decide and the states differ.
    a.atomsSelected = b.atomsSelected = 1;
    EXPECT_TRUE(a.DiffersFrom(b));
}

TEST_F(ViewableModelTest, SelectionMarksRoundTrip) {
    ViewableModel model;
    auto atoms = AddAtoms(model, 3, true);
    model.SelectAtom(atoms[0], true);
    model.SelectAtom(atoms[1], true);
    // The list of first selected atoms is filled from the selection order, so the order has to be
    // built before the marks are written.
    model.UpdateSelectionOrder(nullptr);
    EXPECT_EQ(model.SyncSelectionMarks(true), 3); // two atoms and the bond between them (deep)
    EXPECT_EQ(atoms[0]->selectedMark, 1);
    EXPECT_EQ(atoms[2]->selectedMark, 0);
    EXPECT_EQ(model.GetBond(0)->selectedMark, 1);
    EXPECT_EQ(model.m_numAtomsSelected, 2);
    EXPECT_EQ(model.m_firstSelectedAtoms[1], atoms[1]);

    // Clearing the selection leaves the marks on the objects, and these are what the next call
    // rebuilds the selection from.
    model.ClearSelection();
    model.ApplySelectionMarks();
    EXPECT_TRUE(model.IsAtomSelected(atoms[0], false));
    EXPECT_TRUE(model.IsAtomSelected(atoms[1], false));
    EXPECT_TRUE(model.IsBondSelected(model.GetBond(0), false));
    // The selection order comes back together with the atoms, without a separate
    // UpdateSelectionOrder.
    EXPECT_EQ(model.GetSelectionOrderCount(), 2);
}

TEST_F(ViewableModelTest, CheckConsistancyReportsOnlyMismatches) {
    std::vector<std::string> lines;
    // The sink writes into a local vector by reference, so it has to be removed before the vector
    // goes out of scope.
    SetModelDebugOutput([&](std::string_view line) { lines.emplace_back(line); });
    ViewableModel model;
    auto atoms = AddAtoms(model, 2, true);
    model.SelectAtom(atoms[0], true);
    model.CheckConsistancy("ok");
    EXPECT_TRUE(lines.empty());

    // Both counters are set wrong by hand: one atom is selected against a counter of 2, and no
    // bond against a counter of 1. Each mismatch must give its own line.
    model.GetSelectionState().atomsSelected = 2;
    model.GetSelectionState().bondsSelected = 1;
    model.CheckConsistancy("ctx");
    // Removed before the assertion below, which leaves the function on failure and would otherwise
    // leave the sink pointing at a dead vector.
    SetModelDebugOutput({});
    ASSERT_EQ(lines.size(), 2u);
    // The first number is the fresh count over the selected objects, and the second is the stored
    // counter.
    EXPECT_EQ(lines[0], "ViewableModel::CheckConsistancy (ctx) Error: n=1 != GetNumAtomsSelected()=2\n");
    EXPECT_EQ(lines[1], "ViewableModel::CheckConsistancy (ctx) Error: n=0 != GetNumBondsSelected() =1\n");
}

TEST_F(ViewableModelTest, CheckCommandPreconditions) {
    ViewableModel model;
    auto atoms = AddAtoms(model, 6, true);
    // Flag 0x10: two to four atoms.
    const std::pair<int, bool> cases[] = {{0, false}, {1, false}, {2, true},
                                          {3, true},  {4, true},  {5, false}};
    // The counts run over both ends of the range, so 1 and 5 show that the limits 2 and 4 are
    // themselves allowed.
    for (const auto& [count, ok] : cases) {
        model.ClearSelection();
        for (int i = 0; i < count; ++i)
            model.SelectAtom(atoms[i], true);
        const ErrCode err = model.CheckCommand(0x10);
        EXPECT_EQ(err == 0, ok) << count;
        if (!ok) {
            // The return value only says that an error was stored. The reason has to be fetched
            // from the stored error.
            EXPECT_EQ(err, kErrStored);
            EXPECT_EQ(GetStoredError().code, kErrCodeNotFound);
        }
    }
    model.ClearSelection();
    EXPECT_EQ(model.CheckCommand(0x2), kErrStored);
    EXPECT_EQ(GetStoredError().code, kErrCodeNothingSelected);
    EXPECT_EQ(GetStoredError().text, "there are no atoms selected in this model");
    EXPECT_EQ(model.CheckCommand(0x8), kErrStored);
    for (Atom* atom : atoms)
        model.SelectAtom(atom, true);
    // No bond was picked here. The chain's bonds satisfy 0x8 because both atoms of each are
    // selected.
    EXPECT_EQ(model.CheckCommand(0x2 | 0x8), 0); // bonds between selected atoms count as selected
    // With all six atoms selected this flag is refused, although 0x2 and 0x8 are satisfied.
    EXPECT_EQ(model.CheckCommand(0x4), kErrStored);
    EXPECT_EQ(GetStoredError().code, kErrCodeNotFound);
}

// The connection table's conditions, after the viewable model's own: the first failing one of the table's
// order is reported (an empty model fails on "no atoms" before "none selected").
TEST_F(ViewableModelTest, CommandConditionsReportTheFirstFailure) {
    struct Case {
        int atoms, selected;
        bool hidden;
        std::uint32_t flags;
        const char* text; // null: the command may run
    };
    // Some flags combine two conditions: 0x2001 is 0x2000 with 0x1, and in the empty model both
    // fail, but the missing atoms are named first. The limits of 0x10000 are tested from both
    // sides with one, four and five atoms. For 0x8000 two neighbouring atoms suffice, as the bond
    // between them then counts as selected.
    const Case cases[] = {
        {0, 0, false, 0x2001, "there are no atoms in this model"},
        {3, 0, false, 0x2001, "there are no atoms selected in this model"},
        {3, 1, false, 0x2101, nullptr},
        {3, 3, false, 0x4000, "all of the atoms in this model are selected"},
        {3, 2, false, 0x4000, nullptr},
        {3, 1, false, 0x8000, "there are no bonds selected in this model"},
        {3, 2, false, 0x8000, nullptr},
        {5, 1, false, 0x10000, "fewer than two atoms or more than four atoms are selected"},
        {5, 5, false, 0x10000, "fewer than two atoms or more than four atoms are selected"},
        {5, 4, false, 0x10000, nullptr},
        {3, 0, true, 0x1001, "all of the atoms in this model are hidden"},
        {3, 0, false, 0x1001, nullptr},
        {0, 0, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        ViewableModel model;
        auto atoms = AddAtoms(model, c.atoms, true);
        for (int i = 0; i < c.selected; ++i)
            model.SelectAtom(atoms[i], true);
        if (c.hidden)
            for (Atom* atom : atoms)
                model.SetAtomVisible(atom, false);
        // Without the reset a text stored by the previous case could satisfy the comparison of
        // this one.
        ResetStoredError();
        const ErrCode err = model.CheckCommand(c.flags);
        if (!c.text) {
            EXPECT_EQ(err, 0) << std::hex << c.flags;
            continue;
        }
        EXPECT_EQ(err, kErrStored) << std::hex << c.flags;
        EXPECT_EQ(GetStoredError().code, kErrCodeNotFound);
        EXPECT_EQ(GetStoredError().text, c.text);
        // The check must only report and leave the model as it is, even when it refuses the
        // command.
        EXPECT_EQ(model.GetNumAtoms(), c.atoms);
    }
}

// --- visibility ---

TEST_F(ViewableModelTest, VisibilityFollowsCodesThenHydrogenAndLonePairOptions) {
    ViewableModel model;
    // Each call adds a single atom, so the chaining inside AddAtoms does not apply and the two
    // bonds are made by hand. The hydrogen called lone stays without a bond.
    Atom* carbon = AddAtoms(model, 1)[0];
    Atom* oxygen = AddAtoms(model, 1, false, "O")[0];
    Atom* hc = AddAtoms(model, 1, false, "H")[0];
    Atom* ho = AddAtoms(model, 1, false, "H")[0];
    Atom* lone = AddAtoms(model, 1, false, "H")[0];
    Atom* lp = AddAtoms(model, 1, false, "Lp")[0];
    model.CreateBond(carbon, hc);
    model.CreateBond(oxygen, ho);
    Bond* ch = model.GetBond(0);

    struct Case {
        int hydrogenOption;
        bool hc, ho, lone;
    };
    // Option 0 hides all three hydrogens, 1 hides just the one bonded to carbon, and 2 shows them.
    // The hydrogen without a neighbour is treated like the one on oxygen.
    const Case cases[] = {{0, false, false, false}, {1, false, true, true}, {2, true, true, true}};
    ModelDisplaySettings& s = model.GetDisplaySettings();
    for (const Case& c : cases) {
        s.hydrogenAtomDisplay = c.hydrogenOption;
        EXPECT_EQ(model.IsAtomVisible(hc), c.hc) << c.hydrogenOption;
        EXPECT_EQ(model.IsAtomVisible(ho), c.ho) << c.hydrogenOption;
        EXPECT_EQ(model.IsAtomVisible(lone), c.lone) << c.hydrogenOption;
        EXPECT_TRUE(model.IsAtomVisible(carbon));
        EXPECT_EQ(model.IsBondVisible(ch), c.hc); // a bond to a hidden atom is hidden
    }
    // The object's own code decides first.
    s.hydrogenAtomDisplay = 0;
    // The option is 0, which would hide this hydrogen, but the atom's own code wins.
    hc->GetDisplayProperties().visibility = ModelDisplayProperties::kShown;
    EXPECT_TRUE(model.IsAtomVisible(hc));
    // Back to following its parent, the hydrogen is hidden again by option 0. The bond's own code
    // is then enough to show the bond although one of its ends is hidden.
    hc->GetDisplayProperties().visibility = ModelDisplayProperties::kAsParent;
    ch->GetDisplayProperties().visibility = ModelDisplayProperties::kShown;
    EXPECT_TRUE(model.IsBondVisible(ch));
    carbon->GetDisplayProperties().visibility = ModelDisplayProperties::kHidden;
    EXPECT_FALSE(model.IsAtomVisible(carbon));

    EXPECT_TRUE(model.IsAtomVisible(lp));
    // Lone pairs have a setting of their own and do not follow the hydrogen option, which is still
    // 0 while the pair is shown above.
    s.lonePairDisplay = 0;
    EXPECT_FALSE(model.IsAtomVisible(lp));
}

TEST_F(ViewableModelTest, AtomLabelText) {
    ViewableModel model;
    Atom* atom = AddAtoms(model, 1)[0];
    atom->SetSerialNumber(12);
    ModelDisplayProperties* root = model.GetDisplayProperties();
    ASSERT_NE(root, nullptr);
    struct Case {
        std::uint8_t ownSymbol, ownNumber, modelSymbol, modelNumber;
        const char* text;
    };
    // An own value of 0 or 1 decides by itself, and 2 takes the model's value. In {2, 2, 0, 1}
    // both come from the model, so only the number appears. The parentheses are added only when a
    // symbol stands before the number, which is why that case gives "12" and not "(12)".
    const Case cases[] = {{1, 1, 0, 0, "C(12)"}, {1, 0, 0, 1, "C"}, {2, 2, 1, 1, "C(12)"},
                          {2, 2, 0, 1, "12"},    {0, 2, 1, 0, ""},  {2, 0, 1, 1, "C"}};
    for (const Case& c : cases) {
        atom->GetDisplayProperties().symbolLabel = c.ownSymbol;
        atom->GetDisplayProperties().serialLabel = c.ownNumber;
        root->symbolLabel = c.modelSymbol;
        root->serialLabel = c.modelNumber;
        EXPECT_EQ(model.GetAtomLabelText(atom), c.text);
    }
}

// --- editing with undo ---

TEST_F(ViewableModelTest, AddedAtomsAndBondsUndoAndRedo) {
    ViewableModel model;
    UndoRedoSys3D& undo = model.GetUndoSystem();
    undo.BeginCommand("Add");
    // Creating atoms inside an open command records them without further calls. Two atoms and a
    // bond end up as one undo step.
    auto atoms = AddAtoms(model, 2, true);
    undo.EndCommand(false);
    ASSERT_EQ(undo.GetUndoCount(), 1u);
    EXPECT_EQ(undo.GetUndoName(), "Add");

    undo.Undo(1);
    EXPECT_EQ(model.GetNumAtoms(), 0);
    EXPECT_EQ(model.GetNumBonds(), 0);
    undo.Redo(1);
    ASSERT_EQ(model.GetNumAtoms(), 2);
    ASSERT_EQ(model.GetNumBonds(), 1);
    // Redo puts back the same objects and not copies, so pointers taken before the undo are valid
    // again as members of the model.
    EXPECT_EQ(model.GetAtom(0), atoms[0]);
    EXPECT_EQ(model.GetAtom(1), atoms[1]);
    EXPECT_EQ(atoms[0]->GetNumBonds(), 1);
}

TEST_F(ViewableModelTest, DeletedAtomBelongsToUndoAndComesBackWithItsBonds) {
    ViewableModel model;
    // Built outside a command, so the deletion below is the only step that Undo can take back.
    auto atoms = AddAtoms(model, 3, true);
    model.SelectAtom(atoms[1], true);
    UndoRedoSys3D& undo = model.GetUndoSystem();

    undo.BeginCommand("Delete");
    // The atom is the middle of a chain of three, so removing it takes both bonds along.
    model.RemoveAtom(atoms[1]);
    undo.EndCommand(false);
    EXPECT_EQ(model.GetNumAtoms(), 2);
    EXPECT_EQ(model.GetNumBonds(), 0);
    EXPECT_EQ(model.GetNumAtomsSelected(false), 0); // left the selection
    EXPECT_EQ(atoms[1]->GetSymbol(), "C");          // not destroyed: the undo action holds it

    undo.Undo(1);
    ASSERT_EQ(model.GetNumAtoms(), 3);
    ASSERT_EQ(model.GetNumBonds(), 2);
    EXPECT_EQ(atoms[1]->GetNumBonds(), 2);
    bool found = false;
    // Searches the whole list, so the test asks only that the same atom is back and not at which
    // index.
    for (Atom* atom : model.GetAtoms())
        found |= atom == atoms[1];
    EXPECT_TRUE(found);

    // A second round trip, because the atom changes hands between model and undo action each time.
    // An error in that handover would show here and not in the first undo.
    undo.Redo(1);
    EXPECT_EQ(model.GetNumAtoms(), 2);
    EXPECT_EQ(model.GetNumBonds(), 0);
    undo.Undo(1);
    EXPECT_EQ(model.GetNumAtoms(), 3);
    EXPECT_EQ(model.GetNumBonds(), 2);
}

TEST_F(ViewableModelTest, WillMoveAndModifyRecordOnlyInsideACommand) {
    ViewableModel model;
    Atom* atom = AddAtoms(model, 2, true)[0];
    Bond* bond = model.GetBond(0);
    UndoRedoSys3D& undo = model.GetUndoSystem();

    model.WillMoveAtom(atom); // no command open: nothing recorded
    EXPECT_EQ(undo.GetOpenActionCount(), 0u);

    undo.BeginCommand("Edit");
    // Must come before the change, since the action stores the state to go back to. Called after
    // SetXYZ, it would record the new position and the undo would do nothing.
    model.WillMoveAtom(atom);
    atom->SetXYZ(5, 6, 7);
    model.WillModifyAtom(atom);
    atom->SetSymbol("N");
    model.WillModifyBond(bond);
    bond->SetBondType(kBondDouble);
    // Moving, modifying the atom and modifying the bond are recorded as three separate actions,
    // even though two concern the same atom.
    EXPECT_EQ(undo.GetOpenActionCount(), 3u);
    undo.EndCommand(false);

    undo.Undo(1);
    EXPECT_DOUBLE_EQ(atom->GetXYZ().x, 0.0);
    EXPECT_EQ(atom->GetSymbol(), "C");
    EXPECT_EQ(bond->GetBondType(), kBondSingle);
    undo.Redo(1);
    // Redo returns to the state before the undo, although the recording calls only saw the old
    // values: the new ones are kept when the action is undone.
    EXPECT_DOUBLE_EQ(atom->GetXYZ().x, 5.0);
    EXPECT_DOUBLE_EQ(atom->GetXYZ().z, 7.0);
    EXPECT_EQ(atom->GetSymbol(), "N");
    EXPECT_EQ(bond->GetBondType(), kBondDouble);
}

TEST_F(ViewableModelTest, StructuralChangeDiscardsResultsWithOneWarning) {
    ViewableModel model;
    CountingView view;
    AddAtoms(model, 1);
    ASSERT_EQ(model.AddCalculationResult(nullptr, "a", -1), 0);
    ASSERT_EQ(model.AddCalculationResult(nullptr, "b", -1), 0);

    // Without a view the model leaves its results alone when atoms are added. The attached view
    // below is what makes the difference.
    AddAtoms(model, 1); // no view: results stay
    EXPECT_EQ(model.GetCalculationResults().Count(), 2u);

    model.SetAttachedView(&view);
    // Type 6 is set so that the fallback can be seen: once the results are discarded, colouring
    // returns to type 1.
    model.GetDisplaySettings().colorByType = 6;
    // Emptied here so that the two boxes counted below can only come from the next addition.
    compat::ui::Headless().messageBoxes.clear();
    AddAtoms(model, 1);
    EXPECT_EQ(model.GetCalculationResults().Count(), 0u);
    EXPECT_EQ(model.GetDisplaySettings().colorByType, 1);
    ASSERT_EQ(compat::ui::Headless().messageBoxes.size(), 2u); // charges, then results
    EXPECT_NE(compat::ui::Headless().messageBoxes[1].request.text.find(u"calculation results"),
              std::u16string::npos);
    EXPECT_NE(compat::ui::Headless().messageBoxes[1].request.caption.find(u"Warning"), std::u16string::npos);

    ASSERT_EQ(model.AddCalculationResult(nullptr, "c", -1), 0);
    // Suppressing the warnings silences the message only. The results are still discarded.
    model.SetWarningsSuppressed(true);
    compat::ui::Headless().messageBoxes.clear();
    AddAtoms(model, 1);
    EXPECT_EQ(model.GetCalculationResults().Count(), 0u);
    EXPECT_TRUE(compat::ui::Headless().messageBoxes.empty());
    // The view is destroyed before the model, so it has to be detached first.
    model.SetAttachedView(nullptr);
}

TEST_F(ViewableModelTest, GeometryChangeDropsGeometryDependentProperties) {
    ViewableModel model;
    AddAtoms(model, 1);
    // The flag marks a value that is only valid for the current geometry. The second property
    // lacks it and must survive.
    model.GetAtomProperties().AddProperty(kNameValueDouble, "Energy", "")->modelDependent = true;
    model.GetAtomProperties().AddProperty(kNameValueInt, "Class", "");
    // The ramp names the property about to be removed. The name has to be cleared with it, or the
    // colouring would refer to a property that no longer exists.
    model.GetDisplaySettings().atomPropertyRamp.propertyName = "Energy";
    model.GetDisplaySettings().colorByType = 6;
    const int before = model.GetSolventSurface().recomputeRequests;

    model.InvalidateGeometryResults();
    ASSERT_EQ(model.GetAtomProperties().GetNumProperties(), 1);
    EXPECT_EQ(model.GetAtomProperties().GetPropertyAt(0)->GetName(), "Class");
    EXPECT_TRUE(model.GetDisplaySettings().atomPropertyRamp.propertyName.empty());
    EXPECT_EQ(model.GetDisplaySettings().colorByType, 1);
    // Compared with the earlier count and not with a fixed number, so only the fact of a new
    // request matters and not how many were made.
    EXPECT_GT(model.GetSolventSurface().recomputeRequests, before);
}

TEST_F(ViewableModelTest, ViewHooksRunOnlyWithAView) {
    ViewableModel model;
    AddAtoms(model, 1);
    model.Redraw(true, true, true); // no view: nothing happens
    CountingView view;
    model.SetAttachedView(&view);
    // Only sets a flag. The recolouring itself is done by the next Redraw with a view, which then
    // clears the flag.
    model.RequestRecolour();
    model.Redraw(true, true, true);
    EXPECT_EQ(view.frames, 1);
    EXPECT_TRUE(view.dynViewsDirty);
    EXPECT_TRUE(view.displayListsDirty);
    EXPECT_DOUBLE_EQ(view.focusRadius, -1.0);
    EXPECT_EQ(model.m_stateFlags & ConnectionTable::kRecolourFlag, 0); // colours recomputed

    model.OnDataChanged(true);
    EXPECT_EQ(view.dataChanged, 1);
    // Tool 7 is expected to be given up for tool 1 when an edit ends, while tool 10 stays
    // selected.
    view.tool = 7;
    model.FinishStructureEdit(false);
    EXPECT_EQ(view.tool, 1);
    view.tool = 10;
    model.FinishStructureEdit(false);
    EXPECT_EQ(view.tool, 10);

    // Only the frames are set back, since the calls above may have drawn. The data counter runs on
    // from 1, so the 2 below also shows that FinishStructureEdit(false) sent no data notice.
    view.frames = 0;
    RefreshAfterUndoRedo(&model);
    EXPECT_EQ(view.frames, 1);
    EXPECT_EQ(view.dataChanged, 2);
    model.SetAttachedView(nullptr);
}

// --- view services ---

TEST(PaletteColorTest, EntriesOfTheTable) {
    struct Case {
        std::uint32_t index;
        PaletteColor colour;
    };
    // An index picks entry 68 * index mod 512. The entries used here follow three ramps: at 32 and
    // 68 green rises as n / 255, at 272 red falls as (383 - n) / 127, and at 408 and 444 green
    // gives way to blue by (n - 384) / 127. The largest index shows that overflow does no harm,
    // because 512 divides 2^32.
    const Case cases[] = {
        {0, {1.0f, 0.0f, 0.0f, 0.0f}},                                      // entry 0
        {1, {1.0f, 68.0f / 255.0f, 0.0f, 0.0f}},                            // entry 68
        {4, {(383.0f - 272.0f) / 127.0f, 1.0f, 0.0f, 0.0f}},                // entry 272
        {6, {0.0f, 1.0f - 24.0f / 127.0f, 24.0f / 127.0f, 0.0f}},           // entry 408
        {8, {1.0f, 32.0f / 255.0f, 0.0f, 0.0f}},                            // entry 544 mod 512 = 32
        {0xFFFFFFFFu, {0.0f, 1.0f - 60.0f / 127.0f, 60.0f / 127.0f, 0.0f}}, // 68 * (2^32 - 1) mod 512 = 444
    };
    for (const Case& c : cases) {
        const PaletteColor got = GetPaletteColor(c.index);
        EXPECT_FLOAT_EQ(got.red, c.colour.red) << c.index;
        EXPECT_FLOAT_EQ(got.green, c.colour.green) << c.index;
        EXPECT_FLOAT_EQ(got.blue, c.colour.blue) << c.index;
        EXPECT_EQ(got.alpha, 0.0f);
    }
}

TEST(HVWStatusTest, StackAndDelayedShowing) {
    // Time moves only when steadyMs is changed. The scoped source puts this clock in use until the
    // end of the test, so no real time has to pass.
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scoped(clock);
    EXPECT_EQ(HVWStatus::GetTop(), nullptr);
    {
        HVWStatus quick;
        quick.SetProgress(5);
        quick.SetPosition(5);
        // One millisecond short of the delay, so the next SetPosition still creates no window.
        clock.steadyMs += 999;
        quick.SetPosition(5);
        EXPECT_EQ(quick.GetWindow(), nullptr) << "an operation under a second shows nothing";
    }
    EXPECT_TRUE(compat::ui::ModelessDialogs().empty());
    {
        HVWStatus outer;
        EXPECT_EQ(HVWStatus::GetTop(), &outer);
        outer.SetText(u"Computing Surface...");
        outer.SetTitle(u"Computation");
        outer.SetProgress(-1);
        clock.steadyMs += HVWStatus::kShowDelayMs + 1;
        // The window is created by this call, the first one after the delay has passed. Advancing
        // the clock alone would show nothing.
        outer.SetPosition(1);
        ASSERT_NE(outer.GetWindow(), nullptr);
        EXPECT_TRUE(outer.GetWindow()->IsVisible());
        // Text and title were set before there was a window, so they must be stored and applied
        // when it is created.
        EXPECT_EQ(outer.GetWindow()->Caption(), u"Computation") << "the stored title";
        EXPECT_EQ(outer.GetWindow()->FindControl(HVWStatus::kTextControl)->text, u"Computing Surface...");
        EXPECT_TRUE(outer.GetWindow()->FindControl(HVWStatus::kTextControl)->centred);
        {
            // A new status goes on top of the stack, and its destructor uncovers the previous one,
            // so nested operations have to end in reverse order.
            HVWStatus inner;
            EXPECT_EQ(HVWStatus::GetTop(), &inner);
        }
        EXPECT_EQ(HVWStatus::GetTop(), &outer);
        // Stop keeps the window up; the owner reads the request.
        EXPECT_FALSE(outer.IsStopRequested());
        // Pressing the control only sets the request. The running operation has to ask for it and
        // end by itself.
        outer.GetWindow()->Press(2);
        EXPECT_TRUE(outer.IsStopRequested());
        EXPECT_TRUE(outer.GetWindow()->IsVisible());
    }
    EXPECT_EQ(HVWStatus::GetTop(), nullptr);
    EXPECT_TRUE(compat::ui::ModelessDialogs().empty()) << "the window ends with its status";
}

// The bar as the window paints it: the fill up to position / total of the area's inside in the bar colour and
// nothing right of it, the busy band's two stripe colours, no bar for total 0.
TEST(HVWStatusTest, PaintsTheBarItsTotalAsks) {
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scoped(clock);
    // Returns the pixel in the byte order of the bar constants. For an unpainted pixel it gives
    // 0xFFFFFFFF, which no converted colour can equal because the top byte of those is 0.
    auto at = [](const HVWStatus& s, int x, int y) {
        const compat::ui::ModelessDialog* w = s.GetWindow();
        const std::uint32_t p = w->Picture()[static_cast<std::size_t>(y) * w->ClientWidth() + x];
        // 0xAARRGGBB to 0x00BBGGRR; unpainted pixels stay 0.
        return (p >> 24) == 0 ? 0xFFFFFFFFu : ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    };
    struct Case {
        std::int32_t total, position;
        // Position 4 of 4 must fill the inside completely, and total 0 must draw no bar whatever
        // the position is.
        double filled; // the fraction of the inside filled with the bar colour
    } cases[] = {{10, 5, 0.5}, {10, 0, 0.0}, {4, 4, 1.0}, {0, 3, 0.0}};
    for (const Case& c : cases) {
        HVWStatus s;
        s.SetProgress(c.total);
        // Each status measures its delay from its own start, so the clock has to be moved on again
        // in each case.
        clock.steadyMs += HVWStatus::kShowDelayMs + 1;
        s.SetPosition(c.position);
        ASSERT_NE(s.GetWindow(), nullptr);
        const compat::ui::Rect a = s.GetProgressArea();
        const int w = s.GetWindow()->ClientWidth(), h = s.GetWindow()->ClientHeight();
        EXPECT_EQ(a.left, w / 5);
        // The eighth is taken in whole pixels before it is multiplied, so the expected edges must
        // use the same order. For h = 100 the eighth is 12, which gives 48 for the top and 64 for
        // the bottom.
        EXPECT_EQ(a.top, 4 * (h / 8));
        EXPECT_EQ(a.bottom, h - 3 * (h / 8));
        // The area has an edge one pixel wide on each side, hence the 2 less. The row in the
        // middle stands for the whole height of the bar.
        const int inside = a.Width() - 2, y = (a.top + a.bottom) / 2;
        // The first column no longer filled. With 100 columns inside and half of them done it is
        // a.left + 51, so columns 1 to 50 from the left edge carry the bar colour.
        const int edge = a.left + 1 + static_cast<int>(inside * c.filled);
        for (int x = a.left + 1; x < a.right - 1; ++x)
            EXPECT_EQ(at(s, x, y), x < edge ? HVWStatus::kBarColour : 0xFFFFFFFFu)
                << c.total << "/" << c.position << " x " << x;
        EXPECT_EQ(at(s, a.left, y), 0xFFFFFFFFu) << "the area's own edge stays unpainted";
    }
    HVWStatus busy;
    busy.SetProgress(-1);
    clock.steadyMs += HVWStatus::kShowDelayMs + 1;
    // With total -1 the position stands for no fraction. The call is needed because it brings up
    // the window and paints the band.
    busy.SetPosition(7);
    const compat::ui::Rect a = busy.GetProgressArea();
    int first = 0, second = 0, outside = 0;
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left - 10; x < a.right + 10; ++x) {
            const std::uint32_t c = at(busy, x, y);
            // Strict comparisons leave out the one-pixel edge, so paint on the edge counts as
            // outside, like paint in the ten extra columns searched on each side.
            const bool in = x > a.left && x < a.right - 1 && y > a.top && y < a.bottom - 1;
            if (!in) outside += c != 0xFFFFFFFFu;
            first += c == HVWStatus::kStripeColour1;
            second += c == HVWStatus::kStripeColour2;
        }
    EXPECT_EQ(outside, 0) << "the band stays inside the area";
    const int cells = (a.Width() - 2) * (a.Height() - 2);
    // The two colours should share the inside about equally. An eighth of the cells is allowed
    // either way, since the stripes need not fit the area a whole number of times.
    EXPECT_NEAR(first, cells / 2, cells / 8);
    EXPECT_NEAR(second, cells / 2, cells / 8);
}

TEST(ModelViewTest, DisplayModeCodesAndZoomRange) {
    EXPECT_EQ(DisplayModeFromCode(MakeFourCC("Wire")), 0);
    EXPECT_EQ(DisplayModeFromCode(MakeFourCC("Bl&S")), 1);
    EXPECT_EQ(DisplayModeFromCode(MakeFourCC("Cart")), 6);
    EXPECT_EQ(DisplayModeFromCode(MakeFourCC("Cldr")), 7);
    // An unknown code gives -1 and not mode 0, which is a real mode.
    EXPECT_EQ(DisplayModeFromCode(MakeFourCC("Xxxx")), -1);
    ModelView view;
    EXPECT_EQ(view.SetZoom(500, false), 0);
    // Values on either side of the range are refused with an error, and the zoom keeps the 500
    // accepted before.
    EXPECT_NE(view.SetZoom(0.5, false), 0);
    EXPECT_NE(view.SetZoom(1001, false), 0);
    EXPECT_DOUBLE_EQ(view.zoom, 500.0);
}

} // namespace
