// An arc of a plasmid ring from a start to an end position: an arrow with start, end and offset (tag 0x8028,
// element "plasmidregion").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/annotation/PLXArrow.h"

class PLXPlasmidRegion : public PLXArrow {
public:
    static constexpr std::uint16_t kTag = 0x8028;

    explicit PLXPlasmidRegion(std::uint32_t id) : PLXArrow(kTag, id) {}
    PLXPlasmidRegion(const PLXPlasmidRegion&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "plasmidregion"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXPlasmidRegion>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::int32_t regionStart = 0;  // 0x1304, always written
    std::int32_t regionEnd = 0;    // 0x1305, always written
    std::int32_t regionOffset = 0; // 0x1306, always written
};
