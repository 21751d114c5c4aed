// Sets the formats' core hooks for one scope and puts back what was there before: the real ones, or none
// (the neutral results of conversions without the core's perception and reactions). The core's own hooks,
// which installing the formats' hooks also sets, are put back too.
#pragma once

#include "formats/FormatCoreHooks.h"
#include "formats/linear/LinearCoreHooks.h"
#include "formats/mdl/MDLCoreHooks.h"
#include "tests/support/ScopedCoreHooks.h"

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
    ScopedCoreHooks m_core; // first made, last put back
    MDLCoreHooks m_mdl;
    LinearCoreHooks m_linear;
};
