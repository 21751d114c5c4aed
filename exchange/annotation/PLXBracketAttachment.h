// The link from a bracketed group to one of its bracket graphics (tag 0x8018, element "bracketattachment").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXObject.h"

class PLXBracketAttachment : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x8018;

    explicit PLXBracketAttachment(std::uint32_t id) : PLXObject(kTag, id) {}
    PLXBracketAttachment(const PLXBracketAttachment&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "bracketattachment"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override {
        return std::make_unique<PLXBracketAttachment>(*this);
    }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::uint32_t graphicID = 0; // 0x0A2B, always written
};
