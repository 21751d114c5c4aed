/*
 * Converts a page's own attributes between members, binary data and XML, leaving unknown tags to
 * PLXObject. Coordinates and page counts run through two small tables, and the rest through a
 * switch. Many values have a bit that records that they were given, which lets a zero width be
 * told from a missing one; the readers set the bit and the writers test it. Header, footer,
 * poster, splitter positions and page definition have no bit and are written when not empty, true
 * or non-zero. Both writers keep the same order after the base class has written its part.
 */
#include "exchange/drawing/PLXPage.h"

#include <ostream>

#include "exchange/base/PLXAttributeTags.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/base/PLXValueLists.h"
#include "exchange/xml/PLXMLAttributeNames.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {

enum : std::uint16_t {
    kBoundingBox = plxtag::kBoundingBox,
    kBgColor = 0x0302,
    kWidth = 0x0812,
    kHeight = 0x0813,
    kHeaderPosition = 0x0816,
    kFooterPosition = 0x0818,
    kPageOverlap = 0x0814,
    kPrintTrimMarks = 0x0819,
    kHeightPages = 0x0810,
    kWidthPages = 0x080F,
    kHeader = 0x0815,
    kFooter = 0x0817,
    kDrawingSpace = 0x0811,
    kSplitterPositions = 0x1FF0,
    kPageDefinition = 0x1FF1,
    kBoundsInParent = 0x0206,
};

// The 16.16 coordinates, in their writing order.
struct Coordinate {
    std::uint16_t tag;
    // The presence bit that belongs to the member; a row with the wrong bit would write one value
    // on the strength of another.
    std::uint32_t bit;
    std::int32_t PLXPage::*member;
};
// Both readers and both writers loop over these rows, so a new coordinate needs only a row, its
// member and its bit.
constexpr Coordinate kCoordinates[] = {
    {kWidth, PLXPage::kHasWidth, &PLXPage::width},
    {kHeight, PLXPage::kHasHeight, &PLXPage::height},
    {kHeaderPosition, PLXPage::kHasHeaderPosition, &PLXPage::headerPosition},
    {kFooterPosition, PLXPage::kHasFooterPosition, &PLXPage::footerPosition},
    {kPageOverlap, PLXPage::kHasPageOverlap, &PLXPage::pageOverlap},
};

// The page counts, in their writing order.
struct Count {
    std::uint16_t tag;
    std::uint32_t bit;
    std::uint16_t PLXPage::*member;
};
// Kept apart from the coordinates because these are plain 16-bit counts, written as integers in
// XML and not as scaled positions.
constexpr Count kCounts[] = {
    {kHeightPages, PLXPage::kHasHeightPages, &PLXPage::heightPages},
    {kWidthPages, PLXPage::kHasWidthPages, &PLXPage::widthPages},
};

// Expects 16 bytes, already checked by the caller, in the order top, left, bottom, right.
PLXRect ReadRect(PLXDataSource& source) {
    PLXRect r;
    r.top = static_cast<std::int32_t>(source.GetUINT32());
    r.left = static_cast<std::int32_t>(source.GetUINT32());
    r.bottom = static_cast<std::int32_t>(source.GetUINT32());
    r.right = static_cast<std::int32_t>(source.GetUINT32());
    return r;
}

} // namespace

void XMLPutPageDefinitionAttribute(std::ostream& out, std::uint16_t tag, std::int32_t pageDefinition) {
    XMLPutEnumAttribute(out, tag, PLXMLValues::PageDefinition, pageDefinition);
}

