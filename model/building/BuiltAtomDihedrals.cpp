/*
 * Settles the third z-matrix value of atoms being built: a dihedral about the D-A bond, or, where
 * the dihedral kind is not 0, the side that goes with a second angle. A dihedral gets its size
 * from bond types and ring size, and its sign from placed ring atoms, current coordinates or the
 * drawing. A side comes from stereo signs in the drawing or from siblings at the same centre, and
 * 3 means undecided. ResolveSideFromNeighbours acts on atoms left at 3, so DecideSideOf has to run
 * before it. Other functions here compare branches and report arbitrary choices.
 */
#include "model/building/BuiltAtomDihedrals.h"

#include <cmath>
#include <set>
#include <vector>

#include <algorithm>
#include <string>

#include "compat/text/Text.h"
#include "model/building/CalcSortBuilder.h"
#include "model/building/LabelExpansionContext.h"
#include "model/containers/ConnectionTable.h"
#include "model/geometry/PointGeometry.h"
#include "model/geometry/RingPerception.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/AtomTypeEntry.h"
#include "platform/StorageRecord.h"

namespace {

// Compares degrees with a tolerance of 0.1 and without wrapping, so 180 and -180 count as
// different values.
bool Near(double a, double b) {
    return std::fabs(a - b) < 0.1;
}

bool IsSingle(const Bond* bond) {
    return bond && bond->GetBondType() == kBondSingle;
}

// Walks both branches in step and pairs each unvisited neighbour of a with an unused neighbour of
// b that has the same bond and an equal branch behind it. The visited set is shared by both sides,
// which keeps the walk from turning back or circling in rings.
bool AreSameBranchesVisiting(Atom* a, Atom* b, std::set<const Atom*>& visited, int depth) {
    if (depth > 4096) return false; // a bound on the walk: branches this deep are never compared
    if (a->GetNumBonds() != b->GetNumBonds() || a->GetAtomType() != b->GetAtomType()) return false;
    visited.insert(a);
    visited.insert(b);
    std::vector<bool> used(static_cast<std::size_t>(b->GetNumBonds()), false);
    for (int i = a->GetNumBonds() - 1; i >= 0; --i) {
        const Bond* bondA = a->GetBond(i);
        Atom* farA = bondA->GetOtherAtom(a);
        if (!farA || visited.count(farA)) continue;
        bool matched = false;
        for (int k = 0; k < b->GetNumBonds() && !matched; ++k) {
            const Bond* bondB = b->GetBond(k);
            Atom* farB = bondB->GetOtherAtom(b);
            if (used[static_cast<std::size_t>(k)] || !farB || visited.count(farB)) continue;
            if (bondA->GetOrder() != bondB->GetOrder()) continue;
            // Bond types have to agree just for orders up to 1; two bonds of the same higher order
            // match even if their types differ.
            if (bondA->GetBondType() != bondB->GetBondType() && bondA->GetOrder() <= 1) continue;
            // The attempt works on a copy, so a failed pairing leaves no visited marks behind that
            // would hide atoms from the next candidate. The marks are taken over after a success.
            std::set<const Atom*> trial = visited;
            if (!AreSameBranchesVisiting(farA, farB, trial, depth + 1)) continue;
            visited = trial;
            used[static_cast<std::size_t>(k)] = true;
            matched = true;
        }
        if (!matched) return false;
    }
    return true;
}

} // namespace

// Turns X away from lone pairs that already occupy its place around D. The circle about D-A is cut
// into six 60-degree sectors, the taken ones are marked, and X's present dihedral moves to a free
// position of the pattern that suits the three bond types. Any early return leaves the dihedral as
// it was.
void PresetDihedralForLonePairs(Atom* x) {
    Atom* d = x->GetDistanceAtom();
    Atom* a = x->GetAngleAtom();
    Atom* t = x->GetDihedralAtom();
    if (!d || !a || !t || !d->CountLonePairNeighbours()) return;
    const Bond* xd = FindBondBetween(x, d);
    const Bond* da = FindBondBetween(d, a);
    const Bond* at = FindBondBetween(a, t);
    if (!xd || !da || !at) return;
    bool taken[6] = {false, false, false, false, false, false};
    bool any = false;
    for (int i = 0; i < d->GetNumBonds(); ++i) {
        const Atom* lonePair = d->GetNeighbour(i);
        // Lone pairs with a higher index than X are passed over, so X yields to those before it in
        // the list and not to later ones.
        if (!lonePair || !lonePair->IsLonePair() || lonePair->GetIndex() >= x->GetIndex()) continue;
        int degrees = static_cast<int>(std::lround(DihedralAngleDegrees(lonePair, d, a, t)));
        // The remainder of a negative number is negative in C++, so 360 is added and the remainder
        // taken again: -120 becomes 240.
        degrees = ((degrees % 360) + 360) % 360;
        // Sector i is centred on 60 * i - 180 degrees: 0 is 180, 1 is -120, 2 is -60, 3 is 0, 4 is
        // 60 and 5 is 120. A lone pair at 118 gives (118 + 210) / 60 = 5.
        taken[((degrees + 210) % 360) / 60] = true;
        any = true;
    }
    if (!any) return;
    const double v = x->GetZMatrixDihedral();
    double value = v;
    const bool singleXD = IsSingle(xd);
    const bool singleAT = IsSingle(at);
    // About a multiple bond the places are 0 and 180, so X goes opposite the lone pair whatever
    // its earlier value was. The last branch does the same where neither outer bond is single.
    if (da->IsMultipleBond()) {
        if (taken[3])
            value = 180.0;
        else if (taken[0])
            value = 0.0;
    } else if (singleXD != singleAT) {
        // With one single outer bond the places are 0, 120 and -120. X moves just when its own
        // place is taken: at 0 with a lone pair at 0 it goes to 120, or to -120 if 120 is taken as
        // well.
        if (taken[3] && Near(v, 0.0))
            value = taken[5] ? -120.0 : 120.0;
        else if (taken[1] && Near(v, -120.0))
            value = taken[5] ? 0.0 : 120.0;
        else if (taken[5] && Near(v, 120.0))
            value = taken[1] ? 0.0 : -120.0;
    } else if (singleXD && singleAT) {
        // With two single outer bonds the places are the staggered ones, 60, -60 and 180, and X
        // again moves only out of a taken place.
        if (taken[2] && Near(v, -60.0))
            value = taken[4] ? 180.0 : 60.0;
        else if (taken[4] && Near(v, 60.0))
            value = taken[2] ? 180.0 : -60.0;
        else if (taken[0] && Near(v, 180.0))
            value = taken[4] ? -60.0 : 60.0;
    } else {
        if (taken[3])
            value = 180.0;
        else if (taken[0])
            value = 0.0;
    }
    x->SetZMatrixDihedral(value);
}

