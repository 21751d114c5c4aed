#include "model/groups/ModelGroupHierarchy.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ModelFileRecord.h"
#include "model/undo/UndoGroupActions.h"

namespace {

const std::vector<Atom*>& NoAtoms() {
    static const std::vector<Atom*> none;
    return none;
}

const std::vector<Atom*>& ModelAtoms(ViewableModel* model) {
    return model ? model->GetAtoms() : NoAtoms();
}

// A group made for part of another carries the other's chain or residue colours.
void KeepGroupColors(ModelGroup& from, ModelGroup& to) {
    const ModelDisplayProperties& source = from.GetOwnDisplayProperties();
    ModelDisplayProperties& target = to.GetOwnDisplayProperties();
    target.color = source.color;
    target.defaultColor = source.defaultColor;
}

std::string DecimalText(std::int64_t value) {
    return std::to_string(value);
}

// Frame of the iterative post-order walks: a group and a copy of its child list.
struct WalkFrame {
    ModelGroup* group;
    ModelGroup::ChildList children;
    std::size_t next = 0;
};

} // namespace

// ---- construction ------------------------------------------------------------------------------

ModelGroupHierarchy::ModelGroupHierarchy(ViewableModel* model)
    : m_model(model), m_undo(model ? &model->GetUndoSystem() : nullptr) {
    m_root = new ModelGroup(this, nullptr, "Root", "", nullptr);
    m_parking = new ModelGroup(this, nullptr, "Unused", "", nullptr);
}

ModelGroupHierarchy::~ModelGroupHierarchy() {
    // The stored undo actions point at this hierarchy's groups (and may own some of them): they go first,
    // while the tree they refer to still exists.
    if (m_undo) m_undo->DiscardHistory();
    StopAppendBookkeeping();
    m_createNumbers = FragmentNumbers();
    m_mainSolvent = nullptr;
    TearDownScope scope(*this);
    DeleteRetiredGroups();
    delete m_root;
    m_root = nullptr;
    m_main = nullptr;
    delete m_parking;
    m_parking = nullptr;
    m_topBackbone = nullptr;
    DeleteRetiredGroups();
    m_residueList.clear();
    m_backboneAtomList.clear();
}

void ModelGroupHierarchy::DeleteRetiredGroups() {
    while (!m_retired.empty()) {
        ModelGroup* group = *m_retired.begin();
        m_retired.erase(m_retired.begin());
        ModelGroup* parent = group->GetParent();
        if (parent && parent->HasChild(group)) continue; // back in the tree: deleted with it
        delete group;
    }
}

void ModelGroupHierarchy::Initialize() {
    if (m_main) return;
    m_root->SetPassThrough(true);
    m_main = new ModelGroup(this, m_root, "Main", "", nullptr);
    m_main->SetPassThrough(true);
    m_root->AddChild(m_main);
    m_topBackbone = new ModelGroup(this, m_parking, "Backbone", "", nullptr);
    m_parking->AddChild(m_topBackbone);
}

// ---- membership --------------------------------------------------------------------------------

void ModelGroupHierarchy::Record(std::unique_ptr<ActionMeta> action) {
    if (m_undo) m_undo->RecordAction(std::move(action));
}

namespace {

// True when making `object` a child of `parent` would close a loop in the tree.
bool WouldMakeCycle(ModelObject* object, ModelGroup* parent) {
    auto* group = AsGroup(object);
    if (!group) return false;
    if (group == parent) return true;
    // Only a group with members can be an ancestor of another group.
    return !group->GetChildSet().empty() && group->IsAncestorOf(parent);
}

bool IsMemberOf(const ModelObject* object, const ModelGroup* group) {
    return group && group->HasChild(object);
}

} // namespace

void ModelGroupHierarchy::AddObject(ModelObject* object, ModelGroup* parent) {
    if (!object || !parent) return;
    ModelGroup* current = object->GetParent();
    if (IsMemberOf(object, current)) {
        // Still a member elsewhere: a plain add would leave it in two child sets.
        MoveObject(object, parent);
        return;
    }
    if (WouldMakeCycle(object, parent)) return;
    if (auto* group = AsGroup(object)) m_retired.erase(group);
    if (IsRecordingUndo())
        Record(std::make_unique<UndoAddRemoveModelObject>(m_model, object, true, parent,
                                                          object->CanHaveChildren()));
    parent->InsertChild(object);
    AfterMembershipChange(object);
}

bool ModelGroupHierarchy::RemoveOne(ModelObject* object, ModelGroup* parent) {
    if (m_model) m_model->RemoveFromSelectionSet(object);
    bool taken = false;
    if (IsRecordingUndo()) {
        const bool isGroup = object->CanHaveChildren();
        Record(std::make_unique<UndoAddRemoveModelObject>(m_model, object, false, parent, isGroup));
        taken = isGroup; // the removal action owns a group, never an atom or bond
    }
    parent->EraseChild(object);
    AfterMembershipChange(object);
    return taken;
}

bool ModelGroupHierarchy::RemoveSubtree(ModelObject* object, ModelGroup* parent) {
    if (!object || !parent || !parent->HasChild(object)) return false;
    auto* top = AsGroup(object);
    if (!top) return RemoveOne(object, parent);

    const bool replaying = m_tearDown == 0 && m_undo && m_undo->IsInUndo();
    // In a tear-down that records nothing and keeps no append book, a group's atoms and bonds leave it
    // together once its walk ends, instead of one set erasure each.
    const bool leavesAtOnce = m_tearDown > 0 && !IsRecordingUndo() && !m_appendBook.on;
    // Leaf first, in child-list order, with an explicit stack so that deep trees cannot exhaust it.
    std::vector<WalkFrame> stack;
    stack.push_back(WalkFrame{top, top->GetChildren()});
    while (!stack.empty()) {
        WalkFrame& frame = stack.back();
        if (frame.next < frame.children.size()) {
            ModelObject* child = frame.children[frame.next++];
            ModelGroup* owner = frame.group;
            if (!owner->HasChild(child)) continue;
            if (auto* childGroup = AsGroup(child)) {
                stack.push_back(WalkFrame{childGroup, childGroup->GetChildren()});
                continue;
            }
            if (leavesAtOnce) {
                if (m_model) m_model->RemoveFromSelectionSet(child);
                child->SetParent(nullptr);
                continue;
            }
            RemoveOne(child, owner);
            continue;
        }
        ModelGroup* done = frame.group;
        if (leavesAtOnce) done->EraseChildrenThatLeft();
        stack.pop_back();
        if (stack.empty()) return RemoveOne(done, parent);
        // A nested group that no undo action took is unreachable for the caller: keep it until the
        // hierarchy goes, so that nothing that still points at it dangles. While commands are replayed
        // the actions that run next may still take it, so it is left alone then.
        if (!RemoveOne(done, stack.back().group) && !replaying) Retire(done);
    }
    return false;
}

