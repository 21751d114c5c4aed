/*
 * Connects the stereo classes to hook tables owned by the core, so the core can build, rebind,
 * delete and query stereo objects through function pointers. The parity functions rebuild a model
 * from the stored parity, give its ligands their new numbers, normalise it and report whether the
 * parity value survived. The nickname functions answer from the molecule's stereo perception
 * alone.
 */
#include "chemcore/stereo/mkStereoInstall.h"

#include <memory>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkNicknameExpansion.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "chemcore/objects/mkStereoCarry.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereo.h"
#include "chemcore/stereo/mkStereoModels.h"

namespace {

// Atoms outside the table become -1, the same value that marks an absent ligand.
int Renumbered(const mkNumberTable& table, int atom) {
    if (atom < 0 || static_cast<std::size_t>(atom) >= table.size()) return -1;
    return table[static_cast<std::size_t>(atom)];
}

// Whether the parity of a model keeps its meaning when its ligands take their new numbers: the model is
// renumbered and brought into the order the renumbered molecule gives its ligands.
template <class Model> int ParityUnderRenumbering(Model& model, const mkNumberTable& table) {
    // Normalising toggles the parity once per ligand exchange, so comparing before and after gives
    // the parity of the permutation. Ligands 2, 5, 7, -1 with 2 and 7 trading numbers become 7, 5,
    // 2, -1; sorting them takes three exchanges, so parity 1 ends as 2 and the answer is changed.
    const int before = model.parity;
    for (auto& l : model.ligands)
        if (l != -1) l = Renumbered(table, l);
    model.NormalizeLigands();
    return model.parity == before ? kmkStereoParityKept : kmkStereoParityChanged;
}

int AtomParity(mkMolecule& molecule, int atom, const mkNumberTable& table) {
    mkStereo* stereo = molecule.GetStereo();
    if (!stereo || !stereo->m_atoms.m_bsDefined.IsMember(atom)) return kmkStereoNotCentre;
    const mkAtom* a = molecule.GetAtom(atom);
    // The factory hands over ownership and returns null when memory runs out, which is reported as
    // unusable.
    std::unique_ptr<mkStereoModel_Tet> model(CreateTetStereoModel(&molecule, atom, a->GetNonGSter()));
    if (!model) return kmkStereoUnusable;
    const bool sp3 = model->kind == kmkStereoKindSp3;
    // An sp3 centre's absent ligand (an implicit hydrogen or lone pair) stays last whatever the numbers,
    // so its parity follows the three present ligands.
    if (sp3 && (model->ligands[0] < 0 || model->ligands[1] < 0 || model->ligands[2] < 0))
        return kmkStereoUnusable;
    // An axial model needs at least one present ligand on each axis end, since the turn between
    // the ends has no reference otherwise.
    if (!sp3 && ((model->ligands[0] < 0 && model->ligands[1] < 0) ||
                 (model->ligands[2] < 0 && model->ligands[3] < 0)))
        return kmkStereoUnusable;
    // Each kind orders the renumbered ligands its own way: an axial model keeps every ligand on its axis end.
    return ParityUnderRenumbering(*model, table);
}

int BondParity(mkMolecule& molecule, int bond, const mkNumberTable& table) {
    mkStereo* stereo = molecule.GetStereo();
    if (!stereo || !stereo->m_bonds.m_bsDefined.IsMember(bond)) return kmkStereoNotCentre;
    mkStereo_sp2 model(&molecule, bond, molecule.GetBond(bond)->GetNonGSter());
    // As with an axis, each end of the double bond must have a ligand to compare; one absent
    // ligand per end is acceptable.
    if (model.ligands[2] < 0 && model.ligands[3] < 0) return kmkStereoUnusable;
    if (model.ligands[0] < 0 && model.ligands[1] < 0) return kmkStereoUnusable;
    return ParityUnderRenumbering(model, table);
}

bool IsStereoCentre(mkMolecule& molecule, int atom) {
    mkStereo* stereo = molecule.GetStereo();
    return stereo && stereo->m_atoms.m_bsDefined.IsMember(atom);
}

bool IsStereoBond(mkMolecule& molecule, int bond) {
    mkStereo* stereo = molecule.GetStereo();
    return stereo && stereo->m_bonds.m_bsDefined.IsMember(bond);
}

int AtomDescriptor(mkMolecule& molecule, int atom) {
    mkStereo* stereo = molecule.GetStereo();
    // A molecule without stereo perception gets its own code, so the caller can tell it from an
    // answer about the atom.
    return stereo ? stereo->GetAtomDescriptor(atom) : kmkStereoUnperceived;
}

} // namespace

void mkInstallStereo() {
    mkPerceptionHooks& hooks = mkGetPerceptionHooks();
    // The build hooks return objects made with new, and the matching delete hooks release them
    // here, where the classes are complete types.
    hooks.buildGraphicalStereo = [](mkMolecule& molecule, mkPercep* percep) {
        return new mkGraphicalStereo(molecule, percep);
    };
    hooks.deleteGraphicalStereo = [](mkGraphicalStereo* stereo) { delete stereo; };
    hooks.rebindGraphicalStereo = [](mkGraphicalStereo* stereo, mkMolecule* molecule) {
        stereo->Rebind(molecule);
    };
    hooks.buildStereo = [](mkMolecule& molecule) { return new mkStereo(molecule, kmkErrDest_Throw); };
    hooks.deleteStereo = [](mkStereo* stereo) { delete stereo; };
    hooks.rebindStereo = [](mkStereo* stereo, mkMolecule* molecule) { stereo->Rebind(molecule); };

    mkStereoCarryHooks& carry = mkGetStereoCarryHooks();
    // These functions have internal linkage, so the core reaches them only through the pointers
    // stored here.
    carry.atomParity = &AtomParity;
    carry.bondParity = &BondParity;

    mkNicknameStereoHooks& nickname = mkGetNicknameStereoHooks();
    nickname.isStereoCentre = &IsStereoCentre;
    nickname.isStereoBond = &IsStereoBond;
    nickname.atomDescriptor = &AtomDescriptor;
}
