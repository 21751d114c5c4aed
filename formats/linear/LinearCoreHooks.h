// What the linear notations need of chemistry-core results that the core objects do not compute
// themselves: stereo perception and the stereo models, and delocalisation. Each entry is empty until the
// part of the core that provides it is wired in; an empty entry gives the neutral result named beside it,
// so SMILES still reads and writes: no stereo descriptors or marks, aromaticity only where bonds are
// stored delocalised. Rings come from the molecule's own ring perception (mkMolecule::GetRingInfo)
// whenever the core builds one, else from the graph alone. Reactions go through the reaction builder of
// MDLCoreHooks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chemcore/objects/mkSet.h"

class mkMolecule;

struct LinearRing {
    mkSet atoms;
    mkSet bonds;
};

struct LinearCoreHooks {
    // The stereo perception's stereo atoms (tetrahedral centres) and stereo double bonds; false when the
    // molecule has no stereo perception. Empty: no stereo.
    bool (*stereoSets)(mkMolecule& molecule, mkSet& atoms, mkSet& bonds) = nullptr;
    // The perceived descriptor of an atom or a bond: 0 incapable, 1 P1, 2 P2, 3 unspecified, 4 unperceived.
    int (*atomDescriptor)(mkMolecule& molecule, int atom) = nullptr;
    int (*bondDescriptor)(mkMolecule& molecule, int bond) = nullptr;
    // The graphical stereo kind of an atom (6 and 7 axial). Empty: 0.
    int (*graphicalKind)(mkMolecule& molecule, int atom) = nullptr;
    // The four ligand bonds (-1 for an implicit hydrogen or lone pair), in slot order, of the tetrahedral
    // model that the core makes for the atom with the descriptor (1 or 2): with 1 the order is the one for
    // which "@@" holds. False when no model can be made. Empty: no tetrahedral descriptors.
    bool (*tetModelLigands)(mkMolecule& molecule, int atom, int descriptor,
                            std::array<int, 4>& bonds) = nullptr;
    // The double-bond model of the bond with the descriptor: its two end atoms (the bond's atoms m_iatm1
    // and m_iatm2, or for the middle bond of an odd cumulated chain the chain's ends on their sides), its
    // four ligand atoms (two at the first end, two at the second, -1 unset) and its configuration (2 first
    // ligands trans, 1 cis, other values none). False when no model can be made. Empty: no double-bond
    // descriptors.
    bool (*doubleBondModel)(mkMolecule& molecule, int bond, int descriptor, std::array<int, 2>& endAtoms,
                            std::array<int, 4>& ligandAtoms, int& configuration) = nullptr;
    // Puts the four ligand atoms of the bond's double-bond model (ordered as doubleBondModel gives them) in
    // canonical order and returns the descriptor after one flip per exchange.
    int (*normalizeDoubleBond)(mkMolecule& molecule, int bond, std::array<int, 4>& ligandAtoms,
                               int descriptor) = nullptr;
    // The delocalisation perception's delocalised bonds and aromatic ring bonds (bonds of rings whose bonds
    // are all delocalised); false when not perceived. Empty: only bonds stored with order 6 count.
    bool (*delocalizedBonds)(mkMolecule& molecule, mkSet& delocalized, mkSet& aromaticRingBonds) = nullptr;
};

// The process-wide hooks; tests install fakes and reset them.
LinearCoreHooks& LinearGetCoreHooks();

// The ring bonds of the molecule (and, when asked, its perceived rings): from the molecule's ring
// perception when the core builds one, else every bond that lies on a cycle of the graph (and no rings).
mkSet LinearRingBonds(mkMolecule& molecule, std::vector<LinearRing>* rings = nullptr);
