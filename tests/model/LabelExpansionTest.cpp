#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "GroupTestModel.h"
#include "ModelSetTestModel.h"
#include "model/building/LabelBackbone.h"
#include "model/building/LabelExpansionContext.h"
#include "model/standins/ISubstructure.h"

namespace {

using Indices = std::vector<std::int32_t>;

// The cases run one after another on one context: each must start at the head of its own list, whatever
// the call before it passed over.
TEST(LabelExpansionTest, MarkReplacedAtomsStartsEveryCallAtTheHead) {
    TestTable model;
    model.Build({"C", "C", "H", "H", "C"}, {{0, 1}, {1, 4}});
    struct Case {
        const char* name;
        Indices attachTo, replacedAfter, attachAfter;
    };
    const std::vector<Case> cases = {
        {"two bonded, then a lone hydrogen", {0, 1, 2}, {2}, {0, 1}},
        {"a lone hydrogen first takes the rest", {2, 0}, {2, 0}, {}},
        {"bonded, lone, bonded, outside the model", {0, 3, 1, 99, -1}, {3, 1}, {0}},
        {"all bonded", {4, 1}, {}, {4, 1}},
        {"empty", {}, {}, {}},
    };
    LabelExpansionContext context(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Atom* atom : model.GetAtoms())
            atom->buildingMark = 0;
        Indices replaced, attachTo = c.attachTo;
        context.MarkReplacedAtoms(replaced, attachTo);
        EXPECT_EQ(replaced, c.replacedAfter);
        EXPECT_EQ(attachTo, c.attachAfter);
        for (std::int32_t i = 0; i < model.GetNumAtoms(); ++i) {
            const bool marked = std::find(replaced.begin(), replaced.end(), i) != replaced.end();
            EXPECT_EQ(model.GetAtom(i)->buildingMark != 0, marked) << i;
        }
    }
}

TEST(LabelExpansionTest, LabelOrderKeyHoldsAtZeroInsteadOfWrapping) {
    const std::vector<std::pair<std::int32_t, std::uint32_t>> cases = {
        {-5, 65535u * 8192u}, {0, 65535u * 8192u}, {1, 65534u * 8192u}, {65534, 8192u},
        {65535, 0u},          {65536, 0u},         {70000, 0u},         {INT_MAX, 0u},
    };
    for (auto [index, key] : cases)
        EXPECT_EQ(LabelOrderKey(index), key) << index;
}

// One inserted substructure, never destroyed by the atoms that refer to it.
class OneSubstructure : public ISubstructure {
public:
    void AddRef() override {}
    void Release() override {}
};

TEST(LabelExpansionTest, LabelPriorityOrdersByOriginUnitAndReplacedMark) {
    TestTable model;
    // from (0) bonded to p1, p2 and the candidate (3); p1 also bonded to 4, 5 and 6; all of one unit.
    model.Build({"C", "C", "C", "C", "H", "H", "H"}, {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}, {1, 6}});
    static OneSubstructure unit;
    Atom* from = model.GetAtom(0);
    Atom* candidate = model.GetAtom(3);
    CalcSortExpandLabelBuilder builder(model, 0);
    const std::uint32_t stays = 0x80000000u;
    // Atoms made from no substructure share no unit.
    EXPECT_EQ(builder.GetPriority(candidate, from), stays);
    for (Atom* atom : model.GetAtoms())
        atom->SetSubstructure(&unit);
    EXPECT_EQ(builder.GetPriority(candidate, nullptr), stays);
    EXPECT_EQ(builder.GetPriority(candidate, from), stays + 4096);
    model.GetAtom(1)->workMark = 1;
    EXPECT_EQ(builder.GetPriority(candidate, from), stays + 4096 + 1024);
    for (int i : {4, 5})
        model.GetAtom(i)->workMark = 1;
    // p1 has from, 4 and 5 placed: three partners of the candidate's unit.
    from->workMark = 1;
    EXPECT_EQ(builder.GetPriority(candidate, from), stays + 4096 + 1024 + 512);
    model.GetAtom(2)->workMark = 1;
    EXPECT_EQ(builder.GetPriority(candidate, from), stays + 4096 + 2048);
    candidate->buildingMark = 1;
    EXPECT_EQ(builder.GetPriority(candidate, from), 4096u + 2048u);
    candidate->buildingMark = 0;

    // Far down a large model the key is held at 0, so such an atom never outranks one near the top.
    Atom* origin = model.GetAtom(6);
    candidate->sourceAtom = origin;
    origin->SetIndex(70000);
    const std::uint32_t farOrigin = builder.GetPriority(candidate, nullptr);
    origin->SetIndex(65534);
    const std::uint32_t nearOrigin = builder.GetPriority(candidate, nullptr);
    EXPECT_EQ(farOrigin, stays);
    EXPECT_EQ(nearOrigin, stays + 8192);
    builder.labelOrder = true;
    candidate->SetIndex(100000);
    EXPECT_EQ(builder.GetPriority(candidate, nullptr), stays);
    for (Atom* atom : model.GetAtoms())
        atom->SetSubstructure(nullptr);
}

