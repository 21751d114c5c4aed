// What the stereo analyses read of the delocalisation perception and of the topological symmetry: the
// bonds found delocalised, and per atom a symmetry class with the atoms and bonds that symmetry rules out.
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

// The bonds the delocalisation perception found delocalised, sized to the bond count.
mkSet mkStereoPerceivedDelocalizedBonds(mkMolecule& molecule);
// The delocalised bonds: those drawn with the delocalised order together with those found delocalised.
mkSet mkStereoDelocalizedBonds(mkMolecule& molecule);
// The symmetry record: the classes of the symmetry perception (modes ReactionCenters, default level), its
// candidate centres and what it rules out; when the symmetry cannot be perceived, every atom its own
// class, every atom a candidate and nothing ruled out.
mkStereoSymmetry mkStereoGetSymmetry(mkMolecule& molecule);
// The rings all of whose bonds are in the set of found delocalised bonds.
mkSet mkStereoDelocalizedRings(mkMolecule& molecule, const mkSet& perceivedDelocalized);
