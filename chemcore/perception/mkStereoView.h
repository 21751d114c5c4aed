// What the symmetry perception and the canonical code read of the stereo analyses: the drawn stereo of the
// graphical analysis (candidate centres and double bonds, their kinds and relations), the ligands of the
// stereo models of a centre or a double bond, and the descriptors of the stereo perception. Without stereo
// analyses every set is empty and every kind 0.
#pragma once

#include "chemcore/objects/mkSet.h"

class mkMolecule;

// A centre's model: four ligand atoms (-1 none; axial: the first two on one end of the axis), the atom each
// is attached to, and the descriptor (1 or 2).
struct mkStereoViewCentre {
    int ligands[4] = {-1, -1, -1, -1};
    int attach[4] = {-1, -1, -1, -1};
    int descriptor = 0;
    bool sp3 = true;
};

// A double bond's model: the two ligands of its first atom, then the two of its second (-1 none).
struct mkStereoViewBond {
    int ligands[4] = {-1, -1, -1, -1};
    int ends[2] = {-1, -1};
    int descriptor = 0;
};

class mkStereoView {
public:
    explicit mkStereoView(mkMolecule& molecule);

    bool HasStereo() const { return m_hasStereo; }

    // The graphical analysis.
    mkSet GetStereoCapableDoubleBonds() const;
    mkSet GetUnspecifiedDoubleBonds() const;
    mkSet GetNonStereoDoubleBonds() const;
    mkSet GetExcludedDoubleBonds() const;
    mkSet GetDrawnStereoDoubleBonds() const;
    mkSet GetCentreCandidates() const;
    int GetBondKind(int bond) const;
    int GetAtomKind(int atom) const;
    bool IsAxialCenter(int atom) const;
    int GetDoubleBondRelation(int bond, int ligandA, int ligandB) const;

    // The models; false when none can be made.
    bool CentreModel(int atom, int kind, mkStereoViewCentre& out) const;
    bool BondModel(int bond, int kind, mkStereoViewBond& out) const;
    // The descriptor after the model's ligands are replaced (in slot order) and normalised.
    int NormalizedCentreDescriptor(int atom, int kind, const int ligands[4]) const;
    int NormalizedBondDescriptor(int bond, int kind, const int ligands[4]) const;

    // The stereo perception: its stereo atoms and bonds and their descriptors (4 beyond its table).
    mkSet GetStereoAtoms() const;
    mkSet GetStereoBonds() const;
    int GetAtomDescriptor(int atom) const;
    int GetBondDescriptor(int bond) const;

private:
    mkMolecule* m_molecule;
    bool m_hasStereo = false;
};
