// Stands in for the delocalisation perception where only the stereo analyses are installed: the bonds
// whose perceived-delocalised flag is set (in the molecule tables, the aromatic bonds).
#pragma once

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"

inline void FlaggedDelocalizedBonds(mkMolecule& molecule, mkSet& bonds) {
    for (int b = 0; b < molecule.GetNB(); ++b)
        if (const mkBond* bond = molecule.GetBond(b); bond && (bond->BondFlags & kmkBondMstDeloc))
            bonds.SetMember(b);
}
