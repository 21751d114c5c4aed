/*
 * Carries a geometry's four own attributes between the object, the binary form and XML, and leaves
 * every other tag to PLXGraphicObject. Each reader switches on the tag and fills one member, while
 * each writer lets the base class write first and then adds the members that differ from their
 * defaults. An attribute left out therefore means zero, false or an empty list, which is what a
 * new object already holds.
 */
#include "exchange/drawing/PLXGeometry.h"

#include <ostream>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t {
    kGeometricFeature = 0x0B80,
    kRelationValue = 0x0B81,
    kBasisObjects = 0x0B82,
    kPointIsDirected = 0x0B88,
};
} // namespace

void PLXGeometry::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kGeometricFeature:
        geometricFeature = source.GetUnsigned(length);
        break;
    case kRelationValue:
        relationValue = source.GetDouble();
        break;
    case kPointIsDirected:
        // A flag with no bytes is true by its presence alone. With bytes the value decides, so a
        // single 0 byte gives false.
        pointIsDirected = length == 0 || source.GetUnsigned(length) != 0;
        break;
    case kBasisObjects:
        // The helper is given both error texts, one for a bad attribute and one for an illegal
        // object ID in the list.
        PLXReadCheckedIDList(source, length, basisObjects, "Bad basis objects attribute",
                             "Illegal obj# in basis objects list");
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXGeometry::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    // One byte is written, so only features from 0 to 255 come back unchanged.
    if (geometricFeature != 0)
        sink.PutUINT8Attribute(kGeometricFeature, static_cast<std::uint8_t>(geometricFeature));
    if (relationValue != 0) {
        sink.PutAttributeHeader(kRelationValue, 8);
        sink.PutDouble(relationValue);
    }
    // False is expressed by leaving the attribute out, because the written flag reads back as
    // true.
    if (pointIsDirected) sink.PutFlagAttribute(kPointIsDirected);
    if (!basisObjects.empty()) PLXPutIDListAttribute(sink, kBasisObjects, basisObjects);
}

std::string PLXGeometry::XMLElementName() const {
    return "geometry";
}

void PLXGeometry::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    if (geometricFeature != 0)
        XMLPutEnumAttribute(out, kGeometricFeature, PLXMLValues::GeometricFeature,
                            static_cast<std::int32_t>(geometricFeature));
    if (relationValue != 0) XMLPutDoubleAttribute(out, kRelationValue, relationValue);
    if (pointIsDirected) XMLPutBoolAttribute(out, kPointIsDirected, true);
    if (!basisObjects.empty()) XMLPutAttribute(out, kBasisObjects, PLXIDListText(basisObjects, true));
}

std::unique_ptr<PLXObject> PLXGeometry::Clone() const {
    return std::make_unique<PLXGeometry>(*this);
}

void PLXGeometry::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kGeometricFeature:
        // XML holds the name from the value table, and the same table turns it back into the code.
        geometricFeature = static_cast<std::uint32_t>(PLXMLValues::GeometricFeature.CodeOf(value));
        break;
    case kRelationValue:
        relationValue = PLXMLLeadingNumber(value);
        break;
    case kPointIsDirected:
        pointIsDirected = ParseXMLBool(value);
        break;
    case kBasisObjects:
        basisObjects = PLXParseIDList(value);
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
