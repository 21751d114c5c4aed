/*
 * Carries the document-wide settings, styles, properties and the colour and font tables between
 * the document and its binary and XML forms. Both readers first try two shared lookups for flags
 * and lengths, then the property tags, then a switch, and pass what is left to PLXObject. Optional
 * members tell "not given" from a given zero or false, and the writers leave out the ones not
 * given. In XML the two tables are elements rather than attributes, and the font table stays the
 * current one while the children are written.
 */
#include "exchange/drawing/PLXDocument.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "exchange/base/PLXAttributeTags.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {

using namespace plxtag;

// Attribute tags of the document.
enum : std::uint16_t {
    kCreationProgram = 0x0003,
    kName = 0x0008,
    kComment = 0x0009,
    kCartridgeData = 0x0827,
    kWindowPosition = 0x0901,
    kWindowSize = 0x0902,
    kWindowIsZoomed = 0x0900,
    kFractionalWidths = 0x080D,
    kInterpretChemically = 0x0708,
    kShowAtomQuery = 0x043A,
    kShowAtomStereo = 0x043B,
    kShowAtomEnhancedStereo = 0x0445,
    kShowAtomNumber = 0x043C,
    kShowBondQuery = 0x060C,
    kShowBondRxn = 0x060F,
    kShowBondStereo = 0x060D,
    kShowTerminalCarbonLabels = 0x0442,
    kShowNonTerminalCarbonLabels = 0x0443,
    kHideImplicitHydrogens = 0x0444,
    kMagnification = 0x080E,
    kPrintMargins = 0x0802,
    kFixInPlaceExtent = 0x0824,
    kFixInPlaceGap = 0x0826,
    kPrintRecord = 0x0800,
};

// The stored order is top, left, bottom, right. Each number is read in its own statement, because
// the order of the reads decides which side gets which value.
PLXRect ReadRect(PLXDataSource& s) {
    PLXRect r;
    r.top = static_cast<std::int32_t>(s.GetUINT32());
    r.left = static_cast<std::int32_t>(s.GetUINT32());
    r.bottom = static_cast<std::int32_t>(s.GetUINT32());
    r.right = static_cast<std::int32_t>(s.GetUINT32());
    return r;
}

// Stored points have y before x.
PLXPoint2D ReadPoint(PLXDataSource& s) {
    PLXPoint2D p;
    p.y = static_cast<std::int32_t>(s.GetUINT32());
    p.x = static_cast<std::int32_t>(s.GetUINT32());
    return p;
}

// An attribute without a value means true; otherwise a number other than 0 does.
bool ReadFlag(PLXDataSource& s, std::uint32_t length) {
    return length == 0 || s.GetUnsigned(length) != 0;
}

// A 16.16 height in 1/20 point, rounded half up, saturated to 16 bits.
std::uint16_t LineHeightTwentieths(std::int32_t value) {
    // A height of 12 points is 786432 in 16.16 and gives 240. The factor 20.0 makes the product a
    // double, so a large height does not overflow 32 bits before it is saturated.
    return PLXMLSaturateUInt16(std::floor(value * 20.0 / 65536.0 + 0.5));
}

// A 2-byte line height in 1/20 point to 16.16 (0 and 1 keep their meaning).
std::int32_t LineHeightFromTwentieths(std::uint32_t v) {
    // The two special codes are returned before the scaling, which would turn 1 into 65536 / 20 =
    // 3276.
    if (v == kLineHeightVariable || v == kLineHeightAuto) return static_cast<std::int32_t>(v);
    // The reverse of LineHeightTwentieths: 240 becomes 15728640, and a twentieth of that is
    // 786432, or 12 points.
    return static_cast<std::int32_t>(v << 16) / 20;
}

// Whole points to 16.16, saturated.
std::int32_t PointsToFixed(std::int32_t v) {
    // The product needs 64 bits: 40000 points would be 2621440000, above the signed 32-bit range,
    // and is clamped to 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(v) * 65536, INT32_MIN, INT32_MAX));
}

