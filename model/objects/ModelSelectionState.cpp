/*
 * Flattens a selection into lists of objects, atoms or bonds, and compares two selections. The
 * deep queries run through CollectSelected, which hands each selected object to CollectMembers to
 * walk down into groups; the typed getters add a predicate and a cast on top. The shallow getters
 * scan the set directly. The lists hold plain pointers and own nothing.
 */
#include "model/objects/ModelSelectionState.h"

#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "model/objects/ModelObject.h"

void ModelSelectionState::CollectSelected(std::vector<ModelObject*>& out,
                                          const FilterTemplate<ModelObject>* predicate, bool deep) const {
    out.clear();
    for (ModelObject* object : objects) {
        if (!predicate || predicate->Test(object)) out.push_back(object);
        // The object is in the set, so CollectMembers does not append it a second time and only
        // descends into it.
        if (deep) CollectMembers(out, object, predicate);
    }
}

void ModelSelectionState::CollectMembers(std::vector<ModelObject*>& out, ModelObject* object,
                                         const FilterTemplate<ModelObject>* predicate) const {
    if (!object) return;
    if (!Contains(object) && (!predicate || predicate->Test(object))) out.push_back(object);
    if (auto* group = dynamic_cast<ModelGroup*>(object)) {
        const ModelGroup::ChildList members = group->GetChildren();
        // A selected member is passed over with all below it, because the loop in CollectSelected
        // visits it in its own right; descending here too would list its members twice.
        for (ModelObject* member : members)
            if (!Contains(member)) CollectMembers(out, member, predicate);
    }
}

void ModelSelectionState::GetSelectedAtoms(std::vector<Atom*>& out, bool deep) const {
    if (deep) {
        // A local list is needed because CollectSelected empties its output, while this method
        // appends to what the caller already holds.
        std::vector<ModelObject*> found;
        const IsAtomF isAtom;
        CollectSelected(found, &isAtom, true);
        for (ModelObject* object : found)
            if (auto* atom = dynamic_cast<Atom*>(object)) out.push_back(atom);
        return;
    }
    for (ModelObject* object : objects)
        if (auto* atom = dynamic_cast<Atom*>(object)) out.push_back(atom);
}

void ModelSelectionState::GetSelectedBonds(std::vector<Bond*>& out, bool deep) const {
    if (deep) {
        std::vector<ModelObject*> found;
        const IsBondF isBond;
        CollectSelected(found, &isBond, true);
        for (ModelObject* object : found)
            if (auto* bond = dynamic_cast<Bond*>(object)) out.push_back(bond);
        return;
    }
    for (ModelObject* object : objects)
        if (auto* bond = dynamic_cast<Bond*>(object)) out.push_back(bond);
}

bool ModelSelectionState::DiffersFrom(const ModelSelectionState& other) const {
    if (objects.size() != other.objects.size() || atomsSelected != other.atomsSelected ||
        bondsSelected != other.bondsSelected)
        return true;
    if (atomsSelected == 0) return false;
    // Both sets have the same size here, so finding each object of one in the other proves them
    // equal; no check the other way is needed.
    for (ModelObject* object : objects)
        if (!other.Contains(object)) return true;
    return false;
}

std::int32_t ModelSelectionState::GetNumAtomsSelected(bool recount) const {
    if (!recount) return atomsSelected;
    std::vector<Atom*> atoms;
    GetSelectedAtoms(atoms, true);
    return static_cast<std::int32_t>(atoms.size());
}
