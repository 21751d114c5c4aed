// Molfiles as other toolkits write them, read into core molecules and written back: V3000 atom types (quoted
// types, atom lists, upper-case symbols, dative bonds), R-group and atom-list atoms of RG files, and the
// molfile writer's output for atom lists, "*" atoms, dative bonds, superatoms, R-group numbers, atom maps,
// atom values and tables that V2000 cannot hold. The last test has RDKit read our rewrite of the outside
// sample beside the source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <unistd.h>

#include "CoreHooksScope.h"
#include "MDLTestSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "exchange/base/PLXObject.h"
#include "exchange/base/TextLineEnd.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/structure/PLXBond.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"

namespace {
struct AtomSpec {
    std::string symbol;
    double x = 0, y = 0;
};
struct BondSpec {
    int atom1, atom2, type;
};

// A V2000 connection table of the atoms, bonds and property lines (before "M  END").
std::string V2000Ctab(const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds,
                      const std::vector<std::string>& properties = {}) {
    char line[128];
    std::snprintf(line, sizeof line, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(),
                  bonds.size());
    std::string text = line;
    for (const AtomSpec& atom : atoms) {
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n",
                      atom.x, atom.y, 0.0, atom.symbol.c_str());
        text += line;
    }
    for (const BondSpec& bond : bonds) {
        std::snprintf(line, sizeof line, "%3d%3d%3d  0\n", bond.atom1, bond.atom2, bond.type);
        text += line;
    }
    for (const std::string& property : properties)
        text += property + "\n";
    return text + "M  END\n";
}

std::string V2000Text(const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds,
                      const std::vector<std::string>& properties = {}) {
    return "name\n  test\n\n" + V2000Ctab(atoms, bonds, properties);
}

// A V3000 molfile of the atom lines (index, type, x, y, z, map and attributes), bond lines and further
// blocks, without "M  V30 ".
std::string V3000Text(const std::vector<std::string>& atoms, const std::vector<std::string>& bonds,
                      const std::vector<std::string>& blocks = {}, int sgroups = 0) {
    std::string text = "name\n  test\n\n  0  0  0     0  0              0 V3000\nM  V30 BEGIN CTAB\n";
    text += "M  V30 COUNTS " + std::to_string(atoms.size()) + " " + std::to_string(bonds.size()) + " " +
            std::to_string(sgroups) + " 0 0\nM  V30 BEGIN ATOM\n";
    for (const std::string& atom : atoms)
        text += "M  V30 " + atom + "\n";
    text += "M  V30 END ATOM\n";
    if (!bonds.empty()) {
        text += "M  V30 BEGIN BOND\n";
        for (const std::string& bond : bonds)
            text += "M  V30 " + bond + "\n";
        text += "M  V30 END BOND\n";
    }
    for (const std::string& line : blocks)
        text += "M  V30 " + line + "\n";
    return text + "M  V30 END CTAB\nM  END\n";
}

// The text with the first `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::unique_ptr<mkMolecule> ToMolecule(const MDLMolFile& file) {
    return std::unique_ptr<mkMolecule>(MolFileToMolecule(&file, kmkErrDest_Discard));
}

