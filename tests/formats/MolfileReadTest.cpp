// Reading molfiles: counts line, atom, bond, atom-list and stext blocks, the property block, V3000 tables,
// RG files, and the errors with their line numbers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "MDLTestSupport.h"
#include "formats/sketch/ffTextError.h"

namespace {
const std::string kHeader = "name\nprogram\ncomment\n";

// Builds one fixed-column atom line: three coordinates of 10 characters, a blank, the symbol
// padded to 3, then `rest`. The first character of `rest` is dropped because the mass difference
// column is two wide: "  0  3" becomes " 0  3", mass difference 0 and charge code 3. `rest` must
// not be empty, or substr(1) throws.
std::string AtomLine(const char* symbol, const char* rest = "  0  0  0  0  0  0  0  0  0  0  0  0") {
    // The size test guards the subtraction, which is unsigned and would wrap to a huge padding for
    // a symbol longer than 3 characters.
    return "    0.0000    0.0000    0.0000 " + std::string(symbol) +
           (std::string(symbol).size() < 3 ? std::string(3 - std::string(symbol).size(), ' ') : "") +
           std::string(rest).substr(1) + "\n";
}

// Throws the reader's error; empty when the text reads.
std::optional<ffTextError> ReadError(const std::string& text) {
    // Other exception types are not turned into a value; they leave the helper and fail the
    // calling test.
    try {
        ReadMolText(text);
    } catch (const ffTextError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(MolfileRead, Errors) {
    struct Case {
        std::string text;
        const char* message;
        int line;
    } cases[] = {
        {kHeader + "  1  0", "Unexpected end of file.", 4},
        {kHeader + "  1  \n", "This does not appear to be an MDL Molfile.", 4},
        {kHeader + " -1  0  0  0  0  0  0  0  0  0999 V2000\n",
         "Number of atoms or bonds must be at least 1 but less than 10000.", 4},
        {kHeader + "  1  0  0  0  0  0  0  0  0  0999 V2000\n    1.0E-1    0.0000    0.0000 C\n",
         "This does not appear to be an MDL Molfile.", 5},
        {kHeader + "  2  1  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C") + AtomLine("O") +
             "  1  1  1  0\nM  END\n",
         "Atom number in bond record is out of range.", 7},
        {kHeader + "  2  1  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C") + AtomLine("O") +
             "  1  2  1  0",
         "Unexpected end of file.", 7},
        {kHeader + "  1  0  1  0  0  0  0  0  0  0999 V2000\n" + AtomLine("L") + "  2 F    1   6\nM  END\n",
         "Atom number is out of range.", 6},
        {kHeader + "  1  0  1  0  0  0  0  0  0  0999 V2000\n" + AtomLine("L") + "  1 F    1 140\nM  END\n",
         "Atomic number must be at least 1 but less than 109.", 6},
        {kHeader + "  1  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C") +
             "M  CHG  9   1   1   1   1   1   1   1   1   1   1   1   1   1   1   1   1\nM  END\n",
         "Atom number is out of range.", 6},
        {kHeader + "  1  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C") +
             "M  SLB  1   4   1\nM  END\n",
         "Can't find specified SGroup", 6},
        {kHeader + "  1  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C") +
             "M  STY  1   1 SRU\nM  SCN  1   1 XX\nM  END\n",
         "Unrecognized sgroup connectivity", 7},
        {kHeader + "  1  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C") +
             "M  $3D  1\nM  $3D -9  0\nM  END\n",
         "Incomplete specification of 3D features.", 8},
    };
    for (const Case& c : cases) {
        const std::optional<ffTextError> error = ReadError(c.text);
        // ASSERT rather than EXPECT, since the next checks dereference the optional. It leaves the
        // whole test, so the cases after a text that reads without error are not run.
        ASSERT_TRUE(error) << c.text;
        EXPECT_STREQ(error->what(), c.message) << c.text;
        EXPECT_EQ(error->GetLineNumber(), c.line) << c.text;
    }
    // An unknown S-group type is checked for exception type alone, without message or line.
    // TruncationsFailCleanly allows for the same kind of error when a cut leaves part of a type
    // code.
    EXPECT_THROW(ReadMolText(kHeader + "  1  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C") +
                             "M  STY  1   1 QQQ\n"),
                 std::runtime_error);
}

