/*
 * Undoes an unfinished build in the destructor: it trims the model from the end back to the counts
 * taken at construction, bonds before the atoms they join, then puts the saved compound back.
 */
#include "fileio/ModelBuildGuard.h"

#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

ModelBuildGuard::ModelBuildGuard(ViewableModel& model)
    : model_(model), atoms_(model.GetNumAtoms()), bonds_(model.GetNumBonds()),
      compound_(model.GetCompound()) {}

ModelBuildGuard::~ModelBuildGuard() {
    if (committed_) return;
    // The model's removals take the object out of its lists and delete it.
    while (model_.GetNumBonds() > bonds_) {
        const std::int32_t before = model_.GetNumBonds();
        model_.RemoveBond(model_.GetBond(before - 1));
        // A removal that changed nothing ends the loop, which would otherwise never finish.
        if (model_.GetNumBonds() == before) break;
    }
    while (model_.GetNumAtoms() > atoms_) {
        const std::int32_t before = model_.GetNumAtoms();
        model_.RemoveAtom(model_.GetAtom(before - 1));
        if (model_.GetNumAtoms() == before) model_.RemoveLastAtom();
    }
    model_.GetCompound() = compound_;
}
