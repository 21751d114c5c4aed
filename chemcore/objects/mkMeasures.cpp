/*
 * Measures distances, mean spacing and extent over a molecule's atoms, keeping nothing between
 * calls. A position is asked of the coordinate source first and taken from the atom when the
 * source has none. The length functions build on one squared distance and take the root last. The
 * bounding box is gathered in a Box, to which atoms, geometry extents, inner molecules and
 * constraint cubes add points, and is copied out at the end.
 */
#include "chemcore/objects/mkMeasures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkCoordinateSource.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSuperatom.h"

namespace {

// The slot must hold an atom, since the fallback dereferences it untested. The point is returned
// by value, so a caller may hold two positions without relying on the source's pointers staying
// valid.
Point3D PositionOf(const mkMolecule& molecule, int atom, mkCoordinateSource* source) {
    if (source)
        if (const Point3D* p = source->GetPoint(atom)) return *p;
    return molecule.GetAtom(atom)->GetXYZ();
}

// Minimum y, minimum x, maximum y, maximum x, minimum z, maximum z, grown point by point.
struct Box {
    // While this is true the zeros in v are placeholders; they become the result if no point is
    // ever added.
    bool empty = true;
    double v[6] = {0, 0, 0, 0, 0, 0};

    void Add(const Point3D& p) {
        // The first point sets both ends of each range. Merged into the zeros instead, a lone
        // point at x = 5 would give 0 to 5 rather than 5 to 5.
        if (empty) {
            v[0] = v[2] = p.y;
            v[1] = v[3] = p.x;
            v[4] = v[5] = p.z;
            empty = false;
            return;
        }
        v[0] = std::min(v[0], p.y);
        v[1] = std::min(v[1], p.x);
        v[2] = std::max(v[2], p.y);
        v[3] = std::max(v[3], p.x);
        v[4] = std::min(v[4], p.z);
        v[5] = std::max(v[5], p.z);
    }
    void AddBox(const double other[6]) {
        // The box order puts y before x but Point3D takes x first, hence index 1 before 0. Two
        // opposite corners are enough to cover the other box.
        Add(Point3D(other[1], other[0], other[4]));
        Add(Point3D(other[3], other[2], other[5]));
    }
};

} // namespace

double mkAtomDistanceSquared(const mkMolecule& molecule, int i, int j, mkCoordinateSource* source) {
    return PositionOf(molecule, i, source).SquaredDistanceTo(PositionOf(molecule, j, source));
}

double mkAtomDistance(const mkMolecule& molecule, int i, int j, mkCoordinateSource* source) {
    return std::sqrt(mkAtomDistanceSquared(molecule, i, j, source));
}

double mkBondLengthSquared(const mkMolecule& molecule, int b, bool, mkCoordinateSource* source) {
    const mkBond* bond = molecule.GetBond(b);
    return mkAtomDistanceSquared(molecule, bond->m_iatm1, bond->m_iatm2, source);
}

double mkBondLength(const mkMolecule& molecule, int b, bool threeD, mkCoordinateSource* source) {
    return std::sqrt(mkBondLengthSquared(molecule, b, threeD, source));
}

double mkMeanNeighborSpacing(const mkMolecule& molecule, const mkSet* atoms, bool,
                             mkCoordinateSource* source) {
    std::vector<int> members;
    for (int i = 0; i < molecule.GetNA(); ++i)
        if (molecule.GetAtom(i) && (!atoms || atoms->IsMember(i))) members.push_back(i);
    if (members.size() < 2) return kmkNoLength;
    double sum = 0.0;
    // Looks only at higher members, so the last one has no turn and the divisor is the count less
    // one. Atoms at x = 0, 1 and 3 give nearest distances 1 and 2, so the result is 3 / 2 = 1.5.
    for (std::size_t k = 0; k + 1 < members.size(); ++k) {
        const Point3D p = PositionOf(molecule, members[k], source);
        double nearest = std::numeric_limits<double>::max();
        for (std::size_t m = k + 1; m < members.size(); ++m)
            nearest = std::min(nearest, p.SquaredDistanceTo(PositionOf(molecule, members[m], source)));
        sum += std::sqrt(nearest);
    }
    return sum / static_cast<double>(members.size() - 1);
}

void mkComputeBoundingBox(const mkMolecule& molecule, double box[6], mkCoordinateSource_Geom& source,
                          const mkSet* atoms) {
    Box result;
    // Turns false only when an occupied slot is left out, so a set that names every present atom
    // is treated like a null set and still takes in the constraints.
    bool everyAtom = true;
    for (int i = 0; i < molecule.GetNA(); ++i) {
        const mkAtom* atom = molecule.GetAtom(i);
        if (!atom) continue;
        if (atoms && !atoms->IsMember(i)) {
            everyAtom = false;
            continue;
        }
        // A delocalised-system dummy stands for bonds, not for a place.
        if (atom->IsDeloc()) continue;
        const Point3D* point = source.GetPoint(i);
        result.Add(point ? *point : atom->GetXYZ());
        if (atom->GetObjectType() == kmkTypeGeom3d) {
            const std::int32_t kind = static_cast<const mkGeom3d*>(atom)->m_type;
            if (kind == kmkGeomPlaneFromLine || kind == kmkGeomPlaneFromPoints) {
                std::vector<Point3D> corners;
                source.GetPlane(i, &corners);
                for (const Point3D& corner : corners)
                    result.Add(corner);
            } else if (kind == kmkGeomLineFromPoints) {
                if (const mkLine* line = source.GetLine(i)) {
                    result.Add(line->p0);
                    result.Add(line->p1);
                }
            }
        } else if (atom->IsSuperatom()) {
            const mkMolecule& inner = static_cast<const mkSuperatom*>(atom)->GetMolecule();
            if (inner.GetNA() > 0) {
                double innerBox[6];
                inner.GetBoundingBox(innerBox, nullptr);
                result.AddBox(innerBox);
            }
        }
    }
    if (everyAtom) {
        for (const mkConstraint& constraint : molecule.m_constraints) {
            const std::int32_t centre = constraint.m_basis[0];
            if (constraint.m_kind != -16 || centre < 0 || centre >= molecule.GetNA() ||
                !molecule.GetAtom(centre))
                continue;
            const Point3D* point = source.GetPoint(centre);
            const Point3D c = point ? *point : molecule.GetAtom(centre)->GetXYZ();
            const double r = constraint.m_rangeLow;
            // A centre at (1, 2, 3) with r = 2 adds (-1, 0, 1) and (3, 4, 5).
            result.Add(Point3D(c.x - r, c.y - r, c.z - r));
            result.Add(Point3D(c.x + r, c.y + r, c.z + r));
        }
    }
    for (int k = 0; k < 6; ++k)
        box[k] = result.v[k];
}
