// How the rings of a molecule fit together: ring blocks (fused systems) and spiro atoms, macrocycles and
// their equal-size alternatives, the composition of extra rings, the overlap sets (fusion and bridge bonds,
// bridgeheads, junctions) and fused clusters and closed cages.
#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingBasis.h"
#include "chemcore/perception/mkRingInfo.h"

namespace {

constexpr int kMacrocycleSize = 12;
constexpr int kCrowdedMacrocycleNeighbours = 6;
constexpr int kClusterSize = 7;
// Ring sets up to this size are grouped by testing every pair; larger ones through the rings of each bond
// or atom.
constexpr std::size_t kPairwiseGrouping = 32;

// Groups of joined items (union by find with path halving).
class Components {
public:
    explicit Components(int n) : m_parent(static_cast<std::size_t>(n)) {
        std::iota(m_parent.begin(), m_parent.end(), 0);
    }
    int Find(int i) {
        while (m_parent[static_cast<std::size_t>(i)] != i) {
            int& up = m_parent[static_cast<std::size_t>(i)];
            up = m_parent[static_cast<std::size_t>(up)];
            i = up;
        }
        return i;
    }
    void Join(int a, int b) { m_parent[static_cast<std::size_t>(Find(b))] = Find(a); }

private:
    std::vector<int> m_parent;
};

// The rings above a given one that hold a member of a set, from the rings of each member: each ring once,
// in increasing order. Asked at most once for each ring (a ring is marked as listed for the ring asked
// about); the buffers are kept from call to call.
class RingsAbove {
public:
    RingsAbove(const std::vector<std::vector<int>>& lists, int ringCount)
        : m_lists(lists), m_seenBy(static_cast<std::size_t>(ringCount), -1),
          m_shared(static_cast<std::size_t>(ringCount), 0),
          m_firstShared(static_cast<std::size_t>(ringCount), -1) {}

    const std::vector<int>& Of(const mkSet& members, int after) {
        m_out.clear();
        for (int m = members.Next(-1); m >= 0 && static_cast<std::size_t>(m) < m_lists.size();
             m = members.Next(m)) {
            const std::vector<int>& rings = m_lists[static_cast<std::size_t>(m)];
            for (auto it = std::upper_bound(rings.begin(), rings.end(), after); it != rings.end(); ++it) {
                const auto q = static_cast<std::size_t>(*it);
                if (m_seenBy[q] == after) {
                    ++m_shared[q];
                    continue;
                }
                m_seenBy[q] = after;
                m_shared[q] = 1;
                m_firstShared[q] = m;
                m_out.push_back(*it);
            }
        }
        std::sort(m_out.begin(), m_out.end());
        return m_out;
    }
    // For a ring of the last list: how many members it shares with the set, and the lowest of them.
    int Shared(int ring) const { return m_shared[static_cast<std::size_t>(ring)]; }
    int FirstShared(int ring) const { return m_firstShared[static_cast<std::size_t>(ring)]; }

private:
    const std::vector<std::vector<int>>& m_lists;
    std::vector<int> m_seenBy; // the ring whose neighbours last listed each ring
    std::vector<int> m_shared;
    std::vector<int> m_firstShared;
    std::vector<int> m_out;
};

} // namespace

std::vector<std::vector<int>> mkRingInfo::RingsByMember(const mkSet& ringSet, bool byAtoms) const {
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(byAtoms ? AtomCount() : BondCount()));
    for (int r = ringSet.Next(-1); r >= 0 && r < GetRingCount(); r = ringSet.Next(r)) {
        CountAnalysisStep();
        const mkSet& members = byAtoms ? GetRingAtoms(r) : GetRingBonds(r);
        for (int m = members.Next(-1); m >= 0 && static_cast<std::size_t>(m) < lists.size();
             m = members.Next(m))
            lists[static_cast<std::size_t>(m)].push_back(r);
    }
    return lists;
}

