// A thin-layer chromatography plate: a quadrilateral of four corners, origin and solvent-front fractions and
// display switches (tag 0x801D, element "tlcplate").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXTLCPlate : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x801D;

    explicit PLXTLCPlate(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXTLCPlate(const PLXTLCPlate&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "tlcplate"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXTLCPlate>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    PLXPoint2D topLeft, topRight, bottomRight, bottomLeft; // 0x0209 to 0x020C, always written
    double originFraction = -1.0;                          // 0x0AA0, written when 0 or more
    double solventFrontFraction = -1.0;                    // 0x0AA1
    bool showOrigin = false;                               // 0x0AA2
    bool showSolventFront = false;                         // 0x0AA3
    bool showBorders = false;                              // 0x0AA4
    bool showSideTicks = false;                            // 0x0AA5
    std::optional<bool> transparent;                       // 0x0012, written only when present and true
};
