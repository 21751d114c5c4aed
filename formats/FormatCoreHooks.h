// Wires the molfile and linear-notation conversions to the chemistry core: stereo perception and stereo
// models (parities and descriptors both ways, tetrahedral and double-bond ligand lists), ring bond counts
// and reactions (built from components, roles and map numbers, and taken apart again for writing); the
// bonds the core's perception finds delocalised are written aromatic in the linear notations and read
// from them without a double-bond configuration. Start-up calls it once; calling it again changes nothing.
//
// It also contracts S-group superatoms into core superatoms. Left neutral until the core provides them:
// formulas (a contracted group's label is not checked against its contents).
#pragma once

#include <string>

class mkMolecule;

void InstallFormatCoreHooks();

// The SMILES text of the chemistry core's dumps (the structure dump's line, R-group members), which the
// product's start-up gives the core as its seam moleculeToSmiles: the linear notations' writer with the
// option bits; empty when the molecule cannot be written.
std::string CoreDumpSMILES(mkMolecule& molecule, int options);
