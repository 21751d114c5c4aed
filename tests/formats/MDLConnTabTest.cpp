// The connection table's helpers: defaults, S-group names and order, label clean-up, carbon labels, the
// maker number lists, collections and the coordinate mapper.
#include <gtest/gtest.h>

#include <stdexcept>

#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLCoordMapper.h"

namespace {
// Checks the connection table's helpers one at a time: each test makes its own table, S-group,
// collection or mapper, calls a helper and compares the result with literals. Nothing is shared
// between tests, so they can run in any order. Numbers that name atoms are one-based positions in
// m_atoms. Several helpers are also given input that names nothing or cannot be read, which fixes
// whether they ignore it, fall back to a default or throw.
TEST(MDLConnTab, FreshTable) {
    MDLConnTab table(true);
    EXPECT_EQ(table.m_version, 1);
    EXPECT_EQ(table.m_bondLength, 30.0);
    EXPECT_TRUE(table.m_placeAtOrigin);
    EXPECT_TRUE(table.ShouldLabelCarbons());
    EXPECT_EQ(MDLSGroup(1, "SUP").m_class, " ");
    // Numbers outside the table give an empty record.
    EXPECT_EQ(table.AtomByNumber(3).m_rxnRole, 2);
    EXPECT_EQ(table.BondByNumber(-1).m_type, 0);
}

TEST(MDLConnTab, SGroupNames) {
    EXPECT_STREQ(MDLSGroupTypeName(14), "GEN");
    EXPECT_STREQ(MDLSGroupTypeName(99), "GEN");
    EXPECT_STREQ(MDLSGroupTypeName(12), "DAT");
    EXPECT_EQ(MDLSGroupTypeCode("MIX"), 10);
    EXPECT_EQ(MDLSGroupSubtypeCode("BLO"), 3);
    // "SU" and "SUPX" show that a name must match as a whole: a prefix or a longer word throws
    // just as an unknown one does.
    for (const char* bad : {"XYZ", "SU", "SUPX", ""})
        EXPECT_THROW(MDLSGroupTypeCode(bad), std::runtime_error) << bad;
    EXPECT_THROW(MDLSGroup(1, "ABC"), std::runtime_error);
}

TEST(MDLConnTab, SGroupOrder) {
    // The numbers run against the sizes: big has number 1 but three atoms, small has 9 but two, so
    // ordering by number alone would fail.
    MDLSGroup big(1, "SUP"), small(9, "SUP"), apart(5, "SUP");
    big.m_atoms = {1, 2, 3};
    small.m_atoms = {3, 4};
    apart.m_atoms = {7};
    EXPECT_TRUE(MDLSGroupLess(small, big)); // sharing atom 3: fewer atoms first
    EXPECT_FALSE(MDLSGroupLess(big, small));
    EXPECT_TRUE(MDLSGroupLess(apart, small)); // disjoint: by number
    EXPECT_FALSE(MDLSGroupLess(small, apart));
}

// Only the first caret goes, and not when it is the whole label: "a^b^c" gives "ab^c" while "^"
// stays. A backslash goes together with the letter after it.
TEST(MDLConnTab, LabelFormattingStripped) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {{"\\S2\\nH", "2H"}, {"^", "^"}, {"a^b^c", "ab^c"}, {"CH\\s3", "CH3"}, {"\\s\\s\\n", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(StripLabelFormatting(c.text), c.want) << c.text;
}

TEST(MDLConnTab, CarbonLabels) {
    MDLConnTab table(true);
    auto atom = [&](const char* symbol, const char* alias) {
        MDLAtom a;
        a.m_symbol = symbol;
        a.m_alias = alias;
        table.m_atoms.push_back(a);
    };
    atom("C", "");   // 1 isolated
    atom("C", "C");  // 2 isolated with alias C
    atom("C", "Me"); // 3 isolated with its own alias
    atom("C", "");   // 4 allene centre: double bonds to 5 and 6
    atom("C", "");
    atom("C", "");
    atom("N", ""); // 7 isolated, not carbon
    for (auto [a, b] : {std::pair{4, 5}, std::pair{4, 6}}) {
        MDLBond bond;
        bond.m_atom1 = a;
        bond.m_atom2 = b;
        bond.m_type = 2;
        table.m_bonds.push_back(bond);
    }
    table.LabelCarbons();
    // Alias "C" gives way to "CH4" while "Me" is kept; atoms 5 and 6, with one double bond each,
    // stay bare.
    const char* want[] = {"CH4", "CH4", "Me", "C", "", "", ""};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(table.m_atoms[i].m_alias, want[i]) << i + 1;

    // A bond naming an atom outside the records labels nothing.
    MDLConnTab broken(true);
    broken.m_atoms.resize(1);
    broken.m_atoms[0].m_symbol = "C";
    broken.m_bonds.resize(1);
    broken.m_bonds[0].m_atom1 = 1;
    broken.m_bonds[0].m_atom2 = 4;
    broken.LabelCarbons();
    EXPECT_EQ(broken.m_atoms[0].m_alias, "");
}

TEST(MDLConnTab, MakerNumberLists) {
    std::vector<std::int32_t> values = {9};
    // The numbers are appended, so 9 stays in front, and 3-5 expands with both ends included.
    ParseMakerIntList("1,3-5", values);
    EXPECT_EQ(values, (std::vector<std::int32_t>{9, 1, 3, 4, 5}));
    values.clear();
    ParseMakerIntList("empty", values);
    EXPECT_TRUE(values.empty());
    // Charge lists carry negative numbers, as the extension writer puts them.
    ParseMakerIntList("-1,0,1", values);
    EXPECT_EQ(values, (std::vector<std::int32_t>{-1, 0, 1}));
    EXPECT_THROW(ParseMakerIntList("1,x", values), std::runtime_error);
    EXPECT_THROW(ParseMakerIntList("5-3", values), std::runtime_error);
}

TEST(MDLConnTab, CollectionLists) {
    std::set<std::int32_t> numbers;
    // The leading 3 is a count, not a member; x is no number and 7 lies past the three counted
    // entries, which leaves 5 and 1.
    MDLCollection::AddNumbers("3 5 1 x 7", numbers);
    EXPECT_EQ(numbers, (std::set<std::int32_t>{1, 5}));
    std::set<std::string> names;
    MDLCollection::AddNames("2 b a", names);
    EXPECT_EQ(names, (std::set<std::string>{"a", "b"}));
}

TEST(MDLCoordMapper, ScaleSignsAndBox) {
    struct Point {
        double m_x, m_y, m_z;
    };
    const std::vector<Point> pair = {{1.0, 2.0, 0.0}, {2.523, 2.0, 0.0}};
    const MDLCoordMapper boxed(pair, 30.0 / 1.523, 1, -1, -1, true);
    EXPECT_EQ(boxed.Map2D(1.0, 2.0), (std::array<std::int32_t, 2>{0, 0}));
    // 1.523 units at a scale of 30 / 1.523 make 30, and 30 * 65536 is 1966080.
    EXPECT_EQ(boxed.Map2D(2.523, 2.0), (std::array<std::int32_t, 2>{1966080, 0}));
    const MDLCoordMapper free(pair, 30.0 / 1.523, 1, -1, -1, false);
    // Without the box the origin stays put. The products 1290925.8 and -2581851.6 are cut towards
    // zero, not rounded.
    EXPECT_EQ(free.Map2D(1.0, 2.0), (std::array<std::int32_t, 2>{1290925, -2581851}));
    const std::vector<Point> wide = {{0, 0, 0}, {2000, 10, 0}};
    // At 19.7 the 2000 units would span 39400; the scale drops to 15, which makes 30000.
    EXPECT_DOUBLE_EQ(MDLCoordMapper(wide, 19.7, 1, -1, -1, true).Scale(), 15.0);
    const std::vector<Point> single = {{5, 5, 0}};
    // A single point has no extent to fit, so the scale asked for stays.
    EXPECT_DOUBLE_EQ(MDLCoordMapper(single, 19.7, 1, -1, -1, true).Scale(), 19.7);
    // Far outside the box: held at the 32-bit range.
    EXPECT_EQ(free.Map2D(1e9, 0)[0], 2147483647);
}
} // namespace
