// The triangle mesh of a surface as drawing reads it: vertex positions and normals, optional per-vertex
// colours, an optional index list (three per triangle; without it every three vertices form a triangle), the
// winding of the front faces, the mesh colour and the vertices left out (a triangle with one is not drawn).
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "hvutil/Point3D.h"
#include "model/display/RGBAColor.h"

struct SurfaceMesh {
    std::vector<Point3D> positions;
    std::vector<Point3D> normals;
    std::vector<RGBAColor> colors;
    std::uint8_t hasVertexColors = 0;
    std::uint8_t frontFace = 1; // 0: the triangles are wound clockwise
    RGBAColor color{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<std::uint32_t> indices;
    std::set<std::uint32_t> excluded;
    std::int32_t triangleCount = 0;

    // Appends three positions and three normals and counts one triangle.
    void AddTriangle(const Point3D& p1, const Point3D& n1, const Point3D& p2, const Point3D& n2, const Point3D& p3,
                     const Point3D& n3) {
        positions.insert(positions.end(), {p1, p2, p3});
        normals.insert(normals.end(), {n1, n2, n3});
        ++triangleCount;
    }
};
