/*
 * Implements a node of the model tree: a group's name and label, its set of children and its
 * removal from the tree. AddChild, RemoveChild and MoveChild only forward to the hierarchy and do
 * nothing without one, while InsertChild and EraseChild change the set and the child's parent
 * pointer and then notify the hierarchy. The address-ordered set is the truth about membership;
 * the child list is a cache of it. Dismantling detaches the group from its parent first and then
 * its children, and a group with the copy marker skips it because it owns none of them.
 */
#include "model/objects/ModelGroup.h"

#include <cctype>
#include <climits>
#include <string_view>

#include "model/groups/BioChain.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelFragment.h"

VERANTH_DEFINE_POOLED_ALLOCATOR(ModelGroup)
VERANTH_DEFINE_POOLED_ALLOCATOR(ModelFragment)

namespace {
// One pool serves the child sets of all groups. Its first block takes 1024 slots of 128 bytes,
// 131072 bytes in all.
FixedSizePool<kChildStorageBytes>& ChildStoragePool() {
    static FixedSizePool<kChildStorageBytes> pool(1024);
    return pool;
}
} // namespace

void* TakeChildStorage() {
    return ChildStoragePool().Allocate();
}

void GiveBackChildStorage(void* block) {
    if (block) ChildStoragePool().Release(block);
}

// The search starts at the group itself, so the nearest match wins; null gives null. The space in
// the prefix matters: "Model 2" matches, "Model" and "Models" do not.
const ModelGroup* FindFileModelGroup(const ModelGroup* group) {
    for (; group; group = group->GetParent()) {
        const std::string_view name = group->GetName();
        if (name == std::string_view("SubModel") || name.starts_with(std::string_view("Model ")))
            return group;
    }
    return nullptr;
}

