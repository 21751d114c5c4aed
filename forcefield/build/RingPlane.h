// How far a ring stands out of its plane, and the pull that brings a set of atoms onto their plane, shared
// by the ring block's flat-ring closure and relaxation in space and by the plane flattening of a placement.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "forcefield/convert/ConverterAtom.h"
#include "hvutil/Point3D.h"
#include "hvutil/Superposition.h"

// A flat ring whose largest torsion (below) is more than this (degrees) stands bent.
inline constexpr double kFlatRingTorsion = 5.0;

// The largest torsion along a ring (degrees, unsigned), its atoms in ring order. In a ring of more than
// eight atoms a torsion counts from 0 or 180, whichever is nearer: such a ring turns trans in its plane.
inline double LargestRingTorsion(const std::vector<vrtAtom*>& ring) {
    constexpr double kDegrees = 57.29577951308232;
    const std::size_t n = ring.size();
    double largest = 0.0;
    for (std::size_t i = 0; i < n && n >= 4; ++i) {
        const double torsion =
            std::fabs(DihedralAngle(ring[i]->GetXYZ(), ring[(i + 1) % n]->GetXYZ(),
                                    ring[(i + 2) % n]->GetXYZ(), ring[(i + 3) % n]->GetXYZ())) *
            kDegrees;
        largest = std::max(largest, n > 8 ? std::min(torsion, 180.0 - torsion) : torsion);
    }
    return largest;
}

// The residual of the least-squares plane through `points` (the sum of their squared heights over it, A^2);
// `slopes` receives the derivative by each point of `weight` times it: twice the weight times the point's
// height over the plane, along the plane's normal.
inline double PlaneResidualSlopes(const std::vector<Point3D>& points, double weight,
                                  std::vector<Point3D>& slopes) {
    Point3D centroid, normal;
    const double residual = hv::FitPlane(points, centroid, normal);
    slopes.resize(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        slopes[k] = normal;
        slopes[k] *= 2.0 * weight * (points[k] - centroid).Dot(normal);
    }
    return residual;
}
