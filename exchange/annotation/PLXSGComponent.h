// One component of a stoichiometry grid, possibly a reactant or a header (tag 0x8023, element "sgcomponent").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXSGComponent : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8023;

    explicit PLXSGComponent(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXSGComponent(const PLXSGComponent&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "sgcomponent"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXSGComponent>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::int32_t width = 0;             // 0x0812, a plain integer here; always written
    std::uint16_t referenceID = 0xFFFF; // 0x1208, 0xFFFF: none
    bool isReactant = false;            // 0x1203
    bool isHeader = false;              // 0x1204
};
