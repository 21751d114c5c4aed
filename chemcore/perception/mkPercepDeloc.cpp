// The results of the delocalisation perception computed on request: the Kekulé ring systems and the bonds
// that lie on closed alternating single/double paths through the rings.
#include <deque>

#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"

namespace {

// Number of paths taken from the queue before the search gives up; the bonds accepted by then
// stand as the result and are cached like a full one.
constexpr std::int32_t kStepLimit = 2000000;
// Ring systems among the excluded rings with more bonds than this are contracted to one bond.
constexpr int kLargeSystemBonds = 14;

// One open path of the breadth-first search, held as bonds rather than atoms. `bonds` contains
// both `start` and `current`, `previous` is -1 while the path is only its start bond, and `role`
// belongs to `current`.
struct Path {
    int start;
    int current;
    int previous;
    int role; // 1 single, 2 double, 0 free
    mkSet bonds;
};

// A bond that is not a query bond yields false whatever the order, so the role restrictions below
// bar such a bond of another order from both roles unless its order is 0.
bool Allows(const mkBond& bond, int order) {
    return bond.IsQuery() && static_cast<const mkQueryBond&>(bond).m_qOrders.IsMember(order);
}

int RoleOfOrder(int order) {
    return order == 1 ? 1 : order == 2 ? 2 : 0;
}

} // namespace

std::int32_t& mkDelocalizedBondSetSteps() {
    static std::int32_t steps = 0;
    return steps;
}

// A basis ring qualifies when each of its atoms has exactly one double bond and otherwise single
// bonds. Bonds leaving the ring count too, so all six ring carbons of 1,4-benzoquinone pass, two
// of them through their C=O bond.
const mkSetArray& mkPercep::GetKekuleRingSystems() {
    if (m_kekuleComputed) return m_kekuleSystems;
    m_kekuleComputed = true;
    mkRingInfo& rings = *m_rings;
    mkSet candidates(m_nAtoms);
    const mkSet both = m_asSingleBonded.Intersection(m_asDoubleBonded).IntersectWith(rings.m_ringAtoms);
    for (int a = both.Next(-1); a >= 0; a = both.Next(a)) {
        const mkMemberList bonds = m_alf->GetAtomBondSet(a);
        int doubles = 0;
        bool plain = true;
        for (int b = bonds.Next(-1); b >= 0 && plain; b = bonds.Next(b)) {
            const int order = m_mol->GetBond(b)->m_order;
            if (order == 2)
                ++doubles;
            else if (order != 1)
                plain = false;
        }
        // A ring sulfone sulfur drawn with two S=O bonds has doubles == 2 and fails here, which
        // disqualifies its ring.
        if (plain && doubles == 1) candidates.SetMember(a);
    }
    const int nRings = rings.GetRingCount();
    m_rsKekule.ResetSize(nRings);
    m_bsKekuleRing.ResetSize(m_nBonds);
    for (int r = rings.m_basisRings.Next(-1); r >= 0; r = rings.m_basisRings.Next(r)) {
        if (!candidates.IsSupersetOf(rings.GetRingAtoms(r))) continue;
        m_rsKekule.SetMember(r);
        m_bsKekuleRing.UniteWith(rings.GetRingBonds(r));
    }
    m_kekuleSystems.Resize(0, nRings);
    // Acts as the barrier for the growth below: fused qualifying rings form one system, while the
    // two rings of biphenyl stay apart because their linking bond is in no ring.
    const mkSet outside = m_bsKekuleRing.Complement();
    mkSet placed(nRings);
    for (int r = m_rsKekule.Next(-1); r >= 0; r = m_rsKekule.Next(r)) {
        if (placed.IsMember(r)) continue;
        const mkSet bonds = m_alf->GrowBondSphere(rings.GetRingBonds(r).Next(-1), outside, kmkGrowWhole);
        const mkSet system = rings.GetRingsWithinBonds(bonds, kmkRingsBasis);
        m_kekuleSystems.InsertAt(static_cast<int>(m_kekuleSystems.Count()), system);
        placed.UniteWith(system);
        placed.SetMember(r);
    }
    return m_kekuleSystems;
}

const mkSet& mkPercep::GetDelocalizedBondSet(bool excludeOtherOrders, bool contractLargeSystems) {
    // Slots 0 and 1 hold the contracted pair, 2 and 3 the uncontracted one; (false, true) gives 1
    // + 0 = 1. One search fills both slots of a pair.
    const std::uint32_t index = (excludeOtherOrders ? 0u : 1u) + (contractLargeSystems ? 0u : 2u);
    if (!m_delocPairComputed[contractLargeSystems ? 0 : 1]) ComputeDelocalizedBondSets(contractLargeSystems);
    return m_delocBondSets[index];
}

