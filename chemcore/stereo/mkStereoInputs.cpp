#include "chemcore/stereo/mkStereoInputs.h"

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "chemcore/perception/mkRingInfo.h"

mkStereoInputHooks& mkGetStereoInputHooks() {
    static mkStereoInputHooks hooks;
    return hooks;
}

mkSet mkStereoPerceivedDelocalizedBonds(mkMolecule& molecule) {
    mkSet bonds(molecule.GetNB());
    auto get = mkGetStereoInputHooks().perceivedDelocalizedBonds;
    mkRequireHook(get != nullptr, "delocalised bonds of the perception");
    if (get) get(molecule, bonds);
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
    auto get = mkGetStereoInputHooks().symmetry;
    mkRequireHook(get != nullptr, "symmetry of the perception");
    if (get && get(molecule, symmetry)) {
        if (symmetry.classes.size() < static_cast<std::size_t>(na))
            symmetry.classes.resize(static_cast<std::size_t>(na), -1);
        return symmetry;
    }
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
        if (!bonds.IsEmpty() && perceivedDelocalized.IsSupersetOf(bonds)) rings.SetMember(r);
    }
    return rings;
}
