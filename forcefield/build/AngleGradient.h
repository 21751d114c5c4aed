// The bond angle p-v-q and its derivatives by the three points, shared by the ring closure's bending stage
// and the relaxation of crowded atoms.
#pragma once

#include <algorithm>
#include <cmath>

#include "hvutil/Point3D.h"

struct AngleGradient {
    double angle = 0.0;
    Point3D first, vertex, third;
};

// The angle p-v-q (radians) and its derivatives by the three points; false when straight or a leg has no
// length.
inline bool AngleGradientOf(const Point3D& p, const Point3D& v, const Point3D& q, AngleGradient& out) {
    Point3D u1 = p - v, u2 = q - v;
    const double l1 = u1.Normalize(), l2 = u2.Normalize();
    if (!(l1 > 1e-10) || !(l2 > 1e-10)) return false;
    const double cosine = std::clamp(u1.Dot(u2), -1.0, 1.0);
    const double sine = std::sqrt(1.0 - cosine * cosine);
    if (sine < 1e-8) return false;
    out.angle = std::acos(cosine);
    const auto scaled = [](const Point3D& a, double s) { return Point3D(a.x * s, a.y * s, a.z * s); };
    out.first = scaled(scaled(u1, cosine) - u2, 1.0 / (l1 * sine));
    out.third = scaled(scaled(u2, cosine) - u1, 1.0 / (l2 * sine));
    out.vertex = Point3D() - (out.first + out.third);
    return true;
}
