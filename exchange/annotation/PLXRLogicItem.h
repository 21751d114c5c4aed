// One line of R-group logic: group, occurrence, if-then group and whether the rest is hydrogen (tag 0x802A,
// element "rlogicitem").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXRLogicItem : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x802A;

    explicit PLXRLogicItem(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXRLogicItem(const PLXRLogicItem&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "rlogicitem"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXRLogicItem>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    // Texts written as they stand, always (also when empty).
    std::string group;           // 0x1400
    std::string occurrence;      // 0x1401
    std::string ifThenGroup;     // 0x1403
    bool restIsHydrogen = false; // 0x1402
};
