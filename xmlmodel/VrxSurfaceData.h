// The data elements of surfaces: "surfaceData", a triangulated surface, and "gridData", the values of a
// calculation on a regular 3D grid.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hvutil/Point3D.h"
#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxObject.h"

class VrxSurfaceData : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::surfaceData;

    explicit VrxSurfaceData(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxSurfaceData(const VrxSurfaceData&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "surfaceData"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxSurfaceData>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    std::vector<double> surfDatVertexList;                // x, y, z per vertex
    std::vector<double> surfDatNormalList;                // x, y, z of the normal per vertex
    std::vector<std::uint32_t> surfDatTriangleList;       // three vertex indices per triangle
    std::vector<std::uint32_t> surfDatVertexColorList;    // one colour per vertex, when coloured by vertex
    std::vector<double> surfDatVertexPropertyList;        // one property value per vertex
    std::vector<std::int32_t> surfDatVertexExclusionList; // indices of excluded vertices, ascending
};

class VrxGridData : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::gridData;

    explicit VrxGridData(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxGridData(const VrxGridData&) = default;

    std::string XMLElementName() const override { return "gridData"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxGridData>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    // Grid points along each axis.
    std::uint32_t gridDatXDim = 0;
    std::uint32_t gridDatYDim = 0;
    std::uint32_t gridDatZDim = 0;
    // The grid's extent along each axis.
    double gridDatXSize = 0.0;
    double gridDatYSize = 0.0;
    double gridDatZSize = 0.0;
    Point3D gridDatOrigin;
    std::vector<double> gridDatData; // one value per grid point
};
