// A table (tag 0x8016, element "table"). It has no attributes of its own: what it holds are its children.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXTable : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8016;

    explicit PLXTable(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXTable(const PLXTable&) = default;

    std::string XMLElementName() const override;
    std::unique_ptr<PLXObject> Clone() const override;
};
