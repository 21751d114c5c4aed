/*
 * Gathers the atoms a model announces and later moves them beside the existing atoms they are
 * bonded to. Announcements are merely appended; the first read afterwards sorts a copy and drops
 * repeats. AssignParents needs that sorted copy to tell new neighbours from old ones.
 */
#include "model/groups/BuildParentHelper.h"

#include <algorithm>

#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelGroup.h"

BuildParentHelper::BuildParentHelper(ViewableModel* model) : m_model(model) {
    if (m_model) m_model->AddObserver(this);
}

BuildParentHelper::~BuildParentHelper() {
    // The model is called here, so it must outlive the helper.
    if (m_model) m_model->RemoveObserver(this);
}

void BuildParentHelper::OnObjectAdded(ModelObject* object) {
    auto* atom = dynamic_cast<Atom*>(object);
    if (!atom) return;
    m_seen.push_back(atom);
    m_settled = false;
}

void BuildParentHelper::Settle() const {
    if (m_settled) return;
    m_sorted = m_seen;
    std::sort(m_sorted.begin(), m_sorted.end());
    // Without repeats m_seen is already right and stays untouched.
    if (std::adjacent_find(m_sorted.begin(), m_sorted.end()) != m_sorted.end()) {
        m_sorted.erase(std::unique(m_sorted.begin(), m_sorted.end()), m_sorted.end());
        // Each atom stays at its first place.
        std::vector<bool> kept(m_sorted.size(), false);
        std::vector<Atom*> firsts;
        firsts.reserve(m_sorted.size());
        for (Atom* atom : m_seen) {
            // The atom's place in the sorted list doubles as its slot in kept. Seen B, A, B with A
            // at the lower address sorts to A, B, and firsts becomes B, A.
            const auto at = static_cast<std::size_t>(
                std::lower_bound(m_sorted.begin(), m_sorted.end(), atom) - m_sorted.begin());
            if (kept[at]) continue;
            kept[at] = true;
            firsts.push_back(atom);
        }
        m_seen = std::move(firsts);
    }
    m_settled = true;
}

const std::vector<Atom*>& BuildParentHelper::GetSeenAtoms() const {
    Settle();
    return m_seen;
}

void BuildParentHelper::AssignParents() {
    if (!m_model) return;
    ModelGroupHierarchy* hierarchy = m_model->GetGroupHierarchy();
    if (!hierarchy) return;
    Settle();
    std::vector<ModelGroup*> groups;
    std::set<ModelGroup*> collected;
    for (Atom* atom : m_seen) {
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            Atom* neighbour = atom->GetNeighbour(i);
            if (!neighbour || std::binary_search(m_sorted.begin(), m_sorted.end(), neighbour)) continue;
            ModelGroup* group = neighbour->GetParent();
            // Pass-through groups are skipped upwards, so neighbours in different pass-through
            // groups can still agree on one ancestor.
            while (group && group->GetPassThrough())
                group = group->GetParent();
            if (group && collected.insert(group).second) groups.push_back(group);
        }
    }
    // Neighbours in two different groups leave the choice open, so every atom stays where it is.
    if (groups.size() != 1) return;
    for (Atom* atom : m_seen)
        hierarchy->MoveObject(atom, groups.front());
}
