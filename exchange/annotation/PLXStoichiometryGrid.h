// A stoichiometry table (tag 0x8022, element "stoichiometrygrid"). It has no attributes of its own: what it
// holds are its children.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXStoichiometryGrid : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8022;

    explicit PLXStoichiometryGrid(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXStoichiometryGrid(const PLXStoichiometryGrid&) = default;

    std::string XMLElementName() const override;
    std::unique_ptr<PLXObject> Clone() const override;
};
