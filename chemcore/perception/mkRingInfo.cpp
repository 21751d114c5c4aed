// The ring result: construction, the perception sequence, the per-fragment driver, the queries and the
// upkeep of the ring list.
#include "chemcore/perception/mkRingInfo.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingSearch.h"
#include "chemcore/perception/mkSymmPartition.h"

namespace {

// Cyclomatic number above which a fragment goes to the path search.
constexpr int kLargestSmallSystem = 9;
// Processor time the ring search of one ring system may take before the perception gives up on it.
constexpr std::uint32_t kRingSearchMilliseconds = 5000;

// Removes member i and moves every member above it down by one.
void RemoveAndClose(mkSet& set, int i) {
    set.SetMember(i, false);
    // Clearing i first frees its place for the member that moves down: taking 3 out of {1, 3, 4}
    // gives {1, 3}.
    set.Shift(-1, i + 1);
}

void SwapMembership(mkSet& set, int i, int j) {
    // Both memberships are read before either is written, otherwise the second write would see the
    // first.
    const bool hasI = set.IsMember(i);
    const bool hasJ = set.IsMember(j);
    set.SetMember(i, hasJ);
    set.SetMember(j, hasI);
}

} // namespace

// Sizes the atom and bond sets to the table and perceives nothing; Perceive fills the result. The
// table and the fragment object are borrowed, and the destructor leaves them alone.
mkRingInfo::mkRingInfo(mkAdj* table)
    : m_spiroAtoms(table->GetNumAtoms()), m_fusionBonds(table->GetNumBonds()),
      m_bridgeheadAtoms(table->GetNumAtoms()), m_bridgeBonds(table->GetNumBonds()),
      m_crowdedFusionBonds(table->GetNumBonds()), m_ringAtoms(table->GetNumAtoms()),
      m_ringBonds(table->GetNumBonds()), m_adj(table), m_alf(table->GetAlf(false)) {}

// Copies a finished result for another molecule. The sets hold atom and bond numbers, so the
// molecule must be numbered like the one perceived. The neighbour cache is not copied and fills
// again on demand.
mkRingInfo::mkRingInfo(const mkRingInfo& other, mkMolecule* molecule)
    : mkObject(), m_perceptionFailed(other.m_perceptionFailed), m_spiroAtoms(other.m_spiroAtoms),
      m_allRings(other.m_allRings), m_linkerBonds(other.m_linkerBonds), m_bridgedRings(other.m_bridgedRings),
      m_fusionBonds(other.m_fusionBonds), m_bridgeheadAtoms(other.m_bridgeheadAtoms),
      m_bridgeBonds(other.m_bridgeBonds), m_crowdedFusionBonds(other.m_crowdedFusionBonds),
      m_junctionAtoms(other.m_junctionAtoms), m_congestedRings(other.m_congestedRings),
      m_clusters(other.m_clusters), m_cages(other.m_cages), m_clusterRings(other.m_clusterRings),
      m_cageRings(other.m_cageRings), m_excludedRings(other.m_excludedRings),
      m_macrocycles(other.m_macrocycles), m_macrocycleRecords(other.m_macrocycleRecords),
      m_envelopeLevel(other.m_envelopeLevel), m_envelopeType(other.m_envelopeType),
      m_ringBlocks(other.m_ringBlocks), m_blockOfRing(other.m_blockOfRing), m_ringAtoms(other.m_ringAtoms),
      m_ringBonds(other.m_ringBonds), m_firstRing(other.m_firstRing), m_lastRing(other.m_lastRing),
      m_basisRings(other.m_basisRings), m_extraRings(other.m_extraRings),
      m_perceivedRings(other.m_perceivedRings), m_envelopeRings(other.m_envelopeRings),
      m_ringCompositions(other.m_ringCompositions) {
    m_rings.reserve(other.m_rings.size());
    // The rings are cloned because each result deletes its own in the destructor; shared pointers
    // would be deleted twice.
    for (const mkRing* ring : other.m_rings)
        m_rings.push_back(new mkRing(*ring));
    m_adj = molecule->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, 0, nullptr);
    m_alf = molecule->GetAlf();
}

