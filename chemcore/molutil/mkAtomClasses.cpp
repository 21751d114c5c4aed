/*
 * Classifies atoms and bonds for the valence rules and decides whether an atom's hydrogen count
 * follows from its standard valence. Simple predicates on element number, charge and query data
 * come first and filter out atoms whose valence cannot be evaluated. For the rest, Read gathers
 * one atom's values from the molecule's valence cache, and the two hydrogen rules compare them
 * with default valences. The version selects the rule: from 13 on it relies on the cached valence
 * results, while older versions test for special atoms and otherwise fall back to the classic
 * rule.
 */
#include "chemcore/molutil/mkAtomClasses.h"

#include <algorithm>
#include <cstdlib>

#include "chemcore/cip/hierarchicalDigraph.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "hvutil/PeriodicTable.h"

namespace {

bool IsRealElement(int e) {
    return e >= 1 && e <= 111;
}

bool IsMetal(int e) {
    return mkIsMetalNumber(e);
}

double StandardMass(int e) {
    // Numbers outside the real elements give 0.0, so they fail the mass comparisons below.
    if (!IsRealElement(e)) return 0.0;
    hv::gPeriodicTable->EnsureLoaded();
    return hv::gPeriodicTable->GetMass(static_cast<std::uint32_t>(e)).GetValue();
}

// The quantities of the valence cache that the hydrogen rules read for one atom.
struct Valence {
    int e = 0;       // element
    int f = 0;       // effective charge: charge plus dative bonds started minus dative bonds ended
    int g = 0;       // the element isoelectronic with it
    int X = 0;       // explicit valence
    int labelH = -1; // label hydrogen count
    int Z = 0;       // total valence
    int V = 0;       // computed normal valence
    int D = 0;       // effective valence
    int N = 0;       // implicit plus explicit hydrogens
    int radical = 0;
    bool abnormal = false;
    bool agreesWithDefaults = false;
};

// The atom must already have passed InAtomRange, because the pointer and the cache arrays are used
// here without a check.
Valence Read(mkMolecule& molecule, int atom) {
    Valence v;
    mkVal* val = molecule.GetVal();
    const mkAtom& a = *molecule.GetAtom(atom);
    const std::size_t i = static_cast<std::size_t>(atom);
    v.e = a.m_type;
    // Values from the marker up encode a query, not a charge, and must not enter the arithmetic,
    // so they count as 0.
    const int q = a.m_charge >= kmkQueryChargeMarker ? 0 : a.m_charge;
    const std::uint32_t dative = val->m_dativeCounts[i];
    v.f = q + static_cast<int>(dative >> 8) - static_cast<int>(dative & 0xFF);
    // A nitrogen with charge +1 and no dative bonds has e = 7 and f = 1, so g = 6 and it is judged
    // like carbon.
    v.g = v.e - v.f;
    v.X = val->m_bondOrderSum[i];
    v.labelH = a.m_labelHCount;
    v.Z = val->GetTotalValence(atom);
    v.V = val->GetComputedValence(atom);
    v.D = static_cast<int>(val->m_valenceCode[i] & 0xFF);
    // The two hydrogen counts share one value, split at the fourth bit: 0x21 gives 2 + 1 = 3.
    v.N = (val->m_hCounts[i] >> 4) + (val->m_hCounts[i] & 0xF);
    v.radical = a.m_radical;
    v.abnormal = val->m_badValence.IsMember(atom);
    v.agreesWithDefaults = val->m_redundantLabelH.IsMember(atom);
    return v;
}

bool InAtomRange(mkMolecule& molecule, int atom) {
    return atom >= 0 && atom < molecule.GetNA() && molecule.GetAtom(atom) != nullptr;
}

} // namespace

bool mkIsValencelessAtom(const mkAtom& atom) {
    const int e = atom.m_type;
    if (e >= 128 && e <= 218) return true;
    if (e >= 219) return e != 222 && e != 225 && e != 226;
    return e == 6 && atom.AsLinkNode() != nullptr;
}

bool mkIsValenceUndetermined(mkMolecule& molecule, int atom, bool* chargeQuery) {
    if (chargeQuery) *chargeQuery = false;
    if (!InAtomRange(molecule, atom)) return false;
    const mkAtom& a = *molecule.GetAtom(atom);
    if (a.IsQuery()) {
        // The cast relies on IsQuery being true only for mkQueryAtom objects.
        const auto& q = static_cast<const mkQueryAtom&>(a);
        if (!q.m_qTypes.IsEmpty() || q.m_qHCountRange.IsDefined() || q.m_qSubCountRange.IsDefined() ||
            q.m_repeatCount.IsDefined())
            return true;
    }
    if (mkIsValencelessAtom(a)) return true;
    // The flag is set only when this test is reached; an atom that already returned above for its
    // query data or element number leaves it false.
    if (a.m_charge == 4094 || a.m_charge == 4095) {
        if (chargeQuery) *chargeQuery = true;
        return true;
    }
    return false;
}