void mkPercep::ComputeDelocalizedBondSets(bool contract) {
    const std::uint32_t iTrue = contract ? 0u : 2u, iFalse = iTrue + 1;
    // Set ahead of the early return and the step limit, so neither case is computed again.
    m_delocPairComputed[contract ? 0 : 1] = true;
    // The array's sets share one size: the bond count, given to all four; the other pair keeps its members
    // (none while it was never computed).
    if (m_delocBondSets.SetSize() != static_cast<std::uint32_t>(m_nBonds))
        m_delocBondSets.Resize(4, m_nBonds, false);
    // The references are taken after the resize, which may replace the sets they would point to.
    mkSet& strict = m_delocBondSets[iTrue];
    mkSet& loose = m_delocBondSets[iFalse];
    strict.Clear();
    loose.Clear();
    std::int32_t& steps = mkDelocalizedBondSetSteps();
    steps = 0;
    if (m_nBonds == 0) return;

    mkRingInfo& rings = *m_rings;
    const mkSet& ringBonds = rings.m_ringBonds;

    // b. Chain-break atoms.
    mkSet J = m_alf->GetBondAtoms(rings.m_fusionBonds);
    // The atoms left out of J are ring atoms at which a path cannot branch, so a closed path that
    // enters a run of them must follow it to its end.
    J.Resize(m_nAtoms);
    J.UniteWith(rings.m_bridgeheadAtoms).UniteWith(rings.m_spiroAtoms);
    mkSet ringAtoms = rings.m_ringAtoms;
    ringAtoms.Resize(m_nAtoms);
    J.UniteWith(ringAtoms.Complement());
    J.UniteWith(m_alf->GetBondAtoms(rings.m_linkerBonds));

    // c. Large systems, contracted to one representative bond in a private neighbour table.
    mkSet L(m_nBonds);
    std::vector<mkSet> privateTable;
    auto neighbours = [&](int b) -> mkSet {
        return privateTable.empty() ? m_alf->GetBondNeighborSet(b).ToSet()
                                    : privateTable[static_cast<std::size_t>(b)];
    };
    if (contract && !rings.m_excludedRings.IsEmpty()) {
        const mkSetArray& systems = GetKekuleRingSystems();
        for (int k = static_cast<int>(systems.Count()) - 1; k >= 0; --k) {
            const mkSet excluded = systems[static_cast<std::uint32_t>(k)].Intersection(rings.m_excludedRings);
            if (excluded.IsEmpty()) continue;
            const mkSet bonds = rings.GetBondsOfRings(excluded);
            // A system of exactly 14 bonds is still searched bond by bond.
            if (!m_alf->IsBondSetConnected(bonds) || bonds.Count() <= kLargeSystemBonds) continue;
            // Contracted bonds count as delocalized without any path test, even when no other ring
            // bond touches the system.
            L.UniteWith(bonds);
            mkSet adjacent = m_alf->GetNeighborBonds(bonds).IntersectWith(ringBonds);
            adjacent.RemoveAll(bonds);
            if (adjacent.IsEmpty()) continue;
            if (privateTable.empty()) {
                privateTable.reserve(static_cast<std::size_t>(m_nBonds));
                for (int b = 0; b < m_nBonds; ++b)
                    privateTable.push_back(m_alf->GetBondNeighborSet(b));
            }
            // The lowest bond stands for the system, and the links are rewritten in both
            // directions so that a path crosses it in one step. With r = 18 and system bonds 18 to
            // 35, an adjacent entry {5, 20, 21} becomes {5, 18}.
            const int r = bonds.Next(-1);
            privateTable[static_cast<std::size_t>(r)] = adjacent;
            for (int a = adjacent.Next(-1); a >= 0; a = adjacent.Next(a)) {
                mkSet& entry = privateTable[static_cast<std::size_t>(a)];
                if (entry.Intersects(bonds)) {
                    entry.RemoveAll(bonds);
                    entry.SetMember(r);
                }
            }
        }
        strict.UniteWith(L);
        loose.UniteWith(L);
    }

    // d. Role restrictions: N1 may not be single, N2 may not be double.
    mkSet N1 = m_bsNonSingle.Difference(m_bsOtherOrder).RemoveAll(m_bsDelocOrder).RemoveAll(L);
    mkSet N2 = m_bsDouble.Complement().RemoveAll(m_bsOtherOrder).RemoveAll(m_bsDelocOrder).RemoveAll(L);
    for (int b = m_bsOtherOrder.Next(-1); b >= 0; b = m_bsOtherOrder.Next(b)) {
        const mkBond& bond = *m_mol->GetBond(b);
        // A query bond allowing only order 2 enters N1, one allowing 1 and 2 enters neither set.
        if (bond.m_order == 0 || Allows(bond, 6)) continue;
        if (!Allows(bond, 1)) N1.SetMember(b);
        if (!Allows(bond, 2)) N2.SetMember(b);
    }

    // e. One start bond per chain of ring atoms between chain-break atoms.
    std::deque<Path> queue;
    mkSet E = ringBonds.Difference(L);
    // In naphthalene the 11 ring bonds give three starts: one for each outer chain of five bonds,
    // and the fusion bond, whose ends are both in J.
    for (int s = E.Next(-1); s >= 0; s = E.Next(s)) {
        mkSet bonds(m_nBonds);
        bonds.SetMember(s);
        queue.push_back({s, s, -1, RoleOfOrder(m_mol->GetBond(s)->m_order), bonds});
        const mkBond& bond = *m_mol->GetBond(s);
        for (int a : {bond.m_iatm1, bond.m_iatm2}) {
            if (J.IsMember(a)) continue;
            const mkSet chain = m_alf->GrowAtomSphere(a, J, kmkGrowWhole);
            E.RemoveAll(m_alf->GetAtomBonds(chain).IntersectWith(ringBonds));
        }
    }

    // f. Breadth-first growth of alternating paths.
    while (!queue.empty()) {
        if (steps > kStepLimit) break;
        ++steps;
        Path path = std::move(queue.front());
        queue.pop_front();
        // Such a path could add nothing to `loose`; dropping it keeps the queue from filling with
        // repeats.
        if (loose.IsSupersetOf(path.bonds)) continue;
        mkSet C = neighbours(path.current).Intersection(ringBonds);
        if (path.role == 1) C.RemoveAll(N2);
        if (path.role == 2) C.RemoveAll(N1);
        // Removes the bonds at the atom shared with the previous bond, so the path can only go on
        // from the far end of the current one.
        if (path.previous >= 0) C.RemoveAll(neighbours(path.previous));
        // The previous bond is not its own neighbour and so still counts here; a path with nothing
        // else left is a dead end.
        if (C.Count() < 2) continue;
        C.SetMember(path.previous, false);
        const mkSet H = C.Intersection(path.bonds);
        if (!H.IsEmpty()) {
            // The path may meet itself only at its start bond, and the current bond may touch just
            // that and the previous one; otherwise it has run back into its own middle.
            if (H.Count() != 1 || H.Next(-1) != path.start ||
                neighbours(path.current).CountCommon(path.bonds) > 2)
                continue;
            bool accept;
            if (!path.bonds.Intersects(L)) {
                // Strict alternation closes only over an even count: benzene runs 2, 1, 2, 1, 2, 1
                // and accepts at six bonds, a five-membered ring is refused.
                accept = path.bonds.Count() % 2 == 0;
            } else {
                // One bond stands for a whole system here, so the parity of the path's bond count
                // says nothing about alternation.
                const mkSet inL = path.bonds.Intersection(L);
                const mkSet others = path.bonds.Difference(L);
                accept = m_alf->GetBondAtoms(others).CountCommon(m_alf->GetBondAtoms(inL)) == 2;
            }
            if (!accept) continue;
            loose.UniteWith(path.bonds);
            if (!path.bonds.Intersects(m_bsOtherOrder)) strict.UniteWith(path.bonds);
            continue;
        }
        // With one way out at each end, both directions trace the same ring, so one is enough.
        if (path.current == path.start && C.Count() == 2) C.SetMember(C.Last(), false);
        for (int c = C.Next(-1); c >= 0; c = C.Next(c)) {
            // After a free bond the alternation starts afresh from the next bond's own order;
            // otherwise 3 - role swaps 1 and 2.
            int role;
            if (L.IsMember(c))
                role = 0;
            else if (path.role == 1 || path.role == 2)
                role = 3 - path.role;
            else
                role = RoleOfOrder(m_mol->GetBond(c)->m_order);
            mkSet bonds = path.bonds;
            bonds.SetMember(c);
            queue.push_back({path.start, c, path.current, role, std::move(bonds)});
        }
    }
}
