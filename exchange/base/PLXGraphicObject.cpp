/*
 * Reads, writes and measures the attributes that drawn objects have in common, in a binary form
 * and in an XML form. Both readers look a tag up in the small tables of switches and lengths
 * first, then among the document properties, then in a switch statement, and hand what is left to
 * PLXObject. Most optional members have a presence bit, set on reading and tested on writing, so
 * that a value that was given is told from a default. Members without such a bit are written only
 * when they differ from their default. Lengths and angles are kept as 16.16 fixed point.
 */
#include "exchange/base/PLXGraphicObject.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "exchange/base/PLXAttributeTags.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {

using namespace plxtag;

// Tags named for this source only; the other tag names used below come from plxtag. The fixed
// 16-bit type lets them serve both as case labels and as tag arguments without a cast.
enum : std::uint16_t {
    kSupersededBy = 0x0013,
    kPosition = 0x0200,
    kPosition3D = 0x0201,
    kZOrder = 0x000A,
    kColor = 0x0301,
    kBgColor = 0x0302,
    kVisible = 0x0011,
    kRepresentsProperty = 0x000E,
    kIgnoreWarnings = 0x000F,
    kWarning = 0x0010,
    kLineType = 0x0A01,
    kFillType = 0x0A37,
};

// The display switches: tag, presence bit, member; in the binary writing order.
struct Switch {
    // FindSwitch matches on this value, so a tag may occur in one row only; a second row with it
    // would never be found on reading.
    std::uint16_t tag;
    std::uint32_t bit;
    // A pointer to member lets one loop or one lookup serve every switch; it is applied to the
    // object at hand with this->*.
    bool PLXGraphicObject::*member;
};
// kXMLSwitchOrder refers to these rows by index, so inserting or moving a row means changing that
// list too. Rows 9 to 11, the carbon label and hydrogen switches, come last here but straight
// after row 1 in XML. A row left out of that list would be read from XML but not written to it.
constexpr Switch kSwitches[] = {
    {0x080D, PLXGraphicObject::kHasFractionalWidths, &PLXGraphicObject::fractionalWidths},
    {0x0708, PLXGraphicObject::kHasInterpretChemically, &PLXGraphicObject::interpretChemically},
    {0x043A, PLXGraphicObject::kHasShowAtomQuery, &PLXGraphicObject::showAtomQuery},
    {0x043B, PLXGraphicObject::kHasShowAtomStereo, &PLXGraphicObject::showAtomStereo},
    {0x0445, PLXGraphicObject::kHasShowAtomEnhancedStereo, &PLXGraphicObject::showAtomEnhancedStereo},
    {0x043C, PLXGraphicObject::kHasShowAtomNumber, &PLXGraphicObject::showAtomNumber},
    {0x060C, PLXGraphicObject::kHasShowBondQuery, &PLXGraphicObject::showBondQuery},
    {0x060F, PLXGraphicObject::kHasShowBondRxn, &PLXGraphicObject::showBondRxn},
    {0x060D, PLXGraphicObject::kHasShowBondStereo, &PLXGraphicObject::showBondStereo},
    {0x0442, PLXGraphicObject::kHasShowTerminalCarbonLabels, &PLXGraphicObject::showTerminalCarbonLabels},
    {0x0443, PLXGraphicObject::kHasShowNonTerminalCarbonLabels,
     &PLXGraphicObject::showNonTerminalCarbonLabels},
    {0x0444, PLXGraphicObject::kHasHideImplicitHydrogens, &PLXGraphicObject::hideImplicitHydrogens},
};
// The XML writing order of the switches (indexes into kSwitches).
constexpr int kXMLSwitchOrder[] = {0, 1, 9, 10, 11, 2, 3, 4, 5, 6, 7, 8};

// Returns a pointer into the constant table, or null when the tag is not a switch, which sends the
// caller on to its next kind of attribute.
const Switch* FindSwitch(std::uint16_t tag) {
    for (const Switch& s : kSwitches)
        if (s.tag == tag) return &s;
    return nullptr;
}

