/*
 * Carries a data item's name, type and value to and from XML as three strings. Writing puts out
 * the base class's attributes and then these three; reading stores one attribute per call and
 * leaves other ids to VrxObject. The value is not interpreted according to the type: both are kept
 * as text, so whoever uses the item has to convert the value.
 */
#include "xmlmodel/VrxDataItem.h"

#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxValueForms.h"

void VrxDataItem::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    XMLPutVrxTextAttribute(out, VrxAttr::name, name);
    // An item whose type was not set still passes its initial "Unknown" here, not an empty text.
    XMLPutVrxTextAttribute(out, VrxAttr::type, type);
    XMLPutVrxTextAttribute(out, VrxAttr::value, value);
}

// The parameter is called text here, although the class declares it as value, because a parameter
// of that name would hide the member value that the last case assigns.
void VrxDataItem::XMLReadAttribute(std::uint16_t tag, const std::string& text) {
    switch (tag) {
    // The VrxAttr:: prefix is required: inside this class a bare name means the string member,
    // which cannot be a case label.
    case VrxAttr::name:
        name = ReadVrxText(text);
        break;
    case VrxAttr::type:
        type = ReadVrxText(text);
        break;
    case VrxAttr::value:
        value = ReadVrxText(text);
        break;
    default:
        VrxObject::XMLReadAttribute(tag, text);
        break;
    }
}

bool VrxDataItem::HandlesXMLAttribute(std::uint16_t id) const {
    // Has to list the same ids as the switch in XMLReadAttribute. Neighbouring ids such as source,
    // 0x801B, are not the item's own and go to the base class.
    return id == VrxAttr::name || id == VrxAttr::type || id == VrxAttr::value ||
           VrxObject::HandlesXMLAttribute(id);
}
