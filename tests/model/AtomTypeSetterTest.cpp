/*
 * Runs AtomTypeSetter on tiny models against a small type table, from the lookup by symbol through
 * the matching of single types to the final choice. The fixture installs the table and resets the
 * type index around each test, so that no index outlives the table it was built from. Each test
 * constructs a setter on a model and needs Prepare to return 0 before it asks for types. Matching
 * works on information taken from the atom by MakeTypingInfo, so ring size and charge have to be
 * set before that call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/building/AtomTypeSetter.h"
#include "parameters/ParameterSet.h"
#include "platform/ErrorCodes.h"
#include "tests/support/ScopedParameterTables.h"

namespace {

// Fills in the values that matching looks at; the defaults describe a neutral type with a ring
// limit of 0 and no multiple bonds.
AtomTypeEntry Typed(const std::string& name, const std::string& symbol, int geometry, double charge = 0.0,
                    int maxRing = 0, int doubles = 0, int delocalized = 0) {
    AtomTypeEntry e = TestAtomType(name, symbol, geometry);
    e.Charge = charge;
    e.MaxRing = maxRing;
    e.Double = doubles;
    e.Delocalized = delocalized;
    return e;
}

class AtomTypeSetterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the stored error, so a text read later cannot stem from an earlier test.
        ResetStoredError();
        // The two X types differ only in name, which gives the tie test two equal candidates, and
        // "C small ring" differs from "C sp3" in its ring limit of 4.
        table = &tables.InstallBuildingTypes(
            {Typed("H", "H", kGeometryOneLigand), Typed("C sp3", "C", kGeometryTetrahedral),
             Typed("C small ring", "C", kGeometryTetrahedral, 0.0, 4),
             Typed("C sp2", "C", kGeometryTrigonalPlanar, 0.0, 0, 1),
             Typed("C aromatic", "C", kGeometryTrigonalPlanar, 0.0, 0, 1, 1),
             Typed("O anion", "O", kGeometryOneLigand, -0.5), Typed("X first", "X", kGeometryTetrahedral),
             Typed("X second", "X", kGeometryTetrahedral)},
            {{1, "H"}, {2, "H"}, {3, "H"}, {4, "H"}});
        // Comes after the installation, so the next index is built from the new table.
        ResetAtomTypeIndex();
    }
    // Runs before the members are destroyed, so the index is dropped while the table still exists.
    void TearDown() override { ResetAtomTypeIndex(); }
    const AtomTypeEntry* Type(const char* name) { return table->FindByName(name); }

    // Declared before model and therefore destroyed after it: atoms hold plain pointers to the
    // table's types.
    ScopedParameterTables tables;
    CqvTblAtomType* table = nullptr;
    TestTable model;
};

TEST_F(AtomTypeSetterTest, TheIndexListsATypesOfASymbolByName) {
    AtomTypeSetter setter(model);
    ASSERT_EQ(setter.Prepare(false), 0);
    std::vector<std::string> names;
    for (const AtomTypeEntry* type : setter.FindTypesForSymbol("C"))
        names.push_back(type->Name);
    // The order is by name, not by installation, where "C sp3" came first. "C small ring" precedes
    // "C sp2" because m sorts before p.
    EXPECT_EQ(names, (std::vector<std::string>{"C aromatic", "C small ring", "C sp2", "C sp3"}));
    EXPECT_TRUE(setter.FindTypesForSymbol("c").empty()); // symbols compare exactly
}

TEST_F(AtomTypeSetterTest, MatchesAtomTestsRingLimitMultipleBondsPiWeightAndCharge) {
    // C1=C2, C3 with a delocalised bond to C4, O5 alone.
    model.Build({"C", "C", "C", "C", "O"}, {{0, 1}, {2, 3}});
    model.GetBond(0)->SetOrderAndType(2, false, false);
    model.GetBond(1)->SetOrderAndType(2, false, false);
    model.GetBond(1)->SetBondType(kBondDelocalized);
    // Set after the bond type, so that the bond ends up delocalised with a stored order of 2; it
    // still gives the atom a pi weight of only 1.
    model.GetBond(1)->SetStoredOrder(2);
    AtomTypeSetter setter(model);
    ASSERT_EQ(setter.Prepare(false), 0);
    struct Case {
        const char* what;
        int atom;
        const char* type;
        int ringSize;
        double charge;
        bool strict;
        bool fits;
    };
    // A double bond weighs 2 and a delocalised one 1, so "C aromatic" has weight 3. Strict
    // matching wants equal weights, while the loose form lets weight 1 match a type of weight 2.
    // The charge tolerance lies between 0.0005 and 0.0015.
    const Case cases[] = {
        {"a ring type without multiple bonds on a double-bonded atom", 0, "C small ring", 3, 0.0, false,
         false},
        {"an atom in no ring", 0, "C sp2", 0, 0.0, false, true},
        {"no multiple bonds against a double bond", 0, "C sp3", 0, 0.0, false, false},
        {"weight 2 against a type of weight 2", 0, "C sp2", 0, 0.0, true, true},
        {"weight 2 against a type of weight 3", 0, "C aromatic", 0, 0.0, true, false},
        {"weight 1 (delocalised) against weight 2, not strict", 2, "C sp2", 0, 0.0, false, true},
        {"weight 1 against weight 2, strict", 2, "C sp2", 0, 0.0, true, false},
        {"charge 0.0005 from the type's", 4, "O anion", 0, -0.5005, false, true},
        {"charge 0.0015 from the type's", 4, "O anion", 0, -0.5015, false, false},
        {"another element", 4, "C sp3", 0, 0.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Atom* atom = model.GetAtom(c.atom);
        // Several cases share an atom, so both values are written each time; otherwise those of
        // the previous case would remain.
        atom->SetRingSize(c.ringSize);
        atom->SetPartialCharge(c.charge);
        const AtomTypingInfo info = setter.MakeTypingInfo(atom);
        EXPECT_EQ(setter.MatchesAtom(atom, info, Type(c.type), c.strict), c.fits);
    }
    // A ring limit without multiple bonds: only rings of at most the limit.
    TestTable ring;
    ring.Build({"C"}, {});
    AtomTypeSetter ringSetter(ring);
    ASSERT_EQ(ringSetter.Prepare(false), 0);
    Atom* atom = ring.GetAtom(0);
    // A ring limit also demands a ring: size 0 fails, 3 and 4 fit the limit of 4, and 5 is too
    // large.
    for (auto [size, fits] : {std::pair{0, false}, {3, true}, {4, true}, {5, false}}) {
        atom->SetRingSize(size);
        EXPECT_EQ(ringSetter.MatchesAtom(atom, ringSetter.MakeTypingInfo(atom), Type("C small ring"), false),
                  fits)
            << size;
    }
}

TEST_F(AtomTypeSetterTest, AnElementWithoutTypesFailsWithItsSymbolAndItsBondCount) {
    struct Case {
        int neighbours;
        const char* text;
    };
    // The wording follows the number of bonds: none leaves the ligands out, one gives "one or
    // more", and three puts the number itself into the text.
    const Case cases[] = {
        {0, "There are no atom types defined for Zz"},
        {1, "There are no atom types defined for Zz with one or more ligands."},
        {3, "There are no atom types defined for Zz with at least 3 ligands."},
    };
    for (const Case& c : cases) {
        TestTable one;
        Atom* zz = one.Add("Zz", 1);
        for (int i = 0; i < c.neighbours; ++i)
            one.CreateBond(zz, one.Add("H", i + 2));
        AtomTypeSetter setter(one);
        ASSERT_EQ(setter.Prepare(false), 0);
        EXPECT_NE(setter.ChooseTypeForAtom(zz), 0);
        EXPECT_EQ(GetStoredError().text, c.text);
        // A failed choice leaves the atom without a type.
        EXPECT_EQ(zz->GetAtomType(), nullptr);
    }
}

TEST_F(AtomTypeSetterTest, ChooseTypeForAtomPrefersTheNearestPiWeightAndReportsTies) {
    model.Build({"C", "C", "X"}, {{0, 1}});
    model.GetBond(0)->SetOrderAndType(2, false, false);
    AtomTypeSetter setter(model);
    ASSERT_EQ(setter.Prepare(false), 0);
    EXPECT_EQ(setter.ChooseTypeForAtom(model.GetAtom(0)), 0);
    // The double bond gives weight 2. "C sp2" also has 2 and "C aromatic" 3, so the distances are
    // 0 and 1.
    EXPECT_EQ(model.GetAtom(0)->GetAtomType(), Type("C sp2"));
    // Two types equal on every criterion: the choice is not unique.
    TypingInfoMap map;
    Atom* x = model.GetAtom(2);
    // The reference names the entry inside the map, so the candidates collected through info are
    // the ones ChooseBestType finds through map. A separate copy would leave the map's list empty.
    AtomTypingInfo& info = map[x] = setter.MakeTypingInfo(x);
    setter.CollectMatchingTypes(x, info, true);
    ASSERT_EQ(info.candidates.size(), 2u);
    // Starts at 1, so the 0 expected below must have been written by the call.
    std::uint8_t unique = 1;
    const AtomTypeEntry* best = setter.ChooseBestType(x, map, unique);
    EXPECT_EQ(unique, 0);
    EXPECT_TRUE(best == Type("X first") || best == Type("X second"));
    // Against the atom's current type the current one stays.
    x->SetAtomType(Type("X second"));
    std::uint8_t retype = 1;
    EXPECT_EQ(setter.NeedsRetyping(x, retype), 0);
    EXPECT_TRUE(setter.CurrentTypeStillFits(x));
}

} // namespace