// Reads a leading integer and ignores what follows it: " -12A" gives -12, while "A12" and "" give
// 0. Values out of range are clamped, so "3000000000" gives INT32_MAX.
std::int32_t ReadLabelNumber(const std::string& label) {
    std::size_t i = 0;
    while (i < label.size() && std::isspace(static_cast<unsigned char>(label[i])))
        ++i;
    bool negative = false;
    if (i < label.size() && (label[i] == '+' || label[i] == '-')) {
        negative = label[i] == '-';
        ++i;
    }
    if (i >= label.size() || !std::isdigit(static_cast<unsigned char>(label[i]))) return 0;
    std::int64_t magnitude = 0;
    bool overflow = false;
    for (; i < label.size() && std::isdigit(static_cast<unsigned char>(label[i])); ++i) {
        if (!overflow) {
            magnitude = magnitude * 10 + (label[i] - '0');
            // The bound is one above INT32_MAX because INT32_MIN has that magnitude. Once it is
            // passed, further digits are skipped without being added, so a label of any length
            // cannot overflow the 64-bit sum.
            if (magnitude > static_cast<std::int64_t>(INT32_MAX) + 1) overflow = true;
        }
    }
    if (negative) {
        if (overflow || magnitude > static_cast<std::int64_t>(INT32_MAX) + 1) return INT32_MIN;
        return static_cast<std::int32_t>(-magnitude);
    }
    if (overflow || magnitude > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(magnitude);
}

ModelGroup::ModelGroup(ModelGroupHierarchy* hierarchy, ModelGroup* parent, const std::string& name,
                       const std::string& label, ModelGroup* sourceGroup)
    : m_hierarchy(hierarchy), m_parent(parent), m_name(name), m_label(label), m_displayProperties(this),
      m_sourceGroup(sourceGroup) {
    m_treeKind = kGroupObject;
    RebuildFullName();
    m_number = ReadLabelNumber(m_label);
}

// CopyFrom replaces the null parent and source group set here with those of the other group. The
// display record is first built with this group as its owner.
ModelGroup::ModelGroup(const ModelGroup& other)
    : ModelObject(other), m_hierarchy(other.m_hierarchy), m_parent(nullptr), m_displayProperties(this),
      m_sourceGroup(nullptr) {
    m_treeKind = kGroupObject;
    CopyFrom(other);
}

ModelGroup::~ModelGroup() {
    if (!m_copyMarker) {
        // Does nothing for a group with neither parent nor children, such as a fragment already
        // emptied by its own destructor.
        DismantleForDestruction();
        DeleteChainStash();
    }
}

void ModelGroup::DeleteChainStash() {
    for (BioChain* chain : m_chainStash)
        delete chain;
    m_chainStash.clear();
}

void ModelGroup::DismantleForDestruction() {
    if (m_copyMarker || (!m_parent && m_childSet.empty())) return;
    // A group that is going away must not be handed to an undo action, nor its child groups, which are
    // deleted here: the removals of a tear-down record nothing.
    if (m_hierarchy) {
        ModelGroupHierarchy::TearDownScope scope(*m_hierarchy);
        Dismantle();
    } else {
        Dismantle();
    }
}

ModelGroup& ModelGroup::CopyFrom(const ModelGroup& group) {
    // Without this return, a self-copy would clear the chain stash below and lose its records
    // undeleted.
    if (&group == this) return *this;
    m_hierarchy = group.m_hierarchy;
    m_parent = group.m_parent;
    // Copies pointers only: the children still name their former parent, and the parent's own set
    // does not gain this group.
    m_childSet = group.m_childSet;
    m_name = group.m_name;
    m_label = group.m_label;
    m_number = group.m_number;
    m_fullName = group.m_fullName;
    m_passThrough = group.m_passThrough;
    m_moleculeFlag = group.m_moleculeFlag;
    m_displayProperties = group.m_displayProperties;
    m_sourceGroup = group.m_sourceGroup;
    m_childList.clear();
    m_chainStash.clear(); // the records are not this group's to delete
    m_stashFlag = false;
    if (m_hierarchy) m_hierarchy->NoteGroupOverwritten();
    return *this;
}

ModelDisplayProperties& ModelGroup::GetDisplayProperties() {
    return m_sourceGroup ? m_sourceGroup->GetDisplayProperties() : m_displayProperties;
}

int ModelGroup::Accept(ModelObjectVisitor& visitor) {
    return visitor.VisitGroup(*this);
}

void ModelGroup::RebuildFullName() {
    // The space is added even when the label is empty, so "ALA" with no label becomes "ALA ".
    m_fullName = m_name + " " + m_label;
}

void ModelGroup::SetName(const std::string& name) {
    m_name = name;
    RebuildFullName();
    if (m_hierarchy) m_hierarchy->NoteNameChanged(this);
}

void ModelGroup::SetLabel(const std::string& label) {
    // Saved before the label changes, since the hierarchy is told the old number after the group
    // already carries the new one.
    const std::int32_t oldNumber = m_number;
    m_label = label;
    RebuildFullName();
    m_number = ReadLabelNumber(m_label);
    if (m_hierarchy) m_hierarchy->NoteLabelChanged(this, oldNumber);
}

// An empty list beside a non-empty set means the cache is stale and is rebuilt in address order.
// The returned reference changes with the next insertion or removal, so callers that alter the
// group while walking need a copy.
const ModelGroup::ChildList& ModelGroup::GetChildren() const {
    if (m_childList.empty() && !m_childSet.empty()) m_childList.assign(m_childSet.begin(), m_childSet.end());
    return m_childList;
}

namespace {

// Pre-order walk of a nested group for CollectMatching, iterative so that deep trees cannot exhaust the
// stack. Nested walks never stop early.
void CollectNested(ModelGroup* group, std::vector<ModelObject*>& out,
                   const FilterTemplate<ModelObject>& predicate, bool descend) {
    struct Frame {
        const ModelGroup* group;
        ModelGroup::ChildSet::const_iterator next;
    };
    std::vector<Frame> stack;
    auto enter = [&](ModelGroup* g) {
        // A matching group is reported before its contents; without descend, its whole subtree is
        // then skipped.
        if (predicate.Test(g)) {
            out.push_back(g);
            if (!descend) return;
        }
        stack.push_back(Frame{g, g->GetChildSet().begin()});
    };
    enter(group);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.group->GetChildSet().end()) {
            stack.pop_back();
            continue;
        }
        ModelObject* child = *frame.next;
        // Advanced before enter is called, because pushing a frame may move the stack and leave
        // the reference dangling.
        ++frame.next;
        if (auto* childGroup = AsGroup(child))
            enter(childGroup); // may invalidate `frame`; not used again this round
        else if (predicate.Test(child))
            out.push_back(child);
    }
}

} // namespace

