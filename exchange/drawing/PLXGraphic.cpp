/*
 * Moves a shape's attributes between members, binary data and XML by means of tables that pair a
 * tag with a pointer to the member it fills. Reading looks the tag up in the key points, the coded
 * values and the sizes, then tries the angular size, and hands what remains to PLXGraphicObject.
 * Both writers let the base class go first, walk the same order list and ask one shared test
 * whether a tag is due, so the two forms contain the same set of shape attributes. A new attribute
 * needs a table row, a place in the order list and, if its condition is special, a case in that
 * test.
 */
#include "exchange/drawing/PLXGraphic.h"

#include <ostream>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

enum : std::uint16_t {
    kGraphicType = 0x0A00,
    kArrowType = 0x0A02,
    kRectangleType = 0x0A03,
    kOvalType = 0x0A04,
    kOrbitalType = 0x0A05,
    kBracketType = 0x0A06,
    kSymbolType = 0x0A07,
    kFrameType = 0x0A3D,
    kHeadSize = 0x0A20,
    kAngularSize = 0x0A21,
    kCornerRadius = 0x0A3C,
    kFadePercent = 0x0303,
    kLipSize = 0x0A22,
    kBracketUsage = 0x0A24,
    kPolymerRepeatPattern = 0x0A25,
    kPolymerFlipType = 0x0A26,
    kHead3D = 0x0207,
    kTail3D = 0x0208,
    kShadowSize = 0x0A32,
    kCenter3D = 0x020D,
    kMajorAxisEnd3D = 0x020E,
    kMinorAxisEnd3D = 0x020F,
};

// The 3D key points: tag, point and presence flag.
struct KeyPoint {
    std::uint16_t tag;
    // Pointers to members let one row serve every graphic: g.*(k->point) picks the field in the
    // object at hand.
    PLXPoint3D PLXGraphic::*point;
    // Presence is kept apart from the point because (0, 0, 0) is a valid position and must still
    // be written.
    bool PLXGraphic::*present;
};
constexpr KeyPoint kKeyPoints[] = {
    {kHead3D, &PLXGraphic::head3D, &PLXGraphic::hasHead3D},
    {kTail3D, &PLXGraphic::tail3D, &PLXGraphic::hasTail3D},
    {kCenter3D, &PLXGraphic::center3D, &PLXGraphic::hasCenter3D},
    {kMajorAxisEnd3D, &PLXGraphic::majorAxisEnd3D, &PLXGraphic::hasMajorAxisEnd3D},
    {kMinorAxisEnd3D, &PLXGraphic::minorAxisEnd3D, &PLXGraphic::hasMinorAxisEnd3D},
};

const KeyPoint* FindKeyPoint(std::uint16_t tag) {
    for (const KeyPoint& k : kKeyPoints)
        if (k.tag == tag) return &k;
    return nullptr;
}

// The codes named by a value table in the single form.
struct Coded {
    std::uint16_t tag;
    std::uint32_t PLXGraphic::*member;
    const PLXMLValueTable* table;
    // True when the value is a set of bits that XML spells with flag names, false when it is one
    // code with one name.
    bool flags;
};
// Each row ties a tag to its member and to the table of its XML names. The binary paths use only
// the member, the XML paths use the whole row.
const Coded kCoded[] = {
    {kGraphicType, &PLXGraphic::graphicType, &PLXMLValues::GraphicType, false},
    {kArrowType, &PLXGraphic::arrowType, &PLXMLValues::ArrowType, false},
    {kRectangleType, &PLXGraphic::rectangleType, &PLXMLValues::RectangleType, true},
    {kOvalType, &PLXGraphic::ovalType, &PLXMLValues::OvalType, true},
    {kOrbitalType, &PLXGraphic::orbitalType, &PLXMLValues::OrbitalType, false},
    {kBracketType, &PLXGraphic::bracketType, &PLXMLValues::BracketType, false},
    {kSymbolType, &PLXGraphic::symbolType, &PLXMLValues::SymbolType, false},
    {kFrameType, &PLXGraphic::frameType, &PLXMLValues::FrameType, true},
    {kBracketUsage, &PLXGraphic::bracketUsage, &PLXMLValues::BracketUsage, false},
    {kPolymerRepeatPattern, &PLXGraphic::polymerRepeatPattern, &PLXMLValues::PolymerRepeatPattern, false},
    {kPolymerFlipType, &PLXGraphic::polymerFlipType, &PLXMLValues::PolymerFlipType, false},
};

