/*
 * Checks the graph that SMILESParser builds in its constructor and the ffSMILESError it throws
 * when the text cannot be read. Two helpers flatten atoms and bonds into short strings, so that
 * tables of texts can be compared by value; the other tests read single fields of the graph. The
 * stereo tests look at ligand lists, which hold indices into the bond list and not atoms, with -1
 * for a slot that has no bond.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "formats/linear/SMILESParser.h"

namespace {

// Writes each atom as its element number, then the element list in braces and the symbol in quotes
// if they are present: "[C,N]" gives 0{6,7} and "*" gives 0'A'.
std::string Elements(const LinearGraph& g) {
    std::string out;
    for (const LinearGraphAtom& a : g.m_atoms) {
        if (!out.empty()) out += ' ';
        out += std::to_string(a.m_element);
        if (!a.m_elementList.empty()) {
            out += '{';
            for (std::size_t i = 0; i < a.m_elementList.size(); ++i)
                out += (i ? "," : "") + std::to_string(a.m_elementList[i]);
            out += '}';
        }
        if (!a.m_symbol.empty()) out += "'" + a.m_symbol + "'";
    }
    return out;
}

// Writes each bond as first atom, second atom and code, in the order of the bond list. The
// comparison is exact, so it also fixes that a ring closure is listed where its second digit
// stands and with the lower atom first, as 0-2 in "C1NC1".
std::string Codes(const LinearGraph& g) {
    std::string out;
    for (const LinearGraphBond& b : g.m_bonds) {
        if (!out.empty()) out += ' ';
        out += std::to_string(b.m_atom1) + "-" + std::to_string(b.m_atom2) + ":" + std::to_string(b.m_code);
    }
    return out;
}

struct AtomCase {
    const char* text;
    const char* elements;
    const char* bonds;
};

class ParsedAtoms : public testing::TestWithParam<AtomCase> {};

TEST_P(ParsedAtoms, GiveTheElementsAndBonds) {
    const AtomCase& c = GetParam();
    SMILESParser g(c.text);
    EXPECT_EQ(Elements(g), c.elements) << c.text;
    EXPECT_EQ(Codes(g), c.bonds) << c.text;
}

// Codes seen here: 1 single, 2 double, 4 and 5 for the direction marks, 8 to 10 for the order
// lists, 11 aromatic, 12 for "~" and 13 for "@". A space, tab or line feed ends the structure. Of
// two bond symbols in a row the later one counts, so "C-=O" is double, and open bonds at either
// end are dropped. Bracket text that is not understood becomes an atom of element 0 with that text
// as its symbol, as "[C;R]" does.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParsedAtoms,
    testing::Values(
        AtomCase{"OCN name", "8 6 7", "0-1:1 1-2:1"}, AtomCase{"O\nCN", "8 6 7", "0-1:1 1-2:1"},
        AtomCase{"OCN\tname", "8 6 7", "0-1:1 1-2:1"},
        AtomCase{"c1ncncn1", "6 7 6 7 6 7", "0-1:11 1-2:11 2-3:11 3-4:11 4-5:11 0-5:11"},
        AtomCase{"C1=NC=NC=N1", "6 7 6 7 6 7", "0-1:2 1-2:1 2-3:2 3-4:1 4-5:2 0-5:1"},
        AtomCase{
            "c1ccccc1-c1ccccc1", "6 6 6 6 6 6 6 6 6 6 6 6",
            "0-1:11 1-2:11 2-3:11 3-4:11 4-5:11 0-5:11 5-6:11 6-7:11 7-8:11 8-9:11 9-10:11 10-11:11 6-11:11"},
        AtomCase{"ClBr", "17 35", "0-1:1"}, AtomCase{"Oc", "8 6", "0-1:1"}, AtomCase{"Sc", "16 6", "0-1:1"},
        AtomCase{"Co", "6 8", "0-1:1"}, AtomCase{"[Co]", "27", ""}, AtomCase{"[Sc]", "21", ""},
        AtomCase{"[se]", "34", ""}, AtomCase{"*", "0'A'", ""}, AtomCase{"C,N", "0{6,7}", ""},
        AtomCase{"[C,N,O]", "0{6,7,8}", ""}, AtomCase{"[c,n]", "0'c,n'", ""},
        AtomCase{"[#6,#7]", "0{6,7}", ""}, AtomCase{"[#999]", "0'#999'", ""},
        AtomCase{"[#99999999999999999999]", "0'#99999999999999999999'", ""}, AtomCase{"[R1]", "0'R1'", ""},
        AtomCase{"[C;R]", "0'C;R'", ""}, AtomCase{"[CH3X]", "0'CH3X'", ""}, AtomCase{"[C:1H]", "0'C:1H'", ""},
        AtomCase{"[C@XY1]", "0'C@XY1'", ""}, AtomCase{"C(=O)O", "6 8 8", "0-1:2 0-2:1"},
        AtomCase{"C-=O", "6 8", "0-1:2"}, AtomCase{"=NC=", "7 6", "0-1:1"},
        AtomCase{"C1NC1", "6 7 6", "0-1:1 1-2:1 0-2:1"}, AtomCase{"C%12NC%12", "6 7 6", "0-1:1 1-2:1 0-2:1"},
        AtomCase{"C(1)NC1", "6 7 6", "0-1:1 1-2:1 0-2:1"}, AtomCase{"C=1NC-1", "6 7 6", "0-1:1 1-2:1 0-2:2"},
        AtomCase{"c=1nc#1", "6 7 6", "0-1:11 1-2:11 0-2:11"},
        AtomCase{"F/C=C/1CCC1", "9 6 6 6 6 6", "0-1:4 1-2:2 2-3:1 3-4:1 4-5:1 2-5:5"},
        AtomCase{"F/C=C/1CCC/1", "9 6 6 6 6 6", "0-1:4 1-2:2 2-3:1 3-4:1 4-5:1 2-5:4"},
        AtomCase{"C~C@C-,=C:,-C=,:C", "6 6 6 6 6 6", "0-1:12 1-2:13 2-3:8 3-4:9 4-5:10"},
        AtomCase{"C-;@C=;!@C", "6 6 6", "0-1:1 1-2:2"}, AtomCase{".C(O)", "6 8", "0-1:1"},
        AtomCase{"C", "6'CH4'", ""}, AtomCase{"[CH4]", "6'CH4'", ""}, AtomCase{"[13CH4]", "6", ""},
        AtomCase{"C=C=C", "6 6'C' 6", "0-1:2 1-2:2"}));

TEST(SMILESParser, BracketAtomParts) {
    SMILESParser a("[13CH3:7]");
    EXPECT_EQ(a.m_atoms[0].m_isotope, 13);
    EXPECT_EQ(a.m_atoms[0].m_hCount, 3);
    EXPECT_EQ(a.m_atoms[0].m_mapNumber, 7);
    EXPECT_EQ(SMILESParser("[CH2;D2]").m_atoms[0].m_queryDegree, 2);
    // Repeated signs add up, so "--" equals "-2" and "+-" cancels to 0, and a number too large for
    // the field stops at 127. In "[H]" the H is the atom itself and not a hydrogen count.
    const struct {
        const char* text;
        int charge, h;
    } charges[] = {{"[NH4+]", 1, 4}, {"[O--]", -2, 0}, {"[O-2]", -2, 0}, {"[Fe+++]", 3, 0},
                   {"[N+-]", 0, 0},  {"[H]", 0, 0},    {"[2H]", 0, 0},   {"[Na+9999999999999]", 127, 0}};
    for (const auto& c : charges) {
        SMILESParser g(c.text);
        EXPECT_EQ(g.m_atoms[0].m_charge, c.charge) << c.text;
        EXPECT_EQ(g.m_atoms[0].m_hCount, c.h) << c.text;
    }
    EXPECT_EQ(SMILESParser("[2H]").m_atoms[0].m_isotope, 2);
    // The position is that of the element symbol, after the bracket and the isotope: C is
    // character 4 of "C[13CH3]".
    EXPECT_EQ(SMILESParser("C[13CH3]").m_atoms[1].m_textPosition, 4);
}

TEST(SMILESParser, ReactionPartsAndFragments) {
    SMILESParser products("N>>O");
    // With nothing between the separators there is no agent and the index is -1; the product index
    // still counts over all atoms.
    EXPECT_EQ(products.m_firstAgentAtom, -1);
    EXPECT_EQ(products.m_firstProductAtom, 1);
    SMILESParser agents("N>O>F");
    EXPECT_EQ(agents.m_firstAgentAtom, 1);
    EXPECT_EQ(agents.m_firstProductAtom, 2);
    // The list ends with the atom count, so fragment i spans entry i up to entry i + 1. An empty
    // component, as between two dots, adds no entry.
    EXPECT_EQ(SMILESParser("C.C").m_fragmentAtomStarts, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SMILESParser("C..C").m_fragmentAtomStarts, (std::vector<int>{0, 1, 2}));
    std::istringstream twoLines("CO\nCC\n");
    // Reading stops at the delimiter: two atoms come from "CO", where both lines together would
    // give four.
    EXPECT_EQ(SMILESParser(twoLines, '\n').m_atoms.size(), 2u);
}

// The offset is where the scan stopped, which can lie beyond the cause. It is -1 for a bad double
// bond configuration, which is not tied to a character.
struct ErrorCase {
    const char* text;
    const char* message;
    std::int64_t offset;
};

class SMILESErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(SMILESErrors, ThrowTheMessageAndWhereTheScanStopped) {
    const ErrorCase& c = GetParam();
    try {
        SMILESParser g(c.text);
        FAIL() << c.text << " parsed";
    } catch (const ffSMILESError& e) {
        EXPECT_STREQ(e.what(), c.message) << c.text;
        EXPECT_EQ(e.GetOffset(), c.offset) << c.text;
    }
}

// An unclosed ring digit shows only at the end, so "C1NC" reports 4, its length, while "C[N"
// points back to the bracket at 1. In "F/C=CF" the far end has a neighbour but no mark, which is
// an error; without that neighbour the mark is legal, as a later test shows.
INSTANTIATE_TEST_SUITE_P(
    Texts, SMILESErrors,
    testing::Values(ErrorCase{"CH", "unexpected character", 1}, ErrorCase{"K", "unexpected character", 0},
                    ErrorCase{"C]", "unexpected character", 1}, ErrorCase{"(O)", "bad atom symbol", 0},
                    ErrorCase{"C.(O)", "bad atom symbol", 2}, ErrorCase{"C,X", "bad atom symbol", 2},
                    ErrorCase{"ccc,c", "bad aromatic structure description", 4},
                    ErrorCase{"se", "missing bracket where bracket is needed", 2},
                    ErrorCase{"C[N", "bracket mismatch", 1},
                    ErrorCase{"C==O", "non-atomic symbol where atomic symbol is expected", 2},
                    ErrorCase{"1NC1", "non-atomic symbol where atomic symbol is expected", 1},
                    ErrorCase{"C=(O)O", "parenthesis misplaced", 2},
                    ErrorCase{"C(O", "parenthesis mismatch", 3}, ErrorCase{"C)O", "parenthesis mismatch", 1},
                    ErrorCase{"C%1NC", "non-digit character where two digit branching index is expected", 1},
                    ErrorCase{"C=1NC#1", "bond order mismatch", 7},
                    ErrorCase{"C1NC", "non-matching branch", 4}, ErrorCase{"", "empty structure", 0},
                    ErrorCase{".", "empty structure", 1}, ErrorCase{">>", "empty structure", 2},
                    ErrorCase{" C", "empty structure", 2},
                    ErrorCase{"N>O", "exactly two reaction separators required in SMIRKS strings", 3},
                    ErrorCase{"C>>C>C", "exactly two reaction separators required in SMIRKS strings", 4},
                    ErrorCase{"F/C=CF", "bad double bond configuration", -1},
                    ErrorCase{"F/C(O)N", "bad double bond configuration", -1},
                    ErrorCase{"F/C(\\O)=C/F", "bad double bond configuration", -1},
                    ErrorCase{"C(/F)(/O)=C/F", "bad double bond configuration", -1},
                    // A ring-closure mark that puts the ring atom on the side of the other ligand.
                    ErrorCase{"F\\C1=C\\CCCCCCCC\\1", "bad double bond configuration", -1}));

TEST(SMILESParser, DoubleBondLigandLists) {
    // The first two slots belong to one end of the double bond, the last two to the other. In the
    // trans text bonds 0 and 2 take the first slot of each pair; in the cis text bond 2 moves to
    // the second slot. "/?" leaves the list empty and raises no error, although the far end
    // carries no mark.
    const struct {
        const char* text;
        int bond;
        std::vector<int> ligands;
    } cases[] = {{"F/C=C/F", 1, {0, -1, 2, -1}},
                 {"F/C=C\\F", 1, {0, -1, -1, 2}},
                 {"C(/F)=C/F", 1, {0, -1, -1, 2}},
                 {"F/C(/O)=C/F", 2, {0, 1, 3, -1}},
                 {"F/?C=CF", 1, {}},
                 {"F/C=C/C=C/F", 3, {2, -1, 4, -1}}};
    for (const auto& c : cases) {
        SMILESParser g(c.text);
        EXPECT_EQ(g.m_bonds[static_cast<std::size_t>(c.bond)].m_ligands, c.ligands) << c.text;
    }
    SMILESParser conjugated("F/C=C/C=C/F");
    // The middle mark serves both double bonds: bond 2 is a ligand of bond 1 here and of bond 3 in
    // the table above.
    EXPECT_EQ(conjugated.m_bonds[1].m_ligands, (std::vector<int>{0, -1, 2, -1}));
    // The middle bond of an odd cumulated chain takes the marks at the chain's ends, which become its ends;
    // its outer bonds, and every bond of an even chain, take none.
    const struct {
        const char* text;
        int bond, end1, end2;
        std::vector<int> ligands;
    } chains[] = {{"F/C=C=C=C/F", 2, 1, 4, {0, -1, 4, -1}},
                  {"F/C=C=C=C\\F", 2, 1, 4, {0, -1, -1, 4}},
                  {"C(\\Br)=C=C=C\\Cl", 2, 0, 4, {0, -1, -1, 4}},
                  {"Br\\C=C=C=C=C=C\\Cl", 3, 1, 6, {0, -1, 6, -1}},
                  {"C(/F)(Cl)=C=C=C(\\F)Br", 3, 0, 5, {0, 1, 5, 6}}};
    for (const auto& c : chains) {
        SMILESParser g(c.text);
        const LinearGraphBond& middle = g.m_bonds[static_cast<std::size_t>(c.bond)];
        EXPECT_EQ(middle.m_ligands, c.ligands) << c.text;
        // End1 and End2 give the ends of the whole chain and not the atoms of the middle bond: in
        // "F/C=C=C=C/F" bond 2 joins atoms 2 and 3, yet its ends are 1 and 4.
        EXPECT_EQ(middle.End1(), c.end1) << c.text;
        EXPECT_EQ(middle.End2(), c.end2) << c.text;
        for (int outer : {c.bond - 1, c.bond + 1})
            EXPECT_TRUE(g.m_bonds[static_cast<std::size_t>(outer)].m_ligands.empty()) << c.text;
    }
}

TEST(SMILESParser, MarksThatConfigureNothingAreLegal) {
    // Marks beside a double bond whose other end has no neighbour of its own, or that ends a cumulated
    // chain, say nothing: the text reads and the bond has no ligand list. A mark at a ring-closure digit
    // configures the ring's double bond.
    const struct {
        const char* text;
        int bond;
        std::vector<int> ligands;
    } cases[] = {{"C/C(=N)/C", 1, {}},
                 {"N/C(=N)/N", 1, {}},
                 {"F/C=C", 1, {}},
                 {"F/C=C=C=C/F", 1, {}},
                 {"F/C=C=C/F", 1, {}},
                 {"F\\C\\1=C\\CCCCCCCC1", 1, {0, 10, 2, -1}},
                 {"F\\C1=C\\CCCCCCCC/1", 1, {0, 10, 2, -1}},
                 {"F/C1=C/CCCCCCCC\\1", 1, {0, 10, 2, -1}}};
    // In the ring texts bond 0 goes to F, bond 1 is the double bond, bond 2 leads into the chain
    // and bond 10 closes the ring. A mark at the closing digit is read from the other end of that
    // bond, so "/" there says the same as "\" at the opening digit.
    for (const auto& c : cases) {
        // The error is caught inside the loop, so a text that fails is reported by name and the
        // remaining ones still run.
        try {
            SMILESParser g(c.text);
            EXPECT_EQ(g.m_bonds[static_cast<std::size_t>(c.bond)].m_ligands, c.ligands) << c.text;
        } catch (const ffSMILESError& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
}

TEST(SMILESParser, ChiralityLigandLists) {
    const struct {
        const char* text;
        int atom;
        std::vector<int> ligands;
    } cases[] = {{"[C@@H](F)(Cl)Br", 0, {0, 2, 1, -1}},
                 {"F[C@@H](Cl)Br", 1, {0, 1, 2, -1}},
                 {"F[C@H](Cl)Br", 1, {0, 2, 1, -1}},
                 {"N[C@](O)(F)Cl", 1, {0, 1, 3, 2}},
                 {"[C@TH2](F)(Cl)(Br)I", 0, {0, 1, 2, 3}},
                 {"[C@SP1](F)(Cl)(Br)I", 0, {}},
                 {"F[C@]", 1, {0}},
                 {"FC(O)=[C@@]=C(Cl)Br", 3, {0, 1, 4, 5}},
                 // @ turns the far end's pair as it turns the last two neighbours of a centre.
                 {"FC(O)=[C@]=C(Cl)Br", 3, {0, 1, 5, 4}},
                 {"C1=[C@]=1", 1, {-1, -1, -1, -1}}};
    // Neighbours are brought into one sense with the hydrogen last as -1. "F[C@@H](Cl)Br" keeps
    // bonds 0, 1, 2, and @ swaps the last two into 0, 2, 1. A middle atom between two double bonds
    // lists the outer bonds at both chain ends, 0, 1, 4 and 5 in "FC(O)=[C@@]=C(Cl)Br". The SP1
    // class gives no list, and a centre with a single neighbour lists just that one bond.
    for (const auto& c : cases) {
        SMILESParser g(c.text);
        EXPECT_EQ(g.m_atoms[static_cast<std::size_t>(c.atom)].m_stereoLigands, c.ligands) << c.text;
    }
}

} // namespace
