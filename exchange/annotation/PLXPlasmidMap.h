// A circular plasmid with its number of base pairs and ring radius (tag 0x8026, element "plasmidmap").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXPlasmidMap : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8026;

    explicit PLXPlasmidMap(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXPlasmidMap(const PLXPlasmidMap&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "plasmidmap"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXPlasmidMap>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::int32_t numberBasePairs = 0; // 0x1300, always written
    std::int32_t ringRadius = 0;      // 0x1307, always written
};