bool mkIsBondOrderUndetermined(mkMolecule& molecule, int bond) {
    if (bond < 0 || bond >= molecule.GetNB() || !molecule.GetBond(bond)) return false;
    const mkBond& b = *molecule.GetBond(bond);
    if (b.m_order == kmkOrderAny || b.m_order == kmkOrderList) return true;
    return b.IsQuery() && !static_cast<const mkQueryBond&>(b).m_qOrders.IsEmpty();
}

bool mkIsObjectPseudoElement(int e) {
    return e == 221 || e == 228 || e == 230 || e == 233 || e == 240;
}

bool mkIsReservedPseudoElement(int e) {
    if (IsRealElement(e) || e == 225 || e == 226) return false;
    return mkIsObjectPseudoElement(e) || e == 227 || e == 234 || e == 243;
}

bool mkIsHydrogenCountImpliedClassic(mkMolecule& molecule, int atom) {
    if (!InAtomRange(molecule, atom)) return false;
    // An undetermined valence counts as implied here, whereas the rule from version 13 on answers
    // false for the same atom.
    if (mkIsValenceUndetermined(molecule, atom, nullptr)) return true;
    const Valence v = Read(molecule, atom);
    const mkGlobals& globals = mkGetGlobals();
    const bool special = globals.m_alkaliTransitionMetals.IsMember(v.e) ||
                         (v.f != 0 && IsMetal(v.e) && StandardMass(v.e) > 39.9) ||
                         mkElementPeriod(v.g) != mkElementPeriod(v.e);
    // These atoms are compared with the default valence of their own element. Sodium with f = 1
    // has g = 10, in another period, so the test is Z + 1 == DefaultValence(11).
    if (special) return IsRealElement(v.e) && v.Z + v.f == hv::DefaultValence(v.e);
    if (v.f != 0 && (!IsRealElement(v.e) || v.f > 4093 || std::abs(v.f) > 3 ||
                     (v.f < 0 && (IsAlkaliMetal(v.e) || IsAlkalineEarthMetal(v.e)))))
        return false;
    // The radical lowers the expected valence o: code 1 takes one from it, codes 2 and 3 take two.
    // With a default valence of 4 and code 1, o is 3, and explicit valence plus label hydrogens
    // may not exceed 3.
    const int r = v.radical == 1 ? 1 : (v.radical == 2 || v.radical == 3) ? 2 : 0;
    const int o = (v.g < 1 ? 0 : hv::DefaultValence(v.g)) - r;
    return v.V == o && v.X + std::max(v.labelH, 0) <= o;
}

bool mkIsHydrogenCountImplied(mkMolecule& molecule, int atom, std::uint16_t version) {
    if (!InAtomRange(molecule, atom)) return false;
    // Version 0 becomes 999, which leads into the newest branch.
    const int ver = version == 0 ? 999 : version;
    if (molecule.MolFlags & kmkMolHasOpenValences) return false;
    if (ver >= 13) {
        if (mkIsValenceUndetermined(molecule, atom, nullptr)) return false;
        const Valence v = Read(molecule, atom);
        // For a metal the standard valence is not consulted: the count is implied only when there
        // are no hydrogens.
        if (IsMetal(v.e)) return v.N == 0;
        // A label hydrogen count, when present, must be one the cache marks as redundant; a
        // negative value means that none was given.
        return v.D == v.Z && !v.abnormal && (v.labelH < 0 || v.agreesWithDefaults);
    }
    const Valence v = Read(molecule, atom);
    const int A = v.X + std::max(v.labelH, 0);
    // Reaching a noble gas configuration does not count as a change of period here, though the
    // classic rule called at the end still applies its own period test.
    const bool R = mkElementPeriod(v.g) != mkElementPeriod(v.e) && !IsNobleGas(v.g);
    const mkGlobals& globals = mkGetGlobals();
    const bool special = globals.m_alkaliTransitionMetals.IsMember(v.e) ||
                         (v.f != 0 && ((IsMetal(v.e) && StandardMass(v.e) > 39.9 && !IsAlkaliMetal(v.e)) ||
                                       !IsRealElement(v.e) || v.f > 4093 || std::abs(v.f) > 3 ||
                                       (v.f < 0 && (IsAlkaliMetal(v.e) || IsAlkalineEarthMetal(v.e))))) ||
                         R;
    // A true R always ends in false here, since no default valence is compared across periods.
    if (special) return IsRealElement(v.e) && !R && v.f + A == hv::DefaultValence(v.e);
    return mkIsHydrogenCountImpliedClassic(molecule, atom);
}
