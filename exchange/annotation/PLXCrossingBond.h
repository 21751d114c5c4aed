// A bond that crosses a bracket, with its atom that lies inside (tag 0x8019, element "crossingbond").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXObject.h"

class PLXCrossingBond : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x8019;

    explicit PLXCrossingBond(std::uint32_t id) : PLXObject(kTag, id) {}
    PLXCrossingBond(const PLXCrossingBond&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "crossingbond"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXCrossingBond>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::uint32_t bondID = 0;      // 0x0A2C, always written
    std::uint32_t innerAtomID = 0; // 0x0A2D, always written
};
