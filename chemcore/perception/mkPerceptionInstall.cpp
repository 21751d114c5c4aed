/*
 * Fills the hook tables of the molecule, reaction and stereo code with pointers to small adapter
 * functions, so that those callers reach the perception classes through the tables.
 * mkInstallPerception does the wiring, and the adapters translate a call through a table into
 * calls on mkPercep, mkSymmetry, mkTautomerAnalysis or mkFormula. Objects made by a build adapter
 * are handed over as raw owning pointers and go back through the matching delete adapter. The
 * adapters keep no state of their own.
 */
#include "chemcore/perception/mkPerceptionInstall.h"

#include <memory>

#include "chemcore/formula/mkFormula.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "chemcore/objects/mkReactionHooks.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkSymmetry.h"
#include "chemcore/perception/mkTautomer.h"
#include "chemcore/stereo/mkStereoInputs.h"

namespace {

mkPercep* BuildPercep(mkAdj& table) {
    return new mkPercep(table);
}

void DeletePercep(mkPercep* percep) {
    delete percep;
}

void RebindPercep(mkPercep* percep, mkMolecule* molecule) {
    percep->SetMolecule(molecule);
}

mkSymmetry* GetSymmetry(mkPercep& percep, std::int32_t modes, std::uint16_t level) {
    return percep.GetSymmetry(modes, level);
}

mkTautomerAnalysis* BuildTautomerAnalysis(mkMolecule& molecule) {
    // The smart pointer owns the analysis while Perceive runs, so an exception there frees it;
    // release then passes ownership to the caller.
    auto analysis = std::make_unique<mkTautomerAnalysis>(molecule);
    analysis->Perceive();
    return analysis.release();
}

void DeleteTautomerAnalysis(mkTautomerAnalysis* analysis) {
    delete analysis;
}

void RebindTautomerAnalysis(mkTautomerAnalysis* analysis, mkMolecule* molecule) {
    analysis->SetMolecule(molecule);
}

// The bonds the perception found delocalised, for the stereo analyses.
void PerceivedDelocalizedBonds(mkMolecule& molecule, mkSet& bonds) {
    // A union adds to what the caller's set already holds, and a molecule without a perception
    // leaves it as it was.
    if (mkPercep* percep = molecule.GetPercep()) bonds.UniteWith(percep->m_bsDelocalized);
}

// The symmetry the stereo perception reads: the classes of modes ReactionCenters at the default level,
// the candidate centres and what symmetry rules out; none when the perception failed.
bool StereoSymmetry(mkMolecule& molecule, mkStereoSymmetry& out) {
    mkSymmetry* symmetry = molecule.GetSymmetry(0x20000, 0);
    // This return comes before the first write to out, so on false the caller's structure is
    // unchanged.
    if (!symmetry || !symmetry->IsPerceived()) return false;
    mkSymm_Imp& imp = symmetry->Imp();
    out.classes.assign(static_cast<std::size_t>(molecule.GetNA()), -1);
    for (int a = 0; a < molecule.GetNA(); ++a)
        out.classes[static_cast<std::size_t>(a)] = symmetry->GetAtomClass(a);
    out.candidateAtoms = imp.m_asCentreCandidates;
    // The copy is resized, not the symmetry's own set, so that its size follows the molecule's
    // atom count.
    out.candidateAtoms.Resize(molecule.GetNA());
    out.incapableAtoms = imp.m_asNonStereo;
    out.incapableAtoms.Resize(molecule.GetNA());
    out.incapableBonds = imp.m_bsNonStereo;
    out.incapableBonds.Resize(molecule.GetNB());
    return true;
}

const mkSet* DelocalisedBonds(mkPercep& percep) {
    // Points into the perception object, so the pointer is good only as long as that object lives.
    return &percep.m_bsDelocalized;
}

// The Hill formula text of the dump's formula line.
std::string FormulaText(mkMolecule& molecule, int flags) {
    mkFormula formula(molecule, true);
    return formula.GetText(flags);
}

} // namespace

void mkInstallPerception() {
    mkPerceptionHooks& hooks = mkGetPerceptionHooks();
    hooks.buildPercep = &BuildPercep;
    hooks.deletePercep = &DeletePercep;
    hooks.rebindPercep = &RebindPercep;
    hooks.getSymmetry = &GetSymmetry;
    hooks.buildTautomerAnalysis = &BuildTautomerAnalysis;
    hooks.deleteTautomerAnalysis = &DeleteTautomerAnalysis;
    hooks.rebindTautomerAnalysis = &RebindTautomerAnalysis;
    hooks.formulaText = &FormulaText;
    mkGetReactionHooks().delocalisedBonds = &DelocalisedBonds;
    mkStereoInputHooks& stereo = mkGetStereoInputHooks();
    stereo.perceivedDelocalizedBonds = &PerceivedDelocalizedBonds;
    stereo.symmetry = &StereoSymmetry;
}
