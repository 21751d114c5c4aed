// Writing molfiles: the V2000 table with its property lines, S-group, 3D and extension lines, the V3000
// table and its line splitting, RG files, the column checks, and read-write round trips.
#include <gtest/gtest.h>

#include "MDLTestSupport.h"
#include "exchange/base/TextLineEnd.h"
#include "formats/mdl/MDLV2000Lines.h"
#include "formats/mdl/MDLV3000Syntax.h"
#include "formats/sketch/ffTextError.h"
#include "hvutil/TextUtil.h"

namespace {
// Shared helpers for the writing tests, most of which compare whole lines or fixed columns of the
// text.
class MolfileWrite : public testing::Test {
protected:
    // The expected texts end their lines with a bare line feed. As a member of the fixture this is
    // built before each test body and destroyed after it, so the setting covers just the test.
    TextLineEnd::Scope lineFeeds{"\n"};

    // Every atom gets number 1. V2000 lines count atoms by position, so tests of that form can
    // leave it; a V3000 table with bonds needs distinct numbers.
    static MDLAtom Atom(const char* symbol) {
        MDLAtom atom;
        atom.m_symbol = symbol;
        atom.m_number = 1;
        return atom;
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        // getline drops the line feed and gives no extra entry after the last one, so the number
        // of entries equals the number of lines written.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Returns the message of the refused write, or an empty string when the table is written.
    // Errors of writing have no input line, which is why -1 is expected.
    static std::string ErrorOf(const MDLConnTab& table, std::uint32_t options = kMDLExportOptions) {
        try {
            table.WriteV2000(options);
        } catch (const ffTextError& error) {
            EXPECT_EQ(error.GetLineNumber(), -1);
            return error.what();
        }
        return {};
    }
};

TEST_F(MolfileWrite, EmptyTable) {
    EXPECT_EQ(MDLConnTab(false).WriteV2000(kMDLExportOptions),
              "  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n");
    // The ATOM block is written even when it has no atoms, while the BOND block is left out.
    EXPECT_EQ(
        MDLConnTab(false).WriteV3000(0),
        "M  V30 BEGIN CTAB\nM  V30 COUNTS 0 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 END ATOM\nM  V30 END CTAB\n");
}

// The counts columns are three characters wide, so 999 atoms still fit and the thousandth is
// refused.
TEST_F(MolfileWrite, AtomLimit) {
    MDLConnTab table(false);
    table.m_atoms.assign(999, Atom("C"));
    EXPECT_EQ(ErrorOf(table), "");
    table.m_atoms.push_back(Atom("C"));
    EXPECT_EQ(ErrorOf(table), "This file format can support at most 999 atoms and 999 bonds.");
}

// The atom line can hold a few codes only, and the property lines carry the exact values. Mass 13
// gives 13 - 12 = 1, but 20 is 8 away and leaves 0. Charge +1 gives code 3 and -3 gives 7 (4 less
// the charge). A -4, or a charge together with a radical, leaves 0.
TEST_F(MolfileWrite, ChargesRadicalsIsotopes) {
    MDLConnTab table(false);
    struct Case {
        const char* symbol;
        int charge, radical, isotope;
        const char* columns; // mass difference and charge code
    } cases[] = {{"C", 2, 2, 0, " 0  0"},
                 {"C", -4, 0, 0, " 0  0"},
                 {"C", 1, 0, 13, " 1  3"},
                 {"C", 0, 2, 20, " 0  4"},
                 {"H", -3, 0, 2, " 1  7"}};
    for (const Case& c : cases) {
        MDLAtom atom = Atom(c.symbol);
        atom.m_charge = c.charge;
        atom.m_radical = c.radical;
        atom.m_isotope = c.isotope;
        table.m_atoms.push_back(atom);
    }
    const std::vector<std::string> lines = Lines(table.WriteV2000(kMDLExportOptions));
    // Column 34 follows 30 characters of coordinates, a blank and the 3 of the symbol; two
    // characters of mass difference and three of charge code start there.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[1 + i].substr(34, 5), cases[i].columns) << i;
    // One counts line and five atom lines come first, so the properties start at index 6. ISO
    // gives absolute masses, unlike the atom line.
    EXPECT_EQ(lines[6], "M  ISO  3   3  13   4  20   5   2");
    EXPECT_EQ(lines[7], "M  RAD  2   1   2   4   2");
    EXPECT_EQ(lines[8], "M  CHG  4   1   2   2  -4   3   1   5  -3");

    // A property line holds at most 8 entries, so the ninth charge starts a new line with its own
    // count. That atom is written as 9 although m_number is 1 in all of them.
    MDLConnTab nine(false);
    nine.m_atoms.assign(9, Atom("N"));
    for (MDLAtom& atom : nine.m_atoms)
        atom.m_charge = 1;
    const std::vector<std::string> chg = Lines(nine.WriteV2000(0));
    EXPECT_EQ(chg[10].substr(0, 9), "M  CHG  8");
    EXPECT_EQ(chg[11], "M  CHG  1   9   1");
}

// The column holds the count plus one, with two special cases: 0, unspecified, stays 0, and -1, no
// hydrogens, becomes 1. So 1 gives 2 and 4 gives 5.
TEST_F(MolfileWrite, HydrogenCountColumn) {
    MDLConnTab table(false);
    for (int h : {0, -1, 1, 4}) {
        MDLAtom atom = Atom("C");
        atom.m_hCount = h;
        table.m_atoms.push_back(atom);
    }
    const std::vector<std::string> lines = Lines(table.WriteV2000(kMDLExportOptions));
    const char* codes[] = {"  0", "  1", "  2", "  5"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[1 + i].substr(42, 3), codes[i]);
    EXPECT_EQ(Lines(table.WriteV2000(kMDLExportOptions | kMDLWriteNoHCount))[2].substr(42, 3), "  0");
    // Read back: the one form of the records.
    MDLMolFile file(false);
    file.m_atoms = table.m_atoms;
    const MDLMolFile again = ReadMolText(file.WriteText(kMDLExportOptions));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again.m_atoms[i].m_hCount, table.m_atoms[i].m_hCount);
}

TEST_F(MolfileWrite, AtomListsAndLines) {
    MDLConnTab table(false);
    MDLAtom list = Atom("L");
    list.m_atomList = {6, 7, 8, 200, 9, 15, 16, 17}; // 200 has no symbol
    list.m_listExclusive = true;
    list.m_alias = "two\r\nlines\nhere";
    list.m_value = "v1";
    list.m_linkRepeat = 3;
    list.m_linkNeighbor1 = 2;
    table.m_atoms = {list, Atom("C")};
    const std::vector<std::string> lines = Lines(table.WriteV2000(kMDLExportOptions));
    EXPECT_EQ(lines[0].substr(0, 9), "  2  0  1");
    // The list block has room for 5 atomic numbers. 200 is skipped without using a place, so 15
    // still fits, and 16 and 17 are dropped.
    EXPECT_EQ(lines[3], "  1 T    5   6   7   8   9  15");
    EXPECT_EQ(lines[4], "A    1");
    EXPECT_EQ(lines[5], "two;lines;here");
    // A line break inside an alias would end the A record early, so each becomes a semicolon, with
    // "\r\n" counted as one break.
    EXPECT_EQ(lines[6], "V    1 v1");
    // LIN lists one entry: atom 1, repeat 3, neighbors 2 and 0, where 0 is the second neighbor
    // that was never set.
    EXPECT_EQ(lines[7], "M  LIN  1   1   3   2   0");
    EXPECT_EQ(lines[8], "M  ALS   1  5 T C   N   O   F   P   ");
    // Without query data neither the block nor "M  ALS" is written, and the counts say so.
    const std::vector<std::string> plain = Lines(table.WriteV2000(0));
    EXPECT_EQ(plain[0].substr(0, 9), "  2  0  0");
}

// A value wider than its column would shift everything after it, so writing stops with a message
// naming the atom, the field and the value. For example 123456.0000 has 11 characters for a column
// of 10.
TEST_F(MolfileWrite, OverWideValuesAreRefused) {
    struct Case {
        void (*change)(MDLAtom&);
        const char* message;
    } cases[] = {
        {[](MDLAtom& a) { a.m_symbol = "SubX"; },
         "Atom 1: symbol \"SubX\" does not fit its column of a V2000 molfile."},
        {[](MDLAtom& a) { a.m_x = 123456.0; },
         "Atom 1: x coordinate \"123456.0000\" does not fit its column of a V2000 molfile."},
        {[](MDLAtom& a) { a.m_isotope = 1000; },
         "Atom 1: ISO \"1000\" does not fit its column of a V2000 molfile."},
        {[](MDLAtom& a) { a.m_parity = -100; },
         "Atom 1: parity \"-100\" does not fit its column of a V2000 molfile."},
    };
    for (const Case& c : cases) {
        // A new table for each case, so that one change cannot cause the error expected from the
        // next.
        MDLConnTab table(false);
        table.m_atoms = {Atom("C")};
        c.change(table.m_atoms[0]);
        EXPECT_EQ(ErrorOf(table), c.message);
    }
}

// The reader finds the counts line by position, so the name must stay on one line: "\r\n" becomes
// a single blank. The comment is cut to 80 characters.
TEST_F(MolfileWrite, HeaderLines) {
    MDLMolFile file(false);
    file.m_name = "two\r\nline name";
    file.m_comment = std::string(100, 'c');
    const std::vector<std::string> lines = Lines(file.WriteText(kMDLExportOptions));
    EXPECT_EQ(lines[0], "two line name");
    EXPECT_EQ(lines[2], std::string(80, 'c'));
}

// Groups are renumbered by position, so 7, 8 and 9 are written as 1, 2 and 3. Atoms go 15 to a
// line, and the last piece of data is marked by SED where the earlier ones use SCD.
TEST_F(MolfileWrite, SGroupLines) {
    MDLSGroup sru(7, "SRU");
    sru.m_connect = 0;
    for (int a = 1; a <= 16; ++a)
        sru.m_atoms.push_back(a);
    MDLSGroup data(8, "DAT");
    data.m_fieldName = std::string(35, 'n');
    data.m_data = {"a", "b", "c"};
    MDLSGroup sup(9, "SUP");
    // An empty class leaves out the SCL line, while the class the constructor sets writes one with
    // a blank. That is why the SUP group ends at its STY line and the total is 13.
    sup.m_class = "";
    const std::vector<std::string> lines = Lines(WriteV2000SGroupLines({sru, data, sup}, "\n"));
    EXPECT_EQ(lines[0], "M  STY  1   1 SRU");
    EXPECT_EQ(lines[1], "M  SCN  1   1 HH ");
    EXPECT_EQ(lines[2].substr(0, 13), "M  SAL   1 15");
    EXPECT_EQ(lines[3], "M  SAL   1  1  16");
    EXPECT_EQ(lines[4], "M  SCL   1  ");
    EXPECT_EQ(lines[6], "M  SCL   2  ");
    // The field name is cut from 35 to its 30 columns, and the unset fields after it are filled
    // with blanks.
    EXPECT_EQ(lines[7], "M  SDT   2 " + std::string(30, 'n') + std::string(24, ' '));
    // The display position of a record that never had one is a blank, not a zero byte.
    EXPECT_EQ(lines[8], "M  SDD   2     0.0000    0.0000    AA    ALL  1        ");
    EXPECT_EQ(lines[9], "M  SCD   2 a");
    EXPECT_EQ(lines[11], "M  SED   2 c");
    EXPECT_EQ(lines[12], "M  STY  1   3 SUP");
    EXPECT_EQ(lines.size(), 13u);
    // Read back, every atom of the group returns, the last of a line ending it among them.
    MDLMolFile file(false);
    // The atoms have to exist for the reading back, since the group refers to numbers up to 16.
    file.m_atoms.assign(16, Atom("C"));
    file.m_sgroups = {sru};
    const MDLMolFile again = ReadMolText(file.WriteText(kMDLExportOptions));
    ASSERT_EQ(again.m_sgroups.size(), 1u);
    EXPECT_EQ(again.m_sgroups[0].m_atoms, sru.m_atoms);
}

// The 45 basis numbers take three lines; the last holds the remaining 5, three characters each
// after the 6 of the prefix, which gives its length of 21.
TEST_F(MolfileWrite, FeatureLines) {
    MDL3DFeature line;
    line.m_type = -4;
    line.m_name = "axis";
    line.m_comment = "note";
    for (int b = 1; b <= 45; ++b)
        line.m_basis.push_back(b);
    const std::vector<std::string> lines = Lines(WriteV2000FeatureLines({line}, "\n"));
    EXPECT_EQ(lines[1], "M  $3D -4  0 axis" + std::string(29, ' ') + "note");
    EXPECT_EQ(lines[2], "M  $3D 45    0.0000");
    EXPECT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[5].size(), 6u + 15u);
    MDL3DFeature angle;
    angle.m_type = -15;
    angle.m_basis = {1, 2, 3};
    // A feature of type -15 with just these three basis atoms is refused instead of being written.
    EXPECT_THROW(WriteV2000FeatureLines({angle}, "\n"), ffTextError);
    // The name and comment are read back from the columns they were written in.
    MDLMolFile file(false);
    file.m_atoms.assign(45, Atom("C"));
    file.m_features3D = {line};
    const MDLMolFile again = ReadMolText(file.WriteText(kMDLExportOptions));
    // The name is trimmed before comparing because it may come back with the blanks that fill its
    // column.
    EXPECT_EQ(hv::TrimRight(again.m_features3D[0].m_name), "axis");
    EXPECT_EQ(again.m_features3D[0].m_comment, "note");
    EXPECT_EQ(again.m_features3D[0].m_basis, line.m_basis);
}

