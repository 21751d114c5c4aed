// Plain 3D vector arithmetic over atom positions for the stereo models, and the rotation that turns a
// direction onto the negative z axis (about x first, then about y), under which a ligand that points
// along +z faces the viewer.
#pragma once

#include <cmath>
#include <cstdint>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"

namespace mkStereoGeometry {

struct Vec {
    double x = 0.0, y = 0.0, z = 0.0;
};

// The atom exists and its coordinates are numbers (a drawing with an infinite or undefined coordinate shows
// no direction).
inline bool HasPosition(const mkMolecule& mol, int atom) {
    if (atom < 0 || atom >= mol.GetNA() || mol.GetAtom(atom) == nullptr) return false;
    const Point3D& p = mol.GetAtom(atom)->GetXYZ();
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
inline Vec PositionOf(const mkMolecule& mol, int atom) {
    const Point3D& p = mol.GetAtom(atom)->GetXYZ();
    return {p.x, p.y, p.z};
}
inline bool SamePosition(const mkMolecule& mol, int a, int b) {
    const Point3D& p = mol.GetAtom(a)->GetXYZ();
    const Point3D& q = mol.GetAtom(b)->GetXYZ();
    return p.x == q.x && p.y == q.y && p.z == q.z;
}
inline Vec Between(const mkMolecule& mol, int from, int to) {
    const Vec a = PositionOf(mol, from), b = PositionOf(mol, to);
    return {b.x - a.x, b.y - a.y, b.z - a.z};
}
inline Vec Add(const Vec& a, const Vec& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec Sub(const Vec& a, const Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec Scale(const Vec& a, double f) {
    return {a.x * f, a.y * f, a.z * f};
}
inline double Dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double LengthSquared(const Vec& a) {
    return Dot(a, a);
}
inline double Length(const Vec& a) {
    return std::sqrt(Dot(a, a));
}
// Every component within 1e-10 of 0.
inline bool IsZero(const Vec& a) {
    return std::fabs(a.x) <= 1e-10 && std::fabs(a.y) <= 1e-10 && std::fabs(a.z) <= 1e-10;
}
inline Vec Normalized(const Vec& a) {
    const double l = Length(a);
    return l > 0.0 ? Scale(a, 1.0 / l) : a;
}

// Every present ligand and its attachment atom have positions, and no ligand sits exactly on its
// attachment atom (a drawing that shows no direction).
inline bool LigandsDrawn(const mkMolecule& mol, const std::int32_t ligands[4], const std::int32_t attach[4]) {
    for (int k = 0; k < 4; ++k) {
        if (ligands[k] < 0) continue;
        if (!HasPosition(mol, ligands[k]) || !HasPosition(mol, attach[k])) return false;
        if (SamePosition(mol, ligands[k], attach[k])) return false;
    }
    return true;
}

// Rotation about x by atan2(y, z) (when the y-z length is at least 1e-8), then about y by
// atan2(x, -(y-z length)): the axis goes to the negative z axis.
class AxisRotation {
public:
    explicit AxisRotation(const Vec& axis) {
        const double yz = std::sqrt(axis.y * axis.y + axis.z * axis.z);
        m_rotateX = yz >= 1e-8;
        const double ax = m_rotateX ? std::atan2(axis.y, axis.z) : 0.0;
        const double ay = std::atan2(axis.x, -yz);
        m_cx = std::cos(ax);
        m_sx = std::sin(ax);
        m_cy = std::cos(ay);
        m_sy = std::sin(ay);
    }
    Vec Apply(const Vec& v) const {
        Vec r = v;
        if (m_rotateX) r = {v.x, m_cx * v.y - m_sx * v.z, m_sx * v.y + m_cx * v.z};
        return {m_cy * r.x + m_sy * r.z, r.y, -m_sy * r.x + m_cy * r.z};
    }

private:
    bool m_rotateX;
    double m_cx, m_sx, m_cy, m_sy;
};

} // namespace mkStereoGeometry
