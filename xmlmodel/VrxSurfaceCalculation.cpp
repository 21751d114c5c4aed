/*
 * Reads and writes the XML attributes of the surface elements and links a surface to its data. The
 * classes work in layers: a derived writer calls VrxSurfaceCalculation first and adds its own
 * attributes, and a derived reader takes its own ids and passes the rest down, until VrxObject
 * gets what nobody claimed. Surface data and grid data are child elements that the surface also
 * names by ID, with 0 meaning none. Whatever a class writes must also be claimed in its
 * HandlesXMLAttribute, or a raw attribute kept under the same id could be written a second time.
 */
#include "xmlmodel/VrxSurfaceCalculation.h"

#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxSurfaceData.h"

// ---- VrxSurfaceCalculation ----

void VrxSurfaceCalculation::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    // Unlike the display attributes of VrxModelObject, the plain settings here are written
    // whatever their value, so a document states them in full.
    XMLPutVrxBoolAttribute(out, VrxAttr::surfIsVisible, surfIsVisible);
    XMLPutVrxUIntAttribute(out, VrxAttr::surfGridResolution, surfGridResolution);
    XMLPutVrxEnumAttribute(out, VrxAttr::surfDisplayMode, VrxSurfaceDisplayMode, surfDisplayMode);
    XMLPutVrxColorAttribute(out, VrxAttr::surfColor, surfColor);
    XMLPutVrxEnumAttribute(out, VrxAttr::surfColorMapMode, VrxSurfaceColorMapMode, surfColorMapMode);
    // The property's name, source and range are written only while the surface is coloured by an
    // atom property. In another mode the fields keep their values in memory but don't reach the
    // document.
    if (surfColorMapMode == kVrxAtomPropertyColors) {
        XMLPutVrxRawTextAttribute(out, VrxAttr::colorByAtomPropName, colorByAtomPropName);
        XMLPutVrxRawTextAttribute(out, VrxAttr::colorByAtomPropSrc, colorByAtomPropSrc);
        XMLPutVrxIntAttribute(out, VrxAttr::colorByAtomPropSpectraType, colorByAtomPropSpectraType);
        XMLPutVrxRealAttribute(out, VrxAttr::colorByAtomPropRangeLow, colorByAtomPropRangeLow);
        XMLPutVrxRealAttribute(out, VrxAttr::colorByAtomPropRangeUp, colorByAtomPropRangeUp);
    }
    if (surfData != 0) XMLPutVrxIntAttribute(out, VrxAttr::surfData, static_cast<std::int32_t>(surfData));
    // The contour value goes out only together with a grid reference; with surfGridData at 0 a
    // contour that was set is not written.
    if (surfGridData != 0) {
        XMLPutVrxRealAttribute(out, VrxAttr::surfIsocontour, surfIsocontour);
        XMLPutVrxIntAttribute(out, VrxAttr::surfGridData, static_cast<std::int32_t>(surfGridData));
    }
    XMLPutVrxRealAttribute(out, VrxAttr::surfAlphaBlending, surfAlphaBlending);
    XMLPutVrxRealAttribute(out, VrxAttr::surfSpecular, surfSpecular);
}

// Nothing is checked across attributes: the property colours are accepted in every colour mode and
// the contour without a grid, so the order in the document doesn't matter. The child IDs are
// stored as plain numbers and looked up later.
void VrxSurfaceCalculation::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::surfIsVisible:
        surfIsVisible = ReadVrxBool(value);
        break;
    case VrxAttr::surfGridResolution:
        surfGridResolution = ReadVrxUInt(value);
        break;
    case VrxAttr::surfDisplayMode:
        surfDisplayMode = ReadVrxEnum(VrxSurfaceDisplayMode, value);
        break;
    case VrxAttr::surfColor:
        surfColor = ReadVrxColor(value);
        break;
    case VrxAttr::surfColorMapMode:
        surfColorMapMode = ReadVrxEnum(VrxSurfaceColorMapMode, value);
        break;
    case VrxAttr::colorByAtomPropName:
        // Kept exactly as read, because the writer treats this field as raw text; converting it
        // here would no longer match XMLPutVrxRawTextAttribute.
        colorByAtomPropName = value;
        break;
    case VrxAttr::colorByAtomPropSrc:
        colorByAtomPropSrc = value;
        break;
    case VrxAttr::colorByAtomPropSpectraType:
        colorByAtomPropSpectraType = ReadVrxInt(value);
        break;
    case VrxAttr::colorByAtomPropRangeLow:
        colorByAtomPropRangeLow = ReadVrxReal(value);
        break;
    case VrxAttr::colorByAtomPropRangeUp:
        colorByAtomPropRangeUp = ReadVrxReal(value);
        break;
    case VrxAttr::surfData:
        surfData = ReadVrxUInt(value);
        break;
    case VrxAttr::surfIsocontour:
        surfIsocontour = ReadVrxReal(value);
        break;
    case VrxAttr::surfGridData:
        surfGridData = ReadVrxUInt(value);
        break;
    case VrxAttr::surfAlphaBlending:
        surfAlphaBlending = ReadVrxReal(value);
        break;
    case VrxAttr::surfSpecular:
        surfSpecular = ReadVrxReal(value);
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxSurfaceCalculation::HandlesXMLAttribute(std::uint16_t id) const {
    // Two ranges are tested because the colour-by-property ids are a run of their own. Both rely
    // on the order of the id values, so an id added outside them needs its own test.
    return (id >= VrxAttr::surfIsVisible && id <= VrxAttr::surfSpecular) ||
           (id >= VrxAttr::colorByAtomPropName && id <= VrxAttr::colorByAtomPropRangeUp) ||
           VrxObject::HandlesXMLAttribute(id);
}

