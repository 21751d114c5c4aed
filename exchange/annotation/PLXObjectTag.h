// A named, typed value (number, integer or text) attached to the object that holds it, with the position of
// its label (tag 0x8011, element "objecttag").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/drawing/PLXLabelPositioning.h"

class PLXObjectTag : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8011;
    // Tag types: what the value holds.
    enum : std::uint16_t { kTypeUnknown = 0, kTypeDouble = 1, kTypeLong = 2, kTypeString = 3 };

    explicit PLXObjectTag(std::uint32_t id) : PLXObjectTag(kTag, id) {}
    PLXObjectTag(const PLXObjectTag&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "objecttag"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXObjectTag>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::uint16_t tagType = kTypeUnknown; // 0x0D00
    std::string name = "unknown";         // 0x0008, always written
    bool tracking = false;                // 0x0D03
    bool persistent = true;               // 0x0D04
    // 0x0D05 Value, by tag type.
    double doubleValue = 0.0;
    std::int32_t longValue = 0;
    std::optional<std::string> textValue;
    PLXLabelPositioning positioning;

protected:
    // For classes built on the object tag with a tag of their own.
    PLXObjectTag(std::uint16_t tag, std::uint32_t id) : PLXGraphicObject(tag, id) {}
};
