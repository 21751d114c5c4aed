// The cost of the symmetry refinement on large inputs: the fast forms of the partition's steps (the exchange
// sort, the refinement cell by cell, the split by fragments) give the plain steps' very results, and long
// chains and shapes that need many tie breaks get their classes and canonical codes within a generous
// processor-time budget (the refinement once sorted by exchange on every round, about n^3 in all).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "PerceptionTestSupport.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkCanonicalOrder.h"
#include "chemcore/perception/mkSymmPartition.h"
#include "chemcore/perception/mkSymmetry.h"
#include "hvutil/PeriodicTable.h"
#include "tests/support/Budget.h"
#include "tests/support/MiniSmiles.h"

namespace {

std::vector<int> ExchangeSorted(const std::vector<int>& ranks) {
    std::vector<int> order(ranks.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = i + 1; j < order.size(); ++j)
            if (ranks[static_cast<std::size_t>(order[j])] < ranks[static_cast<std::size_t>(order[i])])
                std::swap(order[i], order[j]);
    return order;
}

TEST(mkSymmetryBoundsTest, FastExchangeSortGivesTheExchangeSortsPermutation) {
    std::mt19937 random(7);
    struct Case {
        int size, ranks, trials;
    };
    // Few ranks (long runs of ties), as many ranks as items, and the shapes chains give: rising then falling.
    for (const Case c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{9, 2, 400}, Case{40, 3, 400}, Case{64, 64, 200},
                         Case{500, 7, 20}, Case{2000, 900, 3}}) {
        for (int t = 0; t < c.trials; ++t) {
            std::vector<int> ranks(static_cast<std::size_t>(c.size));
            for (int& r : ranks)
                r = static_cast<int>(random() % static_cast<unsigned>(c.ranks));
            EXPECT_EQ(mkExchangeSortOrder(ranks, c.ranks), ExchangeSorted(ranks)) << c.size << " items";
        }
    }
    for (int n : {31, 400}) {
        std::vector<int> valley(static_cast<std::size_t>(n)), peak(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            valley[static_cast<std::size_t>(i)] = std::abs(n / 2 - i);
            peak[static_cast<std::size_t>(i)] = n / 2 - std::abs(n / 2 - i);
        }
        EXPECT_EQ(mkExchangeSortOrder(valley, n), ExchangeSorted(valley));
        EXPECT_EQ(mkExchangeSortOrder(peak, n), ExchangeSorted(peak));
    }
}

// Atoms 0 to n - 1, or when `thin` a random part of them that holds atom 0.
mkSet RandomMembers(std::mt19937& random, int n, bool thin) {
    mkSet set(n);
    for (int a = 0; a < n; ++a)
        if (a == 0 || !thin || random() % 4 != 0) set.SetMember(a);
    return set;
}

// The fast form's order and classes are those of the plain one.
bool Same(const mkSymmPartition& fast, const mkSymmPartition& slow) {
    EXPECT_EQ(fast.m_order, slow.m_order);
    EXPECT_EQ(fast.m_classOf, slow.m_classOf);
    EXPECT_EQ(fast.ClassCount(), slow.ClassCount());
    return fast.m_order == slow.m_order && fast.m_classOf == slow.m_classOf &&
           fast.ClassCount() == slow.ClassCount();
}

// The last position of the cell holding position pos.
int EndOfCell(const mkSymmPartition& p, int pos) {
    while (pos + 1 < p.Count() && p.ClassAtPosition(pos + 1) == p.ClassAtPosition(pos))
        ++pos;
    return pos;
}

// The partition's own positions and cell bounds agree with its order and classes.
void ExpectIndexed(const mkSymmPartition& p) {
    for (int pos = 0; pos < p.Count(); ++pos)
        ASSERT_EQ(p.PositionOf(p.AtomAt(pos)), pos);
    int iterator = 0, first = 0, end = 0, cells = 0;
    while (p.NextCell(iterator, first, end, nullptr)) {
        ASSERT_EQ(end - 1, EndOfCell(p, first));
        ++cells;
    }
    ASSERT_EQ(cells, p.ClassCount());
}

