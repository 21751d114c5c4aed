// Double-bond stereo: the parity of a double bond or of the middle of an odd cumulene from the drawing's
// coordinates, with the flags that tell how the substituents were drawn.
#include <algorithm>
#include <cmath>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/stereo/mkStereoGeometry.h"
#include "chemcore/stereo/mkStereoModels.h"

namespace {

using namespace mkStereoGeometry;

Vec FromArray(const double v[3]) {
    return {v[0], v[1], v[2]};
}
void ToArray(const Vec& v, double out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

} // namespace

// Decides whether an Either mark on the bond to a substituent still lets this end be read. With no
// such mark, or an index out of range, the answer is true. With one, the substituent needs at
// least four neighbours and a wedge or hash drawn to it from another atom. False makes AnalyseEnd
// give up on the end.
bool mkStereoModel_Dbd::CheckSubstituentMark(int endAtom, int substituent) {
    mkAdj* adj = molecule->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    if (!adj || substituent < 0 || substituent >= adj->GetNumAtoms() || endAtom < 0 ||
        endAtom >= adj->GetNumAtoms())
        return true;
    const int b = adj->FindBond(endAtom, substituent);
    const mkBond* bond = b >= 0 ? molecule->GetBond(b) : nullptr;
    if (!bond || bond->m_gstereo != kmkGStereoEither) return true;
    if (adj->GetNumNeighbors(substituent) < 4) return false;
    bool seen = false;
    for (int k = 0; k < adj->GetNumNeighbors(substituent); ++k) {
        const int ob = adj->GetNeighborBond(substituent, k);
        if (ob == b) continue;
        const mkBond* other = molecule->GetBond(ob);
        if (!other) continue;
        const int code = other->m_gstereo;
        const bool wedge = code == kmkGStereoUp || code == kmkGStereoDown || code == kmkGStereoWedgeHollow;
        // m_iatm1 is the narrow end, so a wedge starting here describes the substituent's own
        // configuration and cannot excuse the Either mark.
        if (wedge && other->m_iatm1 == substituent) return false;
        if (code == kmkGStereoEither || code == kmkGStereoRectangHash || code == kmkGStereoRectangSolid ||
            code == kmkGStereoLineDash)
            return false;
        if (wedge) seen = true;
    }
    return seen;
}

// Fills r for one end: up to two substituents in neighbour order, their unit directions, and
// normals taken as substituent direction cross bond direction, whose sign tells the side of the
// bond. False means the end cannot be read, but flags already set in r and on the model stay and
// still reach the caller.
bool mkStereoModel_Dbd::AnalyseEnd([[maybe_unused]] int bondToFar, int farAtom, int endAtom, EndAnalysis& r) {
    mkAdj* adj = molecule->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    for (int k = 0; k < adj->GetNumNeighbors(endAtom); ++k) {
        const int n = adj->GetNeighbor(endAtom, k);
        if (n == farAtom) continue;
        if (r.substituent1 < 0)
            r.substituent1 = n;
        else if (r.substituent2 < 0)
            r.substituent2 = n;
    }
    if (r.substituent1 < 0) return false;
    r.hasSecond = r.substituent2 >= 0;
    const mkAtom* s1 = molecule->GetAtom(r.substituent1);
    const mkAtom* s2 = r.hasSecond ? molecule->GetAtom(r.substituent2) : nullptr;
    // Nothing but plain hydrogens on this end sets incapable without stopping the analysis, so a
    // parity can come back together with that flag.
    if (s1 && s1->IsPlainHydrogen() && (!r.hasSecond || (s2 && s2->IsPlainHydrogen()))) incapable = true;
    if (!CheckSubstituentMark(endAtom, r.substituent1)) return false;
    if (r.hasSecond && !CheckSubstituentMark(endAtom, r.substituent2)) return false;

    const Vec end = PositionOf(*molecule, endAtom);
    const Vec u = Sub(PositionOf(*molecule, farAtom), end);
    const Vec d1 = Sub(PositionOf(*molecule, r.substituent1), end);
    // A lone substituent is used twice, so that the length tests and the second set of vectors
    // have real values to work on.
    const Vec d2 = Sub(PositionOf(*molecule, r.hasSecond ? r.substituent2 : r.substituent1), end);
    ToArray(end, r.end);
    ToArray(Add(end, d1), r.position1);
    ToArray(Add(end, d2), r.position2);
    if (LengthSquared(u) < 1e-10 || LengthSquared(d1) < 1e-10 || LengthSquared(d2) < 1e-10) {
        ambiguous = true;
        return false;
    }
    const double ratio = Length(d1) / Length(u);
    const Vec un = Normalized(u), d1n = Normalized(d1), d2n = Normalized(d2);
    Vec m1 = Cross(d1n, un), m2 = Cross(d2n, un);
    // The cross product of unit vectors has the sine of their angle as its length, so a square
    // below 0.001 is an angle within about 1.8 degrees of the bond line. Such a normal has no
    // dependable direction and is zeroed.
    if (LengthSquared(m1) < 0.001) m1 = Vec();
    if (LengthSquared(m2) < 0.001) m2 = Vec();
    ToArray(d1n, r.direction1);
    ToArray(d2n, r.direction2);
    ToArray(m1, r.normal1);
    ToArray(m2, r.normal2);
    // A cosine above 0.99 puts the two substituents within about 8 degrees of each other, too
    // close to tell their sides apart.
    if (r.hasSecond && Dot(d1n, d2n) > 0.99) {
        ambiguous = true;
        return false;
    }
    const int count = r.hasSecond ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        const Vec& di = i == 0 ? d1n : d2n;
        const Vec& mi = i == 0 ? m1 : m2;
        const double c = Dot(di, un);
        double limit = 0.010000000000000002;
        if (c > 0.0) {
            limit = 0.020000000000000004;
            r.bent = true;
        }
        // With equal bond lengths ratio is 1: a substituent pointing away is collinear within
        // about 5.7 degrees of the axis (squared sine under 0.01), one leaning towards the far
        // atom within about 8.1 degrees (under 0.02). The first kind hands the reading to the
        // other substituent through useSecond if there is one; the second kind ends the analysis
        // as ambiguous.
        if (limit > LengthSquared(mi) * ratio) {
            const int sub = i == 0 ? r.substituent1 : r.substituent2;
            const int sb = adj->FindBond(endAtom, sub);
            const mkBond* sbond = sb >= 0 ? molecule->GetBond(sb) : nullptr;
            r.collinearSingle = c <= 0.0 && sbond && sbond->m_order == kmkOrderSingle;
            r.geminalCollinear = r.collinearSingle && r.hasSecond;
            if (c > 0.0) ambiguous = true;
            if (!r.hasSecond || c > 0.0) return false;
            r.useSecond = i == 0;
        }
    }
    if (r.hasSecond) {
        const Vec n1 = Normalized(m1), n2 = Normalized(m2);
        const double dot = Dot(n1, n2);
        if (dot > -0.02) {
            // A positive dot puts both substituents on the same side. With the first at 150
            // degrees from the bond and the second at 100, the cosines are -0.87 and -0.17, so the
            // second, leaning more to the far atom, decides the side.
            if (dot > 0.0 && Dot(d1n, un) < Dot(d2n, un)) r.crossed = true;
            if (r.crossed) r.useSecond = true;
        }
        ToArray(n1, r.normal1);
        ToArray(n2, r.normal2);
    }
    return true;
}

