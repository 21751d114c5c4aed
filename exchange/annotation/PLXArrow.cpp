/*
 * Converts the members to and from binary and XML attributes by means of two tables of member
 * pointers, with separate code for the values that need their own treatment. Both readers try the
 * size table, then the point table, then a switch, and pass what is left to PLXGraphicObject. Both
 * writers call the base class first and then walk the same tables, so table order sets output
 * order. Default values are left out, which works only because a new object already starts with
 * them.
 */
#include "exchange/annotation/PLXArrow.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

enum : std::uint16_t {
    kArrowheadType = 0x0A2F,
    kHead = 0x0A35,
    kTail = 0x0A36,
    kHeadSize = 0x0A20,
    kCenterSize = 0x0A30,
    kWidth = 0x0A31,
    kAngularSize = 0x0A21,
    kShaftSpacing = 0x0A33,
    kEquilibriumRatio = 0x0A34,
    kNoGo = 0x0A3B,
    kDipole = 0x0A3A,
    kFadePercent = 0x0303,
};

// The 16-bit sizes written as plain integers: tag, member, the value not written.
struct Size {
    std::uint16_t tag;
    // A pointer to member lets one entry serve both readers and both writers through this->*.
    std::uint16_t PLXArrow::*member;
    // Has to equal the member's initial value in the class, since reading never assigns an
    // attribute that was left out. An equilibriumRatio of 100 is skipped and is 100 again in a new
    // arrow, while 0 is written.
    std::uint16_t unwritten;
};
// The fade entry is here for the readers; both writers skip it in the loop and write it at the
// end. angularSize has no entry because its XML form is scaled by ten.
constexpr Size kSizes[] = {
    {kHeadSize, &PLXArrow::headSize, 0},
    {kCenterSize, &PLXArrow::centerSize, 0},
    {kWidth, &PLXArrow::headWidth, 0},
    {kShaftSpacing, &PLXArrow::shaftSpacing, 0},
    {kEquilibriumRatio, &PLXArrow::equilibriumRatio, 100},
    {kFadePercent, &PLXArrow::fadePercent, 1000},
};
// Null means that the tag is no plain size and the caller goes on to its next lookup.
const Size* FindSize(std::uint16_t tag) {
    for (const Size& s : kSizes)
        if (s.tag == tag) return &s;
    return nullptr;
}

// The 3D points in writing order.
struct Point {
    std::uint16_t tag;
    // Being optional keeps a point at the origin apart from a point that was never given.
    std::optional<PLXPoint3D> PLXArrow::*member;
};
constexpr Point kPoints[] = {
    {0x0207, &PLXArrow::head3D},         {0x0208, &PLXArrow::tail3D},         {0x020D, &PLXArrow::center3D},
    {0x020E, &PLXArrow::majorAxisEnd3D}, {0x020F, &PLXArrow::minorAxisEnd3D},
};
const Point* FindPoint(std::uint16_t tag) {
    for (const Point& p : kPoints)
        if (p.tag == tag) return &p;
    return nullptr;
}

// Neither 0 nor 1, the initial value of both ends, is worth an attribute; other codes are written.
bool WrittenEnd(std::uint16_t end) {
    return end != 0 && end != 1;
}

} // namespace

