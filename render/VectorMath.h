// Small vector helpers of the scene builder.
#pragma once

#include "hvutil/Point3D.h"

inline Point3D Scaled(const Point3D& p, double s) {
    return Point3D(p.x * s, p.y * s, p.z * s);
}

// The vector scaled to unit length (left as it is when shorter than 1e-10).
inline Point3D Unit(Point3D v) {
    v.Normalize();
    return v;
}
