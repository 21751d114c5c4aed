#include "fileio/ModelBuildGuard.h"

#include "model/Atom.h"
#include "model/Bond.h"
#include "model/ViewableModel.h"

ModelBuildGuard::ModelBuildGuard(ViewableModel& model)
    : model_(model), atoms_(model.GetNumAtoms()), bonds_(model.GetNumBonds()), compound_(model.GetCompound()) {}

ModelBuildGuard::~ModelBuildGuard() {
    if (committed_) return;
    while (model_.GetNumBonds() > bonds_) {
        const std::int32_t before = model_.GetNumBonds();
        Bond* bond = model_.GetBond(before - 1);
        model_.RemoveBond(bond);
        if (model_.GetNumBonds() == before) break;  // the model refused: leave the rest as it is
        model_.DeleteBond(bond);
    }
    while (model_.GetNumAtoms() > atoms_) {
        const std::int32_t before = model_.GetNumAtoms();
        Atom* atom = model_.GetAtom(before - 1);
        model_.RemoveAtom(atom);
        if (model_.GetNumAtoms() == before) {
            model_.RemoveLastAtom();
            continue;
        }
        model_.DeleteAtom(atom);
    }
    model_.GetCompound() = compound_;
}