// The molecule written back as the molfile export writes it (V3000 for version 2).
std::string WriteBack(const mkMolecule& molecule, int version = 1) {
    MDLMolFile file = MDLMolFile::FromMolecule(molecule);
    file.SetOutputVersion(version);
    file.m_programLine = "  Veranth 01022512002D";
    return file.WriteText(kMDLExportOptions);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool HasLine(const std::string& text, const std::string& wanted) {
    for (const std::string& line : Lines(text))
        if (line == wanted) return true;
    return false;
}

std::set<int> ListElements(const mkAtom& atom) {
    std::set<int> out;
    if (!atom.IsQuery()) return out;
    const mkSet& list = static_cast<const mkQueryAtom&>(atom).m_qTypes;
    for (int e = list.Next(); e >= 0; e = list.Next(e))
        out.insert(e);
    return out;
}

class MolfileOutsideCases : public testing::Test {
protected:
    TextLineEnd::Scope lineFeeds{"\n"};
    CoreHooksScope hooks{CoreHooksScope::kInstalled};
};

// V3000 atom types as peers write them: the type is one token, quoted when it holds blanks, and an atom
// list is a list query; element symbols in capitals are the elements.
TEST_F(MolfileOutsideCases, V3000AtomTypes) {
    struct Case {
        const char* type;
        std::string symbol;    // of the record
        std::vector<int> list; // of the record
        bool exclusive;
        int element;                    // of the core atom
        std::set<int> allowed, refused; // elements the core list allows and refuses
    } cases[] = {
        {"\"NOT [O]\"", "", {8}, true, kmkElemList, {6, 7, 16}, {8}},
        {"\"NOT [O,S]\"", "", {8, 16}, true, kmkElemList, {6, 7}, {8, 16}},
        {"[O,N,S]", "", {8, 7, 16}, false, kmkElemList, {7, 8, 16}, {6}},
        {"[CL,br]", "", {17, 35}, false, kmkElemList, {17, 35}, {9}},
        {"BR", "Br", {}, false, 35, {}, {}},
        {"CL", "Cl", {}, false, 17, {}, {}},
        {"Cl", "Cl", {}, false, 17, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        WarningTable file;
        ReadInto(file, V3000Text({std::string("1 ") + c.type + " 1.5 -2.25 0.5 0 CHG=1", "2 C 0 0 0 0"},
                                 {"1 1 1 2"}));
        ASSERT_EQ(file.m_atoms.size(), 2u);
        const MDLAtom& atom = file.m_atoms[0];
        EXPECT_EQ(atom.m_symbol, c.symbol);
        EXPECT_EQ(atom.m_atomList, c.list);
        EXPECT_EQ(atom.m_listExclusive, c.exclusive);
        // The coordinates and attributes after a quoted type are those of the line.
        EXPECT_EQ(atom.m_x, 1.5);
        EXPECT_EQ(atom.m_y, -2.25);
        EXPECT_EQ(atom.m_z, 0.5);
        EXPECT_EQ(atom.m_charge, 1);
        const auto molecule = ToMolecule(file);
        ASSERT_TRUE(molecule);
        const mkAtom& core = *molecule->GetAtom(0);
        EXPECT_EQ(core.m_type, c.element);
        EXPECT_EQ(core.m_label, "");
        const std::set<int> list = ListElements(core);
        for (int e : c.allowed)
            EXPECT_TRUE(list.count(e)) << e;
        for (int e : c.refused)
            EXPECT_FALSE(list.count(e)) << e;
        EXPECT_TRUE(file.warnings.empty()) << file.warnings.front();
    }
}

// A V3000 coordinate bond (type 9) is a dative bond of the core from the first atom to the second, and the
// molfile export writes it back as one (in V3000, which alone has the type).
TEST_F(MolfileOutsideCases, DativeBonds) {
    WarningTable file;
    ReadInto(file, V3000Text({"1 N 0 0 0 0", "2 B 1.5 0 0 0", "3 C -1.5 0 0 0"}, {"1 9 1 2", "2 1 1 3"}));
    ASSERT_EQ(file.m_bonds.size(), 2u);
    EXPECT_EQ(file.m_bonds[0].m_type, kMDLBondDative);
    EXPECT_TRUE(file.warnings.empty());
    const auto molecule = ToMolecule(file);
    ASSERT_TRUE(molecule);
    EXPECT_EQ(molecule->GetBond(0)->m_order, kmkOrderDative);
    EXPECT_EQ(molecule->GetBond(0)->m_iatm1, 0);
    EXPECT_EQ(molecule->GetBond(1)->m_order, kmkOrderSingle);
    // In an exchange document it is the dative order.
    std::unique_ptr<PLXDocument> document(file.ToPLXDocument());
    PLXTagIterator bonds(document.get(), kPLXBondTag);
    const auto* first = static_cast<const PLXBond*>(bonds.Next());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->order, 4096);
    for (int version : {1, 2}) {
        const std::string text = WriteBack(*molecule, version);
        EXPECT_NE(text.find(" V3000"), std::string::npos) << text;
        EXPECT_TRUE(HasLine(text, "M  V30 1 9 1 2")) << text;
        const auto again = ToMolecule(ReadMolText(text));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetBond(0)->m_order, kmkOrderDative);
    }
}

