/*
 * Carries a constraint's type, limits, flags and basis objects between the object and its binary
 * and XML attributes. Both readers switch on the same tags, and both writers leave out values that
 * equal the member defaults, except the two limits. Tags that are not handled here go to
 * PLXGraphicObject, whose attributes are also written ahead of the ones added here.
 */
#include "exchange/drawing/PLXConstraint.h"

#include <ostream>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {
enum : std::uint16_t {
    kBasisObjects = 0x0B82,
    kConstraintType = 0x0B83,
    kConstraintMin = 0x0B84,
    kConstraintMax = 0x0B85,
    kIgnoreUnconnectedAtoms = 0x0B86,
    kDihedralIsChiral = 0x0B87,
};

// An attribute of length 0 means true by its presence alone, and no value is read for it. With a
// length of 1, a byte 0 gives false and a byte 1 gives true.
bool ReadFlag(PLXDataSource& source, std::uint32_t length) {
    return length == 0 || source.GetUnsigned(length) != 0;
}
} // namespace

void PLXConstraint::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kConstraintType:
        constraintType = source.GetUnsigned(length);
        break;
    case kConstraintMin:
        constraintMin = source.GetDouble();
        break;
    case kConstraintMax:
        constraintMax = source.GetDouble();
        break;
    case kIgnoreUnconnectedAtoms:
        ignoreUnconnectedAtoms = ReadFlag(source, length);
        break;
    case kDihedralIsChiral:
        dihedralIsChiral = ReadFlag(source, length);
        break;
    case kBasisObjects:
        PLXReadCheckedIDList(source, length, basisObjects, "Bad basis objects attribute",
                             "Illegal obj# in basis objects list");
        break;
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
}

void PLXConstraint::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    // Type 0 is the default of a new object, so leaving it out reads back as the same value.
    if (constraintType != 0)
        sink.PutUINT8Attribute(kConstraintType, static_cast<std::uint8_t>(constraintType));
    // The limits have no value that means "not set", so they are written even when they are 0. The
    // 8 is the size of the double that follows and must agree with it, or a reader would lose its
    // place in the attributes.
    sink.PutAttributeHeader(kConstraintMin, 8);
    sink.PutDouble(constraintMin);
    sink.PutAttributeHeader(kConstraintMax, 8);
    sink.PutDouble(constraintMax);
    // A missing flag stands for false, the member default; a flag attribute is therefore written
    // only for true.
    if (ignoreUnconnectedAtoms) sink.PutFlagAttribute(kIgnoreUnconnectedAtoms);
    if (dihedralIsChiral) sink.PutFlagAttribute(kDihedralIsChiral);
    if (!basisObjects.empty()) PLXPutIDListAttribute(sink, kBasisObjects, basisObjects);
}

std::string PLXConstraint::XMLElementName() const {
    return "constraint";
}

void PLXConstraint::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    // In XML the type goes out as a word from the constraint-type table, and XMLReadAttribute
    // turns it back into the code with the same table.
    if (constraintType != 0)
        XMLPutEnumAttribute(out, kConstraintType, PLXMLValues::ConstraintType,
                            static_cast<std::int32_t>(constraintType));
    XMLPutDoubleAttribute(out, kConstraintMin, constraintMin);
    XMLPutDoubleAttribute(out, kConstraintMax, constraintMax);
    if (ignoreUnconnectedAtoms) XMLPutBoolAttribute(out, kIgnoreUnconnectedAtoms, true);
    if (dihedralIsChiral) XMLPutBoolAttribute(out, kDihedralIsChiral, true);
    // The text starts with a blank, as in " 5 9". PLXParseIDList splits at white space, so the
    // blank does no harm on reading.
    if (!basisObjects.empty()) XMLPutAttribute(out, kBasisObjects, PLXIDListText(basisObjects, true));
}

std::unique_ptr<PLXObject> PLXConstraint::Clone() const {
    return std::make_unique<PLXConstraint>(*this);
}

void PLXConstraint::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kConstraintType:
        constraintType = static_cast<std::uint32_t>(PLXMLValues::ConstraintType.CodeOf(value));
        break;
    case kConstraintMin:
        constraintMin = PLXMLLeadingNumber(value);
        break;
    case kConstraintMax:
        constraintMax = PLXMLLeadingNumber(value);
        break;
    case kIgnoreUnconnectedAtoms:
        ignoreUnconnectedAtoms = ParseXMLBool(value);
        break;
    case kDihedralIsChiral:
        dihedralIsChiral = ParseXMLBool(value);
        break;
    case kBasisObjects:
        // The parsed list replaces the earlier one, as the binary reader does; a repeated
        // attribute does not add up.
        basisObjects = PLXParseIDList(value);
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
}
