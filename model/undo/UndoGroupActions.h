// Undo records of the group tree: an object added to or removed from a group, an object moved between
// groups, and a fragment's saved settings.
//
// Ownership: a removal record of a group (added false, is-group true) owns the removed group while it
// holds it and deletes it when destroyed; a record of an atom or bond never owns it (atoms and bonds belong
// to the model or to their own add/remove records). Transfer records own nothing; a fragment record owns
// only its saved copy. These records point at groups of one hierarchy: whoever replaces or frees that
// hierarchy calls UndoRedoSystem::DiscardHistory first.
#pragma once

#include <memory>

#include "model/objects/FixedSizePool.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/objects/ModelObject.h"
#include "model/undo/ActionMeta.h"
#include "model/undo/UndoAddRemoveObject.h"
#include "model/undo/UndoModifyObject.h"

class ViewableModel;

class UndoAddRemoveModelObject : public UndoAddRemoveObject<ModelObject> {
public:
    // isGroup: the object can have children (ModelObject::CanHaveChildren) when the record is made.
    UndoAddRemoveModelObject(ViewableModel* model, ModelObject* object, bool added, ModelGroup* parent,
                             bool isGroup);
    // Lets go of an atom or bond before the base would delete it; a held group is deleted.
    ~UndoAddRemoveModelObject() override;

    // Same model, object, parent and is-group flag, added flag inverted.
    std::unique_ptr<ActionMeta> CreateInverse() override;
    void AddObject(ModelObject* object) override { AddBack(object); }
    void RemoveObject(ModelObject* object) override { TakeOut(object); }

    // Undo of a removal, redo of an addition: the group's chain records go back to the model's biopolymer
    // registry, then the object becomes a child of the parent again.
    void AddBack(ModelObject* object);
    // Undo of an addition, redo of a removal: the registry hands the group's chain records to the group's
    // stash, then the object leaves the parent.
    void TakeOut(ModelObject* object);

    ModelGroup* GetParentGroup() const { return m_parent; }
    bool IsGroup() const { return m_isGroup; }

    VERANTH_POOLED_ALLOCATOR()

private:
    ModelGroup* m_parent;
    bool m_isGroup;
};
VERANTH_DECLARE_CLASS_POOL(UndoAddRemoveModelObject)

class UndoTransferModelObject : public ActionMeta3D {
public:
    // The object was moved from `from` to `to`.
    UndoTransferModelObject(ViewableModel* model, ModelObject* object, ModelGroup* from, ModelGroup* to);

    // Moves the object back into `from`; the inverse moves it to `to` again.
    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;

    ViewableModel* GetModel() const { return m_model; }
    ModelObject* GetObject() const { return m_object; }
    ModelGroup* GetFrom() const { return m_from; }
    ModelGroup* GetTo() const { return m_to; }

    VERANTH_POOLED_ALLOCATOR()

private:
    ViewableModel* m_model;
    ModelObject* m_object;
    ModelGroup* m_from;
    ModelGroup* m_to;
};
VERANTH_DECLARE_CLASS_POOL(UndoTransferModelObject)

// A fragment's state is written back with CopyFrom (groups have no assignment).
inline void RestoreObjectState(ModelFragment& target, const ModelFragment& saved) {
    target.CopyFrom(saved);
}

// The whole state of a fragment (names, label, number, flags, display record, source group, first serial
// number, hierarchy, parent and child set), restored in one step. The saved copy carries the keep-members
// marker, so destroying it leaves the live fragment's members alone.
class UndoModifyModelFragment : public UndoModifyObject<ModelFragment> {
public:
    UndoModifyModelFragment(ViewableModel* model, ModelFragment* fragment);

    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;
};
