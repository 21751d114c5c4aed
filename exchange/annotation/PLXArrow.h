// A drawn arrow: head and tail styles, sizes, angular size, equilibrium ratio and, in 3D, its head, tail,
// centre and axis ends (tag 0x8021, element "arrow").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXArrow : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8021;

    explicit PLXArrow(std::uint32_t id) : PLXArrow(kTag, id) {}
    PLXArrow(const PLXArrow&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "arrow"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXArrow>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::uint16_t arrowheadType = 0;          // 0x0A2F
    std::uint16_t headEnd = 1;                // 0x0A35 (1 None)
    std::uint16_t tailEnd = 1;                // 0x0A36
    std::uint16_t headSize = 0;               // 0x0A20
    std::uint16_t centerSize = 0;             // 0x0A30
    std::uint16_t headWidth = 0;              // 0x0A31
    std::uint16_t angularSize = 0;            // 0x0A21, signed tenths of a degree
    std::uint16_t shaftSpacing = 0;           // 0x0A33
    std::uint16_t equilibriumRatio = 100;     // 0x0A34
    std::uint16_t fadePercent = 1000;         // 0x0303
    std::uint8_t noGo = 0;                    // 0x0A3B
    bool dipole = false;                      // 0x0A3A
    std::optional<PLXPoint3D> head3D;         // 0x0207
    std::optional<PLXPoint3D> tail3D;         // 0x0208
    std::optional<PLXPoint3D> center3D;       // 0x020D
    std::optional<PLXPoint3D> majorAxisEnd3D; // 0x020E
    std::optional<PLXPoint3D> minorAxisEnd3D; // 0x020F

protected:
    // For classes built on the arrow with a tag of their own.
    PLXArrow(std::uint16_t tag, std::uint32_t id) : PLXGraphicObject(tag, id) {}
};
