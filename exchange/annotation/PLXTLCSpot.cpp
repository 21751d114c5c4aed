/*
 * Moves a TLC spot's attributes between its fields and two forms, binary and XML, using one set of
 * tag numbers for both. Each reader takes one attribute per call and stores it in its field, so an
 * attribute that is absent leaves the field as it was. Tags not listed here go on to
 * PLXGraphicObject, and both writers put out the spot's own attributes before those of the base
 * class.
 */
#include "exchange/annotation/PLXTLCSpot.h"

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t {
    kRf = 0x0AB0,
    kWidth = 0x0812,
    kHeight = 0x0813,
    kTail = 0x0AB1,
    kCurveType = 0x0A08,
    kShowRf = 0x0AB2,
};
}

void PLXTLCSpot::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kRf:
        // Only this attribute insists on a length, 8 bytes; the ID and both tags are passed for
        // the error it throws otherwise.
        rf = plxattr::ReadDouble(source, length, id, GetTag(), attribTag);
        break;
    case kWidth:
        // GetUnsigned takes a value of any length without extending a sign: two bytes FF FF give
        // 65535, while four bytes FF give -1 after the cast.
        width = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kHeight:
        height = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kTail:
        tail = static_cast<std::int32_t>(source.GetUnsigned(length));
        break;
    case kCurveType:
        curveType = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kShowRf:
        showRf = true;
        break; // presence alone
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXTLCSpot::WriteAttributes(PLXDataSink& sink) const {
    // A negative rf, or NaN, fails this test and is left out; 0 is written.
    if (rf >= 0) {
        sink.PutAttributeHeader(kRf, 8);
        sink.PutDouble(rf);
    }
    sink.PutUINT32Attribute(kWidth, static_cast<std::uint32_t>(width));
    sink.PutUINT32Attribute(kHeight, static_cast<std::uint32_t>(height));
    sink.PutUINT32Attribute(kTail, static_cast<std::uint32_t>(tail));
    if (curveType != 0) sink.PutUINT16Attribute(kCurveType, curveType);
    // The reader takes the tag's presence as true, so false must be written as no attribute at
    // all.
    if (showRf) sink.PutFlagAttribute(kShowRf);
    PLXGraphicObject::WriteAttributes(sink);
}

void PLXTLCSpot::XMLWriteAttributes(std::ostream& out) const {
    if (rf >= 0) plxattr::PutDouble8Attribute(out, kRf, rf);
    XMLPutIntAttribute(out, kWidth, width);
    XMLPutIntAttribute(out, kHeight, height);
    XMLPutIntAttribute(out, kTail, tail);
    // XML shows the value as signed 16-bit: 0xFFFF is written as -1, and the cast in
    // XMLReadAttribute turns -1 back into 0xFFFF.
    if (curveType != 0) XMLPutIntAttribute(out, kCurveType, static_cast<std::int16_t>(curveType));
    if (showRf) XMLPutBoolAttribute(out, kShowRf, true);
    PLXGraphicObject::XMLWriteAttributes(out);
}

void PLXTLCSpot::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kRf:
        rf = PLXMLLeadingNumber(value);
        break;
    case kWidth:
        width = PLXMLLeadingInt(value);
        break;
    case kHeight:
        height = PLXMLLeadingInt(value);
        break;
    case kTail:
        tail = PLXMLLeadingInt(value);
        break;
    case kCurveType:
        curveType = static_cast<std::uint16_t>(PLXMLLeadingInt(value));
        break;
    case kShowRf:
        showRf = ParseXMLBool(value);
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
