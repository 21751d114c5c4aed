#include "chemcore/perception/mkPerceptionInstall.h"

#include <memory>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "chemcore/objects/mkReactionHooks.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkTautomer.h"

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

const mkSet* DelocalisedBonds(mkPercep& percep) {
    return &percep.m_bsDelocalized;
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
    mkGetReactionHooks().delocalisedBonds = &DelocalisedBonds;
}
