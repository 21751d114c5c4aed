/*
 * Carries an atom's fields to and from XML attributes. Writing lets the base class put its
 * attributes first, then leaves out fields at their default values, apart from the position;
 * reading assigns one field per call and passes unknown tags to the base. A field changes only
 * when its attribute turns up, so an omitted one keeps the value the constructor gave it.
 */
#include "xmlmodel/VrxAtom.h"

#include "xmlmodel/VrxAttributeNames.h"

VERANTH_DEFINE_POOLED_ALLOCATOR(VrxAtom)

void VrxAtom::ReadAttribute(PLXDataSource&, std::uint16_t, std::uint32_t) {}

void VrxAtom::WriteAttributes(PLXDataSink&) const {}

void VrxAtom::XMLWriteAttributes(std::ostream& out) const {
    VrxModelObject::XMLWriteAttributes(out);
    if (!atType.empty()) XMLPutVrxTextAttribute(out, VrxAttr::atType, atType);
    if (!symbol.empty()) XMLPutVrxTextAttribute(out, VrxAttr::symbol, symbol);
    if (!pdbSymbol.empty()) XMLPutVrxTextAttribute(out, VrxAttr::pdbSymbol, pdbSymbol);
    if (userNum != 0) XMLPutVrxUIntAttribute(out, VrxAttr::userNum, userNum);
    // Written without a test, so an atom at the origin still states its position.
    XMLPutVrxPointAttribute(out, VrxAttr::cartCoords, cartCoords);
    if (charge != 0) XMLPutVrxRealAttribute(out, VrxAttr::charge, charge);
    if (notInFocus) XMLPutVrxBoolAttribute(out, VrxAttr::notInFocus, true);
    if (formalCharge != 0) XMLPutVrxIntAttribute(out, VrxAttr::formalCharge, formalCharge);
}

void VrxAtom::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::atType:
        atType = ReadVrxText(value);
        break;
    case VrxAttr::symbol:
        symbol = ReadVrxText(value);
        break;
    case VrxAttr::pdbSymbol:
        pdbSymbol = ReadVrxText(value);
        break;
    case VrxAttr::userNum:
        userNum = ReadVrxUInt(value);
        break;
    case VrxAttr::cartCoords:
        cartCoords = ReadVrxPoint(value);
        break;
    case VrxAttr::charge:
        charge = ReadVrxReal(value);
        break;
    case VrxAttr::notInFocus:
        notInFocus = ReadVrxBool(value);
        break;
    case VrxAttr::formalCharge:
        formalCharge = ReadVrxInt(value);
        break;
    default:
        VrxModelObject::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxAtom::HandlesXMLAttribute(std::uint16_t id) const {
    // The range stands for the cases of XMLReadAttribute: an id added there must lie between these
    // two ends or be tested by name here.
    return (id >= VrxAttr::atType && id <= VrxAttr::formalCharge) || VrxModelObject::HandlesXMLAttribute(id);
}

void VrxAtom::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitAtom(*this);
}
