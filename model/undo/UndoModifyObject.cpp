/*
 * Gives the atom and bond records inverses of their own class and makes an atom's restore leave
 * its list index alone.
 */
#include "model/undo/UndoModifyObject.h"

VERANTH_DEFINE_POOLED_ALLOCATOR(UndoModifyAtom)
VERANTH_DEFINE_POOLED_ALLOCATOR(UndoModifyBond)
VERANTH_DEFINE_POOLED_ALLOCATOR(UndoModifyDisplayProperties)

UndoModifyAtom::UndoModifyAtom(ViewableModel* model, Atom* atom) : UndoModifyObject<Atom>(model, atom) {
    m_copy.MarkChanged();
}

std::unique_ptr<ActionMeta> UndoModifyAtom::Execute() {
    const std::int32_t index = m_target->GetIndex();
    // The base calls the virtual CreateInverse before it overwrites the atom, so the inverse is
    // again an UndoModifyAtom and keeps the index when it runs.
    std::unique_ptr<ActionMeta> inverse = UndoModifyObject<Atom>::Execute();
    // The restore can bring back the index saved with the copy. An atom saved at 4 and now at 7
    // must stay at 7.
    m_target->SetIndex(index);
    return inverse;
}

std::unique_ptr<ActionMeta> UndoModifyAtom::CreateInverse() {
    return std::unique_ptr<ActionMeta>(new UndoModifyAtom(m_model, m_target));
}

UndoModifyBond::UndoModifyBond(ViewableModel* model, Bond* bond) : UndoModifyObject<Bond>(model, bond) {
    m_copy.MarkChanged();
}

std::unique_ptr<ActionMeta> UndoModifyBond::CreateInverse() {
    return std::unique_ptr<ActionMeta>(new UndoModifyBond(m_model, m_target));
}