void mkRingInfo::BuildRingBlocks() {
    const int count = GetRingCount();
    m_blockOfRing.assign(static_cast<std::size_t>(count), -1);
    // Basis rings ahead of extra rings in each fragment; the sorts move no ring across fragments, so all
    // of them can go first.
    std::vector<int> lastBasisOf(m_firstRing.size());
    mkSet basis(count);
    for (std::size_t j = 0; j < m_firstRing.size(); ++j) {
        const int first = m_firstRing[j];
        const int last = m_lastRing[j];
        if (last < first) continue;
        SortRings(first, last, 0);
        int lastBasis = last;
        while (lastBasis >= first && m_extraRings.IsMember(lastBasis))
            --lastBasis;
        lastBasisOf[j] = lastBasis;
        if (lastBasis >= first) basis.SetRange(first, lastBasis);
    }
    // Two basis rings join one block when they share a bond; those that share only atoms while still in
    // different blocks give a spiro candidate, their lowest shared atom. Ring pairs are taken in increasing
    // order as the blocks grow; pairs without a shared atom do neither and are not visited.
    const std::vector<std::vector<int>> byAtom = RingsByMember(basis, true);
    const std::vector<std::vector<int>> byBond = RingsByMember(basis, false);
    Components blocks(count);
    RingsAbove sharingAtoms(byAtom, count);
    for (std::size_t j = 0; j < m_firstRing.size(); ++j) {
        const int first = m_firstRing[j];
        const int last = m_lastRing[j];
        if (last < first) continue;
        const int lastBasis = lastBasisOf[j];
        for (int b = first; b <= lastBasis; ++b) {
            CountAnalysisStep();
            for (const int c : sharingAtoms.Of(GetRingAtoms(b), b)) {
                if (blocks.Find(b) == blocks.Find(c)) continue;
                if (GetRingBonds(b).Intersects(GetRingBonds(c)))
                    blocks.Join(b, c);
                else
                    m_spiroAtoms.SetMember(GetRingAtoms(b).Intersection(GetRingAtoms(c)).Next(-1));
            }
        }
        // Blocks numbered in order of their lowest basis ring.
        std::map<int, int> blockOfGroup;
        for (int p = first; p <= lastBasis; ++p) {
            const auto [entry, added] = blockOfGroup.emplace(blocks.Find(p), GetBlockCount());
            if (added) m_ringBlocks.emplace_back(count);
            m_ringBlocks[static_cast<std::size_t>(entry->second)].SetMember(p);
            m_blockOfRing[static_cast<std::size_t>(p)] = entry->second;
        }
        // An extra ring joins the block of the lowest basis ring it shares a bond with.
        for (int x = last; x > lastBasis; --x) {
            CountAnalysisStep();
            int m = -1;
            const mkSet& bonds = GetRingBonds(x);
            for (int e = bonds.Next(-1); e >= 0 && static_cast<std::size_t>(e) < byBond.size();
                 e = bonds.Next(e)) {
                const std::vector<int>& holders = byBond[static_cast<std::size_t>(e)];
                const auto own = std::lower_bound(holders.begin(), holders.end(), first);
                if (own != holders.end() && *own <= lastBasis && (m < 0 || *own < m)) m = *own;
            }
            if (m < 0) continue;
            const int block = m_blockOfRing[static_cast<std::size_t>(m)];
            m_ringBlocks[static_cast<std::size_t>(block)].SetMember(x);
            m_blockOfRing[static_cast<std::size_t>(x)] = block;
        }
    }
    const mkSet candidates(m_spiroAtoms);
    for (int a = candidates.Next(-1); a >= 0; a = candidates.Next(a)) {
        CountAnalysisStep();
        mkSet rings(count);
        if (static_cast<std::size_t>(a) < byAtom.size())
            for (const int r : byAtom[static_cast<std::size_t>(a)])
                rings.SetMember(r);
        for (const mkSet& block : m_ringBlocks) {
            if (block.IsSupersetOf(rings)) {
                m_spiroAtoms.SetMember(a, false);
                break;
            }
        }
    }
}

void mkRingInfo::PruneMacrocycleAlternatives() {
    m_macrocycles.Clear();
    const int basisCount = m_basisRings.Count();
    bool anyLarge = false;
    for (int i = 0; i < basisCount && i < GetRingCount(); ++i)
        if (GetRingSize(i) >= kMacrocycleSize) anyLarge = true;
    if (!anyLarge) return;
    SortAllRings(2);
    for (int b = 0; b < GetBlockCount(); ++b) {
        const mkSet& block = m_ringBlocks[static_cast<std::size_t>(b)];
        const int f = block.Next(-1);
        int L = block.Last();
        if (f < 0) continue;
        const int lowestExtra = block.Intersection(m_extraRings).Next(-1);
        const int m = lowestExtra >= 0 ? lowestExtra - 1 : L;
        for (int o = m; o >= f && GetRingSize(o) >= kMacrocycleSize; --o) {
            mkSet S(GetRingCount());
            const int bondsOfO = GetRingBonds(o).Count();
            bool hasSmall = false;
            for (int i = f; i <= m; ++i) {
                CountAnalysisStep();
                if (i == o || GetRingBonds(i).CountCommon(GetRingBonds(o)) < 2) continue;
                S.SetMember(i);
                if (GetRingSize(i) <= bondsOfO / 2) hasSmall = true;
            }
            if (!hasSmall) continue;
            MacrocycleRecord record;
            record.ring = o;
            record.neighbourGroups.Resize(0, GetRingCount());
            GroupRings(S, record.neighbourGroups, 1);
            record.freeBonds = GetRingBonds(o).Difference(GetBondsOfRings(S));
            m_macrocycles.SetMember(o);
            m_macrocycleRecords.push_back(std::move(record));
            if (S.Count() < kCrowdedMacrocycleNeighbours) continue;
            for (int x = L; x > m; --x) {
                CountAnalysisStep();
                if (GetRingBonds(x).Intersects(GetRingBonds(o)) && GetRingBonds(x).Count() == bondsOfO) {
                    DeleteRing(x);
                    --L;
                }
            }
        }
    }
}