// Three states survive: an unset value writes nothing, false writes one byte 0 and true one byte
// 1.
void PutBool(PLXDataSink& sink, std::uint16_t tag, const std::optional<bool>& value) {
    if (value) sink.PutUINT8Attribute(tag, *value ? 1 : 0);
}

// Writes the 16.16 number unchanged in four bytes. A negative value keeps its bit pattern, and the
// cast in the reader brings the sign back.
void PutCoordinate(PLXDataSink& sink, std::uint16_t tag, const std::optional<std::int32_t>& value) {
    if (value) sink.PutUINT32Attribute(tag, static_cast<std::uint32_t>(*value));
}

void XMLBool(std::ostream& out, std::uint16_t tag, const std::optional<bool>& value) {
    if (value) XMLPutBoolAttribute(out, tag, *value);
}

void XMLCoordinate(std::ostream& out, std::uint16_t tag, const std::optional<std::int32_t>& value) {
    if (value) XMLPutCoordinateAttribute(out, tag, *value);
}

// Only the characters are written; anything else the PLXString holds does not reach the XML.
void XMLText(std::ostream& out, std::uint16_t tag, const PLXString& text) {
    if (!text.empty()) XMLPutTextAttribute(out, tag, ConvertToUTF8(text.text, 0));
}

// Writes one style as up to four separate attributes and leaves out parts at their neutral values:
// font 0xFFFF, size 0, face 0, and colours 0xFFFF and 3. Sizes are held in twentieths of a point,
// so 240 is written as 12.
void XMLStyle(std::ostream& out, const PLXFontStyle& style, std::uint16_t fontTag, std::uint16_t sizeTag,
              std::uint16_t faceTag, std::uint16_t colorTag) {
    if (style.font != 0xFFFF) XMLPutIntAttribute(out, fontTag, style.font);
    if (style.size != 0) XMLPutDoubleAttribute(out, sizeTag, style.size / 20.0);
    if (style.face != 0) XMLPutIntAttribute(out, faceTag, style.face);
    if (style.color != 0xFFFF && style.color != 3) XMLPutIntAttribute(out, colorTag, style.color);
}

} // namespace

PLXDocument::PLXDocument(std::uint32_t id) : PLXObject(kPLXDocumentTag, id) {}

// A document whose XML writing was interrupted by an error may still be on the current-font-table stack.
PLXDocument::~PLXDocument() {
    // The stack is given the address of a member, which must not stay there once the document is
    // gone.
    RemoveCurrentFontTable(&fontTable);
}

namespace {

// Gives the member that belongs to a flag tag, or null when the tag is not a flag, so the binary
// and the XML reader share one list. The writers do not use it: a new flag needs a case here and a
// line in both of them.
std::optional<bool>* PLXDocumentBoolMember(PLXDocument& d, std::uint16_t tag) {
    switch (tag) {
    case kWindowIsZoomed:
        return &d.windowIsZoomed;
    case kFractionalWidths:
        return &d.fractionalWidths;
    case kInterpretChemically:
        return &d.interpretChemically;
    case kShowAtomQuery:
        return &d.showAtomQuery;
    case kShowAtomStereo:
        return &d.showAtomStereo;
    case kShowAtomEnhancedStereo:
        return &d.showAtomEnhancedStereo;
    case kShowAtomNumber:
        return &d.showAtomNumber;
    case kShowBondQuery:
        return &d.showBondQuery;
    case kShowBondRxn:
        return &d.showBondRxn;
    case kShowBondStereo:
        return &d.showBondStereo;
    case kShowTerminalCarbonLabels:
        return &d.showTerminalCarbonLabels;
    case kShowNonTerminalCarbonLabels:
        return &d.showNonTerminalCarbonLabels;
    case kHideImplicitHydrogens:
        return &d.hideImplicitHydrogens;
    default:
        return nullptr;
    }
}

// The same kind of lookup for the lengths held in 16.16 points. The chain angle is kept out
// because its binary form can be in tenths of a degree and needs its own conversion.
std::optional<std::int32_t>* PLXDocumentLengthMember(PLXDocument& d, std::uint16_t tag) {
    switch (tag) {
    case kHashSpacing:
        return &d.hashSpacing;
    case kMarginWidth:
        return &d.marginWidth;
    case kLineWidth:
        return &d.lineWidth;
    case kBoldWidth:
        return &d.boldWidth;
    case kBondLength:
        return &d.bondLength;
    case kBondSpacingAbs:
        return &d.bondSpacingAbs;
    default:
        return nullptr;
    }
}

} // namespace

