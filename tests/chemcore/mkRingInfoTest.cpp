// The ring result: named ring systems with their classes, blocks and topology, the ring-set queries, the
// ring list upkeep, copies and envelope rings (also under an expiring time limit on a fake clock).
#include "chemcore/perception/mkRingInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "compat/clock/Clock.h"
#include "mkMoleculeTestSupport.h"
#include "tests/support/MoleculeTable.h"
#include "tests/support/TickingClock.h"

namespace {

// The table is read on the first call and kept in a static vector, so the returned reference stays
// valid for later use. An unknown name throws instead of handing back an empty molecule.
const moltable::Molecule& Named(const std::string& name) {
    static const std::vector<moltable::Molecule> molecules =
        moltable::LoadFile(moltable::DataFile("named.tsv"));
    for (const moltable::Molecule& m : molecules)
        if (m.name == name) return m;
    throw std::runtime_error("no molecule " + name);
}

// Builds a fresh molecule on each call, so envelope rings added by one test do not show up in
// another.
std::unique_ptr<mkMolecule> Load(const std::string& name) {
    auto mol = std::make_unique<mkMolecule>();
    moltable::Build(Named(name), *mol);
    return mol;
}

// Gives text that does not depend on ring numbering: the sizes are sorted as numbers and joined
// with single spaces, so rings of 16 and 5 bonds give "5 16". An empty set gives an empty string.
std::string Sizes(mkRingInfo& rings, const mkSet& set) {
    std::vector<int> sizes;
    for (int r = set.Next(-1); r >= 0; r = set.Next(r))
        sizes.push_back(rings.GetRingSize(r));
    std::sort(sizes.begin(), sizes.end());
    std::string text;
    for (int s : sizes)
        text += (text.empty() ? "" : " ") + std::to_string(s);
    return text;
}

// One row of expected results: the strings have the form Sizes returns, and the integers are
// compared with set or list counts.
struct NamedCase {
    const char* name;
    const char* basis;
    int extra, blocks, spiro, bridgeheads, bridged, fusion, junction, cages, clusters, macrocycles;
    // A null pointer skips the check for that level, while an empty string demands that no
    // envelope ring is found.
    const char* envelope2;
    const char* envelope3;
};

TEST(mkRingInfo, NamedRingSystems) {
    // A connected molecule has bonds - atoms + 1 basis rings. Cubane has 12 - 8 + 1 = 5, and its
    // sixth face is the extra ring; C60 has 90 - 60 + 1 = 31 for its 32 faces. Biphenyl and the
    // spiro compound have two blocks, because neither a linking bond nor a single shared atom
    // merges rings into one. The envelope of two rings loses each shared bond twice: 6 + 6 - 2 =
    // 10 for naphthalene, 5 + 5 - 4 = 6 for norbornane.
    const std::vector<NamedCase> cases = {
        {"benzene", "6", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, "", ""},
        {"naphthalene", "6 6", 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, "10", "10"},
        {"anthracene", "6 6 6", 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, "10 10", "10 10 14"},
        {"biphenyl", "6 6", 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, "", ""},
        {"spiro[4.5]decane", "5 6", 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, "", ""},
        {"norbornane", "5 5", 0, 1, 0, 2, 2, 0, 2, 0, 0, 0, "6", "6"},
        {"adamantane", "6 6 6", 1, 1, 0, 4, 4, 0, 4, 0, 0, 0, "8 8 8", "8 8 8"},
        {"cubane", "4 4 4 4 4", 1, 1, 0, 0, 0, 12, 8, 1, 0, 0, "6 6 6 6 6 6 6 6", nullptr},
        {"C60", "5 5 5 5 5 5 5 5 5 5 5 5 6 6 6 6 6 6 6 6 6 6 6 6 6 6 6 6 6 6 6", 1, 1, 0, 0, 0, 90, 60, 1, 1,
         0, "", ""},
        {"[10]paracyclophane", "6 14", 1, 1, 0, 2, 3, 0, 2, 0, 0, 1, "", ""},
        {"porphine", "5 5 5 5 16", 0, 1, 0, 8, 5, 0, 8, 0, 0, 1, nullptr, nullptr},
    };
    for (const NamedCase& c : cases) {
        auto mol = Load(c.name);
        mkRingInfo& rings = *mol->GetRingInfo();
        EXPECT_EQ(Sizes(rings, rings.m_basisRings), c.basis) << c.name;
        EXPECT_EQ(rings.m_extraRings.Count(), c.extra) << c.name;
        EXPECT_EQ(rings.GetBlockCount(), c.blocks) << c.name;
        EXPECT_EQ(rings.m_spiroAtoms.Count(), c.spiro) << c.name;
        EXPECT_EQ(rings.m_bridgeheadAtoms.Count(), c.bridgeheads) << c.name;
        EXPECT_EQ(rings.m_bridgedRings.Count(), c.bridged) << c.name;
        EXPECT_EQ(rings.m_fusionBonds.Count(), c.fusion) << c.name;
        EXPECT_EQ(rings.m_junctionAtoms.Count(), c.junction) << c.name;
        EXPECT_EQ(static_cast<int>(rings.m_cages.Count()), c.cages) << c.name;
        EXPECT_EQ(static_cast<int>(rings.m_clusters.Count()), c.clusters) << c.name;
        EXPECT_EQ(rings.m_macrocycles.Count(), c.macrocycles) << c.name;
        EXPECT_FALSE(rings.PerceptionFailed()) << c.name;
        // Every perceived ring lies in exactly one block, and the block knows it.
        for (int r = 0; r < rings.GetPerceivedRingCount(); ++r) {
            const int block = rings.m_blockOfRing[static_cast<std::size_t>(r)];
            ASSERT_GE(block, 0) << c.name;
            EXPECT_TRUE(rings.m_ringBlocks[static_cast<std::size_t>(block)].IsMember(r)) << c.name;
        }
        // These queries append rings to the result, so they run after the checks on the perceived
        // rings. Level 3 includes the level 2 rings; anthracene adds 6 + 6 + 6 - 2 * 2 = 14.
        if (c.envelope2) {
            EXPECT_EQ(Sizes(rings, rings.GetEnvelopeRings(2)), c.envelope2) << c.name;
        }
        if (c.envelope3) {
            EXPECT_EQ(Sizes(rings, rings.GetEnvelopeRings(3)), c.envelope3) << c.name;
        }
    }
}

TEST(mkRingInfo, NorbornaneBridgeAndMacrocycleRecord) {
    auto norbornane = Load("norbornane");
    mkRingInfo& rings = *norbornane->GetRingInfo();
    // Norbornane has 8 bonds, so its two five-rings share 5 + 5 - 8 = 2 of them. These count as
    // bridge bonds and leave the fusion set empty, unlike the single shared bond of naphthalene.
    EXPECT_EQ(rings.m_bridgeBonds.Count(), 2);
    EXPECT_TRUE(rings.m_fusionBonds.IsEmpty());

    auto cyclophane = Load("[10]paracyclophane");
    mkRingInfo& macro = *cyclophane->GetRingInfo();
    ASSERT_EQ(macro.m_macrocycleRecords.size(), 1u);
    const mkRingInfo::MacrocycleRecord& record = macro.m_macrocycleRecords[0];
    EXPECT_EQ(macro.GetRingSize(record.ring), 14);
    EXPECT_EQ(record.freeBonds.Count(), 11); // the 14 bonds less the three it shares with the benzene ring
    EXPECT_EQ(record.neighbourGroups.Count(), 1u);
    // The equal-size alternative around the other side of the benzene ring stays, with its composition.
    const int extra = macro.m_extraRings.Next(-1);
    EXPECT_EQ(macro.GetRingSize(extra), 14);
    // The two basis rings combine to this one: 6 + 14 - 2 * 3 = 14, since three benzene bonds are
    // swapped for the other three.
    EXPECT_EQ(macro.m_ringCompositions[static_cast<std::size_t>(extra)].Count(), 2);
}

TEST(mkRingInfo, MoleculesWithoutRingsAndFragmentRanges) {
    mkMolecule ethanol;
    BuildMolecule(ethanol, {6, 6, 8}, {{0, 1, 1}, {1, 2, 1}});
    mkRingInfo& none = *ethanol.GetRingInfo();
    EXPECT_EQ(none.GetRingCount(), 0);
    EXPECT_EQ(none.GetBlockCount(), 0);
    // With no ring in the whole molecule the per-fragment range array stays empty, so it must not
    // be indexed by fragment without a check.
    EXPECT_TRUE(none.m_firstRing.empty());
    for (int kind : {0, 1, 2})
        EXPECT_TRUE(none.GetRingSet(kind).IsEmpty()) << kind;
    EXPECT_TRUE(none.m_ringAtoms.IsEmpty());

    // A ring in the first fragment, none in the second.
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6, 6, 8, 8}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1}, {4, 5, 1}});
    mkRingInfo& rings = *mol.GetRingInfo();
    ASSERT_EQ(rings.m_firstRing.size(), 2u);
    EXPECT_EQ(rings.m_firstRing[0], 0);
    EXPECT_EQ(rings.m_lastRing[0], 0);
    // A fragment without rings is stored as last = first - 1, so a loop from first to last runs
    // zero times and last - first + 1 gives 0.
    EXPECT_EQ(rings.m_lastRing[1], rings.m_firstRing[1] - 1);
    EXPECT_TRUE(rings.m_linkerBonds.IsEmpty());
}