void ModelGroupHierarchy::RemoveObject(ModelObject* object, ModelGroup* parent) {
    RemoveSubtree(object, parent);
}

void ModelGroupHierarchy::DiscardGroup(ModelGroup* group) {
    if (!group) return;
    ModelGroup* parent = group->GetParent();
    if (!IsMemberOf(group, parent)) return;
    if (!RemoveSubtree(group, parent)) Retire(group);
}

void ModelGroupHierarchy::MoveObject(ModelObject* object, ModelGroup* newParent) {
    if (!object || !newParent) return;
    ModelGroup* oldParent = object->GetParent();
    if (oldParent == newParent && IsMemberOf(object, newParent)) return;
    if (!IsMemberOf(object, oldParent)) {
        AddObject(object, newParent);
        return;
    }
    if (WouldMakeCycle(object, newParent)) return;
    if (IsRecordingUndo())
        Record(std::make_unique<UndoTransferModelObject>(m_model, object, oldParent, newParent));
    oldParent->EraseChild(object);
    newParent->InsertChild(object);
    AfterMembershipChange(object);
}

void ModelGroupHierarchy::AfterMembershipChange(ModelObject* object) {
    if (m_tearDown > 0) return;
    if (!m_undo || !m_undo->IsRecording()) return;
    if (auto* atom = AsAtom(object)) atom->RefileBondParents();
}

void ModelGroupHierarchy::UpdateBondParents() {
    const std::vector<Atom*>& atoms = ModelAtoms(m_model);
    // A bond between two waiting atoms of the list is filed once, from the first of them: filing moves only
    // the bond, so filing it again from the other atom would find it where it already is. The marks are
    // taken off once every atom is done, so that they tell which atoms waited.
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        Atom* atom = atoms[i];
        if (!atom || !atom->AreBondParentsPending()) continue;
        for (int b = 0; b < atom->GetNumBonds(); ++b) {
            Bond* bond = atom->GetBond(b);
            if (!bond) continue;
            const Atom* other = bond->GetOtherAtom(atom);
            const std::int64_t j = other ? other->GetIndex() : -1;
            if (j >= 0 && static_cast<std::size_t>(j) < i && atoms[static_cast<std::size_t>(j)] == other &&
                other->AreBondParentsPending())
                continue;
            bond->AssignParent();
        }
    }
    for (Atom* atom : atoms)
        if (atom) atom->SetBondParentsPending(false);
}

// ---- fragments and fixed groups ------------------------------------------------------------------

std::int32_t ModelGroupHierarchy::NextFragmentNumber(const std::vector<ModelFragment*>& fragments) {
    std::int32_t largest = 0;
    for (const ModelFragment* fragment : fragments)
        if (fragment) largest = std::max(largest, fragment->GetNumber());
    return largest == INT32_MAX ? INT32_MAX : largest + 1;
}

std::int32_t ModelGroupHierarchy::NextCountedFragmentNumber() {
    if (!m_createNumbers.on) StartCounting(m_createNumbers);
    const auto& counts = m_createNumbers.numberCounts;
    const std::int32_t largest = counts.empty() ? 0 : std::max(0, counts.rbegin()->first);
    return largest == INT32_MAX ? INT32_MAX : largest + 1;
}

ModelFragment* ModelGroupHierarchy::CreateFragment(const std::string& name, const std::string& label,
                                                   bool solvent) {
    std::string fragmentName = name.empty() ? std::string(kFragmentWord) : name;
    std::string fragmentLabel = label;
    if (fragmentLabel.empty()) fragmentLabel = DecimalText(NextCountedFragmentNumber());
    auto* fragment = new ModelFragment(this, fragmentName, fragmentLabel);
    ModelGroup* parent = solvent ? GetSolventGroup(nullptr) : m_main;
    if (!parent) parent = m_root;
    parent->AddChild(fragment);
    return fragment;
}

void ModelGroupHierarchy::GetFragments(std::vector<ModelFragment*>& out) {
    out.clear();
    if (!m_main) return;
    std::vector<ModelObject*> found;
    const IsFragmentF isFragment;
    m_main->CollectMatching(found, isFragment, false, false);
    out.reserve(found.size());
    for (ModelObject* object : found)
        out.push_back(static_cast<ModelFragment*>(object));
}

std::int32_t ModelGroupHierarchy::CountFragments() {
    if (!m_main) return 0;
    std::vector<ModelFragment*> fragments;
    GetFragments(fragments);
    return static_cast<std::int32_t>(fragments.size());
}

void ModelGroupHierarchy::GetNonSolventFragments(std::vector<ModelFragment*>& out) {
    std::vector<ModelFragment*> all;
    GetFragments(all);
    out.clear();
    for (ModelFragment* fragment : all)
        if (!fragment->IsSolvent()) out.push_back(fragment);
}

void ModelGroupHierarchy::GetSolventFragments(std::vector<ModelFragment*>& out) {
    std::vector<ModelFragment*> all;
    GetFragments(all);
    out.clear();
    for (ModelFragment* fragment : all)
        if (fragment->IsSolvent()) out.push_back(fragment);
}

ModelFragment* ModelGroupHierarchy::GetFirstNonSolventFragment() {
    if (!m_main) return nullptr;
    std::vector<ModelFragment*> fragments;
    GetNonSolventFragments(fragments);
    return fragments.empty() ? nullptr : fragments.front();
}

