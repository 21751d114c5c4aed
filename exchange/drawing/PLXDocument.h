// The root of every exchange document (tag 0x8000, element "PLXML"): drawing-wide settings, the colour and
// font tables, window and print settings, descriptive texts and chemical-property texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "exchange/base/PLXObject.h"
#include "exchange/base/PLXTypes.h"
#include "exchange/drawing/PLXColorTable.h"
#include "exchange/drawing/PLXFontTable.h"

constexpr std::size_t kPLXPrintRecordSize = 120;

class PLXDocument : public PLXObject {
public:
    explicit PLXDocument(std::uint32_t id = 0);
    PLXDocument(const PLXDocument& other) = default;
    ~PLXDocument() override;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "PLXML"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    bool XMLHasContent() const override { return !colorTable.empty() || !fontTable.empty(); }
    void XMLWriteContent(std::ostream& out) const override;
    void XMLWriteContentAfterChildren(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXDocument>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    void SetBoundingBox(const PLXRect& rect) { boundingBox = rect; }

    // Members; an empty optional is a member that is not present (not written).
    PLXString creationProgram;                       // 0x0003
    PLXString name;                                  // 0x0008
    PLXString comment;                               // 0x0009
    std::string cartridgeData;                       // 0x0827
    std::optional<PLXRect> boundingBox;              // 0x0204
    std::optional<PLXPoint2D> windowPosition;        // 0x0901
    std::optional<PLXPoint2D> windowSize;            // 0x0902
    std::optional<bool> windowIsZoomed;              // 0x0900
    std::optional<bool> fractionalWidths;            // 0x080D
    std::optional<bool> interpretChemically;         // 0x0708
    std::optional<bool> showAtomQuery;               // 0x043A
    std::optional<bool> showAtomStereo;              // 0x043B
    std::optional<bool> showAtomEnhancedStereo;      // 0x0445
    std::optional<bool> showAtomNumber;              // 0x043C
    std::optional<bool> showBondQuery;               // 0x060C
    std::optional<bool> showBondRxn;                 // 0x060F
    std::optional<bool> showBondStereo;              // 0x060D
    std::optional<bool> showTerminalCarbonLabels;    // 0x0442
    std::optional<bool> showNonTerminalCarbonLabels; // 0x0443
    std::optional<bool> hideImplicitHydrogens;       // 0x0444
    std::optional<std::uint16_t> magnification;      // 0x080E
    // Label (0x080A) and caption (0x080B) styles; written in binary when the font is not 0xFFFF.
    PLXFontStyle labelStyle;
    bool hasLabelStyle = false;
    PLXFontStyle captionStyle;
    bool hasCaptionStyle = false;
    std::optional<std::int32_t> hashSpacing;          // 0x0809, 16.16
    std::optional<std::int32_t> marginWidth;          // 0x0808
    std::optional<std::int32_t> lineWidth;            // 0x0807
    std::optional<std::int32_t> boldWidth;            // 0x0806
    std::optional<std::int32_t> bondLength;           // 0x0805
    std::optional<std::uint16_t> bondSpacing;         // 0x0804, tenths of a percent
    std::optional<std::int32_t> bondSpacingAbs;       // 0x0822
    std::optional<std::int32_t> chainAngle;           // 0x0803, 16.16 degrees
    std::optional<std::int32_t> labelJustification;   // 0x0823
    std::optional<std::int32_t> captionJustification; // 0x080C
    // Line heights (0x0706, 0x0707): 0 "variable", 1 "auto", else a 16.16 height.
    std::optional<std::int32_t> labelLineHeight;
    std::optional<std::int32_t> captionLineHeight;
    std::optional<PLXRect> printMargins;                              // 0x0802
    std::optional<PLXPoint2D> fixInPlaceExtent;                       // 0x0824
    std::optional<PLXPoint2D> fixInPlaceGap;                          // 0x0826
    PLXColorTable colorTable;                                         // 0x0300
    PLXFontTable fontTable;                                           // 0x0100
    std::string printRecord = std::string(kPLXPrintRecordSize, '\0'); // 0x0800, exactly 120 bytes
    bool hasPrintRecord = false;
    PLXPropertyList properties; // 0x0BB4 to 0x0BC6
};
