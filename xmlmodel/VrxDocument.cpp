/*
 * Handles the one attribute the document root adds, its version, and leaves other tags to
 * VrxObject; it also releases the element pools.
 */
#include "xmlmodel/VrxDocument.h"

#include "xmlmodel/VrxAtom.h"
#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxBond.h"
#include "xmlmodel/VrxGroup.h"
#include "xmlmodel/VrxValueForms.h"

// The pools are asked one by one, so bonds still in use do not keep the atoms' pool from being
// released.
void ReleaseUnusedVrxPools() {
    ClassPool<VrxAtom>().ReleaseIfUnused();
    ClassPool<VrxBond>().ReleaseIfUnused();
    ClassPool<VrxGroup>().ReleaseIfUnused();
    ClassPool<VrxFragment>().ReleaseIfUnused();
}

void VrxDocument::XMLWriteAttributes(std::ostream& out) const {
    XMLPutVrxRawTextAttribute(out, VrxAttr::version, version);
    VrxObject::XMLWriteAttributes(out);
}

void VrxDocument::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    if (tag == VrxAttr::version)
        version = value;
    else
        VrxObject::XMLReadAttribute(tag, value);
}

// Has to accept the same tags as XMLReadAttribute above.
bool VrxDocument::HandlesXMLAttribute(std::uint16_t id) const {
    return id == VrxAttr::version || VrxObject::HandlesXMLAttribute(id);
}

void VrxDocument::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitDocument(*this);
}