// Starts with an empty visited set, so the comparison may run through any atom the two have in
// common. AreBranchesEquivalent blocks the centre instead.
bool AreSameBranches(Atom* a, Atom* b) {
    if (!a || !b) return false;
    std::set<const Atom*> visited;
    return AreSameBranchesVisiting(a, b, visited, 0);
}

// Tells whether X's branch at C equals each other branch at C. A C without further neighbours
// gives true, since nothing differs.
bool AreBranchesEquivalent(Atom* x, Atom* c) {
    if (!x || !c) return false;
    // X's whole connected set, walked without passing C.
    std::set<const Atom*> branch{x};
    std::vector<Atom*> stack{x};
    while (!stack.empty()) {
        Atom* atom = stack.back();
        stack.pop_back();
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            Atom* other = atom->GetNeighbour(i);
            if (!other || other == c || branch.count(other)) continue;
            branch.insert(other);
            stack.push_back(other);
        }
    }
    // If the walk from X reached another neighbour of C, the two are one ring system and not
    // separate branches, so they can't be compared as such.
    for (int i = 0; i < c->GetNumBonds(); ++i) {
        Atom* other = c->GetNeighbour(i);
        if (other && other != x && branch.count(other)) return false; // a ring through C
    }
    for (int i = 0; i < c->GetNumBonds(); ++i) {
        Atom* other = c->GetNeighbour(i);
        if (!other || other == x) continue;
        // C counts as visited from the start, so neither walk crosses it into the other branch.
        std::set<const Atom*> visited{c};
        if (!AreSameBranchesVisiting(x, other, visited, 0)) return false;
    }
    return true;
}

// Looks for another marked neighbour of D whose definition would put it where X goes. Angles and
// dihedrals are compared within 0.1 degree.
bool SiblingHasSameDefinition(Atom* x) {
    Atom* d = x->GetDistanceAtom();
    if (!d) return false;
    for (int i = 0; i < d->GetNumBonds(); ++i) {
        const Atom* s = d->GetNeighbour(i);
        // The reference atoms of X and atoms with a zero workMark are no candidates.
        if (!s || s == x || s == x->GetAngleAtom() || s == x->GetDihedralAtom() || s->workMark == 0) continue;
        if (s->GetDistanceAtom() != d) continue;
        const bool same = s->GetAngleAtom() == x->GetAngleAtom() &&
                          s->GetDihedralAtom() == x->GetDihedralAtom() &&
                          s->GetDihedralKind() == x->GetDihedralKind() &&
                          Near(s->GetZMatrixAngle(), x->GetZMatrixAngle()) &&
                          Near(s->GetZMatrixDihedral(), x->GetZMatrixDihedral());
        // The same place can be written with the two reference atoms exchanged. Then the angle and
        // the second angle trade places and the side changes sign, because swapping A and T
        // mirrors the sense of the plane.
        const bool swapped = s->GetAngleAtom() == x->GetDihedralAtom() &&
                             s->GetDihedralAtom() == x->GetAngleAtom() &&
                             s->GetDihedralKind() == -x->GetDihedralKind() &&
                             Near(s->GetZMatrixAngle(), x->GetZMatrixDihedral()) &&
                             Near(s->GetZMatrixDihedral(), x->GetZMatrixAngle());
        if (same || swapped) return true;
    }
    return false;
}

// Puts X on the other side of the plane C-A-T from a real neighbour of C that comes earlier in the
// list. It leaves the dihedral kind alone where the centre is too flat, X is in line with a
// reference atom, or no neighbour shows a clear side.
void SetBranchSide(Atom* x, Atom* c, Atom* a, Atom* t, Atom* limit) {
    if (!x || !c || !a || !t || c->CountRealBonds() < 3) return;
    const Bond* xc = FindBondBetween(x, c);
    if (xc && !xc->IsShownBond()) return;
    const int geometry = c->GetTypeGeometry();
    if (geometry == kGeometrySquarePlanar) return;
    if (geometry != kGeometryTetrahedral && !c->HasTypePolyhedralGeometry()) return;
    auto zAngle = [&](Atom* p, Atom* q) {
        // The z-matrix value of the angle p-C-q where one is defined against the other, else measured.
        for (Atom* defined : {p, q}) {
            Atom* other = defined == p ? q : p;
            if (defined->GetDistanceAtom() != c) continue;
            if (defined->GetAngleAtom() == other) return defined->GetZMatrixAngle();
            if (defined->GetDihedralKind() != 0 && defined->GetDihedralAtom() == other)
                return defined->GetZMatrixDihedral();
        }
        return AtomAngleDegrees(p, c, q);
    };
    const double xa = zAngle(x, a);
    const double xt = zAngle(x, t);
    // At 180 degrees X lies on the line through C and a reference atom, so it has no side.
    if (Near(x->GetZMatrixAngle(), 180.0) ||
        (x->GetDihedralKind() != 0 && Near(x->GetZMatrixDihedral(), 180.0)))
        return;
    // Three angles around a flat centre add up to 360, and a sum above 345 is taken as flat.
    // Tetrahedral angles give about 3 * 109.5 = 328.5 and go on.
    if (xa + xt + zAngle(a, t) > 345.0) return;
    // Neighbours count up to, but not including, the index of limit, or of X itself when no limit
    // is given.
    const std::int32_t bound = (limit ? limit : x)->GetIndex();
    double bestBelow = 344.999;
    double bestAbove = 344.999;
    bool below = false;
    bool above = false;
    for (int i = 0; i < c->GetNumBonds(); ++i) {
        const Bond* bond = c->GetBond(i);
        Atom* r = bond->GetOtherAtom(c);
        if (!bond->IsRealBond() || !r || r == x || r == a || r == t || r->GetIndex() >= bound) continue;
        const double ra = AtomAngleDegrees(r, c, a);
        const double rt = AtomAngleDegrees(r, c, t);
        // An R in line with A or T lies in the plane C-A-T, so its side would be rounding noise.
        if (ra < 0.1 || ra > 179.9 || rt < 0.1 || rt > 179.9) continue;
        const double sum = ra + rt + zAngle(a, t);
        const int side = IsFourthAtomAbovePlane(c, a, t, r);
        if (side < 0 && sum < bestBelow) {
            bestBelow = sum;
            below = true;
        } else if (side > 0 && sum < bestAbove) {
            bestAbove = sum;
            above = true;
        }
    }
    // X takes the opposite sign to the neighbour found. If there are neighbours on both sides, the
    // one below decides.
    if (below)
        x->SetDihedralKind(1);
    else if (above)
        x->SetDihedralKind(-1);
}

