/*
 * Walks the model tree upward, passes change notices to observers and answers the yes-or-no
 * questions of the filter classes. The walks start at GetParent and climb until a group fits or
 * the parent is null, so they rely on parent links that form no cycle. NotifyChanged and the
 * observer functions share one process-wide list. The filters change nothing, and several read
 * marks or links kept on the atom itself.
 */
#include "model/objects/ModelObject.h"

#include <algorithm>
#include <vector>

#include "model/display/ModelDisplayProperties.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"

namespace {

// Built on the first call, so an observer can register even while other static objects are still
// being constructed. The list holds plain pointers and does not own the observers: each must
// unregister before it is destroyed.
std::vector<ModelObjectObserver*>& Observers() {
    static std::vector<ModelObjectObserver*> observers;
    return observers;
}

} // namespace

ModelGroup* ModelObject::GetEnclosingGroup() const {
    ModelGroup* group = GetParent();
    while (group && group->GetPassThrough())
        group = group->GetParent();
    return group;
}

ModelGroup* ModelObject::FindAncestorByName(const std::string& name) const {
    for (ModelGroup* group = GetParent(); group; group = group->GetParent())
        if (group->GetName() == name) return group;
    return nullptr;
}

ModelGroup* ModelObject::FindFlaggedAncestor() const {
    for (ModelGroup* group = GetParent(); group; group = group->GetParent())
        if (group->GetMoleculeFlag()) return group;
    return nullptr;
}

bool ModelObject::IsAncestorOf(const ModelObject* object) const {
    if (!object || object == this || !dynamic_cast<const ModelGroup*>(this)) return false;
    for (const ModelGroup* group = object->GetParent(); group; group = group->GetParent())
        if (static_cast<const ModelObject*>(group) == this) return true;
    return false;
}

bool ModelObject::CanHaveChildren() const {
    return true;
}

const ModelDisplayProperties& ModelObject::GetDisplayPropertiesConst() const {
    return const_cast<ModelObject*>(this)->GetDisplayProperties();
}

void ModelObject::NotifyChanged() {
    auto& observers = Observers();
    // The size is read afresh each step: an observer added during the walk is called as well.
    for (std::size_t i = 0; i < observers.size(); ++i)
        observers[i]->ObjectChanged(*this);
}

ModelFragment* ModelObject::GetFragment() const {
    if (auto* fragment = AsFragment(this)) return const_cast<ModelFragment*>(fragment);
    for (ModelGroup* group = GetParent(); group; group = group->GetParent())
        if (auto* fragment = AsFragment(group)) return fragment;
    return nullptr;
}

void ModelObject::MarkChanged() {
    // Copying an object leaves the marker clear in the new one, so a state copy has to be marked
    // itself, after construction.
    m_copyMarker = true;
}

bool ModelObjectObserver::AnyRegistered() {
    return !Observers().empty();
}

void ModelObjectObserver::Register(ModelObjectObserver* observer) {
    // Duplicates are kept: an observer registered twice is called twice per change.
    if (observer) Observers().push_back(observer);
}

void ModelObjectObserver::Unregister(ModelObjectObserver* observer) {
    auto& observers = Observers();
    // Removes every entry equal to the pointer, so one call undoes repeated registrations; an
    // unknown pointer changes nothing.
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

void ModelObjectObserver::ClearAll() {
    // Swapping with an empty temporary frees the storage, which clear() would keep as capacity.
    std::vector<ModelObjectObserver*>().swap(Observers());
}

// --- predicates ---

bool IsAtomF::Test(ModelObject* object) const {
    auto* atom = AsAtom(object);
    return atom && (m_includeLonePairs || !atom->IsLonePair());
}

bool IsBondF::Test(ModelObject* object) const {
    return dynamic_cast<Bond*>(object) != nullptr;
}

bool IsFragmentF::Test(ModelObject* object) const {
    return AsFragment(object) != nullptr;
}

bool IsBackboneGroupF::Test(ModelObject* object) const {
    auto* group = AsGroup(object);
    return group && group->GetName() == "Backbone";
}

bool MolGroupExportF::Test(ModelObject* object) const {
    if (AsFragment(object)) return true;
    auto* group = AsGroup(object);
    if (!group) return false;
    const std::string& label = group->GetLabel();
    // "M1" passes, "M" alone does not.
    return label.size() > 1 && label[0] == 'M';
}

bool MolGroupImportF::Test(ModelObject* object) const {
    auto* fragment = AsFragment(object);
    return fragment && m_fragments.count(fragment) == 0;
}

bool IsAtomObjectF::Test(Atom* atom) const {
    return atom && atom->selectedMark != 0;
}

bool AtomNotInReplacementListF::Test(Atom* atom) const {
    return atom && atom->buildingMark == 0;
}

bool DynViewAtomF::Test(Atom* atom) const {
    return atom && atom->GetViewLink() == m_view;
}

bool IsAtomInViewFocusF::Test(Atom* atom) const {
    return atom && m_view && m_view->IsAtomInFocus(atom);
}

bool BondFunctionF::Test(Bond* bond) const {
    // A null function rejects every bond, while a null bond is handed on, so the function must
    // cope with it.
    return m_function && m_function(bond);
}

bool BondIsAtomToAtomBondF::Test(Bond* bond) const {
    return bond && bond->IsRealBond() && bond->GetAtom1() && bond->GetAtom1()->IsRealAtom() &&
           bond->GetAtom2() && bond->GetAtom2()->IsRealAtom();
}
