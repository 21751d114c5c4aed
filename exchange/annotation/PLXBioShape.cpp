/*
 * Converts a shape's members to and from binary and XML attributes, with one table driving the
 * dimensions and a switch handling the rest. Both readers search the table first, then the switch,
 * and leave other tags to PLXGraphicObject. Both writers call the base class, then write the type,
 * the axis ends and the fade, and finish with the dimensions in table order. Apart from the type,
 * the members handled here are optional, so a value of 0 that was set is written and stays
 * distinct from an absent one.
 */
#include "exchange/annotation/PLXBioShape.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

enum : std::uint16_t { kShapeType = 0x0AC0, kMajor = 0x020E, kMinor = 0x020F, kFadePercent = 0x0303 };

// The 16.16 dimensions in writing order; the two membrane angles are degrees, the rest coordinates.
struct Dimension {
    std::uint16_t tag;
    PLXBioShape::Length PLXBioShape::*member;
    // Matters to the XML methods only; the binary form treats angles and coordinates alike as
    // 32-bit values.
    bool angle;
};
// The position of an entry decides where it is written, and that isn't tag order: 0x0ACF comes
// third. Sorting the table would change the output.
constexpr Dimension kDimensions[] = {
    {0x0AC1, &PLXBioShape::enzymeReceptorSize, false},  {0x0AC2, &PLXBioShape::neckWidth, false},
    {0x0ACF, &PLXBioShape::gproteinUpperHeight, false}, {0x0AC8, &PLXBioShape::membraneElementSize, false},
    {0x0AC9, &PLXBioShape::membraneStartAngle, true},   {0x0ACA, &PLXBioShape::membraneEndAngle, true},
    {0x0ACE, &PLXBioShape::dnaWaveHeight, false},       {0x0ACB, &PLXBioShape::dnaWaveLength, false},
    {0x0ACC, &PLXBioShape::dnaWaveWidth, false},        {0x0ACD, &PLXBioShape::dnaWaveOffset, false},
    {0x0AC3, &PLXBioShape::cylinderWidth, false},       {0x0AC4, &PLXBioShape::cylinderHeight, false},
    {0x0AC5, &PLXBioShape::cylinderDistance, false},    {0x0AC6, &PLXBioShape::pipeWidth, false},
    {0x0AC7, &PLXBioShape::helixProteinExtra, false},
};
// Null sends the caller on to its switch.
const Dimension* FindDimension(std::uint16_t tag) {
    for (const Dimension& d : kDimensions)
        if (d.tag == tag) return &d;
    return nullptr;
}

} // namespace

void PLXBioShape::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    if (const Dimension* d = FindDimension(attribTag)) {
        // The cast restores the sign of a 16.16 value: 0x00018000 is 1.5 and 0xFFFF0000 is -1.
        this->*(d->member) = static_cast<std::int32_t>(source.GetUnsigned(length));
        return;
    }
    switch (attribTag) {
    case kShapeType:
        shapeType = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kMajor:
    case kMinor: {
        plxattr::ExpectLength(length, 12, id, GetTag(), attribTag);
        // Filled completely before it is assigned, so the optional member isn't set by a read that
        // throws halfway.
        PLXPoint3D point;
        point.x = static_cast<std::int32_t>(source.GetUINT32());
        point.y = static_cast<std::int32_t>(source.GetUINT32());
        point.z = static_cast<std::int32_t>(source.GetUINT32());
        (attribTag == kMajor ? majorAxisEnd3D : minorAxisEnd3D) = point;
        break;
    }
    case kFadePercent:
        fadePercent = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXBioShape::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    // The type is the one member here without a presence flag, so 0 stands for nothing to write.
    if (shapeType != 0) sink.PutUINT16Attribute(kShapeType, shapeType);
    if (majorAxisEnd3D) sink.PutPoint3DAttribute(kMajor, *majorAxisEnd3D);
    if (minorAxisEnd3D) sink.PutPoint3DAttribute(kMinor, *minorAxisEnd3D);
    // Presence decides, not the value, so a fade of 1000 is written if it was set, unlike in
    // PLXArrow.
    if (fadePercent) sink.PutUINT16Attribute(kFadePercent, *fadePercent);
    // The condition binds a reference and tests whether the optional holds a value, so a present 0
    // passes.
    for (const Dimension& d : kDimensions)
        if (const Length& v = this->*(d.member))
            sink.PutUINT32Attribute(d.tag, static_cast<std::uint32_t>(*v));
}

void PLXBioShape::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    if (shapeType != 0) XMLPutEnumAttribute(out, kShapeType, PLXMLValues::BioShapeType, shapeType);
    if (majorAxisEnd3D) XMLPutPoint3DAttribute(out, kMajor, *majorAxisEnd3D);
    if (minorAxisEnd3D) XMLPutPoint3DAttribute(out, kMinor, *minorAxisEnd3D);
    // Shown as a signed number: 65535 appears as -1.
    if (fadePercent) XMLPutIntAttribute(out, kFadePercent, static_cast<std::int16_t>(*fadePercent));
    for (const Dimension& d : kDimensions) {
        const Length& v = this->*(d.member);
        if (!v) continue;
        // Angles are turned into degrees here, 5898240 / 65536.0 being 90, whereas the coordinate
        // writer is given the raw 16.16 value.
        if (d.angle)
            XMLPutDoubleAttribute(out, d.tag, *v / 65536.0);
        else
            XMLPutCoordinateAttribute(out, d.tag, *v);
    }
}

void PLXBioShape::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    if (const Dimension* d = FindDimension(attribTag)) {
        const double number = PLXMLLeadingNumber(value);
        // An angle is scaled here with half a unit added before the conversion to an integer, so
        // 1.5 degrees gives 98304.5 at that point. Coordinates leave the scaling to
        // PLXMLScaledInt.
        this->*(d->member) =
            d->angle ? PLXMLSaturateInt32(number * 65536 + 0.5) : PLXMLScaledInt(number, 65536);
        return;
    }
    switch (attribTag) {
    case kShapeType:
        shapeType = static_cast<std::uint16_t>(PLXMLValues::BioShapeType.CodeOf(value));
        break;
    case kMajor:
        majorAxisEnd3D = ParsePoint3D(value);
        break;
    case kMinor:
        minorAxisEnd3D = ParsePoint3D(value);
        break;
    case kFadePercent:
        fadePercent = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
