// Simple paths of n atoms through the bond graph: each undirected path once, from its lower end, in
// lexicographic order.
#include <gtest/gtest.h>

#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkPathEnumerator.h"
#include "mkMoleculeTestSupport.h"

namespace {

using Paths = std::vector<std::vector<int>>;

Paths All(mkMolecule& mol, int n) {
    mkPathEnumerator paths(mol);
    paths.First(n);
    Paths out;
    while (paths.Next())
        out.push_back(paths.GetPath());
    EXPECT_FALSE(paths.Next());
    return out;
}

} // namespace

TEST(mkPathEnumeratorTest, ChainsRingsAndEmptyWalks) {
    mkMolecule butane;
    BuildMolecule(butane, {6, 6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}});
    EXPECT_EQ(All(butane, 4), (Paths{{0, 1, 2, 3}}));
    EXPECT_EQ(All(butane, 2), (Paths{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(All(butane, 1), (Paths{{0}, {1}, {2}, {3}}));
    EXPECT_EQ(All(butane, 5), Paths{});
    EXPECT_EQ(All(butane, 0), Paths{});

    mkMolecule cyclobutane;
    BuildMolecule(cyclobutane, {6, 6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1}});
    EXPECT_EQ(All(cyclobutane, 4), (Paths{{0, 1, 2, 3}, {0, 3, 2, 1}, {1, 0, 3, 2}, {2, 1, 0, 3}}));

    // Isolated atoms take part only in one-atom paths; a branch point gives every pair of its arms.
    mkMolecule branched;
    BuildMolecule(branched, {6, 6, 8, 6, 7}, {{0, 1, 1}, {1, 3, 1}, {1, 4, 1}});
    EXPECT_EQ(All(branched, 3), (Paths{{0, 1, 3}, {0, 1, 4}, {3, 1, 4}}));
    EXPECT_EQ(All(branched, 1).size(), 5u);

    mkMolecule empty;
    EXPECT_EQ(All(empty, 1), Paths{});
}
