// How the rings of a molecule fit together: ring blocks (fused systems) and spiro atoms, macrocycles and
// their equal-size alternatives, the composition of extra rings, the overlap sets (fusion and bridge bonds,
// bridgeheads, junctions) and fused clusters and closed cages.
#include <map>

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

} // namespace

void mkRingInfo::BuildRingBlocks() {
    const int count = GetRingCount();
    m_blockOfRing.assign(static_cast<std::size_t>(count), -1);
    std::vector<int> label(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        label[static_cast<std::size_t>(i)] = i;
    for (std::size_t j = 0; j < m_firstRing.size(); ++j) {
        const int first = m_firstRing[j];
        const int last = m_lastRing[j];
        if (last < first) continue;
        SortRings(first, last, 0);
        int lastBasis = last;
        while (lastBasis >= first && m_extraRings.IsMember(lastBasis))
            --lastBasis;
        int blocks = lastBasis - first + 1;
        for (int b = first; b <= lastBasis; ++b) {
            for (int c = b + 1; c <= lastBasis; ++c) {
                const int lb = label[static_cast<std::size_t>(b)];
                const int lc = label[static_cast<std::size_t>(c)];
                if (lb == lc) continue;
                if (GetRingBonds(b).Intersects(GetRingBonds(c))) {
                    for (int k = first; k <= lastBasis; ++k)
                        if (label[static_cast<std::size_t>(k)] == lc) label[static_cast<std::size_t>(k)] = lb;
                    --blocks;
                } else if (GetRingAtoms(b).Intersects(GetRingAtoms(c))) {
                    m_spiroAtoms.SetMember(GetRingAtoms(b).Intersection(GetRingAtoms(c)).Next(-1));
                }
            }
        }
        mkSet pending(count);
        if (lastBasis >= first) pending.SetRange(first, lastBasis);
        for (int k = 0; k < blocks; ++k) {
            m_ringBlocks.emplace_back(count);
            const int block = GetBlockCount() - 1;
            mkSet& members = m_ringBlocks.back();
            const int p = pending.Next(-1);
            pending.SetMember(p, false);
            m_blockOfRing[static_cast<std::size_t>(p)] = block;
            members.SetMember(p);
            for (int q = pending.Next(-1); q >= 0; q = pending.Next(q)) {
                if (label[static_cast<std::size_t>(q)] != label[static_cast<std::size_t>(p)]) continue;
                pending.SetMember(q, false);
                members.SetMember(q);
                m_blockOfRing[static_cast<std::size_t>(q)] = block;
            }
        }
        for (int x = last; x > lastBasis; --x) {
            for (int m = first; m <= lastBasis; ++m) {
                if (!GetRingBonds(m).Intersects(GetRingBonds(x))) continue;
                const int block = m_blockOfRing[static_cast<std::size_t>(m)];
                m_ringBlocks[static_cast<std::size_t>(block)].SetMember(x);
                m_blockOfRing[static_cast<std::size_t>(x)] = block;
                break;
            }
        }
    }
    const mkSet candidates(m_spiroAtoms);
    for (int a = candidates.Next(-1); a >= 0; a = candidates.Next(a)) {
        const mkSet rings = GetRingsContainingAtom(a, kmkRingsBasis);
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
    mkRingBasis rows(*this, &basis, false);
    for (int x = extra.Next(-1); x >= 0; x = extra.Next(x)) {
        mkSet combination;
        if (rows.IsInSpan(GetRingBonds(x), &combination)) m_ringCompositions[static_cast<std::size_t>(x)] = combination;
    }
}

void mkRingInfo::AnalyseOverlaps() {
    m_bridgedRings.Resize(GetRingCount());
    std::map<int, int> overlaps;
    for (const mkSet& block : m_ringBlocks) {
        for (int p = block.Next(-1); p >= 0; p = block.Next(p)) {
            for (int q = block.Next(p); q >= 0; q = block.Next(q)) {
                const mkSet common = GetRingBonds(p).Intersection(GetRingBonds(q));
                const int shared = common.Count();
                if (shared == 0) continue;
                if (shared == 1) {
                    const int e = common.Next(-1);
                    m_fusionBonds.SetMember(e);
                    ++overlaps[e];
                    continue;
                }
                m_bridgedRings.SetMember(p);
                m_bridgedRings.SetMember(q);
                m_bridgeBonds.UniteWith(common);
                const mkSet sharedAtoms = GetRingAtoms(p).Intersection(GetRingAtoms(q));
                for (int a = sharedAtoms.Next(-1); a >= 0; a = sharedAtoms.Next(a))
                    if (m_alf->GetNeighborAtomSet(a).CountCommon(sharedAtoms) == 1) m_bridgeheadAtoms.SetMember(a);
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
        m_congestedRings.UniteWith(GetRingsContaining(e, kmkRingsBasis));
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
            for (;;) {
                mkSet inner(BondCount());
                for (int p = current.Next(-1); p >= 0; p = current.Next(p))
                    for (int q = current.Next(p); q >= 0; q = current.Next(q))
                        inner.UniteWith(GetRingBonds(p).Intersection(GetRingBonds(q)));
                const mkSet outer = GetBondsOfRings(current).Difference(inner);
                if (outer.IsEmpty()) break;
                shrunk = true;
                current.RemoveAll(GetRingsTouchingBonds(outer, kmkRingsPerceived));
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
    std::vector<int> label(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        label[i] = static_cast<int>(i);
    int count = static_cast<int>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (label[i] == label[j]) continue;
            const bool overlap = mode == 1 ? GetRingBonds(list[i]).Intersects(GetRingBonds(list[j]))
                                           : GetRingAtoms(list[i]).Intersects(GetRingAtoms(list[j]));
            if (!overlap) continue;
            const int from = label[j];
            for (int& l : label)
                if (l == from) l = label[i];
            --count;
        }
    }
    groups.Resize(count, GetRingCount());
    std::vector<bool> pending(list.size(), true);
    int k = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!pending[i]) continue;
        mkSet& group = groups[static_cast<std::uint32_t>(k++)];
        for (std::size_t j = i; j < list.size(); ++j) {
            if (pending[j] && label[j] == label[i]) {
                group.SetMember(list[j]);
                pending[j] = false;
            }
        }
    }
}
