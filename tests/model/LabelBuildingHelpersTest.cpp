#include <gtest/gtest.h>

#include <vector>

#include "ModelCoreTestUtil.h"
#include "ModelSetTestModel.h"
#include "model/building/LabelBuildingHelpers.h"
#include "model/standins/ISubstructure.h"

namespace {

// A substructure whose reference count the tests can watch; never destroyed by the atoms.
class CountedSubstructure : public ISubstructure {
public:
    void AddRef() override { ++count; }
    void Release() override { --count; }
    int count = 0;
};

ISubstructure* Sub(int which) {
    static CountedSubstructure subs[3];
    if (which < 0) return NoSubstructure();
    if (which == 9) return nullptr;
    return &subs[which];
}

// Atoms a and b with substructures and optional source atoms pa and pb (-2: no source atom).
struct PairCase {
    const char* name;
    int subA, subB, subPA, subPB;
    bool same;
};

TEST(LabelBuildingHelpersTest, AreInSameSubstructureFollowsSourceAtoms) {
    const std::vector<PairCase> cases = {
        {"both none, no sources", -1, -1, -2, -2, false},
        {"same substructure", 0, 0, -2, -2, true},
        {"both null count as one", 9, 9, -2, -2, true},
        {"different, no sources", 0, 1, -2, -2, false},
        {"a none, its source shares b's", -1, 1, 1, -2, true},
        {"a none, sources share", -1, 2, 1, 1, true},
        {"a none, no source", -1, 1, -2, 1, false},
        {"b none, its source shares a's", 0, -1, -2, 0, true},
        {"b none, sources share", 2, -1, 1, 1, true},
        {"distinct, a's source shares b", 0, 1, 1, -2, true},
        {"distinct, a's source shares b's source", 0, 1, 2, 2, true},
        // With a source atom of its own, a itself is not compared with b's source.
        {"distinct, a vs b's source skipped", 0, 1, 2, 0, false},
        {"distinct, a without source vs b's source", 0, 1, -2, 0, true},
        {"source none never matches", -1, -1, -1, -1, false},
    };
    for (const PairCase& c : cases) {
        modeltest::Molecule m;
        Atom* a = m.Add("C");
        Atom* b = m.Add("C");
        a->SetSubstructure(Sub(c.subA));
        b->SetSubstructure(Sub(c.subB));
        if (c.subPA != -2) {
            a->sourceAtom = m.Add("C");
            a->sourceAtom->SetSubstructure(Sub(c.subPA));
        }
        if (c.subPB != -2) {
            b->sourceAtom = m.Add("C");
            b->sourceAtom->SetSubstructure(Sub(c.subPB));
        }
        EXPECT_EQ(AreInSameSubstructure(a, b), c.same) << c.name;
        for (auto& atom : m.atoms)
            atom->SetSubstructure(nullptr);
    }
}

TEST(LabelBuildingHelpersTest, GroupTestsUseTheAtomsOrItsSourcesSubstructure) {
    modeltest::Molecule m;
    Atom* a = m.Add("C");
    Atom* b = m.Add("C");
    Atom* c = m.Add("C");
    Atom* d = m.Add("C");
    Atom* source = m.Add("N");
    a->SetSubstructure(Sub(0));
    b->SetSubstructure(Sub(0));
    c->SetSubstructure(Sub(1));
    d->SetSubstructure(Sub(1));
    EXPECT_FALSE(AreThreeInSubstructureOf(a, b, c));
    // c counts as in substructure 0 through its own source atom.
    c->sourceAtom = source;
    source->SetSubstructure(Sub(0));
    EXPECT_TRUE(AreThreeInSubstructureOf(a, b, c));
    EXPECT_FALSE(AreFourInSubstructureOf(a, b, c, d));
    // Through a's source atom: substructure 1 holds c and d, but not b.
    a->sourceAtom = d;
    EXPECT_FALSE(AreFourInSubstructureOf(a, b, c, d));
    b->SetSubstructure(Sub(1));
    EXPECT_TRUE(AreFourInSubstructureOf(a, b, c, d));
    a->SetSubstructure(NoSubstructure());
    a->sourceAtom = nullptr;
    EXPECT_FALSE(AreThreeInSubstructureOf(a, b, c));

    EXPECT_TRUE(HaveSameSourceAtom(c, source));
    EXPECT_FALSE(HaveSameSourceAtom(c, d));
    d->sourceAtom = source;
    EXPECT_TRUE(HaveSameSourceAtom(c, d));
    for (auto& atom : m.atoms)
        atom->SetSubstructure(nullptr);
    EXPECT_EQ(static_cast<CountedSubstructure*>(Sub(0))->count, 0);
}

TEST(LabelBuildingHelpersTest, JoinedThroughBuiltAtom) {
    TestTable model;
    // 0-1-2, 0-3; atom 1 carries the building mark.
    model.Build({"C", "C", "C", "C"}, {{0, 1}, {1, 2}, {0, 3}});
    model.GetAtom(1)->buildingMark = 1;
    EXPECT_TRUE(IsJoinedThroughBuiltAtom(model, 0, 2));
    EXPECT_FALSE(IsJoinedThroughBuiltAtom(model, 3, 2)); // 3's neighbour 0 is not marked
    EXPECT_TRUE(IsJoinedThroughBuiltAtom(model, 0, 1));  // directly bonded to the marked atom
    model.GetAtom(1)->buildingMark = 0;
    EXPECT_FALSE(IsJoinedThroughBuiltAtom(model, 0, 2));
    // Indexes outside the model are never used.
    EXPECT_FALSE(IsJoinedThroughBuiltAtom(model, -1, 2));
    EXPECT_FALSE(IsJoinedThroughBuiltAtom(model, 0, 4));
}

// For the label builders an atom made from no substructure belongs to no unit: two such atoms (both links
// null) share none, while atoms of one occurrence share one, also through their origin atoms.
TEST(LabelBuildingHelpersTest, LabelUnitsNeedASubstructureLink) {
    TestTable model;
    model.Build({"C", "C", "C", "C"}, {});
    Atom* a = model.GetAtom(0);
    Atom* b = model.GetAtom(1);
    Atom* c = model.GetAtom(2);
    Atom* d = model.GetAtom(3);
    EXPECT_TRUE(HaveSameSubstructure(a, b)); // the model's own test: null is an ordinary value
    EXPECT_FALSE(SameLabelUnit(a, b));
    EXPECT_FALSE(SubstructureContains(a, b, c));
    a->SetSubstructure(Sub(0));
    b->SetSubstructure(Sub(0));
    c->sourceAtom = b;
    d->SetSubstructure(NoSubstructure());
    EXPECT_TRUE(SameLabelUnit(a, b));
    EXPECT_TRUE(SameLabelUnit(a, c)); // through c's origin
    EXPECT_FALSE(SameLabelUnit(a, d));
    EXPECT_TRUE(SubstructureContains(a, b, c));
    EXPECT_FALSE(SubstructureContains(a, b, d));
    EXPECT_TRUE(SameOrigin(c, b));
    for (Atom* atom : model.GetAtoms())
        atom->SetSubstructure(nullptr);
}

} // namespace
