// Undo records that keep a whole copy of an atom, bond or display record and assign it back.
//
// The copy is held by value and has no place in the model. Atom and bond copies carry the copy marker, so
// destroying the action never unlinks the live object from its parent group.
#pragma once

#include <memory>
#include <type_traits>

#include "model/display/ModelDisplayProperties.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/FixedSizePool.h"
#include "model/undo/ActionMeta.h"

class ViewableModel;

// How a saved state is written back into the live object; types whose state is restored by another
// operation than their assignment overload this.
template <class T> void RestoreObjectState(T& target, const T& saved) {
    target = saved;
}

template <class T> class UndoModifyObject : public ActionMeta3D {
public:
    // Copies the target's current state. The target must outlive the action. A copy of a model object is
    // marked as a state copy, so that its destruction never touches the parent or the members it repeats.
    UndoModifyObject(ViewableModel* model, T* target) : m_model(model), m_target(target), m_copy(*target) {
        if constexpr (std::is_base_of_v<ModelObject, T>) m_copy.MarkChanged();
    }

    // Assigns the saved state back; the inverse holds the state that was overwritten.
    std::unique_ptr<ActionMeta> Execute() override {
        std::unique_ptr<ActionMeta> inverse = CreateInverse();
        RestoreObjectState(*m_target, m_copy);
        return inverse;
    }
    std::unique_ptr<ActionMeta> CreateInverse() override {
        return std::make_unique<UndoModifyObject<T>>(m_model, m_target);
    }

    ViewableModel* GetModel() const { return m_model; }
    T* GetTarget() const { return m_target; }
    const T& GetSavedState() const { return m_copy; }

protected:
    ViewableModel* m_model;
    T* m_target;
    T m_copy;
};

class UndoModifyAtom : public UndoModifyObject<Atom> {
public:
    UndoModifyAtom(ViewableModel* model, Atom* atom);

    // Restores the atom but keeps it at its current place in the atom list.
    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;

    VERANTH_POOLED_ALLOCATOR()
};
VERANTH_DECLARE_CLASS_POOL(UndoModifyAtom)

class UndoModifyBond : public UndoModifyObject<Bond> {
public:
    UndoModifyBond(ViewableModel* model, Bond* bond);

    std::unique_ptr<ActionMeta> CreateInverse() override;

    VERANTH_POOLED_ALLOCATOR()
};
VERANTH_DECLARE_CLASS_POOL(UndoModifyBond)

// Executing assigns the saved record, which notifies the live record's owner. The inverse is a plain
// UndoModifyObject<ModelDisplayProperties> from the general heap.
class UndoModifyDisplayProperties : public UndoModifyObject<ModelDisplayProperties> {
public:
    UndoModifyDisplayProperties(ViewableModel* model, ModelDisplayProperties* properties)
        : UndoModifyObject<ModelDisplayProperties>(model, properties) {}

    VERANTH_POOLED_ALLOCATOR()
};
VERANTH_DECLARE_CLASS_POOL(UndoModifyDisplayProperties)
