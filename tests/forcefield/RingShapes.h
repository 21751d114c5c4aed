// The shape of a ring from its atoms' positions in ring order: a chair (torsions alternate in sign, each 40
// to 75 degrees) or flat (every torsion within 5 degrees of 0).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hvutil/Point3D.h"

namespace ring_shapes {

inline double TorsionDegrees(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d) {
    return DihedralAngle(a, b, c, d) * 57.29577951308232;
}

// 'c' a chair, 'f' flat.
inline void ExpectShape(const std::vector<Point3D>& ring, char shape, const std::string& label) {
    const std::size_t n = ring.size();
    auto at = [&](std::size_t i) -> const Point3D& { return ring[i % n]; };
    for (std::size_t i = 0; i < n; ++i) {
        const double t = TorsionDegrees(at(i), at(i + 1), at(i + 2), at(i + 3));
        const double next = TorsionDegrees(at(i + 1), at(i + 2), at(i + 3), at(i + 4));
        if (shape == 'f') {
            EXPECT_LE(std::fabs(t), 5.0) << label << " torsion " << i;
            continue;
        }
        EXPECT_GE(std::fabs(t), 40.0) << label << " torsion " << i;
        EXPECT_LE(std::fabs(t), 75.0) << label << " torsion " << i;
        EXPECT_LT(t * next, 0.0) << label << " torsion " << i;
    }
}

} // namespace ring_shapes