// --- dihedrals chosen from rings and the drawing ---

namespace {

// Lies outside the dihedral range of -180 to 180, so it can't be mistaken for a recorded angle.
constexpr double kNoValue = 181.0;

bool IsPlaced(const Atom* atom) {
    return CalcSortBuilder::IsPlaced(atom);
}

double CurrentDihedral(const Atom* a, const Atom* b, const Atom* c, const Atom* d) {
    return DihedralAngleDegrees(a, b, c, d);
}

// Near 0 and near 180 the sign of a dihedral says nothing about a side, so callers use the sign
// only where this is true.
bool InSizeRange(double value) {
    return std::fabs(value) > 1.0 && std::fabs(value) < 179.0;
}

// The position of an atom in the drawing: x times 60 and y times -60, truncated.
struct DrawPoint {
    std::int32_t x = 0, y = 0;
};

// Starts from the atom's own coordinates and lets the context, if there is one, supply the
// recorded position. The y axis is flipped, and points that truncate to the same integers
// coincide.
DrawPoint Drawn(const Atom* atom, const LabelExpansionContext* context) {
    Point3D at = atom->GetXYZ();
    if (context) context->RecordedPosition(atom, at);
    return {static_cast<std::int32_t>(at.x * 60.0), static_cast<std::int32_t>(at.y * -60.0)};
}

std::int32_t Direction(const DrawPoint& from, const DrawPoint& to) {
    static const HVWRect box{-10, -10, 10, 10};
    // The difference of two 32-bit values may not fit in 32 bits, so it is taken in 64 and then
    // clamped to half the range.
    const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
    const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
    return PointToAngle(
        box, static_cast<std::int32_t>(std::clamp<std::int64_t>(dx, INT32_MIN / 2, INT32_MAX / 2)),
        static_cast<std::int32_t>(std::clamp<std::int64_t>(dy, INT32_MIN / 2, INT32_MAX / 2)));
}

std::int32_t Relative(std::int32_t direction, std::int32_t reference) {
    // 900 is two turns plus 180, which keeps the sum positive and moves the reference to 180. The
    // same direction as the reference gives 180 and the opposite one gives 0.
    return (direction - reference + 900) % 360;
}

// Cis or trans of X-D-A-T in the drawing, with the relative directions of X and T.
bool DrawingCisTrans(ConnectionTable& model, Atom* x, Atom* d, Atom* a, Atom* t,
                     const LabelExpansionContext* context, std::int32_t& e, std::int32_t& c) {
    const DrawPoint px = Drawn(x, context), pd = Drawn(d, context), pa = Drawn(a, context),
                    pt = Drawn(t, context);
    const std::int32_t reference = Direction(pd, pa);
    // Seen along D to A, e is 0 when X-D-A is straight and c is 180 when D-A-T is straight. Both
    // are set before any return, so callers may use them whatever the result.
    e = Relative(Direction(pd, px), reference);
    c = Relative(Direction(pa, pt), reference);
    // Three atoms in line along a drawing axis count as trans, even within a ring.
    if ((px.x == pd.x && pd.x == pa.x) || (px.y == pd.y && pd.y == pa.y) || (pd.x == pa.x && pa.x == pt.x) ||
        (pd.y == pa.y && pa.y == pt.y))
        return false;
    if (AreFourAtomsInRing(model, x, d, a, t, 8, nullptr)) return true;
    if (e == 0 || c == 0) return true;
    if (std::abs(e - c) == 180) return false;
    // X and T on the same side of D-A fall in the same half circle. With D-A drawn along 0, X at
    // 120 and T at 60 give e = 300 and c = 240, so cis; T at 300 gives c = 120, and the difference
    // of 180 above makes it trans.
    return (e < 180) == (c < 180) || e == 180 || c == 180;
}

// The stereo sign of a bond seen from an atom: the model's bonds carry no stereo code.
std::int32_t StereoSign(const Atom* from, const Atom* to) {
    (void)from;
    (void)to;
    return 0;
}

// The default means no answer. While ambiguous is true, positive is just a starting sign that
// ChooseDihedral may flip.
struct SideOutcome {
    bool positive = true;
    bool ambiguous = true;
};

SideOutcome SideFromRingNeighbours(ConnectionTable& model, Atom* x, Atom* d, Atom* a, Atom* t, bool cis,
                                   const LabelExpansionContext* context);

// Translates the drawing's answer into a SideOutcome. On Next it may pass the question to
// SideFromRingNeighbours, which calls back with callBack false; without that flag the two could
// call each other endlessly.
SideOutcome StereoSideFromBonds(ConnectionTable& model, Atom* x, Atom* d, Atom* a, Atom* t, bool cis,
                                std::int32_t e, std::int32_t c, bool callBack,
                                const LabelExpansionContext* context) {
    // StereoSign gives 0 for all three bonds, so the answer here is Next or Ambiguous and the sign
    // has to come from the ring neighbours.
    const DrawnSide side =
        StereoSideFromSigns(cis, e, c, StereoSign(x, d), StereoSign(d, a), StereoSign(a, t));
    if (side == DrawnSide::Positive) return {true, false};
    if (side == DrawnSide::Negative) return {false, false};
    if (side == DrawnSide::Next && callBack) return SideFromRingNeighbours(model, x, d, a, t, cis, context);
    return {};
}

// Takes X's sign from other dihedrals of the same ring system, on the rule that consecutive ring
// dihedrals alternate in sign. It tries the windows one bond further along first, then those of a
// second ring that shares the D-A bond.
SideOutcome SideFromRingNeighbours(ConnectionTable& model, Atom* x, Atom* d, Atom* a, Atom* t, bool cis,
                                   const LabelExpansionContext* context) {
    if (!AreFourAtomsInRing(model, x, d, a, t, 0, nullptr)) return {};
    for (int i = 0; i < t->GetNumBonds(); ++i) {
        Atom* n = t->GetNeighbour(i);
        if (!n || n == d || n == a || n == x || n == t) continue;
        std::int32_t e = 0, c = 0;
        if (DrawingCisTrans(model, d, a, t, n, context, e, c) != cis) continue;
        if (!AreFiveAtomsInRing(model, x, d, a, t, n, 0, nullptr)) continue;
        const double current = CurrentDihedral(d, a, t, n);
        // A neighbouring dihedral of -55 makes X's positive.
        if (IsPlaced(n) && InSizeRange(current)) return {current < 0.0, false};
        // Read backwards, N-T-A-D is the same dihedral as D-A-T-N, so its sign is opposite to X's
        // and the answer is inverted.
        const SideOutcome reversed = StereoSideFromBonds(model, n, t, a, d, cis, e, c, false, context);
        if (!reversed.ambiguous) return {!reversed.positive, false};
    }
    // R and X are both neighbours of D and are measured about the same bond D-A, so they are put
    // on opposite sides of it.
    if (d->GetRingState() == 2) {
        for (int i = 0; i < d->GetNumBonds(); ++i) {
            Atom* r = d->GetNeighbour(i);
            if (!r || r == a || r == t || r == x || r == d) continue;
            if (!AreFourAtomsInRing(model, r, d, a, t, 0, nullptr)) continue;
            const double current = CurrentDihedral(r, d, a, t);
            if (IsPlaced(r)) {
                if (InSizeRange(current)) return {current < 0.0, false};
                // A placed R with a flat dihedral gives no sign, and its coordinates take
                // precedence over the drawing, so the next neighbour is tried.
                continue;
            }
            std::int32_t e = 0, c = 0;
            DrawingCisTrans(model, r, d, a, t, context, e, c);
            const SideOutcome other = StereoSideFromBonds(model, r, d, a, t, true, e, c, false, context);
            if (!other.ambiguous) return {!other.positive, false};
        }
    }
    return {};
}

// Walks on from the ring atom N, one placed ring atom at a time, to the first window whose dihedral is
// neither near 0 nor near 180.
bool SideFromRingWalk(Atom* n, Atom* t, ConnectionTable& model, Atom* x, Atom* d, Atom* a, bool& positive) {
    std::vector<Atom*> path{x, d, a, t, n};
    bool parity = false;
    for (int steps = 0; steps < 8; ++steps) {
        Atom* last = path.back();
        Atom* previous = path[path.size() - 2];
        Atom* next = nullptr;
        for (int i = 0; i < last->GetNumBonds() && !next; ++i) {
            Atom* m = last->GetNeighbour(i);
            if (!m || m == previous || !IsPlaced(m) || std::find(path.begin(), path.end(), m) != path.end())
                continue;
            // The next atom must share a ring with the last three of the path, so the walk can't
            // leave along a substituent.
            if (!AreFourAtomsInRing(model, path[path.size() - 3], previous, last, m, 8, nullptr)) continue;
            next = m;
        }
        if (!next) return false;
        const double window = CurrentDihedral(path[path.size() - 3], previous, last, next);
        path.push_back(next);
        if (InSizeRange(window)) {
            // A first window of -40 gives positive. If a window of 179.5 came before it, parity
            // has flipped and the same -40 gives negative.
            positive = parity != (window < 0.0);
            return true;
        }
        if (std::fabs(window) > 90.0) parity = !parity;
    }
    return false;
}

bool IsSingleBond(const Bond* bond) {
    return bond && bond->GetBondType() == kBondSingle;
}

// Gives the unsigned dihedral for a ring with single bonds along the chain, and ChooseDihedral
// adds the sign. Sizes not listed get 60.
double RingDefaultDihedral(std::int32_t size) {
    switch (size) {
    case 4:
        return 5.0;
    case 5:
        return 30.0;
    case 6:
        return 60.0;
    case 7:
        return 74.0;
    case 8:
        return 92.0;
    default:
        return 60.0;
    }
}

// A ligand of C as the side rules see it.
SideLigand LigandAt(Atom* c, Atom* ligand) {
    SideLigand out;
    if (!ligand) return out;
    out.sign = StereoSign(c, ligand);
    out.bonds = ligand->GetNumBonds();
    return out;
}

} // namespace