void PLXPage::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    // The tables are searched first, and a match returns at once, so the switch below sees only
    // tags without a row.
    for (const Coordinate& c : kCoordinates)
        if (c.tag == attribTag) {
            this->*(c.member) = static_cast<std::int32_t>(source.GetUnsigned(length));
            // Set even when the value read is 0, so an explicit zero is written back.
            Set(c.bit);
            return;
        }
    for (const Count& c : kCounts)
        if (c.tag == attribTag) {
            // The length may be wider than the member; only the low 16 bits are kept.
            this->*(c.member) = static_cast<std::uint16_t>(source.GetUnsigned(length));
            Set(c.bit);
            return;
        }
    switch (attribTag) {
    case kBoundingBox:
    case kBoundsInParent:
        // Both rectangles share the check, which comes before any read so that a failure leaves
        // the page as it was.
        if (length != 16) throw invalid_plx_error(id, GetTag(), attribTag);
        if (attribTag == kBoundingBox)
            SetBoundingBox(ReadRect(source));
        else
            SetBoundsInParent(ReadRect(source));
        break;
    case kBgColor:
        bgColor = static_cast<std::uint16_t>(source.GetUnsigned(length));
        Set(kHasBgColor);
        break;
    case kDrawingSpace:
        // Any non-zero value means poster. The writer puts 1, so a page read with 2 is written
        // with 1.
        poster = source.GetUnsigned(length) != 0;
        break;
    case kHeader:
        header.Read(source, length);
        break;
    case kFooter:
        footer.Read(source, length);
        break;
    case kPrintTrimMarks:
        // An attribute with no bytes counts as true, which is the form PutFlagAttribute is used
        // for below.
        printTrimMarks = length == 0 || source.GetUnsigned(length) != 0;
        Set(kHasPrintTrimMarks);
        break;
    case kSplitterPositions:
        // Each position takes 4 bytes and only whole ones are read: a length of 10 gives 10 / 4 =
        // 2 positions.
        for (std::uint32_t i = 0; i < length / 4; ++i)
            splitterPositions.push_back(static_cast<std::int32_t>(source.GetUINT32()));
        break;
    case kPageDefinition:
        // The first byte is the value; the rest of the attribute is skipped by the reading loop.
        pageDefinition = length == 0 ? 0 : source.GetUINT8();
        break;
    default:
        PLXObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXPage::WriteAttributes(PLXDataSink& sink) const {
    PLXObject::WriteAttributes(sink);
    if (Has(kHasBoundingBox)) sink.PutRectangleAttribute(kBoundingBox, boundingBox);
    // The member has 16 bits but the attribute is written with 32, the upper half being zero.
    // Reading takes the width from the length and narrows again.
    if (Has(kHasBgColor)) sink.PutUINT32Attribute(kBgColor, bgColor);
    // The cast keeps the bit pattern, so a negative coordinate survives and is made signed again
    // in ReadAttribute.
    for (const Coordinate& c : kCoordinates)
        if (Has(c.bit)) sink.PutUINT32Attribute(c.tag, static_cast<std::uint32_t>(this->*(c.member)));
    // Both tests are needed: the bit only says the value was given, and a given false is left out
    // because the flag's presence means true.
    if (Has(kHasPrintTrimMarks) && printTrimMarks) sink.PutFlagAttribute(kPrintTrimMarks);
    for (const Count& c : kCounts)
        if (Has(c.bit)) sink.PutUINT16Attribute(c.tag, this->*(c.member));
    // The styled string is written whole here, while the XML form below takes its text alone.
    if (!header.empty()) sink.PutStyledStringAttribute(kHeader, header);
    if (!footer.empty()) sink.PutStyledStringAttribute(kFooter, footer);
    if (poster) sink.PutUINT8Attribute(kDrawingSpace, 1);
    if (!splitterPositions.empty()) {
        // A long list takes the long length form.
        sink.PutAttributeHeader(kSplitterPositions, 4 * std::uint64_t(splitterPositions.size()));
        for (std::int32_t p : splitterPositions)
            sink.PutUINT32(static_cast<std::uint32_t>(p));
    }
    if (pageDefinition != 0) sink.PutUINT8Attribute(kPageDefinition, pageDefinition);
    if (Has(kHasBoundsInParent)) sink.PutRectangleAttribute(kBoundsInParent, boundsInParent);
}

std::string PLXPage::XMLElementName() const {
    return "page";
}

void PLXPage::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    if (Has(kHasBoundingBox)) XMLPutRectangleAttribute(out, kBoundingBox, boundingBox);
    if (Has(kHasBgColor)) XMLPutIntAttribute(out, kBgColor, bgColor);
    // The same rows as in the binary writer, but each value goes out in the text form of a
    // coordinate.
    for (const Coordinate& c : kCoordinates)
        if (Has(c.bit)) XMLPutCoordinateAttribute(out, c.tag, this->*(c.member));
    if (Has(kHasPrintTrimMarks) && printTrimMarks) XMLPutBoolAttribute(out, kPrintTrimMarks, true);
    for (const Count& c : kCounts)
        if (Has(c.bit)) XMLPutIntAttribute(out, c.tag, this->*(c.member));
    // Only the text member goes into the attribute, converted to UTF-8, so a header read back from
    // XML is built from text alone.
    if (!header.empty()) XMLPutTextAttribute(out, kHeader, ConvertToUTF8(header.text, 0));
    if (!footer.empty()) XMLPutTextAttribute(out, kFooter, ConvertToUTF8(footer.text, 0));
    // The word is the whole signal: no attribute is written for a page that is not a poster.
    if (poster) XMLPutAttribute(out, kDrawingSpace, "poster");
    if (!splitterPositions.empty()) {
        // The value is built piece by piece, so the attribute is opened and closed by hand, and
        // both calls must stay around the loop.
        XMLPutAttributeStart(out, PLXMLAttributeName(kSplitterPositions));
        for (std::size_t i = 0; i < splitterPositions.size(); ++i) {
            // Spaces go between positions only, with none before the first or after the last.
            if (i > 0) out << ' ';
            out << CoordinateToString(splitterPositions[i]);
        }
        XMLPutAttributeEnd(out);
    }
    if (pageDefinition != 0) XMLPutPageDefinitionAttribute(out, kPageDefinition, pageDefinition);
    if (Has(kHasBoundsInParent)) XMLPutRectangleAttribute(out, kBoundsInParent, boundsInParent);
}

