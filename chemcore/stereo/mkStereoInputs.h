// What the stereo analyses read of the delocalisation perception and of the topological symmetry, which
// are perceived elsewhere in the core: the bonds found delocalised, and per atom a symmetry class with the
// atoms and bonds that symmetry rules out. The perception installs the two questions; while they are not
// installed no bond counts as found delocalised and symmetry rules nothing out (every atom is a class of
// its own).
#pragma once

#include <vector>

#include "chemcore/objects/mkSet.h"

class mkMolecule;

// The symmetry perception as the stereo perception reads it.
struct mkStereoSymmetry {
    std::vector<int> classes; // per atom its symmetry class
    mkSet candidateAtoms;     // atoms symmetry considers as stereo candidates
    mkSet incapableAtoms;     // atoms symmetry rules out as stereocentres
    mkSet incapableBonds;     // bonds symmetry rules out
};

struct mkStereoInputHooks {
    // Fills `bonds` (sized to the bond count) with the bonds the delocalisation perception found
    // delocalised.
    void (*perceivedDelocalizedBonds)(mkMolecule& molecule, mkSet& bonds) = nullptr;
    // Fills the symmetry record for the molecule; false when no symmetry is available.
    bool (*symmetry)(mkMolecule& molecule, mkStereoSymmetry& out) = nullptr;
};

mkStereoInputHooks& mkGetStereoInputHooks();

// The bonds found delocalised (empty while no perception is installed).
mkSet mkStereoPerceivedDelocalizedBonds(mkMolecule& molecule);
// The delocalised bonds: those drawn with the delocalised order together with those found delocalised.
mkSet mkStereoDelocalizedBonds(mkMolecule& molecule);
// The symmetry record: the installed one, else every atom its own class, every atom a candidate and
// nothing ruled out.
mkStereoSymmetry mkStereoGetSymmetry(mkMolecule& molecule);
// The rings all of whose bonds are in the set of found delocalised bonds.
mkSet mkStereoDelocalizedRings(mkMolecule& molecule, const mkSet& perceivedDelocalized);