// The 16.16 lengths: tag, presence bit, member.
struct Length {
    std::uint16_t tag;
    std::uint32_t bit;
    // Holds the value times 65536, so 1.5 is kept as 98304.
    std::int32_t PLXGraphicObject::*member;
};
// Both writers loop over this table, so its row order is the order in which these lengths appear
// in the output.
constexpr Length kLengths[] = {
    {kHashSpacing, PLXGraphicObject::kHasHashSpacing, &PLXGraphicObject::hashSpacing},
    {kMarginWidth, PLXGraphicObject::kHasMarginWidth, &PLXGraphicObject::marginWidth},
    {kLineWidth, PLXGraphicObject::kHasLineWidth, &PLXGraphicObject::lineWidth},
    {kBoldWidth, PLXGraphicObject::kHasBoldWidth, &PLXGraphicObject::boldWidth},
    {kBondLength, PLXGraphicObject::kHasBondLength, &PLXGraphicObject::bondLength},
};

// Finds the row for a length tag, including the absolute bond spacing, which is not in the table.
// Null means that the tag is not a length.
const Length* FindLength(std::uint16_t tag) {
    for (const Length& l : kLengths)
        if (l.tag == tag) return &l;
    if (tag == kBondSpacingAbs) {
        // Kept apart from kLengths because both writers put this value out by themselves, after
        // kBondSpacing. As a row of the table it would be written twice. Being static, it outlives
        // the call, so its address can be returned.
        static constexpr Length abs{kBondSpacingAbs, PLXGraphicObject::kHasBondSpacingAbs,
                                    &PLXGraphicObject::bondSpacingAbs};
        return &abs;
    }
    return nullptr;
}

// Turns a 16.16 height into twentieths, rounded to the nearest: 12.0 is 786432, and 786432 * 20 /
// 65536 gives 240. The special heights for "auto" and "variable" are not lengths, so callers deal
// with them before coming here.
std::uint16_t LineHeightTwentieths(std::int32_t value) {
    return PLXMLSaturateUInt16(std::floor(value * 20.0 / 65536.0 + 0.5));
}

std::int32_t LineHeightFromTwentieths(std::uint32_t v) {
    // The two special values are passed through unscaled; multiplied like a length they would no
    // longer be recognised by the writers. Other values go the opposite way to
    // LineHeightTwentieths: 240 becomes 240 * 65536 / 20 = 786432, which is 12.0.
    if (v == kLineHeightVariable || v == kLineHeightAuto) return static_cast<std::int32_t>(v);
    return static_cast<std::int32_t>(v << 16) / 20;
}

void XMLStyle(std::ostream& out, const PLXFontStyle& style, std::uint16_t fontTag, std::uint16_t sizeTag,
              std::uint16_t faceTag, std::uint16_t colorTag) {
    // A font of 0xFFFF means that none is set. The 16-bit values are written as signed numbers, so
    // 0xFFFE appears as -2; the XML reader narrows to 16 unsigned bits, which restores it.
    if (style.font != 0xFFFF) XMLPutIntAttribute(out, fontTag, static_cast<std::int16_t>(style.font));
    // Sizes are kept in twentieths, so 240 is written as 12. Zero counts as not set.
    if (style.size != 0) XMLPutDoubleAttribute(out, sizeTag, style.size / 20.0);
    if (style.face != 0) XMLPutIntAttribute(out, faceTag, static_cast<std::int16_t>(style.face));
    // Color 3 is left out just like the unset value 0xFFFF, so neither can be told from the other
    // in the XML.
    if (style.color != 0xFFFF && style.color != 3)
        XMLPutIntAttribute(out, colorTag, static_cast<std::int16_t>(style.color));
}

} // namespace

