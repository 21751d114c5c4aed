/*
 * Tests a model's lists of atoms and bonds: creating, removing and moving entries, counting,
 * marking, and the order used for output. Build takes element symbols and bonds as pairs of atom
 * indexes, and gives the atoms serials that start at 1, one above their index. A rule checked
 * after several edits is that an object's stored index equals its position in the list. Selection
 * marks, work marks and flags are fields on the atoms and bonds that the tests set and read
 * directly, next to counters on the model that must agree with them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "ModelSetTestModel.h"
#include "model/containers/ModelObjectSet.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelObject.h"

namespace {

// A comparison promises only the sign of its result, so the tests reduce it to -1, 0 or 1.
int Sign(std::int32_t value) {
    return (value > 0) - (value < 0);
}

TEST(ModelObjectSetTest, CreatedObjectsHoldTheirPositionsAndJoinBothBondLists) {
    TestTable model;
    model.Build({"C", "O", "Lp", "Du"}, {});
    Bond* real = model.CreateBond(model.GetAtom(0), model.GetAtom(1));
    Bond* toLonePair = model.CreateBond(model.GetAtom(1), model.GetAtom(2));
    Bond* toDummy = model.CreateBond(model.GetAtom(0), model.GetAtom(3));

    // A bond from an atom to itself is refused and leaves no entry behind, so the count stays at
    // three.
    EXPECT_EQ(model.CreateBond(model.GetAtom(0), model.GetAtom(0)), nullptr);
    ASSERT_EQ(model.GetNumBonds(), 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model.GetAtom(i)->GetIndex(), i);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(model.GetBond(j)->GetIndex(), j);

    struct Expect {
        Bond* bond;
        int order;
        int type;
    };
    // A bond that touches a lone pair or a dummy gets order 0 and type 16; one between ordinary
    // atoms gets order 1 and type 0.
    for (const Expect& e : {Expect{real, 1, 0}, Expect{toLonePair, 0, 16}, Expect{toDummy, 0, 16}}) {
        EXPECT_EQ(e.bond->GetStoredOrder(), e.order);
        EXPECT_EQ(e.bond->GetBondType(), e.type);
        EXPECT_NE(FindBondBetween(e.bond->GetAtom1(), e.bond->GetAtom2()), nullptr);
        EXPECT_TRUE(e.bond->GetAtom1()->AreBondParentsPending());
    }
    EXPECT_EQ(model.GetAtom(0)->GetNumBonds(), 2);
    EXPECT_EQ(model.GetAtom(1)->GetNumBonds(), 2);
    // The bond to the lone pair exists and FindBondBetween returns it, but the search for real
    // bonds passes over it.
    EXPECT_EQ(FindRealBondBetween(model.GetAtom(1), model.GetAtom(2)), nullptr);
    EXPECT_EQ(FindRealBondBetween(model.GetAtom(0), model.GetAtom(1)), real);
    EXPECT_EQ(FindCommonBond(model.GetAtom(0), model.GetAtom(1)), real);
    EXPECT_EQ(FindCommonBond(model.GetAtom(2), model.GetAtom(3)), nullptr);
}

TEST(ModelObjectSetTest, RemovingABondMovesOnlyTheLastBondIntoTheGap) {
    struct Case {
        int removed;
        // First-atom serials of the two bonds left, by position. Removing bond 0 brings the last
        // bond (3-4) to position 0 while 2-3 stays at 1, giving {3, 2}. Removing the last bond
        // moves nothing.
        std::vector<int> remainingSerialPairs;
    };
    // Bonds 0: 1-2, 1: 2-3, 2: 3-4 (serials); each remaining bond identified by its first atom's serial.
    for (const Case& c : {Case{0, {3, 2}}, Case{2, {1, 2}}, Case{1, {1, 3}}}) {
        TestTable model;
        model.Build({"C", "C", "C", "C"}, {{0, 1}, {1, 2}, {2, 3}});
        Bond* bond = model.GetBond(c.removed);
        // Both ends are fetched before the removal, so the later checks do not have to go through
        // the bond.
        Atom* a1 = bond->GetAtom1();
        Atom* a2 = bond->GetAtom2();
        // Set to a non-zero value so that the reset done by RemoveBond on both end atoms can be
        // seen.
        a1->rectificationFlag = a2->rectificationFlag = 1;
        model.RemoveBond(bond);
        ASSERT_EQ(model.GetNumBonds(), 2);
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(model.GetBond(j)->GetIndex(), j);
            EXPECT_EQ(model.GetBond(j)->GetAtom1()->GetSerialNumber(), c.remainingSerialPairs[j])
                << c.removed;
        }
        EXPECT_EQ(a1->rectificationFlag, 0);
        EXPECT_EQ(a2->rectificationFlag, 0);
        EXPECT_EQ(FindBondBetween(a1, a2), nullptr);
    }
}

TEST(ModelObjectSetTest, CountAtomsLeavesOutLonePairsDummiesAndHiddenAtoms) {
    TestTable model;
    model.Build({"C", "Lp", "Du", "H", "Lp"}, {});
    model.GetAtom(3)->GetDisplayProperties().visibility = ModelDisplayProperties::kHidden;
    struct Case {
        bool visible, lonePairs, dummies;
        int expected;
    };
    // The first flag limits the count to visible atoms, the other two let in lone pairs and
    // dummies. With all three false, C and the hidden H count, giving 2; lone pairs add two and
    // the dummy adds one. With only the first true, C alone is left.
    for (const Case& c :
         {Case{false, true, true, 5}, Case{false, false, false, 2}, Case{false, true, false, 4},
          Case{false, false, true, 3}, Case{true, true, true, 4}, Case{true, false, false, 1}})
        EXPECT_EQ(model.CountAtoms(c.visible, c.lonePairs, c.dummies), c.expected)
            << c.visible << c.lonePairs << c.dummies;
    EXPECT_FALSE(model.AllAtomsHaveVisibility(true));
    TestTable empty;
    // With no atoms there is nothing to contradict either question, so both answers are true.
    EXPECT_TRUE(empty.AllAtomsHaveVisibility(true));
    EXPECT_TRUE(empty.AllAtomsHaveVisibility(false));
}

TEST(ModelObjectSetTest, MarkAtomsFromFillsTheFirstFourSlotsAndClearSelectionMarksEmptiesThem) {
    TestTable model;
    model.Build({"C", "C", "C", "C", "C", "C"}, {{0, 1}});
    model.GetBond(0)->selectedMark = 1;
    // The counter is set by hand to match the mark on the bond; MarkAtomsFrom has to clear both.
    model.m_numBondsSelected = 1;
    model.MarkAtomsFrom(0);
    // All six atoms are marked, although only the first four get a slot.
    EXPECT_EQ(model.m_numAtomsSelected, 6);
    EXPECT_EQ(model.m_numBondsSelected, 0);
    EXPECT_EQ(model.GetBond(0)->selectedMark, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model.m_firstSelectedAtoms[i], model.GetAtom(i));
    // Marking starts afresh: only atoms 4 and 5 are selected, they fill slots 0 and 1, and the
    // later slots must not keep atoms from the previous call.
    model.MarkAtomsFrom(4);
    EXPECT_EQ(model.m_numAtomsSelected, 2);
    EXPECT_EQ(model.GetAtom(0)->selectedMark, 0);
    EXPECT_EQ(model.m_firstSelectedAtoms[1], model.GetAtom(5));
    EXPECT_EQ(model.m_firstSelectedAtoms[2], nullptr);
    model.ClearSelectionMarks();
    EXPECT_EQ(model.m_numAtomsSelected, 0);
    EXPECT_EQ(model.m_firstSelectedAtoms[0], nullptr);
}

TEST(ModelObjectSetTest, OutputOrderFollowsFragmentsThenHeavyAtomsThenHydrogensByNeighbour) {
    struct Case {
        const char* name;
        // Fills the model it is given and returns two of its atoms, so the pair is valid only as
        // long as that model.
        std::function<std::pair<Atom*, Atom*>(TestTable&)> pick;
        int expected; // sign of CompareAtomsForOutput(a, b)
    };
    const Case cases[] = {
        {"heavy before hydrogen",
         [](TestTable& m) {
             m.Build({"H", "C"}, {});
             return std::pair{m.GetAtom(1), m.GetAtom(0)};
         },
         -1},
        {"hydrogen before lone pair",
         [](TestTable& m) {
             // D ranks with the hydrogens, so it goes ahead of the lone pair even though the lone
             // pair has the lower serial.
             m.Build({"Lp", "D"}, {});
             return std::pair{m.GetAtom(0), m.GetAtom(1)};
         },
         1},
        {"hydrogens on one atom by own serial",
         [](TestTable& m) {
             // The bonds are listed in reverse, so their order cannot be what puts serial 2 ahead
             // of serial 3.
             m.Build({"C", "H", "H"}, {{0, 2}, {0, 1}});
             return std::pair{m.GetAtom(2), m.GetAtom(1)};
         },
         1},
        {"hydrogen by its heavy neighbour's serial",
         [](TestTable& m) {
             // Atom 2 hangs on the carbon with serial 2 and atom 3 on the one with serial 1. The
             // neighbour decides first, so atom 3 leads despite its higher serial.
             m.Build({"C", "C", "H", "H"}, {{1, 2}, {0, 3}});
             return std::pair{m.GetAtom(2), m.GetAtom(3)};
         },
         1},
        {"hydrogen without heavy neighbour last",
         [](TestTable& m) {
             m.Build({"C", "H", "H"}, {{0, 2}});
             return std::pair{m.GetAtom(1), m.GetAtom(2)};
         },
         1},
        {"heavy atoms by serial",
         [](TestTable& m) {
             m.Build({"O", "C"}, {});
             return std::pair{m.GetAtom(0), m.GetAtom(1)};
         },
         -1},
        {"equal serials by index",
         [](TestTable& m) {
             m.Add("C", 4);
             m.Add("N", 4);
             return std::pair{m.GetAtom(1), m.GetAtom(0)};
         },
         1},
    };
    for (const Case& c : cases) {
        TestTable model;
        auto [a, b] = c.pick(model);
        EXPECT_EQ(Sign(CompareAtomsForOutput(a, b)), c.expected) << c.name;
        // Swapping the arguments must flip the sign, or a sort using this comparison would have no
        // consistent order.
        EXPECT_EQ(Sign(CompareAtomsForOutput(b, a)), -c.expected) << c.name;
    }
}

TEST(ModelObjectSetTest, AtomsOfDifferentFragmentsAreOrderedByTheFragmentsLowestSerials) {
    TestTable model;
    model.Build({"C", "H", "C", "H"}, {{0, 1}, {2, 3}});
    model.GetAtom(0)->SetSerialNumber(5);
    model.GetAtom(1)->SetSerialNumber(6);
    model.GetAtom(2)->SetSerialNumber(2);
    model.GetAtom(3)->SetSerialNumber(3);
    ModelFragment late(nullptr, "Fragment", "1");
    ModelFragment early(nullptr, "Fragment", "2");
    late.InsertChild(model.GetAtom(0));
    late.InsertChild(model.GetAtom(1));
    early.InsertChild(model.GetAtom(2));
    early.InsertChild(model.GetAtom(3));

    EXPECT_LT(CompareAtomsForOutput(model.GetAtom(3), model.GetAtom(0)), 0); // hydrogen of fragment 2 first
    EXPECT_LT(CompareAtomsForOutput(model.GetAtom(0), model.GetAtom(1)), 0); // same fragment: later rules
    model.BuildAtomOrder();
    // The fragment holding atoms 2 and 3 has lowest serial 2, the other one 5, so its atoms come
    // first as a block. Within each block the heavy atom precedes its hydrogen.
    const int expected[] = {2, 3, 0, 1};
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(model.GetOrderedAtomIndex(p), expected[p]);

    // Undoes the InsertChild calls while both sides exist; the fragments are declared after the
    // model and are destroyed before it.
    for (int i = 0; i < 4; ++i)
        model.GetAtom(i)->GetParent()->EraseChild(model.GetAtom(i));
}

TEST(ModelObjectSetTest, ApplyFormalChargesKeepsExplicitChargesAndDerivesTheOthers) {
    TestTable model;
    model.Build({"O", "N"}, {});
    model.GetAtom(0)->SetPartialCharge(-1.0);
    model.GetAtom(1)->SetFormalCharge(1);
    // Disagrees with the explicit +1, so deriving the charge here too would turn it into -1 and
    // fail the last check.
    model.GetAtom(1)->SetPartialCharge(-1.0);
    model.ApplyFormalCharges();
    EXPECT_TRUE(model.GetAtom(0)->IsFormalChargeSet());
    EXPECT_EQ(model.GetAtom(0)->GetFormalCharge(), -1);
    EXPECT_EQ(model.GetAtom(1)->GetFormalCharge(), 1);
}

TEST(ModelObjectSetTest, MoveAtomAndOrderAfterReferencesKeepIndexesEqualToPositions) {
    TestTable model;
    model.Build({"C", "N", "O", "S"}, {});
    Atom* s = model.GetAtom(3);
    // S goes from position 3 to 1, and N and O each shift up by one.
    model.MoveAtom(s, 1, 3);
    const char* order[] = {"C", "S", "N", "O"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(model.GetAtom(i)->GetSymbol(), order[i]);
        EXPECT_EQ(model.GetAtom(i)->GetIndex(), i);
    }
    // C refers to O: one pass swaps them; a second pass finds nothing to move.
    model.GetAtom(0)->SetDistanceAtom(model.GetAtom(3));
    // An atom has to stand after the one it refers to. C at 0 refers to O at 3, so the list
    // becomes O, S, N, C. The return value tells whether anything moved.
    EXPECT_TRUE(model.OrderAfterReferences());
    EXPECT_EQ(model.GetAtom(0)->GetSymbol(), "O");
    EXPECT_EQ(model.GetAtom(3)->GetSymbol(), "C");
    EXPECT_FALSE(model.OrderAfterReferences());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model.GetAtom(i)->GetIndex(), i);
}

TEST(ModelObjectSetTest, MarkConnectedAtomsFloodsFromPassingAtomsOverAcceptedBonds) {
    TestTable model;
    model.Build({"C", "C", "C", "O", "O"}, {{0, 1}, {1, 2}, {3, 4}});
    class FirstAtomF : public FilterTemplate<Atom> {
    public:
        bool Test(Atom* atom) const override { return atom->GetIndex() == 0; }
    } first;
    TrueF<Bond> anyBond;
    // The flood starts at atom 0 and reaches 1 and 2 over their bonds. Atoms 3 and 4 are bonded
    // only to each other, so no mark gets to them even though every bond is accepted.
    model.MarkConnectedAtoms(first, anyBond);
    const int expected[] = {1, 1, 1, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(model.GetAtom(i)->workMark, expected[i]) << i;

    std::vector<std::int32_t> saved;
    model.SaveAtomMarks(saved);
    model.ClearAtomMarks();
    EXPECT_EQ(model.GetAtom(0)->workMark, 0);
    // Restoring uses up the saved marks: the vector is empty afterwards and cannot serve a second
    // restore.
    model.RestoreAtomMarks(saved);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(model.GetAtom(2)->workMark, 1);
}

TEST(ModelObjectSetTest, CheckBondReportsOnlyAtomsOutsideTheList) {
    TestTable model;
    model.Build({"C"}, {});
    std::ostringstream out;
    model.CheckBond(out, &model, 7, model.GetAtom(0), " x");
    EXPECT_TRUE(out.str().empty());
    Atom stray;
    model.CheckBond(out, &model, 7, &stray, " first");
    const std::string line = out.str();
    // Addresses differ between runs, so only the fixed parts of the line are compared.
    EXPECT_EQ(line.rfind("Problem: Atom 7 0x", 0), 0u) << line;
    EXPECT_NE(line.find(" has a dangling cord. first 0x"), std::string::npos) << line;
    EXPECT_EQ(line.back(), '\n');
}

TEST(ModelObjectSetTest, SerialAndIndexHelpers) {
    TestTable model;
    model.Build({"C", "C", "C"}, {});
    model.GetAtom(0)->SetSerialNumber(9);
    model.GetAtom(2)->SetSerialNumber(2);
    // Serials by index are 9, 2 and 2, so a sort by serial would not put atom 0 first as the index
    // order does.
    Atom* atoms[] = {model.GetAtom(2), model.GetAtom(0), model.GetAtom(1)};
    SortAtomsByIndex(atoms, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(atoms[i], model.GetAtom(i));
    EXPECT_TRUE(AtomSerialLess(model.GetAtom(1), model.GetAtom(0)));
    model.GetAtom(1)->SetSerialNumber(2);
    EXPECT_TRUE(AtomSerialLess(model.GetAtom(1), model.GetAtom(2))); // equal serials: by index
    // Without references each of the three atoms is a root of its own. Once atoms 1 and 2 refer to
    // atom 0, a single root is left.
    EXPECT_FALSE(IsSingleZMatrixTree(model));
    model.GetAtom(1)->SetDistanceAtom(model.GetAtom(0));
    model.GetAtom(2)->SetDistanceAtom(model.GetAtom(0));
    EXPECT_TRUE(IsSingleZMatrixTree(model));
}

} // namespace
