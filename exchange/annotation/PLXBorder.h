// One side of a frame drawn round an object, with its line type, width and colour (tag 0x801A, element
// "border").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "exchange/base/PLXObject.h"

class PLXBorder : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x801A;

    explicit PLXBorder(std::uint32_t id) : PLXObject(kTag, id) {}
    PLXBorder(const PLXBorder&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "border"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXBorder>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::uint8_t lineType = 0;             // 0x0A01, line-type bits
    std::optional<std::int32_t> lineWidth; // 0x0807, 16.16
    std::optional<std::uint16_t> color;    // 0x0301, colour-table index
    std::uint16_t side = 0;                // 0x0825
};
