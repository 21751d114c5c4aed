// A bracketed part of a structure (a polymer repeat unit, a component, a mixture ...): the bracketed
// objects, usage, repeat pattern, flip type, repeat count, component order and repeat-unit label (tag 0x8017,
// element "bracketedgroup").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/base/PLXObject.h"

class PLXBracketedGroup : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x8017;

    explicit PLXBracketedGroup(std::uint32_t id) : PLXObject(kTag, id) {}
    PLXBracketedGroup(const PLXBracketedGroup&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "bracketedgroup"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXBracketedGroup>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::vector<std::uint32_t> bracketedObjectIDs; // 0x0A27
    std::uint16_t bracketUsage = 0;                // 0x0A24 (PLXBracketUsage)
    std::uint16_t repeatPattern = 0;               // 0x0A25 (PLXPolymerRepeatPattern)
    std::uint16_t flipType = 0;                    // 0x0A26 (PLXPolymerFlipType)
    double repeatCount = 2.0;                      // 0x0A28, written when not 0
    std::uint16_t componentOrder = 0;              // 0x0A29
    std::string sruLabel;                          // 0x0A2A
};
