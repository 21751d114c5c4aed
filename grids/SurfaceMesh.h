// The triangles of one drawn surface sheet: positions with normals, optional per-vertex values and colours, a
// uniform colour, and either three consecutive vertices per triangle (meshes cut from grids) or a list of
// vertex indices (meshes read from the Connolly program). Drawing reads it; the surfaces store it.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "grids/ColorRamp.h"
#include "hvutil/Point3D.h"
#include "platform/ErrorCodes.h"

class HVWStorageRecord;
namespace hv {
template <typename T> class MatrixTemplate3D;
}

class SurfaceMesh {
public:
    SurfaceMesh() { Clear(); }
    virtual ~SurfaceMesh() = default;
    SurfaceMesh(const SurfaceMesh&) = default;
    virtual SurfaceMesh& operator=(const SurfaceMesh&) = default;

    void Clear();
    // Sets the uniform colour and turns vertex colours off (they are kept).
    void SetColor(const ColorRGBAf& color);
    void AddTriangle(const Point3D& p1, const Point3D& n1, const Point3D& p2, const Point3D& n2,
                     const Point3D& p3, const Point3D& n3);
    void AddTriangle(const Point3D& p1, const Point3D& n1, double v1, const Point3D& p2, const Point3D& n2,
                     double v2, const Point3D& p3, const Point3D& n3, double v3);
    // Makes room for `count` more triangles of their own vertices (with values when `withValues`), and has
    // the room mapped at once rather than page by page as the triangles arrive.
    void ReserveTriangles(std::size_t count, bool withValues);
    void AddVertex(const Point3D& position, const Point3D& normal);
    void AddIndexTriple(std::int32_t a, std::int32_t b, std::int32_t c);
    std::int32_t GetVertexCount() const { return static_cast<std::int32_t>(vertices.size()); }
    // The number of triangles drawn: index triples of an indexed mesh, else the triangle count.
    std::size_t CountDrawnTriangles() const {
        return indices.empty() ? vertices.size() / 3 : indices.size() / 3;
    }
    // Moves every vertex by the transform; normals stay as they are.
    void TransformVertices(const hv::MatrixTemplate3D<double>& transform);
    // Negates every normal and toggles the normals-as-computed flag; returns its new value.
    bool FlipNormals();

    // The stored form (little-endian counts, flags, colour, float positions and normals, indices, values and
    // colours). Read checks every count against the bytes left and every index against the vertex count; on
    // an error the mesh keeps what was read before it.
    ErrCode Write(HVWStorageRecord& record) const;
    ErrCode Read(HVWStorageRecord& record);

    std::int32_t triangleCount = 0;
    ColorRGBAf color{1, 1, 1, 1};
    std::vector<ColorRGBAf> vertexColors;
    bool normalsAsComputed = true;
    bool normalsOmitted = true;
    bool vertexColorsInUse = false;
    bool vertexColorsStale = true;
    std::vector<Point3D> vertices;
    std::vector<Point3D> normals;
    std::vector<double> values;
    std::vector<std::int32_t> indices;
    std::set<std::int32_t> excludedVertices;
};

// A ColorRGBAf as four 32-bit words holding the float bit patterns (the stored forms' colour).
ErrCode ReadColorRGBAf(HVWStorageRecord& record, ColorRGBAf& color);
ErrCode WriteColorRGBAf(HVWStorageRecord& record, const ColorRGBAf& color);
