/*
 * Reverses changes to the group tree: adding or removing a child, moving it between groups, and
 * editing a fragment. Each Execute builds its inverse before touching the tree, so that undo and
 * redo alternate between two mirrored records. For groups, adding and removing also moves chain
 * records between the model's chain manager and a stash kept on the group, which must therefore
 * travel with it.
 */
#include "model/undo/UndoGroupActions.h"

#include "model/containers/ViewableModel.h"
#include "model/groups/BioChainManager.h"

VERANTH_DEFINE_POOLED_ALLOCATOR(UndoAddRemoveModelObject)
VERANTH_DEFINE_POOLED_ALLOCATOR(UndoTransferModelObject)

UndoAddRemoveModelObject::UndoAddRemoveModelObject(ViewableModel* model, ModelObject* object, bool added,
                                                   ModelGroup* parent, bool isGroup)
    : UndoAddRemoveObject<ModelObject>(model, object, added), m_parent(parent), m_isGroup(isGroup) {}

UndoAddRemoveModelObject::~UndoAddRemoveModelObject() {
    // Atoms and bonds belong to the model or to their own add/remove records, never to this one.
    if (!m_isGroup) m_object = nullptr;
}

std::unique_ptr<ActionMeta> UndoAddRemoveModelObject::CreateInverse() {
    return std::unique_ptr<ActionMeta>(
        new UndoAddRemoveModelObject(m_model, m_object, !m_added, m_parent, m_isGroup));
}

void UndoAddRemoveModelObject::AddBack(ModelObject* object) {
    if (!object) return;
    auto* group = dynamic_cast<ModelGroup*>(object);
    // Atoms and bonds fail the cast and go straight to the parent, as does a group whose stash is
    // empty.
    if (m_model && group && !group->GetChainStash().empty()) {
        if (BioChainManager* chains = m_model->GetBioChainManager()) {
            bool flag = group->GetStashFlag();
            // The flag passes through a local and is stored again after the call, so the group
            // keeps whatever value the call leaves in it.
            chains->ReattachGroupChains(group, group->GetChainStash(), flag);
            group->SetStashFlag(flag);
        }
    }
    if (m_parent) m_parent->AddChild(object);
}

void UndoAddRemoveModelObject::TakeOut(ModelObject* object) {
    if (!object) return;
    auto* group = dynamic_cast<ModelGroup*>(object);
    if (m_model && group) {
        if (BioChainManager* chains = m_model->GetBioChainManager()) {
            bool flag = group->GetStashFlag();
            // The stash is not tested for being empty here, unlike in AddBack, because this call
            // is what fills it.
            chains->DetachGroupChains(group, group->GetChainStash(), flag);
            group->SetStashFlag(flag);
        }
    }
    if (m_parent) m_parent->RemoveChild(object);
}

UndoTransferModelObject::UndoTransferModelObject(ViewableModel* model, ModelObject* object, ModelGroup* from,
                                                 ModelGroup* to)
    : m_model(model), m_object(object), m_from(from), m_to(to) {}

std::unique_ptr<ActionMeta> UndoTransferModelObject::Execute() {
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    // MoveChild goes through the hierarchy; the group it is called on plays no part.
    if (m_object && m_from) m_from->MoveChild(m_object, m_from);
    return inverse;
}

std::unique_ptr<ActionMeta> UndoTransferModelObject::CreateInverse() {
    // Swapping the two groups makes the inverse's m_from the group the object is leaving: after a
    // move from A to B, undo targets A and redo targets B.
    return std::unique_ptr<ActionMeta>(new UndoTransferModelObject(m_model, m_object, m_to, m_from));
}

UndoModifyModelFragment::UndoModifyModelFragment(ViewableModel* model, ModelFragment* fragment)
    : UndoModifyObject<ModelFragment>(model, fragment) {
    // Marks only the saved copy, not the live fragment, so that destroying this record leaves the
    // fragment's members alone.
    m_copy.MarkChanged();
}

std::unique_ptr<ActionMeta> UndoModifyModelFragment::Execute() {
    // The inverse saves the fragment's present state, so it has to exist before CopyFrom
    // overwrites that state. The fragment must be non-null and still alive here.
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    m_target->CopyFrom(m_copy);
    return inverse;
}

std::unique_ptr<ActionMeta> UndoModifyModelFragment::CreateInverse() {
    return std::make_unique<UndoModifyModelFragment>(m_model, m_target);
}
