// A named alternative group (tag 0x800A, element "altgroup"): the frames of its text and of its group and
// its valence.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXTypes.h"

class PLXNamedAlternativeGroup : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x800A;

    explicit PLXNamedAlternativeGroup(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXNamedAlternativeGroup(const PLXNamedAlternativeGroup& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    void SetTextFrame(const PLXRect& rect) {
        textFrame = rect;
        hasTextFrame = true;
    }
    void SetGroupFrame(const PLXRect& rect) {
        groupFrame = rect;
        hasGroupFrame = true;
    }

    PLXRect textFrame; // 0x0B00 TextFrame
    bool hasTextFrame = false;
    PLXRect groupFrame; // 0x0B01 GroupFrame
    bool hasGroupFrame = false;
    std::uint16_t valence = 0; // 0x0B02 Valence, written when non-zero
};
