// An object definition (tag 0x800F, element "objectdefinition"): whatever it holds is its children and kept
// attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXObject.h"

class PLXObjectDefinition : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x800F;

    explicit PLXObjectDefinition(std::uint32_t id) : PLXObject(kTag, id) {}
    PLXObjectDefinition(const PLXObjectDefinition& other) = default;

    std::string XMLElementName() const override;
    std::unique_ptr<PLXObject> Clone() const override;
};