void mkRingInfo::ComputeCompositions() {
    m_ringCompositions.resize(m_rings.size());
    if (m_extraRings.IsEmpty()) return;
    for (int b = 0; b < GetBlockCount(); ++b)
        ComputeBlockCompositions(b);
}

void mkRingInfo::ComputeBlockCompositions(int block) {
    const mkSet& members = m_ringBlocks[static_cast<std::size_t>(block)];
    const mkSet extra = members.Intersection(m_extraRings);
    if (extra.IsEmpty()) return;
    const mkSet basis = members.Intersection(m_basisRings);
    mkRingBasis rows(false);
    for (int r = basis.Next(-1); r >= 0; r = basis.Next(r)) {
        CountAnalysisStep();
        rows.Insert(r, GetRingBonds(r));
    }
    for (int x = extra.Next(-1); x >= 0; x = extra.Next(x)) {
        CountAnalysisStep();
        mkSet combination;
        if (rows.IsInSpan(GetRingBonds(x), &combination))
            m_ringCompositions[static_cast<std::size_t>(x)] = combination;
    }
}

void mkRingInfo::AnalyseOverlaps() {
    m_bridgedRings.Resize(GetRingCount());
    std::map<int, int> overlaps;
    // Every pair of rings of one block that shares a bond, found through the rings of each bond.
    mkSet inBlocks(GetRingCount());
    for (const mkSet& block : m_ringBlocks)
        inBlocks.UniteWith(block);
    const std::vector<std::vector<int>> byBond = RingsByMember(inBlocks, false);
    RingsAbove sharingBonds(byBond, GetRingCount());
    for (const mkSet& block : m_ringBlocks) {
        for (int p = block.Next(-1); p >= 0; p = block.Next(p)) {
            CountAnalysisStep();
            for (const int q : sharingBonds.Of(GetRingBonds(p), p)) {
                if (!block.IsMember(q)) continue;
                if (sharingBonds.Shared(q) == 1) {
                    const int e = sharingBonds.FirstShared(q);
                    m_fusionBonds.SetMember(e);
                    ++overlaps[e];
                    continue;
                }
                const mkSet common = GetRingBonds(p).Intersection(GetRingBonds(q));
                m_bridgedRings.SetMember(p);
                m_bridgedRings.SetMember(q);
                m_bridgeBonds.UniteWith(common);
                const mkSet sharedAtoms = GetRingAtoms(p).Intersection(GetRingAtoms(q));
                for (int a = sharedAtoms.Next(-1); a >= 0; a = sharedAtoms.Next(a))
                    if (m_alf->GetNeighborAtomSet(a).CountCommon(sharedAtoms) == 1)
                        m_bridgeheadAtoms.SetMember(a);
            }
        }
    }
    m_junctionAtoms = m_bridgeheadAtoms;
    m_congestedRings = m_bridgedRings;
    const mkMolecule& molecule = *m_adj->GetMolecule();
    for (const auto& [e, pairs] : overlaps) {
        if (pairs <= 2) continue;
        m_crowdedFusionBonds.SetMember(e);
        const mkBond* bond = molecule.GetBond(e);
        m_junctionAtoms.SetMember(bond->m_iatm1);
        m_junctionAtoms.SetMember(bond->m_iatm2);
        if (static_cast<std::size_t>(e) < byBond.size())
            for (const int r : byBond[static_cast<std::size_t>(e)])
                if (m_basisRings.IsMember(r)) m_congestedRings.SetMember(r);
    }
    if (m_fusionBonds.IsEqual(m_ringBonds)) m_junctionAtoms = m_ringAtoms;
}

