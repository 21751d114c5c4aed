// A biological template shape (enzyme, receptor, membrane, DNA, organelle ...) with the dimensions that its
// kind uses (tag 0x8025, element "bioshape"). Every dimension is optional: written only when present.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXBioShape : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8025;

    explicit PLXBioShape(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXBioShape(const PLXBioShape&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "bioshape"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXBioShape>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    using Length = std::optional<std::int32_t>; // 16.16

    std::uint16_t shapeType = 0;              // 0x0AC0
    std::optional<PLXPoint3D> majorAxisEnd3D; // 0x020E
    std::optional<PLXPoint3D> minorAxisEnd3D; // 0x020F
    std::optional<std::uint16_t> fadePercent; // 0x0303
    Length enzymeReceptorSize;                // 0x0AC1
    Length neckWidth;                         // 0x0AC2
    Length cylinderWidth;                     // 0x0AC3
    Length cylinderHeight;                    // 0x0AC4
    Length cylinderDistance;                  // 0x0AC5
    Length pipeWidth;                         // 0x0AC6
    Length helixProteinExtra;                 // 0x0AC7
    Length membraneElementSize;               // 0x0AC8
    Length membraneStartAngle;                // 0x0AC9, 16.16 degrees
    Length membraneEndAngle;                  // 0x0ACA, 16.16 degrees
    Length dnaWaveLength;                     // 0x0ACB
    Length dnaWaveWidth;                      // 0x0ACC
    Length dnaWaveOffset;                     // 0x0ACD
    Length dnaWaveHeight;                     // 0x0ACE
    Length gproteinUpperHeight;               // 0x0ACF
};