mkRingInfo::~mkRingInfo() {
    for (mkRing* ring : m_rings)
        delete ring;
    m_rings.clear();
    m_ringBlocks.clear();
    m_basisRings.Clear();
    m_extraRings.Clear();
    m_perceivedRings.Clear();
    m_allRings.Clear();
}

int mkRingInfo::AtomCount() const {
    return m_adj->GetNumAtoms();
}

int mkRingInfo::BondCount() const {
    return m_adj->GetNumBonds();
}

// ---------------------------------------------------------------------------------------------------------
// Perception

void mkRingInfo::Perceive() {
    // A dense graph (a complete graph, a lattice of high valence) can hold more rings than any search or
    // set can; the search then stops at its time limit or its table size, and the analyses after it have
    // a time limit of their own. Either way the result is marked failed and keeps only the rings found;
    // no error leaves the perception.
    try {
        hvTimeout searchLimit(kRingSearchMilliseconds);
        FindRings(1, &searchLimit);
        if (m_rings.empty()) return;
        if (!m_perceptionFailed) {
            hvTimeout analysisLimit(kRingSearchMilliseconds);
            // The limit is a local variable, so the member must not go on pointing at it once this
            // block is left, whether by return or by exception.
            const ValueRestorer<hvTimeout*> limit(m_analysisLimit, &analysisLimit);
            BuildRingBlocks();
            PruneMacrocycleAlternatives();
            // Sorting renumbers rings through SwapRings, which carries over the basis, extra and
            // block sets and the macrocycle records. Steps that store ring numbers elsewhere, such
            // as the perceived set below, therefore come after it.
            SortAllRings(1);
            ComputeCompositions();
            AnalyseOverlaps();
            m_perceivedRings.ResetSize(GetRingCount());
            m_perceivedRings.Fill();
            m_allRings.UniteWith(m_perceivedRings);
            FindClusters();
            return;
        }
    } catch (const std::exception& error) {
        mkCoreLog().Printf("Ring perception error: %s", error.what());
        m_perceptionFailed = true;
    }
    try {
        // Reached when the search reported failure or an analysis threw. It replaces whatever the
        // interrupted steps left half done.
        KeepRingsOnly();
    } catch (const std::exception& error) {
        // More rings than a ring-number set may hold: nothing of them can be kept.
        mkCoreLog().Printf("Ring perception error: %s", error.what());
        for (mkRing* ring : m_rings)
            delete ring;
        m_rings.clear();
        // With the list empty, the sets built from the ring count have size 0, so the second
        // attempt does not meet the size limit that stopped the first.
        KeepRingsOnly();
    }
}