// Maker lines count atoms from 0, unlike the standard property lines, so the first atom is written
// as 0. The reader expects the same numbering.
TEST_F(MolfileWrite, ExtensionLines) {
    MDLConnTab table(false);
    table.m_atoms = {Atom("C")};
    table.m_atoms[0].m_chargeList = {-1, 0, 1};
    table.m_atoms[0].m_anyCharge = true;
    const std::vector<std::string> lines = Lines(WriteV2000ExtensionLines(table, "\n"));
    EXPECT_EQ(lines, (std::vector<std::string>{"M  HVK   0 CHRG_FLEX -1,0,1", "M  HVK   0 CHRG_WILD"}));
}

// After the prefix a line takes up to 72 characters. A longer one is cut after 71 and a "-" is
// added: 73 characters become 71 and 2. The cut goes by length, not at a blank, and a leading
// blank counts.
TEST_F(MolfileWrite, V3000Lines) {
    std::string out;
    AppendV30Line(out, std::string(72, 'a'));
    EXPECT_EQ(out, "M  V30 " + std::string(72, 'a') + "\n");
    out.clear();
    AppendV30Line(out, std::string(73, 'a'));
    EXPECT_EQ(out, "M  V30 " + std::string(71, 'a') + "-\nM  V30 aa\n");
    out.clear();
    AppendV30Line(out, " " + std::string(80, 'b'));
    EXPECT_EQ(out.substr(0, 7 + 71 + 2), "M  V30 " + (" " + std::string(70, 'b')) + "-\n");
    // Blanks separate values in V3000, so text with a blank needs quotes, and an empty value needs
    // them to remain visible as a value.
    EXPECT_EQ(V30Quoted("a b"), "\"a b\"");
    EXPECT_EQ(V30Quoted(""), "\"\"");
    EXPECT_EQ(V30Quoted("ab"), "ab");

    MDLConnTab table(false);
    MDLAtom atom = Atom("N");
    atom.m_valence = 15;
    atom.m_hCount = -1;
    table.m_atoms = {atom, Atom("C")};
    table.m_atoms[1].m_number = 2;
    MDLBond bond;
    bond.m_number = 1;
    bond.m_atom1 = 1;
    bond.m_atom2 = 2;
    bond.m_type = 2;
    bond.m_stereo = 3;
    table.m_bonds = {bond};
    MDLSGroup label(1, "SUP");
    label.m_subscript = "my label";
    table.m_sgroups = {label};
    const std::string text = table.WriteV3000(0);
    // The stored code 15 for zero valence is written as VAL=-1, the V3000 form of the same
    // meaning.
    EXPECT_NE(text.find("M  V30 1 N 0.000000 0.000000 0.000000 0 VAL=-1 HCOUNT=-1\n"), std::string::npos);
    // Stereo 3 on a double bond is written as CFG=2, the reverse of what the reader does. The
    // numbers before it are bond number, type and the two atoms.
    EXPECT_NE(text.find("M  V30 1 2 1 2 CFG=2\n"), std::string::npos);
    EXPECT_NE(text.find("LABEL=\"my label\""), std::string::npos);
}

