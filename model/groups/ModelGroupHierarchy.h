// The tree of groups and fragments that every viewable model owns: root > main > fragments, chains,
// residues, the "Solvent" group; a parking group for the top "Backbone" group. It is the single door for
// membership changes (add, remove, move, with undo), keeps the atoms' bond placement current, perceives the
// fragments from the bonds and answers the queries that the rest of the system asks of the tree.
//
// Replacing or destroying a hierarchy discards the model's undo history first: the stored actions point at
// this hierarchy's groups.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/objects/ModelObject.h"
#include "model/undo/UndoRedoSystem.h"

class Atom;
class ModelGroup;
class ModelFragment;
class ViewableModel;
struct ModelFileRecord;
struct ModelFileResidue;

// Work record of one connected component during fragment perception.
struct FragmentComponent {
    bool matched = false;
    std::int32_t atomCount = 0;
    bool hasOtherElement = false; // some atom is neither "O" nor "H"
    bool hasOxygen = false;
    std::int32_t index = -1; // component number before sorting
    ModelFragment* oldFragment = nullptr;
    ModelFragment* newFragment = nullptr;
    bool keeper = false; // keeps the old fragment object itself
    std::string name;
    std::string label;

    // Fewer than 4 atoms, has oxygen, nothing but oxygen and hydrogen.
    bool IsWaterLike() const { return atomCount < 4 && hasOxygen && !hasOtherElement; }
};

class ModelGroupHierarchy {
public:
    // Name of every fragment made without a name and of new fragments made by perception.
    static constexpr const char* kFragmentWord = "Fragment";
    // Deepest nesting that recursive walks over the tree may follow; deeper subtrees (only from damaged
    // files) are not visited further. The hierarchy's own walks are iterative and need no cap.
    static constexpr int kMaxDepth = 4096;

    // Per component: old fragment position -> atoms shared (only the fragments it touches).
    using SharedCounts = std::vector<std::map<std::int32_t, std::int32_t>>;
    // (old group, new fragment) -> the group made for that pair.
    using MirrorMap = std::map<std::pair<ModelGroup*, ModelFragment*>, ModelGroup*>;

    // Makes the root ("Root") and parking ("Unused") groups; fragments dirty, number floor 0, counter -1.
    explicit ModelGroupHierarchy(ViewableModel* model);
    ModelGroupHierarchy(const ModelGroupHierarchy&) = delete;
    ModelGroupHierarchy& operator=(const ModelGroupHierarchy&) = delete;

