// A spot of a TLC lane: retention factor, size, tail and curve type (tag 0x801F, element "tlcspot").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXTLCSpot : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x801F;

    explicit PLXTLCSpot(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXTLCSpot(const PLXTLCSpot&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "tlcspot"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXTLCSpot>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    double rf = 0.0;             // 0x0AB0, written when 0 or more
    std::int32_t width = 0;      // 0x0812, a plain integer here; always written
    std::int32_t height = 0;     // 0x0813, always written
    std::int32_t tail = 0;       // 0x0AB1, always written
    std::uint16_t curveType = 0; // 0x0A08
    bool showRf = false;         // 0x0AB2
};
