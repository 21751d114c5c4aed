// The "electronicStructureCalculation" element, the result of a quantum-chemical calculation on the model,
// and its "waveFunction" child. Neither has a binary form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxObject.h"
#include "xmlmodel/VrxValueForms.h"

class VrxWaveFunction;

class VrxElectStructureCalc : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::electronicStructureCalculation;

    explicit VrxElectStructureCalc(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxElectStructureCalc(const VrxElectStructureCalc&) = default;

    void ReadAttribute(PLXDataSource&, std::uint16_t, std::uint32_t) override {}
    void WriteAttributes(PLXDataSink&) const override {}
    std::string XMLElementName() const override { return "electronicStructureCalculation"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override {
        return std::make_unique<VrxElectStructureCalc>(*this);
    }
    void Accept(VrxObjectVisitor& visitor) override;

    // Adds the wave function as a child and records its ID.
    virtual void SetWaveFunction(std::unique_ptr<VrxWaveFunction> waveFunction);
    // The child "waveFunction" whose ID is calcWaveFunction; null when that is 0 or names no such child.
    virtual VrxWaveFunction* GetWaveFunction() const;

    std::string calcName;
    std::vector<double> calcPartialCharges;    // one per calculated atom
    std::vector<std::int32_t> calcAtoms;       // IDs of the calculated "atom" elements
    std::vector<double> calcAtomicCoordinates; // x, y, z per calculated atom
    std::uint32_t calcWaveFunction = 0;        // ID of the child "waveFunction"
    std::string calcGaussianCheckpointData;    // line text
    std::string calcMOPACKeywords;
    std::int32_t calcCurrentOrbital = -1;     // written when 0 or more
    std::int32_t calcOrbitalEnergyUnits = -1; // VrxEnergyUnits; written when 0 or more
};

class VrxWaveFunction : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::waveFunction;

    explicit VrxWaveFunction(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxWaveFunction(const VrxWaveFunction&) = default;

    void ReadAttribute(PLXDataSource&, std::uint16_t, std::uint32_t) override {}
    void WriteAttributes(PLXDataSink&) const override {}
    std::string XMLElementName() const override { return "waveFunction"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<VrxWaveFunction>(*this); }
    void Accept(VrxObjectVisitor& visitor) override;

    bool wfIsSemiEmpirical = false;
    bool wfIsOpenShell = false;
    std::uint32_t wfNumOrbitals = 0;
    std::uint32_t wfNumElectrons = 0;
    std::uint32_t wfNumAlphaElectrons = 0;
    std::vector<double> wfAlphaOccupation;
    std::vector<double> wfBetaOccupation;
    VrxMatrix wfAlphaEigenvectors;
    VrxMatrix wfBetaEigenvectors;
    std::vector<double> wfAlphaEigenvalues;
    std::vector<double> wfBetaEigenvalues;
    std::vector<double> wfPrincipleZetaExponents;
    VrxMatrix wfDensityMatrix;
    VrxMatrix wfSpinDensityMatrix;
    VrxMatrix wfOverlapMatrix;
    std::int32_t wfHOMOIndex = 0;
    std::int32_t wfLUMOIndex = 0;
};
