// A 3D geometry (tag 0x801B, element "geometry"): a point, line, plane, centroid or normal defined from basis
// objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXValueLists.h"

class PLXGeometry : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x801B;

    explicit PLXGeometry(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXGeometry(const PLXGeometry& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::uint32_t geometricFeature = 0; // 0x0B80 GeometricFeature (geometric-feature table)
    double relationValue = 0;           // 0x0B81 RelationValue, written when not 0
    bool pointIsDirected = false;       // 0x0B88 PointIsDirected
    PLXIDList basisObjects;             // 0x0B82 BasisObjects
};
