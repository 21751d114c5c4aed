// A spectrum or chromatogram: equally spaced y values with their x origin and spacing, the kinds of the axes,
// the class and the axis labels (tag 0x8010, element "spectrum"). In XML the points are the element's
// character data, read in pieces as the reader delivers them and completed by FinishReading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXTypes.h"

class PLXSpectrum : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8010;

    explicit PLXSpectrum(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXSpectrum(const PLXSpectrum&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    void FinishReading() override;
    std::string XMLElementName() const override { return "spectrum"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    bool XMLHasContent() const override { return true; }
    void XMLWriteContent(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXSpectrum>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    void XMLCharacterData(std::string_view text) override;

    double xSpacing = 0.0;           // 0x0A80
    double xLow = 0.0;               // 0x0A81
    std::uint16_t xType = 0;         // 0x0A82
    std::uint16_t yType = 0;         // 0x0A83
    std::uint16_t spectrumClass = 0; // 0x0A87
    PLXString xAxisLabel;            // 0x0A84
    PLXString yAxisLabel;            // 0x0A85
    double yLow = 0.0;               // 0x0A88, offset of the stored values
    double yScale = 0.0;             // 0x0A89, step of the scaled integer form; 0: not set
    std::vector<double> dataPoints;  // 0x0A86

private:
    // Parses the numbers of `text` and appends them, scaled and offset as the XML form says.
    void ParsePoints(std::string_view text);

    // XML character data not parsed yet: from the last blank seen on.
    std::string pending_;
};
