// Tautomeric shifts along longer conjugated paths: a depth-first search over alternating paths within a
// time limit, the capacity tests of a path against the regions it overlaps, and its cutting into regions.
#include <vector>

#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/perception/mkTautomer.h"

namespace {

// Limits the whole search, not a single path. When it runs out, the paths still on the stack are
// dropped and the regions already built stay.
constexpr std::uint32_t kSearchLimitMs = 1000;

bool IsEndElement(int e) {
    return e == 7 || e == 8 || e == 16 || e == 34 || e == 52 || e == 84;
}

// A path alternates atoms and bonds with the atoms at even positions, so the loop steps by two;
// comparing each entry would mistake a bond number for an atom number.
bool OnPath(const std::vector<int>& path, int atom) {
    for (std::size_t i = 0; i < path.size(); i += 2)
        if (path[i] == atom) return true;
    return false;
}

} // namespace

// Grows paths from acceptor and cation atoms two bonds at a time, the first from W and the second
// from L, so a tested path has at least four bonds. IsDonorEnd judges the far end and AcceptPath
// records the shift. W and L are computed once: regions made during the search widen them in a
// later call, not in this one.
bool mkTaut_Imp::SearchLongRange(const mkSet& D, mkSet& cations, mkSet& anions, mkSet& C, mkSet& E,
                                 const mkSet& S) {
    (void)C;
    const mkPercep& p = *m_percep;
    const mkSet metalBonds = m_alf->GetAtomBonds(p.m_asMetal);
    // W holds the bonds that have, or through a region or special delocalization can get, a double
    // bond. They take the odd steps of a path.
    mkSet W = S.Union(m_bsInRegions).UniteWith(p.m_bsDouble).UniteWith(p.m_bsTriple);
    W.RemoveAll(metalBonds);
    mkSet L = S.Union(m_bsInRegions);
    L.Resize(m_nBonds);
    const mkSet candidates = p.m_bsSingle.Union(p.m_bsDouble);
    for (int i = candidates.Next(-1); i >= 0; i = candidates.Next(i)) {
        if (L.IsMember(i) || m_val->m_dativeBonds.IsMember(i)) continue;
        const mkBond& bond = *m_molecule->GetBond(i);
        // A bond of W counts itself at both of its ends, hence the higher need. The middle bond of
        // C=C-C=C finds one W bond at each end and enters L; the bond of a lone C=C finds just
        // itself, 1 < 2, and stays out.
        const int need = W.IsMember(i) ? 2 : 1;
        bool ok = true;
        for (int a : {bond.m_iatm1, bond.m_iatm2})
            ok = ok && static_cast<int>(m_val->m_dativeCounts[static_cast<std::size_t>(a)] / 256) +
                               m_alf->GetAtomBondSet(a).CountCommon(W) >=
                           need;
        if (ok) L.SetMember(i);
    }
    L.RemoveAll(metalBonds);

    mkSet T(m_nAtoms), O(m_nAtoms);
    for (int a = D.Next(-1); a >= 0; a = D.Next(a)) {
        if (m_alf->GetAtomBondSet(a).Intersects(W)) T.SetMember(a);
        if (m_alf->GetAtomBondSet(a).Intersects(L)) O.SetMember(a);
    }
    bool cationSeeded = false;
    for (int k = cations.Next(-1); k >= 0; k = cations.Next(k)) {
        if (m_alf->GetAtomBondSet(k).Intersects(W)) {
            T.SetMember(k);
            cationSeeded = true;
        }
        if (m_alf->GetAtomBondSet(k).Intersects(L) || HCount(k) > 0) O.SetMember(k);
    }
    // Without a cation to start from, a path needs two different atoms that can serve as its ends.
    if (T.IsEmpty() || (!cationSeeded && T.Union(O).Count() < 2)) return false;

    std::vector<std::vector<int>> stack;
    for (int n = T.Next(-1); n >= 0; n = T.Next(n)) {
        const mkAdj::AtomEntry& ne = m_adj->GetEntry(n);
        for (int i = 0; i < ne.Count(); ++i) {
            const int o = ne.Atoms()[i];
            const int no = ne.Bonds()[i];
            if (m_adj->GetNumNeighbors(o) > 3 || !W.IsMember(no)) continue;
            const mkAdj::AtomEntry& oe = m_adj->GetEntry(o);
            for (int k = 0; k < oe.Count(); ++k) {
                const int q = oe.Atoms()[k];
                if (q == n || !L.IsMember(oe.Bonds()[k])) continue;
                stack.push_back({n, no, o, oe.Bonds()[k], q});
            }
        }
    }

    bool changed = false;
    hvTimeout limit(kSearchLimitMs, false, hvTimer::kTickCount);
    while (!stack.empty()) {
        if (limit.IsExpired()) break;
        std::vector<int> P = std::move(stack.back());
        stack.pop_back();
        int s = Charge(P[0]);
        // A negative start atom without hydrogen whose first bond is a plain single bond is
        // searched as a hydrogen shift, not as an anion shift.
        if (s < 0 && HCount(P[0]) == 0 && !S.IsMember(P[1]) && Order(P[1]) == 1) s = 0;
        const int a = P.back();
        // The last three entries are atom, bond, atom, so this is the atom before the end; it
        // keeps the path from turning straight back.
        const int b = P[P.size() - 3];
        const mkAdj::AtomEntry& ae = m_adj->GetEntry(a);
        for (int i = 0; i < ae.Count(); ++i) {
            const int g = ae.Atoms()[i];
            const int ag = ae.Bonds()[i];
            if (g == b || m_adj->GetNumNeighbors(g) > 3 || !W.IsMember(ag)) continue;
            const mkAdj::AtomEntry& ge = m_adj->GetEntry(g);
            for (int k = 0; k < ge.Count(); ++k) {
                const int z = ge.Atoms()[k];
                const int e = ge.Bonds()[k];
                // Both new atoms must be new to the path, which keeps it simple and makes the
                // search finite even in rings.
                if (OnPath(P, g) || OnPath(P, z)) continue;
                const bool acceptable = IsEndElement(Element(z)) && IsDonorEnd(e, g, z, s);
                std::vector<int> extended = P;
                extended.insert(extended.end(), {ag, g, e, z});
                // An acceptable end does not stop the path: it is recorded and also extended,
                // since a longer shift may run through it.
                if (L.IsMember(e) && m_adj->GetNumNeighbors(z) > 1) {
                    if (acceptable && AcceptPath(extended, s, E, cations, anions, S)) changed = true;
                    stack.push_back(std::move(extended));
                } else if (acceptable) {
                    if (AcceptPath(extended, s, E, cations, anions, S)) changed = true;
                }
            }
        }
    }
    return changed;
}

