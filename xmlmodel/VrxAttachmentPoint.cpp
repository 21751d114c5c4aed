/*
 * Stores attachment points and attachment coordinates in two forms, tagged binary attributes and
 * XML attributes, both filled from the same fields. Each writer starts with the base class's
 * attributes, and each reader takes one attribute per call and leaves unknown tags to the base.
 * The coordinates leave out atom ids that are 0, while points write both of their fields whatever
 * they hold. A new field needs a place in both readers, both writers and the XML id test.
 */
#include "xmlmodel/VrxAttachmentPoint.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxBinaryForms.h"

// ---- VrxAttachmentPoint ----

void VrxAttachmentPoint::ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) {
    switch (tag) {
    case VrxAttr::attAtom:
        // The id is read at the width the attribute states, so a two-byte id is accepted as well
        // as the four bytes that WriteAttributes puts.
        attAtom = source.GetUnsigned(length);
        break;
    case VrxAttr::attBondOrder:
        // Takes a single byte without looking at length, which matches the one byte
        // WriteAttributes puts.
        attBondOrder = source.GetUINT8();
        break;
    default:
        VrxObject::ReadAttribute(source, tag, length);
        break;
    }
}

void VrxAttachmentPoint::WriteAttributes(PLXDataSink& sink) const {
    VrxObject::WriteAttributes(sink);
    sink.PutUINT32Attribute(VrxAttr::attAtom, attAtom);
    sink.PutUINT8Attribute(VrxAttr::attBondOrder, attBondOrder);
}

void VrxAttachmentPoint::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    XMLPutVrxIntAttribute(out, VrxAttr::attAtom, static_cast<std::int32_t>(attAtom));
    XMLPutVrxUIntAttribute(out, VrxAttr::attBondOrder, attBondOrder);
}

void VrxAttachmentPoint::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::attAtom:
        attAtom = ReadVrxUInt(value);
        break;
    case VrxAttr::attBondOrder:
        attBondOrder = static_cast<std::uint8_t>(ReadVrxInt(value));
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxAttachmentPoint::HandlesXMLAttribute(std::uint16_t id) const {
    return id == VrxAttr::attAtom || id == VrxAttr::attBondOrder || VrxObject::HandlesXMLAttribute(id);
}

void VrxAttachmentPoint::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitAttachmentPoint(*this);
}

// ---- VrxAttachmentCord ----

void VrxAttachmentCord::ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) {
    switch (tag) {
    case VrxAttr::attAttAtom:
        attAttAtom = source.GetUnsigned(length);
        break;
    case VrxAttr::attAngleAtom:
        attAngleAtom = source.GetUnsigned(length);
        break;
    case VrxAttr::attThirdAtom:
        attThirdAtom = source.GetUnsigned(length);
        break;
    case VrxAttr::attOtherAtom:
        attOtherAtom = source.GetUnsigned(length);
        break;
    case VrxAttr::attAngle:
        attAngle = source.GetDouble();
        break;
    case VrxAttr::attAngleType:
        // The byte is taken back as signed, undoing the cast in WriteAttributes: -1 is stored as
        // 255 and returns as -1.
        attAngleType = static_cast<std::int8_t>(source.GetUINT8());
        break;
    default:
        VrxObject::ReadAttribute(source, tag, length);
        break;
    }
}

void VrxAttachmentCord::WriteAttributes(PLXDataSink& sink) const {
    VrxObject::WriteAttributes(sink);
    // An id of 0 means no atom, so it is not stored; a new object that reads the data back keeps
    // its initial 0. The angle and its type have no such "none" value and are always written.
    if (attAttAtom != 0) sink.PutUINT32Attribute(VrxAttr::attAttAtom, attAttAtom);
    if (attAngleAtom != 0) sink.PutUINT32Attribute(VrxAttr::attAngleAtom, attAngleAtom);
    if (attThirdAtom != 0) sink.PutUINT32Attribute(VrxAttr::attThirdAtom, attThirdAtom);
    if (attOtherAtom != 0) sink.PutUINT32Attribute(VrxAttr::attOtherAtom, attOtherAtom);
    PutVrxDoubleAttribute(sink, VrxAttr::attAngle, attAngle);
    sink.PutUINT8Attribute(VrxAttr::attAngleType, static_cast<std::uint8_t>(attAngleType));
}

void VrxAttachmentCord::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    // The order of this array must follow the numbering of the attribute ids, because the loop
    // finds each id by adding the index to attAttAtom: k = 2 gives attAttAtom + 2, which has to be
    // attThirdAtom. The sum is an int, hence the cast back to 16 bits.
    const std::uint32_t ids[] = {attAttAtom, attAngleAtom, attThirdAtom, attOtherAtom};
    for (int k = 0; k < 4; ++k)
        if (ids[k] != 0)
            XMLPutVrxIntAttribute(out, static_cast<std::uint16_t>(VrxAttr::attAttAtom + k),
                                  static_cast<std::int32_t>(ids[k]));
    XMLPutVrxRealAttribute(out, VrxAttr::attAngle, attAngle);
    XMLPutVrxIntAttribute(out, VrxAttr::attAngleType, attAngleType);
}

void VrxAttachmentCord::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::attAttAtom:
        attAttAtom = ReadVrxUInt(value);
        break;
    case VrxAttr::attAngleAtom:
        attAngleAtom = ReadVrxUInt(value);
        break;
    case VrxAttr::attThirdAtom:
        attThirdAtom = ReadVrxUInt(value);
        break;
    case VrxAttr::attOtherAtom:
        attOtherAtom = ReadVrxUInt(value);
        break;
    case VrxAttr::attAngle:
        attAngle = ReadVrxReal(value);
        break;
    case VrxAttr::attAngleType:
        attAngleType = static_cast<std::int8_t>(ReadVrxInt(value));
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxAttachmentCord::HandlesXMLAttribute(std::uint16_t id) const {
    // Relies on the four atom ids, the angle and the angle type being numbered within this range;
    // an id outside it goes to the base class's test.
    return (id >= VrxAttr::attAttAtom && id <= VrxAttr::attAngleType) || VrxObject::HandlesXMLAttribute(id);
}

void VrxAttachmentCord::Accept(VrxObjectVisitor& visitor) {
    // The visitor's method is named after the XML element, not after this class.
    visitor.VisitAttachmentCoordinates(*this);
}
