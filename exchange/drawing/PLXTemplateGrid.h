// A template grid (tag 0x800B, element "templategrid"): pane height, rows, columns and extent of the grid of
// a template document. All four are always written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXObject.h"
#include "exchange/base/PLXTypes.h"

class PLXTemplateGrid : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x800B;

    explicit PLXTemplateGrid(std::uint32_t id) : PLXObject(kTag, id) {}
    PLXTemplateGrid(const PLXTemplateGrid& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::int32_t paneHeight = 0;  // 0x1000 PaneHeight
    std::uint16_t numRows = 0;    // 0x1001 NumRows
    std::uint16_t numColumns = 0; // 0x1002 NumColumns
    PLXPoint2D extent;            // 0x0202 extent
};