ModelGroup* ModelGroupHierarchy::GetSolventGroup(ModelGroup* group) {
    if (!group) group = m_main;
    if (!group) return nullptr;
    // Main's is asked for every solvent fragment made. While it is main's only child of that name it stays
    // the answer, whatever the order of main's children, until main gains another of that name, loses it,
    // or a child of main is renamed (the hooks then forget it).
    if (group == m_main && m_mainSolvent) return m_mainSolvent;
    ModelGroup* solvent = nullptr;
    int named = 0;
    for (ModelObject* child : group->GetChildren()) {
        auto* childGroup = AsGroup(child);
        if (childGroup && childGroup->GetName() == "Solvent" && ++named == 1) solvent = childGroup;
    }
    if (!solvent) {
        solvent = new ModelGroup(this, group, "Solvent", "", nullptr);
        AddObject(solvent, group);
        named = group->HasChild(solvent) ? 1 : 0;
    }
    if (group == m_main && named == 1) m_mainSolvent = solvent;
    return solvent;
}

void ModelGroupHierarchy::MakeSolventPassThrough() {
    std::vector<ModelFragment*> fragments;
    GetSolventFragments(fragments);
    for (ModelFragment* fragment : fragments) {
        if (fragment->GetPassThrough()) continue;
        if (IsRecordingUndo()) Record(std::make_unique<UndoModifyModelFragment>(m_model, fragment));
        fragment->SetPassThrough(true);
    }
}

void ModelGroupHierarchy::PlaceBackboneGroup() {
    if (!m_main || !m_topBackbone) return;
    std::vector<ModelObject*> found;
    const IsBackboneGroupF isBackbone;
    m_main->CollectMatching(found, isBackbone, false, true);
    if (!found.empty()) {
        if (m_topBackbone->GetParent() == m_parking) MoveObject(m_topBackbone, m_root);
    } else if (m_topBackbone->GetParent() == m_root) {
        MoveObject(m_topBackbone, m_parking);
    }
}

void ModelGroupHierarchy::PruneEmptyGroups(ModelGroup* group) {
    if (!group) return;
    // Post-order over the child sets: a group is empty once every child it has is a group found empty
    // before it. The walk only reads the sets; the empty groups are taken out after it, in the order found.
    struct Frame {
        ModelGroup* group;
        ModelGroup::ChildSet::const_iterator next;
        bool kept; // a child that stays
    };
    std::vector<Frame> stack;
    std::vector<ModelGroup*> empty;
    stack.push_back(Frame{group, group->GetChildSet().begin(), false});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next != frame.group->GetChildSet().end()) {
            ModelObject* child = *frame.next;
            ++frame.next;
            if (auto* childGroup = AsGroup(child))
                stack.push_back(
                    Frame{childGroup, childGroup->GetChildSet().begin(), false}); // `frame` not used again
            else
                frame.kept = true;
            continue;
        }
        const Frame done = frame;
        stack.pop_back();
        if (!done.kept)
            empty.push_back(done.group);
        else if (!stack.empty())
            stack.back().kept = true;
    }
    for (ModelGroup* done : empty)
        DiscardGroup(done);
}

void ModelGroupHierarchy::PruneMainGroup() {
    if (!m_main) return;
    const ModelGroup::ChildList children(m_main->GetChildren());
    for (ModelObject* child : children) {
        auto* childGroup = AsGroup(child);
        if (childGroup && m_main->HasChild(childGroup)) PruneEmptyGroups(childGroup);
    }
}

void ModelGroupHierarchy::MergeDuplicateGroups(ModelGroup* group) {
    if (!group) return;
    struct Frame {
        ModelGroup* group;
        ModelGroup::ChildList children;
        // The positions of the child groups in runs of one name and label, in child order within a run; for
        // each child group its place there, and for each place the end of its run: its twins are the places
        // after it in the run.
        std::vector<std::size_t> byKey;
        std::vector<std::size_t> placeOf;
        std::vector<std::size_t> runEnd;
        std::set<ModelGroup*> merged;
        std::size_t next = 0;
    };
    auto frameOf = [](ModelGroup* of) {
        Frame frame{of, of->GetChildren(), {}, {}, {}, {}};
        // Only which groups share a name and label matters, not how names order: the groups are ordered by a
        // hash of the two, the text itself compared only where hashes agree, and by position within a key.
        struct Keyed {
            std::size_t hash;
            const std::string* name;
            const std::string* label;
            std::size_t position;
        };
        std::vector<Keyed> keyed;
        for (std::size_t i = 0; i < frame.children.size(); ++i) {
            if (const ModelGroup* child = AsGroup(frame.children[i])) {
                const std::string& name = child->GetName();
                const std::string& label = child->GetLabel();
                const std::size_t hash =
                    std::hash<std::string>()(name) * 31 + std::hash<std::string>()(label);
                keyed.push_back({hash, &name, &label, i});
            }
        }
        const auto sameKey = [](const Keyed& a, const Keyed& b) {
            return a.hash == b.hash && *a.name == *b.name && *a.label == *b.label;
        };
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.hash != b.hash) return a.hash < b.hash;
            if (const int order = a.name->compare(*b.name)) return order < 0;
            if (const int order = a.label->compare(*b.label)) return order < 0;
            return a.position < b.position;
        });
        frame.byKey.reserve(keyed.size());
        for (const Keyed& k : keyed)
            frame.byKey.push_back(k.position);
        frame.placeOf.assign(frame.children.size(), 0);
        frame.runEnd.assign(frame.byKey.size(), 0);
        for (std::size_t start = 0, end = 0; start < frame.byKey.size(); start = end) {
            end = start + 1;
            while (end < frame.byKey.size() && sameKey(keyed[start], keyed[end]))
                ++end;
            for (std::size_t k = start; k < end; ++k) {
                frame.placeOf[frame.byKey[k]] = k;
                frame.runEnd[k] = end;
            }
        }
        return frame;
    };
    // The nested merge of a group that took over others runs before its parent's merged-away groups are
    // removed, as a recursive walk would do; the stack keeps deep trees off the call stack.
    std::vector<Frame> stack;
    stack.push_back(frameOf(group));
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.children.size()) {
            const std::size_t at = frame.next++;
            auto* keep = AsGroup(frame.children[at]);
            if (!keep || frame.merged.count(keep)) continue;
            bool tookOver = false;
            const std::size_t place = frame.placeOf[at];
            for (std::size_t k = place + 1; k < frame.runEnd[place]; ++k) {
                auto* other = AsGroup(frame.children[frame.byKey[k]]);
                if (other == keep || frame.merged.count(other)) continue;
                const ModelGroup::ChildList members(other->GetChildren());
                for (ModelObject* member : members)
                    MoveObject(member, keep);
                frame.merged.insert(other);
                tookOver = true;
            }
            if (tookOver) stack.push_back(frameOf(keep));
            continue;
        }
        for (ModelGroup* mergedAway : frame.merged)
            if (frame.group->HasChild(mergedAway)) DiscardGroup(mergedAway);
        stack.pop_back();
    }
}