TEST_F(MolfileWrite, RoundTrips) {
    // Read, write, read again: the same records; writing the second reading gives the same text.
    for (const char* name : {"alanine_extras.mol", "sample_v3000.mol", "rgroup.rg"}) {
        SCOPED_TRACE(name);
        MDLMolFile first = ReadMolText(ReadFileText(MDLTestData(name)));
        const std::string text = first.WriteText(kMDLExportOptions | kMDLWriteMapColumns);
        MDLMolFile second = ReadMolText(text);
        // Compares two written texts, not the fixture with the first one, because writing may lay
        // out the same records differently from the file. Both calls need the same options.
        EXPECT_EQ(second.WriteText(kMDLExportOptions | kMDLWriteMapColumns), text);
        ASSERT_EQ(second.m_atoms.size(), first.m_atoms.size());
        for (std::size_t i = 0; i < first.m_atoms.size(); ++i) {
            EXPECT_EQ(second.m_atoms[i].m_symbol, first.m_atoms[i].m_symbol);
            EXPECT_EQ(second.m_atoms[i].m_charge, first.m_atoms[i].m_charge);
            EXPECT_EQ(second.m_atoms[i].m_isotope, first.m_atoms[i].m_isotope);
            EXPECT_EQ(second.m_atoms[i].m_atomList, first.m_atoms[i].m_atomList);
        }
        EXPECT_EQ(second.m_bonds.size(), first.m_bonds.size());
        EXPECT_EQ(second.m_sgroups.size(), first.m_sgroups.size());
        EXPECT_EQ(second.m_rgroups.size(), first.m_rgroups.size());
    }
}

// The empty R1 place must not shift R2: both forms write the group under number 2, its index plus
// one, and reading back gives two places again.
TEST_F(MolfileWrite, RGroupsNumberedByPosition) {
    MDLMolFile file(false);
    file.m_rgroups.resize(2);
    file.m_rgroups[1].push_back(MDLConnTab(true));
    file.m_rgroups[1][0].m_atoms = {Atom("Br")};
    const std::string rg = file.WriteText(kMDLExportOptions);
    EXPECT_NE(rg.find("$RGP\n  2\n$CTAB\n"), std::string::npos);
    // The closing line has 9 characters, so its last occurrence at size - 9 means that nothing
    // follows it.
    EXPECT_EQ(rg.rfind("$END mol\n"), rg.size() - 9);
    file.SetOutputVersion(2);
    const std::string v3000 = file.WriteText(kMDLExportOptions);
    EXPECT_NE(v3000.find("M  V30 BEGIN RGROUP 2\nM  V30 BEGIN CTAB\n"), std::string::npos);
    EXPECT_EQ(ReadMolText(v3000).m_rgroups.size(), 2u);
    EXPECT_EQ(ReadMolText(rg).m_rgroups[1].size(), 1u);
}
} // namespace
