// Wires the molfile and linear-notation conversions to the chemistry core: stereo perception and stereo
// models (parities and descriptors both ways, tetrahedral and double-bond ligand lists), ring bond counts
// and reactions (built from components, roles and map numbers, and taken apart again for writing). It also
// installs the core's stereo builders and its perception: the bonds it finds delocalised are written
// aromatic in the linear notations and read from them without a double-bond configuration. Start-up calls
// it once; calling it again changes nothing.
//
// It also contracts S-group superatoms into core superatoms. Left neutral until the core provides them:
// formulas (a contracted group's label is not checked against its contents).
#pragma once

void InstallFormatCoreHooks();
