// Tautomeric shifts of a hydrogen or a charge across one atom (anion, cation and hydrogen shifts) and the
// acceptor and donor tests that they share with the long-range search.
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkTautomer.h"

namespace {

bool IsCarbonGroupElement(int e) {
    return e == 6 || e == 14 || e == 32 || e == 50 || e == 82;
}

// Covers groups 14 to 16 of the periodic table from the second to the sixth period.
bool CarbonLikeOrChalcogenRow(int e) {
    return (e >= 6 && e <= 8) || (e >= 14 && e <= 16) || (e >= 32 && e <= 34) || (e >= 50 && e <= 52) ||
           (e >= 82 && e <= 84);
}

bool SameSign(int a, int b) {
    return (a > 0 && b > 0) || (a < 0 && b < 0);
}

} // namespace

// Tells whether y can take the moving unit through e; s is the sign of the charge, 0 for hydrogen.
// Region and specially delocalized bonds pass before the charge test, so a like charge on y blocks
// just the ordinary double and triple bonds.
bool mkTaut_Imp::IsAcceptorBond(int e, int y, int s) {
    if (m_bsInRegions.IsMember(e)) return true;
    if (SpeciallyDelocalized(e)) return true;
    const int q = Charge(y);
    if (s != 0 && q != 0 && SameSign(q, s) && ImplicitH(y) == 0) return false;
    return m_percep->m_bsDouble.IsMember(e) || m_percep->m_bsTriple.IsMember(e);
}

// Tells whether x, bound to the middle atom m by e, can give up the moving unit, or take the
// charge of a cation. The tests run from quick refusals to the region bookkeeping, and later ones
// rely on the earlier returns.
bool mkTaut_Imp::IsDonorEnd(int e, int m, int x, int s) {
    const mkPercep& p = *m_percep;
    if (Order(e) == 5 || m_val->m_dativeBonds.IsMember(e)) return false;
    const int h = HCount(x);
    const int q = Charge(x);
    // A charge does not move onto an atom that already has the same sign, unless that atom has an
    // implicit hydrogen.
    if (s != 0 && q != 0 && SameSign(q, s) && ImplicitH(x) == 0) return false;
    const int element = Element(x);
    const bool nitrogen = element == 7;
    const bool chalcogen = IsChalcogen(element);
    const bool touched = m_asTouched.IsMember(x);
    if (nitrogen || chalcogen) {
        const int c = nitrogen ? 3 : 2;
        // Compares hydrogens plus bond orders with the normal valence c. An amide NH2 gives 2 + 1
        // = 3 and a hydroxyl oxygen 1 + 1 = 2, so both are accepted at once. A tertiary amine also
        // reaches 3 but has no hydrogen, so it passes here for a cation shift (or if positive).
        const int t = ImplicitH(x) + BondOrderSum(x);
        if (!touched && !p.m_bsNonSingle.IsMember(e) && (h > 0 || q > 0 || s > 0) && t == c &&
            !p.m_asNonSingleBonded.IsMember(x))
            return true;
        // Refuses a sulfur such as that of a sulfoxide or sulfone, where the sum is 4 or 6 and no
        // hydrogen is present.
        if (chalcogen && t > 3 && h == 0) return false;
        // Refuses a neutral tertiary amine or an ether oxygen in hydrogen and anion shifts: all
        // its places are taken by neighbours and it has nothing to give.
        if (t <= c && m_adj->GetNumNeighbors(x) == c && s <= 0 && q <= 0 && h == 0) return false;
    }
    if (!touched && h == 0) {
        // An opposite charge of equal size can be cancelled by the shift. For a cation any element
        // will do, for an anion just carbon.
        if (s != 0 && q == -s) return element == 6 || s > 0;
        if (m_val->m_dativeCounts[static_cast<std::size_t>(x)] / 256 == 0) return false;
        return (nitrogen && BondOrderSum(x) == 3) || (chalcogen && BondOrderSum(x) == 2);
    }
    // From here on an atom is touched or carries a hydrogen. What remains after this line is an
    // untouched atom with a hydrogen and a non-single bond.
    if (touched || !p.m_asNonSingleBonded.IsMember(x)) return true;
    const mkMemberList xBonds = m_alf->GetAtomBondSet(x);
    if (Order(e) == 2 && m_adj->GetNumNeighbors(m) == 2) return xBonds.CountCommon(p.m_bsNonSingle) == 1;
    const bool oneInRegions =
        xBonds.CountCommon(m_bsInRegions) == 1 ||
        (m_bsInRegions.IsMember(e) && m_alf->GetAtomBondSet(m).CountCommon(m_bsInRegions) == 1);
    if (!oneInRegions) return false;
    if (const mkTautRegion* region = FindRegion(e); region && region->m_asInner.IsMember(x)) return false;
    // Any non-single bond of x other than e must already belong to a region; one outside would
    // stay fixed and leave x no room for the shift.
    mkSet others = xBonds.Intersection(p.m_bsNonSingle);
    others.SetMember(e, false);
    others.RemoveAll(m_bsInRegions);
    return others.IsEmpty();
}