void PLXArrow::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    if (const Size* s = FindSize(attribTag)) {
        // The cast keeps the low 16 bits, so a value of 0x12345 would be stored as 0x2345.
        this->*(s->member) = static_cast<std::uint16_t>(source.GetUnsigned(length));
        return;
    }
    if (const Point* p = FindPoint(attribTag)) {
        // Three 32-bit coordinates take 12 bytes, and the reads below take that many whatever the
        // length says, so the check has to come first.
        plxattr::ExpectLength(length, 12, id, GetTag(), attribTag);
        PLXPoint3D point;
        // Separate statements fix the order of the reads as x, y, z. The cast restores the sign:
        // 0xFFFFFFFF becomes -1.
        point.x = static_cast<std::int32_t>(source.GetUINT32());
        point.y = static_cast<std::int32_t>(source.GetUINT32());
        point.z = static_cast<std::int32_t>(source.GetUINT32());
        this->*(p->member) = point;
        return;
    }
    switch (attribTag) {
    case kArrowheadType:
        arrowheadType = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kHead:
        headEnd = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kTail:
        tailEnd = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kAngularSize:
        angularSize = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kNoGo:
        noGo = static_cast<std::uint8_t>(source.GetUnsigned(length));
        break;
    case kDipole:
        dipole = true;
        break; // presence alone
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXArrow::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    if (arrowheadType != 0) sink.PutUINT16Attribute(kArrowheadType, arrowheadType);
    if (WrittenEnd(headEnd)) sink.PutUINT16Attribute(kHead, headEnd);
    if (WrittenEnd(tailEnd)) sink.PutUINT16Attribute(kTail, tailEnd);
    for (const Size& s : kSizes) {
        if (s.tag == kFadePercent) continue; // last of all
        // The angular size goes just before the place of the shaft spacing, even when the spacing
        // itself is 0 and not written.
        if (s.tag == kShaftSpacing && angularSize != 0) sink.PutUINT16Attribute(kAngularSize, angularSize);
        if (this->*(s.member) != s.unwritten) sink.PutUINT16Attribute(s.tag, this->*(s.member));
    }
    if (noGo != 0 && noGo != 1) sink.PutUINT8Attribute(kNoGo, noGo);
    if (dipole) sink.PutFlagAttribute(kDipole);
    for (const Point& p : kPoints)
        if (this->*(p.member)) sink.PutPoint3DAttribute(p.tag, *(this->*(p.member)));
    if (fadePercent != 1000) sink.PutUINT16Attribute(kFadePercent, fadePercent);
}

// The order differs from the binary form: here the arrowhead type follows the two ends instead of
// preceding them.
void PLXArrow::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    if (WrittenEnd(headEnd)) XMLPutEnumAttribute(out, kHead, PLXMLValues::ArrowheadEnd, headEnd);
    if (WrittenEnd(tailEnd)) XMLPutEnumAttribute(out, kTail, PLXMLValues::ArrowheadEnd, tailEnd);
    if (arrowheadType != 0)
        XMLPutEnumAttribute(out, kArrowheadType, PLXMLValues::ArrowheadType, arrowheadType);
    for (const Size& s : kSizes) {
        if (s.tag == kFadePercent) continue;
        // The member holds signed tenths in an unsigned type, so the sign is restored before
        // dividing: 65146 becomes -390 and is written as -39.
        if (s.tag == kShaftSpacing && angularSize != 0)
            XMLPutDoubleAttribute(out, kAngularSize, static_cast<std::int16_t>(angularSize) / 10.0);
        // Sizes are shown as signed 16-bit numbers, so 65535 appears as -1; the reader's cast to
        // 16 unsigned bits turns -1 back into 65535.
        if (this->*(s.member) != s.unwritten)
            XMLPutIntAttribute(out, s.tag, static_cast<std::int16_t>(this->*(s.member)));
    }
    if (noGo != 0 && noGo != 1) XMLPutEnumAttribute(out, kNoGo, PLXMLValues::NoGo, noGo);
    if (dipole) XMLPutBoolAttribute(out, kDipole, true);
    for (const Point& p : kPoints)
        if (this->*(p.member)) XMLPutPoint3DAttribute(out, p.tag, *(this->*(p.member)));
    if (fadePercent != 1000) XMLPutIntAttribute(out, kFadePercent, static_cast<std::int16_t>(fadePercent));
}

void PLXArrow::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (const Size* s = FindSize(attribTag)) {
        this->*(s->member) = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        return;
    }
    if (const Point* p = FindPoint(attribTag)) {
        this->*(p->member) = ParsePoint3D(value);
        return;
    }
    switch (attribTag) {
    case kArrowheadType:
        arrowheadType = static_cast<std::uint16_t>(PLXMLValues::ArrowheadType.CodeOf(value));
        break;
    case kHead:
        headEnd = static_cast<std::uint16_t>(PLXMLValues::ArrowheadEnd.CodeOf(value));
        break;
    case kTail:
        tailEnd = static_cast<std::uint16_t>(PLXMLValues::ArrowheadEnd.CodeOf(value));
        break;
    case kAngularSize:
        // Degrees become tenths again: -39 gives -390, stored as 65146. The step through a signed
        // integer is needed because converting a negative double straight to an unsigned type is
        // undefined.
        angularSize = static_cast<std::uint16_t>(PLXMLSaturateInt32(PLXMLLeadingNumber(value) * 10));
        break;
    case kNoGo:
        noGo = static_cast<std::uint8_t>(PLXMLValues::NoGo.CodeOf(value));
        break;
    case kDipole:
        // The XML attribute carries a value and so can also clear the flag, while the binary one
        // can only set it.
        dipole = ParseXMLBool(value);
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