// Sets X's dihedral in two steps: first cis or trans and the sign, from the best source at hand,
// then the size from bond types and ring size. With useCurrent the measured value helps in both
// steps but is not itself stored. flipNextArbitrary belongs to the caller and carries over from
// atom to atom.
void ChooseDihedral(Atom* x, bool useCurrent, ConnectionTable& model, const LabelExpansionContext* context,
                    bool& flipNextArbitrary) {
    Atom* d = x ? x->GetDistanceAtom() : nullptr;
    Atom* a = x ? x->GetAngleAtom() : nullptr;
    Atom* t = x ? x->GetDihedralAtom() : nullptr;
    // With a nonzero dihedral kind the field holds a second angle, which must not be overwritten
    // by a dihedral.
    if (!d || !a || !t || x->GetDihedralKind() != 0) return;
    const Bond* xd = FindBondBetween(x, d);
    const Bond* da = FindBondBetween(d, a);
    const Bond* at = FindBondBetween(a, t);
    // Without all three bonds the rules on bond types don't apply, so the recorded dihedral is
    // used, or else the measured one. A non-finite result leaves the field as it was.
    if (!xd || !da || !at) {
        double value = context ? context->RecordedDihedral(x, d, a, t) : kNoValue;
        if (value == kNoValue) value = CurrentDihedral(x, d, a, t);
        if (std::isfinite(value)) x->SetZMatrixDihedral(value);
        return;
    }
    bool ambiguous = true;
    bool positive = true;
    bool cis = false;
    std::int32_t ringSize = 0;
    Atom* n = nullptr;
    const bool inRing = IsBondedChainInRing(model, t, a, d, x, 8, &ringSize, &n);
    // N is the ring atom after T. In a four-membered ring that would be X itself, hence the size
    // above 4.
    const bool ringCase = inRing && ringSize > 4 && n && IsPlaced(n);
    double current = CurrentDihedral(x, d, a, t);
    if (ringCase) {
        cis = true;
        const double f = CurrentDihedral(d, a, t, n);
        if (InSizeRange(f)) {
            // Consecutive ring dihedrals alternate: with D-A-T-N at -55 in a six-membered ring of
            // single bonds, X gets +60.
            positive = f < 0.0;
            ambiguous = false;
        } else {
            Atom* h = nullptr;
            // With a flat neighbouring window, a placed substituent on A outside the chain shows
            // which side is occupied. The search runs from the last bond to the first.
            for (int i = a->GetNumBonds() - 1; i >= 0 && !h; --i) {
                Atom* m = a->GetNeighbour(i);
                if (m && m != t && m != d && m != a && IsPlaced(m)) h = m;
            }
            if (h) {
                positive = IsFourthAtomAbovePlane(d, a, t, h) == -1;
                ambiguous = false;
            } else {
                bool walked = false;
                // The walk is meant for a window near 0. One near 180 goes straight to the ring
                // neighbours.
                if (std::fabs(f) <= 1.0) walked = SideFromRingWalk(n, t, model, x, d, a, positive);
                if (walked) {
                    ambiguous = false;
                } else {
                    const SideOutcome o = SideFromRingNeighbours(model, x, d, a, t, true, context);
                    positive = o.positive;
                    ambiguous = o.ambiguous;
                }
            }
        }
    } else if (useCurrent) {
        // A dihedral over a straight angle is undefined, so a fixed value stands in for it: 1 for
        // a ring, which reads as cis and positive, and 180 otherwise.
        if (AreAtomsNearlyCollinear(x, d, a) || AreAtomsNearlyCollinear(d, a, t))
            current = inRing ? 1.0 : 180.0;
        cis = std::fabs(current) <= 90.0;
        positive = current > 0.0;
        ambiguous = false;
    } else {
        std::int32_t e = 0, c = 0;
        const bool drawnCis = DrawingCisTrans(model, x, d, a, t, context, e, c);
        // A chain within a ring counts as cis however it is drawn.
        cis = inRing || drawnCis;
        const SideOutcome o = StereoSideFromBonds(model, x, d, a, t, cis, e, c, true, context);
        positive = o.positive;
        ambiguous = o.ambiguous;
    }

    double value = 0.0;
    const bool singleXD = IsSingleBond(xd);
    const bool singleAT = IsSingleBond(at);
    if (!cis) {
        if (singleXD == singleAT) {
            value = 180.0;
        } else {
            const Atom* far = singleXD ? d : a;
            // The atom on the single-bond side decides. If it has pi weight, the chain is
            // conjugated and stays flat at 180; if not, as in C-C-C=O with a saturated middle
            // atom, it gets 120.
            value = far->GetTypePiBondWeight() > 0 ? 180.0 : 120.0;
        }
    } else if (!IsSingleBond(da)) {
        value = 0.0;
    } else if (!singleXD || !singleAT) {
        // A ring's double bond on one side and another ring's pi atom on the other (two aryls on one
        // carbon): eclipsed would lay both rings in one plane, their ring hydrogens on each other; skewed,
        // as MMFF94's minimum has it.
        const Atom* doubleEnd = singleXD ? t : x;
        const Atom* singleEnd = singleXD ? x : t;
        const bool twoRings = !inRing && doubleEnd->GetRingState() != 0 && singleEnd->GetRingState() != 0 &&
                              singleEnd->GetTypePiBondWeight() > 0;
        // 60 is halfway between the choices 0 and 120, so a measured 75 goes to 120.
        if (useCurrent && std::fabs(current) > 60.0)
            value = 120.0;
        else
            value = twoRings ? 120.0 : singleXD || singleAT || ringSize < 7 ? 0.0 : 40.0;
    } else if (!inRing) {
        value = 60.0;
    } else {
        value = RingDefaultDihedral(ringSize);
        // If two ways on from T each close a ring through X-D-A-T, the chain runs between two
        // bridgeheads and is eclipsed. In norbornane, C1-C2-C3-C4 gets 0 and not the default of
        // its ring.
        if (x->GetRingState() == 2 && t->GetRingState() == 2 && ringSize >= 5) {
            int onPath = 0;
            for (int i = 0; i < t->GetNumBonds(); ++i) {
                Atom* r = t->GetNeighbour(i);
                if (!r || r == a || r == t) continue;
                if (AreFiveAtomsInRing(model, x, d, a, t, r, 0, nullptr)) ++onPath;
            }
            if (onPath >= 2) value = 0.0;
        }
    }
    const bool rectifierAtCrowdedCentre = (x->rectificationFlag && d->GetTypeGeometry() >= 5) ||
                                          (t->rectificationFlag && a->GetTypeGeometry() >= 5);
    // The values 0 and 180 have no sign to choose, so they neither warn nor use up a flip. Other
    // arbitrary signs alternate from one call to the next, which keeps a chain of them from all
    // turning the same way.
    if (ambiguous && value != 0.0 && value != 180.0 && !rectifierAtCrowdedCentre) {
        ReportBuildWarning(model, "Warning: Arbitrary dihedral chosen for", x, d, a, t);
        if (flipNextArbitrary) positive = !positive;
        flipNextArbitrary = !flipNextArbitrary;
    }
    // 180 is stored without a minus sign, which matters to Near as it does not wrap.
    x->SetZMatrixDihedral(positive || value == 180.0 ? value : -value);
}