std::unique_ptr<PLXObject> PLXPage::Clone() const {
    return std::make_unique<PLXPage>(*this);
}

void PLXPage::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    for (const Coordinate& c : kCoordinates)
        if (c.tag == attribTag) {
            // Parsing gives the same fixed-point value that the binary reader stores, so the rest
            // of the class need not know which form was read.
            this->*(c.member) = ParseCoordinate(value);
            Set(c.bit);
            return;
        }
    for (const Count& c : kCounts)
        if (c.tag == attribTag) {
            this->*(c.member) = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
            Set(c.bit);
            return;
        }
    switch (attribTag) {
    case kBoundingBox:
        // The setter is used as in ReadAttribute, so both forms store the box in the same way.
        SetBoundingBox(ParseRectangle(value));
        break;
    case kBoundsInParent:
        SetBoundsInParent(ParseRectangle(value));
        break;
    case kBgColor:
        bgColor = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        Set(kHasBgColor);
        break;
    case kHeader:
        // The text is converted from UTF-8 and replaces the former header completely.
        header = PLXString(ConvertFromUTF8(value));
        break;
    case kFooter:
        footer = PLXString(ConvertFromUTF8(value));
        break;
    case kDrawingSpace:
        // The match is exact and case-sensitive; any other word sets poster to false.
        poster = value == "poster";
        break;
    case kPrintTrimMarks:
        printTrimMarks = ParseXMLBool(value);
        // Set for false as well. The writers still leave a false value out, since they test the
        // value too.
        Set(kHasPrintTrimMarks);
        break;
    case kSplitterPositions: {
        // Cleared so that the new list replaces the old one instead of adding to it.
        splitterPositions.clear();
        // Each number is scaled to 16.16 fixed point: 1.5 becomes 1.5 * 65536 = 98304.
        for (double n : PLXParseNumberList(value))
            splitterPositions.push_back(PLXMLScaledInt(n, 65536));
        break;
    }
    case kPageDefinition:
        // The name is looked up in the table that XMLPutPageDefinitionAttribute writes from, and
        // the code is held in one byte as in the binary form.
        pageDefinition = static_cast<std::uint8_t>(PLXMLValues::PageDefinition.CodeOf(value));
        break;
    default:
        PLXObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