// m_version is 0 for a counts line without a version tag, 1 for V2000 and 2 for a V3000 table, the
// last checked in V3000Table.
TEST(MolfileRead, CountsLineVersions) {
    EXPECT_EQ(ReadMolText(kHeader + "  0  0\n").m_version, 0);
    // The V3000 tag alone does not give version 2. Here the counts line announces one atom and a
    // fixed-column atom line follows, and the table reads as version 0.
    EXPECT_EQ(ReadMolText(kHeader + "  1  0  0  0  0  0  0  0  0  0999 V3000\n" + AtomLine("C") + "M  END\n")
                  .m_version,
              0);
    const MDLMolFile file = ReadMolText(
        MDLTestData("alanine_extras.mol").empty() ? "" : ReadFileText(MDLTestData("alanine_extras.mol")));
    EXPECT_EQ(file.m_version, 1);
    EXPECT_TRUE(file.m_chiral);
    EXPECT_TRUE(file.m_endSeen);
}

// Covers the codes of the atom line and what is stored when a code is not known: the field goes
// back to 0 and a warning is recorded, while reading goes on with the next field.
TEST(MolfileRead, AtomFields) {
    // WarningTable keeps the warning texts, so the test can compare both the value left in the
    // atom and the message given for it.
    WarningTable file;
    ReadInto(file,
             kHeader + "  7  0  0  0  0  0  0  0  0  0999 V2000\n" +
                 "    1.0000    2.0000    3.0000 D   0  0  0  0\n" + // D becomes H, isotope 2
                 "    0.0000    0.0000    0.0000 H   1  0\n" +       // H + 1: isotope 2 with its label
                 "    0.0000    0.0000    0.0000 CL  0  4\n" +       // capitals folded, doublet
                 "    0.0000    0.0000    0.0000 C   0  9  0  9\n" + // charge 9: warning; H count 9: warning
                 "    0.0000    0.0000    0.0000\n" +                // 30 characters: symbol X
                 "    0.0000    0.0000    0.0000 Xx  0  1  0  1  0 15\n" + // +3, no hydrogens, zero valence
                 "    0.0000    0.0000    0.0000 C  -1  0  0  0  0 16\n" + // valence 16: warning
                 "M  END\n");
    const auto& atoms = file.m_atoms;
    EXPECT_EQ(atoms[0].m_symbol, "H");
    EXPECT_EQ(atoms[0].m_isotope, 2);
    // D and H with mass difference 1 end as the same element and isotope, but the label is set
    // just for the second form.
    EXPECT_EQ(atoms[0].m_alias, "");
    EXPECT_EQ(atoms[0].m_z, 3.0);
    EXPECT_EQ(atoms[1].m_isotope, 2);
    // The doubled backslashes stand for single ones in the label, so it holds a backslash followed
    // by n, not a line break.
    EXPECT_EQ(atoms[1].m_alias, "\\S2\\nH");
    EXPECT_EQ(atoms[2].m_symbol, "Cl");
    // Code 4 in the charge column means a doublet radical, not a charge, so it lands in m_radical
    // as 2.
    EXPECT_EQ(atoms[2].m_radical, 2);
    EXPECT_EQ(atoms[3].m_charge, 0);
    EXPECT_EQ(atoms[4].m_symbol, "X");
    EXPECT_EQ(atoms[5].m_symbol, "Xx");
    EXPECT_EQ(atoms[5].m_charge, 3);
    // The hydrogen column stores the count plus one, so 1 means no hydrogens at all and is kept as
    // -1. A 0 in the column means unspecified.
    EXPECT_EQ(atoms[5].m_hCount, -1);
    // 15 is the code for zero valence and is kept as it stands, because a stored 0 means that no
    // valence was given.
    EXPECT_EQ(atoms[5].m_valence, 15);
    // The file gives a difference from the usual mass, the record an absolute mass: 12 - 1 = 11
    // for this carbon.
    EXPECT_EQ(atoms[6].m_isotope, 11);
    EXPECT_EQ(atoms[6].m_valence, 0);
    // Warnings come in reading order, so the charge of the fourth atom is reported before the
    // hydrogen count of the same line.
    EXPECT_EQ(file.warnings, (std::vector<std::string>{"Unrecognized charge (9) -- removed",
                                                       "Unrecognized hydrogen count (9) -- removed",
                                                       "Unrecognized valence (16) -- removed"}));
}