void PLXDocument::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    // Rejects a wrong length before the value is read, naming the document's ID, its tag and the
    // attribute. The helpers for points and rectangles read a fixed number of bytes, so their
    // cases call this first.
    auto expect = [&](std::uint32_t wanted) {
        if (length != wanted) throw invalid_plx_error(id, GetTag(), attribTag);
    };
    if (std::optional<bool>* flag = PLXDocumentBoolMember(*this, attribTag)) {
        *flag = ReadFlag(source, length);
        return;
    }
    if (std::optional<std::int32_t>* value = PLXDocumentLengthMember(*this, attribTag)) {
        *value = static_cast<std::int32_t>(source.GetUnsigned(length));
        return;
    }
    // Property tags are a range, not single cases, and are kept in the order they arrive; a
    // repeated tag adds another entry instead of replacing the first.
    if (IsPLXPropertyTag(attribTag)) {
        PLXDocumentProperty property;
        property.tag = attribTag;
        property.value.Read(source, length);
        properties.push_back(std::move(property));
        return;
    }
    switch (attribTag) {
    case kCreationProgram:
        creationProgram.Read(source, length);
        break;
    case kName:
        name.Read(source, length);
        break;
    case kComment:
        comment.Read(source, length);
        break;
    case kCartridgeData:
        cartridgeData = source.GetString(length);
        break;
    case kBoundingBox:
        expect(16);
        SetBoundingBox(ReadRect(source));
        break;
    case kPrintMargins:
        expect(16);
        printMargins = ReadRect(source);
        break;
    case kWindowPosition:
        expect(8);
        windowPosition = ReadPoint(source);
        break;
    case kWindowSize:
        expect(8);
        windowSize = ReadPoint(source);
        break;
    case kFixInPlaceExtent:
        expect(8);
        fixInPlaceExtent = ReadPoint(source);
        break;
    case kFixInPlaceGap:
        expect(8);
        fixInPlaceGap = ReadPoint(source);
        break;
    case kMagnification:
        magnification = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kBondSpacing:
        bondSpacing = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kLabelStyle:
    case kCaptionStyle: {
        expect(8);
        // The stored order is font, face, size, colour, in 16 bits each, 8 bytes in all.
        PLXFontStyle style;
        style.font = source.GetUINT16();
        style.face = source.GetUINT16();
        style.size = source.GetUINT16();
        style.color = source.GetUINT16();
        // The has-flag records that a style was given; the XML writer goes by it.
        if (attribTag == kLabelStyle) {
            labelStyle = style;
            hasLabelStyle = true;
        } else {
            captionStyle = style;
            hasCaptionStyle = true;
        }
        break;
    }
    case kLabelJustification:
        labelJustification = source.GetSigned(length);
        break;
    case kCaptionJustification:
        captionJustification = source.GetSigned(length);
        break;
    case kChainAngle: {
        std::uint32_t v = source.GetUnsigned(length);
        // A 2-byte value counts tenths of a degree: 1200 shifted by 16 is 78643200, and a tenth of
        // that is 7864320, or 120 degrees in 16.16. Any other length is taken as 16.16 already.
        chainAngle = static_cast<std::int32_t>(length == 2 ? (v << 16) / 10 : v); // tenths of a degree
        break;
    }
    case kLabelLineHeight:
    case kCaptionLineHeight: {
        std::uint32_t v = source.GetUnsigned(length);
        // The length tells the unit: two bytes hold twentieths of a point or a special code, any
        // other size holds the 16.16 number itself.
        std::int32_t h = length == 2 ? LineHeightFromTwentieths(v) : static_cast<std::int32_t>(v);
        (attribTag == kLabelLineHeight ? labelLineHeight : captionLineHeight) = h;
        break;
    }
    case kPrintRecord:
        // The size is checked before the read, so a wrong one leaves an earlier print record and
        // its flag unchanged.
        if (length != kPLXPrintRecordSize) throw std::runtime_error("MacPrintInfo wrong size");
        printRecord = source.GetString(length);
        hasPrintRecord = true;
        break;
    case kPLXColorTableTag:
        colorTable.ReadBinary(source, length);
        break;
    case kPLXFontTableTag:
        fontTable.ReadBinary(source, length);
        break;
    default:
        PLXObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXDocument::WriteAttributes(PLXDataSink& sink) const {
    PLXObject::WriteAttributes(sink);
    if (!creationProgram.empty()) sink.PutStyledStringAttribute(kCreationProgram, creationProgram);
    if (!name.empty()) sink.PutStyledStringAttribute(kName, name);
    if (!comment.empty()) sink.PutStyledStringAttribute(kComment, comment);
    if (!cartridgeData.empty()) sink.PutStringAttribute(kCartridgeData, cartridgeData);
    if (boundingBox) sink.PutRectangleAttribute(kBoundingBox, *boundingBox);
    if (windowPosition) sink.PutPoint2DAttribute(kWindowPosition, *windowPosition);
    if (windowSize) sink.PutPoint2DAttribute(kWindowSize, *windowSize);
    // A zero-length frame reads as true, so false is written as one byte 0.
    if (windowIsZoomed) {
        if (*windowIsZoomed)
            sink.PutFlagAttribute(kWindowIsZoomed);
        else
            sink.PutUINT8Attribute(kWindowIsZoomed, 0);
    }
    // From here on the flags take one byte for both values, unlike the zoom flag above; ReadFlag
    // understands both forms.
    PutBool(sink, kFractionalWidths, fractionalWidths);
    PutBool(sink, kInterpretChemically, interpretChemically);
    PutBool(sink, kShowAtomQuery, showAtomQuery);
    PutBool(sink, kShowAtomStereo, showAtomStereo);
    PutBool(sink, kShowAtomEnhancedStereo, showAtomEnhancedStereo);
    PutBool(sink, kShowAtomNumber, showAtomNumber);
    PutBool(sink, kShowBondQuery, showBondQuery);
    PutBool(sink, kShowBondRxn, showBondRxn);
    PutBool(sink, kShowBondStereo, showBondStereo);
    PutBool(sink, kShowTerminalCarbonLabels, showTerminalCarbonLabels);
    PutBool(sink, kShowNonTerminalCarbonLabels, showNonTerminalCarbonLabels);
    PutBool(sink, kHideImplicitHydrogens, hideImplicitHydrogens);
    if (magnification) sink.PutUINT16Attribute(kMagnification, *magnification);
    // The font number decides whether a style is written here, whereas the XML writer goes by the
    // has-flag and tests the parts one by one.
    if (labelStyle.font != 0xFFFF) sink.PutFontStyleAttribute(kLabelStyle, labelStyle);
    if (captionStyle.font != 0xFFFF) sink.PutFontStyleAttribute(kCaptionStyle, captionStyle);
    PutCoordinate(sink, kHashSpacing, hashSpacing);
    PutCoordinate(sink, kMarginWidth, marginWidth);
    PutCoordinate(sink, kLineWidth, lineWidth);
    PutCoordinate(sink, kBoldWidth, boldWidth);
    PutCoordinate(sink, kBondLength, bondLength);
    if (bondSpacing) sink.PutUINT16Attribute(kBondSpacing, *bondSpacing);
    PutCoordinate(sink, kBondSpacingAbs, bondSpacingAbs);
    // The angle goes out in four bytes, so on reading it takes the 16.16 branch and not the one
    // for tenths of a degree.
    PutCoordinate(sink, kChainAngle, chainAngle);
    if (labelJustification)
        sink.PutUINT8Attribute(kLabelJustification, static_cast<std::uint8_t>(*labelJustification));
    if (captionJustification)
        sink.PutUINT8Attribute(kCaptionJustification, static_cast<std::uint8_t>(*captionJustification));
    // Variable is what a missing label line height stands for, so it is not written. Auto must
    // bypass the conversion: as the 16.16 number 1 it would round to 0, which means variable.
    if (labelLineHeight && *labelLineHeight != kLineHeightVariable)
        sink.PutUINT16Attribute(kLabelLineHeight, *labelLineHeight == kLineHeightAuto
                                                      ? std::uint16_t(1)
                                                      : LineHeightTwentieths(*labelLineHeight));
    // For captions the roles are exchanged: auto is left out, and variable is written as 0.
    if (captionLineHeight && *captionLineHeight != kLineHeightAuto)
        sink.PutUINT16Attribute(kCaptionLineHeight, *captionLineHeight == kLineHeightVariable
                                                        ? std::uint16_t(0)
                                                        : LineHeightTwentieths(*captionLineHeight));
    if (printMargins) sink.PutRectangleAttribute(kPrintMargins, *printMargins);
    // A table with only the two implicit colours is still written, as a count of 0 with length 2;
    // only a list without any entry is skipped.
    if (colorTable.size() > 0) colorTable.WriteBinary(sink);
    if (fontTable.size() > 0) fontTable.WriteBinary(sink);
    if (hasPrintRecord) sink.PutStringAttribute(kPrintRecord, printRecord);
    if (fixInPlaceExtent) sink.PutPoint2DAttribute(kFixInPlaceExtent, *fixInPlaceExtent);
    if (fixInPlaceGap) sink.PutPoint2DAttribute(kFixInPlaceGap, *fixInPlaceGap);
    sink.PutPropertyList(properties);
}

void PLXDocument::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    XMLText(out, kCreationProgram, creationProgram);
    XMLText(out, kName, name);
    XMLText(out, kComment, comment);
    // Raw bytes cannot stand in an XML attribute, so they go out as hexadecimal digits; the print
    // record below is treated the same way.
    if (!cartridgeData.empty()) XMLPutAttribute(out, kCartridgeData, BytesToHex(cartridgeData));
    if (boundingBox) XMLPutRectangleAttribute(out, kBoundingBox, *boundingBox);
    if (windowPosition)
        XMLPutIntPairAttribute(out, kWindowPosition, windowPosition->x >> 16, windowPosition->y >> 16);
    if (windowSize) XMLPutIntPairAttribute(out, kWindowSize, windowSize->x >> 16, windowSize->y >> 16);
    XMLBool(out, kWindowIsZoomed, windowIsZoomed);
    XMLBool(out, kFractionalWidths, fractionalWidths);
    XMLBool(out, kInterpretChemically, interpretChemically);
    XMLBool(out, kShowAtomQuery, showAtomQuery);
    XMLBool(out, kShowAtomStereo, showAtomStereo);
    XMLBool(out, kShowAtomEnhancedStereo, showAtomEnhancedStereo);
    XMLBool(out, kShowAtomNumber, showAtomNumber);
    XMLBool(out, kShowBondQuery, showBondQuery);
    XMLBool(out, kShowBondRxn, showBondRxn);
    XMLBool(out, kShowBondStereo, showBondStereo);
    XMLBool(out, kShowTerminalCarbonLabels, showTerminalCarbonLabels);
    XMLBool(out, kShowNonTerminalCarbonLabels, showNonTerminalCarbonLabels);
    XMLBool(out, kHideImplicitHydrogens, hideImplicitHydrogens);
    if (magnification) XMLPutIntAttribute(out, kMagnification, *magnification);
    if (hasLabelStyle) XMLStyle(out, labelStyle, kLabelFont, kLabelSize, kLabelFace, kLabelColor);
    if (hasCaptionStyle) XMLStyle(out, captionStyle, kCaptionFont, kCaptionSize, kCaptionFace, kCaptionColor);
    XMLCoordinate(out, kHashSpacing, hashSpacing);
    XMLCoordinate(out, kMarginWidth, marginWidth);
    XMLCoordinate(out, kLineWidth, lineWidth);
    XMLCoordinate(out, kBoldWidth, boldWidth);
    XMLCoordinate(out, kBondLength, bondLength);
    // The spacing is held in tenths, so 180 is written as 18.
    if (bondSpacing) XMLPutDoubleAttribute(out, kBondSpacing, *bondSpacing / 10.0);
    XMLCoordinate(out, kBondSpacingAbs, bondSpacingAbs);
    // Converts 16.16 back to degrees: 7864320 is written as 120.
    if (chainAngle) XMLPutDoubleAttribute(out, kChainAngle, *chainAngle / 65536.0);
    if (labelJustification) XMLPutJustificationAttribute(out, kLabelJustification, *labelJustification);
    if (captionJustification) XMLPutJustificationAttribute(out, kCaptionJustification, *captionJustification);
    // The same defaults are left out as in the binary form, but the special codes become words, so
    // they cannot be mistaken for a tiny height.
    if (labelLineHeight && *labelLineHeight != kLineHeightVariable) {
        if (*labelLineHeight == kLineHeightAuto)
            XMLPutAttribute(out, kLabelLineHeight, "auto");
        else
            XMLPutCoordinateAttribute(out, kLabelLineHeight, *labelLineHeight);
    }
    if (captionLineHeight && *captionLineHeight != kLineHeightAuto) {
        if (*captionLineHeight == kLineHeightVariable)
            XMLPutAttribute(out, kCaptionLineHeight, "variable");
        else
            XMLPutCoordinateAttribute(out, kCaptionLineHeight, *captionLineHeight);
    }
    if (printMargins) XMLPutRectangleAttribute(out, kPrintMargins, *printMargins);
    if (hasPrintRecord) XMLPutAttribute(out, kPrintRecord, BytesToHex(printRecord));
    if (fixInPlaceExtent) XMLPutPoint2DAttribute(out, kFixInPlaceExtent, *fixInPlaceExtent);
    if (fixInPlaceGap) XMLPutPoint2DAttribute(out, kFixInPlaceGap, *fixInPlaceGap);
    for (const PLXDocumentProperty& p : properties)
        XMLPutTextAttribute(out, p.tag, ConvertToUTF8(p.value.text, 0));
}

