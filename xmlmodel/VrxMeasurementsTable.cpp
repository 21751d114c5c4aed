/*
 * Carries the four measurement lists between memory and XML attributes. Writer and reader pair
 * each attribute id with the same list form, and HandlesXMLAttribute tells which ids the class
 * takes; other ids go to VrxObject.
 */
#include "xmlmodel/VrxMeasurementsTable.h"

#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxValueForms.h"

void VrxMeasurementsTable::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    // An empty list writes no attribute, and a new object that meets no such attribute keeps its
    // list empty, so the state survives a round trip.
    if (!measureTableAtoms.empty())
        XMLPutVrxUIntListAttribute(out, VrxAttr::measureTableAtoms, measureTableAtoms);
    if (!measureTableActual.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::measureTableActual, measureTableActual);
    if (!measureTableOptimal.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::measureTableOptimal, measureTableOptimal);
    if (!measureTableVisible.empty())
        XMLPutVrxIntListAttribute(out, VrxAttr::measureTableVisible, measureTableVisible);
}

void VrxMeasurementsTable::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::measureTableAtoms:
        measureTableAtoms = ReadVrxUIntList(value, tag);
        break;
    case VrxAttr::measureTableActual:
        measureTableActual = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::measureTableOptimal:
        measureTableOptimal = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::measureTableVisible:
        measureTableVisible = ReadVrxIntList(value, tag);
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxMeasurementsTable::HandlesXMLAttribute(std::uint16_t id) const {
    // Relies on the four ids being numbered in one run with these two at the ends. A new list
    // needs an id inside the bounds and a case in XMLReadAttribute.
    return (id >= VrxAttr::measureTableAtoms && id <= VrxAttr::measureTableVisible) ||
           VrxObject::HandlesXMLAttribute(id);
}

void VrxMeasurementsTable::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitMeasurementsTable(*this);
}
