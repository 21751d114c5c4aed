// The start-up of the chemistry core and of what the core road reads through: the core's seams (the only
// calls the core makes into libraries above it), the formats' core hooks, the model's core-molecule
// builder and perception, and the 2D-to-3D conversion. The module's start-up calls it first, and so does
// the convert3d command, so that both run the core as the product does.
#pragma once

// Installs what is missing; a later call changes nothing that is installed.
void InstallCoreServices();