// RG files: "R#" atoms keep their R-group numbers in the core molecule, as "R" atoms named after their
// group, and neither they nor atom-list atoms are reported as unrecognised elements.
TEST_F(MolfileOutsideCases, RGroupAndListAtomsOfRGFiles) {
    const std::string root =
        V2000Ctab({{"R#", 0, 0}, {"C", 1.5, 0}, {"L", 3, 0}, {"R#", 4.5, 0}, {"R#", 6, 0}},
                  {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}},
                  {"M  RGP  3   1   1   4   2   5  12", "M  ALS   3  2 F N   O   "});
    const std::string member = V2000Ctab({{"C", 0, 0}, {"C", 1.5, 0}}, {{1, 2, 1}}, {"M  APO  1   1   1"});
    const std::string text = "$MDL  REV  1\n$MOL\n$HDR\nname\n  test\n\n$END HDR\n$CTAB\n" + root +
                             "$END CTAB\n$RGP\n  1\n$CTAB\n" + member + "$END CTAB\n$END RGP\n$END MOL\n";
    WarningTable file;
    ReadInto(file, text);
    ASSERT_EQ(file.m_atoms.size(), 5u);
    ASSERT_EQ(file.m_rgroups.size(), 1u);
    const auto molecule = ToMolecule(file);
    ASSERT_TRUE(molecule);
    struct Want {
        int element;
        const char* label;
    } want[] = {{229, "R1"}, {6, ""}, {kmkElemList, ""}, {229, "R2"}, {229, "R12"}};
    for (int a = 0; a < 5; ++a) {
        EXPECT_EQ(molecule->GetAtom(a)->m_type, want[a].element) << a;
        EXPECT_EQ(molecule->GetAtom(a)->m_label, want[a].label) << a;
    }
    EXPECT_EQ(ListElements(*molecule->GetAtom(2)), (std::set<int>{7, 8}));
    for (const std::string& warning : file.warnings)
        ADD_FAILURE() << warning;
}

// A V2000 table whose counts line counts its atom lists but gives them only as "M  ALS" lines, as some
// drawing programs write it: the lists, their order and the lines after them read as RDKit reads them
// ([#7,#8]-[#6]-[!#16&!#17&!#9]-[#6-]).
TEST_F(MolfileOutsideCases, AtomListsGivenOnlyAsPropertyLines) {
    const std::string text = Replaced(
        V2000Text({{"L", 0, 0}, {"C", 1.5, 0}, {"L", 3, 0}, {"C", 4.5, 0}}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}},
                  {"M  ALS   1  2 F N   O   ", "M  ALS   3  3 T S   Cl  F   ", "M  CHG  1   4  -1"}),
        "  4  3  0", "  4  3  2");
    WarningTable file;
    ReadInto(file, text);
    ASSERT_EQ(file.m_atoms.size(), 4u);
    EXPECT_EQ(file.m_atoms[0].m_atomList, (std::vector<std::int32_t>{7, 8}));
    EXPECT_FALSE(file.m_atoms[0].m_listExclusive);
    EXPECT_EQ(file.m_atoms[2].m_atomList, (std::vector<std::int32_t>{16, 17, 9}));
    EXPECT_TRUE(file.m_atoms[2].m_listExclusive);
    EXPECT_EQ(file.m_atoms[3].m_charge, -1);
    const auto molecule = ToMolecule(file);
    ASSERT_TRUE(molecule);
    EXPECT_EQ(ListElements(*molecule->GetAtom(0)), (std::set<int>{7, 8}));
    EXPECT_FALSE(ListElements(*molecule->GetAtom(2)).count(17));
    EXPECT_TRUE(ListElements(*molecule->GetAtom(2)).count(6));
    for (const std::string& warning : file.warnings)
        ADD_FAILURE() << warning;
}

