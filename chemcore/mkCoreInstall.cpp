/*
 * Fills the core's global hook tables part by part and reports whether they are filled. Each part
 * has a predicate that reads the tables afresh, so the installation state lives in the tables
 * alone, and a part whose hooks were reset is installed again by the next mkInstallCore.
 * Perception is the one part whose installer is wrapped here: entries set beforehand are saved,
 * the installer runs, and the saved entries are put back.
 */
#include "chemcore/mkCoreInstall.h"

#include "chemcore/mapper/mkAaMapper.h"
#include "chemcore/molutil/mkGeom3dPositions.h"
#include "chemcore/objects/mkCoordinateSource.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "chemcore/objects/mkReactionHooks.h"
#include "chemcore/perception/mkPerceptionInstall.h"
#include "chemcore/rgroup/mkRGroupInstall.h"
#include "chemcore/stereo/mkStereoInputs.h"
#include "chemcore/stereo/mkStereoInstall.h"

namespace {

bool PerceptionInstalled() {
    const mkPerceptionHooks& hooks = mkGetPerceptionHooks();
    const mkStereoInputHooks& inputs = mkGetStereoInputHooks();
    return hooks.buildPercep && hooks.getSymmetry && hooks.buildTautomerAnalysis &&
           inputs.perceivedDelocalizedBonds && inputs.symmetry && mkGetReactionHooks().delocalisedBonds;
}
bool StereoInstalled() {
    return mkGetPerceptionHooks().buildGraphicalStereo && mkGetPerceptionHooks().buildStereo;
}
bool MapperInstalled() {
    const auto map = mkGetReactionHooks().mapAtoms;
    // A non-null entry is not enough: mkMapNoReactionAtoms counts as no mapper, so mkInstallCore
    // still runs the mapper's installer.
    return map && map != &mkMapNoReactionAtoms;
}
bool RGroupsInstalled() {
    return mkGetPerceptionHooks().newRGroupTable != nullptr;
}
bool GeometryInstalled() {
    return mkGetGeom3dRoutines().position != nullptr;
}

// An entry already set stays as it is: what a caller installed of its own is not replaced.
template <typename Entry> void Keep(Entry& entry, Entry before) {
    if (before) entry = before;
}

void InstallPerceptionKeepingSetEntries() {
    // These are copies, not references, because mkInstallPerception works on the same tables and
    // the old entries must outlive it.
    const mkPerceptionHooks hooks = mkGetPerceptionHooks();
    const mkStereoInputHooks inputs = mkGetStereoInputHooks();
    const auto delocalised = mkGetReactionHooks().delocalisedBonds;
    mkInstallPerception();
    mkPerceptionHooks& now = mkGetPerceptionHooks();
    // The build, delete and rebind hooks go back as one set, decided by buildPercep alone, so that
    // an object built by one implementation is not handed to another's delete or rebind function.
    if (hooks.buildPercep) {
        now.buildPercep = hooks.buildPercep;
        now.deletePercep = hooks.deletePercep;
        now.rebindPercep = hooks.rebindPercep;
    }
    Keep(now.getSymmetry, hooks.getSymmetry);
    if (hooks.buildTautomerAnalysis) {
        now.buildTautomerAnalysis = hooks.buildTautomerAnalysis;
        now.deleteTautomerAnalysis = hooks.deleteTautomerAnalysis;
        now.rebindTautomerAnalysis = hooks.rebindTautomerAnalysis;
    }
    Keep(mkGetStereoInputHooks().perceivedDelocalizedBonds, inputs.perceivedDelocalizedBonds);
    Keep(mkGetStereoInputHooks().symmetry, inputs.symmetry);
    Keep(mkGetReactionHooks().delocalisedBonds, delocalised);
}

} // namespace

bool mkCoreInstalled() {
    return PerceptionInstalled() && StereoInstalled() && MapperInstalled() && RGroupsInstalled() &&
           GeometryInstalled();
}

void mkInstallCore() {
    if (!PerceptionInstalled()) InstallPerceptionKeepingSetEntries();
    if (!StereoInstalled()) mkInstallStereo();
    if (!MapperInstalled()) mkInstallMapper();
    if (!RGroupsInstalled()) mkInstallRGroups();
    if (!GeometryInstalled()) mkInstallGeometryHelpers();
}