    // --- virtual slots, in slot order ---
    // Discards the model's undo history, then deletes the root and the parking group with their subtrees.
    virtual ~ModelGroupHierarchy();
    // Root pass-through; main ("Main", pass-through) under the root; top "Backbone" under the parking group.
    virtual void Initialize();
    // Makes a detached object a child of the parent, with undo.
    virtual void AddObject(ModelObject* object, ModelGroup* parent);
    // Takes the object (a group with all its contents, leaf first) out of the parent, with undo. The object
    // is not deleted: it belongs to the undo action, or without one to the caller. Groups nested inside a
    // removed group that no undo action took are kept by the hierarchy and deleted with it.
    virtual void RemoveObject(ModelObject* object, ModelGroup* parent);
    // Moves the object from its current parent to the new parent, with undo; nothing when they are equal.
    virtual void MoveObject(ModelObject* object, ModelGroup* newParent);
    // A fragment under main (or under main's "Solvent" group); empty name: the fragment word; empty label:
    // the next fragment number.
    virtual ModelFragment* CreateFragment(const std::string& name, const std::string& label, bool solvent);
    virtual ModelGroup* GetRoot() const { return m_root; }
    // Fragments under main; 0 without main.
    virtual std::int32_t CountFragments();
    // Replaces the list's contents with the fragments under main (pre-order, child-list order).
    virtual void GetFragments(std::vector<ModelFragment*>& out);
    virtual ModelFragment* GetFirstNonSolventFragment();
    virtual void MarkFragmentsDirty() { m_fragmentsDirty = true; }
    virtual bool AreFragmentsDirty() const { return m_fragmentsDirty; }
    // Fragment perception when the dirty flag is set.
    virtual void UpdateFragments();
    virtual void BuildResidueGroups(const std::vector<ModelFileResidue>& residues);
    // Names the fragments of a multi-molecule file after its molecules. The third argument is ignored.
    // When the molecules are models, each model's fragments go into its group within chain groups of their
    // own chains' labels and colours.
    virtual void GroupFragmentsByMolecule(const ModelFileRecord& record, std::int32_t firstAtomIndex,
                                          std::int32_t ignored);
    virtual std::int32_t NextGroupNumber();
    virtual ModelGroup* GetBackboneGroup() const { return m_topBackbone; }
    virtual ModelGroup* GetMainGroup() const { return m_main; }
    // The child named "Solvent" of the group (of main when null), made when missing.
    virtual ModelGroup* GetSolventGroup(ModelGroup* group);
    virtual void GetNonSolventFragments(std::vector<ModelFragment*>& out);
    virtual void GetSolventFragments(std::vector<ModelFragment*>& out);
    virtual const std::vector<ModelGroup*>& GetResidueGroups(ModelGroup* group);
    virtual const std::vector<ModelObject*>& GetBackboneAtoms(ModelGroup* group);
    virtual ModelGroup* FindGroup(const std::string& name, const std::string& label);
    virtual bool HasChainGroups();
    virtual std::string NextChainLabel();
    // Sets the pass-through flag of every solvent fragment, with undo.
    virtual void MakeSolventPassThrough();
    // Moves the top backbone group between the parking group and the root.
    virtual void PlaceBackboneGroup();
    // Removes every empty group of the subtree, deepest first, and the group itself when it ends empty.
    virtual void PruneEmptyGroups(ModelGroup* group);
    virtual void PruneMainGroup();
    // Every atom of the model, in atom-list order, re-files its bonds when its parent changed.
    virtual void UpdateBondParents();
    virtual void SetGroupNumberCounter(std::int32_t value) { m_groupNumberCounter = value; }
    virtual void MatchComponentsToFragments(const SharedCounts& shared,
                                            const std::vector<ModelFragment*>& oldFragments,
                                            std::vector<FragmentComponent>& components);
    virtual void NameComponents(std::vector<FragmentComponent>& components);
    virtual void RemoveUnmatchedFragments(const std::vector<FragmentComponent>& components);
    // One more than the largest of 0 and the label numbers of the listed fragments.
    virtual std::int32_t NextFragmentNumber(const std::vector<ModelFragment*>& fragments);
    // The group under the new fragment that corresponds to `group` under the old fragment, made level by
    // level when missing.
    virtual ModelGroup* MirrorGroupPath(ModelFragment* newFragment, ModelGroup* group,
                                        ModelFragment* oldFragment, MirrorMap& map);
    // Merges child groups of equal name and label into the first of them, recursively.
    virtual void MergeDuplicateGroups(ModelGroup* group);
    virtual std::int32_t MaxGroupNumber(ModelGroup* group);
    virtual ModelGroup* FindGroupUnder(const std::string& name, const std::string& label, ModelGroup* group);
    virtual void FindGroups(std::vector<ModelGroup*>& out, const std::string& name, const std::string& label,
                            ModelGroup* group);
    // Inside an open undo command an atom that changed groups re-files its bonds at once.
    virtual void AfterMembershipChange(ModelObject* object);

    // --- non-virtual ---
    ViewableModel* GetModel() const { return m_model; }
    ModelGroup* GetParkingGroup() const { return m_parking; }
    // Per-atom component numbers over real and lone-pair bonds (all bonds when `followEveryBond`);
    // numbered in order of each component's lowest serial number. Returns the component count.
    std::int32_t FindConnectedComponents(std::vector<std::int32_t>& components, bool followEveryBond);
    // Per-atom index of its fragment in the list (first listing counts), -1 when none or not listed.
    // Returns the number of listed fragments.
    std::int32_t IndexAtomFragments(const std::vector<ModelFragment*>& fragments,
                                    std::vector<std::int32_t>& out);
    // Fragment perception after atoms were appended to a model whose fragments are up to date, the new atoms
    // in no fragment and bonded only among themselves: their components become fragments as UpdateFragments
    // would make them (names, labels, solvent placement, merged and pruned groups, the backbone group's
    // place), without visiting the fragments already there. False, with nothing done, when the conditions do
    // not hold; the caller then marks the fragments dirty and runs UpdateFragments.
    bool AddFragmentsOfAppendedAtoms(const std::vector<Atom*>& appended);
    // True when the last fragment perception was AddFragmentsOfAppendedAtoms: the fragments made since the
    // one before are then exactly those of the appended atoms.
    bool LastPerceptionOnlyAppended() const { return m_lastPerceptionAppended; }
    bool HasResidueGroups();
    // ModelGroup's membership and label steps report here, so that appending perceptions know the label
    // numbers of the fragments under main and the groups left empty there without walking the tree.
    void NoteChildInserted(ModelGroup* parent, ModelObject* object);
    void NoteChildErased(ModelGroup* parent, ModelObject* object);
    void NoteLabelChanged(const ModelGroup* group, std::int32_t oldNumber);
    void NoteNameChanged(const ModelGroup* group);
    // A group took another's state wholesale: what was known is dropped.
    void NoteGroupOverwritten();
    // Removes the group from its parent; unless an undo action took it, the hierarchy keeps it and deletes
    // it with itself.
    void DiscardGroup(ModelGroup* group);
    // Recording condition of the membership operations: undo on, not replaying, a command open, and no
    // tear-down in progress.
    bool IsRecordingUndo() const {
        return m_undo && m_tearDown == 0 && m_undo->IsRecording() && !m_undo->IsInUndo();
    }
    bool IsTearingDown() const { return m_tearDown > 0; }
    // Keeps a group that left the tree without an undo action to own it until the hierarchy goes.
    void Retire(ModelGroup* group) {
        if (group) m_retired.insert(group);
    }

