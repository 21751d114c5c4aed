// The abstract 3D drawing interface through which the scene builder draws a model, with its argument
// records. OGLContext draws with OpenGL; the 3D-metafile port writes the same calls as text.
#pragma once

#include <cstdint>
#include <vector>

#include "grids/SurfaceMesh.h"
#include "hvutil/MatrixTemplate3D.h"
#include "hvutil/Point3D.h"
#include "model/display/PortRect.h"
#include "model/display/RGBAColor.h"

struct MeshMaterial {
    double opacity = 1.0; // replaces the alpha of every vertex colour
    double specular = 1.0;
};

struct QuadCorner {
    Point3D position;
    Point3D normal;
};

struct QuadRecord {
    QuadCorner corners[4];
    Point3D faceNormal;
    std::uint8_t color[3] = {0, 0, 0};

    // The first non-zero of (c1 - c0) x (c3 - c1), (c2 - c0) x (c3 - c0), (c3 - c0) x (c1 - c0), reversed
    // and scaled to length 1; zero when all three are.
    void ComputeFaceNormal();
};

struct CylinderRecord {
    Point3D from;
    Point3D to;
    float radius = 0.0f;
    RGBAColor color;
};

struct SphereRecord {
    Point3D centre;
    double unused[4] = {0, 0, 0, 0}; // a block no drawing context reads
    RGBAColor color;
    float radius = 0.0f;
    std::int32_t dotDensity = 0; // 0 or less: solid; above 0: a sphere of points
};

struct TranslucentTriangle {
    RGBAColor colors[3];
    Point3D positions[3];
    Point3D normals[3];
    std::uint8_t frontFace = 0; // 0: clockwise
    double specular = -1.0;
    double depthKey = 0.0;
    const hv::MatrixTemplate3D<double>* transform = nullptr;
};

class DrawingContext {
public:
    virtual void DrawMeshWire(const SurfaceMesh* mesh) = 0;
    virtual void DrawMeshDots(const SurfaceMesh* mesh) = 0;
    virtual void DrawMeshSolid(const SurfaceMesh* mesh, const MeshMaterial& material,
                               std::vector<TranslucentTriangle>* list) = 0;
    virtual void DrawTranslucentTriangles(const std::vector<TranslucentTriangle*>& sorted) = 0;
    virtual void DrawMesh(const SurfaceMesh& mesh, const MeshMaterial& material,
                          std::vector<TranslucentTriangle>* list) = 0;
    virtual void DrawLine(const Point3D& from, const Point3D& to, const RGBAColor& color) = 0;
    virtual void DrawMeshTwoSided(const SurfaceMesh* mesh, const MeshMaterial& material) = 0;
    virtual void DrawQuad(const QuadRecord& quad) = 0;
    virtual void DrawCylinder(const CylinderRecord& cylinder, bool caps) = 0;
    virtual void DrawSphere(const SphereRecord& sphere) = 0;
    virtual void PushMatrix() = 0;
    virtual void PopMatrix() = 0;
    virtual void MultMatrix(const hv::MatrixTemplate3D<double>& transform) = 0;
    virtual void SetFrontCulling(bool on) = 0;
    virtual void SetBackCulling(bool on) = 0;
    virtual void SetDetail(std::int32_t level) = 0;

protected:
    ~DrawingContext() = default;
};
