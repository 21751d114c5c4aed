#include "chemcore/perception/mkPerceptionInstall.h"

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "chemcore/objects/mkReactionHooks.h"
#include "chemcore/perception/mkPercep.h"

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
    mkGetReactionHooks().delocalisedBonds = &DelocalisedBonds;
}