// Takes one attribute of the given length from the source. The length decides how a value is read,
// since several attributes come in more than one width, and each branch has to use up exactly that
// many bytes for the next attribute to start in the right place.
void PLXGraphicObject::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    auto expect = [&](std::uint32_t wanted) {
        // Called before the first byte is taken, so an attribute of the wrong size leaves its
        // member and presence bit untouched.
        if (length != wanted) throw invalid_plx_error(id, GetTag(), attribTag);
    };
    if (const Switch* s = FindSwitch(attribTag)) {
        // An attribute with no data means true: its mere presence turns the switch on. The length
        // test comes first so that nothing is read in that case.
        this->*(s->member) = length == 0 || source.GetUnsigned(length) != 0;
        // Set for false as well, so that a switch explicitly turned off is written out again and
        // not mistaken for one that was never given.
        Set(s->bit);
        return;
    }
    if (const Length* l = FindLength(attribTag)) {
        this->*(l->member) = static_cast<std::int32_t>(source.GetUnsigned(length));
        Set(l->bit);
        return;
    }
    if (IsPLXPropertyTag(attribTag)) {
        PLXDocumentProperty property;
        property.tag = attribTag;
        property.value.Read(source, length);
        // Appended without a search for the same tag, so repeated properties are kept, in the
        // order in which they arrive.
        properties.push_back(std::move(property));
        return;
    }
    switch (attribTag) {
    case kSupersededBy:
        supersededBy = source.GetUnsigned(length);
        break;
    case kPosition:
        expect(8);
        // The flat point is stored with y before x, while the 3D point below is stored as x, y, z.
        // Swapping the two reads would exchange the coordinates without any error.
        position.y = static_cast<std::int32_t>(source.GetUINT32());
        position.x = static_cast<std::int32_t>(source.GetUINT32());
        Set(kHasPosition);
        break;
    case kPosition3D:
        expect(12);
        position3D.x = static_cast<std::int32_t>(source.GetUINT32());
        position3D.y = static_cast<std::int32_t>(source.GetUINT32());
        position3D.z = static_cast<std::int32_t>(source.GetUINT32());
        Set(kHasPosition3D);
        break;
    case kBoundingBox:
        expect(16);
        boundingBox.top = static_cast<std::int32_t>(source.GetUINT32());
        boundingBox.left = static_cast<std::int32_t>(source.GetUINT32());
        boundingBox.bottom = static_cast<std::int32_t>(source.GetUINT32());
        boundingBox.right = static_cast<std::int32_t>(source.GetUINT32());
        Set(kHasBoundingBox);
        break;
    case kZOrder:
        zOrder = static_cast<std::uint16_t>(source.GetUnsigned(length));
        Set(kHasZOrder);
        break;
    case kColor:
        color = static_cast<std::uint16_t>(source.GetUnsigned(length));
        Set(kHasColor);
        break;
    case kBgColor:
        bgColor = static_cast<std::uint16_t>(source.GetUnsigned(length));
        Set(kHasBgColor);
        break;
    case kVisible:
        // Here an empty attribute means false, the reverse of the switches above. There is no
        // presence bit, as only a hidden object is written out.
        visible = length != 0 && source.GetSigned(length) != 0;
        break;
    case kRepresentsProperty:
        // The data is a row of 6-byte entries, a 4-byte object ID and a 2-byte tag. A length of 18
        // gives three entries and 0 gives none; one that is not a multiple of 6 is refused before
        // anything is read.
        if (length % 6 != 0) throw invalid_plx_error(id, GetTag(), attribTag);
        for (std::uint32_t i = 0; i < length / 6; ++i) {
            PLXRepresentEntry entry;
            entry.objectID = source.GetUINT32();
            entry.attribTag = source.GetUINT16();
            represents.push_back(entry);
        }
        break;
    case kIgnoreWarnings:
        ignoreWarnings = length == 0 || source.GetUnsigned(length) != 0;
        break;
    case kWarning:
        warning.Read(source, length);
        break;
    case kLabelStyle:
    case kCaptionStyle: {
        expect(8);
        // Label and caption styles have the same layout, so one branch fills either through a
        // reference. The stored order is font, face, size, color.
        PLXFontStyle& style = attribTag == kLabelStyle ? labelStyle : captionStyle;
        style.font = source.GetUINT16();
        style.face = source.GetUINT16();
        style.size = source.GetUINT16();
        style.color = source.GetUINT16();
        Set(attribTag == kLabelStyle ? kHasLabelStyle : kHasCaptionStyle);
        break;
    }
    case kBondSpacing:
        bondSpacing = static_cast<std::uint16_t>(source.GetUnsigned(length));
        Set(kHasBondSpacing);
        break;
    case kChainAngle: {
        std::uint32_t v = source.GetUnsigned(length);
        // The two-byte form counts tenths of a degree: 1200 becomes 1200 * 65536 / 10 = 7864320,
        // which is 120 degrees in 16.16. Other widths already hold the 16.16 value.
        chainAngle = static_cast<std::int32_t>(length == 2 ? (v << 16) / 10 : v); // tenths of a degree
        Set(kHasChainAngle);
        break;
    }
    case kLabelJustification:
        labelJustification = source.GetSigned(length);
        Set(kHasLabelJustification);
        break;
    case kCaptionJustification:
        captionJustification = source.GetSigned(length);
        Set(kHasCaptionJustification);
        break;
    case kLabelLineHeight:
    case kCaptionLineHeight: {
        std::uint32_t v = source.GetUnsigned(length);
        // The width tells the unit: two bytes are twentieths or a special value, other widths are
        // taken as they stand.
        std::int32_t h = length == 2 ? LineHeightFromTwentieths(v) : static_cast<std::int32_t>(v);
        if (attribTag == kLabelLineHeight) {
            labelLineHeight = h;
            Set(kHasLabelLineHeight);
        } else {
            captionLineHeight = h;
            Set(kHasCaptionLineHeight);
        }
        break;
    }
    case kLineType:
        // Neither this nor the fill type has a presence bit; zero stands for the default and is
        // not written.
        lineType = source.GetUnsigned(length);
        break;
    case kFillType:
        fillType = source.GetUnsigned(length);
        break;
    default:
        PLXObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXGraphicObject::WriteAttributes(PLXDataSink& sink) const {
    // The base attributes go first, ahead of those of this class, in both the binary and the XML
    // form.
    PLXObject::WriteAttributes(sink);
    if (supersededBy != 0) sink.PutUINT32Attribute(kSupersededBy, supersededBy);
    if (Has(kHasPosition)) sink.PutPoint2DAttribute(kPosition, position);
    if (Has(kHasPosition3D)) sink.PutPoint3DAttribute(kPosition3D, position3D);
    if (Has(kHasBoundingBox)) sink.PutRectangleAttribute(kBoundingBox, boundingBox);
    if (Has(kHasZOrder)) sink.PutUINT16Attribute(kZOrder, zOrder);
    if (Has(kHasColor)) sink.PutUINT16Attribute(kColor, color);
    if (Has(kHasBgColor)) sink.PutUINT16Attribute(kBgColor, bgColor);
    if (!visible) sink.PutUINT8Attribute(kVisible, 0);
    if (!represents.empty()) {
        // The size is announced before the data, so it must match the loop below exactly: two
        // entries make 12 bytes, each put as 4 and then 2.
        sink.PutAttributeHeader(kRepresentsProperty, 6 * std::uint64_t(represents.size()));
        for (const PLXRepresentEntry& e : represents) {
            sink.PutUINT32(e.objectID);
            sink.PutUINT16(e.attribTag);
        }
    }
    sink.PutPropertyList(properties);
    // Written without a value, which ReadAttribute takes as true; false is the default and is left
    // out.
    if (ignoreWarnings) sink.PutFlagAttribute(kIgnoreWarnings);
    if (!warning.empty()) sink.PutStyledStringAttribute(kWarning, warning);
    for (const Switch& s : kSwitches)
        if (Has(s.bit)) sink.PutUINT8Attribute(s.tag, this->*(s.member) ? 1 : 0);
    // The binary form goes by the font here and not by the presence bit: a style whose font is
    // 0xFFFF is not written, even if its size or color was set.
    if (labelStyle.font != 0xFFFF) sink.PutFontStyleAttribute(kLabelStyle, labelStyle);
    if (captionStyle.font != 0xFFFF) sink.PutFontStyleAttribute(kCaptionStyle, captionStyle);
    for (const Length& l : kLengths)
        if (Has(l.bit)) sink.PutUINT32Attribute(l.tag, static_cast<std::uint32_t>(this->*(l.member)));
    if (Has(kHasBondSpacing)) sink.PutUINT16Attribute(kBondSpacing, bondSpacing);
    if (Has(kHasBondSpacingAbs))
        sink.PutUINT32Attribute(kBondSpacingAbs, static_cast<std::uint32_t>(bondSpacingAbs));
    if (Has(kHasChainAngle)) sink.PutUINT32Attribute(kChainAngle, static_cast<std::uint32_t>(chainAngle));
    if (Has(kHasLabelJustification))
        sink.PutUINT8Attribute(kLabelJustification, static_cast<std::uint8_t>(labelJustification));
    if (Has(kHasCaptionJustification))
        sink.PutUINT8Attribute(kCaptionJustification, static_cast<std::uint8_t>(captionJustification));
    // The two line heights leave out different values: labels omit the variable height, captions
    // omit the automatic one. A special height that is written takes a small code, 1 for automatic
    // and 0 for variable; real heights go out in twentieths.
    if (Has(kHasLabelLineHeight) && labelLineHeight != kLineHeightVariable)
        sink.PutUINT16Attribute(kLabelLineHeight, labelLineHeight == kLineHeightAuto
                                                      ? std::uint16_t(1)
                                                      : LineHeightTwentieths(labelLineHeight));
    if (Has(kHasCaptionLineHeight) && captionLineHeight != kLineHeightAuto)
        sink.PutUINT16Attribute(kCaptionLineHeight, captionLineHeight == kLineHeightVariable
                                                        ? std::uint16_t(0)
                                                        : LineHeightTwentieths(captionLineHeight));
    if (lineType != 0) sink.PutUINT16Attribute(kLineType, static_cast<std::uint16_t>(lineType));
    if (fillType != 0) sink.PutUINT16Attribute(kFillType, static_cast<std::uint16_t>(fillType));
}

// Follows the binary writer closely but not exactly: the switches have their own order, the
// properties come last, and the represented attributes are left to XMLWriteContent.
void PLXGraphicObject::XMLWriteAttributes(std::ostream& out) const {
    PLXObject::XMLWriteAttributes(out);
    if (supersededBy != 0) XMLPutIntAttribute(out, kSupersededBy, supersededBy);
    if (Has(kHasPosition)) XMLPutPoint2DAttribute(out, kPosition, position);
    if (Has(kHasPosition3D)) XMLPutPoint3DAttribute(out, kPosition3D, position3D);
    if (Has(kHasBoundingBox)) XMLPutRectangleAttribute(out, kBoundingBox, boundingBox);
    if (Has(kHasZOrder)) XMLPutIntAttribute(out, kZOrder, zOrder);
    if (Has(kHasColor)) XMLPutIntAttribute(out, kColor, color);
    if (Has(kHasBgColor)) XMLPutIntAttribute(out, kBgColor, bgColor);
    if (!visible) XMLPutBoolAttribute(out, kVisible, false);
    if (ignoreWarnings) XMLPutBoolAttribute(out, kIgnoreWarnings, true);
    // Only the text of the warning is written; an XML attribute has no place for its styles.
    if (!warning.empty()) XMLPutTextAttribute(out, kWarning, ConvertToUTF8(warning.text, 0));
    for (int i : kXMLSwitchOrder) {
        const Switch& s = kSwitches[i];
        if (Has(s.bit)) XMLPutBoolAttribute(out, s.tag, this->*(s.member));
    }
    // Tested by the presence bit, unlike the binary form, so a style with a size but no font still
    // has its size written.
    if (Has(kHasLabelStyle)) XMLStyle(out, labelStyle, kLabelFont, kLabelSize, kLabelFace, kLabelColor);
    if (Has(kHasCaptionStyle))
        XMLStyle(out, captionStyle, kCaptionFont, kCaptionSize, kCaptionFace, kCaptionColor);
    for (const Length& l : kLengths)
        if (Has(l.bit)) XMLPutCoordinateAttribute(out, l.tag, this->*(l.member));
    // Kept in tenths, so 180 is written as 18. XMLReadAttribute multiplies by 10 again.
    if (Has(kHasBondSpacing)) XMLPutDoubleAttribute(out, kBondSpacing, bondSpacing / 10.0);
    if (Has(kHasBondSpacingAbs)) XMLPutCoordinateAttribute(out, kBondSpacingAbs, bondSpacingAbs);
    if (Has(kHasChainAngle)) XMLPutDoubleAttribute(out, kChainAngle, chainAngle / 65536.0);
    if (Has(kHasLabelJustification))
        XMLPutJustificationAttribute(out, kLabelJustification, labelJustification);
    if (Has(kHasCaptionJustification))
        XMLPutJustificationAttribute(out, kCaptionJustification, captionJustification);
    if (Has(kHasLabelLineHeight) && labelLineHeight != kLineHeightVariable) {
        if (labelLineHeight == kLineHeightAuto)
            XMLPutAttribute(out, kLabelLineHeight, "auto");
        else
            XMLPutCoordinateAttribute(out, kLabelLineHeight, labelLineHeight);
    }
    if (Has(kHasCaptionLineHeight) && captionLineHeight != kLineHeightAuto) {
        if (captionLineHeight == kLineHeightVariable)
            XMLPutAttribute(out, kCaptionLineHeight, "variable");
        else
            XMLPutCoordinateAttribute(out, kCaptionLineHeight, captionLineHeight);
    }
    // The line type is a set of flags and may yield several names, while the fill type is a single
    // code; hence the two different calls.
    if (lineType != 0) XMLPutFlagsAttribute(out, kLineType, PLXMLValues::LineType, lineType);
    if (fillType != 0)
        XMLPutEnumAttribute(out, kFillType, PLXMLValues::FillType, static_cast<std::int32_t>(fillType));
    for (const PLXDocumentProperty& p : properties)
        XMLPutTextAttribute(out, p.tag, ConvertToUTF8(p.value.text, 0));
}

// An object may represent several attributes, and an XML element cannot repeat an attribute name,
// so the entries are written as content, one call for each.
void PLXGraphicObject::XMLWriteContent(std::ostream& out) const {
    for (const PLXRepresentEntry& e : represents)
        XMLPutRepresent(out, e.attribTag, e.objectID);
}

// Gives the smallest rectangle around this object's own extent and the one PLXObject reports. The
// object's own box wins over its position, which counts as a rectangle of no size. The result is
// null when neither side has anything, so callers must test it.
std::unique_ptr<PLXRect> PLXGraphicObject::BoundingBox() const {
    std::unique_ptr<PLXRect> start;
    if (Has(kHasBoundingBox))
        start = std::make_unique<PLXRect>(boundingBox);
    else if (Has(kHasPosition))
        start = std::make_unique<PLXRect>(PLXRect{position.y, position.x, position.y, position.x});
    std::unique_ptr<PLXRect> inner = PLXObject::BoundingBox();
    if (!inner) return start;
    if (!start) return inner;
    // Smaller is further up, so the top takes the minimum and the bottom the maximum. With top 10
    // and bottom 20 here and 5 and 12 inside, the result runs from 5 to 20.
    start->top = std::min(start->top, inner->top);
    start->left = std::min(start->left, inner->left);
    start->bottom = std::max(start->bottom, inner->bottom);
    start->right = std::max(start->right, inner->right);
    return start;
}

// The XML counterpart of ReadAttribute, with the same order of lookups. It converts the written
// units back to the stored ones and sets the same presence bits.
void PLXGraphicObject::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (const Switch* s = FindSwitch(attribTag)) {
        this->*(s->member) = ParseXMLBool(value);
        Set(s->bit);
        return;
    }
    if (const Length* l = FindLength(attribTag)) {
        this->*(l->member) = PLXMLScaledInt(PLXMLLeadingNumber(value), 65536);
        Set(l->bit);
        return;
    }
    if (IsPLXPropertyTag(attribTag)) {
        properties.push_back({attribTag, PLXString(ConvertFromUTF8(value))});
        return;
    }
    // Narrowing to 16 bits is what brings back values written as negative numbers, such as -2 for
    // 0xFFFE.
    auto u16 = [&] { return static_cast<std::uint16_t>(PLXMLLeadingInt(value)); };
    // Recognises the two words before trying a number. Both words are accepted for labels and
    // captions alike, although each writer branch puts out only one of them.
    auto lineHeight = [&]() -> std::int32_t {
        if (value == "auto") return kLineHeightAuto;
        if (value == "variable") return kLineHeightVariable;
        return PLXMLScaledInt(PLXMLLeadingNumber(value), 65536);
    };
    switch (attribTag) {
    case kSupersededBy:
        supersededBy = PLXMLLeadingID(value);
        break;
    case kPosition:
        position = ParsePoint2D(value);
        Set(kHasPosition);
        break;
    case kPosition3D:
        position3D = ParsePoint3D(value);
        Set(kHasPosition3D);
        break;
    case kBoundingBox:
        boundingBox = ParseRectangle(value);
        Set(kHasBoundingBox);
        break;
    case kZOrder:
        zOrder = u16();
        Set(kHasZOrder);
        break;
    case kColor:
        color = u16();
        Set(kHasColor);
        break;
    case kBgColor:
        bgColor = u16();
        Set(kHasBgColor);
        break;
    case kVisible:
        visible = ParseXMLBool(value);
        break;
    case kIgnoreWarnings:
        ignoreWarnings = ParseXMLBool(value);
        break;
    case kWarning:
        warning = PLXString(ConvertFromUTF8(value));
        break;
    case kLabelFont:
        // A style arrives as up to four separate attributes. Any one of them sets the presence
        // bit, and the parts that are not given keep the values they had.
        labelStyle.font = u16();
        Set(kHasLabelStyle);
        break;
    case kLabelFace:
        labelStyle.face = u16();
        Set(kHasLabelStyle);
        break;
    case kLabelColor:
        labelStyle.color = u16();
        Set(kHasLabelStyle);
        break;
    case kLabelSize:
        // Points to twentieths: 12 becomes 240, the unit XMLStyle divides by 20 again.
        labelStyle.size = PLXMLSaturateUInt16(PLXMLLeadingNumber(value) * 20);
        Set(kHasLabelStyle);
        break;
    case kCaptionFont:
        captionStyle.font = u16();
        Set(kHasCaptionStyle);
        break;
    case kCaptionFace:
        captionStyle.face = u16();
        Set(kHasCaptionStyle);
        break;
    case kCaptionColor:
        captionStyle.color = u16();
        Set(kHasCaptionStyle);
        break;
    case kCaptionSize:
        captionStyle.size = PLXMLSaturateUInt16(PLXMLLeadingNumber(value) * 20);
        Set(kHasCaptionStyle);
        break;
    case kBondSpacing:
        bondSpacing = PLXMLSaturateUInt16(PLXMLLeadingNumber(value) * 10);
        Set(kHasBondSpacing);
        break;
    case kChainAngle:
        // Degrees to 16.16, with a half added before the conversion to an integer: 120 gives
        // 7864320.5 going in.
        chainAngle = PLXMLSaturateInt32(PLXMLLeadingNumber(value) * 65536 + 0.5);
        Set(kHasChainAngle);
        break;
    case kLabelJustification:
        labelJustification = PLXMLValues::Justification.CodeOf(value);
        Set(kHasLabelJustification);
        break;
    case kCaptionJustification:
        captionJustification = PLXMLValues::Justification.CodeOf(value);
        Set(kHasCaptionJustification);
        break;
    case kLabelLineHeight:
        labelLineHeight = lineHeight();
        Set(kHasLabelLineHeight);
        break;
    case kCaptionLineHeight:
        captionLineHeight = lineHeight();
        Set(kHasCaptionLineHeight);
        break;
    case kLineType:
        // The names are turned back into a set of flags here, while the fill type below is looked
        // up as one code.
        lineType = static_cast<std::uint32_t>(PLXMLValues::LineType.FlagsOf(value));
        break;
    case kFillType:
        fillType = static_cast<std::uint32_t>(PLXMLValues::FillType.CodeOf(value));
        break;
    default:
        // Tags without a case above go to the base class. That includes kRepresentsProperty, which
        // the XML writer puts out as content and not as an attribute.
        PLXObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
