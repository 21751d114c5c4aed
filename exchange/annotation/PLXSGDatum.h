// One value of a stoichiometry grid: a number, or a text when the data type is 4 (tag 0x8024, element
// "sgdatum").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXSGDatum : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8024;

    explicit PLXSGDatum(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXSGDatum(const PLXSGDatum&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "sgdatum"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXSGDatum>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    static constexpr std::uint32_t kTextData = 4;

    std::uint32_t dataType = 0;     // 0x1200, 16 bits in the file
    std::uint32_t propertyType = 0; // 0x1201, 16 bits in the file
    double value = 0.0;             // 0x1202 for other data types
    std::string text;               // 0x1202 for data type 4
    bool isReadOnly = false;        // 0x1206
    bool isEdited = false;          // 0x1207
    bool isHidden = false;          // 0x1205
};
