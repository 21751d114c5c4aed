// A lane of a thin-layer chromatography plate (tag 0x801E, element "tlclane"). It has no attributes of its
// own: what it holds are its children.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXTLCLane : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x801E;

    explicit PLXTLCLane(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXTLCLane(const PLXTLCLane&) = default;

    std::string XMLElementName() const override;
    std::unique_ptr<PLXObject> Clone() const override;
};
