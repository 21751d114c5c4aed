/*
 * Checks the element table, the pseudo-element table laid over it and the color names. The fixture
 * loads the global element table once, and its tests only read it; tests that parse their own text
 * or replace records use local tables. In the parsed text an element line opens a record and the
 * isotope lines after it add to that record. The pseudo-element table answers for its own numbers
 * and symbols first and passes others on to the element table, so tests that ask it about elements
 * need the global table loaded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "hvutil/ColorNames.h"
#include "hvutil/Elements.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PeriodicTableData.h"
#include "hvutil/PseudoElementTable.h"

using hv::gPeriodicTable;
using hv::hvElement;
using hv::hvPeriodicTable;

namespace {

// gtest calls SetUpTestSuite once, before the first test of the suite, so the tests share one
// table and must not change it.
class PeriodicTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gPeriodicTable->EnsureLoaded(); }
    static const hvElement& El(int z) {
        return gPeriodicTable->GetElementByIndex(static_cast<std::uint32_t>(z));
    }
};

// Element symbols 1 to 111, typed independently of the built-in text.
const char* const kSymbols[] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",
    "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge",
    "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd",
    "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd",
    "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg",
    "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm",
    "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg"};
// A symbol left out would shift the ones behind it, and the loops below read kSymbols[z - 1] for z
// up to 111.
static_assert(sizeof kSymbols / sizeof kSymbols[0] == 111);

TEST_F(PeriodicTableTest, BuiltInTextHasTheDocumentedShape) {
    const std::string_view text = hv::detail::BuiltInElementText();
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    // The last line has no line break, so 398 breaks make 399 lines: 111 element lines and the 288
    // isotope lines counted at the end of this test.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 398); // 399 lines
    EXPECT_EQ(text.find('\r'), std::string_view::npos);

    hvPeriodicTable table;
    std::string error;
    EXPECT_TRUE(table.ParseTable(text, error)) << error;
    EXPECT_TRUE(error.empty());
    // Records are stored at their atomic number and place 0 stays empty, so 111 elements need 112
    // places.
    EXPECT_EQ(table.GetTableSize(), 112u);
    EXPECT_EQ(table.GetIsotopeSymbolCount(), 2u);
    // The 111 element symbols plus the isotope symbols D and T.
    EXPECT_EQ(table.GetSymbolIndexSize(), 113u);
    EXPECT_FALSE(table.HasElementData(0));
    std::size_t isotopes = 0;
    for (int z = 1; z <= 111; ++z)
        isotopes += table.GetElementByIndex(z).isotopes.size();
    EXPECT_EQ(isotopes, 288u);
}

TEST_F(PeriodicTableTest, EveryElementAnswersBySymbolNumberAndPrefix) {
    for (int z = 1; z <= 111; ++z) {
        const std::string sym = kSymbols[z - 1];
        SCOPED_TRACE(sym);
        ASSERT_TRUE(gPeriodicTable->HasElementData(z));
        EXPECT_EQ(gPeriodicTable->GetSymbol(z), sym);
        EXPECT_EQ(El(z).number, z);
        EXPECT_EQ(El(z).massNumber, 0);
        EXPECT_FALSE(El(z).name.empty());
        EXPECT_EQ(gPeriodicTable->GetAtomicNumber(sym), z);
        const hvElement* exact = gPeriodicTable->FindElement(sym);
        ASSERT_NE(exact, nullptr);
        EXPECT_EQ(exact->number, z);
        // A following digit never extends a symbol: the prefix search must find the element itself.
        std::size_t matched = 99;
        // matched starts at 99, which is no symbol's length, so the next check also proves that it
        // was written.
        EXPECT_EQ(gPeriodicTable->LookupSymbol(sym + "2", &matched), z);
        EXPECT_EQ(matched, sym.size());
        EXPECT_GT(gPeriodicTable->GetMass(z).GetValue(), 0.0);
        EXPECT_TRUE(gPeriodicTable->GetMass(z).IsExact());
    }
}

TEST_F(PeriodicTableTest, MassesAgreeWithIupacAtStoredPrecision) {
    // IUPAC/CIAAW standard atomic weights (conventional values for interval elements).
    struct Case {
        int z;
        const char* weight;
    };
    const Case cases[] = {
        {1, "1.008"},        {2, "4.002602"},     {6, "12.011"},        {7, "14.007"},    {8, "15.999"},
        {9, "18.998403162"}, {11, "22.98976928"}, {15, "30.973761998"}, {16, "32.06"},    {17, "35.45"},
        {26, "55.845"},      {29, "63.546"},      {35, "79.904"},       {47, "107.8682"}, {53, "126.90447"},
        {79, "196.966570"},  {82, "207.2"},       {92, "238.02891"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        const std::string w = c.weight;
        // The allowed difference is half a unit in the last decimal of the quoted weight. "12.011"
        // has 3 decimals, which gives 0.0005, so carbon's stored 12.0107 passes with a difference
        // of 0.0003. The extra 1e-12 keeps a difference of exactly half a unit from failing
        // through rounding.
        const std::size_t decimals = w.size() - w.find('.') - 1;
        const double halfUnit = 0.5 * std::pow(10.0, -static_cast<double>(decimals));
        EXPECT_LE(std::fabs(gPeriodicTable->GetMass(c.z).GetValue() - std::stod(w)), halfUnit + 1e-12);
    }
    // Without data: 0, exact, no text.
    const hvRealNum none = gPeriodicTable->GetMass(112);
    EXPECT_EQ(none.GetValue(), 0.0);
    EXPECT_TRUE(none.IsExact());
    EXPECT_TRUE(none.GetText().empty());
}

TEST_F(PeriodicTableTest, GivenRowsAreReadAsWritten) {
    const hvElement& c = El(6);
    EXPECT_EQ(c.symbol, "C");
    EXPECT_EQ(c.name, "Carbon");
    EXPECT_DOUBLE_EQ(c.mass.GetValue(), 12.0107);
    EXPECT_EQ(c.valences, (std::vector<int>{4}));
    EXPECT_EQ(c.defaultValence, 4);
    EXPECT_DOUBLE_EQ(c.ionization.GetValue(), 1086.5);
    EXPECT_DOUBLE_EQ(c.electronegativity.GetValue(), 2.55);
    EXPECT_DOUBLE_EQ(c.meltingPoint.GetValue(), 3527);
    EXPECT_DOUBLE_EQ(c.boilingPoint.GetValue(), 4000);
    EXPECT_DOUBLE_EQ(c.density.GetValue(), 2.267);
    EXPECT_EQ(c.radius, 71);
    EXPECT_EQ(c.discovery, "Prehistoric");
    ASSERT_EQ(c.isotopes.size(), 2u);
    EXPECT_DOUBLE_EQ(c.isotopes[0].exactMass, 12.0);
    EXPECT_DOUBLE_EQ(c.isotopes[0].abundance, 98.93);
    EXPECT_EQ(c.isotopes[0].massNumber, 12);
    EXPECT_DOUBLE_EQ(c.isotopes[1].exactMass, 13.0033548378);
    EXPECT_EQ(c.isotopes[1].massNumber, 13);
    // Carbon-13 has no symbol of its own, so its mark is null and not an empty text.
    EXPECT_EQ(c.isotopes[1].GetMark(), nullptr);

    const hvElement& h = El(1);
    ASSERT_EQ(h.isotopes.size(), 3u);
    EXPECT_DOUBLE_EQ(h.isotopes[1].exactMass, 2.0141017780);
    EXPECT_STREQ(h.isotopes[1].GetMark(), "D");
    EXPECT_DOUBLE_EQ(h.isotopes[2].exactMass, 3.0160492675);
    EXPECT_EQ(h.isotopes[2].abundance, 0.0);
    EXPECT_STREQ(h.isotopes[2].GetMark(), "T");

    // The list is in ascending order, but the default is stored apart from it and need not be the
    // smallest: element 32 has {2, 4} with default 4, while 16 has {2, 4, 6} with default 2. An
    // empty list goes with default 0.
    struct Valences {
        int z;
        std::vector<int> sorted;
        int defaultValence;
    };
    const Valences rows[] = {
        {32, {2, 4}, 4},       {50, {2, 4}, 4},       {82, {2, 4}, 4},       {3, {0, 1}, 0},
        {11, {0, 1}, 0},       {19, {0, 1}, 0},       {37, {0, 1}, 0},       {55, {0, 1}, 0},
        {87, {0, 1}, 0},       {17, {1, 3, 5, 7}, 1}, {35, {1, 3, 5, 7}, 1}, {53, {1, 3, 5, 7}, 1},
        {85, {1, 3, 5, 7}, 1}, {16, {2, 4, 6}, 2},    {26, {}, 0},           {64, {}, 0},
        {92, {}, 0},           {111, {}, 0},
    };
    for (const Valences& r : rows) {
        SCOPED_TRACE(r.z);
        EXPECT_EQ(El(r.z).valences, r.sorted);
        EXPECT_EQ(El(r.z).defaultValence, r.defaultValence);
    }
    // Fields without a value leave the radius 0 and the discovery text empty; the check on 106
    // shows that the gap does not spill over to later rows.
    for (int z : {104, 105}) {
        EXPECT_EQ(El(z).radius, 0);
        EXPECT_TRUE(El(z).discovery.empty());
    }
    EXPECT_FALSE(El(106).discovery.empty());
}

// An isotope with a symbol gets a record of its own. It is a copy of the element's record in which
// symbol, mass and mass number are the isotope's, while atomic number and name stay hydrogen's.
TEST_F(PeriodicTableTest, IsotopeSymbolRecords) {
    const hvElement* d = gPeriodicTable->FindElement("D");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->symbol, "D");
    EXPECT_EQ(d->number, 1);
    EXPECT_EQ(d->massNumber, 2);
    EXPECT_DOUBLE_EQ(d->mass.GetValue(), 2.0141017780);
    EXPECT_EQ(d->name, "Hydrogen");
    // Hydrogen's list as it stood after the deuterium line, plus the deuterium entry once more.
    ASSERT_EQ(d->isotopes.size(), 3u);
    EXPECT_DOUBLE_EQ(d->isotopes[0].exactMass, 1.0078250321);
    EXPECT_DOUBLE_EQ(d->isotopes[1].exactMass, 2.0141017780);
    EXPECT_DOUBLE_EQ(d->isotopes[2].exactMass, 2.0141017780);
    EXPECT_STREQ(d->isotopes[2].GetMark(), "D");

    const hvElement* t = gPeriodicTable->FindElement("T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->number, 1);
    EXPECT_EQ(t->massNumber, 3);
    // Hydrogen's list already holds three entries when it is copied, and the tritium entry is
    // added once more.
    EXPECT_EQ(t->isotopes.size(), 4u);

    EXPECT_EQ(gPeriodicTable->GetAtomicNumber("D"), 1);
    EXPECT_EQ(gPeriodicTable->GetAtomicNumber("T"), 1);
}

TEST_F(PeriodicTableTest, LookupsOfTextsThatAreNotPlainSymbols) {
    // 0xFFFFFFFF is what -1 becomes as an unsigned number, so the range check has to catch that
    // too.
    for (std::uint32_t n : {0u, 112u, 500u, 0xFFFFFFFFu})
        EXPECT_EQ(gPeriodicTable->GetSymbol(n), "?") << n;
    EXPECT_FALSE(gPeriodicTable->HasElementData(-1));
    EXPECT_FALSE(gPeriodicTable->HasElementData(0));
    EXPECT_FALSE(gPeriodicTable->HasElementData(112));
    EXPECT_TRUE(gPeriodicTable->HasElementData(111));

    EXPECT_EQ(gPeriodicTable->GetAtomicNumber("cl"), 0);
    EXPECT_EQ(gPeriodicTable->GetAtomicNumber("Cl2"), 0); // exact only
    EXPECT_EQ(gPeriodicTable->GetAtomicNumber(""), 0);

    struct Case {
        const char* text;
        bool allowIsotopes;
        int number;
        std::size_t matched;
    };
    // Two letters are preferred to one, so Sn gives 50 and not sulfur. A second letter that does
    // not fit is left over: CL gives carbon with 1 character matched. D gives number 0 unless
    // isotopes are allowed, yet matched is 1 in both cases, so a nonzero length alone does not
    // mean that an element was found.
    const Case cases[] = {
        {"Cl2", false, 17, 2}, {"CL", false, 6, 1}, {"Xq", false, 0, 0},  {"", false, 0, 0},
        {"D2O", false, 0, 1},  {"D2O", true, 1, 1}, {"Sn", false, 50, 2}, {"T", false, 0, 1},
        {"Hg", false, 80, 2},  {"Hx", false, 1, 1}, {"q", false, 0, 0},   {"Uuq", false, 92, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t matched = 99;
        EXPECT_EQ(gPeriodicTable->LookupSymbol(c.text, &matched, c.allowIsotopes), c.number);
        EXPECT_EQ(matched, c.matched);
    }
    EXPECT_EQ(gPeriodicTable->LookupSymbol("Fe"), 26); // matched length is optional
    EXPECT_EQ(gPeriodicTable->FindElement("Xq"), nullptr);
    EXPECT_EQ(gPeriodicTable->FindElement(""), nullptr);
    // An index past the end gives a record with an empty symbol, whereas GetSymbol answers "?" for
    // such a number.
    EXPECT_EQ(gPeriodicTable->GetElementByIndex(5000).symbol, "");
}

TEST_F(PeriodicTableTest, ValencesAndTheMetalRule) {
    struct Case {
        std::uint32_t z;
        int minimum;
        int expected;
    };
    // The result is the smallest listed valence that reaches the minimum, or the largest if none
    // does: element 16 with {2, 4, 6} gives 4 for minimum 3 and 6 for minimum 7. With minimum 0 a
    // metal gives 0, so 32 answers 0 although it lists {2, 4}. Elements with an empty list and
    // numbers without a record give 0.
    const Case cases[] = {
        {7, 0, 3},  {15, 4, 5}, {17, 8, 7},  {26, 0, 0},  {26, 1, 0}, {6, 0, 4},  {16, 0, 2}, {16, 3, 4},
        {16, 7, 6}, {11, 0, 0}, {11, 1, 1},  {32, 0, 0},  {32, 1, 2}, {32, 3, 4}, {82, 9, 4}, {1, 0, 1},
        {2, 0, 0},  {0, 0, 0},  {112, 1, 0}, {500, 1, 0}, {33, 0, 3}, {83, 0, 0}, {83, 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gPeriodicTable->GetValence(c.z, c.minimum), c.expected) << c.z << " min " << c.minimum;

    // For charged nitrogen the list is that of element z - charge: 7 - 1 = 6 gives carbon's {4},
    // and 7 + 1 = 8 gives oxygen's {2}. If that number has no element, the list is empty.
    const auto& valencesOf = [](int z, int charge) { return hvElement::GetValences(&El(z), charge); };
    EXPECT_EQ(valencesOf(7, 1), (std::vector<int>{4}));  // N+ like C
    EXPECT_EQ(valencesOf(7, -1), (std::vector<int>{2})); // N- like O
    EXPECT_EQ(valencesOf(7, 0), (std::vector<int>{3}));
    EXPECT_TRUE(valencesOf(26, 2).empty());   // iron's own empty list
    EXPECT_TRUE(valencesOf(6, 7).empty());    // no element -1
    EXPECT_TRUE(valencesOf(6, -200).empty()); // no element 206
    EXPECT_TRUE(hvElement::GetValences(nullptr, 0).empty());

    struct Metal {
        int z;
        bool metal;
    };
    // Many rows sit on both sides of a limit: 13 is a metal and 14 is not, likewise 32 and 33, 51
    // and 52, 84 and 85. The rule looks at the number alone, so 500 counts as a metal although the
    // table has no such element.
    const Metal metals[] = {{-1, false}, {0, false},  {1, false},  {2, false},  {3, true},   {4, true},
                            {5, false},  {10, false}, {11, true},  {13, true},  {14, false}, {19, true},
                            {32, true},  {33, false}, {36, false}, {37, true},  {51, true},  {52, false},
                            {54, false}, {55, true},  {84, true},  {85, false}, {86, false}, {87, true},
                            {111, true}, {500, true}};
    for (const Metal& m : metals)
        EXPECT_EQ(IsMetalElement(m.z), m.metal) << m.z;

    // DefaultValence does not return the defaultValence field of a record: for 26 it gives 8 where
    // the record holds 0, and for 16 it gives 6 where the record holds 2.
    const int defaults[][2] = {{0, 0},  {104, 0}, {28, 10}, {1, 1},   {16, 6},
                               {26, 8}, {-3, 0},  {92, 6},  {103, 0}, {79, 1}};
    for (const auto& d : defaults)
        EXPECT_EQ(hv::DefaultValence(d[0]), d[1]) << d[0];
}

TEST_F(PeriodicTableTest, MostAbundantIsotope) {
    const hv::hvIsotope* h = hvElement::GetMostAbundantIsotope(&El(1));
    ASSERT_NE(h, nullptr);
    EXPECT_DOUBLE_EQ(h->exactMass, 1.0078250321);
    const hv::hvIsotope* f = hvElement::GetMostAbundantIsotope(&El(9));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->massNumber, 19);
    EXPECT_EQ(hvElement::GetMostAbundantIsotope(&El(50))->massNumber, 120);
    EXPECT_EQ(hvElement::GetMostAbundantIsotope(&El(26))->massNumber, 56);
    EXPECT_EQ(hvElement::GetMostAbundantIsotope(&El(43)), nullptr); // no natural isotopes listed
    EXPECT_EQ(hvElement::GetMostAbundantIsotope(nullptr), nullptr);

    hvElement tie;
    // The mass number is rounded from the exact mass, so it tells which of the two equally
    // abundant entries was chosen.
    tie.isotopes = {hv::hvIsotope(10.0, 50.0), hv::hvIsotope(11.0, 50.0)};
    EXPECT_EQ(hvElement::GetMostAbundantIsotope(&tie)->massNumber, 10); // first of equals

    EXPECT_DOUBLE_EQ(hvElement::GetMainIsotopeMass(&El(1)), 1.0078250321);
    // Without a most abundant isotope the mass of the element record is used instead; only a null
    // element gives 0.
    EXPECT_DOUBLE_EQ(hvElement::GetMainIsotopeMass(&El(43)), El(43).mass.GetValue());
    EXPECT_EQ(hvElement::GetMainIsotopeMass(nullptr), 0.0);
}

TEST(PeriodicTableParse, GrammarOfElementAndIsotopeLines) {
    hvPeriodicTable table;
    std::string error;
    // An empty field between two tabs does not exist: the later values move up one place and the
    // discovery word fails as the radius.
    const char* text = "# comment\r\n"
                       "\r\n"
                       "Q_x  5  10.5 (3,1)\tQuux\t100\t\t7\t8\t9\t10\tSomeone\n\r"
                       "\t\t11.2\t20  M\textra\n"
                       "Zz 7 9 ()\tZed\t1\t2\t3\t4\t5\t-71.9\t  1900 A. Person  \t\n\r\n"
                       "12.5\t80\r"
                       "Yy 8 1 (2) Why 1 2 3 4 5 1e12\n"
                       "Ww 9 1 (2) Five 1 2 3 4 5";
    ASSERT_TRUE(table.ParseTable(text, error)) << error;

    const hvElement& q = table.GetElementByIndex(5);
    // The underscore in the symbol is read as a space.
    EXPECT_EQ(q.symbol, "Q x");
    EXPECT_EQ(table.GetAtomicNumber("Q x"), 5);
    // The first valence written becomes the default, and the list is sorted apart from that: (3,1)
    // gives default 3 and {1, 3}.
    EXPECT_EQ(q.valences, (std::vector<int>{1, 3}));
    EXPECT_EQ(q.defaultValence, 3);
    EXPECT_EQ(q.ionization.GetValue(), 100);
    EXPECT_EQ(q.electronegativity.GetValue(), 7);
    EXPECT_EQ(q.meltingPoint.GetValue(), 8);
    EXPECT_EQ(q.boilingPoint.GetValue(), 9);
    EXPECT_EQ(q.density.GetValue(), 10);
    EXPECT_EQ(q.radius, 0);
    EXPECT_EQ(q.discovery, "");
    // The mark follows the abundance, and the field behind it is ignored. The mark M also gets a
    // record of its own, with the atomic number 5 of its element.
    ASSERT_EQ(q.isotopes.size(), 1u);
    EXPECT_EQ(q.isotopes[0].massNumber, 11);
    EXPECT_STREQ(q.isotopes[0].GetMark(), "M");
    EXPECT_EQ(table.GetAtomicNumber("M"), 5);
    EXPECT_EQ(table.FindElement("M")->massNumber, 11);

    const hvElement& z = table.GetElementByIndex(7);
    EXPECT_TRUE(z.valences.empty());
    EXPECT_EQ(z.defaultValence, 0);
    // The fraction of -71.9 is cut off, whereas an isotope's mass number is rounded, so that 12.5
    // becomes 13 below.
    EXPECT_EQ(z.radius, -71);
    EXPECT_EQ(z.discovery, "1900 A. Person");
    ASSERT_EQ(z.isotopes.size(), 1u); // a line starting with a digit is an isotope line
    EXPECT_EQ(z.isotopes[0].massNumber, 13);

    EXPECT_EQ(table.GetElementByIndex(8).radius, INT_MIN); // outside the 32-bit range
    // This line ends after five values, so nothing is left for the radius and the discovery text.
    EXPECT_EQ(table.GetElementByIndex(9).radius, 0);
    EXPECT_EQ(table.GetElementByIndex(9).discovery, "");
    // The highest number, 9, sets the size; numbers without a line still take up a place.
    EXPECT_EQ(table.GetTableSize(), 10u);
}

TEST(PeriodicTableParse, BadLinesStopWithTheLineAsError) {
    // Parsing stops at the first bad line, which comes back unchanged in error, leading tab
    // included. Records made before it are kept and lines after it are not read: in the first case
    // the valid line for Aa comes too late and leaves no record.
    struct Case {
        const char* text;
        const char* badLine;
        std::size_t recordsKept;
    };
    const Case cases[] = {
        {"\t1.5\t2\nAa 1 1 () A", "\t1.5\t2", 0}, // isotope line before any element
        {"Aa 0 1 () A", "Aa 0 1 () A", 0},        // element number 0
        {"Aa -3 1 () A", "Aa -3 1 () A", 0},
        {"Aa x 1 () A", "Aa x 1 () A", 0},    // unreadable number
        {"Aa 1 1 () A\nx 13 1", "x 13 1", 1}, // lower-case start: an isotope line
        {"Aa 1 1 () A\n\t0 50", "\t0 50", 1}, // exact mass not above 0
        {"Aa 1 1 () A\nBb 2 1 () B\n-4 1", "-4 1", 2},
        {"Aa 1000 1 () A", "Aa 1000 1 () A", 0}, // beyond the element-number cap
        {"Aa 99999999999 1 () A", "Aa 99999999999 1 () A", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        hvPeriodicTable table;
        std::string error;
        // A number too large for 32 bits must fail like one past the cap, and not wrap round to a
        // smaller number.
        EXPECT_FALSE(table.ParseTable(c.text, error));
        EXPECT_EQ(error, c.badLine);
        EXPECT_EQ(table.GetSymbolIndexSize(), c.recordsKept);
    }
}

TEST(PeriodicTableParse, ReloadingAndReplacingRecords) {
    hvPeriodicTable table;
    std::string error;
    const char* text = "Hh 1 1.008 (1) Hydro\n\t1.0 99\n\t2.0 1 D";
    ASSERT_TRUE(table.ParseTable(text, error));
    // Parsing does not clear the table first, so the second pass works on the records left by the
    // first.
    ASSERT_TRUE(table.ParseTable(text, error));
    // The element record is replaced; the isotope-symbol record is appended again and the index
    // points at the new copy.
    EXPECT_EQ(table.GetElementByIndex(1).isotopes.size(), 2u);
    EXPECT_EQ(table.GetIsotopeSymbolCount(), 2u);
    // Hh and D; the second D record takes over the existing index entry.
    EXPECT_EQ(table.GetSymbolIndexSize(), 2u);
    EXPECT_EQ(table.GetAtomicNumber("D"), 1);

    hvElement other;
    other.symbol = "Xx";
    other.number = 1;
    // The old symbol has to leave the index together with its record; otherwise Hh would lead to
    // place 1, which now holds Xx.
    table.SetElement(1, other);
    EXPECT_EQ(table.GetAtomicNumber("Hh"), 0);
    EXPECT_EQ(table.GetAtomicNumber("Xx"), 1);
    EXPECT_EQ(table.GetSymbol(1), "Xx");

    // Records are stored by number, so without a limit one large number would grow the table to
    // match.
    table.SetElement(hvPeriodicTable::kMaxElementNumber + 1, other); // ignored
    EXPECT_EQ(table.GetTableSize(), 2u);

    table.Clear();
    EXPECT_EQ(table.GetTableSize(), 0u);
    EXPECT_EQ(table.GetIsotopeSymbolCount(), 0u);
    EXPECT_EQ(table.GetSymbolIndexSize(), 0u);
    EXPECT_EQ(table.GetSymbol(1), "?");
    EXPECT_EQ(table.FindElement("D"), nullptr);

    EXPECT_FALSE(table.HasElementRecords());
    // After Clear there are no element records, so this call reads the built-in text.
    table.EnsureLoaded();
    EXPECT_TRUE(table.HasElementRecords());
    table.EnsureLoaded(); // already loaded: no second set of isotope symbols
    EXPECT_EQ(table.GetIsotopeSymbolCount(), 2u);
    EXPECT_EQ(table.GetSymbol(26), "Fe");
}

TEST(PeriodicTableParse, IsotopeCopiesDropAnEmptyMark) {
    const hv::hvIsotope marked(2.014, 0.01, "D");
    const hv::hvIsotope copy = marked;
    EXPECT_STREQ(copy.GetMark(), "D");
    // This compares pointers, not texts: a copy that shared the text would depend on the lifetime
    // of the isotope it was made from.
    EXPECT_NE(copy.GetMark(), marked.GetMark()); // owned text
    EXPECT_EQ(hv::hvIsotope(2.014, 0.01, "").GetMark(), nullptr);
    // The mass number is the rounded exact mass, with a half going up.
    EXPECT_EQ(hv::hvIsotope(2.49, 0.01).massNumber, 2);
    EXPECT_EQ(hv::hvIsotope(2.5, 0.01).massNumber, 3);
}

TEST(ColorNames, TheColorsMap) {
    EXPECT_EQ(hv::gColorNames.GetMapName(), "Colors");
    EXPECT_EQ(hv::gColorNames.size(), 21u);
    // One value can have several names; size() counts each of them, while GetName returns one,
    // here GREY.
    EXPECT_EQ(hv::gColorNames.count(0xC0C0C0), 3u);
    EXPECT_EQ(hv::gColorNames.GetName(0xC0C0C0), "GREY");
    // Red is in the lowest byte and blue in the highest of the three, so 0x80FFFF has full red and
    // green with half blue, a light yellow.
    EXPECT_EQ(hv::gColorNames.GetName(0x0000FF), "RED");
    EXPECT_EQ(hv::gColorNames.GetName(0xFF0000), "BLUE");
    EXPECT_EQ(hv::gColorNames.GetName(0xBA7888), "Undef");
    EXPECT_EQ(hv::gColorNames.GetName(0x80FFFF), "LIGHT_YELLOW");
}

// ---- Pseudo elements --------------------------------------------------------------------------

TEST_F(PeriodicTableTest, PseudoElementRows) {
    struct Row {
        std::uint32_t number;
        const char* symbol;
        const char* name;
        int valence;
    };
    // The rows run without a gap from 220 to 245, the range that the table treats as its own.
    const Row rows[] = {
        {220, "A", "Any non-H", 1},
        {221, "L", "List", 1},
        {222, "X", "Halogen", 1},
        {223, "Q", "Heteroatom", 1},
        {224, "M", "Metal", 1},
        {225, "D", "Deuterium", 1},
        {226, "T", "Tritium", 1},
        {227, "Neu", "Neutron", 0},
        {228, "Su", "Superatom", 0},
        {229, "R", "Any atom or H", 0},
        {230, "Del", "Delrep", 0},
        {231, "SubX", "Substit", 0},
        {232, "Txt", "Text annotation", 0},
        {233, "Var", "Var attach grp", 0},
        {234, "[*]", "Cutoff", 0},
        {235, "Alk", "Alkyl", 1},
        {236, "Alp", "Aliphatic", 1},
        {237, "Ar", "Aryl", 1},
        {238, "EWG", "El-withdr", 1},
        {239, "EDG", "El-donat", 1},
        {240, "[#]", "Geom", 0},
        {241, "HAcc", "H-acceptor", 0},
        {242, "HDon", "H-donor", 0},
        {243, "Icp", "ConnectionTableClip", 0},
        {244, "[@]", "StaticBlob", 0},
        {245, "Cus", "Match Custom elm", 0},
    };
    const hvPseudoElementTable pseudo;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.symbol);
        EXPECT_EQ(pseudo.GetSymbol(r.number), r.symbol);
        EXPECT_EQ(pseudo.GetName(r.number), r.name);
        EXPECT_EQ(pseudo.GetNumber(r.symbol), static_cast<int>(r.number));
        EXPECT_EQ(pseudo.GetValence(r.number, 0), r.valence);
        EXPECT_EQ(pseudo.GetValence(r.number, 9), r.valence); // the minimum is not used
        EXPECT_TRUE(pseudo.IsKnownNumber(r.number));
    }
}

TEST_F(PeriodicTableTest, PseudoElementsPassOtherNumbersToTheElementTable) {
    const hvPseudoElementTable pseudo;
    // Pseudo symbols are searched before element symbols, so symbol and number do not always lead
    // back to each other: 18 has the symbol Ar, but Ar gives 237.
    EXPECT_EQ(pseudo.GetNumber("D"), 225);  // not the element table's deuterium
    EXPECT_EQ(pseudo.GetNumber("Ar"), 237); // not argon
    EXPECT_EQ(pseudo.GetNumber("C"), 6);
    EXPECT_EQ(pseudo.GetNumber("Rg"), 111);
    EXPECT_EQ(pseudo.GetNumber("Xq"), 0);
    EXPECT_EQ(pseudo.GetNumber("a"), 0);
    for (int z = 1; z <= 111; ++z) {
        EXPECT_EQ(pseudo.GetSymbol(z), kSymbols[z - 1]);
        EXPECT_TRUE(pseudo.IsKnownNumber(z));
        EXPECT_EQ(pseudo.GetValence(z, 1), gPeriodicTable->GetValence(z, 1));
    }
    EXPECT_EQ(pseudo.GetSymbol(219), "?");
    EXPECT_EQ(pseudo.GetSymbol(300), "?");
    EXPECT_EQ(pseudo.GetSymbol(0), "?");
    // These numbers lie between the elements and the pseudo range. They have no valence list to
    // choose from, so a minimum of 3 does not raise the answer above 0.
    for (std::uint32_t n : {128u, 150u, 218u}) {
        EXPECT_EQ(pseudo.GetValence(n, 0), 0);
        EXPECT_EQ(pseudo.GetValence(n, 3), 0);
    }
    EXPECT_EQ(pseudo.GetValence(7, 0), 3);
    EXPECT_EQ(pseudo.GetValence(26, 0), 0);
    EXPECT_EQ(pseudo.GetValence(219, 1), 0);
    EXPECT_TRUE(pseudo.IsKnownNumber(245));
    EXPECT_FALSE(pseudo.IsKnownNumber(246));
    EXPECT_FALSE(pseudo.IsKnownNumber(219));
    EXPECT_FALSE(pseudo.IsKnownNumber(0));
    EXPECT_FALSE(pseudo.IsKnownNumber(112));
}

TEST_F(PeriodicTableTest, PseudoElementsNameTheResidues) {
    // The residues take numbers from 128 to 151; 152 just past them is unknown. Their symbols lead
    // back to the same number and are matched with their case, so gly finds nothing.
    const hvPseudoElementTable pseudo;
    const std::pair<std::uint32_t, const char*> residues[] = {{128, "Gly"}, {133, "Ser"}, {139, "Lys"},
                                                              {147, "Cys"}, {150, "Pro"}, {151, "Hyp"}};
    for (const auto& [number, symbol] : residues) {
        EXPECT_EQ(pseudo.GetSymbol(number), symbol);
        EXPECT_EQ(pseudo.GetNumber(symbol), static_cast<int>(number));
        EXPECT_TRUE(pseudo.IsKnownNumber(number));
        EXPECT_EQ(pseudo.GetValence(number, 1), 0);
    }
    EXPECT_EQ(pseudo.GetSymbol(152), "?");
    EXPECT_FALSE(pseudo.IsKnownNumber(152));
    EXPECT_EQ(pseudo.GetNumber("gly"), 0);
}

TEST(PseudoElementTable, SetEntry) {
    hvPseudoElementTable pseudo;
    // The valence comes first and the number second. With a null name the symbol serves as the
    // name too.
    pseudo.SetEntry(3, 230, "Zq", nullptr);
    EXPECT_EQ(pseudo.GetSymbol(230), "Zq");
    EXPECT_EQ(pseudo.GetName(230), "Zq");
    EXPECT_EQ(pseudo.GetValence(230, 0), 3);
    EXPECT_EQ(pseudo.GetNumber("Zq"), 230);
    // 246 and 219 are the numbers just outside 220 to 245; such calls change nothing, so Yq stays
    // unknown.
    pseudo.SetEntry(3, 246, "Yq", "ignored"); // outside the pseudo range
    pseudo.SetEntry(3, 219, "Yq", "ignored");
    EXPECT_EQ(pseudo.GetNumber("Yq"), 0);
}

} // namespace
