// A named node of the model's group tree: atoms, bonds and other groups as children, a name and a label
// (with the label's leading number and the full name "name label"), a display record its members inherit,
// the named values read from files and the pass-through and molecule flags.
//
// Membership changes go through the owning ModelGroupHierarchy (AddChild, RemoveChild, MoveChild), which
// records undo and keeps bond placement current; InsertChild and EraseChild are the low-level steps that
// only the hierarchy and the undo actions use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/display/ModelDisplayProperties.h"
#include "model/objects/FixedSizePool.h"
#include "model/objects/ModelChildSet.h"
#include "model/objects/ModelObject.h"
#include "model/objects/NameValueCollection.h"

class BioChain;
class ModelGroupHierarchy;

class ModelGroup : public ModelObject {
public:
    using ChildSet = ModelChildSet; // by address
    using ChildList = std::vector<ModelObject*>;
    using ChainStash = std::vector<BioChain*>;

    // The parent pointer is only stored: the group is not yet a member of the parent.
    ModelGroup(ModelGroupHierarchy* hierarchy, ModelGroup* parent, const std::string& name,
               const std::string& label, ModelGroup* sourceGroup = nullptr);
    // As CopyFrom onto a fresh group: empty named values, empty stash, copy marker clear.
    ModelGroup(const ModelGroup& other);
    ModelGroup& operator=(const ModelGroup&) = delete;
    // Unless the copy marker is set: dismantles the group and deletes the chain stash records.
    ~ModelGroup() override;

    // --- ModelObject ---
    void SetParent(ModelGroup* parent) override { m_parent = parent; }
    ModelGroup* GetParent() const override { return m_parent; }
    bool CanHaveChildren() const override { return true; }
    // The source group's record when a source group is set, else the own record.
    ModelDisplayProperties& GetDisplayProperties() override;
    int Accept(ModelObjectVisitor& visitor) override;

    // --- own slots, in slot order ---
    // Copies hierarchy, parent, child set (pointers), name, label, number, full name, pass-through,
    // molecule flag, display properties and source group; empties the child list and the chain stash
    // (records not deleted) and clears the stash flag. Named values are not copied.
    virtual ModelGroup& CopyFrom(const ModelGroup& group);
    virtual void SetName(const std::string& name);
    virtual const std::string& GetName() const { return m_name; }
    // Sets the label, rebuilds the full name and reads the number from the label.
    virtual void SetLabel(const std::string& label);
    virtual const std::string& GetLabel() const { return m_label; }
    virtual std::int32_t GetNumber() const { return m_number; }
    virtual const std::string& GetFullName() const { return m_fullName; }
    virtual void SetPassThrough(bool passThrough) { m_passThrough = passThrough; }
    virtual bool GetPassThrough() const { return m_passThrough; }
    virtual const ChildSet& GetChildSet() const { return m_childSet; }
    // The cached child list, built from the child set (address order) when empty.
    virtual const ChildList& GetChildren() const;
    // The first child in GetChildren' order that passes `test`, or null, without building the list.
    template <class Test> ModelObject* FindChild(Test&& test) const {
        if (!m_childList.empty()) {
            for (ModelObject* child : m_childList)
                if (test(child)) return child;
            return nullptr;
        }
        for (ModelObject* child : m_childSet)
            if (test(child)) return child;
        return nullptr;
    }
    // Appends to `out` (never cleared): this group when it passes (and stops there unless `descend`),
    // then the matching objects below it in address order. With `stop`, the outermost call returns after
    // the first child that left the output non-empty.
    virtual void CollectMatching(std::vector<ModelObject*>& out, const FilterTemplate<ModelObject>& predicate,
                                 bool descend, bool stop);
    // Appends the members, looking through pass-through child groups.
    virtual void CollectMembers(std::vector<ModelObject*>& out);
    // Calls `visit` with each member in CollectMembers' order, without a list. `visit` must not change the
    // tree.
    template <class Visit> void ForEachMember(Visit&& visit) const;
    // Through the hierarchy (with undo).
    virtual void AddChild(ModelObject* object);
    virtual void RemoveChild(ModelObject* object);
    // Moves the object from its current parent to `newParent`; this group plays no part.
    virtual void MoveChild(ModelObject* object, ModelGroup* newParent);
    // Low level: into the child set (and the built list), then the object's parent becomes this group.
    virtual void InsertChild(ModelObject* object);
    // Low level: out of the child set, the list emptied, then the object's parent becomes null.
    virtual void EraseChild(ModelObject* object);
    // Low level, for a tree that is being torn down: drops from the child set, at once, every member whose
    // parent is no longer this group (their parents were already cleared), and empties the list.
    void EraseChildrenThatLeft();
    // Leaves the parent, then removes every child, deleting the child groups. Atoms and bonds are only
    // detached. Does nothing on a state copy (copy marker set).
    virtual void Dismantle();