void Double(TestTable& model, int a, int b) {
    model.CreateBond(model.GetAtom(a), model.GetAtom(b))->SetBondType(kBondDouble);
}

// Ala-Gly's heavy atoms, hydrogens left out: each residue's N, CA and C go into a pass-through
// "Backbone" group of the fragment; the side chain is named from the CA on.
TEST(LabelExpansionTest, BackboneGroupsEachResidueAndNamesItsSideChain) {
    GroupTestModel m;
    const char* symbols[] = {"N", "C", "C", "O", "C", "N", "C", "C", "O", "O"};
    std::vector<Atom*> a;
    for (const char* symbol : symbols)
        a.push_back(m.Add(symbol));
    for (auto [x, y] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {1, 4}, {2, 5}, {5, 6}, {6, 7}, {7, 9}})
        m.Join(a[x], a[y]);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{2, 3}, {7, 8}})
        m.Join(a[x], a[y])->SetBondType(kBondDouble);
    m.Perceive();
    ModelGroup* fragment = a[0]->GetParent();
    ASSERT_NE(fragment, nullptr);
    ASSERT_TRUE(PerceiveLabelBackbone(m.model, m.model.GetNumAtoms()));
    std::vector<std::string> names;
    for (Atom* atom : a)
        names.push_back(atom->nameText);
    EXPECT_EQ(names, (std::vector<std::string>{"", " CA", "", "", " CB", "", " CA", "", "", ""}));
    for (int first : {0, 5}) {
        ModelGroup* backbone = a[first]->GetParent();
        ASSERT_NE(backbone, fragment);
        EXPECT_EQ(backbone->GetName(), "Backbone");
        EXPECT_TRUE(backbone->GetPassThrough());
        EXPECT_EQ(backbone->GetParent(), fragment);
        EXPECT_EQ(a[first + 1]->GetParent(), backbone);
        EXPECT_EQ(a[first + 2]->GetParent(), backbone);
    }
    EXPECT_NE(a[0]->GetParent(), a[5]->GetParent());
    for (int other : {3, 4, 8, 9})
        EXPECT_EQ(a[other]->GetParent(), fragment) << other;
}

// An N near the end of the new atoms, or a carbonyl oxygen outside them, is no backbone; nothing past
// the list's end is read.
TEST(LabelExpansionTest, BackboneSearchStaysInsideTheNewAtoms) {
    struct Case {
        const char* name;
        std::vector<const char*> symbols;
        std::vector<std::pair<int, int>> singles, doubles;
        int count;
    };
    const std::vector<Case> cases = {
        {"N last", {"C", "C", "O", "N"}, {{0, 1}}, {{1, 2}}, 4},
        {"N C last", {"C", "O", "N", "C"}, {{2, 3}}, {}, 4},
        {"N C C without O", {"H", "N", "C", "C"}, {{1, 2}, {2, 3}}, {}, 4},
        {"O before the new atoms", {"O", "N", "C", "C", "H"}, {{1, 2}, {2, 3}}, {{3, 0}}, 4},
        {"C=C instead of C-C", {"N", "C", "C", "O"}, {{0, 1}}, {{1, 2}, {2, 3}}, 4},
        {"count over the model", {"N", "C", "C", "O"}, {{0, 1}, {1, 2}}, {{2, 3}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTable model;
        for (const char* symbol : c.symbols)
            model.Add(symbol);
        for (auto [a, b] : c.singles)
            model.CreateBond(model.GetAtom(a), model.GetAtom(b));
        for (auto [a, b] : c.doubles)
            Double(model, a, b);
        EXPECT_FALSE(PerceiveLabelBackbone(model, c.count));
        std::set<Atom*> all(model.GetAtoms().begin(), model.GetAtoms().end());
        Atom *ca, *carbon, *o;
        for (std::int32_t at = model.GetNumAtoms() - 2; at < model.GetNumAtoms() + 2; ++at)
            EXPECT_FALSE(FindBackboneFrom(model, at, model.GetNumAtoms() + 3, all, ca, carbon, o)) << at;
    }
}

} // namespace