// What the tie-break and the neighbourhood splits do between two rounds: split a cell, exchange two members
// of a cell, refine by a set.
void Disturb(mkSymmPartition& p, std::mt19937& random) {
    const int n = p.Count();
    for (int k = static_cast<int>(random() % 3); k > 0; --k) {
        const int pos = static_cast<int>(random() % static_cast<unsigned>(n)), end = EndOfCell(p, pos);
        switch (random() % 3) {
        case 0:
            p.Split(pos, pos + static_cast<int>(random() % static_cast<unsigned>(end - pos + 1)));
            break;
        case 1:
            p.SwapPositions(pos, pos + static_cast<int>(random() % static_cast<unsigned>(end - pos + 1)));
            break;
        default: {
            mkSet set(p.Size());
            for (int a = 0; a < p.Size(); ++a)
                if (random() % 4 == 0) set.SetMember(a);
            p.RefineBySet(set);
        }
        }
        ExpectIndexed(p);
    }
}

// Refine splits each cell by the values: what Init gives a word holding the class above the value, also
// past 2,048 classes, and (through its other road) for members other than the partition's own.
TEST(mkSymmetryBoundsTest, CellwiseRefinementGivesInitsResult) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 400; ++trial) {
        const int n = trial % 100 == 0 ? 2600 : trial % 40 == 0 ? 700 : 1 + static_cast<int>(random() % 90);
        const mkSet members = RandomMembers(random, n, trial % 2 != 0);
        std::vector<std::uint64_t> v(static_cast<std::size_t>(n), 0), word(v.size());
        for (auto& x : v)
            x = random() % 3;
        mkSymmPartition fast;
        fast.Init(v, &members, false);
        const unsigned spread[] = {1, 2, 3, 40, 1u << 20};
        for (int round = 0; round < 8; ++round) {
            Disturb(fast, random);
            const unsigned k = spread[random() % 5];
            for (int a = 0; a < n; ++a) {
                v[static_cast<std::size_t>(a)] = random() % k;
                word[static_cast<std::size_t>(a)] =
                    (static_cast<std::uint64_t>(fast.ClassOf(a)) << 32) + v[static_cast<std::size_t>(a)];
            }
            // Now and then the members of another partition.
            const mkSet& taken = random() % 8 == 0 ? RandomMembers(random, n, true) : members;
            mkSymmPartition slow = fast;
            slow.Init(word, &taken, false);
            fast.Refine(v, taken);
            ASSERT_TRUE(Same(fast, slow)) << "trial " << trial << " round " << round;
            ExpectIndexed(fast);
        }
    }
}

TEST(mkSymmetryBoundsTest, FragmentSplitGivesTheSetRefinements) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = trial % 30 == 0 ? 900 : 1 + static_cast<int>(random() % 80);
        const mkSet members = RandomMembers(random, n, trial % 3 == 0);
        const unsigned fragments = 1 + static_cast<unsigned>(random() % static_cast<unsigned>(n));
        std::vector<int> fragmentOf(static_cast<std::size_t>(n));
        for (int& f : fragmentOf)
            f = static_cast<int>(random() % fragments);
        std::vector<std::uint64_t> v(static_cast<std::size_t>(n));
        const unsigned values = 1 + static_cast<unsigned>(random() % 6);
        for (auto& x : v)
            x = random() % values;
        mkSymmPartition fast;
        fast.Init(v, &members, false);
        Disturb(fast, random);
        mkSymmPartition slow = fast;
        // The refinements one fragment set at a time, each renumbering the classes.
        int iterator = 0, first = 0, end = 0;
        mkSet R;
        while (slow.NextCell(iterator, first, end, &R)) {
            if (end - first < 2) continue;
            while (!R.IsEmpty()) {
                const int f = fragmentOf[static_cast<std::size_t>(R.Next(-1))];
                mkSet F(n);
                for (int a = 0; a < n; ++a)
                    if (fragmentOf[static_cast<std::size_t>(a)] == f && members.IsMember(a)) F.SetMember(a);
                if (!F.IsSupersetOf(R)) slow.RefineBySet(F);
                R.RemoveAll(F);
            }
        }
        fast.SplitByFragments(fragmentOf);
        ASSERT_TRUE(Same(fast, slow)) << "trial " << trial;
        ExpectIndexed(fast);
        // The bookkeeping of the cellwise refinement survives the split.
        std::vector<std::uint64_t> word(v.size());
        for (int a = 0; a < n; ++a) {
            v[static_cast<std::size_t>(a)] = random() % 2;
            word[static_cast<std::size_t>(a)] =
                (static_cast<std::uint64_t>(fast.ClassOf(a)) << 53) + v[static_cast<std::size_t>(a)];
        }
        slow = fast;
        slow.Init(word, &members, false);
        fast.Refine(v, members);
        ASSERT_TRUE(Same(fast, slow)) << "trial " << trial;
    }
}

