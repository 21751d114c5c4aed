/*
 * Provides plane angles, in radians, and moves or turns the atoms of a molecule in place. The
 * moving functions skip empty slots and treat a null set as all atoms.
 */
#include "chemcore/objects/mkGeometryBasics.h"

#include <cmath>
#include <numbers>

#include "chemcore/molutil/mkBoxes.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kZero = 1e-10;

bool InSet(const mkSet* atoms, int i) {
    return atoms == nullptr || atoms->IsMember(i);
}

} // namespace

// Both slots must be occupied, as the atoms are used without a null test. std::atan2 gives a range
// from -pi to pi, so a negative angle is raised by one turn: -pi/2 becomes 3 pi/2.
double DirectionAngle2D(const mkMolecule& molecule, int i, int j) {
    const Point3D& a = molecule.GetAtom(i)->GetXYZ();
    const Point3D& b = molecule.GetAtom(j)->GetXYZ();
    double angle = std::atan2(b.y - a.y, b.x - a.x);
    if (angle < 0.0) angle += kTwoPi;
    return angle;
}

double mkNormalizeAngle(double angle) {
    if (!std::isfinite(angle)) return 0.0;
    angle = std::fmod(angle, kTwoPi);
    if (angle < 0.0) angle += kTwoPi;
    // A tiny negative angle such as -1e-20 rounds to exactly 2 pi after the addition, which would
    // lie outside the half-open range.
    if (angle >= kTwoPi) angle = 0.0;
    return angle;
}

// Both angles must already lie in [0, 2 pi), as only one turn is added: 0.5 - 6.0 = -5.5 becomes
// about 0.78.
double mkAngleDifference(double a, double b) {
    double d = a - b;
    if (d < 0.0) d += kTwoPi;
    return d;
}

double mkAngleSum(double a, double b) {
    return mkNormalizeAngle(a + b);
}

void mkTranslateAtoms(mkMolecule& molecule, const Point3D& vector, const mkSet* atoms) {
    if (std::fabs(vector.x) <= kZero && std::fabs(vector.y) <= kZero && std::fabs(vector.z) <= kZero) return;
    for (int i = 0; i < molecule.GetNA(); ++i) {
        mkAtom* atom = molecule.GetAtom(i);
        if (atom != nullptr && InSet(atoms, i)) atom->XYZ() += vector;
    }
}

void mkRotateAtoms2D(mkMolecule& molecule, const Point3D& centre, double angle, const mkSet* atoms) {
    if (angle == 0.0) return;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < molecule.GetNA(); ++i) {
        mkAtom* atom = molecule.GetAtom(i);
        if (atom == nullptr || !InSet(atoms, i)) continue;
        Point3D& p = atom->XYZ();
        // Both offsets are taken before p.x is overwritten, because the new y needs the old x.
        const double dx = p.x - centre.x, dy = p.y - centre.y;
        p.x = centre.x + dx * c - dy * s;
        p.y = centre.y + dx * s + dy * c;
    }
}

Point3D mkFreeNeighborPosition(const mkMolecule& molecule, int atom) {
    const mkPoint2D p = mkNewSubstituentPosition(const_cast<mkMolecule&>(molecule), atom);
    return Point3D(p.x, p.y, 0);
}
