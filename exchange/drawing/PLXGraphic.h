// A simple drawn shape (tag 0x8007, element "graphic"): line, arc, rectangle, oval, orbital, bracket or
// symbol, with the shape's kind, its sizes and its 3D key points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXTypes.h"

class PLXGraphic : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8007;
    // Graphic types that decide which shape attribute is written.
    enum : std::uint32_t {
        kRectangle = 3,
        kOval = 4,
        kOrbital = 5,
        kBracket = 6,
        kSymbol = 7,
    };

    explicit PLXGraphic(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXGraphic(const PLXGraphic& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::uint32_t graphicType = 0;          // 0x0A00, always written
    std::uint32_t arrowType = 0;            // 0x0A02
    std::uint32_t bracketType = 0;          // 0x0A06, written for brackets
    std::uint32_t rectangleType = 0;        // 0x0A03 flags, written for rectangles
    std::uint32_t ovalType = 0;             // 0x0A04 flags, written for ovals and orbitals
    std::uint32_t symbolType = 0;           // 0x0A07, written for symbols
    std::uint32_t orbitalType = 0;          // 0x0A05, written for orbitals
    std::uint32_t frameType = 0;            // 0x0A3D flags
    std::uint16_t headSize = 0;             // 0x0A20
    std::int16_t angularSize = 0;           // 0x0A21, tenths of a degree
    std::uint16_t lipSize = 0;              // 0x0A22
    std::uint32_t bracketUsage = 0;         // 0x0A24
    std::uint32_t polymerRepeatPattern = 0; // 0x0A25
    std::uint32_t polymerFlipType = 0;      // 0x0A26
    PLXPoint3D head3D;                      // 0x0207
    bool hasHead3D = false;
    PLXPoint3D tail3D; // 0x0208
    bool hasTail3D = false;
    std::uint16_t shadowSize = 0; // 0x0A32
    PLXPoint3D center3D;          // 0x020D
    bool hasCenter3D = false;
    PLXPoint3D majorAxisEnd3D; // 0x020E
    bool hasMajorAxisEnd3D = false;
    PLXPoint3D minorAxisEnd3D; // 0x020F
    bool hasMinorAxisEnd3D = false;
    std::uint16_t cornerRadius = 0;   // 0x0A3C
    std::uint16_t fadePercent = 1000; // 0x0303, written when not 1000
};