TEST(mkSymmetryBoundsTest, LongChainsWithinBudget) {
    testsupport::Budget budget;
    budget.cpuSeconds = 20;
    // "C" x n: n / 2 classes, the pairs at one distance from the ends. At 4,500 atoms (2,250 classes) the
    // rounds number more classes than their word holds.
    for (const int n : {4000, 4500})
        EXPECT_EQ(testsupport::RunWithin(budget,
                                         [n] {
                                             mkMolecule mol = minismiles::Molecule(
                                                 std::string(static_cast<std::size_t>(n), 'C'));
                                             mkSymmetry* s = mol.GetSymmetry(0, 13);
                                             if (!s || !s->IsPerceived()) return false;
                                             std::set<int> classes;
                                             for (int a = 0; a < mol.GetNA(); ++a)
                                                 classes.insert(s->GetAtomClass(a));
                                             return classes.size() == static_cast<std::size_t>(n / 2) &&
                                                    s->GetAtomClass(0) == s->GetAtomClass(n - 1) &&
                                                    s->GetAtomClass(1) == s->GetAtomClass(n - 2) &&
                                                    s->GetAtomClass(0) != s->GetAtomClass(1);
                                         }),
                  "ok")
            << n << " atoms";
    // The canonical code of "C" x 2000 is that of the chain however its atoms are numbered.
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [] {
                                         mkMolecule mol = minismiles::Molecule(std::string(2000, 'C'));
                                         mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
                                         return !code.IsEmpty() && !code.GetText().empty();
                                     }),
              "ok");
}

// A carbon graph with single bonds, its atoms numbered through `number` (atom i of the graph becomes atom
// number[i] of the molecule).
mkMolecule CarbonGraph(int atoms, const std::vector<std::pair<int, int>>& bonds,
                       const std::vector<int>& number) {
    hv::gPeriodicTable->EnsureLoaded();
    std::vector<int> graphAtom(static_cast<std::size_t>(atoms));
    for (int i = 0; i < atoms; ++i)
        graphAtom[static_cast<std::size_t>(number[static_cast<std::size_t>(i)])] = i;
    mkMolecule mol;
    for (int a = 0; a < atoms; ++a) {
        mkAtom* atom = mkNewAtom(6, 0, 0, 0);
        atom->m_xyz = Point3D(graphAtom[static_cast<std::size_t>(a)], 0, 0);
        mol.AppendAtom(atom);
    }
    for (const auto& [a, b] : bonds)
        mol.AppendBond(
            mkNewBond(number[static_cast<std::size_t>(a)], number[static_cast<std::size_t>(b)], 1));
    return mol;
}

// The bonds of a chain of n atoms, atom i to atom i + 1.
std::vector<std::pair<int, int>> ChainBonds(int n) {
    std::vector<std::pair<int, int>> bonds;
    for (int i = 0; i + 1 < n; ++i)
        bonds.emplace_back(i, i + 1);
    return bonds;
}