void mkRingInfo::FindCagesAndClusters() {
    const int n = GetPerceivedRingCount();
    m_clusterRings.ResetSize(n);
    m_clusters.Resize(0, n);
    m_cages.Resize(0, n);
    if (n < 4 || m_fusionBonds.Count() < 6) return;
    auto append = [](mkSetArray& array, mkSet& unionSet, const mkSet& group) {
        array.InsertAt(static_cast<int>(array.Count()), group);
        unionSet.UniteWith(group);
    };
    for (int b = 0; b < GetBlockCount(); ++b) {
        const mkSet R = GetBlockRings(b, kmkRingsPerceived);
        if (R.Count() < 4) continue;
        mkSet S(GetRingCount()), T(GetRingCount());
        for (int r = R.Next(-1); r >= 0; r = R.Next(r)) {
            CountAnalysisStep();
            const int fusion = GetRingBonds(r).CountCommon(m_fusionBonds);
            if (fusion >= 4) S.SetMember(r);
            if (fusion == GetRingSize(r)) T.SetMember(r);
        }
        mkSetArray groups(0, GetRingCount());
        if (S.Count() >= kClusterSize) {
            GroupRings(S, groups, 1);
            for (std::uint32_t g = 0; g < groups.Count(); ++g)
                if (groups[g].Count() >= kClusterSize) append(m_clusters, m_clusterRings, groups[g]);
        }
        if (T.IsEmpty()) continue;
        GroupRings(T, groups, 1);
        for (std::uint32_t g = 0; g < groups.Count(); ++g) {
            mkSet current(groups[g]);
            bool shrunk = false;
            // Peel off the rings with a bond that no other ring of the group holds until none is left.
            std::vector<int> holders(static_cast<std::size_t>(BondCount()), 0);
            for (;;) {
                CountAnalysisStep();
                mkSet outer(BondCount());
                for (int r = current.Next(-1); r >= 0; r = current.Next(r)) {
                    const mkSet& bonds = GetRingBonds(r);
                    for (int e = bonds.Next(-1); e >= 0 && e < BondCount(); e = bonds.Next(e))
                        ++holders[static_cast<std::size_t>(e)];
                }
                for (int r = current.Next(-1); r >= 0; r = current.Next(r)) {
                    const mkSet& bonds = GetRingBonds(r);
                    for (int e = bonds.Next(-1); e >= 0 && e < BondCount(); e = bonds.Next(e)) {
                        int& held = holders[static_cast<std::size_t>(e)];
                        if (held == 1) outer.SetMember(e);
                        if (held > 0) held = 0;
                    }
                }
                if (outer.IsEmpty()) break;
                shrunk = true;
                for (int r = current.Next(-1); r >= 0; r = current.Next(r))
                    if (GetRingBonds(r).Intersects(outer)) current.SetMember(r, false);
            }
            if (current.IsEmpty()) continue;
            if (!shrunk) {
                append(m_cages, m_cageRings, current);
                continue;
            }
            mkSetArray parts(0, GetRingCount());
            GroupRings(current, parts, 1);
            for (std::uint32_t k = 0; k < parts.Count(); ++k)
                append(m_cages, m_cageRings, parts[k]);
        }
    }
    auto larger = [](const mkSet& a, const mkSet& b) { return a.Count() > b.Count(); };
    m_clusters.Sort(larger);
    m_cages.Sort(larger);
}

void mkRingInfo::FindClusters() {
    FindCagesAndClusters();
    m_excludedRings = m_clusterRings;
    for (const MacrocycleRecord& record : m_macrocycleRecords)
        if (static_cast<int>(record.neighbourGroups.Count()) > kCrowdedMacrocycleNeighbours)
            m_excludedRings.SetMember(record.ring);
}

void mkRingInfo::GroupRings(const mkSet& ringSet, mkSetArray& groups, int mode) const {
    std::vector<int> list;
    for (int r = ringSet.Next(-1); r >= 0; r = ringSet.Next(r))
        list.push_back(r);
    auto membersOf = [&](int r) -> const mkSet& { return mode == 1 ? GetRingBonds(r) : GetRingAtoms(r); };
    // Rings that share a bond (mode 1) or an atom join one group.
    Components joined(GetRingCount());
    if (list.size() <= kPairwiseGrouping) {
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::size_t j = i + 1; j < list.size(); ++j)
                if (membersOf(list[i]).Intersects(membersOf(list[j]))) joined.Join(list[i], list[j]);
    } else {
        const std::vector<std::vector<int>> lists = RingsByMember(ringSet, mode != 1);
        RingsAbove sharing(lists, GetRingCount());
        for (const int r : list) {
            CountAnalysisStep();
            for (const int q : sharing.Of(membersOf(r), r))
                joined.Join(r, q);
        }
    }
    // Groups numbered in order of their lowest ring.
    std::map<int, int> groupOf;
    for (const int r : list)
        groupOf.emplace(joined.Find(r), static_cast<int>(groupOf.size()));
    // A resize to the count and size the array has keeps its sets: they are emptied, so that an array
    // grouped before holds none of its earlier rings.
    groups.Resize(static_cast<int>(groupOf.size()), GetRingCount());
    groups.ClearAll();
    for (const int r : list)
        groups[static_cast<std::uint32_t>(groupOf[joined.Find(r)])].SetMember(r);
}
