// How a renumbering that keeps stereo (mkMolecule::Reorder) learns whether the non-graphical stereo code
// of an atom or a double bond keeps its meaning under the new numbers. The stereo perception installs the
// two questions; while they are not installed the codes are left as they are.
#pragma once

#include "chemcore/objects/mkNumberTable.h"

class mkMolecule;

// Answers of the questions.
inline constexpr int kmkStereoNotCentre = -1;    // not a stereo centre (bond): the code is cleared
inline constexpr int kmkStereoUnusable = 0;      // its ligands cannot be followed: the code stays
inline constexpr int kmkStereoParityKept = 1;    // the code stays
inline constexpr int kmkStereoParityChanged = 2; // P1 and P2 exchange

struct mkStereoCarryHooks {
    int (*atomParity)(mkMolecule& molecule, int atom, const mkNumberTable& atomTable) = nullptr;
    int (*bondParity)(mkMolecule& molecule, int bond, const mkNumberTable& atomTable) = nullptr;
};

mkStereoCarryHooks& mkGetStereoCarryHooks();