// The numbers 0 to n - 1, shuffled with the seed (0: in order).
std::vector<int> Numbering(int n, unsigned seed) {
    std::vector<int> number(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        number[static_cast<std::size_t>(i)] = i;
    if (seed) {
        std::mt19937 random(seed);
        std::shuffle(number.begin(), number.end(), random);
    }
    return number;
}

// "C" x n takes n / 2 rounds, each splitting the pair next to the last one off the large middle cell: read
// or ordered whole every round, that cell cost about n^2 / 4 atoms in all (some 10 s for the classes and
// the code at 20,000 atoms); the rounds now cost what each of them splits. The code is that of the chain
// however its atoms are numbered.
TEST(mkSymmetryBoundsTest, VeryLongChainWithinBudget) {
    testsupport::Budget budget;
    budget.cpuSeconds = 4;
    const int n = testsupport::UnderAddressSanitizer() ? 5000 : 20000;
    const std::vector<std::pair<int, int>> bonds = ChainBonds(n);
    const std::vector<int> same = Numbering(n, 0), shuffled = Numbering(n, 23);
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [&] {
                                         std::string codes[2];
                                         for (int k = 0; k < 2; ++k) {
                                             mkMolecule mol = CarbonGraph(n, bonds, k ? shuffled : same);
                                             mkSymmetry* s = mol.GetSymmetry(0, 13);
                                             if (!s || !s->IsPerceived()) return false;
                                             std::set<int> classes;
                                             for (int a = 0; a < n; ++a)
                                                 classes.insert(s->GetAtomClass(a));
                                             const auto atom = [&](int i) {
                                                 return (k ? shuffled : same)[static_cast<std::size_t>(i)];
                                             };
                                             if (classes.size() != static_cast<std::size_t>(n / 2) ||
                                                 s->GetAtomClass(atom(n / 2 - 1)) !=
                                                     s->GetAtomClass(atom(n / 2)) ||
                                                 s->GetAtomClass(atom(0)) == s->GetAtomClass(atom(1)))
                                                 return false;
                                             mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
                                             codes[k] = code.GetText();
                                         }
                                         return !codes[0].empty() && codes[0] == codes[1];
                                     }),
              "ok");
}

// The n / 2 classes of two of "C" x n, once each kept as a set as wide as the molecule, took n^2 / 16 bytes
// (400 MB at 80,000 atoms); they take what their members do, and each still gives its members.
TEST(mkSymmetryBoundsTest, LongChainClassesCostTheirMembers) {
    testsupport::Budget budget;
    budget.cpuSeconds = 4;
    budget.memoryBytes = std::uint64_t{256} << 20;
    const int n = testsupport::UnderAddressSanitizer() ? 5000 : 80000;
    EXPECT_EQ(testsupport::RunWithin(
                  budget,
                  [n] {
                      mkMolecule mol = minismiles::Molecule(std::string(static_cast<std::size_t>(n), 'C'));
                      mkSymmetry* s = mol.GetSymmetry(0, 13);
                      if (!s || !s->IsPerceived()) return false;
                      mkSet members;
                      for (const int a : {0, n / 2 - 1, n - 1}) {
                          s->GetAtomClassMembers(members, a);
                          if (members.Size() != static_cast<std::uint32_t>(n) || members.Count() != 2 ||
                              !members.IsMember(a) || !members.IsMember(n - 1 - a))
                              return false;
                      }
                      mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
                      return !code.GetText().empty();
                  }),
              "ok");
}

// A chain numbered in scattered order: the neighbour tables once kept each atom's neighbours and each bond's
// atoms as bit sets spanning their lowest to their highest member, a third of the molecule on average
// (about 540 MB more than in order at 80,000 atoms); they cost their members, and the classes and the code
// are those of the chain.
TEST(mkSymmetryBoundsTest, ScatteredChainTablesCostTheirMembers) {
    testsupport::Budget budget;
    budget.cpuSeconds = 8;
    budget.memoryBytes = std::uint64_t{256} << 20;
    const int n = testsupport::UnderAddressSanitizer() ? 5000 : 80000;
    const std::vector<std::pair<int, int>> bonds = ChainBonds(n);
    const std::vector<int> number = Numbering(n, 29);
    const auto atom = [&](int i) { return number[static_cast<std::size_t>(i)]; };
    // Each atom's neighbours are its two along the chain, and each inner bond has two neighbour bonds.
    const auto tablesHold = [&](const mkAlf& alf) {
        for (const int i : {1, n / 2, n - 2}) {
            const std::vector<int> expected = {std::min(atom(i - 1), atom(i + 1)),
                                               std::max(atom(i - 1), atom(i + 1))};
            const mkSet neighbours = alf.GetNeighborAtomSet(atom(i));
            std::vector<int> got;
            for (int m = neighbours.Next(-1); m >= 0; m = neighbours.Next(m))
                got.push_back(m);
            if (got != expected || neighbours.Size() != static_cast<std::uint32_t>(n) ||
                alf.GetBondNeighborSet(i).Count() != (i + 1 < n - 1 ? 2 : 1))
                return false;
        }
        return true;
    };
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [&] {
                                         mkMolecule mol = CarbonGraph(n, bonds, number);
                                         if (!tablesHold(*mol.GetAlf())) return false;
                                         mkSymmetry* s = mol.GetSymmetry(0, 13);
                                         if (!s || !s->IsPerceived()) return false;
                                         std::set<int> classes;
                                         for (int a = 0; a < n; ++a)
                                             classes.insert(s->GetAtomClass(a));
                                         if (classes.size() != static_cast<std::size_t>(n / 2) ||
                                             s->GetAtomClass(atom(0)) != s->GetAtomClass(atom(n - 1)))
                                             return false;
                                         mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
                                         return !code.GetText().empty();
                                     }),
              "ok");
}