ModelGroup* ModelGroupHierarchy::MirrorGroupPath(ModelFragment* newFragment, ModelGroup* group,
                                                 ModelFragment* oldFragment, MirrorMap& map) {
    if (group == oldFragment) return newFragment;
    // The levels from the group up to the old fragment (or to the first level already mirrored).
    std::vector<ModelGroup*> path;
    ModelGroup* base = newFragment;
    for (ModelGroup* level = group; level && level != oldFragment; level = level->GetParent()) {
        auto found = map.find({level, newFragment});
        if (found != map.end()) {
            base = found->second;
            break;
        }
        path.push_back(level);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        ModelGroup* level = *it;
        auto* made = new ModelGroup(this, base, level->GetName(), level->GetLabel(), nullptr);
        if (level->GetPassThrough()) made->SetPassThrough(true);
        KeepGroupColors(*level, *made);
        // The part of the group in the new fragment keeps the group's named values (a residue's data).
        for (const NameValueCollection::Entry& entry : level->GetValues())
            if (entry.value) made->GetValues().Set(entry.name, entry.value->Clone(), true);
        base->AddChild(made);
        map[{level, newFragment}] = made;
        base = made;
    }
    return base;
}

// ---- fragment perception -------------------------------------------------------------------------

namespace {
// Gives `number` to every atom reached from `start` (numbered already) that has no number yet, over real and
// lone-pair bonds (every bond with `followEveryBond`). `numberOf(atom)` is the atom's component number, -1
// until it is reached, or null for an atom that takes no part.
template <class NumberOf>
void SpreadComponent(Atom* start, std::int32_t number, bool followEveryBond, NumberOf& numberOf,
                     std::vector<Atom*>& pending) {
    pending.push_back(start);
    while (!pending.empty()) {
        Atom* atom = pending.back();
        pending.pop_back();
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            Bond* bond = atom->GetBond(i);
            if (!bond || !(followEveryBond || bond->IsRealOrLonePairBond())) continue;
            Atom* neighbour = bond->GetOtherAtom(atom);
            std::int32_t* neighbourNumber = neighbour ? numberOf(neighbour) : nullptr;
            if (!neighbourNumber || *neighbourNumber != -1) continue;
            *neighbourNumber = number;
            pending.push_back(neighbour);
        }
    }
}

// Numbers the components reached from the atoms in the given order (see SpreadComponent). Returns the number
// of components.
template <class NumberOf>
std::int32_t NumberComponents(const std::vector<Atom*>& starts, bool followEveryBond, NumberOf&& numberOf) {
    std::int32_t count = 0;
    std::vector<Atom*> pending;
    for (Atom* start : starts) {
        std::int32_t* startNumber = numberOf(start);
        if (!startNumber || *startNumber != -1) continue;
        *startNumber = count;
        SpreadComponent(start, count++, followEveryBond, numberOf, pending);
    }
    return count;
}
} // namespace

std::int32_t ModelGroupHierarchy::FindConnectedComponents(std::vector<std::int32_t>& components,
                                                          bool followEveryBond) {
    const std::vector<Atom*>& atoms = ModelAtoms(m_model);
    components.assign(atoms.size(), -1);
    // Ordered as AtomSerialLess orders them, on keys read once per atom rather than twice per comparison.
    struct Keyed {
        std::int32_t serial, index;
        Atom* atom;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(atoms.size());
    for (Atom* atom : atoms)
        if (atom) keyed.push_back({atom->GetSerialNumber(), atom->GetIndex(), atom});
    // The starts as places in the list, -1 for an atom that does not stand at its index (it takes no part):
    // whether a start is reached already is then read from the numbers without going to the atom, the
    // starts lying all over the list (the models of one file repeat their serial numbers).
    const auto slotOf = [&](const Keyed& k) -> std::int32_t {
        const bool listed = k.index >= 0 && static_cast<std::size_t>(k.index) < atoms.size() &&
                            atoms[static_cast<std::size_t>(k.index)] == k.atom;
        return listed ? k.index : -1;
    };
    std::vector<std::int32_t> sorted;
    sorted.reserve(keyed.size());
    const auto less = [](const Keyed& a, const Keyed& b) {
        return a.serial != b.serial ? a.serial < b.serial : a.index < b.index;
    };
    const auto [low, high] = std::minmax_element(
        keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.serial < b.serial; });
    const std::int64_t lowest = keyed.empty() ? 0 : low->serial, highest = keyed.empty() ? 0 : high->serial;
    const bool ascendingIndex = std::is_sorted(
        keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.index < b.index; });
    if (std::is_sorted(keyed.begin(), keyed.end(), less)) {
        for (const Keyed& k : keyed)
            sorted.push_back(slotOf(k));
    } else if (ascendingIndex && !keyed.empty() &&
               highest - lowest < 4 * static_cast<std::int64_t>(keyed.size()) + 64) {
        // Serial numbers in a narrow range (the models of one file repeat theirs): counted into place, each
        // serial's atoms keeping their ascending indices.
        std::vector<std::int32_t> start(static_cast<std::size_t>(highest - lowest) + 2, 0);
        for (const Keyed& k : keyed)
            ++start[static_cast<std::size_t>(k.serial - lowest) + 1];
        for (std::size_t v = 1; v < start.size(); ++v)
            start[v] += start[v - 1];
        sorted.resize(keyed.size());
        for (const Keyed& k : keyed)
            sorted[static_cast<std::size_t>(start[static_cast<std::size_t>(k.serial - lowest)]++)] =
                slotOf(k);
    } else {
        std::sort(keyed.begin(), keyed.end(), less);
        for (const Keyed& k : keyed)
            sorted.push_back(slotOf(k));
    }

    auto numberOf = [&](const Atom* atom) -> std::int32_t* {
        const std::int64_t index = atom->GetIndex();
        if (index < 0 || index >= static_cast<std::int64_t>(atoms.size()) ||
            atoms[static_cast<std::size_t>(index)] != atom)
            return nullptr;
        return &components[static_cast<std::size_t>(index)];
    };
    std::int32_t count = 0;
    std::vector<Atom*> pending;
    for (const std::int32_t slot : sorted) {
        if (slot < 0 || components[static_cast<std::size_t>(slot)] != -1) continue;
        components[static_cast<std::size_t>(slot)] = count;
        SpreadComponent(atoms[static_cast<std::size_t>(slot)], count++, followEveryBond, numberOf, pending);
    }
    return count;
}

