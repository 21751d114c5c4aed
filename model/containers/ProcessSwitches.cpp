/*
 * Keeps one switch object for the process; a reset assigns the defaults in place, so references
 * already handed out stay valid.
 */
#include "model/containers/ProcessSwitches.h"

namespace {
ProcessSwitches gSwitches;
}

ProcessSwitches& GetProcessSwitches() {
    return gSwitches;
}

void ResetProcessSwitches() {
    gSwitches = ProcessSwitches();
}
