// Marching cubes: cuts the surface on which a density cube takes a contour value and appends it to its own
// mesh as independent triangles, optionally with normals from the grid gradient and with the values of a
// second cube on the same grid interpolated along. Each triangle's right-hand normal (and each vertex
// normal) points from high to low values.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "grids/SurfaceMesh.h"
#include "hvutil/Point3D.h"
#include "platform/ErrorCodes.h"

class DensityCube;

// One row of the case table: the cut edges (1-12) and the triangles as edge triples.
struct IsoSurfaceCase {
    std::int32_t edgeCount;
    std::int32_t edges[12];
    std::int32_t triangleCount;
    std::int32_t triangles[13][3];
};
// Row `index` (0-255): bit n-1 is set when corner n lies below the contour.
const IsoSurfaceCase& GetIsoSurfaceCase(std::int32_t index);

class IsoSurface {
public:
    IsoSurface() = default;
    IsoSurface(const IsoSurface&) = default;
    virtual IsoSurface& operator=(const IsoSurface&) = default;
    virtual ~IsoSurface() = default;

    // Appends the surface of the cube at the contour; `mapped` (may be null) must have the cube's point
    // counts. Returns 0, or ErrInvalidData (nothing added) when the mapped cube's counts differ or a cube
    // holds fewer values than its counts claim. `triangles` receives the mesh's triangle count.
    ErrCode Extract(const DensityCube& cube, const DensityCube* mapped, double contour, bool normals,
                    bool logarithmic, std::int32_t& triangles);

    // Empties the mesh for a new cut as a fresh extraction would find it, keeping its memory: a surface that
    // is cut again writes into pages it already holds instead of mapping megabytes anew.
    void Reset();

    SurfaceMesh& GetMesh() { return mesh_; }
    const SurfaceMesh& GetMesh() const { return mesh_; }
    const Point3D& GetBoxMin() const { return boxMin_; }
    const Point3D& GetBoxMax() const { return boxMax_; }
    double GetBoundingRadius() const { return radius_; }

    // The cell operations of the walk.
    // The gradient at grid point (i, j, k) in value differences per grid step; nothing without values.
    void GradientAt(std::int32_t i, std::int32_t j, std::int32_t k, const std::vector<double>& values,
                    Point3D& gradient) const;
    // The crossing of the edge from corner a to corner b (1-8) of the cell whose lowest corner is `origin`.
    void CrossEdge(const Point3D& origin, std::int32_t a, std::int32_t b, Point3D& position, Point3D& normal,
                   double& value) const;
    // Appends the case's triangles for the cell at `origin`; 0.
    std::int32_t TriangulateCell(const Point3D& origin, std::int32_t index);

    // The current cell, as the walk leaves it (corners 1-8 at index 1-8; index 0 unused); the walk takes the
    // gradients only of the corners that the cell's cut edges join.
    std::array<double, 9> cornerValues{};
    std::array<double, 9> mappedValues{};
    std::array<Point3D, 9> cornerGradients{};
    double contour = 0.0;
    bool logarithmic = false;
    bool mapped = false;
    bool normals = false;

private:
    // Tables the walk reuses from cut to cut; a copied surface starts without them.
    struct Scratch {
        Scratch() = default;
        Scratch(const Scratch&) {}
        Scratch& operator=(const Scratch&) { return *this; }
        // Sets `faces` to the corner bits of each cell's face in a slice of nx*ny values.
        void MarkSlice(const double* slice, std::int32_t nx, std::int32_t ny, double level,
                       std::vector<std::uint8_t>& faces);
        // The crossing of each edge (1-12) of the current cell, computed once per cell.
        struct Edge {
            Point3D position, normal;
            double value = 0;
        };
        Edge edges[13];
        std::vector<std::uint8_t> below, lower, upper;
        std::vector<std::uint32_t> cells; // the lowest grid point of each cell the surface cuts
        std::vector<double> x, y, z;
    };

    SurfaceMesh mesh_;
    Point3D boxMin_, boxMax_;
    double radius_ = 0.0;
    std::int32_t nx_ = 0, ny_ = 0, nz_ = 0;
    Point3D origin_, step_;
    std::int32_t slice_ = 0;
    Scratch scratch_;
};