std::int32_t ModelGroupHierarchy::IndexAtomFragments(const std::vector<ModelFragment*>& fragments,
                                                     std::vector<std::int32_t>& out) {
    std::map<const ModelFragment*, std::int32_t> position;
    for (std::size_t i = 0; i < fragments.size(); ++i)
        position.emplace(fragments[i], static_cast<std::int32_t>(i)); // the first listing counts
    const std::vector<Atom*>& atoms = ModelAtoms(m_model);
    out.assign(atoms.size(), -1);
    // Neighbouring atoms mostly share their fragment: its position is looked up once for a run of them.
    const ModelFragment* last = nullptr;
    std::int32_t lastPosition = -1;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const ModelFragment* fragment = atoms[i] ? atoms[i]->GetFragment() : nullptr;
        if (!fragment) continue;
        if (fragment != last) {
            auto found = position.find(fragment);
            last = fragment;
            lastPosition = found != position.end() ? found->second : -1;
        }
        if (lastPosition >= 0) out[i] = lastPosition;
    }
    return static_cast<std::int32_t>(fragments.size());
}

void ModelGroupHierarchy::MatchComponentsToFragments(const SharedCounts& shared,
                                                     const std::vector<ModelFragment*>& oldFragments,
                                                     std::vector<FragmentComponent>& components) {
    const std::size_t n = components.size();
    std::vector<std::int32_t> touches(n, 0);
    std::vector<std::int32_t> best(n, -1);
    auto sharedCount = [&](std::size_t component, std::int32_t fragment) -> std::int32_t {
        if (component >= shared.size()) return 0;
        auto found = shared[component].find(fragment);
        return found == shared[component].end() ? 0 : found->second;
    };
    for (std::size_t c = 0; c < n && c < shared.size(); ++c) {
        std::int32_t bestCount = 0;
        for (const auto& [fragment, count] : shared[c]) { // ascending fragment position
            if (count <= 0 || fragment < 0 || static_cast<std::size_t>(fragment) >= oldFragments.size())
                continue;
            ++touches[c];
            if (count > bestCount) {
                bestCount = count;
                best[c] = fragment;
            }
        }
    }
    for (std::size_t c = 0; c < n; ++c)
        components[c].index = static_cast<std::int32_t>(c);
    // The components sharing most atoms with each old fragment, in component order: the first of them
    // matches them all at once (a scan of every later component for each would cost n^2).
    std::vector<std::vector<std::size_t>> byFragment(oldFragments.size());
    for (std::size_t c = 0; c < n; ++c)
        if (best[c] >= 0) byFragment[static_cast<std::size_t>(best[c])].push_back(c);
    for (std::size_t j = 0; j < n; ++j) {
        if (components[j].matched) continue;
        if (best[j] < 0) {
            components[j].matched = true;
            continue;
        }
        const std::int32_t fragment = best[j];
        std::size_t keeper = j;
        std::int32_t keeperCount = -1;
        for (const std::size_t k : byFragment[static_cast<std::size_t>(fragment)]) {
            if (k < j || components[k].matched) continue;
            components[k].oldFragment = oldFragments[static_cast<std::size_t>(fragment)];
            components[k].matched = true;
            const std::int32_t count = sharedCount(k, fragment);
            if (count > keeperCount) {
                keeperCount = count;
                keeper = k;
            }
        }
        components[keeper].keeper = true;
    }
    for (std::size_t c = 0; c < n; ++c)
        if (components[c].oldFragment && !components[c].keeper && touches[c] > 1)
            components[c].oldFragment = nullptr;
}

void ModelGroupHierarchy::RemoveUnmatchedFragments(const std::vector<FragmentComponent>& components) {
    std::set<ModelFragment*> kept;
    for (const FragmentComponent& component : components) {
        if (component.keeper && component.oldFragment) kept.insert(component.oldFragment);
        if (component.newFragment) kept.insert(component.newFragment); // made by this run
    }
    std::vector<ModelFragment*> fragments;
    GetNonSolventFragments(fragments);
    for (ModelFragment* fragment : fragments)
        if (!kept.count(fragment)) DiscardGroup(fragment);
}

void ModelGroupHierarchy::NameComponents(std::vector<FragmentComponent>& components) {
    std::vector<ModelFragment*> kept;
    for (const FragmentComponent& component : components)
        if (component.keeper && component.oldFragment) kept.push_back(component.oldFragment);
    std::int32_t next = NextFragmentNumber(kept);

    // Largest first; equal sizes keep component order (the order of their lowest serial numbers).
    std::stable_sort(
        components.begin(), components.end(),
        [](const FragmentComponent& a, const FragmentComponent& b) { return a.atomCount > b.atomCount; });

    std::map<ModelFragment*, std::int32_t> pieces;
    for (FragmentComponent& component : components) {
        ModelFragment* old = component.oldFragment;
        if (!old) {
            component.label = DecimalText(next);
            if (next < INT32_MAX) ++next;
            component.name = kFragmentWord;
        } else if (component.keeper) {
            component.name = old->GetName();
            component.label = old->GetLabel();
        } else {
            component.name = old->GetName();
            component.label = old->GetLabel() + "." + DecimalText(++pieces[old]);
        }

        const bool waterLike = component.IsWaterLike();
        ModelGroup* target = nullptr;
        if (old) {
            ModelGroup* oldParent = old->GetParent();
            if (oldParent && oldParent != m_main && oldParent != GetSolventGroup(nullptr)) target = oldParent;
        }
        if (!target) target = waterLike ? GetSolventGroup(nullptr) : m_main;

        if (component.keeper && old) {
            if (old->GetParent() != target) MoveObject(old, target);
            component.newFragment = old;
        } else {
            component.newFragment = CreateFragment(component.name, component.label, waterLike);
            // A piece split off a fragment (an alternate location of a chain's residue) keeps its colours.
            if (old) KeepGroupColors(*old, *component.newFragment);
        }
    }
}

