// Installs the 2D-to-3D converter as the model's bridge for core molecules (once per process, at the
// control's start-up beside the other core hooks).
#pragma once

void InstallStructureConversion();