// What the molfile export writes of core molecules read from molfiles: per case the source, the output
// version asked for, lines the output must hold and lines it must not.
TEST_F(MolfileOutsideCases, WrittenBack) {
    struct Case {
        const char* name;
        std::string source;
        int version;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"exclusion list",
         V2000Text({{"L", 0, 0}, {"C", 1.5, 0}}, {{1, 2, 1}}, {"M  ALS   1  2 T N   O   "}),
         1,
         {"M  ALS   1  2 T N   O   ", "  1 T    2   7   8"},
         {"M  ALS   1  5 T H   He  Li  Be  B   "}},
        {"exclusion list in V3000",
         V2000Text({{"L", 0, 0}, {"C", 1.5, 0}}, {{1, 2, 1}}, {"M  ALS   1  2 T N   O   "}),
         2,
         {"M  V30 1 \"NOT [N,O]\" 0.000000 0.000000 0.000000 0"},
         {}},
        {"atom list in V3000",
         V3000Text({"1 [O,N,S] 0 0 0 0", "2 C 1.5 0 0 0"}, {"1 1 1 2"}),
         2,
         {"M  V30 1 [O,N,S] 0.000000 0.000000 0.000000 0"},
         {}},
        {"atom list kept in the file's order",
         V2000Text({{"L", 0, 0}, {"C", 1.5, 0}}, {{1, 2, 1}}, {"M  ALS   1  3 F N   C   O   "}),
         1,
         {"M  ALS   1  3 F N   C   O   ", "  1 F    3   7   6   8"},
         {}},
        {"long atom list",
         V3000Text({"1 [F,Cl,Br,I,O,S,N] 0 0 0 0", "2 C 1.5 0 0 0"}, {"1 1 1 2"}),
         1,
         {"M  V30 1 [F,Cl,Br,I,O,S,N] 0.000000 0.000000 0.000000 0"},
         {}},
        {"cutoff atom",
         V2000Text({{"*", 0, 0}, {"C", 1.5, 0}}, {{1, 2, 1}}),
         1,
         {"    0.0000    0.0000    0.0000 *   0  0  0  0  0  0  0  0  0  0  0  0"},
         {}},
        {"cutoff atom in V3000",
         V2000Text({{"*", 0, 0}, {"C", 1.5, 0}}, {{1, 2, 1}}),
         2,
         {"M  V30 1 * 0.000000 0.000000 0.000000 0"},
         {}},
        {"R-group atoms",
         V2000Text({{"R#", 0, 0}, {"C", 1.5, 0}, {"R#", 3, 0}}, {{1, 2, 1}, {2, 3, 1}},
                   {"M  RGP  2   1   1   3   2"}),
         1,
         {"    0.0000    0.0000    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0",
          "M  RGP  2   1   1   3   2"},
         {"A    1"}},
        {"R-group atoms in V3000",
         V3000Text({"1 R# 0 0 0 0 RGROUPS=(1 4)", "2 C 1.5 0 0 0"}, {"1 1 1 2"}),
         2,
         {"M  V30 1 R# 0.000000 0.000000 0.000000 0 RGROUPS=(1 4)"},
         {}},
        {"atom maps and values",
         Replaced(V2000Text({{"C", 0, 0}, {"O", 1.5, 0}}, {{1, 2, 1}}, {"V    2 the oxygen"}),
                  "0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
                  "0.0000 C   0  0  0  0  0  0  0  0  0  7  0  0"),
         1,
         {"    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  7  0  0", "V    2 the oxygen"},
         {}},
        {"atom maps in V3000",
         V3000Text({"1 C 0 0 0 7", "2 O 1.5 0 0 2"}, {"1 1 1 2"}),
         2,
         {"M  V30 1 C 0.000000 0.000000 0.000000 7", "M  V30 2 O 1.500000 0.000000 0.000000 2"},
         {}},
        {"superatom",
         V2000Text(
             {{"O", 2.58, -1.3}, {"C", 1.83, 0}, {"O", 2.58, 1.3}, {"C", 0.33, 0}},
             {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}},
             {"M  STY  1   1 SUP", "M  SAL   1  3   1   2   3", "M  SBL   1  1   3", "M  SMT   1 COOH"}),
         1,
         {"M  STY  1   1 SUP", "M  SAL   1  3   2   3   4", "M  SBL   1  1   1", "M  SMT   1 COOH"},
         {"A    1", "A    4"}},
        {"superatom in V3000",
         V3000Text({"1 O 2.58 -1.3 0 0", "2 C 1.83 0 0 0", "3 O 2.58 1.3 0 0", "4 C 0.33 0 0 0"},
                   {"1 1 1 2", "2 2 2 3", "3 1 2 4"},
                   {"BEGIN SGROUP", "1 SUP 0 ATOMS=(3 1 2 3) XBONDS=(1 3) LABEL=COOH", "END SGROUP"}, 1),
         2,
         {"M  V30 1 SUP 0 ATOMS=(3 2 3 4) XBONDS=(1 1) LABEL=COOH"},
         {}},
        {"wide coordinate",
         V3000Text({"1 C 123456.789 0 0 0", "2 C 1.5 0 0 0"}, {"1 1 1 2"}),
         1,
         {"M  V30 1 C 123456.789000 0.000000 0.000000 0", "M  V30 BEGIN CTAB"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto molecule = ToMolecule(ReadMolText(c.source));
        ASSERT_TRUE(molecule);
        std::string text;
        try {
            text = WriteBack(*molecule, c.version);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        for (const std::string& line : c.present)
            EXPECT_TRUE(HasLine(text, line)) << line << "\n" << text;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(HasLine(text, line)) << line << "\n" << text;
        // Written and read again, the molecule is the same.
        const auto again = ToMolecule(ReadMolText(text));
        ASSERT_TRUE(again);
        ASSERT_EQ(again->GetNA(), molecule->GetNA());
        for (int a = 0; a < molecule->GetNA(); ++a) {
            const mkAtom& x = *molecule->GetAtom(a);
            const mkAtom& y = *again->GetAtom(a);
            EXPECT_EQ(y.m_type, x.m_type) << a;
            EXPECT_EQ(y.m_label, x.m_label) << a;
            EXPECT_EQ(y.m_label2, x.m_label2) << a;
            EXPECT_EQ(y.m_mapNumber, x.m_mapNumber) << a;
            EXPECT_EQ(ListElements(y), ListElements(x)) << a;
        }
    }
}

// A table too large for V2000 is written as V3000 instead of failing, with every atom.
TEST_F(MolfileOutsideCases, LargeTablesAreWrittenAsV3000) {
    mkMolecule chain;
    for (int a = 0; a < 1100; ++a) {
        chain.AppendAtom(mkNewAtom(6, 1.5 * a, 0, 0));
        if (a > 0) chain.AppendBond(mkNewBond(a - 1, a, kmkOrderSingle));
    }
    const std::string text = WriteBack(chain, 1);
    EXPECT_TRUE(HasLine(text, "M  V30 COUNTS 1100 1099 0 0 0"));
    const auto again = ToMolecule(ReadMolText(text));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetNA(), 1100);
    EXPECT_EQ(again->GetNB(), 1099);
}

