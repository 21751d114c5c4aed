// A chemical property shown for a set of basis objects, with the object that displays it, its property
// types and the position of its label (tag 0x8020, element "chemicalproperty").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/base/PLXObject.h"
#include "exchange/drawing/PLXLabelPositioning.h"

class PLXChemicalProperty : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x8020;

    explicit PLXChemicalProperty(std::uint32_t id) : PLXObject(kTag, id) {}
    PLXChemicalProperty(const PLXChemicalProperty&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "chemicalproperty"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXChemicalProperty>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::int32_t displayID = 0;              // 0x0BB1, always written
    std::string name;                        // 0x0008
    bool isActive = false;                   // 0x0BB2
    std::vector<std::int32_t> propertyTypes; // 0x0BB0
    PLXLabelPositioning positioning;
    std::vector<std::uint32_t> basisObjects; // 0x0B82
};