    // While it lives, membership changes record no undo actions: used while groups are destroyed, whose
    // removals must not hand them to undo actions.
    class TearDownScope {
    public:
        explicit TearDownScope(ModelGroupHierarchy& hierarchy) : m_hierarchy(hierarchy) {
            ++m_hierarchy.m_tearDown;
        }
        ~TearDownScope() { --m_hierarchy.m_tearDown; }
        TearDownScope(const TearDownScope&) = delete;
        TearDownScope& operator=(const TearDownScope&) = delete;

    private:
        ModelGroupHierarchy& m_hierarchy;
    };

private:
    // Steps 2 to 5 of a removal for one object; true when an undo action took it.
    bool RemoveOne(ModelObject* object, ModelGroup* parent);
    // The whole removal; true when an undo action took the object.
    bool RemoveSubtree(ModelObject* object, ModelGroup* parent);
    void Record(std::unique_ptr<ActionMeta> action);
    void DeleteRetiredGroups();
    // From one appending perception to the next whole one (off otherwise): the label number of each fragment
    // under main with no fragment above it, how many of those fragments carry each number, and the groups
    // that came under main empty or were left empty there since the last perception.
    struct FragmentNumbers {
        bool on = false;
        std::map<const ModelGroup*, std::int32_t> fragmentNumbers;
        std::map<std::int32_t, std::int32_t> numberCounts;
    };
    struct AppendBookkeeping : FragmentNumbers {
        std::set<ModelGroup*> maybeEmpty;
    };
    void StartAppendBookkeeping();
    void StopAppendBookkeeping();
    // Counts the numbers of the fragments GetFragments lists into `book` and turns it on.
    void StartCounting(FragmentNumbers& book);
    // The number CreateFragment gives an unlabelled fragment: one past the largest of the fragments under
    // main (GetFragments's), from counts kept up to date from the first such fragment on.
    std::int32_t NextCountedFragmentNumber();
    // The fragment's number into the counts (`add`) or out of them; nothing when that is already so.
    void CountFragment(FragmentNumbers& book, const ModelGroup* fragment, std::int32_t number, bool add);
    // The fragments of the subtree that GetFragments would list if it hung under main, counted in or out.
    void CountFragmentsBelow(FragmentNumbers& book, ModelGroup* top, bool add);
    // Main or a group under it with no fragment on the way.
    bool ListsFragments(const ModelGroup* group) const;
    // Whether a group entering (`entering`) or leaving the tree can change the counts: a fragment, one the
    // counts hold, or a group with groups inside. A leaving group is not asked its type (it may be leaving
    // from its destructor).
    bool MayCarryFragments(const ModelGroup* group, bool entering) const;

    ViewableModel* m_model;
    UndoRedoSystem* m_undo = nullptr; // the model's
    ModelGroup* m_root = nullptr;
    ModelGroup* m_main = nullptr;
    ModelGroup* m_parking = nullptr;
    ModelGroup* m_topBackbone = nullptr;
    std::vector<ModelGroup*> m_residueList;
    std::vector<ModelObject*> m_backboneAtomList;
    bool m_fragmentsDirty = true;
    bool m_lastPerceptionAppended = false;
    std::int32_t m_groupNumberFloor = 0;
    std::int32_t m_groupNumberCounter = -1;
    int m_tearDown = 0;
    // Groups that left the tree through this hierarchy's own operations without an undo action to own
    // them; deleted with the hierarchy.
    std::set<ModelGroup*> m_retired;
    AppendBookkeeping m_appendBook;
    // The fragment numbers CreateFragment reads, kept from its first unlabelled fragment until a group is
    // overwritten; and main's solvent group while main gains no group of that name and loses not it.
    FragmentNumbers m_createNumbers;
    ModelGroup* m_mainSolvent = nullptr;
};

// The residue order: negative when a comes first.
std::int32_t CompareResidueGroups(const ModelGroup* a, const ModelGroup* b);
// The serial number of the first atom in the group's child list; 0 without an atom child.
std::int32_t FirstAtomSerialNumber(const ModelGroup* group);
