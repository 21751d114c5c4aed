/*
 * Moves the four values of a bond between the object and its binary and XML forms. Reading is
 * driven from outside, one attribute at a time: a switch on the id stores the bond's own values
 * and hands other ids to VrxModelObject. Writing goes the other way in one call, with the base
 * class's attributes first and the bond's after them. The two atoms are held as plain ID numbers,
 * and nothing here checks that such atoms exist.
 */
#include "xmlmodel/VrxBond.h"

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "xmlmodel/VrxAttributeNames.h"

// Belongs with the VERANTH_POOLED_ALLOCATOR line inside the class and the
// VERANTH_DECLARE_CLASS_POOL line after it; the three have to name or sit in the same class.
VERANTH_DEFINE_POOLED_ALLOCATOR(VrxBond)

void VrxBond::ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) {
    switch (tag) {
    case VrxAttr::bondAtom1:
        // The length from the attribute header is passed on, so the width of the stored number is
        // taken from the data and not fixed at the four bytes that WriteAttributes uses.
        bondAtom1 = source.GetUnsigned(length);
        break;
    case VrxAttr::bondAtom2:
        bondAtom2 = source.GetUnsigned(length);
        break;
    case VrxAttr::bondOrderType:
        // The member has one byte, so a wider stored value keeps its low 8 bits: 0x010D would
        // become 13.
        bondOrderType = static_cast<std::uint8_t>(source.GetUnsigned(length));
        break;
    case VrxAttr::bondOrder:
        // Read as signed because -1 is a meaningful value here. WriteAttributes stores it as the
        // byte 0xFF, which comes back as -1.
        bondOrder = static_cast<std::int8_t>(source.GetSigned(length));
        break;
    default:
        // Ids that are not the bond's own must reach the base class; without this call the
        // attributes it wrote ahead of the bond's would be lost on reading.
        VrxModelObject::ReadAttribute(source, tag, length);
        break;
    }
}

void VrxBond::WriteAttributes(PLXDataSink& sink) const {
    VrxModelObject::WriteAttributes(sink);
    sink.PutUINT32Attribute(VrxAttr::bondAtom1, bondAtom1);
    sink.PutUINT32Attribute(VrxAttr::bondAtom2, bondAtom2);
    sink.PutUINT8Attribute(VrxAttr::bondOrderType, bondOrderType);
    // The sink takes an unsigned byte, so the cast keeps the bit pattern: -1 goes out as 255, and
    // 1 as 1.
    sink.PutUINT8Attribute(VrxAttr::bondOrder, static_cast<std::uint8_t>(bondOrder));
}

void VrxBond::XMLWriteAttributes(std::ostream& out) const {
    VrxModelObject::XMLWriteAttributes(out);
    // The unsigned ID is passed on as a signed number. IDs up to 0x7FFFFFFF keep their value,
    // while a larger one turns negative, 0xFFFFFFFF becoming -1.
    XMLPutVrxIntAttribute(out, VrxAttr::bondAtom1, static_cast<std::int32_t>(bondAtom1));
    XMLPutVrxIntAttribute(out, VrxAttr::bondAtom2, static_cast<std::int32_t>(bondAtom2));
    XMLPutVrxUIntAttribute(out, VrxAttr::bondOrderType, bondOrderType);
    // Uses the signed form, unlike the type code above, so that an order of -1 is passed on as -1
    // and not as 255.
    XMLPutVrxIntAttribute(out, VrxAttr::bondOrder, bondOrder);
}

// The XML counterpart of ReadAttribute, with the same ids and the same narrowing to one byte. A
// new attribute needs a case in both, a line in both write functions, and a place in the test of
// HandlesXMLAttribute.
void VrxBond::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::bondAtom1:
        bondAtom1 = ReadVrxUInt(value);
        break;
    case VrxAttr::bondAtom2:
        bondAtom2 = ReadVrxUInt(value);
        break;
    case VrxAttr::bondOrderType:
        bondOrderType = static_cast<std::uint8_t>(ReadVrxInt(value));
        break;
    case VrxAttr::bondOrder:
        bondOrder = static_cast<std::int8_t>(ReadVrxInt(value));
        break;
    default:
        VrxModelObject::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxBond::HandlesXMLAttribute(std::uint16_t id) const {
    // The range works because the four bond ids are consecutive, 0x0300 to 0x0303, and match the
    // cases of XMLReadAttribute. For example, 0x0302 is accepted at once, while 0x0380 is left for
    // the base class to decide.
    return (id >= VrxAttr::bondAtom1 && id <= VrxAttr::bondOrder) || VrxModelObject::HandlesXMLAttribute(id);
}

// The second half of a double dispatch: the virtual call has found the concrete class, and passing
// *this as a VrxBond selects the visitor's bond operation without a cast.
void VrxBond::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitBond(*this);
}
