// A page of a document (tag 0x8001, element "page"): the printed-page layout of the drawing that its
// children make up: extent, page counts, header and footer, poster mode, trim marks, splitter positions and
// the page-definition style. Each member is written only when present.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "exchange/base/PLXObject.h"
#include "exchange/base/PLXTypes.h"

// One page-definition attribute: the value's name from the page-definition table ("Undefined" for a value
// that has no row). Used by pages and splitters.
void XMLPutPageDefinitionAttribute(std::ostream& out, std::uint16_t tag, std::int32_t pageDefinition);

class PLXPage : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x8001;
    // Bits of the presence word.
    enum Presence : std::uint32_t {
        kHasBoundingBox = 1u << 0,
        kHasBgColor = 1u << 1,
        kHasWidth = 1u << 2,
        kHasHeight = 1u << 3,
        kHasHeaderPosition = 1u << 4,
        kHasFooterPosition = 1u << 5,
        kHasPageOverlap = 1u << 6,
        kHasPrintTrimMarks = 1u << 7,
        kHasHeightPages = 1u << 8,
        kHasWidthPages = 1u << 9,
        kHasBoundsInParent = 1u << 10,
    };

    explicit PLXPage(std::uint32_t id) : PLXObject(kTag, id) {}
    PLXPage(const PLXPage& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    bool Has(std::uint32_t bit) const { return (presence & bit) != 0; }
    void Set(std::uint32_t bit) { presence |= bit; }
    void SetBoundingBox(const PLXRect& rect) {
        boundingBox = rect;
        Set(kHasBoundingBox);
    }
    void SetBoundsInParent(const PLXRect& rect) {
        boundsInParent = rect;
        Set(kHasBoundsInParent);
    }

    PLXRect boundingBox;                         // 0x0204 BoundingBox
    std::uint16_t bgColor = 0;                   // 0x0302 bgcolor
    std::int32_t width = 0;                      // 0x0812 Width, 16.16
    std::int32_t height = 0;                     // 0x0813 Height
    std::int32_t headerPosition = 0;             // 0x0816 HeaderPosition
    std::int32_t footerPosition = 0;             // 0x0818 FooterPosition
    std::int32_t pageOverlap = 0;                // 0x0814 PageOverlap
    PLXString header;                            // 0x0815 Header, written when its text is not empty
    PLXString footer;                            // 0x0817 Footer
    bool printTrimMarks = false;                 // 0x0819 PrintTrimMarks, written when present and true
    bool poster = false;                         // 0x0811 DrawingSpace: false pages, true poster
    std::uint16_t heightPages = 0;               // 0x0810 HeightPages
    std::uint16_t widthPages = 0;                // 0x080F WidthPages
    std::vector<std::int32_t> splitterPositions; // 0x1FF0 SplitterPositions, 16.16 each
    std::uint8_t pageDefinition = 0;             // 0x1FF1 PageDefinition, written when non-zero
    PLXRect boundsInParent;                      // 0x0206 BoundsInParent
    std::uint32_t presence = 0;
};
