/*
 * Puts an atom back at its saved position and hands back a record of the one it left.
 */
#include "model/undo/UndoChangeAtomPos.h"

#include "model/objects/Atom.h"

VERANTH_DEFINE_POOLED_ALLOCATOR(UndoChangeAtomPos)

UndoChangeAtomPos::UndoChangeAtomPos(ViewableModel* model, Atom* atom)
    : m_model(model), m_oldPosition(atom ? atom->GetXYZ() : Point3D()), m_atom(atom) {}

std::unique_ptr<ActionMeta> UndoChangeAtomPos::Execute() {
    // Must come before SetXYZ: the inverse's constructor reads the atom's current position, and
    // made later it would save the restored one.
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    if (m_atom) m_atom->SetXYZ(m_oldPosition);
    return inverse;
}

std::unique_ptr<ActionMeta> UndoChangeAtomPos::CreateInverse() {
    return std::unique_ptr<ActionMeta>(new UndoChangeAtomPos(m_model, m_atom));
}