// Reads the sign of the dihedral X-D-A-T from the stereo signs of X-D, D-A and A-T and from the
// relative directions e and c of DrawingCisTrans. Next means that the signs don't settle it and
// the caller may look elsewhere; Ambiguous ends the search.
DrawnSide StereoSideFromSigns(bool cis, std::int32_t e, std::int32_t c, std::int32_t sX, std::int32_t sD,
                              std::int32_t sA) {
    auto answer = [](bool positive) { return positive ? DrawnSide::Positive : DrawnSide::Negative; };
    // At e = 0 X-D-A is drawn straight, and at c = 180 D-A-T is. Two equal signs along a straight
    // line leave no side to read.
    if ((e == 0 && sX == sD) || (c == 180 && sD == sA)) return DrawnSide::Ambiguous;
    // A direction of exactly 180 counts with the lower half here, but with the upper half in eLow
    // and cLow. Changing one comparison to match the other alters the answers at 180.
    const bool same = (e > 180) == (c > 180);
    const bool eLow = e < 180, cLow = c < 180;
    if (cis) {
        if (sX == -1) {
            // For example, with just X-D signed -1, e = 120 and c = 240 give Positive, since c is
            // above 180.
            if (sA == 0) return answer(sD == -1 ? (same ? e < c : c > 180) : c > 180);
            if (sA == -1) return eLow == cLow ? answer(e > 180) : DrawnSide::Next;
            if (sD != 0 && eLow == cLow) return answer(sD == -1 ? e < 180 : e > 180);
            if (c > 180 && e < 180) return DrawnSide::Positive;
            if (c < 180 && e > 180) return DrawnSide::Negative;
            return DrawnSide::Next;
        }
        if (sX == 1) {
            if (sA == 0) return answer(sD == 1 && same ? c < e : c < 180);
            if (sA == -1) {
                if (sD != 0 && eLow == cLow) return answer(sD == -1 ? e < 180 : e > 180);
                if (c > 180 && e < 180) return DrawnSide::Negative;
                if (c < 180 && e > 180) return DrawnSide::Positive;
                return DrawnSide::Next;
            }
            return eLow == cLow ? answer(e < 180) : DrawnSide::Next;
        }
        if (sD == -1) {
            if (sA == 0) {
                if (same) return answer(e < c);
                // Here e and c lie in different halves. With e = 100, c = 250 the difference is
                // 150 and the answer Positive; with e = 60, c = 300 it is 240 and the answer
                // Negative.
                return answer(e <= 180 ? c - e < 180 : e - c > 180);
            }
            if (sA == 1) return answer(e < 180);
            return answer(same ? e < c : e > 180);
        }
        if (sD == 1) {
            if (sA == -1) return answer(e > 180);
            if (sA == 1) return answer(!same ? e < 180 : c < e);
            if (same) return answer(c < e);
            if (c > 180) return answer(c - e > 180);
            // Has to come before the last rule, which would answer Positive for e = 270 and c =
            // 180.
            if (c == 180) return DrawnSide::Negative;
            return answer(e - c < 180);
        }
        if (sA == -1) return answer(e > 180);
        if (sA == 1) return answer(e < 180);
        return DrawnSide::Next;
    }
    // From here on the drawing is trans. If neither outer bond has a sign, a signed D-A bond gives
    // Negative.
    if (sX == 1) {
        if (sA == 0) return answer(e > 180);
        if (sA == 1) return DrawnSide::Negative;
        return DrawnSide::Next;
    }
    if (sX == -1) return sA == 0 ? answer(e < 180) : DrawnSide::Next;
    if (sD == -1) return sA == -1 ? answer(e > 180) : sA == 1 ? answer(e < 180) : DrawnSide::Negative;
    if (sD == 1) return sA == 1 ? DrawnSide::Next : DrawnSide::Negative;
    if (sA == -1) return answer(e > 180);
    if (sA == 1) return answer(e < 180);
    return DrawnSide::Next;
}

