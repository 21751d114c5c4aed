/*
 * Reads and writes the XML attributes of a calculation element and of its wave function. The two
 * are linked by ID: the calculation keeps the wave function as a child, stores its ID as an
 * attribute and searches its children for it on request. Writers put the base class's attributes
 * first and leave out optional values that are empty or unset, so a new element that does not find
 * them while reading keeps its defaults. In both classes the reader's switch and the range in
 * HandlesXMLAttribute must cover the same tags.
 */
#include "xmlmodel/VrxElectStructureCalc.h"

#include "xmlmodel/VrxAttributeNames.h"

// ---- VrxElectStructureCalc ----

void VrxElectStructureCalc::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    // The name is written even when it is empty, unlike the optional values below.
    XMLPutVrxTextAttribute(out, VrxAttr::calcName, calcName);
    if (!calcPartialCharges.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::calcPartialCharges, calcPartialCharges);
    if (!calcAtoms.empty()) XMLPutVrxIntListAttribute(out, VrxAttr::calcAtoms, calcAtoms);
    if (!calcAtomicCoordinates.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::calcAtomicCoordinates, calcAtomicCoordinates);
    // An ID of 0 stands for "no wave function", the same mark GetWaveFunction tests.
    if (calcWaveFunction != 0)
        XMLPutVrxIntAttribute(out, VrxAttr::calcWaveFunction, static_cast<std::int32_t>(calcWaveFunction));
    if (!calcGaussianCheckpointData.empty())
        XMLPutVrxMultilineAttribute(out, VrxAttr::calcGaussianCheckpointData, calcGaussianCheckpointData);
    if (!calcMOPACKeywords.empty())
        XMLPutVrxTextAttribute(out, VrxAttr::calcMOPACKeywords, calcMOPACKeywords);
    // Orbital 0 is a valid index, so the unset mark is -1 and the test is for 0 or more; the
    // energy units below follow the same rule.
    if (calcCurrentOrbital >= 0) XMLPutVrxIntAttribute(out, VrxAttr::calcCurrentOrbital, calcCurrentOrbital);
    if (calcOrbitalEnergyUnits >= 0)
        XMLPutVrxEnumAttribute(out, VrxAttr::calcOrbitalEnergyUnits, VrxEnergyUnits, calcOrbitalEnergyUnits);
}

// Each case replaces the whole value, so a repeated attribute overwrites the earlier one, and the
// order of the attributes does not matter. The wave function's ID is only stored here; it is
// resolved on request, so the child may be added later.
void VrxElectStructureCalc::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::calcName:
        calcName = ReadVrxText(value);
        break;
    case VrxAttr::calcPartialCharges:
        calcPartialCharges = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::calcAtoms:
        calcAtoms = ReadVrxIntList(value, tag);
        break;
    case VrxAttr::calcAtomicCoordinates:
        calcAtomicCoordinates = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::calcWaveFunction:
        calcWaveFunction = ReadVrxUInt(value);
        break;
    case VrxAttr::calcGaussianCheckpointData:
        calcGaussianCheckpointData = ReadVrxText(value);
        break;
    case VrxAttr::calcMOPACKeywords:
        calcMOPACKeywords = ReadVrxText(value);
        break;
    case VrxAttr::calcCurrentOrbital:
        calcCurrentOrbital = ReadVrxInt(value);
        break;
    case VrxAttr::calcOrbitalEnergyUnits:
        calcOrbitalEnergyUnits = ReadVrxEnum(VrxEnergyUnits, value);
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

// The range test relies on the calculation's attribute IDs lying together from calcName to
// calcOrbitalEnergyUnits. A new attribute needs an ID inside that range, or a test of its own
// here, as well as a case in XMLReadAttribute.
bool VrxElectStructureCalc::HandlesXMLAttribute(std::uint16_t id) const {
    return (id >= VrxAttr::calcName && id <= VrxAttr::calcOrbitalEnergyUnits) ||
           VrxObject::HandlesXMLAttribute(id);
}

void VrxElectStructureCalc::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitElectronicStructureCalculation(*this);
}

// A null argument changes nothing and keeps an earlier link. The wave function needs a nonzero ID,
// since GetWaveFunction takes 0 as "none". A second call adds another child and points the ID at
// it; the earlier child is not removed here.
void VrxElectStructureCalc::SetWaveFunction(std::unique_ptr<VrxWaveFunction> waveFunction) {
    if (!waveFunction) return;
    // The ID has to be read before the move below, which gives the pointer away.
    calcWaveFunction = waveFunction->GetID();
    AddChild(std::move(waveFunction));
}

// The child is looked up on each call, so there is no stored pointer to keep in step when the
// element is copied or its children change. The cast yields null both when no child is found and
// when the child with that ID is of another class.
VrxWaveFunction* VrxElectStructureCalc::GetWaveFunction() const {
    if (calcWaveFunction == 0) return nullptr;
    return dynamic_cast<VrxWaveFunction*>(FindChildByID(calcWaveFunction));
}

// ---- VrxWaveFunction ----

