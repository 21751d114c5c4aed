/*
 * Computes lengths, distances and angles from the inline vector operations, guarding the divisions
 * against near-zero lengths and the arccosine against rounding.
 */
#include "hvutil/Point3D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double Point3D::Length() const {
    return std::sqrt(SquaredLength());
}

double Point3D::DistanceTo(const Point3D& q) const {
    return std::sqrt(SquaredDistanceTo(q));
}

double Point3D::Normalize() {
    const double length = Length();
    if (length > 1e-10) DivideBy(length);
    return length;
}

Point3D& Point3D::SetLength(double L) {
    const double length = Length();
    if (length > 1e-10) *this *= L / length;
    return *this;
}

double AngleBetweenVectors(const Point3D& u, const Point3D& v) {
    const double g = u.SquaredLength();
    const double h = v.SquaredLength();
    if (g == 0.0) return h > 0.0 ? 0.0 : std::numbers::pi;
    if (h == 0.0) return 0.0;
    const double m = std::sqrt(g * h);
    // Two tiny nonzero vectors can still underflow here: squared lengths of 1e-170 each multiply
    // to 0.
    if (m == 0.0) return 0.0;
    return std::acos(std::clamp(u.Dot(v) / m, -1.0, 1.0));
}

double DihedralAngle(const Point3D& p1, const Point3D& p2, const Point3D& p3, const Point3D& p4) {
    Point3D n1, n2;
    (p1 - p2).Cross(p3 - p2, n1);
    (p2 - p3).Cross(p4 - p3, n2);
    const double theta = AngleBetweenVectors(n1, n2);
    // n1 fixes the sign: with p1 (1,0,0), p2 the origin and p3 (0,0,1), p4 (0,1,1) gives +pi/2 and
    // (0,-1,1) gives -pi/2.
    return (p2 - p4).Dot(n1) < 0.0 ? -theta : theta;
}