// --- sides of second-angle definitions ---

std::int32_t DecideSideFromDrawing(SideLigand x, SideLigand a, SideLigand t, SideLigand f, bool hasF,
                                   bool strict) {
    SideLigand* ligands[4] = {&x, &a, &t, &f}; // the order X, A, T, F
    const int count = hasF ? 4 : 3;
    if (!hasF) f = SideLigand{};
    auto countSigns = [&] {
        int w = 0;
        for (int i = 0; i < count; ++i)
            w += ligands[i]->sign != 0;
        return w;
    };
    int k7 = 0;
    for (int i = 0; i < count; ++i)
        k7 += ligands[i]->sign != 0 && ligands[i]->code == 7;
    if (k7 == 1)
        for (int i = 0; i < count; ++i)
            if (ligands[i]->code == 9) ligands[i]->sign = 0;
    int w = countSigns();
    if (w == 2) {
        SideLigand* p[2] = {nullptr, nullptr};
        for (int i = 0, k = 0; i < count; ++i)
            if (ligands[i]->sign != 0) p[k++] = ligands[i];
        SideLigand* dropped = nullptr;
        // Of two signed ligands, one with three or more bonds gives way to one with at most one
        // bond. k7 follows, because it decides on a later step.
        if (p[0]->bonds >= 3 && p[1]->bonds <= 1)
            dropped = p[0];
        else if (p[0]->bonds <= 1 && p[1]->bonds >= 3)
            dropped = p[1];
        if (dropped) {
            dropped->sign = 0;
            if (dropped->code == 7) --k7;
        }
        w = countSigns();
    }
    if (w == 0) return 3;

    auto fromA = [&](const SideLigand& l) {
        std::int32_t v = l.direction - a.direction;
        return v < 0 ? v + 360 : v;
    };
    // Measures directions from A, in the range 0 to 359. F has -1 until a direction is known or
    // worked out.
    const std::int32_t O = fromA(x), P = fromA(t);
    std::int32_t v = hasF ? fromA(f) : -1;
    // Directions in the order X, A, T, F with A at 0.
    auto angleOf = [&](int i) { return i == 0 ? O : i == 1 ? 0 : i == 2 ? P : v; };
    auto strictlyBetween = [](std::int32_t m, std::int32_t p, std::int32_t q) {
        return m > std::min(p, q) && m < std::max(p, q);
    };
    // Tells whether two ligands are opposite and not next to each other. A's opposite is the
    // middle one of the other three; any other pair is opposite if the third lies between them.
    // With X at 90, T at 180 and F at 270, A is across from T and X from F.
    auto across = [&](int i, int j) {
        if (i == 1 || j == 1) {
            const int other = i == 1 ? j : i;
            int rest[2], k = 0;
            for (int m : {0, 2, 3})
                if (m != other) rest[k++] = m;
            return strictlyBetween(angleOf(other), angleOf(rest[0]), angleOf(rest[1]));
        }
        int third = 0;
        for (int m : {0, 2, 3})
            if (m != i && m != j) third = m;
        return strictlyBetween(angleOf(third), angleOf(i), angleOf(j));
    };
    if (!hasF) {
        const std::int32_t dd = O - P;
        bool set = true;
        // Without F, its direction is made up. If two neighbouring ligands leave a gap wider than
        // 180 degrees, v goes to the middle of it: X at 60 and T at 120 leave 120 to 360 open, so
        // v is 240.
        if (dd > 180 || dd < -180)
            v = (O + P) / 2;
        else if (dd > 0 && P > 180)
            v = P / 2;
        else if (dd < 0 && P < 180)
            v = (P + 360) / 2;
        else if (dd > 0 && O < 180)
            v = (O + 360) / 2;
        else if (dd < 0 && O > 180)
            v = O / 2;
        else
            set = false;
        if (!set) {
            // With no such gap, v is placed to suit the signed ligands and the comparisons at the
            // end. With just X signed, X at 240 and T at 120 give v = 270; that is not below P, so
            // the answer is the opposite of X's sign.
            if (w == 1) {
                if (x.sign)
                    v = P <= 180 ? 270 : 90;
                else if (a.sign)
                    v = O >= P ? (O - P <= 180 ? O + 1 : O - 1) : (P - O <= 180 ? P + 1 : P - 1);
                else
                    v = O <= 180 ? 270 : 90;
            } else if (w == 2) {
                if (!x.sign)
                    v = O < P ? P + 1 : P - 1;
                else if (!a.sign)
                    v = x.sign == t.sign ? (O >= P ? O - 1 : O + 1) : (O >= P ? P + 1 : P - 1);
                else
                    v = x.sign == a.sign ? (O >= P ? O + 1 : O - 1) : (P >= O ? P + 1 : O + 1);
            } else if (w == 3 && x.sign == a.sign && a.sign == t.sign) {
                return O >= P ? -x.sign : x.sign;
            } else {
                v = -1;
            }
        }
        if (v == -1) {
            // As a last choice v goes to the middle of the widest of the three gaps. X at 100 and
            // T at 230 leave 100, 130 and 130, and the tie goes to the middle gap: v = 165.
            const std::int32_t lo = std::min(O, P), hi = std::max(O, P);
            const std::int32_t first = lo, between = hi - lo, last = 360 - hi;
            if (between >= first && between >= last)
                v = (lo + hi) / 2;
            else if (first >= last)
                v = lo / 2;
            else
                v = (hi + 360) / 2;
        }
    }
    if (k7 == 2) {
        int u = -1, k = -1;
        for (int i = 0; i < count; ++i)
            if (ligands[i]->sign != 0 && ligands[i]->code == 7) (u < 0 ? u : k) = i;
        if (u >= 0 && k >= 0) {
            const bool acrossPair = across(u, k);
            const bool sameSign = ligands[u]->sign == ligands[k]->sign;
            // Opposite ligands with the same sign, or neighbours with different signs, agree with
            // each other. Two such ligands of code 7 overrule the signs of code 9.
            if ((acrossPair && sameSign) || (!acrossPair && !sameSign))
                for (int i = 0; i < count; ++i)
                    if (ligands[i]->code == 9) ligands[i]->sign = 0;
        }
        w = countSigns();
    }
    std::int32_t copy[4] = {x.sign, a.sign, t.sign, f.sign};
    if (w == 4) {
        int middle = -1;
        for (int m : {0, 2, 3}) {
            int rest[2], k = 0;
            for (int o : {0, 2, 3})
                if (o != m) rest[k++] = o;
            if (strictlyBetween(angleOf(m), angleOf(rest[0]), angleOf(rest[1]))) middle = m;
        }
        if (middle >= 0) {
            int plus = 0;
            for (int i = 0; i < 4; ++i)
                plus += copy[i] > 0;
            // Among four signs, one against three stands out. The ligand opposite it should share
            // its sign and doesn't, so that one is cleared.
            const int oddSign = plus == 1 ? 1 : plus == 3 ? -1 : 0;
            if (oddSign) {
                int odd = 0;
                for (int i = 0; i < 4; ++i)
                    if (copy[i] == oddSign) odd = i;
                // A is across from the middle one, the two outer ones from each other.
                int partner = -1;
                if (odd == 1)
                    partner = middle;
                else if (odd == middle)
                    partner = 1;
                else
                    for (int o : {0, 2, 3})
                        if (o != odd && o != middle) partner = o;
                copy[partner] = 0;
            }
        }
    } else if (w == 2) {
        int u = -1, k = -1;
        for (int i = 0; i < 4; ++i)
            if (copy[i] != 0) (u < 0 ? u : k) = i;
        const bool acrossPair = across(u, k);
        const bool sameSign = copy[u] == copy[k];
        // A consistent pair keeps both signs. An opposite pair with different signs is settled by
        // crowding when strict is set; any other conflict clears both and leads to 3.
        if (!((acrossPair && sameSign) || (!acrossPair && !sameSign))) {
            if (acrossPair && strict) {
                auto fold = [](std::int32_t p, std::int32_t q) {
                    std::int32_t d = std::abs(p - q) % 360;
                    return d > 180 ? 360 - d : d;
                };
                auto product = [&](int s) {
                    std::int64_t result = 1;
                    for (int o = 0; o < 4; ++o)
                        if (o != u && o != k) result *= fold(angleOf(s), angleOf(o));
                    return result;
                };
                // The product of the angles to the two unsigned ligands is small where a ligand is
                // crowded. The more crowded one keeps its sign, and equal products clear both.
                const std::int64_t pu = product(u), pk = product(k);
                if (pu >= pk) copy[u] = 0;
                if (pk >= pu) copy[k] = 0;
            } else {
                copy[u] = copy[k] = 0;
            }
        }
    }
    const std::int32_t sX = copy[0], sA = copy[1], sT = copy[2], sF = copy[3];
    // One remaining sign is enough, taken in the order X, F, A, T. With v = 180, P = 270 and X
    // signed 1, v is below P and the side is 1.
    if (sX) return v < P ? sX : -sX;
    if (sF) return O >= P ? sF : -sF;
    if (sA) {
        if (v <= P) {
            if (O > P) return -sA;
            // With A deciding, X and F in the same direction can't be told apart, so the side
            // stays undecided.
            return v < O ? sA : v == O ? 3 : -sA;
        }
        if (P > O) return sA;
        return O < v ? -sA : O > v ? sA : 3;
    }
    if (sT) return v >= O ? sT : -sT;
    return 3;
}

