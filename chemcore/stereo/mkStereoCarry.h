// How a renumbering that keeps stereo (mkMolecule::Reorder) learns whether the non-graphical stereo code
// of an atom or a double bond keeps its meaning under the new numbers: the stereo perception's model of
// the centre is renumbered and brought into the order the renumbered molecule gives its ligands.
#pragma once

#include "chemcore/objects/mkNumberTable.h"

class mkMolecule;

// Answers of the questions.
inline constexpr int kmkStereoNotCentre = -1;    // not a stereo centre (bond): the code is cleared
inline constexpr int kmkStereoUnusable = 0;      // its ligands cannot be followed: the code stays
inline constexpr int kmkStereoParityKept = 1;    // the code stays
inline constexpr int kmkStereoParityChanged = 2; // P1 and P2 exchange

// The answer for an atom's code, and for a bond's, under the atom table (old number -> new).
int mkAtomParityUnderRenumbering(mkMolecule& molecule, int atom, const mkNumberTable& atomTable);
int mkBondParityUnderRenumbering(mkMolecule& molecule, int bond, const mkNumberTable& atomTable);