void ModelGroupHierarchy::UpdateFragments() {
    if (!m_fragmentsDirty) return;
    if (!m_main) return;
    m_lastPerceptionAppended = false;
    StopAppendBookkeeping();

    std::vector<ModelFragment*> oldFragments;
    GetFragments(oldFragments);
    std::vector<std::int32_t> atomFragment;
    IndexAtomFragments(oldFragments, atomFragment);

    std::vector<std::int32_t> atomComponent;
    const std::int32_t count = FindConnectedComponents(atomComponent, false);
    std::vector<FragmentComponent> components(static_cast<std::size_t>(count));
    SharedCounts shared(static_cast<std::size_t>(count));

    const std::vector<Atom*>& atoms = ModelAtoms(m_model);
    // The count of the last component and fragment met, as neighbouring atoms mostly share both.
    std::int32_t lastComponent = -1, lastFragment = -1;
    std::int32_t* lastCount = nullptr;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const std::int32_t c = atomComponent[i];
        if (c < 0 || !atoms[i]) continue;
        FragmentComponent& component = components[static_cast<std::size_t>(c)];
        ++component.atomCount;
        if (atomFragment[i] >= 0) {
            if (!lastCount || c != lastComponent || atomFragment[i] != lastFragment) {
                lastCount = &shared[static_cast<std::size_t>(c)][atomFragment[i]];
                lastComponent = c;
                lastFragment = atomFragment[i];
            }
            ++*lastCount;
        }
        const std::string& symbol = atoms[i]->GetSymbol();
        const bool oxygen = symbol.size() == 1 && symbol[0] == 'O';
        if (!oxygen && !(symbol.size() == 1 && symbol[0] == 'H')) component.hasOtherElement = true;
        if (oxygen) component.hasOxygen = true;
    }

    MatchComponentsToFragments(shared, oldFragments, components);
    NameComponents(components);

    std::vector<ModelFragment*> fragmentOf(static_cast<std::size_t>(count), nullptr);
    for (const FragmentComponent& component : components)
        if (component.index >= 0 && component.index < count)
            fragmentOf[static_cast<std::size_t>(component.index)] = component.newFragment;

    MirrorMap mirrors;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        Atom* atom = atoms[i];
        const std::int32_t c = atomComponent[i];
        if (!atom || c < 0) continue;
        ModelFragment* target = fragmentOf[static_cast<std::size_t>(c)];
        if (!target) continue;
        ModelFragment* current = atom->GetFragment();
        if (!current) {
            target->AddChild(atom);
        } else if (current != target) {
            ModelGroup* into = MirrorGroupPath(target, atom->GetParent(), current, mirrors);
            target->MoveChild(atom, into);
        }
    }

    // Bonds follow their atoms before empty groups are looked for, as they do inside an open undo command;
    // otherwise a group that held only a bond of moved atoms would be left behind empty.
    UpdateBondParents();

    // Fragments that no component kept leave only now, after their atoms moved out through the mirrored
    // groups, so that residue and chain groups are made again in the fragments that take the atoms.
    RemoveUnmatchedFragments(components);

    for (const FragmentComponent& component : components)
        if (component.newFragment) MergeDuplicateGroups(component.newFragment);

    PruneMainGroup();
    PlaceBackboneGroup();
    m_fragmentsDirty = false;
}