TEST(mkRingInfo, RingSetQueries) {
    auto mol = Load("naphthalene");
    mkRingInfo& rings = *mol->GetRingInfo();
    const int fusion = rings.m_fusionBonds.Next(-1);
    EXPECT_TRUE(rings.GetRingSet(5).IsEqual(rings.m_basisRings));
    EXPECT_TRUE(rings.GetRingSet(-1).IsEqual(rings.m_basisRings));
    // The bonds passed are exactly those of ring 0, so the empty answer comes from the mode 3 and
    // not from a lack of matching rings.
    EXPECT_TRUE(rings.GetRingsByBonds(rings.GetRingBonds(0), 3, 0).IsEmpty());
    EXPECT_EQ(rings.GetRingsTouchingBonds(mkSet::FromMember(fusion), 0).Count(), 2);
    EXPECT_EQ(rings.GetRingsByBonds(mkSet::FromMember(fusion), 1, 0).Count(), 2);
    EXPECT_EQ(rings.GetRingsWithinBonds(rings.GetRingBonds(0), 0).Count(), 1);
    EXPECT_EQ(rings.GetFusionAtoms().Count(), 2);
    EXPECT_TRUE(rings.ShareRing(0, 1));
    EXPECT_EQ(rings.GetBlockBonds(0).Count(), 11);
    EXPECT_EQ(rings.GetBlocksTouchingBonds(mkSet::FromMember(fusion)).Count(), 1);
    // Kind 4 builds the envelope rings first: the ten-ring joins the perceived rings.
    EXPECT_EQ(Sizes(rings, rings.GetRingSet(kmkRingsPerceivedAndEnvelope)), "6 6 10");
    // A fusion atom lies on both six-rings and also on the ten-ring, which runs round all ten
    // atoms.
    EXPECT_EQ(
        rings.GetRingsContainingAtom(rings.GetFusionAtoms().Next(-1), kmkRingsPerceivedAndEnvelope).Count(),
        3);

    // Neighbours by bonds come from the cache the second time and are the same.
    const mkSet first = rings.GetNeighborRings(0, 0, true, true);
    ASSERT_GT(rings.m_neighbourCache.size(), 0u);
    EXPECT_TRUE(rings.GetNeighborRings(0, 0, true, true).IsEqual(first));
    EXPECT_EQ(first.Count(), 1);
    EXPECT_EQ(rings.GetNeighborRings(0, kmkRingsPerceivedAndEnvelope, false, false).Count(), 2);
}

