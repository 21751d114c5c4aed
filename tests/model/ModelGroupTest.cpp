/*
 * Checks a tree of groups and fragments with atoms as leaves, then the named values that can be
 * attached to such objects. The group tests build a small tree, change it with calls such as
 * AddChild, MoveChild or RemoveChild, and read both sides of the membership: the child's parent
 * and the group's child set. Where the order of members depends on their addresses, both lists are
 * sorted before they are compared. The value tests run tables of text through two parsers: the
 * lenient one behind SetFromText, which yields a value even from unusable text, and the strict one
 * behind FromString, which reports failure and keeps the old value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/objects/NameValueCollection.h"

namespace {

// A hierarchy without a model: membership works, nothing is recorded.
struct Tree {
    // Tests that ask for the main or backbone group go through this constructor, so Initialize has
    // run by then.
    Tree() { hierarchy.Initialize(); }
    // The parent must not be null. It is passed to the constructor and the group is then added as
    // well, so that the parent's child set also holds it. The returned pointer is not the caller's
    // to delete.
    ModelGroup* Group(ModelGroup* parent, const std::string& name, const std::string& label = "") {
        auto* group = new ModelGroup(&hierarchy, parent, name, label);
        parent->AddChild(group);
        return group;
    }
    // This constructor takes no parent, so AddChild alone makes the link. The name is fixed, which
    // makes the full name for label "4" read "Fragment 4".
    ModelFragment* Fragment(ModelGroup* parent, const std::string& label) {
        auto* fragment = new ModelFragment(&hierarchy, "Fragment", label);
        parent->AddChild(fragment);
        return fragment;
    }
    // The serial is set before the atom joins its group, because a fragment caches its lowest
    // serial and a later SetSerialNumber does not refresh it. The atom is owned by the atoms
    // vector, so a test must not delete it.
    Atom* AtomIn(ModelGroup* parent, const char* symbol, std::int32_t serial) {
        auto* atom = new Atom();
        atom->SetSymbol(symbol);
        atom->SetSerialNumber(serial);
        atoms.emplace_back(atom);
        parent->AddChild(atom);
        return atom;
    }
    ~Tree() {
        // Atoms leave their groups on destruction; the groups go with the hierarchy afterwards.
        atoms.clear();
    }

    // Declared before atoms and therefore destroyed after them, so the groups still exist while
    // atoms leave them.
    ModelGroupHierarchy hierarchy{nullptr};
    std::vector<std::unique_ptr<Atom>> atoms;
};

// Works on its own copy, so the caller's list keeps its order. std::less gives a total order even
// for pointers to unrelated objects, which a plain < does not promise.
std::vector<ModelObject*> ByAddress(std::vector<ModelObject*> objects) {
    std::sort(objects.begin(), objects.end(), std::less<ModelObject*>());
    return objects;
}

TEST(ModelGroupTest, LabelGivesFullNameAndNumber) {
    struct Case {
        const char* label;
        const char* fullName;
        std::int32_t number;
    };
    // The full name is the name, one space and the label unchanged, so an empty label leaves a
    // trailing space. The number is the integer at the start of the label: leading blanks and a
    // sign are accepted, reading stops at the first other character ("7B" gives 7, "4.1" gives 4),
    // no digits give 0, and values out of range are clamped to the 32-bit limits.
    const Case cases[] = {
        {"12", "ALA 12", 12},
        {"", "ALA ", 0},
        {"-3", "ALA -3", -3},
        {"  7", "ALA   7", 7},
        {"7B", "ALA 7B", 7},
        {"B7", "ALA B7", 0},
        {"M001", "ALA M001", 0},
        {"+5", "ALA +5", 5},
        {"-", "ALA -", 0},
        {"4.1", "ALA 4.1", 4},
        {"99999999999", "ALA 99999999999", INT32_MAX},
        {"-99999999999", "ALA -99999999999", INT32_MIN},
    };
    ModelGroupHierarchy hierarchy(nullptr);
    for (const Case& c : cases) {
        ModelGroup made(&hierarchy, nullptr, "ALA", c.label);
        EXPECT_EQ(made.GetFullName(), c.fullName) << c.label;
        EXPECT_EQ(made.GetNumber(), c.number) << c.label;

        // Starting from 99 shows that SetLabel replaces the number even when the new label has
        // none: "B7" must give 0, not the old 99.
        ModelGroup set(&hierarchy, nullptr, "ALA", "99");
        set.SetLabel(c.label);
        EXPECT_EQ(set.GetFullName(), c.fullName) << c.label;
        EXPECT_EQ(set.GetNumber(), c.number) << c.label;
    }

    ModelGroup group(&hierarchy, nullptr, "ALA", "12");
    group.SetName("GLY");
    EXPECT_EQ(group.GetFullName(), "GLY 12");
    EXPECT_EQ(group.GetNumber(), 12); // renaming keeps the number
}

TEST(ModelGroupTest, MembershipKeepsBothSidesInStep) {
    Tree tree;
    ModelGroup* main = tree.hierarchy.GetMainGroup();
    ModelGroup* residue = tree.Group(main, "ALA", "1");
    Atom* a = tree.AtomIn(residue, "C", 1);
    EXPECT_EQ(a->GetParent(), residue);
    EXPECT_TRUE(residue->HasChild(a));

    // Adding a member again keeps one entry.
    residue->InsertChild(a);
    EXPECT_EQ(residue->GetChildSet().size(), 1u);

    // Adding an object that sits elsewhere moves it instead of leaving it in two groups.
    ModelGroup* other = tree.Group(main, "GLY", "2");
    other->AddChild(a);
    EXPECT_EQ(a->GetParent(), other);
    EXPECT_FALSE(residue->HasChild(a));

    // The atom sits in other, yet the call is made on residue: the second argument names the
    // destination, and the atom still has to leave other's set.
    residue->MoveChild(a, residue);
    EXPECT_EQ(a->GetParent(), residue);
    EXPECT_TRUE(other->GetChildSet().empty());

    // Removing only ends the membership. The atom lives on in tree.atoms and can be added again.
    residue->RemoveChild(a);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_TRUE(residue->GetChildSet().empty());

    // A group never becomes a member of itself or of its own subtree.
    ModelGroup* inner = tree.Group(residue, "Backbone");
    // Backbone already lies inside ALA, so either call would close a loop. Both must leave the
    // tree as it was, with ALA under the main group and Backbone under ALA.
    inner->AddChild(residue);
    residue->MoveChild(residue, inner);
    EXPECT_EQ(residue->GetParent(), main);
    EXPECT_EQ(inner->GetParent(), residue);
}

TEST(ModelGroupTest, ChildListKeepsInsertionOrderUntilAnErase) {
    Tree tree;
    ModelGroup* group = tree.Group(tree.hierarchy.GetMainGroup(), "ALA", "1");
    std::vector<Atom*> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(new Atom());
    // Insert from the highest address down, building the list after the first insertion.
    std::vector<Atom*> order = made;
    // Descending addresses make insertion order the exact reverse of address order, so the two
    // cannot be confused in the checks below.
    std::sort(order.begin(), order.end(), std::greater<Atom*>());
    std::vector<ModelObject*> inserted;
    for (Atom* atom : order) {
        group->AddChild(atom);
        inserted.push_back(atom);
        // Called for its effect: once the list has been built, later atoms must be appended to it.
        // A rebuild would bring them into address order, as happens after the erase below.
        group->GetChildren();
    }
    EXPECT_EQ(group->GetChildren(), inserted);

    // Dropping the middle atom gives up the insertion order; the next GetChildren returns the four
    // remaining atoms by ascending address.
    group->RemoveChild(order[2]);
    inserted.erase(inserted.begin() + 2);
    EXPECT_EQ(group->GetChildren(), ByAddress(inserted));
    // These atoms were not made through the fixture, so the test deletes them. Each one leaves the
    // group as it is destroyed, which is why the set ends up empty.
    for (Atom* atom : made)
        delete atom;
    EXPECT_TRUE(group->GetChildSet().empty());
}

// Matches every atom.
class AtomsOnly : public FilterTemplate<ModelObject> {
public:
    // Atoms are the objects in these trees that cannot have children, so no cast is needed to
    // recognise them.
    bool Test(ModelObject* object) const override { return !object->CanHaveChildren(); }
};

// Accepts groups as well as atoms, so the output shows the full path of the walk and its order.
class Everything : public FilterTemplate<ModelObject> {
public:
    bool Test(ModelObject*) const override { return true; }
};

TEST(ModelGroupTest, CollectMatchingDescendsAndStops) {
    Tree tree;
    ModelGroup* top = tree.Group(tree.hierarchy.GetMainGroup(), "Chain", "A");
    ModelGroup* g1 = tree.Group(top, "ALA", "1");
    ModelGroup* g2 = tree.Group(top, "GLY", "2");
    // The walk meets the two groups in address order, not in the order they were made, so the test
    // has to work out which comes first.
    ModelGroup* first = std::min(g1, g2, std::less<ModelGroup*>());
    ModelGroup* second = first == g1 ? g2 : g1;
    Atom* a1 = tree.AtomIn(first, "C", 1);
    Atom* a2 = tree.AtomIn(first, "N", 2);
    tree.AtomIn(second, "O", 3);

    std::vector<ModelObject*> out;
    Everything all;
    // With the third argument false only top itself is tested; its members are not visited.
    top->CollectMatching(out, all, false, false);
    EXPECT_EQ(out, std::vector<ModelObject*>{top});

    out.clear();
    AtomsOnly atoms;
    // With the last argument true the walk ends after the first group that yields a match, not
    // after the first match: both atoms of first are returned, while the one in second is not
    // reached.
    top->CollectMatching(out, atoms, true, true);
    EXPECT_EQ(ByAddress(out), ByAddress({a1, a2}));

    out.clear();
    top->CollectMatching(out, atoms, true, false);
    EXPECT_EQ(out.size(), 3u);

    // Everything, depth first: each group before its members.
    out.clear();
    top->CollectMatching(out, all, true, false);
    // One chain, two residues and three atoms. The two atoms of first take places 2 and 3, which
    // puts second at 4.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], top);
    EXPECT_EQ(out[1], first);
    EXPECT_EQ(out[4], second);
}

TEST(ModelGroupTest, CollectMembersLooksThroughPassThroughGroups) {
    Tree tree;
    ModelGroup* residue = tree.Group(tree.hierarchy.GetMainGroup(), "ALA", "1");
    ModelGroup* backbone = tree.Group(residue, "Backbone");
    backbone->SetPassThrough(true);
    ModelGroup* opaque = tree.Group(residue, "Side");
    // A pass-through group is replaced by its members, while any other group is returned itself
    // and hides what it holds. So N and C from Backbone appear next to ALA's own C and the group
    // Side, but neither Backbone nor the O inside Side does.
    std::vector<ModelObject*> expected{tree.AtomIn(residue, "C", 1), tree.AtomIn(backbone, "N", 2),
                                       tree.AtomIn(backbone, "C", 3), opaque};
    tree.AtomIn(opaque, "O", 4);

    std::vector<ModelObject*> out;
    residue->CollectMembers(out);
    EXPECT_EQ(ByAddress(out), ByAddress(expected));
}

TEST(ModelGroupTest, FragmentSolventAndFirstSerialNumber) {
    Tree tree;
    ModelGroup* main = tree.hierarchy.GetMainGroup();
    ModelGroup* solvent = tree.Group(main, "Solvent");
    ModelGroup* mid = tree.Group(solvent, "Waters");
    ModelFragment* deep = tree.Fragment(mid, "1");
    // Built by hand because the fixture always uses the name "Fragment".
    ModelFragment* named = new ModelFragment(&tree.hierarchy, "Solvent", "2");
    main->AddChild(named);
    // What counts is a group above the fragment, here two levels up. A fragment that is itself
    // named "Solvent" but sits directly in the main group is not solvent.
    EXPECT_TRUE(deep->IsSolvent());
    EXPECT_FALSE(named->IsSolvent());
    EXPECT_EQ(deep->GetFragment(), deep);

    ModelGroup* residue = tree.Group(named, "HOH", "1");
    // At this point the fragment holds a group but no atom, which gives -1. Atoms added to the
    // nested residue afterwards must change that answer.
    EXPECT_EQ(named->GetFirstSerialNumber(), -1);
    tree.AtomIn(residue, "O", 7);
    Atom* lowest = tree.AtomIn(residue, "Lp", 3);
    tree.AtomIn(named, "H", 9);
    EXPECT_EQ(lowest->GetFragment(), named);
    EXPECT_EQ(named->GetFirstSerialNumber(), 3);
    lowest->SetSerialNumber(1); // not a membership change: the cached value stays
    EXPECT_EQ(named->GetFirstSerialNumber(), 3);
    // The removal happens in the nested residue, yet the fragment above has to drop its cached 3.
    // Serials 7 and 9 remain, so the answer is 7.
    residue->RemoveChild(lowest);
    EXPECT_EQ(named->GetFirstSerialNumber(), 7);
    // Joining again refreshes the cache, and only now does the serial 1 set earlier show.
    named->AddChild(lowest);
    EXPECT_EQ(named->GetFirstSerialNumber(), 1);
}

// Returns a different number for each kind, so the result of Accept reveals which method was
// called. A fragment is also a group, so it must reach VisitFragment and not VisitGroup.
class KindVisitor : public ModelObjectVisitor {
public:
    int VisitFragment(ModelFragment&) override { return 1; }
    int VisitGroup(ModelGroup&) override { return 2; }
    int VisitAtom(Atom&) override { return 3; }
    int VisitBond(Bond&) override { return 4; }
};

TEST(ModelGroupTest, DisplayRecordVisitorsAndPredicates) {
    Tree tree;
    ModelGroup* top = tree.hierarchy.GetBackboneGroup();
    // The last argument is the group whose display record this one uses. It is independent of the
    // parent, which is null here and set by AddChild below.
    ModelGroup* perResidue = new ModelGroup(&tree.hierarchy, nullptr, "Backbone", "", top);
    ModelFragment* fragment = tree.Fragment(tree.hierarchy.GetMainGroup(), "1");
    fragment->AddChild(perResidue);
    // The colour is set after perResidue was made and is still seen through it, because the record
    // is shared by reference. The group's own record stays a separate object.
    top->GetDisplayProperties().SetColor(10, 20, 30);
    EXPECT_EQ(&perResidue->GetDisplayProperties(), &top->GetOwnDisplayProperties());
    EXPECT_EQ(perResidue->GetDisplayProperties().color, (RGBBytes{10, 20, 30}));
    EXPECT_NE(&perResidue->GetOwnDisplayProperties(), &top->GetOwnDisplayProperties());

    KindVisitor visitor;
    EXPECT_EQ(fragment->Accept(visitor), 1);
    EXPECT_EQ(perResidue->Accept(visitor), 2);
    EXPECT_TRUE(IsFragmentF().Test(fragment));
    EXPECT_FALSE(IsFragmentF().Test(perResidue));
    EXPECT_TRUE(IsBackboneGroupF().Test(perResidue));
    EXPECT_FALSE(IsBackboneGroupF().Test(fragment));
}

TEST(ModelGroupTest, StateCopyLeavesTheLiveMembersAlone) {
    Tree tree;
    ModelFragment* fragment = tree.Fragment(tree.hierarchy.GetMainGroup(), "4");
    fragment->SetPassThrough(true);
    fragment->GetValues().SetText("Title", "x", false);
    Atom* a = tree.AtomIn(fragment, "C", 5);
    ModelGroup* residue = tree.Group(fragment, "ALA", "1");
    // Reads the serial once so that a cached value exists before the copy is made.
    fragment->GetFirstSerialNumber();

    {
        // The copy has the same parent and child set as the original, but the members still point
        // to the original as their parent. The inner scope destroys the copy before the checks
        // below, which prove that neither Dismantle nor its destructor detached or deleted
        // anything.
        ModelFragment copy(*fragment);
        copy.MarkChanged();
        EXPECT_EQ(copy.GetLabel(), "4");
        EXPECT_EQ(copy.GetNumber(), 4);
        EXPECT_TRUE(copy.GetPassThrough());
        EXPECT_EQ(copy.GetParent(), tree.hierarchy.GetMainGroup());
        EXPECT_EQ(copy.GetChildSet(), fragment->GetChildSet());
        EXPECT_EQ(copy.GetFirstSerialNumber(), 5);
        EXPECT_TRUE(copy.GetValues().IsEmpty()); // named values are not copied
        copy.Dismantle();                        // a copy never takes members apart
    }
    EXPECT_EQ(a->GetParent(), fragment);
    EXPECT_EQ(residue->GetParent(), fragment);
    EXPECT_TRUE(tree.hierarchy.GetMainGroup()->HasChild(fragment));
    EXPECT_EQ(fragment->GetChildSet().size(), 2u);

    // Restoring from a copy brings the saved settings back.
    ModelFragment saved(*fragment);
    saved.MarkChanged();
    fragment->SetPassThrough(false);
    fragment->SetLabel("9");
    fragment->CopyFrom(saved);
    EXPECT_TRUE(fragment->GetPassThrough());
    EXPECT_EQ(fragment->GetFullName(), "Fragment 4");
    // The saved copy holds no named values, and CopyFrom does not clear those of the target:
    // "Title" is still there.
    EXPECT_EQ(fragment->GetValues().Size(), 1u);
}

TEST(ModelGroupTest, DestroyingAGroupDetachesItsAtomsAndDeletesItsGroups) {
    // Groups may also be built without a hierarchy, and the tear-down has to give the same result
    // either way.
    for (bool withHierarchy : {true, false}) {
        SCOPED_TRACE(withHierarchy);
        Tree tree;
        ModelGroupHierarchy* owner = withHierarchy ? &tree.hierarchy : nullptr;
        auto* chain = new ModelGroup(owner, nullptr, "Chain", "A");
        ModelGroup* level = chain;
        std::vector<Atom*> atoms;
        // Deep enough that a recursive tear-down would be at risk.
        for (int depth = 0; depth < 20000; ++depth) {
            auto* next = new ModelGroup(owner, level, "G", std::to_string(depth));
            level->InsertChild(next);
            level = next;
        }
        for (int i = 0; i < 3; ++i) {
            atoms.push_back(new Atom());
            level->InsertChild(atoms.back());
        }
        // The chain has no parent, so the test deletes it, and the nested groups go with it. Atoms
        // are only detached: they must still be readable afterwards, and the test frees them
        // itself.
        delete chain;
        for (Atom* atom : atoms) {
            EXPECT_EQ(atom->GetParent(), nullptr);
            delete atom;
        }
    }
}

// ---- named values ----------------------------------------------------------------------------------

TEST(NameValueTest, SetFromTextUsesTheLenientRules) {
    struct Case {
        std::int32_t code;
        const char* text;
        const char* asText; // ToString without format
        double asDouble;    // NaN when ToDouble answers false
    };
    // NaN never equals itself, so the rows marked with it have to be recognised with std::isnan.
    const double no = std::numeric_limits<double>::quiet_NaN();
    // Bool accepts only the exact text "true". Integers read the leading digits, so "2.75" gives 2
    // and "abc" gives 0. Narrow types keep the low bits: 70000 - 65536 = 4464 as a short, and -1
    // becomes 65535 as an unsigned short. 64-bit text beyond the range gives 0 instead of a
    // clamped value, though "-1" as ULong still wraps to the maximum. Bool, the character types
    // and strings have no numeric form.
    const Case cases[] = {
        {kNameValueBool, "true", "true", no},
        {kNameValueBool, "TRUE", "false", no},
        {kNameValueChar, "xyz", "x", no},
        {kNameValueUChar, "", "", no},
        {kNameValueShort, "70000", "4464", 4464},
        {kNameValueInt, "2.75", "2", 2},
        {kNameValueInt, "abc", "0", 0},
        {kNameValueUShort, "-1", "65535", 65535},
        {kNameValueUInt, "-1", "4294967295", 4294967295.0},
        {kNameValueLong, "-12", "-12", -12},
        {kNameValueULong, "7", "7", 7},
        {kNameValueUInt, "3000000000", "3000000000", 3000000000.0},
        {kNameValueLong, "5000000000", "5000000000", 5000000000.0},
        {kNameValueLong, "9223372036854775808", "0", 0},
        {kNameValueLong, "-9223372036854775808", "-9223372036854775808", -9223372036854775808.0},
        {kNameValueULong, "18446744073709551615", "18446744073709551615", 18446744073709551615.0},
        {kNameValueULong, "18446744073709551616", "0", 0},
        {kNameValueULong, "-1", "18446744073709551615", 18446744073709551615.0},
        {kNameValueFloat, "0.5", "0.5", 0.5},
        {kNameValueDouble, "2.75", "2.75", 2.75},
        {kNameValueDouble, "1e7", "1e+07", 1e7},
        {kNameValueString, " a b ", " a b ", no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " '" + c.text + "'");
        NameValueCollection values;
        INameValue* value = values.SetFromText("v", c.code, c.text, false);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetType(), c.code);
        // The text of an unsigned char made from empty input is not compared with the table; its
        // type, its missing number and its clone still are.
        if (c.code != kNameValueUChar) {
            EXPECT_EQ(value->ToString(), c.asText);
        }
        double d = -1;
        EXPECT_EQ(value->ToDouble(d), !std::isnan(c.asDouble));
        if (!std::isnan(c.asDouble)) {
            EXPECT_DOUBLE_EQ(d, c.asDouble);
        }
        auto clone = value->Clone();
        EXPECT_EQ(clone->GetType(), c.code);
        EXPECT_EQ(clone->ToString(), value->ToString());
    }
    NameValueCollection values;
    // Codes 0 and 13 stand for no value type. The result is null and no entry is created, even
    // with replace set to true.
    EXPECT_EQ(values.SetFromText("v", 0, "1", true), nullptr);
    EXPECT_EQ(values.SetFromText("v", 13, "1", true), nullptr);
    EXPECT_TRUE(values.IsEmpty());
}

TEST(NameValueTest, FromStringIsStrictAndKeepsTheValueOnFailure) {
    struct Case {
        std::int32_t code;
        const char* text;
        bool ok;
        const char* after; // value text afterwards; the start value is the type's "1"
    };
    // The whole text must be a number, with blanks around it allowed; fractions are cut toward
    // zero, so "-3.9" gives -3. Short types still wrap after a successful parse, whereas "-1"
    // fails for ULong. 9007199254740993 is 2^53 + 1, which a double cannot hold, so parsing it by
    // way of a double would change the last digit.
    const Case cases[] = {
        {kNameValueInt, " 12 ", true, "12"},
        {kNameValueInt, "12abc", false, "1"},
        {kNameValueInt, "", false, "1"},
        {kNameValueInt, "3.9", true, "3"},
        {kNameValueInt, "-3.9", true, "-3"},
        {kNameValueInt, "1e3", true, "1000"},
        {kNameValueInt, "1e30", false, "1"},
        {kNameValueInt, "inf", false, "1"},
        {kNameValueUInt, "3000000000", true, "3000000000"},
        {kNameValueShort, "70000", true, "4464"},
        {kNameValueUShort, "-1", true, "65535"},
        {kNameValueBool, "TRUE", true, "true"},
        {kNameValueBool, "False", true, "false"},
        {kNameValueBool, "0", true, "false"},
        {kNameValueBool, "yes", false, "true"},
        {kNameValueChar, "xyz", true, "x"},
        {kNameValueChar, "", false, "1"},
        {kNameValueDouble, "2,5", false, "1"},
        {kNameValueString, "", true, ""},
        // 64-bit values keep their full width; what lies outside the range fails.
        {kNameValueLong, "9007199254740993", true, "9007199254740993"},
        {kNameValueLong, "-9223372036854775808", true, "-9223372036854775808"},
        {kNameValueLong, "9223372036854775808", false, "1"},
        {kNameValueLong, "-2.9", true, "-2"},
        {kNameValueLong, "1e19", false, "1"},
        {kNameValueLong, "12 apples", false, "1"},
        {kNameValueULong, "18446744073709551615", true, "18446744073709551615"},
        {kNameValueULong, "18446744073709551616", false, "1"},
        {kNameValueULong, "-1", false, "1"},
        {kNameValueULong, "1.5e19", true, "15000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " '" + c.text + "'");
        // Bool starts from "true", so the failing "yes" row can show that the earlier value
        // survives.
        auto value = MakeNameValueFromText(c.code, c.code == kNameValueBool ? "true" : "1");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->FromString(c.text), c.ok);
        EXPECT_EQ(value->ToString(), c.after);
    }
    NameValue<double> d(2.5);
    EXPECT_EQ(d.ToString(), "2.5");
    EXPECT_EQ(d.ToString("%.5f"), "2.50000");
    // The pointer is untyped, so the cast has to match the type held.
    EXPECT_EQ(*static_cast<const double*>(d.GetValuePtr()), 2.5);
}

TEST(NameValueTest, CollectionReplaceRulesAndOrder) {
    NameValueCollection values;
    EXPECT_TRUE(values.IsEmpty());
    EXPECT_NE(values.SetText("b", "one", false), nullptr);
    EXPECT_NE(values.SetFromText("a", kNameValueInt, "5", false), nullptr);
    EXPECT_EQ(values.Find("a"), 1);
    EXPECT_EQ(values.Find("A"), -1); // case-sensitive
    EXPECT_EQ(values.Find("a "), -1);
    EXPECT_EQ(values.GetValue("missing"), nullptr);

    // Without replace the old value stays; with replace the entry keeps its place.
    EXPECT_EQ(values.SetText("b", "two", false), nullptr);
    EXPECT_EQ(values.GetValue("b")->ToString(), "one");
    // Replacing may change the type as well: a text becomes a double, and the entry stays at
    // position 0.
    INameValue* replaced = values.SetFromText("b", kNameValueDouble, "2.5", true);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(values.GetValue("b"), replaced);
    EXPECT_EQ(values.Find("b"), 0);
    EXPECT_EQ(values.GetValue("b")->GetType(), kNameValueDouble);
    // A null value is refused even with replace set to true, so "c" is missing from the names
    // listed below.
    EXPECT_EQ(values.Set("c", nullptr, true), nullptr);

    std::vector<std::string> names;
    for (const NameValueCollection::Entry& entry : values)
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a"}));
}

} // namespace
