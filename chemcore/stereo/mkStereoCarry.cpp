#include "chemcore/stereo/mkStereoCarry.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/perception/mkSymmetry.h"
#include "chemcore/stereo/mkStereo.h"
#include "chemcore/stereo/mkStereoInputs.h"
#include "chemcore/stereo/mkStereoModels.h"

namespace {

int Renumbered(const mkNumberTable& table, int atom) {
    if (atom < 0 || static_cast<std::size_t>(atom) >= table.size()) return -1;
    return table[static_cast<std::size_t>(atom)];
}

// Whether the parity of a model keeps its meaning when its ligands take their new numbers: the model is
// renumbered and brought into the order the renumbered molecule gives its ligands.
template <class Model> int ParityUnderRenumbering(Model& model, const mkNumberTable& table) {
    const int before = model.parity;
    for (auto& l : model.ligands)
        if (l != -1) l = Renumbered(table, l);
    model.NormalizeLigands();
    return model.parity == before ? kmkStereoParityKept : kmkStereoParityChanged;
}

// A ring atom that the symmetry found no centre of its own because its two ring neighbours tie: its
// configuration may still decide another centre of the ring (the two carbinols of cis,trans-cyclohexane-
// 1,3,5-triol make the third one r), and clearing it would leave that centre with two equal branches.
bool DecidesAnotherCentre(mkMolecule& molecule, int atom) {
    if (!mkStereoGetSymmetry(molecule).incapableAtoms.IsMember(atom)) return false;
    const mkRingInfo* rings = molecule.GetRingInfo();
    const mkAdj* adj = molecule.GetAdj(kmkErrDest_Discard, kmkErrDest_Discard);
    // The classes without stereo: the ring neighbours the stereo elsewhere tells apart tie in them.
    mkSymmetry* constitution =
        molecule.GetSymmetry(kmkEquivReactionCenters | kmkEquivAtomStereo | kmkEquivBondStereo, 0);
    if (!rings || !adj || !constitution || !constitution->IsPerceived()) return false;
    std::vector<int> ringClasses;
    for (int k = 0; k < adj->GetNumNeighbors(atom); ++k) {
        const int n = adj->GetNeighbor(atom, k);
        const int bond = adj->FindBond(atom, n);
        if (bond < 0 || !rings->m_ringBonds.IsMember(bond)) continue;
        const int c = constitution->GetAtomClass(n);
        if (std::find(ringClasses.begin(), ringClasses.end(), c) != ringClasses.end()) return true;
        ringClasses.push_back(c);
    }
    return false;
}

} // namespace

int mkAtomParityUnderRenumbering(mkMolecule& molecule, int atom, const mkNumberTable& table) {
    mkStereo* stereo = molecule.GetStereo();
    if (!stereo) return kmkStereoNotCentre;
    if (!stereo->m_atoms.m_bsDefined.IsMember(atom) && !DecidesAnotherCentre(molecule, atom))
        return kmkStereoNotCentre;
    const mkAtom* a = molecule.GetAtom(atom);
    std::unique_ptr<mkStereoModel_Tet> model(CreateTetStereoModel(&molecule, atom, a->GetNonGSter()));
    if (!model) return kmkStereoUnusable;
    const bool sp3 = model->kind == kmkStereoKindSp3;
    // An sp3 centre's absent ligand (an implicit hydrogen or lone pair) stays last whatever the numbers,
    // so its parity follows the three present ligands.
    if (sp3 && (model->ligands[0] < 0 || model->ligands[1] < 0 || model->ligands[2] < 0))
        return kmkStereoUnusable;
    if (!sp3 && ((model->ligands[0] < 0 && model->ligands[1] < 0) ||
                 (model->ligands[2] < 0 && model->ligands[3] < 0)))
        return kmkStereoUnusable;
    // Each kind orders the renumbered ligands its own way: an axial model keeps every ligand on its axis end.
    return ParityUnderRenumbering(*model, table);
}

int mkBondParityUnderRenumbering(mkMolecule& molecule, int bond, const mkNumberTable& table) {
    mkStereo* stereo = molecule.GetStereo();
    if (!stereo || !stereo->m_bonds.m_bsDefined.IsMember(bond)) return kmkStereoNotCentre;
    mkStereo_sp2 model(&molecule, bond, molecule.GetBond(bond)->GetNonGSter());
    if (model.ligands[2] < 0 && model.ligands[3] < 0) return kmkStereoUnusable;
    if (model.ligands[0] < 0 && model.ligands[1] < 0) return kmkStereoUnusable;
    return ParityUnderRenumbering(model, table);
}
