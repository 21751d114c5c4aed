// Sets the formats' core hooks for one scope and puts back what was there before: the real ones, or none
// (the neutral results of conversions without the core's perception and reactions). The core's own
// perception, reaction and stereo hooks, which installing the formats' hooks also sets, are put back too.
#pragma once

#include "chemcore/objects/mkNicknameExpansion.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "chemcore/objects/mkReactionHooks.h"
#include "chemcore/objects/mkStereoCarry.h"
#include "chemcore/stereo/mkStereoInputs.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/LinearCoreHooks.h"
#include "formats/mdl/MDLCoreHooks.h"

class CoreHooksScope {
public:
    enum Kind { kInstalled, kNeutral };
    explicit CoreHooksScope(Kind kind = kInstalled)
        : m_mdl(MDLGetCoreHooks()), m_linear(LinearGetCoreHooks()), m_perception(mkGetPerceptionHooks()),
          m_reaction(mkGetReactionHooks()), m_carry(mkGetStereoCarryHooks()), m_nickname(mkGetNicknameStereoHooks()),
          m_inputs(mkGetStereoInputHooks()) {
        if (kind == kInstalled) {
            InstallFormatCoreHooks();
        } else {
            MDLGetCoreHooks() = MDLCoreHooks{};
            LinearGetCoreHooks() = LinearCoreHooks{};
        }
    }
    ~CoreHooksScope() {
        MDLGetCoreHooks() = m_mdl;
        LinearGetCoreHooks() = m_linear;
        mkGetPerceptionHooks() = m_perception;
        mkGetReactionHooks() = m_reaction;
        mkGetStereoCarryHooks() = m_carry;
        mkGetNicknameStereoHooks() = m_nickname;
        mkGetStereoInputHooks() = m_inputs;
    }
    CoreHooksScope(const CoreHooksScope&) = delete;
    CoreHooksScope& operator=(const CoreHooksScope&) = delete;

private:
    MDLCoreHooks m_mdl;
    LinearCoreHooks m_linear;
    mkPerceptionHooks m_perception;
    mkReactionHooks m_reaction;
    mkStereoCarryHooks m_carry;
    mkNicknameStereoHooks m_nickname;
    mkStereoInputHooks m_inputs;
};
