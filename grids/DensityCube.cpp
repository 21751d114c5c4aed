/*
 * Lays out a cube's grid and zero-filled values; the allocated counts become nonzero only once the
 * values exist.
 */
#include "grids/DensityCube.h"

std::int32_t DensityCube::Clear() {
    values.clear();
    values.shrink_to_fit();
    allocX = allocY = allocZ = 0;
    origin = Point3D();
    return 0;
}

bool DensityCube::SetGeometry(const Point3D& o, const Point3D& e, std::int32_t nx, std::int32_t ny,
                              std::int32_t nz) {
    // Must run before the stores below, because it zeroes the origin.
    Clear();
    origin = o;
    extent = e;
    countX = gridX = nx;
    countY = gridY = ny;
    countZ = gridZ = nz;
    step = Point3D(nx ? e.x / nx : 0.0, ny ? e.y / ny : 0.0, nz ? e.z / nz : 0.0);
    if (nx < 0 || ny < 0 || nz < 0) return false;
    const std::int64_t points = std::int64_t(nx) * ny * nz;
    // A grid of 2048 x 2048 x 32 points equals the limit and still passes.
    if (points > kMaxPoints) return false;
    if (points > 0) {
        values.assign(static_cast<std::size_t>(points), 0.0);
        allocX = nx;
        allocY = ny;
        allocZ = nz;
    }
    return true;
}
