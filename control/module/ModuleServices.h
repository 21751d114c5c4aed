// What the module's start-up installs below the control before anything reads a file: the chemistry
// core's seams, the formats' core hooks (which the filters of the core road read and write through) and
// the model's core-molecule builder and perception (CoreStartup.h), then the exchange conversions, the
// sketch readers and the surfaces.
#pragma once

// Installs what is missing; a later call changes nothing that is installed.
void InstallModuleServices();
