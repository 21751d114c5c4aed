/*
 * Supplies the atom and bond versions of the add/remove record: the base's Execute builds the
 * inverse first, then calls AddObject or RemoveObject here to change the model.
 */
#include "model/undo/UndoAddRemoveObject.h"

#include "model/containers/ViewableModel.h"

VERANTH_DEFINE_POOLED_ALLOCATOR(UndoAddRemoveAtom)
VERANTH_DEFINE_POOLED_ALLOCATOR(UndoAddRemoveBond)

UndoAddRemoveAtom::UndoAddRemoveAtom(ViewableModel* model, Atom* atom, bool added)
    : UndoAddRemoveObject<Atom>(model, atom, added) {}

UndoAddRemoveAtom::~UndoAddRemoveAtom() = default;

std::unique_ptr<ActionMeta> UndoAddRemoveAtom::CreateInverse() {
    // The inverse holds the same pointer with the flag flipped. Undoing an addition therefore
    // gives a record with added false, which deletes the atom if it is destroyed before it runs.
    return std::unique_ptr<ActionMeta>(new UndoAddRemoveAtom(m_model, m_object, !m_added));
}

void UndoAddRemoveAtom::AddObject(Atom* atom) {
    if (!m_model || !atom) return;
    m_model->AddAtom(atom);
    atom->rectificationFlag = 0;
}

void UndoAddRemoveAtom::RemoveObject(Atom* atom) {
    if (m_model && atom) m_model->RemoveAtom(atom);
}

UndoAddRemoveBond::UndoAddRemoveBond(ViewableModel* model, Bond* bond, bool added)
    : UndoAddRemoveObject<Bond>(model, bond, added) {}

UndoAddRemoveBond::~UndoAddRemoveBond() = default;

std::unique_ptr<ActionMeta> UndoAddRemoveBond::CreateInverse() {
    return std::unique_ptr<ActionMeta>(new UndoAddRemoveBond(m_model, m_object, !m_added));
}

void UndoAddRemoveBond::AddObject(Bond* bond) {
    if (m_model && bond) m_model->AddBond(bond);
}

void UndoAddRemoveBond::RemoveObject(Bond* bond) {
    if (m_model && bond) m_model->RemoveBond(bond);
}