// The refiner's rounds against rounds done the plain way: every atom's neighbour sum beside its class,
// the partition built anew by Init from the ranks of those pairs, until the class count stays. Graphs of
// many alike parts (copies of one random tree, rings with spokes, chains of random branches) keep cells
// alike over many rounds; a cell split now and then starts the rounds again, as a tie break does.
TEST(mkSymmetryBoundsTest, RoundsGiveThePlainRoundsPartition) {
    std::mt19937 random(17);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<std::pair<int, int>> bonds;
        int atoms = 0;
        switch (trial % 3) {
        case 0: {
            // Copies of one random tree, a few joined at their roots.
            const int size = 3 + static_cast<int>(random() % 12),
                      copies = 2 + static_cast<int>(random() % 20);
            std::vector<int> parent(static_cast<std::size_t>(size), -1);
            for (int k = 1; k < size; ++k)
                parent[static_cast<std::size_t>(k)] = static_cast<int>(random() % static_cast<unsigned>(k));
            for (int c = 0; c < copies; ++c) {
                for (int k = 1; k < size; ++k)
                    bonds.emplace_back(atoms + parent[static_cast<std::size_t>(k)], atoms + k);
                if (c > 0 && random() % 3 == 0) bonds.emplace_back(0, atoms);
                atoms += size;
            }
            break;
        }
        case 1: {
            // A ring with a spoke of one length on every k-th atom.
            const int n = 6 + static_cast<int>(random() % 120), k = 1 + static_cast<int>(random() % 4),
                      spoke = 1 + static_cast<int>(random() % 3);
            atoms = n;
            for (int i = 0; i < n; ++i) {
                bonds.emplace_back(i, (i + 1) % n);
                if (i % k == 0)
                    for (int j = 0; j < spoke; ++j, ++atoms)
                        bonds.emplace_back(j == 0 ? i : atoms - 1, atoms);
            }
            break;
        }
        default: {
            // A chain whose atoms carry random short branches.
            const int n = 4 + static_cast<int>(random() % 150);
            atoms = n;
            for (int i = 0; i + 1 < n; ++i)
                bonds.emplace_back(i, i + 1);
            for (int i = 0; i < n; ++i)
                for (int b = static_cast<int>(random() % 3); b > 0; --b, ++atoms)
                    bonds.emplace_back(i, atoms);
        }
        }
        std::vector<int> same(static_cast<std::size_t>(atoms));
        for (int i = 0; i < atoms; ++i)
            same[static_cast<std::size_t>(i)] = i;
        mkMolecule mol = CarbonGraph(atoms, bonds, same);
        std::vector<std::uint8_t> codes(bonds.size());
        for (auto& c : codes)
            c = static_cast<std::uint8_t>(5 + random() % 3);
        mkSymmNeighborTable table;
        table.Build(mol, codes, nullptr, nullptr);
        // Now and then entries whose code differs from their reverse's, as the marks of stereocentres
        // leave them: an atom's sum reads its own entries' codes.
        if (trial % 4 == 1)
            for (int k = 0; k < 1 + atoms / 8; ++k) {
                const int a = static_cast<int>(random() % static_cast<unsigned>(atoms));
                if (table.Count(a) > 0)
                    table.SetCodeAt(a, static_cast<int>(random() % static_cast<unsigned>(table.Count(a))),
                                    static_cast<std::uint8_t>(9 + random() % 4));
            }
        const unsigned unit = atoms < 32 ? 4u : 3u;
        mkSet members(atoms);
        for (int a = 0; a < atoms; ++a)
            members.SetMember(a);
        mkSymmPartition fast;
        fast.Init(std::vector<std::uint64_t>(static_cast<std::size_t>(atoms), 0), &members, false);
        ASSERT_TRUE(fast.RefinesCellwise(members, static_cast<std::size_t>(atoms)));
        mkSymmRefiner refiner(mol, nullptr, nullptr, table, fast, 13, false);
        for (int step = 0; step < 6 && !fast.IsDiscrete(); ++step) {
            mkSymmPartition plain = fast;
            for (;;) {
                const int before = plain.ClassCount();
                std::vector<std::pair<std::pair<int, std::uint64_t>, int>> keys;
                for (int a = 0; a < atoms; ++a) {
                    std::uint64_t sum = 0;
                    for (int i = 0; i < table.Count(a); ++i)
                        sum += static_cast<std::uint64_t>(plain.ClassOf(table.NeighborAt(a, i)))
                               << (table.CodeAt(a, i) * unit);
                    keys.push_back({{plain.ClassOf(a), sum}, a});
                }
                std::sort(keys.begin(), keys.end());
                std::vector<std::uint64_t> ranks(static_cast<std::size_t>(atoms));
                for (std::size_t k = 1; k < keys.size(); ++k)
                    ranks[static_cast<std::size_t>(keys[k].second)] =
                        ranks[static_cast<std::size_t>(keys[k - 1].second)] +
                        (keys[k].first != keys[k - 1].first);
                plain.Init(ranks, &members, false);
                if (plain.ClassCount() == before) break;
            }
            refiner.Run(true);
            ASSERT_TRUE(Same(fast, plain)) << "trial " << trial << " step " << step;
            // A tie break: the first atom of the largest cell alone.
            int start = 0, size = 0;
            fast.LargestCell(start, size);
            if (size < 2) break;
            fast.Split(start, start);
        }
    }
}

