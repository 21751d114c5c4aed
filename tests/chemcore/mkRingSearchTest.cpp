// The path search for large ring systems: failures inside the search (too many paths, an expiring or a
// throwing time limit, a dense graph) mark the perception failed, keep the rings found so far and the later
// fragments, and the set size limit always comes back; the single-ring shortcut and the compaction of the
// path table. The analyses after the search honour a time limit of their own, a failed result stays
// usable, and dense graphs (a lattice of valence 8, a complete graph of 30 atoms) are perceived whole within
// a generous processor-time budget.
#include "chemcore/perception/mkRingSearch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/perception/mkRandom.h"
#include "chemcore/perception/mkRingInfo.h"
#include "compat/clock/Clock.h"
#include "mkMoleculeTestSupport.h"
#include "tests/support/Budget.h"
#include "tests/support/DenseGraphs.h"
#include "tests/support/TickingClock.h"

namespace {

// A three-connected graph of n atoms (a ring with random chords), whose search needs very many paths,
// followed by a benzene ring as a second fragment.
void BuildCubicGraphAndBenzene(mkMolecule& mol, int n) {
    mol.Clear();
    for (int i = 0; i < n + 6; ++i)
        mol.AppendAtom(mkNewAtom(6, i, 0, 0));
    for (int i = 0; i < n; ++i)
        mol.AppendBond(mkNewBond(i, (i + 1) % n, 1));
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<std::size_t>(i)] = i;
    mkRandom random{12345, 0, 0};
    for (int i = n - 1; i > 0; --i)
        std::swap(order[static_cast<std::size_t>(i)],
                  order[static_cast<std::size_t>(random.NextInRange(0, i))]);
    for (int i = 0; i + 1 < n; i += 2) {
        const int a = order[static_cast<std::size_t>(i)], b = order[static_cast<std::size_t>(i + 1)];
        if (std::abs(a - b) != 1 && std::abs(a - b) != n - 1) mol.AppendBond(mkNewBond(a, b, 1));
    }
    for (int i = 0; i < 6; ++i)
        mol.AppendBond(mkNewBond(n + i, n + (i + 1) % 6, 1));
}

class mkRingSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        mkCoreLog().Reset();
        mkCoreLog().Fork().AddOutput(&log);
    }
    void TearDown() override { mkCoreLog().Reset(); }

    // The rings of the last fragment (the benzene ring).
    static int LastFragmentRings(mkRingInfo& rings) {
        return rings.m_lastRing.back() - rings.m_firstRing.back() + 1;
    }

    std::stringbuf log;
};

TEST_F(mkRingSearchTest, TooManyPathsFailsTheSystemButNotTheMolecule) {
    ValueRestorer<std::uint32_t> limit(mkSet::s_maxSize, 30000);
    mkMolecule mol;
    BuildCubicGraphAndBenzene(mol, 1000);
    mkRingInfo& rings = *mol.GetRingInfo();
    EXPECT_TRUE(rings.PerceptionFailed());
    EXPECT_EQ(mkSet::s_maxSize, 30000u);
    EXPECT_NE(log.str().find("Ring perception error: Ring system too complex"), std::string::npos)
        << log.str();
    // The rings found before the failure stay; the later fragment is searched as usual.
    EXPECT_GT(rings.m_firstRing.back(), 0);
    ASSERT_EQ(LastFragmentRings(rings), 1);
    EXPECT_EQ(rings.GetRingSize(rings.m_lastRing.back()), 6);
    EXPECT_TRUE(rings.m_basisRings.IsMember(rings.m_lastRing.back()));
}

// A search stopped by its time limit has not found every ring: the perception is marked failed, with the
// reason in the log, and the later fragment is still searched.
TEST_F(mkRingSearchTest, ExpiredTimeLimitFailsTheSystemButNotTheMolecule) {
    TickingCpuSource ticking(10);
    compat::clock::ScopedSource scope(ticking);
    mkMolecule mol;
    BuildCubicGraphAndBenzene(mol, 1000);
    for (const bool throws : {false, true}) {
        log.str("");
        mkRingInfo rings(mol.GetAdj());
        hvTimeout limit(5, throws, hvTimer::kProcessTime);
        rings.FindRings(3, &limit);
        EXPECT_TRUE(rings.PerceptionFailed());
        const char* reason = throws ? "Ring perception error: timeout"
                                    : "Ring perception error: the ring search ran out of time";
        EXPECT_NE(log.str().find(reason), std::string::npos) << log.str();
        EXPECT_EQ(mkSet::s_maxSize, mkSet::kStorableSize);
        EXPECT_EQ(LastFragmentRings(rings), 1);
    }
}

