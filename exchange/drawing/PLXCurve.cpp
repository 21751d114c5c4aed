/*
 * Carries a curve's arrowhead settings, sizes and point lists between the object and its binary
 * and XML attributes. The 16-bit sizes are driven by one table that both readers and both writers
 * walk, while the other attributes have their own cases. Points are held as 16.16 fixed-point
 * numbers: the binary form stores them as they are, and the XML reader scales decimal numbers to
 * them. Reading appends points, so a point-list attribute that comes twice extends the list. Tags
 * not known here go to PLXGraphicObject.
 */
#include "exchange/drawing/PLXCurve.h"

#include <ostream>
#include <stdexcept>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/base/PLXValueLists.h"
#include "exchange/xml/PLXMLAttributeNames.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

enum : std::uint16_t {
    kCurveType = 0x0A08,
    kArrowheadType = 0x0A2F,
    kArrowheadHead = 0x0A35,
    kArrowheadTail = 0x0A36,
    kHeadSize = 0x0A20,
    kArrowheadCenterSize = 0x0A30,
    kArrowheadWidth = 0x0A31,
    kCurveSpacing = 0x0A38,
    kFadePercent = 0x0303,
    kClosed = 0x0A39,
    kCurvePoints = 0x0A23,
    kCurvePoints3D = 0x0A2E,
};

// The 16-bit sizes in their writing order; each written when non-zero (the fade percent when not 1000).
struct Size {
    std::uint16_t tag;
    // The pointer to member lets one loop read or write whichever field belongs to the tag, so a
    // new 16-bit size needs only a row in kSizes.
    std::uint16_t PLXCurve::*member;
    // The value that is left out on writing. It must equal the member's initial value in the
    // class, since a reader that does not meet the attribute keeps that value.
    std::uint16_t none;
};
constexpr Size kSizes[] = {
    {kHeadSize, &PLXCurve::headSize, 0},
    {kArrowheadCenterSize, &PLXCurve::arrowheadCenterSize, 0},
    {kArrowheadWidth, &PLXCurve::arrowheadWidth, 0},
    {kCurveSpacing, &PLXCurve::curveSpacing, 0},
    {kFadePercent, &PLXCurve::fadePercent, 1000},
};

// Neither 0 nor 1 is written, so an end of 1 comes back as the default 0 after a write and a read.
bool WritesEnd(std::uint32_t end) {
    return end != 0 && end != 1;
}

// The count is stored in 16 bits, so a longer list could not be described by its own header.
void CheckCount(std::size_t count) {
    if (count > PLXCurve::kMaxPoints) throw PLXWriteError("Too many curve points to write");
}

// Reads the 16-bit count and checks it against the attribute length: three 2D points of 8 bytes
// need 8 * 3 + 2 = 26. The product is formed in 64 bits so that it cannot wrap. On return the
// source stands at the first point.
std::uint32_t CountFor(PLXDataSource& source, std::uint32_t length, std::uint32_t pointSize,
                       const char* message) {
    if (length < 2) throw std::runtime_error(message);
    const std::uint32_t n = source.GetUINT16();
    if (length != pointSize * std::uint64_t(n) + 2) throw std::runtime_error(message);
    return n;
}

} // namespace

