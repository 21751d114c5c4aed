#include "model/containers/SelectionDeletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "compat/ui/HeadlessBackend.h"
#include "model/building/AtomTypeSetter.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/standins/ModelPerception.h"
#include "platform/ErrorCodes.h"
#include "tests/support/ScopedParameterTables.h"

namespace {

// Ethane-like C1-C2 with one hydrogen and one lone pair on C2, plus a separate water molecule.
//   0 C1   1 C2   2 H(C2)   3 Lp(C2)   4 O   5 H(O)   6 H(O)
struct TwoMolecules {
    explicit TwoMolecules(ViewableModel& m) : model(m) {
        const char* symbols[] = {"C", "C", "H", "Lp", "O", "H", "H"};
        for (int i = 0; i < 7; ++i) {
            Atom* atom = model.CreateAtom();
            atom->SetSymbol(symbols[i]);
            atom->SetXYZ(i, 0, 0);
            atom->SetSerialNumber(i + 1);
            atoms.push_back(atom);
        }
        const int pairs[][2] = {{0, 1}, {1, 2}, {1, 3}, {4, 5}, {4, 6}};
        for (auto& p : pairs)
            model.CreateBond(atoms[p[0]], atoms[p[1]]);
        ModelGroupHierarchy* h = model.GetGroupHierarchy();
        h->MarkFragmentsDirty();
        h->UpdateFragments();
        h->UpdateBondParents();
    }
    void Select(std::initializer_list<int> indexes) {
        for (int i : indexes)
            model.SelectAtom(atoms[i], true);
    }
    bool Has(int i) const {
        const auto& list = model.GetAtoms();
        return std::find(list.begin(), list.end(), atoms[i]) != list.end();
    }
    ViewableModel& model;
    std::vector<Atom*> atoms;
};

std::int32_t CountFragments(ViewableModel& model) {
    return model.GetGroupHierarchy()->CountFragments();
}

// The rule typer as the control installs it, reduced to keeping the atoms' present types.
std::vector<const AtomTypeEntry*> KeepPresentTypes(ModelObjectSet& set, bool) {
    std::vector<const AtomTypeEntry*> types;
    for (const Atom* atom : set.GetAtoms())
        types.push_back(atom->GetAtomType());
    return types;
}

class SelectionDeletionTest : public ::testing::Test {
protected:
    void SetUp() override {
        compat::ui::Headless().Reset();
        ResetStoredError();
        tables.InstallBuildingTypes({TestAtomType("C", "C", kGeometryTetrahedral)});
        ResetAtomTypeIndex();
        SetModelAtomTyping(KeepPresentTypes);
    }
    void TearDown() override {
        SetModelAtomTyping(nullptr);
        ResetAtomTypeIndex();
    }
    ScopedParameterTables tables;
};

TEST_F(SelectionDeletionTest, RemovesAtomsBondsGroupsAndFragmentsAndOneUndoBringsThemBack) {
    ViewableModel model;
    TwoMolecules m(model);
    ASSERT_EQ(CountFragments(model), 2);
    ModelFragment* water = m.atoms[4]->GetFragment();
    ASSERT_NE(water, nullptr);
    // A residue group inside the water fragment that loses all its members.
    auto* residue = new ModelGroup(model.GetGroupHierarchy(), nullptr, "HOH", "7");
    water->InsertChild(residue);
    for (int i : {4, 5, 6}) {
        water->EraseChild(m.atoms[i]);
        residue->InsertChild(m.atoms[i]);
    }
    const std::set<Atom*> before(model.GetAtoms().begin(), model.GetAtoms().end());
    const std::set<Bond*> bondsBefore(model.GetBonds().begin(), model.GetBonds().end());

    m.Select({1, 4}); // C2 and the water oxygen: their hydrogens and lone pair go with them
    ASSERT_EQ(RemoveStructure(model), 0);

    ASSERT_EQ(model.GetNumAtoms(), 1);
    EXPECT_EQ(model.GetAtom(0), m.atoms[0]);
    EXPECT_EQ(model.GetNumBonds(), 0);
    EXPECT_EQ(CountFragments(model), 1);
    EXPECT_EQ(residue->GetParent(), nullptr); // the emptied residue group left the tree
    EXPECT_EQ(m.atoms[0]->selectedMark, 0);   // marks are cleared at the end
    EXPECT_EQ(model.GetUndoSystem().GetUndoCount(), 1u);
    EXPECT_EQ(model.GetUndoSystem().GetUndoName(), "Remove structure");

    model.GetUndoSystem().Undo(1);
    EXPECT_EQ(std::set<Atom*>(model.GetAtoms().begin(), model.GetAtoms().end()), before);
    EXPECT_EQ(std::set<Bond*>(model.GetBonds().begin(), model.GetBonds().end()), bondsBefore);
    EXPECT_EQ(m.atoms[1]->GetNumBonds(), 3);
    EXPECT_EQ(CountFragments(model), 2);
    EXPECT_EQ(m.atoms[5]->GetParent(), residue);
    EXPECT_EQ(residue->GetParent(), m.atoms[4]->GetFragment());

    model.GetUndoSystem().Redo(1);
    EXPECT_EQ(model.GetNumAtoms(), 1);
    EXPECT_EQ(model.GetNumBonds(), 0);
}

TEST_F(SelectionDeletionTest, BuildingOptionsDecideWhichNeighboursGo) {
    struct Case {
        const char* name;
        bool rectify;
        bool cleanup;
        bool hydrogenIsRectifier;
        std::vector<int> survivors;
        int bonds;
    };
    const std::vector<Case> cases = {
        // With automatic rectification the hydrogen and the lone pair go with C2.
        {"rectify", true, false, false, {0, 4, 5, 6}, 2},
        {"rectify and cleanup", true, true, false, {0, 4, 5, 6}, 2},
        // Cleanup alone cuts the bonds but deletes only the selected atom.
        {"cleanup only", false, true, false, {0, 2, 3, 4, 5, 6}, 2},
        // Neither option: only the selected atom and its bonds.
        {"neither", false, false, false, {0, 2, 3, 4, 5, 6}, 2},
        {"neither, rectifying hydrogen", false, false, true, {0, 2, 3, 4, 5, 6}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewableModel model;
        model.GetBuildingOptionsRecord().autoRectify = c.rectify;
        model.GetBuildingOptionsRecord().autoCleanup = c.cleanup;
        TwoMolecules m(model);
        if (c.hydrogenIsRectifier) m.atoms[2]->rectificationFlag = 1;
        m.Select({1});
        ASSERT_EQ(RemoveStructure(model), 0);
        std::vector<int> survivors;
        for (int i = 0; i < 7; ++i)
            if (m.Has(i)) survivors.push_back(i);
        EXPECT_EQ(survivors, c.survivors);
        EXPECT_EQ(model.GetNumBonds(), c.bonds);
        model.GetUndoSystem().Undo(1);
        EXPECT_EQ(model.GetNumAtoms(), 7);
        EXPECT_EQ(model.GetNumBonds(), 5);
    }
}

TEST_F(SelectionDeletionTest, CutNeighbourWithUnitChargeLosesChargeAndTypeUndoably) {
    ViewableModel model;
    TwoMolecules m(model);
    m.atoms[0]->SetPartialCharge(1.0);
    m.Select({1});
    ASSERT_EQ(RemoveStructure(model), 0);
    EXPECT_DOUBLE_EQ(m.atoms[0]->GetPartialCharge(), 0.0);
    EXPECT_EQ(m.atoms[0]->GetAtomType(), nullptr);
    model.GetUndoSystem().Undo(1);
    EXPECT_DOUBLE_EQ(m.atoms[0]->GetPartialCharge(), 1.0);
}

TEST_F(SelectionDeletionTest, MultipleBondToTheSelectionAsksForPerception) {
    ViewableModel model;
    // Without the options the bonds to the selection are still there when the model looks for them.
    model.GetBuildingOptionsRecord().autoRectify = 0;
    model.GetBuildingOptionsRecord().autoCleanup = 0;
    TwoMolecules m(model);
    model.GetBond(0)->SetOrder(2);
    model.m_perceptionNeeded = false;
    m.Select({1});
    model.SyncSelectionMarks(true);
    // Perception itself runs when the model is next refreshed; the flag survives the deletion.
    ASSERT_EQ(DeleteSelectedAtoms(model), 0);
    EXPECT_TRUE(model.m_perceptionNeeded);
}

TEST_F(SelectionDeletionTest, NothingSelectedFailsAndChangesNothing) {
    ViewableModel model;
    TwoMolecules m(model);
    EXPECT_EQ(RemoveStructure(model), kErrStored);
    EXPECT_EQ(model.GetNumAtoms(), 7);
    EXPECT_EQ(model.GetNumBonds(), 5);
}

} // namespace