// Three bonds with four values that are not accepted: type 9, stereo 1 on a double bond, topology
// 5 and reaction center 20. The type falls back to 1 and the others to 0, each with a warning;
// stereo 4 on a single bond is valid and stays.
TEST(MolfileRead, BondFieldsAndWarnings) {
    WarningTable file;
    ReadInto(file, kHeader + "  3  3  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C") + AtomLine("C") +
                       AtomLine("C") + "  1  2  9  0\n  2  3  2  1  0  5\n  1  3  1  4  0  0 20\nM  END\n");
    EXPECT_EQ(file.m_bonds[0].m_type, 1);
    EXPECT_EQ(file.m_bonds[1].m_stereo, 0);
    EXPECT_EQ(file.m_bonds[1].m_topology, 0);
    EXPECT_EQ(file.m_bonds[2].m_stereo, 4);
    EXPECT_EQ(file.m_bonds[2].m_rxnCenter, 0);
    // Bond references are bond numbers counted from 1, not indexes into m_bonds: atom 1 takes part
    // in the first and third bonds.
    EXPECT_EQ(file.m_atoms[0].m_bondRefs, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(file.warnings.size(), 4u);
    EXPECT_EQ(file.warnings[0], "Unrecognized bond type (9) -- converted to a single bond");
}

