// A regular grid of doubles laid over a box in model space (angstrom): densities, potentials and orbital
// values of calculation results, or the atom-distance field of the solvent-accessible surface. The value of
// grid point (i, j, k) is entry i + nx*j + nx*ny*k; the point lies at origin + (i*step x, j*step y, k*step
// z), with step = extent / count per axis.
#pragma once

#include <cstdint>
#include <vector>

#include "hvutil/Point3D.h"

class DensityCube {
public:
    // The most grid points a cube allocates (about 1 GB of doubles); larger geometries allocate nothing.
    static constexpr std::int64_t kMaxPoints = std::int64_t(1) << 27;

    DensityCube() = default;
    DensityCube(const DensityCube&) = default;
    DensityCube& operator=(const DensityCube&) = default;
    virtual ~DensityCube() = default;

    // Drops the values and sets the allocated counts and the origin to 0; counts, extent and step stay.
    virtual std::int32_t Clear();
    // Clears (through the virtual slot), stores origin, extent and counts, step := extent / count, and
    // allocates nx*ny*nz values of 0 when that is positive. Returns false (nothing allocated, the allocated
    // counts 0) for negative counts or more than kMaxPoints points; otherwise true.
    bool SetGeometry(const Point3D& origin, const Point3D& extent, std::int32_t nx, std::int32_t ny,
                     std::int32_t nz);

    // Whether the cube holds values: the product of the allocated counts is at least 1.
    bool HasValues() const { return std::int64_t(allocX) * allocY * allocZ >= 1; }
    std::int64_t Index(std::int32_t i, std::int32_t j, std::int32_t k) const {
        return i + std::int64_t(allocX) * (j + std::int64_t(allocY) * k);
    }
    double& At(std::int32_t i, std::int32_t j, std::int32_t k) {
        return values[static_cast<std::size_t>(Index(i, j, k))];
    }
    double At(std::int32_t i, std::int32_t j, std::int32_t k) const {
        return values[static_cast<std::size_t>(Index(i, j, k))];
    }
    Point3D PointAt(std::int32_t i, std::int32_t j, std::int32_t k) const {
        return Point3D(origin.x + i * step.x, origin.y + j * step.y, origin.z + k * step.z);
    }

    // The grid record.
    std::int32_t allocX = 0, allocY = 0, allocZ = 0; // dimensions of `values`, 0 while it is empty
    std::vector<double> values;
    Point3D extent;
    std::int32_t countX = 0, countY = 0, countZ = 0; // point counts, kept when the values are dropped
    std::int32_t gridX = 0, gridY = 0, gridZ = 0;    // the second copy read by the extraction
    Point3D step;
    Point3D origin;
};