// An array grouped before keeps none of its earlier rings: the Kekule solver groups each delocalised
// system's rings into one array, and a poly-aryl chain's last system carried every ring before it.
TEST(mkRingInfo, GroupingIntoAnArrayAgainReplacesItsGroups) {
    auto mol = Load("naphthalene");
    mkRingInfo& rings = *mol->GetRingInfo();
    const int count = rings.GetRingCount();
    const auto only = [count](int ring) {
        mkSet set(count);
        set.SetMember(ring);
        return set;
    };
    mkSetArray groups(0, count);
    rings.GroupRings(only(0), groups, 1);
    ASSERT_EQ(groups.Count(), 1u);
    // Ring 1 has to replace ring 0. If the old group survived, the array would hold two groups or
    // groups[0] would be {0, 1}.
    rings.GroupRings(only(1), groups, 1);
    ASSERT_EQ(groups.Count(), 1u);
    EXPECT_EQ(SetMembers(groups[0]), std::vector<int>{1});
    // Both rings share a bond: one group of two, then the two apart again in groups of one.
    mkSet both = only(0);
    both.SetMember(1);
    rings.GroupRings(both, groups, 1);
    ASSERT_EQ(groups.Count(), 1u);
    EXPECT_EQ(SetMembers(groups[0]), (std::vector<int>{0, 1}));
    rings.GroupRings(only(0), groups, 1);
    EXPECT_EQ(SetMembers(groups[0]), std::vector<int>{0});
}

