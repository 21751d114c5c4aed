/*
 * Checks the bookkeeping a connection table does around its atoms and bonds: the pool of free
 * serial numbers, what a removal takes along, bond orders, colours, and the output and build
 * orders. Most tests build a small model from symbols and index pairs, where atom i gets serial
 * number i + 1, then make one edit and read the results. Some derived data is only dropped or
 * flagged by an edit and needs a further call to be renewed, as with the atom order. The last test
 * also sets a failure reporter shared by all models and has to put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/geometry/RingPerception.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "parameters/ParameterSet.h"
#include "tests/support/ScopedParameterTables.h"

namespace {

// Stands in for the model's group hierarchy and counts the requests to mark fragments dirty,
// without doing any marking.
class CountingHierarchy : public ModelGroupHierarchy {
public:
    CountingHierarchy() : ModelGroupHierarchy(nullptr) {}
    void MarkFragmentsDirty() override { ++marks; }
    int marks = 0;
};

// Each axis is compared to within a few units in the last place, so this suits results of simple
// arithmetic, not of long calculations.
void ExpectAt(const Point3D& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

TEST(ConnectionTableTest, ReleasedSerialNumbersAreReusedFirst) {
    TestTable model;
    model.Build({"C", "C", "C", "C", "C"}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    // Five atoms use 1 to 5, so the pool comes out empty and the bound is one past the largest
    // number.
    model.RebuildFreeSerialNumbers();
    EXPECT_TRUE(model.HasNoFreeSerialNumbers());
    EXPECT_EQ(model.GetSerialUpperBound(), 6);

    model.RemoveAtom(model.GetAtom(2)); // serial 3
    EXPECT_TRUE(model.IsSerialNumberFree(3));
    // Asking for a number also takes it out of the pool, which is why the pool is empty on the
    // next line.
    EXPECT_EQ(model.NextSerialNumber(), 3);
    EXPECT_TRUE(model.HasNoFreeSerialNumbers());
    // An empty pool gives the atom count (the new atom already counted).
    EXPECT_EQ(model.NextSerialNumber(), 4);

    // An atom added with a number in the pool takes it out; one not in the pool keeps its number.
    model.ReleaseSerialNumber(7);
    // 7 and 8 enter the pool directly, without an atom having carried them.
    model.ReleaseSerialNumber(8);
    Atom* seven = model.Add("O", 7);
    EXPECT_EQ(seven->GetSerialNumber(), 7);
    EXPECT_FALSE(model.IsSerialNumberFree(7));
    EXPECT_TRUE(model.IsSerialNumberFree(8));
    model.Add("O", 2); // duplicate of an existing number: kept
    // Only 8 is left: 7 went to the first oxygen, and the duplicate 2 was never in the pool.
    EXPECT_EQ(model.CountFreeSerialNumbers(), 1);
}

TEST(ConnectionTableTest, RebuildingThePoolFillsTheGapsUpToTheLargestSerial) {
    TestTable model;
    model.Add("C", 2);
    model.Add("C", 6);
    model.Add("C", -1);
    model.Add("C", 6);
    model.Add("C", 2000000000); // a huge number from a file costs no memory
    model.RebuildFreeSerialNumbers();
    EXPECT_EQ(model.GetSerialUpperBound(), 2000000001);
    // Of the numbers 1 to 2000000000 only 2, 6 and 2000000000 are in use; the second 6 and the -1
    // take nothing more away.
    EXPECT_EQ(model.CountFreeSerialNumbers(), 2000000000 - 3);
    for (int n : {1, 3, 4, 5, 7, 1999999999})
        EXPECT_TRUE(model.IsSerialNumberFree(n)) << n;
    // Zero lies below the range and 2000000001 is the bound itself, so neither counts as free even
    // though no atom carries it.
    for (int n : {0, 2, 6, 2000000000, 2000000001})
        EXPECT_FALSE(model.IsSerialNumberFree(n)) << n;
    // The smallest free number comes first. 2 is in use, so 3 follows 1, and the released 1 comes
    // back ahead of 4.
    EXPECT_EQ(model.NextSerialNumber(), 1);
    EXPECT_EQ(model.NextSerialNumber(), 3);
    model.ReleaseSerialNumber(1);
    EXPECT_EQ(model.NextSerialNumber(), 1);
}

// The pool holds every number from 1 below the bound that no atom carries, whatever the numbers' spread:
// repeated (as the models of one file repeat theirs), unsorted, with gaps, zero and negative ones skipped.
TEST(ConnectionTableTest, ThePoolIsEveryUnusedNumberBelowTheBound) {
    const std::vector<std::vector<int>> cases = {
        {3, 1, 2, 3, 1, 2, 3, 1, 2},
        {9, 4, 0, -5, 4, 12, 1, 30},
        {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
        {-1, -2, 0},
        {1, 500, 2, 499},
    };
    for (const std::vector<int>& serials : cases) {
        TestTable model;
        for (int serial : serials)
            model.Add("C", serial);
        model.RebuildFreeSerialNumbers();
        // The bound is never below the atom count plus one. Twenty atoms numbered 7 give 21, not
        // 8, and {-1, -2, 0} gives 4 with 1, 2 and 3 free.
        int upper = static_cast<int>(serials.size()) + 1;
        for (int serial : serials)
            upper = std::max(upper, serial + 1);
        EXPECT_EQ(model.GetSerialUpperBound(), upper);
        std::int64_t free = 0;
        // Runs a little past both ends, so numbers outside the pool's range are checked as well.
        for (int n = -2; n <= upper + 2; ++n) {
            const bool expected =
                n >= 1 && n < upper && std::find(serials.begin(), serials.end(), n) == serials.end();
            EXPECT_EQ(model.IsSerialNumberFree(n), expected) << n << " of case " << serials.size();
            free += expected;
        }
        EXPECT_EQ(model.CountFreeSerialNumbers(), free);
    }
}

TEST(ConnectionTableTest, RemovingTheOnlyAtomEmptiesTheModel) {
    TestTable model;
    model.Build({"C"}, {});
    // Built beforehand so that the removal has an existing order to deal with.
    model.BuildAtomOrder();
    model.RemoveAtom(model.GetAtom(0));
    EXPECT_EQ(model.GetNumAtoms(), 0);
    EXPECT_TRUE(model.IsSerialNumberFree(1));
    model.EnsureAtomOrder();
    // An empty model can have an order too, so having one must not be judged by whether it lists
    // any atoms.
    EXPECT_TRUE(model.HasAtomOrder());
}

TEST(ConnectionTableTest, RemovingAnAtomTakesItsBondsReferencesSlotsAndMeasurementsAlong) {
    for (int removed : {1, 3}) { // an inner atom, and the last atom of the list
        TestTable model;
        model.Build({"C", "N", "O", "S"}, {{0, 1}, {1, 2}, {2, 3}});
        Atom* gone = model.GetAtom(removed);
        Atom* keep = model.GetAtom(0);
        // Every remaining atom refers to the doomed one in all three slots, so a slot that was
        // missed would show up as a non-null pointer.
        for (int i = 0; i < 4; ++i) {
            Atom* atom = model.GetAtom(i);
            if (atom == gone) continue;
            atom->SetDistanceAtom(gone);
            atom->SetAngleAtom(gone);
            atom->SetDihedralAtom(gone);
        }
        gone->selectedMark = 1;
        keep->selectedMark = 1;
        // The count and the slots are set by hand and must agree with the two marks above. The
        // doomed atom takes the first slot, so the survivor has to move down into it.
        model.m_numAtomsSelected = 2;
        model.m_firstSelectedAtoms[0] = gone;
        model.m_firstSelectedAtoms[1] = keep;
        // The first measurement names the doomed atom and must go; the second, with value 2.5,
        // names two survivors in both cases.
        model.m_measurements.records.push_back({{keep, gone}, 1.5, -1.0, true});
        model.m_measurements.records.push_back({{keep, model.GetAtom(2)}, 2.5, -1.0, true});
        // Read before the removal, because afterwards the atom no longer has a place in the list.
        const std::int32_t gonePosition = gone->GetIndex();
        Atom* last = model.GetAtom(3);

        model.RemoveAtom(gone);

        ASSERT_EQ(model.GetNumAtoms(), 3) << removed;
        for (int i = 0; i < 3; ++i) {
            Atom* atom = model.GetAtom(i);
            EXPECT_EQ(atom->GetIndex(), i);
            EXPECT_EQ(atom->GetDistanceAtom(), nullptr);
            EXPECT_EQ(atom->GetAngleAtom(), nullptr);
            EXPECT_EQ(atom->GetDihedralAtom(), nullptr);
            for (int b = 0; b < atom->GetNumBonds(); ++b)
                EXPECT_NE(atom->GetBond(b)->GetOtherAtom(atom)->GetSymbol(), removed == 1 ? "N" : "S");
        }
        if (removed != 3) {
            EXPECT_EQ(model.GetAtom(gonePosition), last); // the last atom fills the gap
        }
        // The nitrogen carries two of the three bonds, which leaves one; the sulphur at the end
        // carries one, which leaves two.
        EXPECT_EQ(model.GetNumBonds(), removed == 1 ? 1 : 2);
        EXPECT_EQ(model.m_numAtomsSelected, 1);
        EXPECT_EQ(model.m_firstSelectedAtoms[0], keep);
        EXPECT_EQ(model.m_firstSelectedAtoms[1], nullptr);
        ASSERT_EQ(model.m_measurements.records.size(), 1u);
        EXPECT_EQ(model.m_measurements.records[0].value, 2.5);
        EXPECT_TRUE(model.IsSerialNumberFree(removed + 1));
    }
}

// Taking out an atom with two or more bonds may split its fragment, so the fragments are marked.
// The test goes by the number of bonds: ring atom 0 counts although its neighbours stay joined. A
// terminal atom cannot split anything.
TEST(ConnectionTableTest, RemovingAnAtomWithSeveralBondsMarksFragmentsDirtyRingAtomsToo) {
    struct Case {
        const char* name;
        int removed;
        bool fragmentsDirty;
        bool ringsDirty;
    };
    // Cyclopropane 0-1-2 with a tail 2-3-4.
    const Case cases[] = {
        {"ring atom with two bonds", 0, true, true},
        {"chain atom with two bonds", 3, true, false},
        {"terminal atom", 4, false, false},
    };
    for (const Case& c : cases) {
        TestTable model;
        CountingHierarchy hierarchy;
        model.hierarchy = &hierarchy;
        model.Build({"C", "C", "C", "C", "C"}, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}});
        // Marking and then perceiving leaves the ring flag cleared, so a flag found set afterwards
        // can only come from the removal.
        MarkRingsDirty(model);
        PerceiveRingAtoms(model);
        ASSERT_FALSE(model.m_ringsDirty);
        model.RemoveAtom(model.GetAtom(c.removed));
        EXPECT_EQ(hierarchy.marks > 0, c.fragmentsDirty) << c.name;
        EXPECT_EQ(model.m_ringsDirty, c.ringsDirty) << c.name;
        // The hierarchy is declared after the model and so destroyed before it; detaching it keeps
        // the model from holding a pointer to a dead object.
        model.hierarchy = nullptr;
    }
}

TEST(ConnectionTableTest, AtomNamesCarrySerialNumbersOfTheSourceAtom) {
    TestTable model;
    model.Add("C", 12);
    model.Add("Lb", 5);
    Atom* hydrogen = model.Add("H", 30);
    EXPECT_EQ(model.GetAtomName(0), "C(12)");
    EXPECT_EQ(model.GetAtomLabel(2), "H(30)");
    // The number in the name now comes from the source atom, while the symbol stays the atom's
    // own: H(30) becomes H(5).
    hydrogen->sourceAtom = model.GetAtom(1);
    EXPECT_EQ(model.GetAtomName(2), "H(5)");
}

TEST(ConnectionTableTest, BondOrderValuesAndCodes) {
    TestTable model;
    model.Build({"C", "C"}, {{0, 1}});
    Bond* bond = model.GetBond(0);
    // Indexed by bond type code, 0 to 17. The last two codes give 0.0, as does any code tried
    // outside the table.
    const double values[18] = {1.0,  2.0, 1.9, 1.9, 1.5, 1.475, 1.45, 1.2, 1.8,
                               1.15, 1.8, 1.1, 1.8, 2.0, 3.0,   1.5,  0.0, 0.0};
    for (int code = 0; code < 18; ++code) {
        bond->SetBondType(code);
        EXPECT_DOUBLE_EQ(model.GetBondOrderValue(bond), values[code]) << code;
    }
    for (int code : {-1, 18, 1000}) {
        bond->SetBondType(code);
        EXPECT_EQ(model.GetBondOrderValue(bond), 0.0);
    }

    struct Case {
        int type;
        int storedOrder;
        bool delocalizedShown;
        int expected;
    };
    // Type 15 gives 4 while delocalized systems are shown and otherwise falls back on the stored
    // order, with 1 for a stored 0. The other types here follow the stored order even with the
    // display on, and a stored 5 gives 0.
    const Case cases[] = {{15, 2, true, 4}, {15, 2, false, 2}, {15, 0, false, 1}, {0, 1, true, 1},
                          {13, 2, true, 2}, {14, 3, true, 3},  {16, 0, true, 1},  {0, 5, true, 0}};
    for (const Case& c : cases) {
        bond->SetBondType(c.type);
        bond->SetStoredOrder(c.storedOrder);
        model.m_displaySettings.displayDelocalizedSystems = c.delocalizedShown ? 1 : 0;
        EXPECT_EQ(model.GetBondOrderCode(bond), c.expected) << c.type << "/" << c.storedOrder;
    }
    EXPECT_EQ(model.GetBondOrderCode(nullptr), 0);
}

TEST(ConnectionTableTest, AtomTypeColoursRunWhenForcedOrFlagged) {
    ScopedParameterTables tables;
    tables.InstallElements({{"C", "0.77", "#102030", "6"}});
    TestTable model;
    model.Build({"C", "Xx"}, {});
    model.UpdateAtomTypeColors(false);
    // Neither forced nor flagged, the call leaves the colour at zero.
    EXPECT_EQ(model.GetAtom(1)->elementColor, (RGBBytes{0, 0, 0}));

    model.UpdateAtomTypeColors(true);
    EXPECT_EQ(model.GetAtom(0)->elementColor, (RGBBytes{0x10, 0x20, 0x30}));
    // An element without a table entry gets mid grey, and below its radius is worked out as if the
    // table gave 1.
    EXPECT_EQ(model.GetAtom(1)->elementColor, (RGBBytes{127, 127, 127}));
    EXPECT_DOUBLE_EQ(model.GetAtomRadius(model.GetAtom(0)), 0.77 * 1.72430698);
    EXPECT_DOUBLE_EQ(model.GetAtomRadius(model.GetAtom(1)), 1.72430698);

    // Blanked again, so that the grey seen below must come from the flagged run.
    model.GetAtom(1)->elementColor = RGBBytes{};
    model.m_stateFlags |= ConnectionTable::kRecolourFlag;
    model.UpdateAtomTypeColors(false);
    EXPECT_EQ(model.GetAtom(1)->elementColor, (RGBBytes{127, 127, 127}));
    // The run clears the flag, so one request recolours once.
    EXPECT_EQ(model.m_stateFlags & ConnectionTable::kRecolourFlag, 0);
}

TEST(ConnectionTableTest, OutputOrderArraysAreInversePermutationsAndFollowEdits) {
    TestTable model;
    // Hydrogen 0 hangs on carbon 1 and hydrogen 2 on oxygen 3, so the hydrogens follow in the
    // order 0, 2.
    model.Build({"H", "C", "H", "O"}, {{1, 0}, {3, 2}});
    model.EnsureAtomOrder();
    const int expected[] = {1, 3, 0, 2}; // heavy atoms by serial, then hydrogens by their neighbours
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(model.GetOrderedAtomIndex(p), expected[p]);
        // Output position and atom index are looked up in opposite directions and must lead back
        // to each other.
        EXPECT_EQ(model.GetOutputPosition(model.GetOrderedAtomIndex(p)), p);
    }
    model.Add("N", 5);
    EXPECT_FALSE(model.HasAtomOrder());
    model.EnsureAtomOrder();
    // The nitrogen has the largest heavy-atom serial number, so it comes after C and O but before
    // the hydrogens, at position 2.
    EXPECT_EQ(model.GetOrderedAtomIndex(2), 4);
}

TEST(ConnectionTableTest, BuildOrderPlacesAtomsAfterTheirReferencesAndCyclesLast) {
    TestTable model;
    model.Build({"C", "N", "O", "S", "P"}, {});
    Atom* c = model.GetAtom(0);
    Atom* n = model.GetAtom(1);
    Atom* o = model.GetAtom(2);
    Atom* s = model.GetAtom(3);
    Atom* p = model.GetAtom(4);
    c->SetDistanceAtom(o); // C is built from O
    n->SetDistanceAtom(s); // N and S refer to each other: a cycle
    s->SetDistanceAtom(n);
    model.SortAtomsInBuildOrder(0);
    // O and P depend on nothing and come first in their old order, then C once O is placed. N and
    // S wait for each other, so they are put at the end in their old order instead of being
    // dropped.
    const Atom* expected[] = {o, p, c, n, s};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(model.GetAtom(i), expected[i]) << i;
        EXPECT_EQ(model.GetAtom(i)->GetIndex(), i);
    }
}

TEST(ConnectionTableTest, SmallHelpers) {
    // Red sits in the lowest byte and blue in the third. 0.5 times 255 is 127.5, which is cut to
    // 0x7F; rounding up would give 0x80.
    EXPECT_EQ(FloatColorToColorRef(1.0f, 0.5f, 0.0f), 0x00007FFFu);
    EXPECT_EQ(FloatColorToColorRef(0.0f, 0.0f, 1.0f), 0x00FF0000u);

    TestTable model;
    model.Build({"C", "C"}, {});
    model.GetAtom(1)->SetXYZ(1.0, 2.0, 3.0);
    // The offset is subtracted, not added: (1, 2, 3) becomes (0, 1, 2).
    model.OffsetAtoms(Point3D(1.0, 1.0, 1.0));
    ExpectAt(model.GetAtom(1)->GetXYZ(), 0.0, 1.0, 2.0);
    ExpectAt(model.GetAtom(0)->GetXYZ(), -1.0, -1.0, -1.0);

    EXPECT_EQ(AtomIndexedValue({4, 5}, model.GetAtom(1)), 5);
    EXPECT_TRUE(model.IsAtomAtItsIndex(model.GetAtom(1)));
    Atom outside;
    EXPECT_FALSE(model.IsAtomAtItsIndex(&outside));
    EXPECT_FALSE(model.ImportMkMolecule(nullptr, 0, 0, false));

    model.SetAtomVisible(model.GetAtom(0), false);
    EXPECT_EQ(model.GetAtom(0)->GetDisplayProperties().visibility, ModelDisplayProperties::kHidden);
    model.ShowAllAtoms();
    // Showing all atoms sets them back to following their parent, not to an explicit visible
    // state.
    EXPECT_EQ(model.GetAtom(0)->GetDisplayProperties().visibility, ModelDisplayProperties::kAsParent);

    // Without the chemistry core's perception installed, perceiving fails loudly: reported once by its text,
    // and the model stays marked for a later perception.
    static std::vector<std::string> reports;
    // The list is static so that the lambda can reach it without a capture, and it keeps its
    // content when the test is repeated in one process.
    reports.clear();
    SetTableFailureReporter([](const std::string& message) { reports.push_back(message); });
    model.FinishEdit(true);
    EXPECT_TRUE(model.m_perceptionNeeded);
    EXPECT_EQ(model.PerceiveModel(), 0);
    // The second call repeats the same failure and must not add a second report.
    EXPECT_EQ(model.PerceiveModel(), 0);
    EXPECT_TRUE(model.m_perceptionNeeded);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("perception"), std::string::npos) << reports[0];
    // The direct call throws, whereas PerceiveModel above reports the failure and returns 0.
    EXPECT_THROW(model.Perceive(nullptr), std::logic_error);
    // The reporter and the memory of reported failures outlive this model, so both are reset for
    // the tests that follow.
    SetTableFailureReporter(nullptr);
    ForgetReportedTableFailures();
}

} // namespace
