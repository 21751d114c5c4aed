// Sets the formats' core hooks for one scope and puts back what was there before: the real ones, or none
// (the neutral results of conversions without the core's stereo, rings and reactions).
#pragma once

#include "formats/FormatCoreHooks.h"
#include "formats/linear/LinearCoreHooks.h"
#include "formats/mdl/MDLCoreHooks.h"

class CoreHooksScope {
public:
    enum Kind { kInstalled, kNeutral };
    explicit CoreHooksScope(Kind kind = kInstalled)
        : m_mdl(MDLGetCoreHooks()), m_linear(LinearGetCoreHooks()) {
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
    }
    CoreHooksScope(const CoreHooksScope&) = delete;
    CoreHooksScope& operator=(const CoreHooksScope&) = delete;

private:
    MDLCoreHooks m_mdl;
    LinearCoreHooks m_linear;
};
