// What the module's start-up installs below the control before anything reads a file: the chemistry
// core, the formats' core hooks (which the filters of the core road read and write through) and the
// model's core-molecule builder and perception. From then on a core hook that is asked for and
// missing is an error naming it.
#pragma once

// Installs what is missing; a later call changes nothing that is installed.
void InstallModuleServices();