// For use after the other kinds of tag have been ruled out; a tag that may be unlisted goes
// through FindCoded, which can answer null.
const Coded& CodedOf(std::uint16_t tag) {
    for (const Coded& c : kCoded)
        if (c.tag == tag) return c;
    return kCoded[0]; // not reached: callers ask only for listed tags
}

const Coded* FindCoded(std::uint16_t tag) {
    for (const Coded& c : kCoded)
        if (c.tag == tag) return &c;
    return nullptr;
}

// The 16-bit sizes, written when non-zero (the fade percent when not 1000).
struct Size {
    std::uint16_t tag;
    std::uint16_t PLXGraphic::*member;
};
// The angular size has no row here because it is signed and is shown in degrees in XML.
constexpr Size kSizes[] = {
    {kHeadSize, &PLXGraphic::headSize},       {kCornerRadius, &PLXGraphic::cornerRadius},
    {kFadePercent, &PLXGraphic::fadePercent}, {kLipSize, &PLXGraphic::lipSize},
    {kShadowSize, &PLXGraphic::shadowSize},
};

const Size* FindSize(std::uint16_t tag) {
    for (const Size& s : kSizes)
        if (s.tag == tag) return &s;
    return nullptr;
}

// The attributes in their writing order (the same in both forms).
constexpr std::uint16_t kOrder[] = {
    kGraphicType,     kArrowType,      kRectangleType, kOvalType,     kOrbitalType,
    kBracketType,     kSymbolType,     kFrameType,     kHeadSize,     kAngularSize,
    kCornerRadius,    kFadePercent,    kLipSize,       kBracketUsage, kPolymerRepeatPattern,
    kPolymerFlipType, kHead3D,         kTail3D,        kShadowSize,   kCenter3D,
    kMajorAxisEnd3D,  kMinorAxisEnd3D,
};

} // namespace

// Whether the graphic writes the attribute of `tag` at all.
static bool Writes(const PLXGraphic& g, std::uint16_t tag) {
    // The cases come before the table lookups since they override the general rule that a value is
    // written when it is not zero. A rectangle, for example, writes its rectangle type even when
    // that is 0, and a line never writes one even if the member is set.
    switch (tag) {
    case kGraphicType:
        return true;
    case kRectangleType:
        return g.graphicType == PLXGraphic::kRectangle;
    case kOvalType:
        // Orbitals write the oval flags as well as their own orbital type.
        return g.graphicType == PLXGraphic::kOval || g.graphicType == PLXGraphic::kOrbital;
    case kOrbitalType:
        return g.graphicType == PLXGraphic::kOrbital;
    case kBracketType:
        return g.graphicType == PLXGraphic::kBracket;
    case kSymbolType:
        return g.graphicType == PLXGraphic::kSymbol;
    case kAngularSize:
        // This tag is in none of the tables, so it has to be settled before CodedOf is reached
        // below.
        return g.angularSize != 0;
    case kFadePercent:
        // The default is 1000, not 0, so a fade of 0 is written and 1000 is left out.
        return g.fadePercent != 1000;
    default:
        break;
    }
    // A key point depends on its presence flag and not on its coordinates.
    if (const KeyPoint* k = FindKeyPoint(tag)) return g.*(k->present);
    if (const Size* s = FindSize(tag)) return g.*(s->member) != 0;
    // What is left here is arrow type, frame type, bracket usage and the two polymer codes, each
    // written when not zero.
    return g.*(CodedOf(tag).member) != 0;
}