void PLXCurve::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    // The tags of the size table are tried first; they have no case in the switch below.
    for (const Size& s : kSizes)
        if (s.tag == attribTag) {
            // A value wider than 16 bits keeps its low 16 bits.
            this->*(s.member) = static_cast<std::uint16_t>(source.GetUnsigned(length));
            return;
        }
    switch (attribTag) {
    case kCurveType:
        curveType = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kArrowheadType:
        arrowheadType = source.GetUnsigned(length);
        break;
    case kArrowheadHead:
        arrowheadHead = source.GetUnsigned(length);
        break;
    case kArrowheadTail:
        arrowheadTail = source.GetUnsigned(length);
        break;
    case kClosed:
        closed = true;
        break; // its presence is the value
    case kCurvePoints: {
        const std::uint32_t n = CountFor(source, length, 8, "Incorrect size for Curve_Points");
        points.reserve(points.size() + n); // n is at most 65535
        for (std::uint32_t i = 0; i < n; ++i) {
            PLXPoint2D p;
            // A 2D point is stored with y before x. The reads stand in separate statements because
            // their order decides which number goes where.
            p.y = static_cast<std::int32_t>(source.GetUINT32());
            p.x = static_cast<std::int32_t>(source.GetUINT32());
            points.push_back(p);
        }
        break;
    }
    case kCurvePoints3D: {
        const std::uint32_t n = CountFor(source, length, 12, "Incorrect size for Curve_Points3D");
        points3D.reserve(points3D.size() + n);
        for (std::uint32_t i = 0; i < n; ++i) {
            PLXPoint3D p;
            // A 3D point is stored as x, y, z, unlike the 2D form.
            p.x = static_cast<std::int32_t>(source.GetUINT32());
            p.y = static_cast<std::int32_t>(source.GetUINT32());
            p.z = static_cast<std::int32_t>(source.GetUINT32());
            points3D.push_back(p);
        }
        break;
    }
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXCurve::WriteAttributes(PLXDataSink& sink) const {
    // Both counts are checked before the base class writes, so a curve that is too long fails
    // before this method has put anything into the sink.
    CheckCount(points.size());
    CheckCount(points3D.size());
    PLXGraphicObject::WriteAttributes(sink);
    if (curveType != 0) sink.PutUINT16Attribute(kCurveType, curveType);
    // The three arrowhead codes are held in 32 bits but go out as 16-bit values.
    if (arrowheadType != 0)
        sink.PutUINT16Attribute(kArrowheadType, static_cast<std::uint16_t>(arrowheadType));
    if (WritesEnd(arrowheadHead))
        sink.PutUINT16Attribute(kArrowheadHead, static_cast<std::uint16_t>(arrowheadHead));
    if (WritesEnd(arrowheadTail))
        sink.PutUINT16Attribute(kArrowheadTail, static_cast<std::uint16_t>(arrowheadTail));
    for (const Size& s : kSizes)
        if (this->*(s.member) != s.none) sink.PutUINT16Attribute(s.tag, this->*(s.member));
    if (closed) sink.PutFlagAttribute(kClosed);
    // The lists may outgrow the short length form; the long one is used then.
    if (!points.empty()) {
        // The length covers the 2-byte count and 8 bytes for each point, which is the sum CountFor
        // tests on reading: three points give 26.
        sink.PutAttributeHeader(kCurvePoints, 2 + 8 * std::uint64_t(points.size()));
        sink.PutUINT16(static_cast<std::uint16_t>(points.size()));
        for (const PLXPoint2D& p : points) {
            // This must stay y before x to match the reader; swapping only one side would mirror
            // the curve.
            sink.PutUINT32(static_cast<std::uint32_t>(p.y));
            sink.PutUINT32(static_cast<std::uint32_t>(p.x));
        }
    }
    if (!points3D.empty()) {
        // Here a point takes 12 bytes, so two points give 2 + 12 * 2 = 26.
        sink.PutAttributeHeader(kCurvePoints3D, 2 + 12 * std::uint64_t(points3D.size()));
        sink.PutUINT16(static_cast<std::uint16_t>(points3D.size()));
        for (const PLXPoint3D& p : points3D) {
            sink.PutUINT32(static_cast<std::uint32_t>(p.x));
            sink.PutUINT32(static_cast<std::uint32_t>(p.y));
            sink.PutUINT32(static_cast<std::uint32_t>(p.z));
        }
    }
}

std::string PLXCurve::XMLElementName() const {
    return "curve";
}

void PLXCurve::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    if (curveType != 0) XMLPutIntAttribute(out, kCurveType, curveType);
    // The ends go out before the arrowhead type here, while the binary writer puts the type first.
    if (WritesEnd(arrowheadHead))
        XMLPutEnumAttribute(out, kArrowheadHead, PLXMLValues::ArrowheadEnd,
                            static_cast<std::int32_t>(arrowheadHead));
    if (WritesEnd(arrowheadTail))
        XMLPutEnumAttribute(out, kArrowheadTail, PLXMLValues::ArrowheadEnd,
                            static_cast<std::int32_t>(arrowheadTail));
    if (arrowheadType != 0)
        XMLPutEnumAttribute(out, kArrowheadType, PLXMLValues::ArrowheadType,
                            static_cast<std::int32_t>(arrowheadType));
    for (const Size& s : kSizes)
        if (this->*(s.member) != s.none) XMLPutIntAttribute(out, s.tag, this->*(s.member));
    if (closed) XMLPutBoolAttribute(out, kClosed, true);
    if (!points.empty()) {
        // The attribute is opened, filled point by point and closed, so the whole list need not be
        // built as one string. Single blanks separate the points, which the number parser on the
        // reading side splits on.
        XMLPutAttributeStart(out, PLXMLAttributeName(kCurvePoints));
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0) out << ' ';
            XMLPutPoint2DValue(out, points[i]);
        }
        XMLPutAttributeEnd(out);
    }
    if (!points3D.empty()) {
        XMLPutAttributeStart(out, PLXMLAttributeName(kCurvePoints3D));
        for (std::size_t i = 0; i < points3D.size(); ++i) {
            if (i > 0) out << ' ';
            XMLPutPoint3DValue(out, points3D[i]);
        }
        XMLPutAttributeEnd(out);
    }
}