bool ModelGroupHierarchy::AddFragmentsOfAppendedAtoms(const std::vector<Atom*>& appended) {
    if (m_fragmentsDirty || !m_main) return false;
    const std::vector<Atom*>& atoms = ModelAtoms(m_model);
    // Per model slot from the lowest to the highest new atom: -2 for an atom that is not new, else the new
    // atom's component number (-1 until it is reached).
    std::size_t lowest = atoms.size(), highest = 0;
    for (Atom* atom : appended) {
        const std::int32_t index = atom ? atom->GetIndex() : -1;
        if (index < 0 || static_cast<std::size_t>(index) >= atoms.size() ||
            atoms[static_cast<std::size_t>(index)] != atom || atom->GetFragment() || atom->GetParent())
            return false;
        lowest = std::min(lowest, static_cast<std::size_t>(index));
        highest = std::max(highest, static_cast<std::size_t>(index));
    }
    std::vector<std::int32_t> componentOf(appended.empty() ? 0 : highest - lowest + 1, -2);
    for (Atom* atom : appended)
        componentOf[static_cast<std::size_t>(atom->GetIndex()) - lowest] = -1;
    auto numberOf = [&](const Atom* atom) -> std::int32_t* {
        const std::int64_t slot =
            static_cast<std::int64_t>(atom->GetIndex()) - static_cast<std::int64_t>(lowest);
        if (slot < 0 || slot >= static_cast<std::int64_t>(componentOf.size()) ||
            atoms[static_cast<std::size_t>(atom->GetIndex())] != atom ||
            componentOf[static_cast<std::size_t>(slot)] == -2)
            return nullptr;
        return &componentOf[static_cast<std::size_t>(slot)];
    };
    for (Atom* atom : appended)
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            Bond* bond = atom->GetBond(i);
            Atom* neighbour = bond ? bond->GetOtherAtom(atom) : nullptr;
            if (neighbour && !numberOf(neighbour)) return false;
        }

    // Components of the new atoms, numbered in order of their lowest serial numbers as in the whole-model
    // search (the old atoms' components are the old fragments, each kept with its name and label).
    std::vector<Atom*> sorted(appended.begin(), appended.end());
    std::sort(sorted.begin(), sorted.end(), AtomSerialLess);
    const std::int32_t count = NumberComponents(sorted, false, numberOf);
    auto componentNumber = [&](const Atom* atom) { return *numberOf(atom); };
    std::vector<FragmentComponent> components(static_cast<std::size_t>(count));
    for (std::int32_t c = 0; c < count; ++c) {
        components[static_cast<std::size_t>(c)].index = c;
        components[static_cast<std::size_t>(c)].matched = true;
    }
    for (Atom* atom : appended) {
        FragmentComponent& component = components[static_cast<std::size_t>(componentNumber(atom))];
        ++component.atomCount;
        const std::string& symbol = atom->GetSymbol();
        if (symbol != "O" && symbol != "H") component.hasOtherElement = true;
        if (symbol == "O") component.hasOxygen = true;
    }

    std::int32_t next = 1;
    if (m_appendBook.on) {
        const auto& counts = m_appendBook.numberCounts;
        const std::int32_t largest = counts.empty() ? 0 : std::max(0, counts.rbegin()->first);
        next = largest == INT32_MAX ? INT32_MAX : largest + 1;
    } else {
        std::vector<ModelFragment*> old;
        GetFragments(old);
        next = NextFragmentNumber(old);
    }
    // Largest first; equal sizes keep component order.
    std::vector<FragmentComponent*> order;
    for (FragmentComponent& component : components)
        order.push_back(&component);
    std::stable_sort(order.begin(), order.end(), [](const FragmentComponent* a, const FragmentComponent* b) {
        return a->atomCount > b->atomCount;
    });
    for (FragmentComponent* component : order) {
        component->label = DecimalText(next);
        if (next < INT32_MAX) ++next;
        component->name = kFragmentWord;
        component->newFragment = CreateFragment(component->name, component->label, component->IsWaterLike());
    }
    std::vector<Atom*> inModelOrder(appended.begin(), appended.end());
    std::sort(inModelOrder.begin(), inModelOrder.end(),
              [](const Atom* a, const Atom* b) { return a->GetIndex() < b->GetIndex(); });
    for (Atom* atom : inModelOrder)
        components[static_cast<std::size_t>(componentNumber(atom))].newFragment->AddChild(atom);
    for (Atom* atom : inModelOrder)
        atom->RefileBondParents();
    for (FragmentComponent* component : order)
        MergeDuplicateGroups(component->newFragment);

    // Since the last perception only main's own children can have been left empty (a reader moves whole
    // fragments out of them): those go, as the whole-model pruning would take them, in address order. With
    // the bookkeeping on, only the groups it noted can be such children.
    if (m_appendBook.on) {
        const std::vector<ModelGroup*> noted(m_appendBook.maybeEmpty.begin(), m_appendBook.maybeEmpty.end());
        m_appendBook.maybeEmpty.clear();
        for (ModelGroup* group : noted) // a member of main is alive, whatever became of the others
            if (m_main->HasChild(group) && group->GetChildSet().empty()) DiscardGroup(group);
    } else {
        const ModelGroup::ChildList children(m_main->GetChildren());
        for (ModelObject* child : children) {
            auto* childGroup = AsGroup(child);
            if (childGroup && childGroup->GetChildSet().empty()) DiscardGroup(childGroup);
        }
    }
    if (m_topBackbone && m_topBackbone->GetParent() == m_parking) {
        std::vector<ModelObject*> found;
        const IsBackboneGroupF isBackbone;
        for (FragmentComponent* component : order) {
            component->newFragment->CollectMatching(found, isBackbone, false, true);
            if (!found.empty()) break;
        }
        if (!found.empty()) MoveObject(m_topBackbone, m_root);
    }
    m_lastPerceptionAppended = true;
    if (!m_appendBook.on) StartAppendBookkeeping();
    m_appendBook.maybeEmpty.clear();
    return true;
}

// ---- what appending perceptions know without a walk ------------------------------------------------

void ModelGroupHierarchy::StartAppendBookkeeping() {
    StopAppendBookkeeping();
    StartCounting(m_appendBook);
}

void ModelGroupHierarchy::StartCounting(FragmentNumbers& book) {
    book.fragmentNumbers.clear();
    book.numberCounts.clear();
    book.on = false;
    if (!m_main) return;
    std::vector<ModelFragment*> fragments;
    GetFragments(fragments);
    for (const ModelFragment* fragment : fragments)
        CountFragment(book, fragment, fragment->GetNumber(), true);
    book.on = true;
}

void ModelGroupHierarchy::StopAppendBookkeeping() {
    m_appendBook.on = false;
    m_appendBook.fragmentNumbers.clear();
    m_appendBook.numberCounts.clear();
    m_appendBook.maybeEmpty.clear();
}

void ModelGroupHierarchy::CountFragment(FragmentNumbers& book, const ModelGroup* fragment,
                                        std::int32_t number, bool add) {
    auto& numbers = book.fragmentNumbers;
    auto& counts = book.numberCounts;
    if (add) {
        if (!numbers.emplace(fragment, number).second) return;
        ++counts[number];
        return;
    }
    const auto found = numbers.find(fragment);
    if (found == numbers.end()) return;
    const auto count = counts.find(found->second);
    if (count != counts.end() && --count->second <= 0) counts.erase(count);
    numbers.erase(found);
}

bool ModelGroupHierarchy::ListsFragments(const ModelGroup* group) const {
    for (; group; group = group->GetParent()) {
        if (group == m_main) return true;
        if (dynamic_cast<const ModelFragment*>(group)) return false;
    }
    return false;
}

bool ModelGroupHierarchy::MayCarryFragments(const ModelGroup* group, bool entering) const {
    if (entering ? dynamic_cast<const ModelFragment*>(group) != nullptr
                 : m_appendBook.fragmentNumbers.count(group) || m_createNumbers.fragmentNumbers.count(group))
        return true;
    for (ModelObject* child : group->GetChildSet())
        if (AsGroup(child)) return true;
    return false;
}

void ModelGroupHierarchy::CountFragmentsBelow(FragmentNumbers& book, ModelGroup* top, bool add) {
    // A fragment already counted is known by its address, so that a group leaving from its destructor is
    // not asked for its type; other groups are asked. No fragment is entered.
    std::vector<ModelGroup*> work{top};
    while (!work.empty()) {
        ModelGroup* group = work.back();
        work.pop_back();
        if (book.fragmentNumbers.count(group)) {
            if (!add) CountFragment(book, group, group->GetNumber(), false);
            continue;
        }
        if ((add || group != top) && dynamic_cast<ModelFragment*>(group)) {
            if (add) CountFragment(book, group, group->GetNumber(), true);
            continue;
        }
        for (ModelObject* child : group->GetChildSet())
            if (ModelGroup* childGroup = AsGroup(child)) work.push_back(childGroup);
    }
}