TEST(MolfileRead, PropertyBlock) {
    // Atom-block charges give way to the first CHG line, even an empty one; a RAD line first keeps them.
    const std::string atoms = "  3  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("N", "  0  3") +
                              AtomLine("O", "  0  5") + AtomLine("D");
    // Code 3 gives the nitrogen +1 at first (4 - 3). The CHG line with no entries still clears it,
    // so the result is 0.
    EXPECT_EQ(ReadMolText(kHeader + atoms + "M  CHG  0\nM  END\n").m_atoms[0].m_charge, 0);
    MDLMolFile kept =
        ReadMolText(kHeader + atoms + "M  RAD  1   3   2\nM  CHG  1   2  -2\nM  ISO  1   2  17\nM  END\n");
    // Nitrogen keeps its +1 though the CHG line names just atom 2, because the RAD line came
    // first. Oxygen had -1 from code 5 and is overwritten with -2.
    EXPECT_EQ(kept.m_atoms[0].m_charge, 1);
    EXPECT_EQ(kept.m_atoms[1].m_charge, -2);
    EXPECT_EQ(kept.m_atoms[2].m_isotope, 2); // deuterium survives the ISO reset
    EXPECT_EQ(kept.m_atoms[1].m_isotope, 17);

    MDLMolFile file = ReadMolText(ReadFileText(MDLTestData("alanine_extras.mol")));
    const MDLAtom& list = file.m_atoms[5];
    EXPECT_EQ(list.m_symbol, "");
    // Atom lists are stored as atomic numbers, here oxygen and sulfur, and the symbol of such an
    // atom is left empty.
    EXPECT_EQ(list.m_atomList, (std::vector<std::int32_t>{8, 16}));
    EXPECT_FALSE(list.m_listExclusive);
    EXPECT_EQ(file.m_atoms[2].m_charge, 1);
    EXPECT_EQ(file.m_atoms[4].m_charge, -1);
    EXPECT_EQ(file.m_atoms[3].m_isotope, 13);
    // The size is asserted before element 0 is used; a failed ASSERT ends the test here instead of
    // reading past the vector.
    ASSERT_EQ(file.m_sgroups.size(), 1u);
    const MDLSGroup& data = file.m_sgroups[0];
    // The field name keeps the trailing blanks of its fixed-width column, so code comparing names
    // has to allow for them.
    EXPECT_EQ(data.m_fieldName, "purity                        ");
    EXPECT_EQ(data.m_fieldType, 'N');
    EXPECT_TRUE(data.m_detached);
    EXPECT_TRUE(data.m_showUnits);
    EXPECT_EQ(data.m_daspPos, '5');
    EXPECT_EQ(data.m_data, (std::vector<std::string>{"98.5"}));
    ASSERT_EQ(file.m_features3D.size(), 1u);
    EXPECT_EQ(file.m_features3D[0].m_name, "dist");
    EXPECT_EQ(file.m_features3D[0].m_basis, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(file.m_features3D[0].m_value2, 2.5);

    // The new-style atom list is kept; maker lines address atoms from 0, BOND_RELS bonds from 1.
    MDLMolFile als = ReadMolText(
        kHeader + "  2  1  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("L") + AtomLine("C") +
        "  1  2  1  1\nM  ALS   1  2 T N   O   \nM  HVK   0 CHRG_FLEX -1,0,1\n"
        "M  HVK   1 BOND_RELS\nM  HVK   1 HCOUNT 1 3\nM  STY  1   1 DAT\nM  SDT   1 short\nM  END\n");
    // The ALS line gives symbols and the record atomic numbers: N and O become 7 and 8. The counts
    // line announces no lists, which does not keep the ALS line from being read.
    EXPECT_EQ(als.m_atoms[0].m_atomList, (std::vector<std::int32_t>{7, 8}));
    EXPECT_TRUE(als.m_atoms[0].m_listExclusive);
    EXPECT_EQ(als.m_atoms[0].m_chargeList, (std::vector<std::int32_t>{-1, 0, 1}));
    EXPECT_EQ(als.m_bonds[0].m_stereoExt, 5);
    // HCOUNT 1 3 on maker line atom 1 goes to m_atoms[1], the second atom; the range keeps both
    // numbers, with 3 at index 1.
    EXPECT_EQ(als.m_atoms[1].m_hCountRange[1], 3);
    EXPECT_EQ(als.m_sgroups[0].m_fieldType, '\0'); // a short SDT line
    EXPECT_EQ(als.m_sgroups[0].m_fieldUnits, "");
    // "M  END" without a line end at the end of the data is not seen.
    EXPECT_FALSE(ReadMolText(kHeader + "  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END").m_endSeen);
}

// Reads the V3000 fixture and expects the same stored codes as V2000 reading gives, such as -1 for
// no hydrogens and 15 for zero valence, so users of the records need not know which form was read.
TEST(MolfileRead, V3000Table) {
    WarningTable file;
    ReadInto(file, ReadFileText(MDLTestData("sample_v3000.mol")));
    EXPECT_EQ(file.m_version, 2);
    EXPECT_TRUE(file.m_chiral);
    ASSERT_EQ(file.m_atoms.size(), 5u);
    EXPECT_EQ(file.m_atoms[0].m_parity, 1);
    EXPECT_EQ(file.m_atoms[1].m_charge, -1);
    EXPECT_EQ(file.m_atoms[2].m_isotope, 13); // continued line
    EXPECT_EQ(file.m_atoms[2].m_radical, 2);
    EXPECT_EQ(file.m_atoms[3].m_hCount, -1);
    EXPECT_EQ(file.m_atoms[3].m_valence, 15);
    EXPECT_EQ(file.m_bonds[1].m_stereo, 4);
    EXPECT_EQ(file.m_bonds[3].m_stereo, 3); // CFG=2 on a double bond: either
    ASSERT_EQ(file.m_sgroups.size(), 1u);
    // Values with blanks are quoted in V3000; the quotes are not part of the stored text.
    EXPECT_EQ(file.m_sgroups[0].m_fieldName, "note text");
    EXPECT_EQ(file.m_sgroups[0].m_data, (std::vector<std::string>{"two words"}));
    ASSERT_EQ(file.m_collections.size(), 1u);
    // Collections hold atom numbers counted from 1, not indexes.
    EXPECT_EQ(file.m_collections[0].m_atomSet, (std::set<std::int32_t>{1}));
    EXPECT_TRUE(file.warnings.empty());
}

TEST(MolfileRead, V3000CountsAreChecked) {
    const std::string head = kHeader + "  0  0  0     0  0              0 V3000\nM  V30 BEGIN CTAB\n";
    for (const char* counts : {"M  V30 COUNTS -1 0 0 0 0", "M  V30 COUNTS 0 -5 0 0 0",
                               "M  V30 COUNTS 999999999 0 0 0 0", "M  V30 COUNTS 5000 5000 0 0 0"}) {
        const std::optional<ffTextError> error =
            ReadError(head + counts + "\nM  V30 BEGIN ATOM\nM  V30 END ATOM\n");
        ASSERT_TRUE(error) << counts;
        EXPECT_STREQ(error->what(), "Number of atoms, bonds or S-groups is out of range.");
        EXPECT_EQ(error->GetLineNumber(), 6);
    }
    // Each body follows a good start of the table. The rows cover a misspelled COUNTS, an atom
    // number above the count, a bond from an atom to itself, a wrong line prefix, an empty V30
    // line and an unknown CONNECT value.
    struct Case {
        std::string body;
        const char* message;
    } cases[] = {
        {"M  V30 COUNT 1 0 0 0 0\n", "This does not appear to be an MDL Molfile."},
        {"M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 2 C 0 0 0 0\n", "Atom number is out of range."},
        {"M  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 END ATOM\nM  V30 BEGIN "
         "BOND\nM  V30 1 1 1 1\n",
         "Atom number in bond record is out of range."},
        {"M  V30 COUNTS 1 0 0 0 0\nX  V30 junk\n", "This does not appear to be an MDL Molfile."},
        {"M  V30 COUNTS 1 0 0 0 0\nM  V30 \n", "This does not appear to be an MDL Molfile."},
        {"M  V30 COUNTS 1 0 1 0 0\nM  V30 BEGIN SGROUP\nM  V30 1 SRU 0 CONNECT=XX\n",
         "Unrecognized sgroup connectivity"},
    };
    for (const Case& c : cases) {
        const std::optional<ffTextError> error = ReadError(head + c.body + "M  V30 END CTAB\nM  END\n");
        ASSERT_TRUE(error) << c.body;
        EXPECT_STREQ(error->what(), c.message) << c.body;
    }
}

// One table with many attributes at once. It also shows that keywords may be lower case, that a
// trailing "-" joins the next line, that an unknown block such as FOO is passed over up to its
// END, and that a DEFAULT line in the S-group block adds no group.
TEST(MolfileRead, V3000Attributes) {
    WarningTable file;
    ReadInto(
        file,
        kHeader +
            "  0  0  0     0  0              0 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 3 1 1 1 0\n"
            "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0 chg=16 ATTCHPT=-1\nM  V30 2 C 1 0 0 0 RGROUPS=(1 2) -\n"
            "M  V30 ATTCHORD=(2 1 1 3 2)\nM  V30 3 N 2 0 0 0\nM  V30 END ATOM\nM  V30 BEGIN BOND\n"
            "M  V30 1 1 1 2 TOPO=1\nM  V30 END BOND\nM  V30 BEGIN FOO\nM  V30 anything at all\n"
            "M  V30 END FOO\nM  V30 BEGIN SGROUP\nM  V30 DEFAULT CLASS=x\n"
            "M  V30 1 MUL 0 ATOMS=(2 1 2) MULT=2 ESTATE=E BRKXYZ=(9 1 2 0.0 3 4 0.0 0 0 0) "
            "FIELDDISP=\"    1.0000    2.0000    DR\"\nM  V30 END SGROUP\nM  V30 BEGIN OBJ3D\n"
            "M  V30 1 -4 0 line 0 0 BASIS=(2 1 O3D.2)\nM  V30 END OBJ3D\n"
            "M  V30 LINKNODE 1 4 2 3 2 3 1\nM  V30 END CTAB\nM  END\n");
    EXPECT_EQ(file.m_atoms[0].m_charge, 0);
    EXPECT_EQ(file.warnings, (std::vector<std::string>{"Unrecognized charge (16) -- removed"}));
    // ATTCHPT=-1 means both attachment points, which the record stores as 3.
    EXPECT_EQ(file.m_atoms[0].m_attachPoint, 3);
    // RGROUPS=(1 2) is a list with its length first: one entry, R-group 2.
    EXPECT_EQ(file.m_atoms[1].m_rgroup, 2);
    // In ATTCHORD=(2 1 1 3 2) two pairs follow the length, atom 1 with order 1 and atom 3 with
    // order 2. The record is looked up by order, so entry 2 gives atom 3.
    EXPECT_EQ(file.m_atoms[1].m_attachOrder[2], 3);
    // LINKNODE 1 4 2 3 2 3 1 repeats from 1 to 4 times and has two bonds, 3-2 and 3-1. Atom 3 is
    // common to both and carries the record; its neighbors are 2 and 1.
    EXPECT_EQ(file.m_atoms[2].m_linkRepeat, 4);
    EXPECT_EQ(file.m_atoms[2].m_linkNeighbor1, 2);
    EXPECT_EQ(file.m_atoms[2].m_linkNeighbor2, 1);
    EXPECT_EQ(file.m_bonds[0].m_topology, 1);
    ASSERT_EQ(file.m_sgroups.size(), 1u);
    const MDLSGroup& group = file.m_sgroups[0];
    EXPECT_TRUE(group.m_expanded);
    EXPECT_EQ(group.m_subscript, "2");
    // BRKXYZ holds three points of three numbers. The x and y of the first two are kept; their z
    // values and the third point are left out.
    EXPECT_EQ(group.m_brackets, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_TRUE(group.m_detached);
    EXPECT_TRUE(group.m_relative);
    // The FIELDDISP text ends right after its "DR" flags, so the position it does not reach reads
    // as a blank.
    EXPECT_EQ(group.m_daspPos, ' ');
    // Atoms and 3D objects share one numbering, with the objects after the atoms: O3D.2 in a table
    // of 3 atoms is 3 + 2 = 5.
    EXPECT_EQ(file.m_features3D[0].m_basis, (std::vector<std::int32_t>{1, 5}));
}

TEST(MolfileRead, RGroups) {
    // The "$RGP" number decides the list: R2 stays R2 when no R1 is given.
    const MDLMolFile file = ReadMolText(ReadFileText(MDLTestData("rgroup.rg")));
    EXPECT_EQ(file.m_name, "rgroup file");
    ASSERT_EQ(file.m_rgroups.size(), 2u);
    // m_rgroups is indexed by R number less one, so the R1 place exists and is empty while R2 sits
    // at index 1.
    EXPECT_TRUE(file.m_rgroups[0].empty());
    ASSERT_EQ(file.m_rgroups[1].size(), 1u);
    EXPECT_EQ(file.m_rgroups[1][0].m_atoms[0].m_symbol, "Cl");
    EXPECT_EQ(file.m_rgroups[1][0].m_atoms[0].m_attachPoint, 1);
    EXPECT_EQ(file.m_atoms[1].m_rgroup, 2);
    ASSERT_EQ(file.m_rgroupLogic.size(), 1u);
    EXPECT_EQ(file.m_rgroupLogic[0].m_occurrence, ">0");

    // The V3000 form follows the same rule: RGROUP 3 alone makes three places, with one member
    // table in the last, even though that table has no atoms.
    const MDLMolFile v3000 =
        ReadMolText(kHeader + "  0  0  0     0  0              0 V3000\nM  V30 BEGIN CTAB\n"
                              "M  V30 COUNTS 0 0 0 0 0\nM  V30 END CTAB\nM  V30 BEGIN RGROUP 3\n"
                              "M  V30 BEGIN CTAB\nM  V30 COUNTS 0 0 0 0 0\nM  V30 END CTAB\n"
                              "M  V30 END RGROUP\nM  END\n");
    ASSERT_EQ(v3000.m_rgroups.size(), 3u);
    EXPECT_EQ(v3000.m_rgroups[2].size(), 1u);
}

// The second argument of ReadMolText asks for carbon labels. The unbonded first carbon gets CH4.
// In the second line the sixth number of `rest` is the valence, 4, and that atom is left without a
// label.
TEST(MolfileRead, CarbonLabelsAfterReading) {
    const std::string text = kHeader + "  2  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C") +
                             AtomLine("C", "  0  0  0  0  0  4") + "M  END\n";
    const MDLMolFile file = ReadMolText(text, true);
    EXPECT_EQ(file.m_atoms[0].m_alias, "CH4");
    EXPECT_EQ(file.m_atoms[1].m_alias, ""); // it has a valence
}
} // namespace

namespace {
// Every truncation of the fixtures either reads or fails with the reader's own errors.
TEST(MolfileRead, TruncationsFailCleanly) {
    for (const char* name : {"alanine_extras.mol", "sample_v3000.mol", "rgroup.rg"}) {
        const std::string text = ReadFileText(MDLTestData(name));
        int failures = 0;
        // Cuts after every character from the empty text up to one short of the whole, so breaks
        // inside a number, a code or a line end are all tried.
        for (std::size_t n = 0; n < text.size(); ++n) {
            try {
                ReadMolText(text.substr(0, n));
            } catch (const ffTextError& error) {
                // A reading error has to name a real line, counted from 1.
                EXPECT_GT(error.GetLineNumber(), 0) << name << " cut at " << n;
                ++failures;
            } catch (const std::runtime_error& error) {
                // Any other runtime_error is accepted with this one text, which a type code cut in
                // half can cause. An exception of another type is not caught here and fails the
                // test.
                EXPECT_STREQ(error.what(), "unexpected code") << name << " cut at " << n;
            }
        }
        // Makes sure the cuts did cause errors; without it the test would also pass with a reader
        // that accepts everything.
        EXPECT_GT(failures, 0) << name;
    }
}
} // namespace