// Takes ownership of the data and makes it the surface's current data. A null argument changes
// nothing, so it can't be used to clear the reference. The data should carry an ID other than 0,
// since GetSurfaceData takes 0 as none.
void VrxSurfaceCalculation::SetSurfaceData(std::unique_ptr<VrxSurfaceData> data) {
    if (!data) return;
    // The ID must be read before the move, which leaves the pointer empty.
    surfData = data->GetID();
    AddChild(std::move(data));
}

// Looks the child up at each call, so the reference may be read from XML before the child element
// is added. With surfData at 7, the child with ID 7 is returned if it is a VrxSurfaceData, and
// null if it is of another class. The surface keeps ownership of the result.
VrxSurfaceData* VrxSurfaceCalculation::GetSurfaceData() const {
    return surfData == 0 ? nullptr : dynamic_cast<VrxSurfaceData*>(FindChildByID(surfData));
}

// Works as SetSurfaceData does, and also has an effect on writing: once surfGridData isn't 0,
// XMLWriteAttributes puts the contour value and the grid reference.
void VrxSurfaceCalculation::SetGridData(std::unique_ptr<VrxGridData> data) {
    if (!data) return;
    surfGridData = data->GetID();
    AddChild(std::move(data));
}

VrxGridData* VrxSurfaceCalculation::GetGridData() const {
    // The cast turns a child of another class under this ID into null, so callers have to test the
    // result.
    return surfGridData == 0 ? nullptr : dynamic_cast<VrxGridData*>(FindChildByID(surfGridData));
}

// ---- VrxMolecularSurface ----

void VrxMolecularSurface::XMLWriteAttributes(std::ostream& out) const {
    // The common surface attributes come first, then the two that only a molecular surface has.
    VrxSurfaceCalculation::XMLWriteAttributes(out);
    XMLPutVrxEnumAttribute(out, VrxAttr::molSurfType, VrxMolecularSurfaceType, molSurfType);
    XMLPutVrxRealAttribute(out, VrxAttr::molSurfProbeRadius, molSurfProbeRadius);
}

void VrxMolecularSurface::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::molSurfType:
        molSurfType = ReadVrxEnum(VrxMolecularSurfaceType, value);
        break;
    case VrxAttr::molSurfProbeRadius:
        molSurfProbeRadius = ReadVrxReal(value);
        break;
    default:
        // Goes to the surface class and not straight to VrxObject, or the common surface
        // attributes would be kept raw instead of filling their fields.
        VrxSurfaceCalculation::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxMolecularSurface::HandlesXMLAttribute(std::uint16_t id) const {
    return id == VrxAttr::molSurfType || id == VrxAttr::molSurfProbeRadius ||
           VrxSurfaceCalculation::HandlesXMLAttribute(id);
}

void VrxMolecularSurface::Accept(VrxObjectVisitor& visitor) {
    // Calls the visitor's operation for this class only; a visitor that wants the surface or grid
    // data below must walk the children itself.
    visitor.VisitMolecularSurface(*this);
}

// ---- VrxMolecularOrbital ----

