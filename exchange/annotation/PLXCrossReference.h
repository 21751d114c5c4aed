// A reference to a sequence in another container or document (tag 0x8014, element "crossreference").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXCrossReference : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8014;

    explicit PLXCrossReference(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXCrossReference(const PLXCrossReference&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "crossreference"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXCrossReference>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    // Tagged texts, written as they stand.
    std::string container;  // 0x0F00
    std::string document;   // 0x0F01
    std::string identifier; // 0x0F02
    std::string sequence;   // 0x0F03
};