// Moves a negative charge from x over a candidate m to y. New anions join the set during the loop:
// one with a higher number than x is still visited in this pass, a lower one waits for the next
// call. The result tells whether another call may find more.
bool mkTaut_Imp::ShiftAnion(mkSet& anions, mkSet& C) {
    bool created = false;
    for (int x = anions.Next(-1); x >= 0; x = anions.Next(x)) {
        const mkAdj::AtomEntry& xe = m_adj->GetEntry(x);
        for (int i = 0; i < xe.Count(); ++i) {
            const int m = xe.Atoms()[i];
            if (!C.IsMember(m)) continue;
            const int e1 = xe.Bonds()[i];
            const mkAdj::AtomEntry& me = m_adj->GetEntry(m);
            for (int k = 0; k < me.Count(); ++k) {
                const int y = me.Atoms()[k];
                const int e2 = me.Bonds()[k];
                if (y == x) continue;
                // Skips a shift that is already recorded; otherwise each call would create it
                // again and report a change.
                if (anions.IsMember(y) && m_bsInRegions.IsMember(e1) && m_bsInRegions.IsMember(e2) &&
                    SameRegion(e1, e2))
                    continue;
                if (IsTransitionElement(Element(y))) continue;
                // A positive target is allowed just when the anion sits on a pnictogen or
                // chalcogen.
                if (Charge(y) > 0 && !IsPnictogen(Element(x)) && !IsChalcogen(Element(x))) continue;
                if (!IsAcceptorBond(e2, y, -1)) continue;
                CreateRegion(x, e1, m, e2, y, true);
                // Both ends become candidates, so they can be the middle atom of further shifts.
                C.SetMember(x);
                C.SetMember(y);
                m_asTouched.SetMember(x);
                m_asTouched.SetMember(y);
                anions.SetMember(y);
                created = true;
            }
        }
    }
    return created;
}

// Works in two modes. A carbon cation moves like an allyl cation, C+-C=C, through a single bond to
// a carbon with an acceptor bond. Any other cation moves like an amidinium, N+=C-N, through a
// non-single bond to a non-carbon that passes IsDonorEnd. Region and special bonds are exempt from
// the test on the first bond.
bool mkTaut_Imp::ShiftCation(mkSet& cations, mkSet& C, mkSet& E, const mkSet& S) {
    const mkPercep& p = *m_percep;
    bool created = false;
    for (int x = cations.Next(-1); x >= 0; x = cations.Next(x)) {
        const bool carbon = Element(x) == 6;
        const mkAdj::AtomEntry& xe = m_adj->GetEntry(x);
        for (int i = 0; i < xe.Count(); ++i) {
            const int m = xe.Atoms()[i];
            const int e1 = xe.Bonds()[i];
            if (!C.IsMember(m)) continue;
            const bool single = !p.m_bsNonSingle.IsMember(e1);
            if (!m_bsInRegions.IsMember(e1) && !S.IsMember(e1) && single != carbon) continue;
            const mkAdj::AtomEntry& me = m_adj->GetEntry(m);
            for (int k = 0; k < me.Count(); ++k) {
                const int y = me.Atoms()[k];
                const int e2 = me.Bonds()[k];
                if (y == x || (Element(y) == 6) != carbon) continue;
                if (Charge(y) < 0 && !CarbonLikeOrChalcogenRow(Element(y))) continue;
                if (cations.IsMember(y) && m_bsInRegions.IsMember(e1) && m_bsInRegions.IsMember(e2) &&
                    SameRegion(e1, e2))
                    continue;
                if (carbon ? !IsAcceptorBond(e2, y, 1) : !IsDonorEnd(e2, m, y, 1)) continue;
                CreateRegion(x, e1, m, e2, y, true);
                C.SetMember(x);
                C.SetMember(y);
                E.SetMember(x);
                E.SetMember(y);
                cations.SetMember(y);
                created = true;
            }
        }
    }
    return created;
}

