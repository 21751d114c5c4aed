// A reaction scheme (tag 0x800D, element "scheme"): its children are the reaction steps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXObject.h"

class PLXReactionScheme : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x800D;

    explicit PLXReactionScheme(std::uint32_t id) : PLXObject(kTag, id) {}
    PLXReactionScheme(const PLXReactionScheme& other) = default;

    std::string XMLElementName() const override;
    std::unique_ptr<PLXObject> Clone() const override;
};
