// SMILES, SMARTS and SMIRKS text to a core molecule (a reaction for a reaction text), with the written
// stereo configurations as non-graphical descriptors; every failure becomes a core error.
#pragma once

#include <string>
#include <vector>

#include "chemcore/objects/mkErr.h"

class mkMolecule;

// Option bits.
inline constexpr int kSMILESPadOpenBonds = 1; // "[*]" at open bond ends
inline constexpr int kSMILESRadicals = 2;     // atoms short of hydrogens become radicals
inline constexpr int kSMILESStructureHook = 4;

// A new molecule owned by the caller, or null after the error went to the destination. The arrays are
// optional: atom-to-position gets the text offset of each core atom, position-to-atom the core atom at
// each text offset (-1 elsewhere).
mkMolecule* SMILESToMolecule(const std::string& text, int options, std::vector<int>* atomToPosition,
                             std::vector<int>* positionToAtom, mkErrDest errors);

// "[*]" before a leading and after a trailing "-", "=" or "#"; an empty text becomes "[*]".
void PadOpenBondEnds(std::string& text);
