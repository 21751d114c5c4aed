#include "model/groups/BuildParentHelper.h"

#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroup.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"

BuildParentHelper::BuildParentHelper(ViewableModel* model) : m_model(model) {
    if (m_model) m_model->AddObserver(this);
}

BuildParentHelper::~BuildParentHelper() {
    if (m_model) m_model->RemoveObserver(this);
}

void BuildParentHelper::OnObjectAdded(ModelObject* object) {
    auto* atom = dynamic_cast<Atom*>(object);
    if (atom && m_seenSet.insert(atom).second) m_seen.push_back(atom);
}

void BuildParentHelper::AssignParents() {
    if (!m_model) return;
    ModelGroupHierarchy* hierarchy = m_model->GetGroupHierarchy();
    if (!hierarchy) return;
    std::vector<ModelGroup*> groups;
    std::set<ModelGroup*> collected;
    for (Atom* atom : m_seen) {
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            Atom* neighbour = atom->GetNeighbour(i);
            if (!neighbour || m_seenSet.count(neighbour)) continue;
            ModelGroup* group = neighbour->GetParent();
            while (group && group->GetPassThrough()) group = group->GetParent();
            if (group && collected.insert(group).second) groups.push_back(group);
        }
    }
    if (groups.size() != 1) return;
    for (Atom* atom : m_seen) hierarchy->MoveObject(atom, groups.front());
}
