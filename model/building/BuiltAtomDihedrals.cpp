#include "model/building/BuiltAtomDihedrals.h"

#include <cmath>
#include <set>
#include <vector>

#include "forcefield/params/AtomTypeEntry.h"
#include "model/containers/ModelObjectSet.h"
#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

namespace {

bool Near(double a, double b) { return std::fabs(a - b) < 0.1; }

bool IsSingle(const Bond* bond) { return bond && bond->GetBondType() == kBondSingle; }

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
            if (bondA->GetBondType() != bondB->GetBondType() && bondA->GetOrder() <= 1) continue;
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

}  // namespace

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
        if (!lonePair || !lonePair->IsLonePair() || lonePair->GetIndex() >= x->GetIndex()) continue;
        int degrees = static_cast<int>(std::lround(DihedralAngleDegrees(lonePair, d, a, t)));
        degrees = ((degrees % 360) + 360) % 360;
        taken[((degrees + 210) % 360) / 60] = true;
        any = true;
    }
    if (!any) return;
    const double v = x->GetZMatrixDihedral();
    double value = v;
    const bool singleXD = IsSingle(xd);
    const bool singleAT = IsSingle(at);
    if (da->IsMultipleBond()) {
        if (taken[3])
            value = 180.0;
        else if (taken[0])
            value = 0.0;
    } else if (singleXD != singleAT) {
        if (taken[3] && Near(v, 0.0))
            value = taken[5] ? -120.0 : 120.0;
        else if (taken[1] && Near(v, -120.0))
            value = taken[5] ? 0.0 : 120.0;
        else if (taken[5] && Near(v, 120.0))
            value = taken[1] ? 0.0 : -120.0;
    } else if (singleXD && singleAT) {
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

bool AreSameBranches(Atom* a, Atom* b) {
    if (!a || !b) return false;
    std::set<const Atom*> visited;
    return AreSameBranchesVisiting(a, b, visited, 0);
}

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
    for (int i = 0; i < c->GetNumBonds(); ++i) {
        Atom* other = c->GetNeighbour(i);
        if (other && other != x && branch.count(other)) return false; // a ring through C
    }
    for (int i = 0; i < c->GetNumBonds(); ++i) {
        Atom* other = c->GetNeighbour(i);
        if (!other || other == x) continue;
        std::set<const Atom*> visited{c};
        if (!AreSameBranchesVisiting(x, other, visited, 0)) return false;
    }
    return true;
}

bool SiblingHasSameDefinition(Atom* x) {
    Atom* d = x->GetDistanceAtom();
    if (!d) return false;
    for (int i = 0; i < d->GetNumBonds(); ++i) {
        const Atom* s = d->GetNeighbour(i);
        if (!s || s == x || s == x->GetAngleAtom() || s == x->GetDihedralAtom() || s->workMark == 0) continue;
        if (s->GetDistanceAtom() != d) continue;
        const bool same = s->GetAngleAtom() == x->GetAngleAtom() && s->GetDihedralAtom() == x->GetDihedralAtom() &&
                          s->GetDihedralKind() == x->GetDihedralKind() &&
                          Near(s->GetZMatrixAngle(), x->GetZMatrixAngle()) &&
                          Near(s->GetZMatrixDihedral(), x->GetZMatrixDihedral());
        const bool swapped = s->GetAngleAtom() == x->GetDihedralAtom() && s->GetDihedralAtom() == x->GetAngleAtom() &&
                             s->GetDihedralKind() == -x->GetDihedralKind() &&
                             Near(s->GetZMatrixAngle(), x->GetZMatrixDihedral()) &&
                             Near(s->GetZMatrixDihedral(), x->GetZMatrixAngle());
        if (same || swapped) return true;
    }
    return false;
}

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
            if (defined->GetDihedralKind() != 0 && defined->GetDihedralAtom() == other) return defined->GetZMatrixDihedral();
        }
        return AtomAngleDegrees(p, c, q);
    };
    const double xa = zAngle(x, a);
    const double xt = zAngle(x, t);
    if (Near(x->GetZMatrixAngle(), 180.0) || (x->GetDihedralKind() != 0 && Near(x->GetZMatrixDihedral(), 180.0))) return;
    if (xa + xt + zAngle(a, t) > 345.0) return;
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
    if (below)
        x->SetDihedralKind(1);
    else if (above)
        x->SetDihedralKind(-1);
}
