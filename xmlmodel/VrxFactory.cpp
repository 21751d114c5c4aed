/*
 * Turns an element tag into a new element of the matching class and registers that function with
 * the object factory. The same function pointer is registered for every listed tag, and its switch
 * picks the class from the tag it is called with. The tag list and the switch must therefore
 * agree: a tag that is registered but has no case throws only when an element of that kind is
 * first created.
 */
#include "xmlmodel/VrxFactory.h"

#include <stdexcept>

#include "exchange/base/PLXObjectFactory.h"
#include "xmlmodel/VrxElements.h"

// The caller owns the new element. std::make_unique uses a class's own operator new where it has
// one, which is how the pooled classes get their memory without special treatment here.
std::unique_ptr<PLXObject> VrxCreateStandardObject(std::uint16_t tag, std::uint32_t id) {
    switch (tag) {
    case VrxTag::VrxML:
        return std::make_unique<VrxDocument>(id);
    case VrxTag::model:
        return std::make_unique<VrxModel>(id);
    case VrxTag::view:
        return std::make_unique<VrxView>(id);
    // VrxFragment derives from VrxGroup but needs its own case: a VrxGroup built from the ID alone
    // would carry the group tag, write itself as "group" and have no isSolvent.
    case VrxTag::fragment:
        return std::make_unique<VrxFragment>(id);
    case VrxTag::group:
        return std::make_unique<VrxGroup>(id);
    case VrxTag::atom:
        return std::make_unique<VrxAtom>(id);
    case VrxTag::bond:
        return std::make_unique<VrxBond>(id);
    case VrxTag::dataitem:
        return std::make_unique<VrxDataItem>(id);
    case VrxTag::atomprop:
        return std::make_unique<VrxAtomProperty>(id);
    case VrxTag::prop:
        return std::make_unique<VrxAtomPropertyItem>(id);
    case VrxTag::attachmentPoint:
        return std::make_unique<VrxAttachmentPoint>(id);
    case VrxTag::attachmentCoordinates:
        return std::make_unique<VrxAttachmentCord>(id);
    case VrxTag::surfaceData:
        return std::make_unique<VrxSurfaceData>(id);
    case VrxTag::gridData:
        return std::make_unique<VrxGridData>(id);
    case VrxTag::molecularSurface:
        return std::make_unique<VrxMolecularSurface>(id);
    case VrxTag::electronicStructureCalculation:
        return std::make_unique<VrxElectStructureCalc>(id);
    case VrxTag::waveFunction:
        return std::make_unique<VrxWaveFunction>(id);
    case VrxTag::molecularOrbital:
        return std::make_unique<VrxMolecularOrbital>(id);
    case VrxTag::chargeDensity:
        return std::make_unique<VrxChargeDensity>(id);
    case VrxTag::spinDensity:
        return std::make_unique<VrxSpinDensity>(id);
    case VrxTag::electrostaticPotential:
        return std::make_unique<VrxElectrostaticPotential>(id);
    case VrxTag::measurementsTable:
        return std::make_unique<VrxMeasurementsTable>(id);
    case VrxTag::spectrum:
        return std::make_unique<VrxSpectrum>(id);
    // Throwing keeps null out of the results, so a caller need not test for it, and a forgotten
    // case shows up at once when its tag is used.
    default:
        throw std::logic_error("Unrecognized tag in VrxCreateStandardObject");
    }
}

// The list follows the rows in VrxElementNames.cpp, not the numeric order of the tags: spectrum,
// 0x8017, stands fourth, ahead of dataitem, 0x8007. When a kind is added, put it at the same place
// in both lists.
void VrxRegisterStandardObjects(PLXObjectFactory& factory) {
    static constexpr std::uint16_t kTags[] = {VrxTag::VrxML,
                                              VrxTag::model,
                                              VrxTag::view,
                                              VrxTag::spectrum,
                                              VrxTag::dataitem,
                                              VrxTag::atomprop,
                                              VrxTag::prop,
                                              VrxTag::fragment,
                                              VrxTag::group,
                                              VrxTag::atom,
                                              VrxTag::bond,
                                              VrxTag::attachmentPoint,
                                              VrxTag::attachmentCoordinates,
                                              VrxTag::surfaceData,
                                              VrxTag::gridData,
                                              VrxTag::molecularSurface,
                                              VrxTag::electronicStructureCalculation,
                                              VrxTag::waveFunction,
                                              VrxTag::molecularOrbital,
                                              VrxTag::chargeDensity,
                                              VrxTag::spinDensity,
                                              VrxTag::electrostaticPotential,
                                              VrxTag::measurementsTable};
    for (std::uint16_t tag : kTags)
        factory.Register(tag, &VrxCreateStandardObject);
}
