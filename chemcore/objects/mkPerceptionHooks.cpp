/*
 * Keeps the process-wide builder table and the flag that decides whether a missing builder is
 * tolerated or thrown as a core error.
 */
#include "chemcore/objects/mkPerceptionHooks.h"

#include <string>

#include "chemcore/objects/mkErr.h"

namespace {
bool gHooksRequired = false;
}

mkPerceptionHooks& mkGetPerceptionHooks() {
    // Constructed on first use, so installers need not depend on static initialisation order.
    static mkPerceptionHooks hooks;
    return hooks;
}

void mkSetHooksRequired(bool required) {
    gHooksRequired = required;
}

bool mkHooksRequired() {
    return gHooksRequired;
}

void mkRequireHook(bool installed, const char* name) {
    if (installed || !gHooksRequired) return;
    throw mkErr2(mkErr::FromText(std::string("the chemistry core's ") + name + " is not installed"));
}
