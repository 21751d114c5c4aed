// The drawing context that writes a text 3D metafile: every line, quad, cylinder, sphere and two-sided mesh
// of the scene becomes an object of the file, in model coordinates (matrix operations are ignored). Each
// object class writes its own text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/DrawingContext.h"

class HVWStorageRecord;

struct Q3MFColour {
    float r = 0, g = 0, b = 0;
};
struct Q3MFVector {
    float x = 0, y = 0, z = 0;
};

// The header record: version 1.0, file type 0 ("Normal"; 1 "Stream", 2 "Database").
struct Q3MFHeader {
    std::uint16_t major = 1;
    std::uint16_t minor = 0;
    std::int32_t fileType = 0;
};

class Q3MFObject {
public:
    virtual ~Q3MFObject() = default;
    // Appends the object's text; returns 0.
    virtual int Write(std::string& out) const = 0;
};

class Q3MFContainer : public Q3MFObject {
public:
    int Write(std::string& out) const override;
};
class Q3MFEndContainer : public Q3MFObject {
public:
    int Write(std::string& out) const override;
};
class Q3MFDisplayGroup : public Q3MFObject {
public:
    int Write(std::string& out) const override;
};
class Q3MFBeginGroup : public Q3MFObject {
public:
    int Write(std::string& out) const override;
    Q3MFDisplayGroup group;
};
class Q3MFEndGroup : public Q3MFObject {
public:
    int Write(std::string& out) const override;
};

// Cylinder and ellipsoid: orientation, major and minor radius vectors, origin and diffuse colour.
class Q3MFCylinder : public Q3MFObject {
public:
    int Write(std::string& out) const override;
    Q3MFVector orientation, majorRadius, minorRadius, origin;
    Q3MFColour colour;

protected:
    int WriteNamed(std::string& out, const char* name) const;
};
class Q3MFEllipsoid : public Q3MFCylinder {
public:
    int Write(std::string& out) const override;
};

class Q3MFLine : public Q3MFObject {
public:
    int Write(std::string& out) const override;
    Q3MFVector first;
    Q3MFColour colour;
    Q3MFVector second;
};

struct Q3MFVertex {
    Q3MFVector position;
    Q3MFColour colour;
    Q3MFVector normal;
};

class Q3MFPolygon : public Q3MFObject {
public:
    int Write(std::string& out) const override;
    std::vector<Q3MFVertex> vertices;
};

struct Q3MFTriangle {
    std::int32_t index[3] = {0, 0, 0};
    std::int32_t edgeFlag = 4;
};

class Q3MFPolyhedron : public Q3MFObject {
public:
    int Write(std::string& out) const override;
    std::vector<Q3MFVertex> vertices;
    std::vector<Q3MFTriangle> triangles;
    Q3MFColour meshColour;
    bool perVertexColours = false;
};

// The styles: one index into their name tables.
class Q3MFBackfacingStyle : public Q3MFObject {
public:
    explicit Q3MFBackfacingStyle(int index) : index(index) {}
    int Write(std::string& out) const override;
    int index;
};
class Q3MFFillStyle : public Q3MFObject {
public:
    explicit Q3MFFillStyle(int index) : index(index) {}
    int Write(std::string& out) const override;
    int index;
};
class Q3MFOrientationStyle : public Q3MFObject {
public:
    explicit Q3MFOrientationStyle(int index) : index(index) {}
    int Write(std::string& out) const override;
    int index;
};

// A number as the file writes it: three decimals, or the single digit 0 when its integer part does not fit
// in a signed 32-bit integer (a value that is no number included).
std::string Q3MFNumber(double value);

class QD3DMetafilePort : public DrawingContext {
public:
    // Writes the header at once. The storage belongs to the caller and stays open; its write errors are
    // not reported (the caller's flush tells).
    explicit QD3DMetafilePort(HVWStorageRecord& storage);
    ~QD3DMetafilePort();
    QD3DMetafilePort(const QD3DMetafilePort&) = delete;
    QD3DMetafilePort& operator=(const QD3DMetafilePort&) = delete;

    void DrawMeshWire(const SurfaceMesh* mesh) override;
    void DrawMeshDots(const SurfaceMesh* mesh) override;
    void DrawMeshSolid(const SurfaceMesh*, const MeshMaterial&, std::vector<TranslucentTriangle>*) override {}
    void DrawTranslucentTriangles(const std::vector<TranslucentTriangle*>&) override {}
    void DrawMesh(const SurfaceMesh&, const MeshMaterial&, std::vector<TranslucentTriangle>*) override {}
    void DrawLine(const Point3D& from, const Point3D& to, const RGBAColor& color) override;
    void DrawMeshTwoSided(const SurfaceMesh* mesh, const MeshMaterial& material) override;
    void DrawQuad(const QuadRecord& quad) override;
    void DrawCylinder(const CylinderRecord& cylinder, bool caps) override;
    void DrawSphere(const SphereRecord& sphere) override;
    void PushMatrix() override {}
    void PopMatrix() override {}
    void MultMatrix(const hv::MatrixTemplate3D<double>&) override {}
    void SetFrontCulling(bool) override {}
    void SetBackCulling(bool) override {}
    void SetDetail(std::int32_t) override {}

private:
    // Writes the object wrapped in a container of the port.
    void WriteContained(const Q3MFObject& object);
    void Emit(const std::string& text);

    HVWStorageRecord& storage_;
    std::unique_ptr<Q3MFHeader> header_;
    Q3MFCylinder cylinder_;
};