// A limit that runs out in the round that completes the basis leaves that round's other rings of the same
// size unfound: every triangle of K30 is there, or the result is marked failed (before, a search stopped
// there with its basis counted passed as whole, short of ten triangles). On a clock that moves a
// millisecond at every reading the full search takes about 6,500 readings; these limits end in its last
// round.
TEST_F(mkRingSearchTest, SearchStoppedInItsLastRoundFailsThePerception) {
    TickingCpuSource ticking(1);
    compat::clock::ScopedSource scope(ticking);
    mkMolecule complete;
    densegraphs::Build(densegraphs::Complete(30), complete);
    for (const std::uint32_t ms : {5800u, 5900u}) {
        mkRingInfo rings(complete.GetAdj());
        hvTimeout limit(ms, false, hvTimer::kProcessTime);
        rings.FindRings(3, &limit);
        if (!rings.PerceptionFailed()) EXPECT_EQ(rings.GetRingCount(), 30 * 29 * 28 / 6) << "limit " << ms;
    }
}

// A failed result keeps its rings with one block per fragment and answers the queries that read blocks and
// rings, building no envelope rings.
void ExpectUsableFailedResult(mkRingInfo& rings, int fragments, const std::stringbuf& log) {
    ASSERT_GT(rings.GetRingCount(), 0) << log.str();
    EXPECT_EQ(rings.GetPerceivedRingCount(), rings.GetRingCount());
    EXPECT_EQ(rings.GetBlockCount(), fragments);
    EXPECT_EQ(rings.m_blockOfRing.size(), static_cast<std::size_t>(rings.GetRingCount()));
    const int last = rings.GetRingCount() - 1;
    EXPECT_TRUE(rings.GetBlockRings(rings.GetBlockCount() - 1, kmkRingsPerceived).IsMember(last));
    EXPECT_FALSE(rings.GetNeighborRings(last, kmkRingsPerceived, true, true).IsEmpty());
    EXPECT_TRUE(rings.GetRingSet(kmkRingsEnvelope).IsEmpty());
    EXPECT_EQ(rings.GetRingSet(kmkRingsPerceivedAndEnvelope).Count(), rings.GetRingCount());
    EXPECT_TRUE(rings.m_fusionBonds.IsEmpty());
}

// Dense graphs hold more rings than the search can collect: the ring result of the molecule is asked for
// through its getter, which returns a result marked failed within the default time limit (here on a clock
// that ticks with every reading) and never throws; the set size limit comes back. The result stays usable
// (before, it had no blocks and block queries read out of range).
TEST_F(mkRingSearchTest, DenseGraphsFailThePerceptionWithoutThrowing) {
    TickingCpuSource ticking(10);
    compat::clock::ScopedSource scope(ticking);
    for (const int n : {22, 30}) {
        SCOPED_TRACE(n);
        log.str("");
        mkMolecule complete;
        densegraphs::Build(densegraphs::Complete(n), complete);
        mkRingInfo* rings = nullptr;
        EXPECT_NO_THROW(rings = complete.GetRingInfo());
        ASSERT_NE(rings, nullptr);
        EXPECT_TRUE(rings->PerceptionFailed());
        EXPECT_EQ(mkSet::s_maxSize, mkSet::kStorableSize);
        ExpectUsableFailedResult(*rings, 1, log);
    }
}

TEST_F(mkRingSearchTest, SingleRingSystemIsStoredWhole) {
    mkMolecule toluene;
    BuildMolecule(toluene, {6, 6, 6, 6, 6, 6, 6},
                  {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1}, {0, 6, 1}});
    mkRingInfo rings(toluene.GetAdj());
    rings.FindRings(3, nullptr);
    ASSERT_EQ(rings.GetRingCount(), 1);
    EXPECT_EQ(rings.GetRingSize(0), 6);
    EXPECT_EQ(rings.GetRingBonds(0).Count(), 6);
    EXPECT_TRUE(rings.m_linkerBonds.IsEmpty());
    EXPECT_TRUE(log.str().empty());
}

TEST_F(mkRingSearchTest, CompactionFillsHolesWithTheLastPaths) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 0, 1}});
    mkRingSearch search(mol.GetAdj(), mol.GetAlf());
    mkRingSearch::Path a, b, c;
    search.m_paths = {&a, nullptr, &b, nullptr, &c};
    search.m_slotsInUse = 5;
    search.CompactPaths();
    EXPECT_EQ(search.m_paths, (std::vector<mkRingSearch::Path*>{&a, &c, &b}));
    EXPECT_EQ(search.m_slotsInUse, 3);
    search.m_paths.clear();
    search.m_slotsInUse = 0;
}

