// Installs the 2D-to-3D converter as the model's bridge for core molecules (once per process, at the
// control's start-up beside the other core hooks), and the options its conversions run with.
#pragma once

#include "forcefield/convert/Vrt2DStructureConverter.h"

void InstallStructureConversion();
// The options every conversion of the bridge gets (the default: a 5 s limit on the wall clock).
void SetStructureConversionOptions(ConvertOptions options);
const ConvertOptions& GetStructureConversionOptions();