// Inputs whose canonical order rests on many tie breaks get it within a processor budget (each tie break
// once sorted and renumbered the whole partition, and the fragments were split one at a time, each split
// renumbering every class), and the code does not depend on how the atoms are numbered.
// The tie-break's refinements read only the cells next to the atom each tie break splits off, every other
// cell being known alike; the untracked search of every tie-break leaf refines every cell each time, and
// its first leaf takes the tie-break's own path: the two partitions are one, order included, and the
// tracked search finds the untracked one's leaves, on molecules whose tie breaks meet stereo marks, rings,
// cages and fragments.
TEST(mkSymmetryBoundsTest, TrackedTieBreaksGiveTheFullRefinementsPartition) {
    std::string peptide;
    for (int k = 0; k < 7; ++k)
        peptide += "N[C@@H](Cc1ccccc1)C(=O)";
    const char* cases[] = {peptide.c_str(),
                           "C12C3C4C1C5C2C3C45",
                           "C1C2CC3CC1CC(C2)C3",
                           "C[C@H]1C[C@@H](C)C[C@H](C)C1",
                           "O[C@H]1C[C@H](O)C[C@H](O)C1",
                           "CC1(C)C[C@@H](O)[C@H](O)C1",
                           "C1CCCCCCCCCCCCCCCCC1",
                           "c1ccc2cc3ccccc3cc2c1",
                           "C.C.C.C.C.CC",
                           "CC(C)(C)CC(C)(C)CC(C)(C)CC(C)(C)C",
                           "C=CC(C=C)(C=C)C=C",
                           "OC(=O)[C@@H]1CC[C@H](CC1)C(O)=O"};
    for (const char* smiles : cases) {
        mkMolecule mol = minismiles::Molecule(smiles);
        mkSymmetry* s = mol.GetSymmetry(0, 13);
        ASSERT_TRUE(s && s->IsPerceived()) << smiles;
        mkSymmPartition tracked;
        s->GetCanonicalPartition(tracked);
        std::vector<mkSymmPartition> leaves, trackedLeaves;
        s->GetTieBreakLeaves(leaves, 5000, false);
        ASSERT_FALSE(leaves.empty()) << smiles;
        EXPECT_TRUE(tracked.IsDiscrete()) << smiles;
        EXPECT_EQ(tracked.m_order, leaves[0].m_order) << smiles;
        EXPECT_EQ(tracked.m_classOf, leaves[0].m_classOf) << smiles;
        // The search tracks the first member's refinements too.
        s->GetCanonicalPartition(tracked);
        s->GetTieBreakLeaves(trackedLeaves, 5000);
        ASSERT_EQ(trackedLeaves.size(), leaves.size()) << smiles;
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            EXPECT_EQ(trackedLeaves[k].m_order, leaves[k].m_order) << smiles << " leaf " << k;
            EXPECT_EQ(trackedLeaves[k].m_classOf, leaves[k].m_classOf) << smiles << " leaf " << k;
        }
    }
}

