// A drawn curve (tag 0x8008, element "curve"): a line through a list of points in 2D and in 3D, with
// arrowheads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXTypes.h"

class PLXCurve : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8008;
    // The most points one binary point-list attribute can hold: its count is 16-bit.
    static constexpr std::size_t kMaxPoints = 0xFFFF;

    explicit PLXCurve(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXCurve(const PLXCurve& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    // Throws PLXWriteError when a point list holds more than kMaxPoints points.
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::uint16_t curveType = 0;           // 0x0A08
    std::uint32_t arrowheadType = 0;       // 0x0A2F (arrowhead-type table)
    std::uint32_t arrowheadHead = 0;       // 0x0A35 (arrowhead-end table), written unless 0 or 1
    std::uint32_t arrowheadTail = 0;       // 0x0A36
    std::uint16_t headSize = 0;            // 0x0A20
    std::uint16_t arrowheadCenterSize = 0; // 0x0A30
    std::uint16_t arrowheadWidth = 0;      // 0x0A31
    std::uint16_t curveSpacing = 0;        // 0x0A38
    std::uint16_t fadePercent = 1000;      // 0x0303, written when not 1000
    bool closed = false;                   // 0x0A39
    std::vector<PLXPoint2D> points;        // 0x0A23 CurvePoints
    std::vector<PLXPoint3D> points3D;      // 0x0A2E CurvePoints3D
};
