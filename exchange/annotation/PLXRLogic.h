// The R-group logic of a drawing: a text object under a tag of its own, one R-logic item child per line
// (tag 0x8029, element "rlogic").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/structure/PLXText.h"

class PLXRLogic : public PLXText {
public:
    static constexpr std::uint16_t kTag = 0x8029;

    explicit PLXRLogic(std::uint32_t id) : PLXText(kTag, id, std::string()) {}
    PLXRLogic(const PLXRLogic&) = default;

    std::string XMLElementName() const override;
    std::unique_ptr<PLXObject> Clone() const override;
};
