// The base of every positioned exchange object: 2D and 3D position, bounding box, z-order, colours,
// visibility, represented properties, warning, chemical-property texts and the drawing settings that any
// object may carry. Derived classes call these readers and writers for the tags they do not know.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/base/PLXObject.h"
#include "exchange/base/PLXTypes.h"

// One represented property: another object's ID and one of its attribute tags.
struct PLXRepresentEntry {
    std::uint32_t objectID = 0;
    std::uint16_t attribTag = 0;
    bool operator==(const PLXRepresentEntry&) const = default;
};

class PLXGraphicObject : public PLXObject {
public:
    // Bits of the presence word.
    enum Presence : std::uint32_t {
        kHasPosition = 1u << 0,
        kHasPosition3D = 1u << 1,
        kHasBoundingBox = 1u << 2,
        kHasZOrder = 1u << 3,
        kHasColor = 1u << 4,
        kHasBgColor = 1u << 5,
        kHasFractionalWidths = 1u << 6,
        kHasInterpretChemically = 1u << 7,
        kHasShowAtomQuery = 1u << 8,
        kHasShowAtomStereo = 1u << 9,
        kHasShowAtomEnhancedStereo = 1u << 10,
        kHasShowAtomNumber = 1u << 11,
        kHasShowBondQuery = 1u << 12,
        kHasShowBondRxn = 1u << 13,
        kHasShowBondStereo = 1u << 14,
        kHasShowTerminalCarbonLabels = 1u << 15,
        kHasShowNonTerminalCarbonLabels = 1u << 16,
        kHasHideImplicitHydrogens = 1u << 17,
        kHasLabelStyle = 1u << 18,
        kHasCaptionStyle = 1u << 19,
        kHasHashSpacing = 1u << 20,
        kHasMarginWidth = 1u << 21,
        kHasLineWidth = 1u << 22,
        kHasBoldWidth = 1u << 23,
        kHasBondLength = 1u << 24,
        kHasBondSpacing = 1u << 25,
        kHasBondSpacingAbs = 1u << 26,
        kHasChainAngle = 1u << 27,
        kHasLabelLineHeight = 1u << 28,
        kHasCaptionLineHeight = 1u << 29,
        kHasLabelJustification = 1u << 30,
        kHasCaptionJustification = 1u << 31,
    };

    PLXGraphicObject(std::uint16_t tag, std::uint32_t id) : PLXObject(tag, id) {}
    PLXGraphicObject(const PLXGraphicObject& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    bool XMLHasContent() const override { return !represents.empty(); }
    void XMLWriteContent(std::ostream& out) const override;
    std::unique_ptr<PLXRect> BoundingBox() const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    bool Has(std::uint32_t bit) const { return (presence & bit) != 0; }
    void Set(std::uint32_t bit) { presence |= bit; }

    void SetPosition(std::int32_t x, std::int32_t y) {
        position = {x, y};
        Set(kHasPosition);
    }
    void SetPosition3D(std::int32_t x, std::int32_t y, std::int32_t z) {
        position3D = {x, y, z};
        Set(kHasPosition3D);
    }
    void SetBoundingBox(std::int32_t top, std::int32_t left, std::int32_t bottom, std::int32_t right) {
        boundingBox = {top, left, bottom, right};
        Set(kHasBoundingBox);
    }
    // Appends a represented property (the XML "represent" element).
    void AddRepresent(std::uint32_t objectID, std::uint16_t attribTag) {
        represents.push_back({objectID, attribTag});
    }

    std::uint32_t supersededBy = 0;            // 0x0013, written when non-zero
    PLXPoint2D position;                       // 0x0200 "p"
    PLXPoint3D position3D;                     // 0x0201 "xyz"
    PLXRect boundingBox;                       // 0x0204
    std::uint16_t zOrder = 0;                  // 0x000A
    std::uint16_t color = 0;                   // 0x0301 foreground colour index
    std::uint16_t bgColor = 0;                 // 0x0302
    bool visible = true;                       // 0x0011, written only when false
    std::vector<PLXRepresentEntry> represents; // 0x000E
    PLXPropertyList properties;                // 0x0BB4 to 0x0BC6
    bool ignoreWarnings = false;               // 0x000F, written only when true
    PLXString warning;                         // 0x0010
    // Display switches, each with its presence bit.
    bool fractionalWidths = false;            // 0x080D
    bool interpretChemically = false;         // 0x0708
    bool showAtomQuery = false;               // 0x043A
    bool showAtomStereo = false;              // 0x043B
    bool showAtomEnhancedStereo = false;      // 0x0445
    bool showAtomNumber = false;              // 0x043C
    bool showBondQuery = false;               // 0x060C
    bool showBondRxn = false;                 // 0x060F
    bool showBondStereo = false;              // 0x060D
    bool showTerminalCarbonLabels = false;    // 0x0442
    bool showNonTerminalCarbonLabels = false; // 0x0443
    bool hideImplicitHydrogens = false;       // 0x0444
    PLXFontStyle labelStyle;                  // 0x080A; font and colour 0xFFFF (-1) mean none
    PLXFontStyle captionStyle;                // 0x080B
    std::int32_t hashSpacing = 0;             // 0x0809, 16.16
    std::int32_t marginWidth = 0;             // 0x0808
    std::int32_t lineWidth = 0;               // 0x0807
    std::int32_t boldWidth = 0;               // 0x0806
    std::int32_t bondLength = 0;              // 0x0805
    std::uint16_t bondSpacing = 0;            // 0x0804, tenths of a percent of the bond length
    std::int32_t bondSpacingAbs = 0;          // 0x0822
    std::int32_t chainAngle = 0;              // 0x0803, 16.16 degrees
    std::int32_t labelLineHeight = 0;         // 0x0706: 0 "variable", 1 "auto"
    std::int32_t captionLineHeight = 0;       // 0x0707
    std::int32_t labelJustification = 0;      // 0x0823
    std::int32_t captionJustification = 0;    // 0x080C
    std::uint32_t lineType = 0;               // 0x0A01, written when non-zero
    std::uint32_t fillType = 0;               // 0x0A37, written when non-zero
    std::uint32_t presence = 0;
};