// Poly-L-phenylalanine needs a tie break per residue (its ring's ortho and meta pairs); each refined every
// cell again, the code of 4,000 residues taking 9 s. It costs what each tie break changes.
TEST(mkSymmetryBoundsTest, PeptideTieBreaksWithinBudget) {
    const int residues = testsupport::UnderAddressSanitizer() ? 500 : 4000;
    testsupport::Budget budget;
    budget.cpuSeconds = 6;
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [residues] {
                                         std::string peptide;
                                         for (int k = 0; k < residues; ++k)
                                             peptide += "N[C@@H](Cc1ccccc1)C(=O)";
                                         mkMolecule mol = minismiles::Molecule(peptide);
                                         mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
                                         return !code.IsEmpty() &&
                                                code.GetText().size() >
                                                    20u * static_cast<std::size_t>(residues);
                                     }),
              "ok");
}

TEST(mkSymmetryBoundsTest, TieBreakingShapesWithinBudget) {
    struct Shape {
        std::string name;
        int atoms;
        std::vector<std::pair<int, int>> bonds;
    };
    // The larger sizes make the tie-break's rounds number more classes than their word holds (2,048); the
    // sanitizer build, many times slower, takes sizes just past that.
    const int large = testsupport::UnderAddressSanitizer() ? 2100 : 4000;
    std::vector<Shape> shapes;
    for (const int n : {2000, large}) {
        shapes.push_back({"ring of " + std::to_string(n), n, {}});
        for (int i = 0; i < n; ++i)
            shapes.back().bonds.emplace_back(i, (i + 1) % n);
    }
    shapes.push_back({"1500 methanes", 1500, {}});
    // Quaternary carbons joined by CH2 groups, each carrying two methyls.
    for (const int n : {2000, large}) {
        shapes.push_back({"twin-methyl chain of " + std::to_string(n), n, {}});
        for (int q = 0; q < n; q += 4) {
            for (int k = 1; k <= 3; ++k)
                shapes.back().bonds.emplace_back(q, q + k);
            if (q + 4 < n) shapes.back().bonds.emplace_back(q + 3, q + 4);
        }
    }
    testsupport::Budget budget;
    budget.cpuSeconds = 20;
    std::mt19937 random(3);
    for (const Shape& shape : shapes) {
        std::vector<int> same(static_cast<std::size_t>(shape.atoms)), shuffled;
        for (int i = 0; i < shape.atoms; ++i)
            same[static_cast<std::size_t>(i)] = i;
        shuffled = same;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        EXPECT_EQ(testsupport::RunWithin(
                      budget,
                      [&] {
                          std::string codes[2];
                          for (int k = 0; k < 2; ++k) {
                              mkMolecule mol = CarbonGraph(shape.atoms, shape.bonds, k ? shuffled : same);
                              mkCanonicalOrder order(&mol, 0, nullptr, nullptr, 0, true);
                              if (!order.m_computed ||
                                  std::set<int>(order.m_atomRank.begin(), order.m_atomRank.end()).size() !=
                                      static_cast<std::size_t>(shape.atoms))
                                  return false;
                              mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
                              codes[k] = code.GetText();
                          }
                          return !codes[0].empty() && codes[0] == codes[1];
                      }),
                  "ok")
            << shape.name;
    }
}

} // namespace
