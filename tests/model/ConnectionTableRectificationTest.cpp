/*
 * Checks how a model trims, removes, retypes and adds hydrogens around a centre atom, and how it
 * words its progress lines. The fixture installs one hydrogen and one carbon building type, and
 * the tests set these on atoms or compare atoms with them. Removals report through a caller's
 * `lowest` index, which starts at the atom count and drops only when an atom goes. The remaining
 * tests cover reference order after a selection is rectified, and the cost of adding to a large
 * model.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/containers/ConnectionTableRectification.h"
#include "model/standins/ModelBuildingServices.h"
#include "parameters/ParameterSet.h"
#include "tests/support/Budget.h"
#include "tests/support/ScopedParameterTables.h"

namespace {

// Keeps each status text in a list instead of displaying it, so a test can count the lines and
// compare them.
class StatusModel : public TestTable {
public:
    void ShowStatusText(std::u16string_view text, Atom*, Atom*, Atom*, Atom*) override {
        // The view is copied into an owning string, so the text can still be compared after the
        // caller's buffer is gone.
        shown.emplace_back(text);
    }
    std::vector<std::u16string> shown;
};

class RectificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        CqvTblAtomType& types = tables.InstallBuildingTypes(
            {TestAtomType("H", "H", kGeometryOneLigand), TestAtomType("C", "C", kGeometryTetrahedral)},
            {{1, "H"}});
        // The entries are read back in the order they were installed above, so the two lines must
        // follow that list if it changes.
        hydrogen = types.GetEntries()[0];
        carbon = types.GetEntries()[1];
    }
    // A carbon with `count` hydrogens of the rectification type.
    Atom* Methane(int count) {
        Atom* c = model.Add("C", 1);
        c->SetAtomType(carbon);
        for (int i = 0; i < count; ++i) {
            // The carbon holds serial number 1, so the hydrogens take 2 up to count + 1.
            Atom* h = model.Add("H", i + 2);
            h->SetAtomType(hydrogen);
            model.CreateBond(c, h);
        }
        return c;
    }

    StatusModel model;
    ScopedParameterTables tables;
    AtomTypeEntry* hydrogen = nullptr;
    AtomTypeEntry* carbon = nullptr;
};

// A tetrahedral carbon has room for four ligands: 5 or 6 hydrogens are cut to 4, while 4 or 2 stay
// as they are.
TEST_F(RectificationTest, TrimRemovesOnlyTheHydrogensBeyondTheLigandCount) {
    struct Case {
        int hydrogens;
        int left;
    };
    for (const Case& c : std::vector<Case>{{5, 4}, {6, 4}, {4, 4}, {2, 2}}) {
        model.ClearAll();
        Atom* centre = Methane(c.hydrogens);
        ASSERT_EQ(CountRectifyingNeighbours(centre), c.hydrogens);
        // Starts one past the last index, so an unchanged value means nothing was removed. With 4
        // hydrogens it stays 5; with 6 it starts at 7 and must end lower.
        std::int32_t lowest = model.GetNumAtoms();
        model.TrimRectifiers(centre, lowest);
        EXPECT_EQ(centre->CountRealBonds(), c.left) << c.hydrogens;
        EXPECT_EQ(model.GetNumAtoms(), c.left + 1);
        EXPECT_TRUE(model.IsAtomAtItsIndex(centre));
        if (c.left < c.hydrogens) {
            EXPECT_LT(lowest, c.hydrogens + 1);
        } else {
            EXPECT_EQ(lowest, c.hydrogens + 1);
        }
    }
}

// The centre is atom 0, its hydrogens 1 and 2, the methyl carbon 3 and the lone pair 4. `lowest`
// therefore goes from 5 to 4 with the lone pair, and to 1 with the hydrogens.
TEST_F(RectificationTest, RemoveRectifiersAndLonePairsKeepOtherNeighbours) {
    Atom* centre = Methane(2);
    Atom* methyl = model.Add("C", 10);
    methyl->SetAtomType(carbon);
    model.CreateBond(centre, methyl);
    Atom* lonePair = model.Add("Lp", 11);
    model.CreateBond(centre, lonePair);
    std::int32_t lowest = model.GetNumAtoms();
    model.RemoveLonePairs(centre, lowest);
    EXPECT_EQ(model.GetNumAtoms(), 4);
    EXPECT_EQ(lowest, 4);
    model.RemoveRectifiers(centre, lowest);
    ASSERT_EQ(model.GetNumAtoms(), 2);
    EXPECT_EQ(centre->GetNeighbour(0), methyl);
    EXPECT_EQ(lowest, 1);
}

// Both neighbours are terminal and untyped; only the hydrogen gets a type and the flag, so the
// element decides and not the position.
TEST_F(RectificationTest, RectifyRetypesTerminalAtomsOfTheRectificationElement) {
    Atom* centre = model.Add("C", 1);
    centre->SetAtomType(carbon);
    Atom* h = model.Add("H", 2);
    model.CreateBond(centre, h);
    Atom* other = model.Add("C", 3);
    model.CreateBond(centre, other);
    model.RectifyAtom(centre);
    EXPECT_EQ(h->GetAtomType(), hydrogen);
    EXPECT_EQ(h->rectificationFlag, 1);
    EXPECT_EQ(other->GetAtomType(), nullptr);
}

// Only the centre is selected, yet one of its five hydrogens goes, leaving five atoms. Each
// reference must have a smaller index than the atom built from it, so that a single pass from the
// front can place them all.
TEST_F(RectificationTest, SelectionRectificationLeavesEveryAtomAfterItsReferences) {
    Atom* centre = Methane(5);
    centre->selectedMark = 1;
    EXPECT_EQ(model.RectifySelectedAtoms(), 0);
    EXPECT_EQ(model.GetNumAtoms(), 5);
    for (Atom* atom : model.GetAtoms()) {
        for (const Atom* reference : {atom->GetDistanceAtom(), atom->GetAngleAtom(), atom->GetDihedralAtom()})
            if (reference) EXPECT_LT(reference->GetIndex(), atom->GetIndex());
    }
}

// Without a neighbour the new atom starts the model: it has no distance reference and takes serial
// number 1. With a neighbour it is bonded to it.
TEST_F(RectificationTest, AddBondedAtomStartsAFragmentlessModelAndPlacesBondedAtoms) {
    Atom* first = nullptr;
    ASSERT_EQ(model.AddBondedAtom(nullptr, carbon, 0, true, 0, &first, nullptr), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDistanceAtom(), nullptr);
    EXPECT_EQ(first->GetSerialNumber(), 1);
    Atom* second = nullptr;
    ASSERT_EQ(model.AddBondedAtom(first, hydrogen, 0, false, 0, &second, nullptr), 0);
    EXPECT_EQ(second->GetSymbol(), "H");
    EXPECT_NE(FindBondBetween(first, second), nullptr);
    // The pointer for the new atom is optional; a caller that does not need it may pass null.
    EXPECT_EQ(model.AddBondedAtom(first, hydrogen, 0, false, 0, nullptr, nullptr), 0);
}

// Hydrogens added one by one to every carbon of a large model cost what they add: each addition marked every
// atom of the model as placed and put the marks back. The other atoms' marks are left as they were, and each
// hydrogen takes its own carbon as its distance reference.
TEST_F(RectificationTest, AddingAnAtomToALargeModelCostsWhatItAdds) {
    constexpr int kCarbons = 40000;
    std::vector<Atom*> carbons;
    for (int i = 0; i < kCarbons; ++i) {
        Atom* c = model.Add("C", i + 1);
        c->SetAtomType(carbon);
        // Lays the carbons on a flat grid, 200 to a row and 1.5 apart: number 401 stands at (1.5,
        // 3.0, 0).
        c->SetXYZ(1.5 * (i % 200), 1.5 * (i / 200), 0);
        // The marks cycle through 0, 1 and 2, so resetting them all to one value would be noticed
        // below.
        c->workMark = i % 3;
        carbons.push_back(c);
    }
    testsupport::Budget budget;
    // One pass over the model per addition would mean at least 40000 times 40000, or 1.6 billion,
    // atom visits; the limit is there to catch that growth.
    budget.cpuSeconds = 3;
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [&] {
                                         for (Atom* c : carbons) {
                                             Atom* h = nullptr;
                                             if (model.AddBondedAtom(c, hydrogen, 0, false, 1, &h, nullptr) !=
                                                     0 ||
                                                 !h || h->GetDistanceAtom() != c)
                                                 return false;
                                         }
                                         for (int i = 0; i < kCarbons; ++i)
                                             if (carbons[static_cast<std::size_t>(i)]->workMark != i % 3)
                                                 return false;
                                         return model.GetNumAtoms() == 2 * kCarbons;
                                     }),
              "ok");
}

TEST_F(RectificationTest, ProgressLinesNeedTheirStringList) {
    // The old content shows that formatting replaces the string and does not append to it.
    std::u16string text = u"old";
    // Without an iteration the line is the label and the suffix alone.
    model.FormatProgressLine(text, 0, u"RMS Error ", u"0.5");
    EXPECT_EQ(text, u"RMS Error 0.5");
    model.ReportProgress(0, u"RMS Error ", {});
    ASSERT_EQ(model.shown.size(), 1u);
    EXPECT_EQ(model.shown[0], u"RMS Error ");
    // Reporting switched off shows nothing.
    model.m_progressReport.reportOn = 0;
    model.ReportProgress(0, u"RMS Error ", {});
    model.ReportIterationEnd(3, 1, 0);
    EXPECT_EQ(model.shown.size(), 1u);
}

} // namespace