// The graph is connected, so its perceived rings form one fragment and consecutive numbers can be
// compared over the whole range. The strict bond comparison also rules out duplicates.
TEST(mkRingInfo, RingsOfAFragmentAreSortedBySizeThenBondNumbers) {
    auto mol = Load("Tutte graph");
    mkRingInfo& rings = *mol->GetRingInfo();
    for (int r = 1; r < rings.GetPerceivedRingCount(); ++r) {
        const int before = rings.GetRingSize(r - 1), size = rings.GetRingSize(r);
        EXPECT_LE(before, size) << r;
        if (before == size) {
            EXPECT_LT(mkSetCompareMembers(rings.GetRingBonds(r - 1), rings.GetRingBonds(r)), 0) << r;
        }
    }
}

TEST(mkRingInfo, CopiedMoleculeAnswersAsTheSource) {
    auto mol = Load("anthracene");
    mkRingInfo& rings = *mol->GetRingInfo();
    rings.GetEnvelopeRings(3);
    rings.GetNeighborRings(0, 0, true, true);
    std::unique_ptr<mkMolecule> clone(mol->Clone(kmkCloneWithAdj));
    // Checked before GetRingInfo is called, because that getter computes a result on demand and
    // would hide a copy that was not made.
    ASSERT_TRUE(clone->HasRingInfo());
    mkRingInfo& copy = *clone->GetRingInfo();
    EXPECT_NE(&copy, &rings);
    // The copied result must refer to the clone's own adjacency, so that it does not depend on the
    // source molecule.
    EXPECT_EQ(copy.GetAdj(), clone->CachedAdj());
    EXPECT_TRUE(copy.m_neighbourCache.empty());
    ASSERT_EQ(copy.GetRingCount(), rings.GetRingCount());
    for (int r = 0; r < rings.GetRingCount(); ++r)
        EXPECT_TRUE(copy.GetRingBonds(r).IsEqual(rings.GetRingBonds(r))) << r;
    EXPECT_TRUE(copy.m_envelopeRings.IsEqual(rings.m_envelopeRings));
    EXPECT_TRUE(copy.m_fusionBonds.IsEqual(rings.m_fusionBonds));
    EXPECT_EQ(copy.m_envelopeLevel, 3);
}

TEST(mkRingInfo, DeletingARingRenumbersWithoutGaps) {
    auto mol = Load("anthracene");
    // A separate result on the molecule's adjacency, so the deletion does not touch the one the
    // molecule keeps. Perceive has to be called explicitly here, whereas GetRingInfo works on
    // demand.
    mkRingInfo rings(mol->GetAdj());
    rings.Perceive();
    const mkSet last = rings.GetRingBonds(2);
    rings.DeleteRing(1);
    ASSERT_EQ(rings.GetRingCount(), 2);
    EXPECT_TRUE(rings.GetRingBonds(1).IsEqual(last));
    // Structures that hold ring numbers have to shift together: the sets, the block lists, the
    // per-ring arrays and the fragment's last ring. A missed one would name the wrong ring or one
    // past the end.
    EXPECT_EQ(rings.m_ringBlocks[0].Format(), "0,1");
    EXPECT_EQ(rings.m_blockOfRing.size(), 2u);
    EXPECT_EQ(rings.m_basisRings.Format(), "0,1");
    EXPECT_EQ(rings.m_allRings.Format(), "0,1");
    EXPECT_EQ(rings.m_lastRing[0], 1);
    EXPECT_EQ(rings.m_ringCompositions.size(), 2u);
}