bool PeersAvailable() {
    return std::system("/usr/bin/python3 -c 'import rdkit' >/dev/null 2>&1") == 0;
}

// RDKit reads our V2000 and V3000 rewrites of the outside sample (hand-made query, S-group, R-group,
// dative and oversized records, and records of the peers' packaged files) as it reads the source.
TEST_F(MolfileOutsideCases, PeerReadsTheRewriteAsTheSource) {
    const std::string source = MDLTestData("outside_sample.sdf");
    const std::string text = ReadFileText(source);
    if (!PeersAvailable()) GTEST_SKIP() << "RDKit (Debian's python3-rdkit) is not installed";
    std::string command = "/usr/bin/python3 '" + std::string(VERANTH_TEST_DATA) +
                          "/../../tools/peers/check_sd_rewrite.py' pair '" + source + "'";
    std::vector<std::string> written;
    for (int version : {1, 2}) {
        std::string name = (std::filesystem::temp_directory_path() / "mdl_outside_XXXXXX.sdf").string();
        const int fd = mkstemps(name.data(), 4);
        ASSERT_GE(fd, 0);
        close(fd);
        std::ofstream(name, std::ios::binary) << RewriteSD(text, version);
        command += " '" + name + "'";
        written.push_back(name);
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    for (const std::string& name : written)
        std::filesystem::remove(name);
}
} // namespace