void VrxMolecularOrbital::XMLWriteAttributes(std::ostream& out) const {
    VrxSurfaceCalculation::XMLWriteAttributes(out);
    // All six orbital attributes are written each time, so an index or energy of 0 appears in the
    // document too.
    XMLPutVrxEnumAttribute(out, VrxAttr::molOrbitalType, VrxOrbitalType, molOrbitalType);
    XMLPutVrxIntAttribute(out, VrxAttr::molOrbitalIndex, molOrbitalIndex);
    XMLPutVrxTextAttribute(out, VrxAttr::molOrbitalName, molOrbitalName);
    XMLPutVrxRealAttribute(out, VrxAttr::molOrbitalEnergy, molOrbitalEnergy);
    XMLPutVrxColorAttribute(out, VrxAttr::molOrbitalPositiveAmplitudeColor, molOrbitalPositiveAmplitudeColor);
    XMLPutVrxColorAttribute(out, VrxAttr::molOrbitalNegativeAmplitudeColor, molOrbitalNegativeAmplitudeColor);
}

void VrxMolecularOrbital::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::molOrbitalType:
        molOrbitalType = ReadVrxEnum(VrxOrbitalType, value);
        break;
    case VrxAttr::molOrbitalIndex:
        molOrbitalIndex = ReadVrxInt(value);
        break;
    case VrxAttr::molOrbitalName:
        // The name is converted on reading and written in the matching text form, unlike the
        // property name of the base class, which stays raw.
        molOrbitalName = ReadVrxText(value);
        break;
    case VrxAttr::molOrbitalEnergy:
        molOrbitalEnergy = ReadVrxReal(value);
        break;
    case VrxAttr::molOrbitalPositiveAmplitudeColor:
        molOrbitalPositiveAmplitudeColor = ReadVrxColor(value);
        break;
    case VrxAttr::molOrbitalNegativeAmplitudeColor:
        molOrbitalNegativeAmplitudeColor = ReadVrxColor(value);
        break;
    default:
        VrxSurfaceCalculation::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxMolecularOrbital::HandlesXMLAttribute(std::uint16_t id) const {
    // Covers the six ids as one run from the type to the negative amplitude colour; the surface's
    // own ids are left to the base class.
    return (id >= VrxAttr::molOrbitalType && id <= VrxAttr::molOrbitalNegativeAmplitudeColor) ||
           VrxSurfaceCalculation::HandlesXMLAttribute(id);
}

void VrxMolecularOrbital::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitMolecularOrbital(*this);
}

// ---- VrxChargeDensity ----

void VrxChargeDensity::XMLWriteAttributes(std::ostream& out) const {
    VrxSurfaceCalculation::XMLWriteAttributes(out);
    XMLPutVrxIntAttribute(out, VrxAttr::chargeDensityMappedOrbital, chargeDensityMappedOrbital);
}

void VrxChargeDensity::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    // With a single attribute an if does the work of the switch in the other classes; every other
    // id goes to the surface class.
    if (tag == VrxAttr::chargeDensityMappedOrbital)
        chargeDensityMappedOrbital = ReadVrxInt(value);
    else
        VrxSurfaceCalculation::XMLReadAttribute(tag, value);
}

bool VrxChargeDensity::HandlesXMLAttribute(std::uint16_t id) const {
    return id == VrxAttr::chargeDensityMappedOrbital || VrxSurfaceCalculation::HandlesXMLAttribute(id);
}

void VrxChargeDensity::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitChargeDensity(*this);
}

// ---- VrxSpinDensity ----

void VrxSpinDensity::Accept(VrxObjectVisitor& visitor) {
    // Only the visitor call is defined for this class here; it has no XML attributes of its own in
    // this code.
    visitor.VisitSpinDensity(*this);
}

// ---- VrxElectrostaticPotential ----

void VrxElectrostaticPotential::XMLWriteAttributes(std::ostream& out) const {
    VrxSurfaceCalculation::XMLWriteAttributes(out);
    // Both colours are written whatever their value, so black is stated and not left out as in
    // VrxModelObject.
    XMLPutVrxColorAttribute(out, VrxAttr::electPotPositiveColor, electPotPositiveColor);
    XMLPutVrxColorAttribute(out, VrxAttr::electPotNegativeColor, electPotNegativeColor);
}

void VrxElectrostaticPotential::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::electPotPositiveColor:
        electPotPositiveColor = ReadVrxColor(value);
        break;
    case VrxAttr::electPotNegativeColor:
        electPotNegativeColor = ReadVrxColor(value);
        break;
    default:
        VrxSurfaceCalculation::XMLReadAttribute(tag, value);
        break;
    }
}

bool VrxElectrostaticPotential::HandlesXMLAttribute(std::uint16_t id) const {
    // The two ids are compared one by one, so this test doesn't depend on their being neighbours.
    return id == VrxAttr::electPotPositiveColor || id == VrxAttr::electPotNegativeColor ||
           VrxSurfaceCalculation::HandlesXMLAttribute(id);
}

void VrxElectrostaticPotential::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitElectrostaticPotential(*this);
}