// Rebuilds the ring-number structures from the ring list and the fragment ranges alone. The blocks
// made here are whole fragment ranges, not the result of BuildRingBlocks, and the sets of fusion,
// bridge, cluster and macrocycle findings are emptied.
void mkRingInfo::KeepRingsOnly() {
    const int count = GetRingCount();
    m_extraRings.Resize(count);
    // The complement is taken within the set's size, so the extra rings must first be resized to
    // the ring count.
    m_basisRings = m_extraRings.Complement();
    m_ringBlocks.clear();
    m_blockOfRing.assign(static_cast<std::size_t>(count), -1);
    // Fragment ranges follow each other; an error that left some unrecorded leaves them out.
    int nextFree = 0;
    for (std::size_t j = 0; j < m_firstRing.size(); ++j) {
        const int first = m_firstRing[j], last = m_lastRing[j];
        // A fragment that was never reached still has the start values 0 and 0, and fails on first
        // < nextFree once ring 0 is placed. One interrupted after its start was stored may have
        // first 7 and last 0, and fails on last < first.
        if (last < first || first < nextFree || last >= count) continue;
        nextFree = last + 1;
        m_ringBlocks.emplace_back(count);
        m_ringBlocks.back().SetRange(first, last);
        for (int r = first; r <= last; ++r)
            m_blockOfRing[static_cast<std::size_t>(r)] = GetBlockCount() - 1;
    }
    // Rings of no recorded range share one more block, so that every ring has one.
    int leftOver = -1;
    for (int r = 0; r < count; ++r) {
        if (m_blockOfRing[static_cast<std::size_t>(r)] >= 0) continue;
        if (leftOver < 0) {
            m_ringBlocks.emplace_back(count);
            leftOver = GetBlockCount() - 1;
        }
        m_ringBlocks[static_cast<std::size_t>(leftOver)].SetMember(r);
        m_blockOfRing[static_cast<std::size_t>(r)] = leftOver;
    }
    // Without rings the ranges and the ring atoms and bonds would describe rings that are gone.
    // With rings left, they still hold and are kept.
    if (count == 0) {
        m_firstRing.clear();
        m_lastRing.clear();
        m_ringAtoms.ResetSize(AtomCount());
        m_ringBonds.ResetSize(BondCount());
    }
    m_ringCompositions.assign(static_cast<std::size_t>(count), mkSet());
    for (mkSet* atoms : {&m_spiroAtoms, &m_bridgeheadAtoms})
        atoms->ResetSize(AtomCount());
    for (mkSet* bonds : {&m_fusionBonds, &m_bridgeBonds, &m_crowdedFusionBonds})
        bonds->ResetSize(BondCount());
    for (mkSet* set : {&m_bridgedRings, &m_junctionAtoms, &m_congestedRings, &m_clusterRings, &m_cageRings,
                       &m_excludedRings, &m_macrocycles, &m_envelopeRings})
        set->ResetSize(static_cast<int>(mkSet::s_defaultSize));
    m_clusters.Resize(0, count);
    m_cages.Resize(0, count);
    m_macrocycleRecords.clear();
    m_candidateRings.clear();
    m_neighbourCache.clear();
    m_perceivedRings.ResetSize(count);
    m_perceivedRings.Fill();
    m_allRings = m_perceivedRings;
}

void mkRingInfo::CountAnalysisStep() const {
    // Does nothing while no limit is set, and otherwise reads the clock at one step in 256 to keep
    // the count cheap. The exception ends the analyses; Perceive catches it and marks the result
    // failed.
    if (!m_analysisLimit || ++m_analysisSteps % 256 != 0) return;
    if (!m_analysisLimit->Check()) throw std::runtime_error("the ring analyses ran out of time");
}

