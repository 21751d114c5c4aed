// Every hook table of the chemistry core, saved for one test and put back afterwards, with a way to start
// from none installed; the required-hooks switch is kept too. Also a molecule whose answers show whether
// the perception took part.
#pragma once

#include <cmath>

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"

#include "chemcore/objects/mkCoordinateSource.h"
#include "chemcore/objects/mkNicknameExpansion.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "chemcore/objects/mkRGroupOps.h"
#include "chemcore/objects/mkReactionHooks.h"
#include "chemcore/objects/mkStereoCarry.h"
#include "chemcore/stereo/mkStereoInputs.h"

class ScopedCoreHooks {
public:
    ScopedCoreHooks()
        : m_perception(mkGetPerceptionHooks()), m_reaction(mkGetReactionHooks()),
          m_inputs(mkGetStereoInputHooks()), m_carry(mkGetStereoCarryHooks()),
          m_nickname(mkGetNicknameStereoHooks()), m_rgroups(mkGetRGroupOps()),
          m_geometry(mkGetGeom3dRoutines()), m_required(mkHooksRequired()) {}
    ~ScopedCoreHooks() {
        mkGetPerceptionHooks() = m_perception;
        mkGetReactionHooks() = m_reaction;
        mkGetStereoInputHooks() = m_inputs;
        mkGetStereoCarryHooks() = m_carry;
        mkGetNicknameStereoHooks() = m_nickname;
        mkGetRGroupOps() = m_rgroups;
        mkGetGeom3dRoutines() = m_geometry;
        mkSetHooksRequired(m_required);
    }
    ScopedCoreHooks(const ScopedCoreHooks&) = delete;
    ScopedCoreHooks& operator=(const ScopedCoreHooks&) = delete;

    // As in a process that installed nothing.
    static void ClearAll() {
        mkGetPerceptionHooks() = mkPerceptionHooks();
        mkResetReactionHooks();
        mkGetStereoInputHooks() = mkStereoInputHooks();
        mkGetStereoCarryHooks() = mkStereoCarryHooks();
        mkGetNicknameStereoHooks() = mkNicknameStereoHooks();
        mkGetRGroupOps() = mkRGroupOps();
        mkGetGeom3dRoutines() = mkGeom3dRoutines();
    }

private:
    mkPerceptionHooks m_perception;
    mkReactionHooks m_reaction;
    mkStereoInputHooks m_inputs;
    mkStereoCarryHooks m_carry;
    mkNicknameStereoHooks m_nickname;
    mkRGroupOps m_rgroups;
    mkGeom3dRoutines m_geometry;
    bool m_required;
};

// Benzene drawn with alternating single and double bonds: without the perception its double bonds look
// like E/Z units.
inline void DrawKekuleBenzene(mkMolecule& mol) {
    for (int k = 0; k < 6; ++k)
        mol.AppendAtom(
            mkNewAtom(6, 1.4 * std::cos(k * 1.0471975511965976), 1.4 * std::sin(k * 1.0471975511965976), 0));
    for (int k = 0; k < 6; ++k)
        mol.AppendBond(mkNewBond(k, (k + 1) % 6, k % 2 == 0 ? kmkOrderDouble : kmkOrderSingle));
}