// Tests a path against the regions it overlaps, then cuts it into two-bond pieces and records its
// ends. Both refusals come before the first change, so a refused path leaves regions and sets as
// they were.
bool mkTaut_Imp::AcceptPath(const std::vector<int>& R, int s, mkSet& E, mkSet& cations, mkSet& anions,
                            const mkSet& S) {
    mkSet U(m_nBonds), H(m_nBonds);
    for (std::size_t i = 1; i < R.size(); i += 2) {
        U.SetMember(R[i]);
        // Bond entries 1, 5, 9 and so on are the W steps, each of which needs a double bond unit;
        // H collects them.
        if (i % 4 == 1) H.SetMember(R[i]);
    }
    if (U.Intersects(m_bsInRegions)) {
        mkSet F(m_nBonds);
        for (const mkTautRegion& region : m_regions) {
            if (!region.m_bsBonds.Intersects(U)) continue;
            const int k = region.m_bsBonds.CountCommon(H);
            if (k == 0) continue;
            // Counts the double bond units that the region can supply: one for a double bond, two
            // for a triple bond, one for a special bond with no special neighbour in the region. A
            // region with one unit cannot serve a path that takes two of its bonds as W steps (1 <
            // 2).
            int units = 0;
            for (int b = region.m_bsBonds.Next(-1); b >= 0; b = region.m_bsBonds.Next(b)) {
                const int o = Order(b);
                if (o == 2 || o == 3) {
                    units += o - 1;
                    F.SetMember(b);
                } else if (S.IsMember(b) &&
                           !m_alf->GetBondNeighborSet(b).Intersection(region.m_bsBonds).Intersects(S)) {
                    ++units;
                    F.SetMember(b);
                }
            }
            if (units < k) return false;
        }
        F.UniteWith(H.Difference(m_bsInRegions));
        mkRingInfo& rings = *m_molecule->GetRingInfo();
        mkSet D2(m_nBonds);
        const int perceived = rings.GetPerceivedRingCount();
        for (int r = 0; r < perceived && r < rings.GetRingCount(); ++r) {
            const mkSet& bonds = rings.GetRingBonds(r);
            // Considers rings made wholly of special bonds in which at least half of the bonds are
            // claimed, such as three of six.
            if (S.IsSupersetOf(bonds) && 2 * bonds.CountCommon(F) >= rings.GetRingSize(r))
                D2.UniteWith(bonds);
        }
        int doubles = 0;
        for (int b = D2.Next(-1); b >= 0; b = D2.Next(b))
            if (Order(b) == 2 || Order(b) == 3) doubles += Order(b) - 1;
        // The claimed bonds of these rings may not outnumber their double bond units: four claimed
        // bonds against three units refuse the path.
        if (doubles < D2.CountCommon(F)) return false;
    }

    bool changed = false;
    auto endpointOfAnyRegion = [&](int atom) {
        for (const mkTautRegion& region : m_regions)
            if (region.m_asEndPoints.IsMember(atom)) return true;
        return false;
    };
    // Each piece is u, pBond, m, rBond, v, and v is the u of the next piece. A nine-entry path
    // gives two pieces, starting at 0 and 4.
    for (std::size_t i = 0; i + 4 < R.size(); i += 4) {
        const int u = R[i], pBond = R[i + 1], m = R[i + 2], rBond = R[i + 3], v = R[i + 4];
        const int pr = FindRegionIndex(pBond);
        const int rr = FindRegionIndex(rBond);
        if (pr >= 0 && rr < 0) {
            mkTautRegion& region = m_regions[static_cast<std::size_t>(pr)];
            region.m_bsBonds.SetMember(rBond);
            m_bsInRegions.SetMember(rBond);
            region.m_asEndPoints.SetMember(v);
            (s != 0 ? region.m_asChargeEndPoints : region.m_asHEndPoints).SetMember(v);
            // The atom is now an end point of this region, so it can no longer count as an inner
            // atom.
            region.m_asInner.SetMember(v, false);
            changed = true;
        } else if (pr >= 0 && pr == rr) {
        } else {
            // Also reached when the two bonds lie in different regions or just the second lies in
            // one. A middle atom that is already an end point of some region is not marked as
            // inner.
            CreateRegion(u, pBond, m, rBond, v, s != 0, !endpointOfAnyRegion(m));
            changed = true;
        }
    }
    const int first = R.front(), last = R.back();
    E.SetMember(last);
    if (s == 0) {
        m_asTouched.SetMember(first);
        m_asTouched.SetMember(last);
    } else if (s > 0) {
        // The far end joins the cations, so later shifts that use this set can carry the charge on
        // from there. Marking the first atom as touched counts as a change because IsDonorEnd
        // answers differently for touched atoms.
        E.SetMember(first);
        cations.SetMember(last);
        if (!m_asTouched.IsMember(first) && HCount(last) > 0) {
            m_asTouched.SetMember(first);
            changed = true;
        }
    } else {
        anions.SetMember(last);
    }
    return changed;
}
