// Undo record of an atom move: remembers the atom's position before the move.
#pragma once

#include <memory>

#include "hvutil/Point3D.h"
#include "model/objects/FixedSizePool.h"
#include "model/undo/ActionMeta.h"

class Atom;
class ViewableModel;

class UndoChangeAtomPos : public ActionMeta3D {
public:
    // Remembers the atom's current position. The atom must outlive the action.
    UndoChangeAtomPos(ViewableModel* model, Atom* atom);

    // Moves the atom back to the remembered position; the inverse holds the position it left.
    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;

    ViewableModel* GetModel() const { return m_model; }
    Atom* GetAtom() const { return m_atom; }
    const Point3D& GetOldPosition() const { return m_oldPosition; }

private:
    ViewableModel* m_model;
    Point3D m_oldPosition;
    Atom* m_atom;

    VERANTH_POOLED_ALLOCATOR()
};
VERANTH_DECLARE_CLASS_POOL(UndoChangeAtomPos)
