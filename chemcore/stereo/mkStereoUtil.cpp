/*
 * Angles are in radians, and the pair functions read a pair as the start and end of a turn; the
 * full bisector is built on the turn. Both neighbour-order functions construct a clockwise angular
 * order and read its parity bit. The double-bond and bond-mark tests read the molecule's valence,
 * adjacency and bond records afresh on each call.
 */
#include "chemcore/stereo/mkStereoUtil.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "chemcore/molutil/mkAngularOrder.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
} // namespace

double mkNegateAngle(double a) {
    return mkNormalizeAngle(-a);
}

double mkAngleTurn(const mkAnglePair& pair, bool full) {
    double t = mkAngleDifference(pair.second, pair.first);
    // A clearly negative difference gains one turn, so -pi/2 becomes 3pi/2, while a difference
    // within the tolerance on either side of zero becomes 2pi.
    if (t < -kmkAngleEps)
        t += kTwoPi;
    else if (t < kmkAngleEps)
        t = kTwoPi;
    // A turn of 3pi/2 becomes pi/2 here, and a coincident pair, raised to 2pi above, comes out as
    // 0.
    if (!full && t > kPi) return kTwoPi - t;
    return t;
}

double mkAngleBisector(const mkAnglePair& pair, bool full) {
    if (full) {
        const double first = mkNormalizeAngle(pair.first);
        // From pi/2 to 0 the sweep is 3pi/2, so the bisector is pi/2 + 3pi/4 = 5pi/4. For equal
        // directions the sweep is a full turn and the result points the opposite way.
        const double s = mkAngleTurn({first, mkNormalizeAngle(pair.second)}, true);
        return mkNormalizeAngle(first + s / 2.0);
    }
    // The inputs are not normalised on this path; the single corrections by 2pi are enough when
    // both angles lie between 0 and 2pi.
    double d = pair.second - pair.first;
    if (d < 0.0) d += kTwoPi;
    // Past half a turn the smaller angle lies on the other side of first, so the step goes
    // backwards by half the complement. For 0.2 and 6.0, d is 5.8, and 0.2 - 0.2416 wraps to about
    // 6.2416.
    if (d > kPi) {
        double r = pair.first - (kTwoPi - d) / 2.0;
        if (r < 0.0) r += kTwoPi;
        return r;
    }
    double r = pair.first + d / 2.0;
    if (r > kTwoPi) r -= kTwoPi;
    return r;
}

// There is no wrap-around: with low above high nothing is in range.
bool mkAngleInRange(double angle, double low, double high) {
    return low <= angle && angle <= high;
}

double SignedVertexAngle2D(double px, double py, double cx, double cy, double qx, double qy) {
    double a = std::atan2(qy - cy, qx - cx) - std::atan2(py - cy, px - cx);
    // The difference of two atan2 results stays within one turn either way, so one correction
    // suffices; -pi itself maps to pi.
    if (a > kPi)
        a -= kTwoPi;
    else if (a <= -kPi)
        a += kTwoPi;
    return a;
}

int NeighborOrderParity(mkMolecule& molecule, int atom, int flag) {
    const mkAngularOrder order(molecule, nullptr, atom, mkAngularOrder::kClockwise);
    // The equality binds tighter than the conditional, so it is the comparison that selects 1 or
    // 2.
    return order.m_parity == (flag == 0) ? 1 : 2;
}

bool NeighborOrderParityMatches(mkMolecule& molecule, int atom, int value) {
    const mkAngularOrder order(molecule, nullptr, atom, mkAngularOrder::kClockwise);
    return order.m_parity != (value == 1);
}

bool PermutationParity4(int a, int b, int c, int d) {
    int v[4] = {a, b, c, d};
    auto key = [](int x) { return x == -1 ? 0x7FFFFFFF : x; };
    bool odd = false;
    // Bubble sort: each swap of adjacent entries flips the parity. For (3, 1, -1, 2) it makes
    // three swaps to reach 1, 2, 3, -1, so the answer is true. Equal entries are not swapped.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j + 1 < 4 - i; ++j)
            if (key(v[j]) > key(v[j + 1])) {
                std::swap(v[j], v[j + 1]);
                odd = !odd;
            }
    return odd;
}

bool IsGroup14Element(int element) {
    return element == 6 || element == 14 || element == 32 || element == 50 || element == 82;
}

int EffectiveElement(const mkAtom& atom) {
    // A nitrogen with charge +1 counts as 7 - 1 = 6, like carbon. Values from the marker upwards
    // are not real charges and must not be subtracted.
    return atom.m_charge >= kmkQueryChargeMarker ? atom.m_type : atom.m_type - atom.m_charge;
}

bool IsNoStereoMark(int code) {
    return code == kmkGStereoNone || code == kmkGStereoSchematicDash || code == kmkGStereoWavyCut;
}

int GetDoubleBondEndCapability(mkMolecule& molecule, int atom) {
    mkVal* val = molecule.GetVal();
    const mkAtom* a = molecule.GetAtom(atom);
    // Absent valence data or an absent atom also gives -1, so that answer does not prove the
    // degree is wrong.
    if (!val || !a) return -1;
    const int t = val->GetTotalDegree(atom);
    if (t == 3) return 1;
    if (t != 2) return -1;
    const int z = a->m_type;
    if (z >= 220 && z <= 245) return 1;
    // The metal ranges test the plain type before any charge is applied, so a charge cannot move a
    // metal into the test below.
    if ((z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 57 && z <= 80) || (z >= 89 && z <= 112))
        return 0;
    // With two connections, the end needs a nitrogen-group electron count, whose lone pair takes
    // the third position. Neutral N and O+ (8 - 1 = 7) pass; N+ (6) does not.
    const int e = EffectiveElement(*a);
    return (e == 7 || e == 15 || e == 33 || e == 51 || e == 83) ? 1 : 0;
}

bool HasOnlyRectangleMarks(mkMolecule& molecule, int atom) {
    mkAdj* adj = molecule.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    if (!adj || atom < 0 || atom >= adj->GetNumAtoms()) return false;
    bool rectangle = false;
    for (int k = 0; k < adj->GetNumNeighbors(atom); ++k) {
        const mkBond* bond = molecule.GetBond(adj->GetNeighborBond(atom, k));
        if (!bond) continue;
        // Bonds with code 0 are passed over, but any other mark gives false at once, even after a
        // rectangle mark was found.
        const int code = bond->m_gstereo;
        if (code == kmkGStereoRectangHash || code == kmkGStereoRectangSolid)
            rectangle = true;
        else if (code != 0)
            return false;
    }
    return rectangle;
}