TEST_F(mkRingSearchTest, CandidatesAreClassifiedAgainstTheirCombination) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 0, 1}});
    mkRingSearch search(mol.GetAdj(), mol.GetAlf());
    // Stored rings of 6, 8 and 8 bonds (ids 0, 1, 2).
    for (int size : {6, 8, 8}) {
        mkSet bonds(16);
        bonds.SetRange(16 - size, 15);
        search.AddRing(SetOf({0}), bonds, -1, false);
    }
    int largest = -1;
    EXPECT_EQ(search.ClassifyCombination(7, SetOf({0}), largest), 4);       // only smaller rings
    EXPECT_EQ(search.ClassifyCombination(8, SetOf({0, 1}), largest), 3);    // as large as the largest
    EXPECT_EQ(search.ClassifyCombination(5, SetOf({0, 1, 2}), largest), 2); // beats two of one size
    EXPECT_EQ(largest, 1); // the lowest of the equally large rings
    EXPECT_EQ(search.ClassifyCombination(5, SetOf({0, 2}), largest), 1);
    EXPECT_EQ(largest, 2);
    EXPECT_EQ(search.GetRingsCounted(), 3);
}

// Many small fragments: the search of each is quick and never reads the clock, so only the analyses can run
// out of time. On a clock that moves a second at every reading the limit is spent after a few readings.
TEST_F(mkRingSearchTest, AnalysesAfterTheSearchStopAtTheirTimeLimitAndKeepTheRings) {
    const int fragments = 300;
    mkMolecule mol;
    densegraphs::Build(densegraphs::Copies(densegraphs::Complete(5), fragments), mol);
    {
        TickingCpuSource ticking(1000);
        compat::clock::ScopedSource scope(ticking);
        mkRingInfo* rings = nullptr;
        ASSERT_NO_THROW(rings = mol.GetRingInfo());
        EXPECT_TRUE(rings->PerceptionFailed());
        EXPECT_NE(log.str().find("Ring perception error: the ring analyses ran out of time"),
                  std::string::npos)
            << log.str();
        // Every triangle of each K5 (ten per fragment) was found before the analyses began.
        EXPECT_EQ(rings->GetRingCount(), 10 * fragments);
        ExpectUsableFailedResult(*rings, fragments, log);
    }
    // On the real clock the same molecule is perceived whole.
    mol.InvalidatePerception();
    mkRingInfo& rings = *mol.GetRingInfo();
    EXPECT_FALSE(rings.PerceptionFailed());
    EXPECT_EQ(rings.GetBlockCount(), fragments);
    EXPECT_EQ(rings.m_fusionBonds.Count(), 10 * fragments);
}

// On the real clock, in a child under a processor-time budget far above what either needs: the lattice of
// 1,728 atoms (4,356 independent rings; its analyses once took minutes) and K30 (once marked failed at the
// search's limit) are perceived whole: every four-ring of the lattice and every triangle of K30. Under the
// address sanitizer, whose checks slow every step, either may reach a time limit and be marked failed; it
// must still end within the budget.
TEST_F(mkRingSearchTest, DenseGraphsEndWithinAGenerousBudget) {
    const std::string outcome = testsupport::RunWithin({0, 40}, [] {
        const densegraphs::Graph lattice = densegraphs::Lattice(12, 12, true);
        mkMolecule mol;
        densegraphs::Build(lattice, mol);
        mkRingInfo& rings = *mol.GetRingInfo();
        if (rings.PerceptionFailed()) {
            if (!testsupport::UnderAddressSanitizer()) return false;
        } else {
            if (rings.m_basisRings.Count() != densegraphs::RingCount(lattice)) return false;
            for (int r = 0; r < rings.GetRingCount(); ++r)
                if (rings.GetRingSize(r) != 4) return false;
            if (rings.GetBlockCount() != 1 || rings.m_cages.Count() != 1) return false;
        }
        const densegraphs::Graph k30 = densegraphs::Complete(30);
        mkMolecule complete;
        densegraphs::Build(k30, complete);
        mkRingInfo& triangles = *complete.GetRingInfo();
        if (triangles.PerceptionFailed()) return testsupport::UnderAddressSanitizer();
        return triangles.m_basisRings.Count() == densegraphs::RingCount(k30) &&
               triangles.GetRingCount() == 30 * 29 * 28 / 6 &&
               triangles.GetRingSize(triangles.GetRingCount() - 1) == 3;
    });
    EXPECT_EQ(outcome, "ok");
}

// The searches of a molecule's fragments share one time limit, each getting what the earlier ones left:
// four complete graphs of 40 atoms, each of which alone runs the search to its limit, take about as long as
// one (before, every fragment had the whole limit again).
TEST_F(mkRingSearchTest, DenseFragmentsShareOneSearchLimit) {
    const std::string outcome = testsupport::RunWithin({0, 14}, [] {
        mkMolecule mol;
        densegraphs::Build(densegraphs::Copies(densegraphs::Complete(40), 4), mol);
        mkRingInfo* rings = mol.GetRingInfo();
        return rings && rings->PerceptionFailed() && rings->GetBlockCount() == 4;
    });
    EXPECT_EQ(outcome, "ok");
}

} // namespace
