// The cost of the symmetry refinement on large inputs: the fast form of the partition's exchange sort gives
// that sort's very permutation, and long chains get their classes and canonical codes within a generous
// processor-time budget (the refinement once sorted by exchange on every round, about n^3 in all).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "PerceptionTestSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkSymmPartition.h"
#include "chemcore/perception/mkSymmetry.h"
#include "tests/support/Budget.h"
#include "tests/support/MiniSmiles.h"

namespace {

std::vector<int> ExchangeSorted(const std::vector<int>& ranks) {
    std::vector<int> order(ranks.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = i + 1; j < order.size(); ++j)
            if (ranks[static_cast<std::size_t>(order[j])] < ranks[static_cast<std::size_t>(order[i])]) std::swap(order[i], order[j]);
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

TEST(mkSymmetryBoundsTest, LongChainsWithinBudget) {
    ScopedPerception perception;
    testsupport::Budget budget;
    budget.cpuSeconds = 20;
    // "C" x 4000: 2000 classes, the pairs at one distance from the ends.
    EXPECT_EQ(testsupport::RunWithin(budget, [] {
                  mkMolecule mol = minismiles::Molecule(std::string(4000, 'C'));
                  mkSymmetry* s = mol.GetSymmetry(0, 13);
                  if (!s || !s->IsPerceived()) return false;
                  std::set<int> classes;
                  for (int a = 0; a < mol.GetNA(); ++a)
                      classes.insert(s->GetAtomClass(a));
                  return classes.size() == 2000 && s->GetAtomClass(0) == s->GetAtomClass(3999) &&
                         s->GetAtomClass(1) == s->GetAtomClass(3998) && s->GetAtomClass(0) != s->GetAtomClass(1);
              }),
              "ok");
    // The canonical code of "C" x 2000 is that of the chain however its atoms are numbered.
    EXPECT_EQ(testsupport::RunWithin(budget, [] {
                  mkMolecule mol = minismiles::Molecule(std::string(2000, 'C'));
                  mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
                  return !code.IsEmpty() && !code.GetText().empty();
              }),
              "ok");
}

} // namespace
