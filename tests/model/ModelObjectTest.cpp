/*
 * Checks how groups, atoms, bonds and fragments of a model tree work together: ancestor walks, the
 * cached fragment, visitor dispatch, change notification, filter predicates and the choice of a
 * bond's parent group. The fixture builds the same small tree before each test with direct
 * inserts, which leave no trace in the request log. The groups used here override the add, remove
 * and move requests to write a line into one shared log and then carry the request out at once. A
 * test clears that log, triggers an operation and compares the log with the exact requests
 * expected, so it sees both the resulting parent and the way it was reached.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/objects/ModelObject.h"
#include "tests/model/ModelCoreTestUtil.h"

using modeltest::Molecule;

namespace {

// Groups without a hierarchy that carry out and log the membership requests made of them.
std::vector<std::string> gRequests;

// Only the three request methods are logged; a direct InsertChild or EraseChild goes unrecorded,
// so tests can rearrange the tree without disturbing the log. The base is a template parameter, so
// inherited members have to be reached through this->.
template <class Base> class Recording : public Base {
public:
    using Base::Base;
    void AddChild(ModelObject* object) override {
        gRequests.push_back("add to " + this->GetName());
        this->InsertChild(object);
    }
    void RemoveChild(ModelObject* object) override {
        gRequests.push_back("remove from " + this->GetName());
        this->EraseChild(object);
    }
    // Unlinks and relinks directly instead of through RemoveChild and AddChild, so one move gives
    // one log line. An object without a parent is simply inserted. The group the call is made on
    // plays no part; only the object's current parent and newParent matter.
    void MoveChild(ModelObject* object, ModelGroup* newParent) override {
        gRequests.push_back("move to " + newParent->GetName());
        if (ModelGroup* old = object->GetParent()) old->EraseChild(object);
        newParent->InsertChild(object);
    }
};
using Group = Recording<ModelGroup>;
using Fragment = Recording<ModelFragment>;

// root > fragment > molecule group (flagged) > residue ALA 12 > pass-through Backbone > a1
//                                              residue ALA 12 > a2
// root > loose group > outsider (no fragment)
class ModelObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is a global that outlives the fixture, so lines from an earlier test would
        // otherwise show up here.
        gRequests.clear();
        root = std::make_unique<Group>(nullptr, nullptr, "Root", "");
        fragment = new Fragment(nullptr, "Fragment", "1");
        molecule = new Group(nullptr, nullptr, "Mol", "M1");
        molecule->SetMoleculeFlag(true);
        residue = new Group(nullptr, nullptr, "ALA", "12");
        backbone = new Group(nullptr, nullptr, "Backbone", "");
        backbone->SetPassThrough(true);
        loose = new Group(nullptr, nullptr, "Loose", "");
        root->InsertChild(fragment);
        fragment->InsertChild(molecule);
        molecule->InsertChild(residue);
        residue->InsertChild(backbone);
        root->InsertChild(loose);
        // The order of creation matters: the fragment test counts on a1 having serial number 1 and
        // a2 having 2.
        a1 = m.Add("C");
        a2 = m.Add("N");
        outsider = m.Add("O");
        backbone->InsertChild(a1);
        residue->InsertChild(a2);
        loose->InsertChild(outsider);
    }
    // The observer list is shared by all tests, and the notification test ends with a local
    // observer still registered. Emptying the list keeps a later notification from reaching that
    // dead object.
    void TearDown() override { ModelObjectObserver::ClearAll(); }

    Molecule m; // destroyed after the groups, which detach the atoms
    std::unique_ptr<Group> root;
    Fragment* fragment = nullptr;
    Group* molecule = nullptr;
    Group* residue = nullptr;
    Group* backbone = nullptr;
    Group* loose = nullptr;
    Atom* a1 = nullptr;
    Atom* a2 = nullptr;
    Atom* outsider = nullptr;
};

// Each kind returns its own number, so the result of Accept tells which method ran. Nitrogen adds
// 100, which shows that the atom itself arrives: a carbon gives 12, a nitrogen 112.
class KindVisitor : public ModelObjectVisitor {
public:
    int VisitFragment(ModelFragment&) override { return 10; }
    int VisitGroup(ModelGroup&) override { return 11; }
    int VisitAtom(Atom& atom) override { return 12 + (atom.GetSymbol() == "N" ? 100 : 0); }
    int VisitBond(Bond&) override { return 13; }
};

class Observer : public ModelObjectObserver {
public:
    void ObjectChanged(ModelObject& object) override {
        seen.push_back(&object);
        // Registers another observer from inside the callback, while the notifying walk is still
        // running. The flag is dropped first, so this happens once however many notifications
        // follow.
        if (addLate) {
            addLate = false;
            ModelObjectObserver::Register(late);
        }
    }
    std::vector<ModelObject*> seen;
    bool addLate = false;
    Observer* late = nullptr;
};

} // namespace

TEST_F(ModelObjectTest, AncestorWalksStartAtTheParent) {
    EXPECT_EQ(a1->GetEnclosingGroup(), residue); // the pass-through backbone is skipped
    EXPECT_EQ(a2->GetEnclosingGroup(), residue);
    EXPECT_EQ(backbone->GetEnclosingGroup(), residue);

    struct Case {
        ModelObject* from;
        const char* name;
        ModelGroup* expected;
    };
    // Names must match in full and in case: a missing last letter, a trailing blank or lower case
    // finds nothing. Unlike GetEnclosingGroup, this search does stop at the pass-through backbone.
    // The outsider finds no "Fragment" because that group is on a sibling branch, not above it.
    const std::vector<Case> cases = {
        {a1, "Backbone", backbone}, {a1, "Backbon", nullptr},
        {a1, "ALA", residue},       {a1, "ALA ", nullptr},
        {a1, "ala", nullptr},       {a1, "Root", root.get()},
        {residue, "ALA", nullptr},  {outsider, "Fragment", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->FindAncestorByName(c.name), c.expected) << c.name;

    EXPECT_EQ(a1->FindFlaggedAncestor(), molecule);
    EXPECT_EQ(molecule->FindFlaggedAncestor(), nullptr); // the walk does not test the object itself
    EXPECT_EQ(outsider->FindFlaggedAncestor(), nullptr);
}

TEST_F(ModelObjectTest, IsAncestorOf) {
    EXPECT_TRUE(fragment->IsAncestorOf(a1));
    EXPECT_TRUE(root->IsAncestorOf(backbone));
    // a2 hangs beside the backbone, directly in the residue, so sharing a parent is not enough.
    EXPECT_FALSE(backbone->IsAncestorOf(a2));
    EXPECT_FALSE(residue->IsAncestorOf(residue));
    EXPECT_FALSE(residue->IsAncestorOf(nullptr));
    EXPECT_FALSE(a2->IsAncestorOf(a1)); // an atom is nobody's ancestor
    EXPECT_FALSE(a1->IsAncestorOf(a1));
}

TEST_F(ModelObjectTest, FragmentIsCachedOnTheAtomAndInvalidatedOnMoves) {
    EXPECT_EQ(fragment->GetFragment(), fragment);
    EXPECT_EQ(residue->GetFragment(), fragment);
    EXPECT_EQ(a1->GetFragment(), fragment);
    EXPECT_EQ(outsider->GetFragment(), nullptr);
    EXPECT_EQ(loose->GetFragment(), nullptr);

    // This first call also fills the cache; without it the 2 expected below would not prove that
    // the old number was dropped.
    EXPECT_EQ(fragment->GetFirstSerialNumber(), 1);
    // a1 (serial 1) leaves the fragment: its old fragment forgets the cached number.
    backbone->EraseChild(a1);
    EXPECT_EQ(a1->GetFragment(), nullptr);
    EXPECT_EQ(fragment->GetFirstSerialNumber(), 2);
    loose->InsertChild(a1);
    EXPECT_EQ(a1->GetFragment(), nullptr);
    loose->EraseChild(a1);
    residue->InsertChild(a1);
    EXPECT_EQ(a1->GetFragment(), fragment);
    // The return has to invalidate as well: the number goes 1, 2, 1 as a1 leaves and comes back,
    // and a stale cache would still say 2.
    EXPECT_EQ(fragment->GetFirstSerialNumber(), 1);
    // The atom is marked for re-filing by the moves even though it has no bonds yet.
    EXPECT_TRUE(a1->AreBondParentsPending());
}

// A fragment is also a group, so 10 rather than 11 shows that the more derived method wins. The
// recording subclasses do not change this.
TEST_F(ModelObjectTest, AcceptDispatchesOnTheMostDerivedKind) {
    KindVisitor visitor;
    Bond* bond = m.Join(a1, a2);
    EXPECT_EQ(fragment->Accept(visitor), 10);
    EXPECT_EQ(residue->Accept(visitor), 11);
    EXPECT_EQ(a1->Accept(visitor), 12);
    EXPECT_EQ(a2->Accept(visitor), 112);
    EXPECT_EQ(bond->Accept(visitor), 13);
}

TEST_F(ModelObjectTest, NotifyChangedReachesObserversAddedDuringTheWalk) {
    a1->NotifyChanged(); // no observer: nothing happens
    Observer first, late;
    first.addLate = true;
    first.late = &late;
    ModelObjectObserver::Register(&first);
    a1->NotifyChanged();
    EXPECT_EQ(first.seen, std::vector<ModelObject*>{a1});
    // The late observer was registered by the first one during this very notification and still
    // receives it, so the walk has to cope with a list that grows under it.
    EXPECT_EQ(late.seen, std::vector<ModelObject*>{a1});
    ModelObjectObserver::Unregister(&first);
    residue->NotifyChanged();
    EXPECT_EQ(first.seen.size(), 1u);
    EXPECT_EQ(late.seen, (std::vector<ModelObject*>{a1, residue}));
}

TEST_F(ModelObjectTest, ObjectPredicates) {
    Atom* lonePair = m.Add("Lp");
    Atom* dummy = m.Add("Du");
    Bond* bond = m.Join(a1, a2);
    // These two groups differ only in their label, so the export results below hang on "M7"
    // against a bare "M".
    Group* exported = new Group(nullptr, nullptr, "Group", "M7");
    Group* shortLabel = new Group(nullptr, nullptr, "Group", "M");
    root->InsertChild(exported);
    root->InsertChild(shortLabel);
    const std::set<ModelFragment*> known;
    const std::set<ModelFragment*> withFragment = {fragment};

    struct Case {
        const char* name;
        // Held by base pointer so that filters of different classes fit in one table; the filters
        // are locals declared before it and outlive its use.
        const FilterTemplate<ModelObject>* filter;
        ModelObject* object;
        bool passes;
    };
    IsAtomF atoms, atomsAndLonePairs(true);
    IsBondF bonds;
    IsFragmentF fragments;
    IsBackboneGroupF backbones;
    MolGroupExportF exports;
    // The set lists fragments already known, and only a fragment missing from it passes. The same
    // fragment is therefore accepted with the empty set and refused with the set that contains it.
    MolGroupImportF importNew(known), importKnown(withFragment);
    TrueF<ModelObject> always;
    const std::vector<Case> cases = {
        {"atom", &atoms, a1, true},
        {"lone pair rejected", &atoms, lonePair, false},
        {"dummy accepted", &atoms, dummy, true},
        {"lone pair admitted", &atomsAndLonePairs, lonePair, true},
        {"group is no atom", &atoms, residue, false},
        {"bond", &bonds, bond, true},
        {"atom is no bond", &bonds, a1, false},
        {"fragment", &fragments, fragment, true},
        {"group is no fragment", &fragments, residue, false},
        {"backbone", &backbones, backbone, true},
        {"residue is no backbone", &backbones, residue, false},
        {"export fragment", &exports, fragment, true},
        {"export M7", &exports, exported, true},
        {"no export for M", &exports, shortLabel, false},
        {"no export for ALA 12", &exports, residue, false},
        {"no export for atoms", &exports, a1, false},
        {"import new fragment", &importNew, fragment, true},
        {"no import of known fragment", &importKnown, fragment, false},
        {"no import of groups", &importNew, residue, false},
        {"always", &always, bond, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.filter->Test(c.object), c.passes) << c.name;
}

TEST_F(ModelObjectTest, AtomAndBondPredicates) {
    Atom* h = m.Add("H");
    Atom* lonePair = m.Add("Lp");
    Bond* real = m.Join(a1, a2);
    Bond* toLonePair = m.Join(a1, lonePair);
    a2->selectedMark = 1;
    a2->buildingMark = 1;
    // Only the address of this variable serves as the view's identity; its value plays no part in
    // the test.
    int view = 0;
    a1->SetViewLink(&view);

    struct Case {
        const char* name;
        const FilterTemplate<Atom>* filter;
        Atom* atom;
        bool passes;
    };
    IsAtomObjectF selected;
    AtomNotInReplacementListF notBuilt;
    DynViewAtomF inView(&view);
    // The second argument admits hydrogens and the third lone pairs, each independently of the
    // other; carbon passes with both off.
    GetMkMolAtomF heavyOnly(nullptr, false, false, false), withHydrogens(nullptr, true, false, false),
        withLonePairs(nullptr, false, true, false);
    const std::vector<Case> cases = {
        {"selected", &selected, a2, true},
        {"unselected", &selected, a1, false},
        {"build mark set", &notBuilt, a2, false},
        {"build mark clear", &notBuilt, a1, true},
        {"view link", &inView, a1, true},
        {"other view", &inView, a2, false},
        {"heavy atom", &heavyOnly, a1, true},
        {"hydrogen left out", &heavyOnly, h, false},
        {"hydrogen taken", &withHydrogens, h, true},
        {"lone pair left out", &heavyOnly, lonePair, false},
        {"lone pair taken", &withLonePairs, lonePair, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.filter->Test(c.atom), c.passes) << c.name;

    // The second predicate is asked only when the first passes.
    struct Counting : FilterTemplate<Atom> {
        // Mutable because Test is const. The combined filter must refer to this very object, since
        // a count kept in a copy would leave asked at 0.
        mutable int asked = 0;
        bool Test(Atom*) const override { return ++asked, true; }
    } counting;
    AndF<Atom> both(selected, counting);
    EXPECT_FALSE(both.Test(a1));
    EXPECT_EQ(counting.asked, 0);
    EXPECT_TRUE(both.Test(a2));
    EXPECT_EQ(counting.asked, 1);

    BondIsAtomToAtomBondF atomToAtom;
    EXPECT_TRUE(atomToAtom.Test(real));
    EXPECT_FALSE(atomToAtom.Test(toLonePair));
    // A filter without a function rejects every bond instead of calling through null.
    BondFunctionF none(nullptr), realOnly([](Bond*b) { return b->IsRealBond(); });
    EXPECT_FALSE(none.Test(real));
    EXPECT_TRUE(realOnly.Test(real));
    EXPECT_FALSE(realOnly.Test(toLonePair));
}

TEST_F(ModelObjectTest, BondsAreFiledUnderTheLowestCommonGroup) {
    Atom* a3 = m.Add("C");
    residue->InsertChild(a3);
    gRequests.clear();

    // Same fragment: the lowest group holding both (a1 sits in the pass-through backbone below the residue).
    Bond* bond = m.Join(a1, a3);
    // The groups above a1 are Backbone, ALA, Mol and so on, those above a3 start at ALA, so ALA is
    // the first they share. Join alone triggers the filing.
    EXPECT_EQ(bond->GetParent(), residue);
    EXPECT_EQ(gRequests, std::vector<std::string>{"add to ALA"});

    // After a1 moves up to the molecule group, re-filing moves the bond there.
    backbone->EraseChild(a1);
    molecule->InsertChild(a1);
    gRequests.clear();
    // Moving the atom leaves its bond behind until this call. Now a1 sits in Mol and a3 in ALA
    // below it, so Mol is the lowest group holding both. The bond already has a parent, hence a
    // move and not an add.
    a1->RefileBondParents();
    EXPECT_EQ(bond->GetParent(), molecule);
    EXPECT_EQ(gRequests, std::vector<std::string>{"move to Mol"});
    EXPECT_FALSE(a1->AreBondParentsPending());
    gRequests.clear();
    a1->RefileBondParents(); // nothing pending: nothing asked
    EXPECT_TRUE(gRequests.empty());

    // Different fragments: an ordinary bond stays where it is, a zero-order bond goes to atom 1's fragment.
    Fragment* other = new Fragment(nullptr, "Other", "2");
    root->InsertChild(other);
    Atom* b1 = m.Add("C");
    other->InsertChild(b1);
    gRequests.clear();
    Bond* across = m.Join(a2, b1);
    EXPECT_EQ(across->GetParent(), nullptr);
    across->SetStoredOrder(0);
    across->AssignParent();
    EXPECT_EQ(across->GetParent(), fragment);
    // Swapping the ends makes b1 atom 1, so the bond's home changes to the other fragment although
    // the same two atoms are joined.
    across->SetAtoms(b1, a2);
    across->AssignParent();
    EXPECT_EQ(across->GetParent(), other);
    EXPECT_EQ(gRequests, (std::vector<std::string>{"add to Fragment", "move to Other"}));

    // Outside any fragment nothing is filed.
    gRequests.clear();
    // One end inside a fragment is not enough, and the root, which holds both atoms, is not used
    // as a fallback.
    Bond* loner = m.Join(outsider, a1);
    EXPECT_EQ(loner->GetParent(), nullptr);
    EXPECT_TRUE(gRequests.empty());
}

TEST_F(ModelObjectTest, DetachLeavesTheParentUnlessACopy) {
    gRequests.clear();
    Atom* copy = a2->Clone();
    EXPECT_EQ(copy->GetParent(), residue); // copied as a plain pointer
    EXPECT_FALSE(residue->HasChild(copy));
    delete copy; // a state copy never unlinks itself
    EXPECT_TRUE(gRequests.empty());
    EXPECT_TRUE(residue->HasChild(a2));

    // Detaching goes through the parent's RemoveChild, which is why it appears in the log, and it
    // clears the parent pointer too.
    a2->Detach();
    EXPECT_EQ(gRequests, std::vector<std::string>{"remove from ALA"});
    EXPECT_EQ(a2->GetParent(), nullptr);
    EXPECT_FALSE(residue->HasChild(a2));

    // The new carbon belongs to no group, so the bond is not filed by Join and has to be inserted
    // by hand to have a parent to leave.
    Bond* bond = m.Join(a1, m.Add("C"));
    residue->InsertChild(bond);
    Bond copyOfBond(*bond);
    // Marking the copy as changed does not turn it into a member: its Detach still asks nothing of
    // the residue, while the original's does.
    copyOfBond.MarkChanged();
    gRequests.clear();
    copyOfBond.Detach();
    EXPECT_TRUE(gRequests.empty());
    bond->Detach();
    EXPECT_EQ(gRequests, std::vector<std::string>{"remove from ALA"});
}