void VrxWaveFunction::XMLWriteAttributes(std::ostream& out) const {
    VrxObject::XMLWriteAttributes(out);
    // The flags, the orbital count and the electron count are written even when false or 0, so a
    // file states them explicitly.
    XMLPutVrxBoolAttribute(out, VrxAttr::wfIsSemiEmpirical, wfIsSemiEmpirical);
    XMLPutVrxBoolAttribute(out, VrxAttr::wfIsOpenShell, wfIsOpenShell);
    XMLPutVrxUIntAttribute(out, VrxAttr::wfNumOrbitals, wfNumOrbitals);
    XMLPutVrxUIntAttribute(out, VrxAttr::wfNumElectrons, wfNumElectrons);
    // A count of 0 is left out; since 0 is also the default, a new element reads back the same.
    if (wfNumAlphaElectrons != 0)
        XMLPutVrxUIntAttribute(out, VrxAttr::wfNumAlphaElectrons, wfNumAlphaElectrons);
    if (!wfAlphaOccupation.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::wfAlphaOccupation, wfAlphaOccupation);
    if (!wfBetaOccupation.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::wfBetaOccupation, wfBetaOccupation);
    // Whether a matrix is written depends on its values, not on its row and column counts; the
    // density, spin density and overlap matrices below are tested the same way.
    if (!wfAlphaEigenvectors.values.empty())
        XMLPutVrxMatrixAttribute(out, VrxAttr::wfAlphaEigenvectors, wfAlphaEigenvectors);
    // The shape of the beta eigenvector matrix decides for the beta eigenvalues too: with 0 rows,
    // a list of five eigenvalues is not written. The beta occupation above does not depend on it,
    // and wfIsOpenShell is not consulted.
    const bool hasBeta = wfBetaEigenvectors.rows > 0 && wfBetaEigenvectors.columns > 0;
    if (hasBeta && !wfBetaEigenvectors.values.empty())
        XMLPutVrxMatrixAttribute(out, VrxAttr::wfBetaEigenvectors, wfBetaEigenvectors);
    if (!wfAlphaEigenvalues.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::wfAlphaEigenvalues, wfAlphaEigenvalues);
    if (hasBeta && !wfBetaEigenvalues.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::wfBetaEigenvalues, wfBetaEigenvalues);
    if (!wfPrincipleZetaExponents.empty())
        XMLPutVrxRealListAttribute(out, VrxAttr::wfPrincipleZetaExponents, wfPrincipleZetaExponents);
    if (!wfDensityMatrix.values.empty())
        XMLPutVrxMatrixAttribute(out, VrxAttr::wfDensityMatrix, wfDensityMatrix);
    if (!wfSpinDensityMatrix.values.empty())
        XMLPutVrxMatrixAttribute(out, VrxAttr::wfSpinDensityMatrix, wfSpinDensityMatrix);
    if (!wfOverlapMatrix.values.empty())
        XMLPutVrxMatrixAttribute(out, VrxAttr::wfOverlapMatrix, wfOverlapMatrix);
    // Both indices are written every time, because their default 0 is also a valid index and could
    // not serve as an "unset" mark.
    XMLPutVrxIntAttribute(out, VrxAttr::wfHOMOIndex, wfHOMOIndex);
    XMLPutVrxIntAttribute(out, VrxAttr::wfLUMOIndex, wfLUMOIndex);
}

// Values are stored as they come, without comparing list lengths or matrix shapes with
// wfNumOrbitals. Code that walks a list should take the length from the list itself.
void VrxWaveFunction::XMLReadAttribute(std::uint16_t tag, const std::string& value) {
    switch (tag) {
    case VrxAttr::wfIsSemiEmpirical:
        wfIsSemiEmpirical = ReadVrxBool(value);
        break;
    case VrxAttr::wfIsOpenShell:
        wfIsOpenShell = ReadVrxBool(value);
        break;
    case VrxAttr::wfNumOrbitals:
        wfNumOrbitals = ReadVrxUInt(value);
        break;
    case VrxAttr::wfNumElectrons:
        wfNumElectrons = ReadVrxUInt(value);
        break;
    case VrxAttr::wfNumAlphaElectrons:
        wfNumAlphaElectrons = ReadVrxUInt(value);
        break;
    case VrxAttr::wfAlphaOccupation:
        wfAlphaOccupation = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::wfBetaOccupation:
        wfBetaOccupation = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::wfAlphaEigenvectors:
        wfAlphaEigenvectors = ReadVrxMatrix(value, tag);
        break;
    case VrxAttr::wfBetaEigenvectors:
        wfBetaEigenvectors = ReadVrxMatrix(value, tag);
        break;
    case VrxAttr::wfAlphaEigenvalues:
        wfAlphaEigenvalues = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::wfBetaEigenvalues:
        wfBetaEigenvalues = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::wfPrincipleZetaExponents:
        wfPrincipleZetaExponents = ReadVrxRealList(value, tag);
        break;
    case VrxAttr::wfDensityMatrix:
        wfDensityMatrix = ReadVrxMatrix(value, tag);
        break;
    case VrxAttr::wfSpinDensityMatrix:
        wfSpinDensityMatrix = ReadVrxMatrix(value, tag);
        break;
    case VrxAttr::wfOverlapMatrix:
        wfOverlapMatrix = ReadVrxMatrix(value, tag);
        break;
    case VrxAttr::wfHOMOIndex:
        wfHOMOIndex = ReadVrxInt(value);
        break;
    case VrxAttr::wfLUMOIndex:
        wfLUMOIndex = ReadVrxInt(value);
        break;
    default:
        VrxObject::XMLReadAttribute(tag, value);
        break;
    }
}

// As in the calculation element, this relies on the IDs from wfIsSemiEmpirical to wfLUMOIndex
// forming one block that belongs to this class.
bool VrxWaveFunction::HandlesXMLAttribute(std::uint16_t id) const {
    return (id >= VrxAttr::wfIsSemiEmpirical && id <= VrxAttr::wfLUMOIndex) ||
           VrxObject::HandlesXMLAttribute(id);
}

void VrxWaveFunction::Accept(VrxObjectVisitor& visitor) {
    visitor.VisitWaveFunction(*this);
}
