// An XML model document turned into a macromolecule exchange tree for the macromolecule writers: models,
// chains ("Chain" groups), sub-models, residues and other groups, atoms, bonds, data items and per-atom
// property columns. Atoms are converted in a first pass and bonds in a second, so that a bond whose atoms
// come later in the document (a ligand bonded to a residue) is kept.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fileio/macromol/ExMacroMol.h"
#include "model/building/VarSwitcher.h"
#include "xmlmodel/VrxObject.h"

class VrxGroup;

class VrxToMacroMol : public VrxObjectVisitor {
public:
    explicit VrxToMacroMol(VrxObject* document);
    ~VrxToMacroMol() override;

    void Run();
    ExMacroMol* GetResult() const { return result.get(); }

    static bool IsChainGroup(const VrxGroup& group);
    static bool IsSubModelGroup(const VrxGroup& group);

    void VisitDocument(VrxDocument& element) override;
    void VisitModel(VrxModel& element) override;
    void VisitView(VrxView&) override {}
    void VisitSpectrum(VrxSpectrum&) override {}
    void VisitFragment(VrxFragment& element) override;
    void VisitGroup(VrxGroup& element) override;
    void VisitAtom(VrxAtom& element) override;
    void VisitBond(VrxBond& element) override;
    void VisitAttachmentPoint(VrxAttachmentPoint&) override {}
    void VisitAttachmentCoordinates(VrxAttachmentCord&) override {}
    void VisitSurfaceData(VrxSurfaceData&) override {}
    void VisitGridData(VrxGridData&) override {}
    void VisitElectronicStructureCalculation(VrxElectStructureCalc&) override {}
    void VisitMolecularSurface(VrxMolecularSurface&) override {}
    void VisitWaveFunction(VrxWaveFunction&) override {}
    void VisitMolecularOrbital(VrxMolecularOrbital&) override {}
    void VisitChargeDensity(VrxChargeDensity&) override {}
    void VisitSpinDensity(VrxSpinDensity&) override {}
    void VisitElectrostaticPotential(VrxElectrostaticPotential&) override {}
    void VisitMeasurementsTable(VrxMeasurementsTable&) override {}
    void VisitAtomProperty(VrxAtomProperty& element) override;
    void VisitAtomPropertyItem(VrxAtomPropertyItem&) override {}

private:
    void VisitModelObjectChildren(PLXObject& element, bool withDataItems);
    void RejoinResidueCopies();
    static void RejoinCopiesIn(ExGroup& model);
    void GiveChainsToPieces();

    VrxObject* document;
    std::unique_ptr<ExMacroMol> result;
    ExMacroMol* currentMacroMol = nullptr;
    std::vector<ExMacroMol*> macroMols;
    std::map<std::uint32_t, ExAtom*> atomsById;
    ExGroup* currentGroup = nullptr;
    // Bonds met during the walk with the group that receives them, made once every atom is converted.
    std::vector<std::pair<VrxBond*, ExGroup*>> pendingBonds;
    std::vector<VrxAtomProperty*> pendingProperties;
    // The chains of the fragments by name and label: a chain's own fragment ("Chain", "A") or a segment of it
    // between breaks.
    std::map<std::pair<std::string, std::string>, std::set<char>> fragmentChains;
    // The groups made for pieces the model split off a fragment (atoms without bonds to the rest, such as
    // hydrogens without template bonds), with the piece's name and label.
    std::vector<std::pair<ExGroup*, std::pair<std::string, std::string>>> pieces;
};