void mkRingInfo::FindRings(int mode, hvTimeout* timeout) {
    const int fragments = m_alf->GetNumFragments();
    // Fragments minus atoms plus bonds is the number of independent rings, 0 for chains and trees.
    // Naphthalene's carbon skeleton gives 1 - 10 + 11 = 2.
    if (fragments - AtomCount() + BondCount() <= 0) return;

    mkSet ringSystemBonds(BondCount());
    mkRingSearch search(m_adj, m_alf);
    m_firstRing.assign(static_cast<std::size_t>(fragments), 0);
    m_lastRing.assign(static_cast<std::size_t>(fragments), 0);
    for (int j = 0; j < fragments; ++j) {
        const int first = GetRingCount();
        m_firstRing[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(first);
        const mkSet& fragmentAtoms = m_alf->GetFragmentAtoms(j);
        const mkSet& fragmentBonds = m_alf->GetFragmentBonds(j);
        const int c = fragmentBonds.Count() - fragmentAtoms.Count() + 1;
        if (c > 0) {
            mkSet atoms(fragmentAtoms);
            mkSet bonds(fragmentBonds);
            PruneChains(atoms, bonds);
            ringSystemBonds.UniteWith(bonds);
            // Mode 1 chooses by size: up to 9 independent rings take the fundamental rings and
            // improve them, 10 or more take the path search. Other modes are used as given.
            const int effective = mode == 1 ? (c > kLargestSmallSystem ? 3 : 2) : mode;
            if (effective == 2) {
                AddFundamentalRings(atoms, bonds);
                // Limits the improvement to the rings this fragment just added. The test on the
                // count avoids a reversed range when there are none.
                mkSet own(GetRingCount());
                if (GetRingCount() > first) own.SetRange(first, GetRingCount() - 1);
                ImproveBasis(own);
            } else if (effective == 3) {
                bool stopped = false;
                try {
                    // The fragments' searches share the limit: each gets what the earlier ones left, so
                    // that many dense fragments take no longer than one.
                    hvTimeout left(0);
                    if (timeout && timeout->m_limit != 0) {
                        left = *timeout;
                        // What is left is at least 1, because a limit of 0 counts as no limit: of
                        // 5000 with 4200 elapsed 800 remain, and with 6000 elapsed 1 remains.
                        left.m_limit =
                            timeout->m_limit - std::min(timeout->GetElapsed(), timeout->m_limit - 1);
                    }
                    search.Run(atoms, bonds, timeout ? &left : nullptr);
                } catch (const std::exception& error) {
                    const std::string text = std::string("Ring perception error: ") + error.what();
                    mkCoreLog().Printf("%s", text.c_str());
                    m_perceptionFailed = stopped = true;
                }
                // A search stopped by its time limit has not found every ring of the system, even when its
                // basis was complete: the round it stopped in may have had more rings of the same size.
                if (!stopped && (search.GetRingsCounted() < c || search.TimedOut())) {
                    mkCoreLog().Printf("Ring perception error: the ring search ran out of time");
                    m_perceptionFailed = true;
                }
                // The rings found so far stay; their sets may outgrow the set size limit the search had
                // lifted. A stopped search may hold more equal-size alternatives than ring-number sets
                // can count: then only its counted rings stay.
                try {
                    const std::vector<mkSet>& found = search.GetRings();
                    const mkSet& extras = search.GetExtraRings();
                    const bool countedOnly = GetRingCount() + found.size() > mkSet::s_maxSize;
                    for (std::size_t k = 0; k < found.size(); ++k)
                        if (!countedOnly || !extras.IsMember(static_cast<int>(k)))
                            AddRing(new mkRing(m_alf->GetBondAtoms(found[k]), found[k]));
                    // Ring k of the search becomes ring first + k only if none was left out, so
                    // the extra marks are carried over just in that case.
                    if (!countedOnly)
                        for (int k = extras.Next(-1); k >= 0; k = extras.Next(k))
                            m_extraRings.SetMember(first + k);
                } catch (const std::exception& error) {
                    const std::string text = std::string("Ring perception error: ") + error.what();
                    mkCoreLog().Printf("%s", text.c_str());
                    m_perceptionFailed = true;
                }
            }
        }
        // Stored after a failed search too, since the handlers above do not leave the loop. A
        // fragment without rings gets a last number one below its first, such as 4 and 3, which
        // later code reads as an empty range.
        m_lastRing[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(GetRingCount() - 1);
    }
    for (const mkRing* ring : m_rings) {
        m_ringAtoms.UniteWith(ring->atoms);
        m_ringBonds.UniteWith(ring->bonds);
    }
    // Bonds that survived the chain pruning but lie in none of the rings found, such as a bond
    // joining two ring systems.
    m_linkerBonds = ringSystemBonds.Difference(m_ringBonds);
    // Extra marks were set fragment by fragment; the set must span all rings before its complement
    // can name the basis.
    m_extraRings.Resize(GetRingCount());
    m_basisRings = m_extraRings.Complement();
    m_ringCompositions.resize(m_rings.size());
}

// ---------------------------------------------------------------------------------------------------------
// Queries

mkSet mkRingInfo::GetFusionAtoms() const {
    return m_alf->GetBondAtoms(m_fusionBonds);
}

// Hands out the stored set as it is and starts no envelope search, unlike GetRingSet. An unlisted
// kind gets the basis rings.
const mkSet& mkRingInfo::StoredRingSet(int kind) const {
    switch (kind) {
    case kmkRingsPerceived:
        return m_perceivedRings;
    case kmkRingsExtra:
        return m_extraRings;
    case kmkRingsEnvelope:
        return m_envelopeRings;
    case kmkRingsPerceivedAndEnvelope:
        return m_allRings;
    default:
        return m_basisRings;
    }
}

mkSet mkRingInfo::GetRingSet(int kind) {
    if (kind == kmkRingsEnvelope || kind == kmkRingsPerceivedAndEnvelope) {
        // This may search for envelope rings up to level 4 and append them, so asking for these
        // kinds can raise the ring count. The result is a copy, not a reference into the object.
        mkSet envelope = GetEnvelopeRings(4);
        if (kind == kmkRingsPerceivedAndEnvelope) envelope.UniteWith(m_perceivedRings);
        return envelope;
    }
    return StoredRingSet(kind);
}

mkSet mkRingInfo::GetRingsContainingAtom(int atom, int kind) {
    // Fetched before the result set is sized, because the call may append envelope rings and
    // change GetRingCount.
    const mkSet candidates = GetRingSet(kind);
    mkSet out(GetRingCount());
    for (int r = candidates.Next(-1); r >= 0 && r < GetRingCount(); r = candidates.Next(r))
        if (GetRingAtoms(r).IsMember(atom)) out.SetMember(r);
    return out;
}

mkSet mkRingInfo::GetRingsContaining(int bond, int kind) {
    const mkSet candidates = GetRingSet(kind);
    mkSet out(GetRingCount());
    for (int r = candidates.Next(-1); r >= 0 && r < GetRingCount(); r = candidates.Next(r))
        if (GetRingBonds(r).IsMember(bond)) out.SetMember(r);
    return out;
}

mkSet mkRingInfo::GetRingsByBonds(const mkSet& bonds, int mode, int kind) {
    mkSet out(GetRingCount());
    // Mode 0 takes rings sharing a bond with the given set, mode 1 rings containing all of it,
    // mode 2 rings lying wholly inside it. For a ring {1, 2, 3}, the set {3, 9} matches mode 0
    // alone, {1, 2} matches 0 and 1, and {1, 2, 3, 4} matches 0 and 2. An empty set matches every
    // candidate in mode 1.
    if (mode < 0 || mode > 2) return out;
    const mkSet candidates = GetRingSet(kind);
    for (int r = candidates.Next(-1); r >= 0 && r < GetRingCount(); r = candidates.Next(r)) {
        const mkSet& own = GetRingBonds(r);
        const bool take = mode == 0   ? own.Intersects(bonds)
                          : mode == 1 ? own.IsSupersetOf(bonds)
                                      : bonds.IsSupersetOf(own);
        if (take) out.SetMember(r);
    }
    return out;
}

mkSet mkRingInfo::GetAtomsOfRings(const mkSet& ringSet) const {
    mkSet out(AtomCount());
    for (int r = ringSet.Next(-1); r >= 0 && r < GetRingCount(); r = ringSet.Next(r))
        out.UniteWith(GetRingAtoms(r));
    return out;
}

mkSet mkRingInfo::GetBondsOfRings(const mkSet& ringSet) const {
    mkSet out(BondCount());
    for (int r = ringSet.Next(-1); r >= 0 && r < GetRingCount(); r = ringSet.Next(r))
        out.UniteWith(GetRingBonds(r));
    return out;
}

mkSet mkRingInfo::GetBlockRings(int block, int kind) {
    // A reference, so envelope rings that GetRingSet adds to the block below are seen by the
    // intersection. The combiner asks for basis rings, which starts no envelope search and so
    // cannot come back here in a loop.
    const mkSet& rings = m_ringBlocks[static_cast<std::size_t>(block)];
    if (kind == kmkRingsPerceivedAndEnvelope) return rings;
    return rings.Intersection(GetRingSet(kind));
}

mkSet mkRingInfo::GetBlockBonds(int block) const {
    return GetBondsOfRings(m_ringBlocks[static_cast<std::size_t>(block)]);
}

mkSet mkRingInfo::GetBlockAtoms(int block) const {
    return GetAtomsOfRings(m_ringBlocks[static_cast<std::size_t>(block)]);
}

mkSet mkRingInfo::GetBlocksTouchingBonds(const mkSet& bonds) const {
    mkSet out(GetBlockCount());
    for (int b = 0; b < GetBlockCount(); ++b) {
        const mkSet& rings = m_ringBlocks[static_cast<std::size_t>(b)];
        for (int r = rings.Next(-1); r >= 0 && r < GetRingCount(); r = rings.Next(r)) {
            if (GetRingBonds(r).Intersects(bonds)) {
                out.SetMember(b);
                break;
            }
        }
    }
    return out;
}

// Finds the rings that share a bond, or with byBonds false at least an atom, with the given ring.
// Two rings of a spiro centre are neighbours by atoms but not by bonds. The sameBlock flag matters
// for the atom case alone; sharing bonds is looked up within the block in any case.
mkSet mkRingInfo::GetNeighborRings(int ring, int kind, bool byBonds, bool sameBlock) {
    const int block = m_blockOfRing[static_cast<std::size_t>(ring)];
    mkSet neighbours(GetRingCount());
    if (byBonds) {
        const bool useCache = m_perceivedRings.IsMember(ring) && kind != kmkRingsPerceivedAndEnvelope;
        const auto slot = static_cast<std::size_t>(ring);
        if (useCache) {
            // The cache holds the neighbours among all perceived rings, and the kind is applied on
            // the way out, so one entry serves several kinds. An empty entry means not computed
            // yet, hence a ring without neighbours is worked out again at each call.
            if (m_neighbourCache.size() > slot && !m_neighbourCache[slot].IsEmpty())
                return m_neighbourCache[slot].Intersection(GetRingSet(kind));
            if (m_neighbourCache.size() < slot + 1) m_neighbourCache.resize(slot + 1);
        }
        const mkSet candidates = GetBlockRings(
            block, kind == kmkRingsPerceivedAndEnvelope ? kmkRingsPerceivedAndEnvelope : kmkRingsPerceived);
        const mkSet& own = GetRingBonds(ring);
        for (int r = candidates.Next(-1); r >= 0; r = candidates.Next(r))
            if (r != ring && GetRingBonds(r).Intersects(own)) neighbours.SetMember(r);
        if (useCache) m_neighbourCache[slot] = neighbours;
    } else {
        const mkSet candidates = sameBlock ? GetBlockRings(block, kind) : GetRingSet(kind);
        const mkSet& own = GetRingAtoms(ring);
        for (int r = candidates.Next(-1); r >= 0; r = candidates.Next(r))
            if (r != ring && GetRingAtoms(r).Intersects(own)) neighbours.SetMember(r);
    }
    return neighbours.Intersection(GetRingSet(kind));
}

bool mkRingInfo::ShareRing(int atomA, int atomB) {
    // Basis rings alone decide; a ring present just as an extra or envelope ring does not count.
    return GetRingsContainingAtom(atomA, kmkRingsBasis)
        .Intersects(GetRingsContainingAtom(atomB, kmkRingsBasis));
}

// ---------------------------------------------------------------------------------------------------------
// Ring list upkeep

void mkRingInfo::AddRing(mkRing* ring) {
    // Takes ownership of the ring and brings its sets to the table's sizes. The ring's block,
    // composition and set memberships are left to the caller.
    ring->atoms.Resize(AtomCount());
    ring->bonds.Resize(BondCount());
    m_rings.push_back(ring);
}

int mkRingInfo::AddExtraRing(const mkSet& bonds, const mkSet& atoms) {
    // The parameters come as bonds, atoms, while the ring's constructor takes atoms, bonds.
    AddRing(new mkRing(atoms, bonds));
    const int number = GetRingCount() - 1;
    m_extraRings.SetMember(number);
    return number;
}

// Exchanges two ring numbers and everything kept under them in the basis and extra sets, the
// blocks and the macrocycle records. Swapping the pointers alone would leave these naming the
// wrong ring.
void mkRingInfo::SwapRings(int i, int j) {
    std::swap(m_rings[static_cast<std::size_t>(i)], m_rings[static_cast<std::size_t>(j)]);
    SwapMembership(m_extraRings, i, j);
    SwapMembership(m_basisRings, i, j);
    if (!m_ringBlocks.empty()) {
        int& bi = m_blockOfRing[static_cast<std::size_t>(i)];
        int& bj = m_blockOfRing[static_cast<std::size_t>(j)];
        // Two rings of one block are both members before and after, so the block needs no change.
        // A block number of -1 means the ring has no block set to update.
        if (bi != bj) {
            if (bi >= 0) {
                m_ringBlocks[static_cast<std::size_t>(bi)].SetMember(i, false);
                m_ringBlocks[static_cast<std::size_t>(bi)].SetMember(j);
            }
            if (bj >= 0) {
                m_ringBlocks[static_cast<std::size_t>(bj)].SetMember(j, false);
                m_ringBlocks[static_cast<std::size_t>(bj)].SetMember(i);
            }
            std::swap(bi, bj);
        }
    }
    for (MacrocycleRecord& record : m_macrocycleRecords) {
        if (record.ring == i)
            record.ring = j;
        else if (record.ring == j)
            record.ring = i;
        for (std::uint32_t g = 0; g < record.neighbourGroups.Count(); ++g)
            SwapMembership(record.neighbourGroups[g], i, j);
    }
}

// Tells whether ring b must stand before ring a. Mode 0 only moves basis rings ahead of extra
// ones; otherwise the block number decides, then basis before extra, then the smaller size. Ties
// give false both ways, as std::sort requires.
bool mkRingInfo::ComesBefore(int b, int a, int mode) const {
    const bool aExtra = m_extraRings.IsMember(a);
    const bool bExtra = m_extraRings.IsMember(b);
    if (mode == 0) return aExtra && !bExtra;
    const int blockA = m_blockOfRing[static_cast<std::size_t>(a)];
    const int blockB = m_blockOfRing[static_cast<std::size_t>(b)];
    if (blockB != blockA) return blockB < blockA;
    if (aExtra != bExtra) return aExtra;
    return GetRingSize(b) < GetRingSize(a);
}

void mkRingInfo::SortRings(int first, int last, int mode) {
    // The order of the exchange sort (for each position, each later one swapped in when its ring comes
    // first), found from the rings' ranks under the mode's key instead of by comparing every pair.
    if (last <= first) return;
    const int n = last - first + 1;
    // Mode 1 compares sizes, then the bonds in increasing order: kept as lists for the sort.
    std::vector<std::vector<int>> bonds;
    if (mode == 1) {
        bonds.resize(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            const mkSet& ring = GetRingBonds(first + k);
            for (int b = ring.Next(-1); b >= 0; b = ring.Next(b))
                bonds[static_cast<std::size_t>(k)].push_back(b);
        }
    }
    auto before = [&](int b, int a) {
        // This can throw on the time limit. Up to ApplyRingOrder only lists of numbers are sorted,
        // so the rings themselves are then still in their old order.
        CountAnalysisStep();
        if (mode != 1) return ComesBefore(b, a, mode);
        const int sa = GetRingSize(a), sb = GetRingSize(b);
        if (sb != sa) return sb < sa;
        const std::vector<int>& la = bonds[static_cast<std::size_t>(a - first)];
        const std::vector<int>& lb = bonds[static_cast<std::size_t>(b - first)];
        // Among rings of equal size, {1, 4, 6} comes before {2, 3, 5}, since the first differing
        // bond decides.
        return std::lexicographical_compare(lb.begin(), lb.end(), la.begin(), la.end());
    };
    std::vector<int> byKey(static_cast<std::size_t>(n));
    std::iota(byKey.begin(), byKey.end(), first);
    std::sort(byKey.begin(), byKey.end(), before);
    std::vector<int> ranks(static_cast<std::size_t>(n));
    int rank = 0;
    for (int k = 0; k < n; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        // Rings with equal keys share a rank: sizes 5, 6, 5 that differ in nothing else under a
        // size key give ranks 0, 1, 0. The unstable order std::sort leaves among equals therefore
        // does not reach the result.
        if (k > 0 && before(byKey[slot - 1], byKey[slot])) ++rank;
        ranks[static_cast<std::size_t>(byKey[slot] - first)] = rank;
    }
    ApplyRingOrder(first, mkExchangeSortOrder(ranks, rank + 1));
}

// Brings ring order[k], counted from first, to place k by swaps, so that SwapRings keeps the sets
// in step. ringAt and placeOf are inverse to each other and follow each swap. For the order 2, 0,
// 1 the places go from 0, 1, 2 to 2, 1, 0 and then to 2, 0, 1.
void mkRingInfo::ApplyRingOrder(int first, const std::vector<int>& order) {
    const std::size_t n = order.size();
    std::vector<int> ringAt(n), placeOf(n);
    std::iota(ringAt.begin(), ringAt.end(), 0);
    std::iota(placeOf.begin(), placeOf.end(), 0);
    for (std::size_t k = 0; k < n; ++k) {
        const auto from = static_cast<std::size_t>(placeOf[static_cast<std::size_t>(order[k])]);
        if (from == k) continue;
        SwapRings(first + static_cast<int>(k), first + static_cast<int>(from));
        std::swap(ringAt[k], ringAt[from]);
        placeOf[static_cast<std::size_t>(ringAt[k])] = static_cast<int>(k);
        placeOf[static_cast<std::size_t>(ringAt[from])] = static_cast<int>(from);
    }
}

void mkRingInfo::SortAllRings(int mode) {
    // Sorting stays inside each fragment's range, so the stored first and last numbers remain
    // right.
    for (std::size_t j = m_firstRing.size(); j-- > 0;)
        if (m_lastRing[j] >= m_firstRing[j]) SortRings(m_firstRing[j], m_lastRing[j], mode);
}

// Takes out a ring at any place and closes the gap: the sets, blocks, compositions, macrocycle
// records and fragment ranges listed here all move higher numbers down by one. A further container
// of ring numbers that is live when this runs would need the same treatment.
void mkRingInfo::DeleteRing(int i) {
    delete m_rings[static_cast<std::size_t>(i)];
    m_rings.erase(m_rings.begin() + i);
    if (!m_ringBlocks.empty()) {
        for (mkSet& block : m_ringBlocks)
            RemoveAndClose(block, i);
        m_blockOfRing.erase(m_blockOfRing.begin() + i);
    }
    for (mkSet* set : {&m_basisRings, &m_extraRings, &m_envelopeRings, &m_allRings, &m_macrocycles})
        RemoveAndClose(*set, i);
    if (m_ringCompositions.size() > static_cast<std::size_t>(i))
        m_ringCompositions.erase(m_ringCompositions.begin() + i);
    for (MacrocycleRecord& record : m_macrocycleRecords) {
        if (record.ring > i) --record.ring;
        for (std::uint32_t g = 0; g < record.neighbourGroups.Count(); ++g)
            RemoveAndClose(record.neighbourGroups[g], i);
    }
    for (std::size_t j = m_lastRing.size(); j-- > 0;) {
        // Ranges ascend, so the first one ending below i ends the walk. Deleting ring 5 from 0-3,
        // 4-6 and 7-9 leaves 0-3, 4-5 and 6-8.
        if (m_lastRing[j] < i) break;
        --m_lastRing[j];
        if (m_firstRing[j] > i) --m_firstRing[j];
    }
}

// The short form of DeleteRing for the last ring of the list: it clears the ring from its block
// but shifts no numbers. Other sets and the compositions are up to the caller.
void mkRingInfo::DropRing(int i, int block) {
    const auto slot = static_cast<std::size_t>(i);
    // A negative block asks for a lookup, which must happen before the ring's entry is erased
    // below.
    if (block < 0 && slot < m_blockOfRing.size()) block = m_blockOfRing[slot];
    delete m_rings[slot];
    m_rings.erase(m_rings.begin() + i);
    if (slot < m_blockOfRing.size()) m_blockOfRing.erase(m_blockOfRing.begin() + i);
    if (block >= 0 && block < GetBlockCount())
        m_ringBlocks[static_cast<std::size_t>(block)].SetMember(i, false);
}
