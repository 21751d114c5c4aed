/*
 * Checks ring marking and the ring queries on small hand-written molecules. A table describes each
 * molecule as atoms, bonds and expected marks; a helper turns one entry into a model and runs
 * perception on it. One test compares the marks of each entry, another follows the dirty flag that
 * decides whether perception recomputes anything, and the rest run queries on marked models. These
 * pick their molecules from the table by position, so its order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/geometry/RingPerception.h"

namespace {

// One molecule with its expected marks. The numbers in bonds are positions in symbols, and
// ringStates and ringSizes hold one value per atom in that order.
struct RingFixture {
    const char* name;
    std::vector<const char*> symbols;
    std::vector<std::pair<int, int>> bonds;
    // In these fixtures 2 stands on atoms with three marked neighbours, such as 4 and 5 in
    // naphthalene, and 0 on atoms that are neither in a ring nor between two.
    std::vector<int> ringStates;
    // 9 need not mean a nine-membered ring: the ten-membered ring expects it, and so do the chain
    // atoms between two rings.
    std::vector<int> ringSizes;
    // A bond between two marked atoms can be missing here: 2-3, 3-4 and 4-5 join the two rings but
    // lie in neither.
    std::vector<int> flaggedBonds; // indexes into `bonds`
};

// The model must be empty, because bonds find their atoms by index from 0.
void BuildFixture(TestTable& model, const RingFixture& f) {
    std::int32_t serial = 1;
    for (const char* symbol : f.symbols)
        model.Add(symbol, serial++);
    for (auto [a, b] : f.bonds)
        model.CreateBond(model.GetAtom(a), model.GetAtom(b));
    // Without this the next call would leave a new model unmarked.
    MarkRingsDirty(model);
    PerceiveRingAtoms(model);
}

// Add new entries at the end: later tests use positions 1 to 4.
std::vector<RingFixture> Fixtures() {
    return {
        {"benzene with a hydrogen",
         {"C", "C", "C", "C", "C", "C", "H"},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {0, 6}},
         {1, 1, 1, 1, 1, 1, 0},
         {6, 6, 6, 6, 6, 6, 0},
         {0, 1, 2, 3, 4, 5}},
        {"naphthalene",
         {"C", "C", "C", "C", "C", "C", "C", "C", "C", "C"},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {4, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 5}},
         {1, 1, 1, 1, 2, 2, 1, 1, 1, 1},
         {6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"cyclohexane",
         {"C", "C", "C", "C", "C", "C"},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}},
         {1, 1, 1, 1, 1, 1},
         {6, 6, 6, 6, 6, 6},
         {0, 1, 2, 3, 4, 5}},
        {"chain", {"C", "C", "C", "C"}, {{0, 1}, {1, 2}, {2, 3}}, {0, 0, 0, 0}, {0, 0, 0, 0}, {}},
        {"two rings joined by a two-atom chain",
         {"C", "C", "C", "C", "C", "C", "C", "C"},
         {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 5}},
         {1, 1, 2, 1, 1, 2, 1, 1},
         {3, 3, 3, 9, 9, 3, 3, 3},
         {0, 1, 2, 6, 7, 8}},
        {"ten-membered ring",
         {"C", "C", "C", "C", "C", "C", "C", "C", "C", "C"},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 0}},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"atom on a lone pair beside a ring",
         {"C", "C", "C", "N", "Lp"},
         {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}},
         {1, 1, 1, 0, 0},
         {3, 3, 3, 0, 0},
         {0, 1, 2}},
    };
}

TEST(RingPerceptionTest, MarksOnSmallFixtures) {
    for (const RingFixture& f : Fixtures()) {
        TestTable model;
        BuildFixture(model, f);
        EXPECT_FALSE(model.m_ringsDirty) << f.name;
        for (std::size_t i = 0; i < f.symbols.size(); ++i) {
            Atom* atom = model.GetAtom(static_cast<std::int32_t>(i));
            EXPECT_EQ(atom->GetRingState(), f.ringStates[i]) << f.name << " atom " << i;
            EXPECT_EQ(atom->GetRingSize(), f.ringSizes[i]) << f.name << " atom " << i;
            EXPECT_EQ(atom->workMark, 0) << f.name;
        }
        for (std::size_t j = 0; j < f.bonds.size(); ++j) {
            const bool flagged = std::find(f.flaggedBonds.begin(), f.flaggedBonds.end(),
                                           static_cast<int>(j)) != f.flaggedBonds.end();
            Bond* bond = FindBondBetween(model.GetAtom(f.bonds[j].first), model.GetAtom(f.bonds[j].second));
            // Stops the test here, since the next line dereferences the pointer.
            ASSERT_NE(bond, nullptr) << f.name; // every bond is back in its atoms' lists
            EXPECT_EQ(bond->ringFlag != 0, flagged) << f.name << " bond " << j;
        }
        // Each bond is listed by both its atoms, so naphthalene's 11 bonds must give 22. A lost or
        // doubled entry changes the sum.
        std::size_t listed = 0;
        for (std::int32_t i = 0; i < model.GetNumAtoms(); ++i)
            listed += model.GetAtom(i)->GetNumBonds();
        EXPECT_EQ(listed, 2 * f.bonds.size()) << f.name;
    }
}

TEST(RingPerceptionTest, MarksAreRecomputedOnlyWhileDirty) {
    TestTable model;
    model.Build({"C", "C", "C"}, {{0, 1}, {1, 2}, {2, 0}});
    PerceiveRingAtoms(model); // a fresh set is not dirty
    EXPECT_EQ(model.GetAtom(0)->GetRingState(), 0);
    MarkRingsDirty(model);
    PerceiveRingAtoms(model);
    EXPECT_EQ(model.GetAtom(0)->GetRingSize(), 3);
    // Bond 2 is 2-0, so the triangle opens into the chain 0-1-2.
    model.RemoveBond(model.GetBond(2)); // removing a bond does not mark the rings dirty
    PerceiveRingAtoms(model);
    // The old mark stays although the ring is gone.
    EXPECT_EQ(model.GetAtom(0)->GetRingState(), 1);
    MarkRingsDirty(model);
    PerceiveRingAtoms(model);
    EXPECT_EQ(model.GetAtom(0)->GetRingState(), 0);
}

TEST(RingPerceptionTest, ThreeAndFourAtomQueriesOnCyclohexane) {
    TestTable model;
    BuildFixture(model, Fixtures()[2]);
    Atom* c[6];
    for (int i = 0; i < 6; ++i)
        c[i] = model.GetAtom(i);

    EXPECT_FALSE(AreThreeAtomsInRing(model, c[0], c[1], c[2], 5, nullptr)); // ring marks 6 exceed 5
    Atom* neighbour = nullptr;
    std::int32_t size = 0;
    EXPECT_TRUE(FindRingThroughThreeAtoms(model, c[0], c[1], c[2], 6, &neighbour, &size));
    // The reported neighbour is the atom that closes the ring next to the first argument.
    EXPECT_EQ(neighbour, c[5]);
    EXPECT_EQ(size, 6);
    // A bound of 0 sets no limit on ring size.
    EXPECT_TRUE(AreThreeAtomsInRing(model, c[0], c[1], c[2], 0, nullptr));

    neighbour = nullptr;
    EXPECT_TRUE(AreFourAtomsInRing(model, c[0], c[1], c[2], c[3], 6, &neighbour));
    EXPECT_EQ(neighbour, c[5]);
    EXPECT_TRUE(AreFiveAtomsInRing(model, c[0], c[1], c[2], c[3], c[4], 0, &neighbour));
    EXPECT_EQ(neighbour, c[5]);
    neighbour = nullptr;
    EXPECT_TRUE(AreSixAtomsInRing(model, c[0], c[1], c[2], c[3], c[4], c[5], 6, &neighbour));
    EXPECT_EQ(neighbour, c[5]); // a1 bonded to a6

    size = 0;
    // Here the size pointer comes before the last pointer, the reverse of the plain call above.
    RingThroughThreeAtomsQuery query{&model, c[3], c[4], c[5], 0, &size, nullptr};
    EXPECT_TRUE(FindRingThroughThreeAtomsEx(query));
    EXPECT_EQ(size, 6);
}

TEST(RingPerceptionTest, QueriesRejectChainsAndRingsBeyondTheBound) {
    TestTable chain;
    BuildFixture(chain, Fixtures()[3]);
    EXPECT_FALSE(
        AreThreeAtomsInRing(chain, chain.GetAtom(0), chain.GetAtom(1), chain.GetAtom(2), 0, nullptr));

    // The chain between two rings keeps ring state 1, but no ring runs through it.
    TestTable joined;
    BuildFixture(joined, Fixtures()[4]);
    EXPECT_FALSE(
        AreThreeAtomsInRing(joined, joined.GetAtom(3), joined.GetAtom(2), joined.GetAtom(1), 0, nullptr));
    Atom* neighbour = nullptr;
    // Atoms 3 and 2 carry size mark 9, which does not exceed this bound, so the marks alone cannot
    // rule the ring out.
    EXPECT_FALSE(
        AreThreeAtomsInRing(joined, joined.GetAtom(3), joined.GetAtom(2), joined.GetAtom(1), 9, &neighbour));
    EXPECT_EQ(neighbour, nullptr);

    // Across the junction of naphthalene the only ring through 7-6-4-3 is the ten-atom perimeter.
    TestTable naphthalene;
    BuildFixture(naphthalene, Fixtures()[1]);
    auto at = [&](int i) { return naphthalene.GetAtom(i); };
    std::int32_t size = 0;
    // All four atoms have size mark 6, yet they share no six-membered ring.
    EXPECT_FALSE(IsBondedChainInRing(naphthalene, at(3), at(4), at(6), at(7), 6, &size, &neighbour));
    // From 7 the ring closes through 8, 9, 5, 0, 1 and 2 back to 3, which makes ten atoms with 2
    // beside the first argument.
    EXPECT_TRUE(IsBondedChainInRing(naphthalene, at(3), at(4), at(6), at(7), 0, &size, &neighbour));
    EXPECT_EQ(size, 10);
    EXPECT_EQ(neighbour, at(2));
    EXPECT_TRUE(IsBondedChainInRing(naphthalene, at(0), at(1), at(2), at(3), 6, &size, nullptr));
    EXPECT_EQ(size, 6);
    EXPECT_FALSE(
        IsBondedChainInRing(naphthalene, at(0), at(2), at(3), at(4), 0, nullptr, nullptr)); // 0-2 unbonded
}

} // namespace
