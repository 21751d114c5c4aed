/*
 * Turns a property column and its per-atom values into XML attributes and back. Both classes write
 * the base attributes first, then all their own fields with no test for defaults, and in reading
 * hand unknown tags to VrxObject. An item names its atom by id, and its value stays a string
 * whatever type the column states.
 */
#include "xmlmodel/VrxAtomProperty.h"

#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxValueForms.h"

// ---- VrxAtomProperty ----

void VrxAtomProperty::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    XMLPutVrxTextAttribute(out, VrxAttr::name, name);
    XMLPutVrxTextAttribute(out, VrxAttr::source, source);
    XMLPutVrxTextAttribute(out, VrxAttr::type, type);
    XMLPutVrxBoolAttribute(out, VrxAttr::modeldependent, modeldependent);
}

// A column whose XML has no type attribute keeps the initial "Unknown", and the next write states
// that word.
void VrxAtomProperty::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::name:
        name = ReadVrxText(value);
        break;
    case VrxAttr::source:
        source = ReadVrxText(value);
        break;
    case VrxAttr::type:
        type = ReadVrxText(value);
        break;
    case VrxAttr::modeldependent:
        modeldependent = ReadVrxBool(value);
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxAtomProperty::HandlesXMLAttribute(std::uint16_t id) const {
    return id == VrxAttr::name || id == VrxAttr::source || id == VrxAttr::type ||
           id == VrxAttr::modeldependent || VrxObject::HandlesXMLAttribute(id);
}

void VrxAtomProperty::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitAtomProperty(*this);
}

// ---- VrxAtomPropertyItem ----

void VrxAtomPropertyItem::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    // The cast keeps the 32 bits but makes them signed: 7 stays 7, while 4294967295 is passed on
    // as -1.
    XMLPutVrxIntAttribute(out, VrxAttr::atom, static_cast<std::int32_t>(atom));
    XMLPutVrxTextAttribute(out, VrxAttr::value, value);
}

// The parameter is called text here because the name value would hide the member that the second
// case assigns.
void VrxAtomPropertyItem::XMLReadAttribute(std::uint16_t tag, const std::string& text) {
    switch (tag) {
    case VrxAttr::atom:
        atom = ReadVrxUInt(text);
        break;
    case VrxAttr::value:
        value = ReadVrxText(text);
        break;
    default:
        VrxObject::XMLReadAttribute(tag, text);
        break;
    }
}

// Has to list the same ids as the switch above.
bool VrxAtomPropertyItem::HandlesXMLAttribute(std::uint16_t id) const {
    return id == VrxAttr::atom || id == VrxAttr::value || VrxObject::HandlesXMLAttribute(id);
}

void VrxAtomPropertyItem::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitAtomPropertyItem(*this);
}