// Collects the ligands around C for DecideSideFromDrawing. A missing atom, or no signed ligand at
// all, gives 3.
std::int32_t DecideSide(Atom* x, Atom* c, Atom* a, Atom* t, bool strict) {
    if (!x || !c || !a || !t) return 3;
    SideLigand lx = LigandAt(c, x), la = LigandAt(c, a), lt = LigandAt(c, t), lf;
    Atom* f = nullptr;
    // Just a centre with exactly four bonds has a single remaining ligand F.
    if (c->GetNumBonds() == 4)
        for (int i = 0; i < 4 && !f; ++i) {
            Atom* n = c->GetNeighbour(i);
            if (n && n != x && n != a && n != t) f = n;
        }
    if (f) lf = LigandAt(c, f);
    if (!lx.sign && !la.sign && !lt.sign && !lf.sign) return 3;
    // No context is passed, so the drawing positions come from the atoms' own coordinates.
    const DrawPoint pc = Drawn(c, nullptr);
    lx.direction = Direction(pc, Drawn(x, nullptr));
    la.direction = Direction(pc, Drawn(a, nullptr));
    lt.direction = Direction(pc, Drawn(t, nullptr));
    if (f) lf.direction = Direction(pc, Drawn(f, nullptr));
    return DecideSideFromDrawing(lx, la, lt, lf, f != nullptr, strict);
}

