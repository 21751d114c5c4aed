// A labelled marker on a plasmid ring: an object tag with an offset and an angle (tag 0x8027, element
// "plasmidmarker").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/annotation/PLXObjectTag.h"

class PLXPlasmidMarker : public PLXObjectTag {
public:
    static constexpr std::uint16_t kTag = 0x8027;

    explicit PLXPlasmidMarker(std::uint32_t id) : PLXObjectTag(kTag, id) {}
    PLXPlasmidMarker(const PLXPlasmidMarker&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "plasmidmarker"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXPlasmidMarker>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::int32_t markerOffset = 0; // 0x1302, always written
    std::int32_t markerAngle = 0;  // 0x1303, always written
};