// Looks at each pair of neighbours of a candidate m once and tests both directions, since either
// end may hold the hydrogen. In acetamide the nitrogen is the donor and C=O the acceptor bond.
bool mkTaut_Imp::ShiftHydrogen(const mkSet& D, mkSet& C, mkSet& E, const mkSet& S) {
    bool created = false;
    for (int m = C.Next(-1); m >= 0; m = C.Next(m)) {
        const mkAdj::AtomEntry& me = m_adj->GetEntry(m);
        for (int i = 0; i < me.Count(); ++i) {
            for (int k = i + 1; k < me.Count(); ++k) {
                const int x = me.Atoms()[i], y = me.Atoms()[k];
                const int bx = me.Bonds()[i], by = me.Bonds()[k];
                const bool xCG = IsCarbonGroupElement(Element(x)), yCG = IsCarbonGroupElement(Element(y));
                bool admitted;
                // Two acceptors are admitted directly. With one, the other end must be of the
                // carbon group and the acceptor not, as in keto-enol shifts, or the acceptor must
                // be an untouched atom of charge +1 on a special bond.
                if (D.IsMember(x) && D.IsMember(y))
                    admitted = true;
                else if (D.IsMember(x))
                    admitted =
                        (yCG && !xCG) || (!m_asTouched.IsMember(x) && Charge(x) == 1 && S.IsMember(bx));
                else
                    admitted =
                        D.IsMember(y) &&
                        ((xCG && !yCG) || (!m_asTouched.IsMember(y) && Charge(y) == 1 && S.IsMember(by)));
                if (!admitted) continue;
                const bool xTouched = m_asTouched.IsMember(x), yTouched = m_asTouched.IsMember(y);
                if (S.IsMember(bx) && S.IsMember(by) && !xTouched && !yTouched) continue;
                // Recognizes a shift already held by one region. A pair with an inner atom still
                // goes on, because CreateRegion has yet to record that atom as an end point.
                if (m_bsInRegions.IsMember(bx) && m_bsInRegions.IsMember(by) && C.IsMember(x) &&
                    C.IsMember(y) &&
                    ((xTouched && yTouched) || (E.IsMember(x) && E.IsMember(y) && HCount(x) == 0 &&
                                                HCount(y) == 0 && !xTouched && !yTouched))) {
                    const int r = FindRegionIndex(bx);
                    if (r >= 0 && r == FindRegionIndex(by)) {
                        const mkSet& inner = m_regions[static_cast<std::size_t>(r)].m_asInner;
                        if (!inner.IsMember(x) && !inner.IsMember(y)) continue;
                    }
                }
                if (IsTransitionElement(Element(m)) && (xCG || yCG)) continue;
                const bool forward = IsDonorEnd(bx, m, x, 0) && IsAcceptorBond(by, y, 0);
                if (!forward && !(IsAcceptorBond(bx, x, 0) && IsDonorEnd(by, m, y, 0))) continue;
                // The call is the same whichever direction passed the test.
                CreateRegion(x, bx, m, by, y, false);
                C.SetMember(x);
                C.SetMember(y);
                m_asTouched.SetMember(x);
                m_asTouched.SetMember(y);
                created = true;
            }
        }
    }
    return created;
}