    // --- fields without slots ---
    ModelGroupHierarchy* GetHierarchy() const { return m_hierarchy; }
    ModelGroup* GetSourceGroup() const { return m_sourceGroup; }
    void SetSourceGroup(ModelGroup* source) { m_sourceGroup = source; }
    bool GetMoleculeFlag() const { return m_moleculeFlag; }
    void SetMoleculeFlag(bool flag) { m_moleculeFlag = flag; }
    ModelDisplayProperties& GetOwnDisplayProperties() { return m_displayProperties; }
    NameValueCollection& GetValues() { return m_values; }
    const NameValueCollection& GetValues() const { return m_values; }
    // Biopolymer chain records held while the group is out of the model through undo (owned).
    ChainStash& GetChainStash() { return m_chainStash; }
    bool GetStashFlag() const { return m_stashFlag; }
    void SetStashFlag(bool flag) { m_stashFlag = flag; }
    bool HasChild(const ModelObject* object) const { return m_childSet.Contains(object); }

    VERANTH_POOLED_ALLOCATOR()

protected:
    void RebuildFullName();
    // Dismantle with recording suspended (destructors of groups and fragments).
    void DismantleForDestruction();
    void DeleteChainStash();

private:
    ChainStash m_chainStash;
    bool m_stashFlag = false;
    NameValueCollection m_values;
    ModelGroupHierarchy* m_hierarchy;
    ModelGroup* m_parent;
    ChildSet m_childSet;
    mutable ChildList m_childList;
    std::string m_name;
    std::string m_label;
    std::int32_t m_number = 0;
    std::string m_fullName;
    bool m_passThrough = false;
    ModelDisplayProperties m_displayProperties;
    ModelGroup* m_sourceGroup;
    bool m_moleculeFlag = false;
};
VERANTH_DECLARE_CLASS_POOL(ModelGroup)

// The group of the model, of a file of several models, that is the group or holds it: a "SubModel" group of
// the macromolecule import or a "Model <number>" group of a record reader; null in a file of one model.
const ModelGroup* FindFileModelGroup(const ModelGroup* group);

// A label's number as a formatted integer extraction reads it: leading white space, optional sign, decimal
// digits up to the first other character; 0 when no integer can be read. Values beyond 32 bits saturate.
std::int32_t ReadLabelNumber(const std::string& label);

// The object as a group (a fragment too), or null when it is none; by the object's tree kind.
inline ModelGroup* AsGroup(ModelObject* object) {
    return object && object->GetTreeKind() >= ModelObject::kGroupObject ? static_cast<ModelGroup*>(object)
                                                                        : nullptr;
}
inline const ModelGroup* AsGroup(const ModelObject* object) {
    return object && object->GetTreeKind() >= ModelObject::kGroupObject
               ? static_cast<const ModelGroup*>(object)
               : nullptr;
}

template <class Visit> void ModelGroup::ForEachMember(Visit&& visit) const {
    // Depth first into pass-through groups; the first levels of the stack lie in place (a residue's backbone
    // group is one), deeper ones take memory.
    struct Frame {
        const ModelGroup* group;
        ChildSet::const_iterator next;
    };
    constexpr std::size_t kInPlace = 4;
    Frame inPlace[kInPlace];
    std::vector<Frame> deeper;
    std::size_t depth = 0;
    Frame frame{this, m_childSet.begin()};
    for (;;) {
        if (frame.next == frame.group->m_childSet.end()) {
            if (depth == 0) return;
            if (--depth < kInPlace) {
                frame = inPlace[depth];
            } else {
                frame = deeper.back();
                deeper.pop_back();
            }
            continue;
        }
        ModelObject* child = *frame.next;
        ++frame.next;
        const ModelGroup* childGroup = AsGroup(child);
        if (childGroup && childGroup->GetPassThrough()) {
            if (depth < kInPlace)
                inPlace[depth] = frame;
            else
                deeper.push_back(frame);
            ++depth;
            frame = Frame{childGroup, childGroup->m_childSet.begin()};
        } else {
            visit(child);
        }
    }
}