void ModelGroupHierarchy::NoteChildInserted(ModelGroup* parent, ModelObject* object) {
    ModelGroup* group = AsGroup(object);
    if (!group) return;
    if (parent == m_main && group->GetName() == "Solvent") m_mainSolvent = nullptr;
    for (FragmentNumbers* book : {static_cast<FragmentNumbers*>(&m_appendBook), &m_createNumbers})
        if (book->on && MayCarryFragments(group, true) && ListsFragments(parent))
            CountFragmentsBelow(*book, group, true);
    if (m_appendBook.on && parent == m_main && group->GetChildSet().empty())
        m_appendBook.maybeEmpty.insert(group);
}

void ModelGroupHierarchy::NoteChildErased(ModelGroup* parent, ModelObject* object) {
    if (parent == m_main && object == m_mainSolvent) m_mainSolvent = nullptr;
    if (!m_appendBook.on && !m_createNumbers.on) return;
    if (m_appendBook.on && parent->GetParent() == m_main && parent->GetChildSet().empty())
        m_appendBook.maybeEmpty.insert(parent);
    // ListsFragments walks up to the top: a group that brings no fragment along (a new group, most often)
    // is left out before that, or a deep tree would pay for the walk at every level.
    if (ModelGroup* group = AsGroup(object);
        group && MayCarryFragments(group, false) && ListsFragments(parent))
        for (FragmentNumbers* book : {static_cast<FragmentNumbers*>(&m_appendBook), &m_createNumbers})
            if (book->on) CountFragmentsBelow(*book, group, false);
}

void ModelGroupHierarchy::NoteLabelChanged(const ModelGroup* group, std::int32_t oldNumber) {
    if (group->GetNumber() == oldNumber) return;
    for (FragmentNumbers* book : {static_cast<FragmentNumbers*>(&m_appendBook), &m_createNumbers}) {
        if (!book->on || !book->fragmentNumbers.count(group)) continue;
        CountFragment(*book, group, oldNumber, false);
        CountFragment(*book, group, group->GetNumber(), true);
    }
}

void ModelGroupHierarchy::NoteNameChanged(const ModelGroup* group) {
    if (group->GetParent() == m_main) m_mainSolvent = nullptr;
}

void ModelGroupHierarchy::NoteGroupOverwritten() {
    StopAppendBookkeeping();
    m_createNumbers = FragmentNumbers();
    m_mainSolvent = nullptr;
}

// ---- molecules of multi-molecule files -------------------------------------------------------------

void ModelGroupHierarchy::GroupFragmentsByMolecule(const ModelFileRecord& record, std::int32_t firstAtomIndex,
                                                   std::int32_t /*ignored*/) {
    const std::vector<std::string>& names = record.moleculeNames;
    if (names.empty() || (names.size() == 1 && names[0].empty())) return;
    if (!m_main) return;

    const std::vector<Atom*>& atoms = ModelAtoms(m_model);
    std::vector<std::vector<ModelFragment*>> perMolecule(names.size());
    std::set<ModelFragment*> listed;
    std::set<ModelGroup*> emptiedChains;
    for (std::size_t k = 0; k < record.atomMolecules.size(); ++k) {
        const std::int64_t index = static_cast<std::int64_t>(firstAtomIndex) + static_cast<std::int64_t>(k);
        if (index < 0 || index >= static_cast<std::int64_t>(atoms.size())) break;
        const std::int32_t molecule = record.atomMolecules[k];
        if (molecule < 0 || static_cast<std::size_t>(molecule) >= names.size()) continue;
        Atom* atom = atoms[static_cast<std::size_t>(index)];
        ModelFragment* fragment = atom ? atom->GetFragment() : nullptr;
        if (fragment && listed.insert(fragment).second)
            perMolecule[static_cast<std::size_t>(molecule)].push_back(fragment);
    }

    for (std::size_t b = 0; b < names.size(); ++b) {
        const std::size_t number = b + 1;
        std::string label = "M";
        if (number < 10)
            label += "00";
        else if (number < 100)
            label += "0";
        label += std::to_string(number);

        std::vector<ModelFragment*>& fragments = perMolecule[b];
        if (fragments.size() == 1 && !record.moleculesAreModels) {
            fragments[0]->SetName(names[b]);
            fragments[0]->SetLabel(label);
            fragments[0]->SetMoleculeFlag(true);
        } else if (!fragments.empty()) {
            auto* group = new ModelGroup(this, m_main, names[b], label, nullptr);
            m_main->AddChild(group);
            // The molecule's copy of each chain group its fragments were read in, by chain and by where it
            // stands.
            std::map<std::pair<const ModelGroup*, ModelGroup*>, ModelGroup*> chainCopies;
            for (std::size_t k = 0; k < fragments.size(); ++k) {
                ModelFragment* fragment = fragments[k];
                fragment->SetName(kFragmentWord);
                fragment->SetLabel(std::to_string(k + 1));
                ModelGroup* target = fragment->IsSolvent() ? GetSolventGroup(group) : group;
                ModelGroup* chain = fragment->GetParent();
                if (chain && chain->GetName() == "Chain") {
                    ModelGroup*& copy = chainCopies[{chain, target}];
                    if (!copy) {
                        copy = new ModelGroup(this, target, "Chain", chain->GetLabel(), nullptr);
                        const ModelDisplayProperties& from = chain->GetOwnDisplayProperties();
                        ModelDisplayProperties& to = copy->GetOwnDisplayProperties();
                        to.color = from.color;
                        to.defaultColor = from.defaultColor;
                        to.NotifyOwner();
                        target->AddChild(copy);
                    }
                    emptiedChains.insert(chain);
                    target = copy;
                }
                MoveObject(fragment, target);
            }
            group->SetMoleculeFlag(true);
        }
    }

    // The chain groups the molecules were taken out of, then solvent groups left empty.
    for (ModelGroup* chain : emptiedChains)
        if (chain->GetChildSet().empty()) DiscardGroup(chain);
    const ModelGroup::ChildList children(m_main->GetChildren());
    for (ModelObject* child : children) {
        auto* childGroup = AsGroup(child);
        if (childGroup && childGroup->GetName() == "Solvent" && childGroup->GetChildSet().empty())
            DiscardGroup(childGroup);
    }
}
