/*
 * Collects the results of the delocalisation, symmetry and ring perceptions in the form the stereo
 * analyses use. Each function asks the molecule for the perception it needs and still returns a
 * usable answer when that perception is null. The ring test takes its bond set as an argument, so
 * the caller decides which delocalised bonds count.
 */
#include "chemcore/stereo/mkStereoInputs.h"

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/perception/mkSymmetry.h"

mkSet mkStereoPerceivedDelocalizedBonds(mkMolecule& molecule) {
    mkSet bonds(molecule.GetNB());
    // Without a perception the set stays empty but keeps the size of the bond count.
    if (mkPercep* percep = molecule.GetPercep()) bonds.UniteWith(percep->m_bsDelocalized);
    return bonds;
}

mkSet mkStereoDelocalizedBonds(mkMolecule& molecule) {
    mkSet bonds = mkStereoPerceivedDelocalizedBonds(molecule);
    for (int b = 0; b < molecule.GetNB(); ++b) {
        const mkBond* bond = molecule.GetBond(b);
        if (bond && bond->m_order == kmkOrderDeloc) bonds.SetMember(b);
    }
    return bonds;
}

mkStereoSymmetry mkStereoGetSymmetry(mkMolecule& molecule) {
    mkStereoSymmetry symmetry;
    const int na = molecule.GetNA();
    symmetry.candidateAtoms.ResetSize(na);
    symmetry.incapableAtoms.ResetSize(na);
    symmetry.incapableBonds.ResetSize(molecule.GetNB());
    // The classes of modes ReactionCenters at the default level.
    mkSymmetry* perceived = molecule.GetSymmetry(0x20000, 0);
    if (perceived && perceived->IsPerceived()) {
        mkSymm_Imp& imp = perceived->Imp();
        // The -1 is only a filler; the loop overwrites it for each atom.
        symmetry.classes.assign(static_cast<std::size_t>(na), -1);
        for (int a = 0; a < na; ++a)
            symmetry.classes[static_cast<std::size_t>(a)] = perceived->GetAtomClass(a);
        symmetry.candidateAtoms = imp.m_asCentreCandidates;
        symmetry.candidateAtoms.Resize(na);
        symmetry.incapableAtoms = imp.m_asNonStereo;
        symmetry.incapableAtoms.Resize(na);
        symmetry.incapableBonds = imp.m_bsNonStereo;
        symmetry.incapableBonds.Resize(molecule.GetNB());
        return symmetry;
    }
    // Each atom's own index becomes its class, so three atoms get 0, 1 and 2 and no two ligands
    // compare as equivalent.
    symmetry.classes.resize(static_cast<std::size_t>(na));
    for (int i = 0; i < na; ++i)
        symmetry.classes[static_cast<std::size_t>(i)] = i;
    if (na > 0) symmetry.candidateAtoms.Fill(na);
    return symmetry;
}

mkSet mkStereoDelocalizedRings(mkMolecule& molecule, const mkSet& perceivedDelocalized) {
    mkSet rings(-1);
    mkRingInfo* info = molecule.GetRingInfo();
    if (!info) return rings;
    for (int r = 0; r < info->GetRingCount(); ++r) {
        const mkSet& bonds = info->GetRingBonds(r);
        // The empty test comes first because an empty bond set is a subset of any set and would
        // otherwise count as a delocalised ring.
        if (!bonds.IsEmpty() && perceivedDelocalized.IsSupersetOf(bonds)) rings.SetMember(r);
    }
    return rings;
}