void PLXDocument::XMLWriteContent(std::ostream& out) const {
    if (!colorTable.empty()) colorTable.WriteXML(out);
    if (!fontTable.empty()) {
        // The table is made current before the children are written and stays so until
        // XMLWriteContentAfterChildren. The document must therefore stay alive, and its font table
        // in place, for the whole write.
        PushCurrentFontTable(&fontTable);
        fontTable.WriteXML(out);
    }
}

void PLXDocument::XMLWriteContentAfterChildren(std::ostream& /*out*/) const {
    // The test must be the same as in XMLWriteContent, so that a pop happens only where a table
    // was pushed. The font table must not turn empty or non-empty between the two calls.
    if (!fontTable.empty()) PopCurrentFontTable();
}

void PLXDocument::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    // The lookups run in the same order as in ReadAttribute, and the tags found here have no case
    // in the switch.
    if (std::optional<bool>* flag = PLXDocumentBoolMember(*this, attribTag)) {
        *flag = ParseXMLBool(value);
        return;
    }
    // XML gives lengths in points, so a text of "2" is held as 131072.
    if (std::optional<std::int32_t>* length = PLXDocumentLengthMember(*this, attribTag)) {
        *length = PLXMLScaledInt(PLXMLLeadingNumber(value), 65536);
        return;
    }
    if (IsPLXPropertyTag(attribTag)) {
        properties.push_back({attribTag, PLXString(ConvertFromUTF8(value))});
        return;
    }
    // The two words are matched exactly; any other text is read as a number of points. Label and
    // caption share this, although their writers leave out different defaults.
    auto lineHeight = [&]() -> std::int32_t {
        if (value == "auto") return kLineHeightAuto;
        if (value == "variable") return kLineHeightVariable;
        return PLXMLScaledInt(PLXMLLeadingNumber(value), 65536);
    };
    switch (attribTag) {
    case kCreationProgram:
        creationProgram = PLXString(ConvertFromUTF8(value));
        break;
    case kName:
        name = PLXString(ConvertFromUTF8(value));
        break;
    case kComment:
        comment = PLXString(ConvertFromUTF8(value));
        break;
    case kCartridgeData:
        cartridgeData = PLXMLHexToBytes(value);
        break;
    case kBoundingBox:
        SetBoundingBox(ParseRectangle(value));
        break;
    case kPrintMargins:
        printMargins = ParseRectangle(value);
        break;
    case kFixInPlaceExtent:
        fixInPlaceExtent = ParsePoint2D(value);
        break;
    case kFixInPlaceGap:
        fixInPlaceGap = ParsePoint2D(value);
        break;
    case kWindowPosition:
    case kWindowSize: {
        std::int32_t x = 0, y = 0;
        // The pair is x first. "10 20" is held as 655360 and 1310720, and PointsToFixed clamps
        // values too large for 16.16.
        ParseIntPair(value, x, y);
        (attribTag == kWindowPosition ? windowPosition : windowSize) =
            PLXPoint2D{PointsToFixed(x), PointsToFixed(y)};
        break;
    }
    case kMagnification:
        magnification = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kLabelFont:
        // Font, face, colour and size arrive as separate attributes in no fixed order. Each one
        // sets the has-flag and its own part only, so parts that are not given keep their earlier
        // values.
        hasLabelStyle = true;
        labelStyle.font = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kLabelFace:
        hasLabelStyle = true;
        labelStyle.face = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kLabelColor:
        hasLabelStyle = true;
        labelStyle.color = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kLabelSize:
        hasLabelStyle = true;
        // Points to twentieths: "12" gives 240 and "9.5" gives 190.
        labelStyle.size = PLXMLSaturateUInt16(PLXMLLeadingNumber(value) * 20);
        break;
    case kCaptionFont:
        hasCaptionStyle = true;
        captionStyle.font = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kCaptionFace:
        hasCaptionStyle = true;
        captionStyle.face = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kCaptionColor:
        hasCaptionStyle = true;
        captionStyle.color = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kCaptionSize:
        hasCaptionStyle = true;
        // Caption sizes use the same twentieths as label sizes, so XMLStyle can divide both by 20.
        captionStyle.size = PLXMLSaturateUInt16(PLXMLLeadingNumber(value) * 20);
        break;
    case kBondSpacing:
        // The text holds the spacing itself and the member tenths of it, so "18" gives 180.
        bondSpacing = PLXMLSaturateUInt16(PLXMLLeadingNumber(value) * 10);
        break;
    case kChainAngle:
        // The number is in degrees and becomes 16.16, with a half added before the conversion to
        // an integer.
        chainAngle = PLXMLSaturateInt32(PLXMLLeadingNumber(value) * 65536 + 0.5);
        break;
    case kLabelJustification:
        labelJustification = PLXMLValues::Justification.CodeOf(value);
        break;
    case kCaptionJustification:
        captionJustification = PLXMLValues::Justification.CodeOf(value);
        break;
    case kLabelLineHeight:
        labelLineHeight = lineHeight();
        break;
    case kCaptionLineHeight:
        captionLineHeight = lineHeight();
        break;
    case kPrintRecord: {
        // The text is decoded into a local string first, so a record of the wrong size throws
        // without disturbing the one already held.
        std::string bytes = PLXMLHexToBytes(value);
        if (bytes.size() != kPLXPrintRecordSize)
            throw std::runtime_error("print record must be exactly 120 bytes");
        printRecord = std::move(bytes);
        hasPrintRecord = true;
        break;
    }
    default:
        PLXObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