// Stores the strict decision, including 3, which marks the atom for ResolveSideFromNeighbours.
void DecideSideOf(Atom* x) {
    if (!x) return;
    x->SetDihedralKind(DecideSide(x, x->GetDistanceAtom(), x->GetAngleAtom(), x->GetDihedralAtom(), true));
}

// Gives an atom of kind 3 a side from the first neighbour of C that supplies one, or else from a
// ring through C. If neither does, the kind stays 3.
void ResolveSideFromNeighbours(ConnectionTable& model, Atom* x) {
    Atom* c = x ? x->GetDistanceAtom() : nullptr;
    Atom* a = x ? x->GetAngleAtom() : nullptr;
    Atom* t = x ? x->GetDihedralAtom() : nullptr;
    if (!c || !a || !t || x->GetDihedralKind() != 3) return;
    for (int i = 0; i < c->GetNumBonds(); ++i) {
        Atom* s = c->GetNeighbour(i);
        if (!s || s == x || s == c || s == a || s == t || s->GetDihedralKind() == 3) continue;
        if (s->GetDistanceAtom() == c && s->GetAngleAtom() == a && s->GetDihedralAtom() == t) {
            // Two atoms with the same references can't share a side, so X takes the opposite one.
            // With A and T exchanged, the opposite side is written with the same sign, as in the
            // next case.
            x->SetDihedralKind(-s->GetDihedralKind());
            return;
        }
        if (s->GetDistanceAtom() == c && s->GetAngleAtom() == t && s->GetDihedralAtom() == a) {
            x->SetDihedralKind(s->GetDihedralKind());
            return;
        }
        if (IsPlaced(s)) {
            x->SetDihedralKind(-IsFourthAtomAbovePlane(s, c, a, t));
            return;
        }
        // A sibling not yet placed may still have a side in the drawing. It is asked without
        // strict, so a contradictory pair of signs isn't settled by crowding.
        const std::int32_t side = DecideSide(s, c, a, t, false);
        if (side != 3) {
            x->SetDihedralKind(-side);
            return;
        }
    }
    // X closes a ring with C and A (or with C and T): it takes the ring's turn about C.
    for (Atom* reference : {a, t}) {
        Atom* r = nullptr;
        Atom* other = reference == a ? t : a;
        if (!AreThreeAtomsInRing(model, reference, c, x, 8, &r) || !r || r == other || !IsPlaced(r)) continue;
        if (!AreFourAtomsInRing(model, r, reference, c, x, 8, nullptr)) continue;
        const double ring = CurrentDihedral(r, reference, c, other);
        // X goes to the mirror position of the other reference atom about the bond from C to this
        // one: for a ring dihedral of 120, X gets -120. Where the ring is flat, X goes opposite at
        // 180.
        const double turn = std::fabs(ring) < 1.0 ? 180.0 : -ring;
        // With T as the reference, the angle at C is X's second angle, which the dihedral field
        // holds.
        const double angle = reference == a ? x->GetZMatrixAngle() : x->GetZMatrixDihedral();
        Point3D placed;
        PlaceByInternalCoordinates(placed, c->GetXYZ(), x->GetZMatrixDistance(), reference->GetXYZ(), angle,
                                   r->GetXYZ(), turn, 0);
        // References in line give no usable position, so the other reference atom is tried.
        if (!std::isfinite(placed.x) || !std::isfinite(placed.y) || !std::isfinite(placed.z)) continue;
        // The model is told before the coordinates change. The side is then read from the new
        // position, which X keeps.
        model.WillMoveAtom(x);
        x->SetXYZ(placed);
        x->SetDihedralKind(IsFourthAtomAbovePlane(x, c, a, t));
        return;
    }
}

// Builds a warning that names up to four atoms, written in a direction fixed by their serial
// numbers so that a chain reads the same from either end. The atoms themselves go to the model in
// the order given.
void ReportBuildWarning(ConnectionTable& model, std::string_view text, Atom* a1, Atom* a2, Atom* a3,
                        Atom* a4) {
    if (!a1) return;
    Atom* atoms[4] = {a1, a2, a3, a4};
    int n = 1;
    // The count ends at the first null, so the text leaves out any atom after a gap.
    while (n < 4 && atoms[n])
        ++n;
    auto serial = [&](int i) { return atoms[i]->GetSerialNumber(); };
    bool reverse = false;
    if (n == 2)
        reverse = serial(1) < serial(0);
    else if (n == 3)
        reverse = serial(2) < serial(0);
    else if (n == 4)
        reverse = serial(2) < serial(1) || (serial(2) == serial(1) && serial(3) < serial(0));
    std::string message(text);
    for (int k = 0; k < n; ++k) {
        message += k == 0 ? " " : "-";
        message += atoms[reverse ? n - 1 - k : k]->GetSymbol();
    }
    model.OnBuildWarning(compat::text::Widen(message), a1, a2, a3, a4);
}