// Returns 0 when the geometry is not judged at all (no position, no substituent, total degree
// above 3), 3 when it was judged but gives no answer, and otherwise 1 or 2.
int mkStereoModel_Dbd::PerceiveFromGeometry() {
    if (!molecule) return 0;
    mkAdj* adj = molecule->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    mkVal* val = molecule->GetVal();
    if (!adj || !val) return 0;
    int far[2] = {-1, -1}, farBond[2] = {-1, -1};
    for (int e = 0; e < 2; ++e) {
        const int end = endAtoms[e];
        if (end < 0 || end >= adj->GetNumAtoms() || !HasPosition(*molecule, end)) return 0;
        for (int k = 0; k < adj->GetNumNeighbors(end); ++k) {
            const int n = adj->GetNeighbor(end, k);
            if (n != ligands[2 * e] && n != ligands[2 * e + 1]) {
                far[e] = n;
                farBond[e] = adj->GetNeighborBond(end, k);
                break;
            }
        }
        if (far[e] < 0 || !HasPosition(*molecule, far[e])) return 0;
    }
    for (int e = 0; e < 2; ++e) {
        const int end = endAtoms[e];
        if (adj->GetNumNeighbors(end) <= 1 || val->GetTotalDegree(end) > 3) return 0;
        for (int k = 0; k < adj->GetNumNeighbors(end); ++k)
            if (!HasPosition(*molecule, adj->GetNeighbor(end, k))) return 0;
    }
    EndAnalysis A, B;
    // Both ends are analysed before either result is tested, so that the flags of both reach the
    // model even when the answer is 3.
    const bool okA = AnalyseEnd(farBond[0], far[0], endAtoms[0], A);
    const bool okB = AnalyseEnd(farBond[1], far[1], endAtoms[1], B);
    acuteSubstituent = A.bent || B.bent;
    collinearSubstituent = A.collinearSingle || B.collinearSingle;
    geminalCollinear = A.geminalCollinear || B.geminalCollinear;
    if (!okA || !okB) return 3;

    // Out-of-plane test: no substituent bond may stand nearly perpendicular to the mean plane.
    const Vec g = A.useSecond ? FromArray(A.normal2) : FromArray(A.normal1);
    Vec sum = FromArray(A.normal1);
    int terms = 1;
    // Normals from opposite sides of the bond point opposite ways and would cancel, so a term
    // pointing against g is negated before it is added.
    auto addTerm = [&](const Vec& n) {
        sum = Add(sum, Dot(n, g) < 0.0 ? Scale(n, -1.0) : n);
        ++terms;
    };
    if (A.hasSecond) addTerm(FromArray(A.normal2));
    addTerm(FromArray(B.normal1));
    if (B.hasSecond) addTerm(FromArray(B.normal2));
    const Vec N = Normalized(Scale(sum, 1.0 / terms));
    // The plane passes through the substituents' centroid; only its normal matters for the projected bonds.
    double limit = LengthSquared(Sub(PositionOf(*molecule, far[0]), FromArray(A.end)));
    for (const EndAnalysis* r : {&A, &B}) {
        limit = std::min(limit, LengthSquared(Sub(FromArray(r->position1), FromArray(r->end))));
        if (r->hasSecond)
            limit = std::min(limit, LengthSquared(Sub(FromArray(r->position2), FromArray(r->end))));
    }
    // Dividing the smallest squared length by 16 asks each projected bond to keep a quarter of the
    // shortest length. Among equal bonds that rejects one within about 14.5 degrees of the plane's
    // normal.
    limit /= 16.0;
    for (const EndAnalysis* r : {&A, &B}) {
        for (int i = 0; i < (r->hasSecond ? 2 : 1); ++i) {
            const Vec v = Sub(FromArray(i == 0 ? r->position1 : r->position2), FromArray(r->end));
            const Vec projected = Sub(v, Scale(N, Dot(v, N)));
            if (LengthSquared(projected) < limit) {
                ambiguous = true;
                return 3;
            }
        }
    }

    bool flip = false;
    Vec nA = FromArray(A.normal1), nB = FromArray(B.normal1);
    if (A.useSecond) {
        nA = FromArray(A.normal2);
        flip = !flip;
    }
    if (B.useSecond) {
        nB = FromArray(B.normal2);
        flip = !flip;
    }
    // Each normal uses the bond direction seen from its own end, so substituents on the same side
    // give opposite normals. With ends at (0,0) and (1,0) and first substituents at (-0.5,0.9) and
    // (1.5,0.9), the z parts are negative and positive, the dot is negative and the result is 1.
    // Each end read from its second substituent swaps 1 and 2, and two swaps cancel.
    const double s = Dot(nA, nB);
    if (s > 0.0) return flip ? 1 : 2;
    return flip ? 2 : 1;
}