std::unique_ptr<PLXObject> PLXCurve::Clone() const {
    // The copy constructor copies both point lists, so the clone can be changed without touching
    // this curve. The caller owns the result.
    return std::make_unique<PLXCurve>(*this);
}

void PLXCurve::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    for (const Size& s : kSizes)
        if (s.tag == attribTag) {
            this->*(s.member) = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
            return;
        }
    // Looks the attribute's word up in the given table; the code is kept as an unsigned number
    // like the binary one.
    auto code = [&](const PLXMLValueTable& table) { return static_cast<std::uint32_t>(table.CodeOf(value)); };
    switch (attribTag) {
    case kCurveType:
        curveType = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kArrowheadType:
        arrowheadType = code(PLXMLValues::ArrowheadType);
        break;
    case kArrowheadHead:
        arrowheadHead = code(PLXMLValues::ArrowheadEnd);
        break;
    case kArrowheadTail:
        arrowheadTail = code(PLXMLValues::ArrowheadEnd);
        break;
    case kClosed:
        closed = ParseXMLBool(value);
        break;
    case kCurvePoints: {
        // Numbers two at a time; a single number left at the end is dropped.
        const std::vector<double> n = PLXParseNumberList(value);
        // XML gives x before y, the reverse of the binary order. From "10 20 30" comes one point
        // with x = 10 * 65536 = 655360 and y = 1310720.
        for (std::size_t i = 0; i + 1 < n.size(); i += 2)
            points.push_back({PLXMLScaledInt(n[i], 65536), PLXMLScaledInt(n[i + 1], 65536)});
        break;
    }
    case kCurvePoints3D: {
        const std::vector<double> n = PLXParseNumberList(value);
        // Numbers are taken three at a time, so one or two left at the end are dropped: "1 2 3 4"
        // makes one point. An empty text adds none.
        for (std::size_t i = 0; i + 2 < n.size(); i += 3)
            points3D.push_back({PLXMLScaledInt(n[i], 65536), PLXMLScaledInt(n[i + 1], 65536),
                                PLXMLScaledInt(n[i + 2], 65536)});
        break;
    }
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
