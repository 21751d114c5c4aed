// A sequence identifier (tag 0x8013, element "sequence").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

// Adds one string to the graphic object and overrides the attribute methods of both file forms to
// carry it.
class PLXSequence : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8013;

    explicit PLXSequence(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXSequence(const PLXSequence&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "sequence"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    // Copies through the copy constructor, so a caller holding only a PLXObject still gets a full
    // PLXSequence, identifier included, and owns the result.
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXSequence>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::string identifier; // 0x0E00, a tagged text written as it stands
};
