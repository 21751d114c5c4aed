// A page splitter at a position, with a page-definition style (tag 0x8015, element "splitter").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXObject.h"
#include "exchange/base/PLXTypes.h"

class PLXSplitter : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x8015;

    explicit PLXSplitter(std::uint32_t id) : PLXObject(kTag, id) {}
    PLXSplitter(const PLXSplitter&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "splitter"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXSplitter>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    PLXPoint2D position;             // 0x0200 "p", always written
    std::uint8_t pageDefinition = 0; // 0x1FF1 (PLXPageDefinition)
};
