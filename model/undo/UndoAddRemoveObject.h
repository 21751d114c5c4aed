// Undo records of objects added to or removed from the model.
//
// Ownership: an action that records a removal (added false) owns the removed object while it holds it and
// destroys it when it is destroyed itself. Executing an action hands the object on: the action lets go of
// it and its inverse (or the model) holds it from then on.
#pragma once

#include <memory>

#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/FixedSizePool.h"
#include "model/undo/ActionMeta.h"

class ViewableModel;

template <class T> class UndoAddRemoveObject : public ActionMeta3D {
public:
    UndoAddRemoveObject(ViewableModel* model, T* object, bool added)
        : m_model(model), m_object(object), m_added(added) {}
    // A removal record that still holds its object destroys it.
    ~UndoAddRemoveObject() override {
        if (!m_added) delete m_object;
        m_object = nullptr;
    }

    // Takes an added object out again or puts a removed one back, then lets go of it. An action that has
    // already run does nothing and yields no inverse.
    std::unique_ptr<ActionMeta> Execute() override {
        if (!m_object) return nullptr;
        std::unique_ptr<ActionMeta> inverse = CreateInverse();
        T* object = m_object;
        if (m_added)
            RemoveObject(object);
        else
            AddObject(object);
        m_object = nullptr;
        return inverse;
    }

    virtual void AddObject(T* object) = 0;
    virtual void RemoveObject(T* object) = 0;

    ViewableModel* GetModel() const { return m_model; }
    T* GetObject() const { return m_object; }
    bool IsAdded() const { return m_added; }

protected:
    ViewableModel* m_model;
    T* m_object;
    bool m_added;
};

// An atom added to (added true) or removed from (added false) the model.
class UndoAddRemoveAtom : public UndoAddRemoveObject<Atom> {
public:
    UndoAddRemoveAtom(ViewableModel* model, Atom* atom, bool added);
    ~UndoAddRemoveAtom() override;

    std::unique_ptr<ActionMeta> CreateInverse() override;
    // The model's AddAtom, then the atom's cached rectification flag is cleared.
    void AddObject(Atom* atom) override;
    // The model's RemoveAtom; while replaying the model does not destroy it.
    void RemoveObject(Atom* atom) override;

    VERANTH_POOLED_ALLOCATOR()
};
VERANTH_DECLARE_CLASS_POOL(UndoAddRemoveAtom)

// A bond added to (added true) or removed from (added false) the model.
class UndoAddRemoveBond : public UndoAddRemoveObject<Bond> {
public:
    UndoAddRemoveBond(ViewableModel* model, Bond* bond, bool added);
    ~UndoAddRemoveBond() override;

    std::unique_ptr<ActionMeta> CreateInverse() override;
    void AddObject(Bond* bond) override;
    void RemoveObject(Bond* bond) override;

    VERANTH_POOLED_ALLOCATOR()
};
VERANTH_DECLARE_CLASS_POOL(UndoAddRemoveBond)