TEST(mkRingInfo, EnvelopeRequestsExtendRebuildOrReturnAtOnce) {
    auto mol = Load("anthracene");
    mkRingInfo& rings = *mol->GetRingInfo();
    // Preset to true, so the check proves that the call writes the flag even when it has nothing
    // to build.
    bool timedOut = true;
    EXPECT_TRUE(rings.GetEnvelopeRings(1, &timedOut).IsEmpty());
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(rings.GetRingCount(), 3);

    const mkSet two = rings.GetEnvelopeRings(2);
    EXPECT_EQ(Sizes(rings, two), "10 10");
    for (int r = two.Next(-1); r >= 0; r = two.Next(r)) {
        EXPECT_EQ(rings.m_ringCompositions[static_cast<std::size_t>(r)].Count(), 2);
        EXPECT_EQ(rings.m_blockOfRing[static_cast<std::size_t>(r)], 0);
        EXPECT_FALSE(rings.m_perceivedRings.IsMember(r));
    }
    EXPECT_EQ(rings.GetRingCount(), 5);
    rings.GetEnvelopeRings(2); // covered already
    EXPECT_EQ(rings.GetRingCount(), 5);
    EXPECT_EQ(Sizes(rings, rings.GetEnvelopeRings(3)), "10 10 14");
    EXPECT_EQ(rings.GetRingCount(), 6); // only the new level was added
    // The 14-ring is still stored, but it combines three rings and so is left out of the level 2
    // answer. Level 0 returns the envelope rings of both levels.
    EXPECT_EQ(Sizes(rings, rings.GetEnvelopeRings(2)), "10 10");
    EXPECT_EQ(Sizes(rings, rings.GetEnvelopeRings(0)), "10 10 14");

    // Unlike the query, this call rebuilds at the lower level: the 14-ring goes and 3 + 2 = 5
    // rings remain.
    rings.PerceiveEnvelopeRings(2, rings.m_envelopeType, nullptr, 0, true);
    EXPECT_EQ(rings.GetRingCount(), 5);
    EXPECT_EQ(rings.m_envelopeLevel, 2);
    rings.DropEnvelopeRings();
    EXPECT_EQ(rings.GetRingCount(), 3);
    EXPECT_TRUE(rings.m_envelopeRings.IsEmpty());
    EXPECT_EQ(rings.m_ringBlocks[0].Format(), "0-2");
}

TEST(mkRingInfo, ExpiredEnvelopeLimitLowersTheLevelAndKeepsWhatItFound) {
    std::vector<mkSet> full;
    std::string fullPairs;
    {
        compat::clock::ManualSource still; // no time passes: the whole enumeration runs
        compat::clock::ScopedSource scope(still);
        auto mol = Load("coronene");
        mkRingInfo& rings = *mol->GetRingInfo();
        bool timedOut = true;
        const mkSet all = rings.GetEnvelopeRings(6, &timedOut, 1);
        EXPECT_FALSE(timedOut);
        int largest = 0;
        for (int r = all.Next(-1); r >= 0; r = all.Next(r)) {
            largest = std::max(largest, rings.m_ringCompositions[static_cast<std::size_t>(r)].Count());
            // The bond sets are kept as copies because this molecule ends with the block. They can
            // be compared with the second run's, since both molecules are built from the same
            // table entry.
            full.push_back(rings.GetRingBonds(r));
        }
        EXPECT_EQ(largest, 6);
        fullPairs = Sizes(rings, rings.GetEnvelopeRings(2));
    }
    // The still clock's scope has ended, so this source takes over. It moves on as it is read, so
    // the limit expires without depending on machine speed.
    TickingCpuSource ticking(1);
    compat::clock::ScopedSource scope(ticking);
    auto mol = Load("coronene");
    mkRingInfo& rings = *mol->GetRingInfo();
    bool timedOut = false;
    const mkSet found = rings.GetEnvelopeRings(6, &timedOut, 1);
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(rings.m_envelopeLevel, 6);
    // Fewer rings than without the limit, each one of them, and every pair of fused rings still there.
    EXPECT_LT(static_cast<std::size_t>(found.Count()), full.size());
    for (int r = found.Next(-1); r >= 0; r = found.Next(r)) {
        const bool known = std::any_of(full.begin(), full.end(),
                                       [&](const mkSet& b) { return b.IsEqual(rings.GetRingBonds(r)); });
        EXPECT_TRUE(known) << r;
    }
    EXPECT_EQ(Sizes(rings, rings.GetEnvelopeRings(2)), fullPairs);
}

} // namespace