void ModelGroup::CollectMatching(std::vector<ModelObject*>& out, const FilterTemplate<ModelObject>& predicate,
                                 bool descend, bool stop) {
    if (predicate.Test(this)) {
        out.push_back(this);
        if (!descend) return;
    }
    for (ModelObject* child : m_childSet) {
        if (auto* childGroup = AsGroup(child))
            CollectNested(childGroup, out, predicate, descend);
        else if (predicate.Test(child))
            out.push_back(child);
        // Tested after a whole child subtree, so several matches may come back. Entries already in
        // the vector on the call count too, and end the walk after the first child.
        if (stop && !out.empty()) return;
    }
}

void ModelGroup::CollectMembers(std::vector<ModelObject*>& out) {
    out.reserve(out.size() + m_childSet.size());
    ForEachMember([&out](ModelObject* member) { out.push_back(member); });
}

void ModelGroup::AddChild(ModelObject* object) {
    if (m_hierarchy) m_hierarchy->AddObject(object, this);
}

void ModelGroup::RemoveChild(ModelObject* object) {
    if (m_hierarchy) m_hierarchy->RemoveObject(object, this);
}

void ModelGroup::MoveChild(ModelObject* object, ModelGroup* newParent) {
    if (m_hierarchy) m_hierarchy->MoveObject(object, newParent);
}

void ModelGroup::InsertChild(ModelObject* object) {
    if (!object) return;
    const bool inserted = m_childSet.Insert(object);
    // An empty cache stays empty: pushing one object onto it would make a partial list pass for a
    // complete one. A filled cache gets the newcomer at its end, so its order may differ from the
    // set's.
    if (inserted && !m_childList.empty()) m_childList.push_back(object);
    object->SetParent(this);
    if (inserted && m_hierarchy) m_hierarchy->NoteChildInserted(this, object);
}

void ModelGroup::EraseChild(ModelObject* object) {
    if (!object) return;
    const bool erased = m_childSet.Erase(object);
    m_childList.clear();
    // The parent is cleared even when the object was not in this set. A move must therefore erase
    // from the old group before inserting into the new one, or the new parent is lost.
    object->SetParent(nullptr);
    if (erased && m_hierarchy) m_hierarchy->NoteChildErased(this, object);
}

// Drops in one pass the children whose parent pointer already names another group or none. It
// leaves those pointers alone and sends the hierarchy no notice.
void ModelGroup::EraseChildrenThatLeft() {
    m_childList.clear();
    m_childSet.EraseIf([this](const ModelObject* child) { return child->GetParent() != this; });
}

void ModelGroup::Dismantle() {
    // A state copy only repeats the pointers of a live group: its members are not its own.
    if (m_copyMarker) return;
    if (!m_parent && m_childSet.empty()) return;
    if (!m_hierarchy) {
        // Without a hierarchy there is nobody to record anything: detach directly.
        // Detach the whole subtree first, so that deleting the groups recurses no further.
        if (m_parent) m_parent->EraseChild(this);
        std::vector<ModelGroup*> groups;
        std::vector<ModelGroup*> work{this};
        while (!work.empty()) {
            ModelGroup* group = work.back();
            work.pop_back();
            // A copy, because EraseChild clears the very list that GetChildren returns.
            const ChildList children(group->GetChildren());
            for (ModelObject* child : children) {
                group->EraseChild(child);
                if (auto* childGroup = AsGroup(child)) {
                    work.push_back(childGroup);
                    groups.push_back(childGroup);
                }
            }
        }
        // By now these groups have no parent and no children, so their destructors find nothing to
        // dismantle. Other objects, such as atoms, are only detached, not deleted.
        for (ModelGroup* group : groups)
            delete group;
        return;
    }
    ModelGroupHierarchy* hierarchy = m_hierarchy;
    if (m_parent) m_parent->RemoveChild(this);
    // Copied for the same reason as above: removals change the cached list during the loop.
    const ChildList children(GetChildren());
    for (ModelObject* child : children) {
        auto* childGroup = AsGroup(child);
        // A child group that no undo action takes is kept by the hierarchy until it goes (it may still be
        // pointed at by others); one that an action takes belongs to the action.
        const bool recorded = childGroup && hierarchy->IsRecordingUndo();
        RemoveChild(child);
        // The parent test limits retirement to a group that the removal really left without a
        // parent.
        if (childGroup && !recorded && !childGroup->GetParent()) hierarchy->Retire(childGroup);
    }
}