void PLXGraphic::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    if (const KeyPoint* k = FindKeyPoint(attribTag)) {
        // Three 32-bit coordinates make 12 bytes; any other length is rejected before the source
        // is touched.
        if (length != 12) throw invalid_plx_error(id, GetTag(), attribTag);
        PLXPoint3D& p = this->*(k->point);
        // The order in the data is x, y, z, and the casts turn the unsigned words back into signed
        // coordinates.
        p.x = static_cast<std::int32_t>(source.GetUINT32());
        p.y = static_cast<std::int32_t>(source.GetUINT32());
        p.z = static_cast<std::int32_t>(source.GetUINT32());
        // Without this the point would be held but skipped by both writers.
        this->*(k->present) = true;
    } else if (const Coded* c = FindCoded(attribTag)) {
        // The attribute's own length sets the width read, so codes stored in one byte and in two
        // share this path.
        this->*(c->member) = source.GetUnsigned(length);
    } else if (const Size* s = FindSize(attribTag)) {
        this->*(s->member) = static_cast<std::uint16_t>(source.GetUnsigned(length));
    } else if (attribTag == kAngularSize) {
        // The cast restores the sign lost in writing: -450 is written as 65086 and becomes -450
        // again.
        angularSize = static_cast<std::int16_t>(source.GetUnsigned(length));
    } else {
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
    }
}

void PLXGraphic::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    // The list fixes the order of the output, whatever order the attributes were read in.
    for (std::uint16_t tag : kOrder) {
        if (!Writes(*this, tag)) continue;
        // The tests run from the special kinds to the coded values, so CodedOf is asked only for
        // tags it lists. Bracket usage and the two polymer codes take one byte, the other codes
        // two.
        if (const KeyPoint* k = FindKeyPoint(tag))
            sink.PutPoint3DAttribute(tag, this->*(k->point));
        else if (const Size* s = FindSize(tag))
            sink.PutUINT16Attribute(tag, this->*(s->member));
        else if (tag == kAngularSize)
            sink.PutUINT16Attribute(tag, static_cast<std::uint16_t>(angularSize));
        else if (tag == kBracketUsage || tag == kPolymerRepeatPattern || tag == kPolymerFlipType)
            sink.PutUINT8Attribute(tag, static_cast<std::uint8_t>(this->*(CodedOf(tag).member)));
        else
            sink.PutUINT16Attribute(tag, static_cast<std::uint16_t>(this->*(CodedOf(tag).member)));
    }
}

std::string PLXGraphic::XMLElementName() const {
    return "graphic";
}

void PLXGraphic::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    for (std::uint16_t tag : kOrder) {
        if (!Writes(*this, tag)) continue;
        if (const KeyPoint* k = FindKeyPoint(tag)) {
            XMLPutPoint3DAttribute(out, tag, this->*(k->point));
        } else if (const Size* s = FindSize(tag)) {
            XMLPutIntAttribute(out, tag, this->*(s->member));
        } else if (tag == kAngularSize) {
            // Tenths of a degree become degrees: 125 is written as 12.5.
            XMLPutDoubleAttribute(out, tag, angularSize / 10.0);
        } else {
            // Key points, sizes and the angular size are dealt with above, so the tag is sure to
            // have a row here.
            const Coded& c = CodedOf(tag);
            if (c.flags)
                XMLPutFlagsAttribute(out, tag, *c.table, this->*(c.member));
            else
                XMLPutEnumAttribute(out, tag, *c.table, static_cast<std::int32_t>(this->*(c.member)));
        }
    }
}

std::unique_ptr<PLXObject> PLXGraphic::Clone() const {
    return std::make_unique<PLXGraphic>(*this);
}

void PLXGraphic::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (const KeyPoint* k = FindKeyPoint(attribTag)) {
        this->*(k->point) = ParsePoint3D(value);
        // Set here too, so that a point read from XML is written again by either form.
        this->*(k->present) = true;
    } else if (const Coded* c = FindCoded(attribTag)) {
        // The same flag column that chose the spelling in XMLWriteAttributes chooses the parser,
        // which keeps names and bits in step.
        this->*(c->member) =
            static_cast<std::uint32_t>(c->flags ? c->table->FlagsOf(value) : c->table->CodeOf(value));
    } else if (const Size* s = FindSize(attribTag)) {
        this->*(s->member) = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
    } else if (attribTag == kAngularSize) {
        // Degrees are scaled to tenths in 32 bits first, so that the range can be checked before
        // narrowing.
        const std::int32_t tenths = PLXMLScaledInt(PLXMLLeadingNumber(value), 10);
        // Values outside 16 bits stop at the nearest limit instead of wrapping: 40000 tenths
        // becomes 32767, where a plain cast would give a negative angle.
        angularSize = static_cast<std::int16_t>(tenths > 32767 ? 32767 : tenths < -32768 ? -32768 : tenths);
    } else {
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
    }
}
