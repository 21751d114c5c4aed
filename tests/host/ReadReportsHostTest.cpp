// What the control says of a file it reads but not as the file says. A bond to an atom the file lacks, in
// every reader that reads bonds by atom number or name, opens without the bond, and the control names it
// with its line on the one road of read notes; a file that does not read is named with the line and the
// line's text, in one form for every reader.
#include <gtest/gtest.h>

#include <string>

#include "tests/fileio/RecordFilterSupport.h"
#include "tests/host/HostFixture.h"

namespace {

using recordtest::Babel;
using recordtest::ParseMolfile;

const std::string kV2000Atoms = "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                                "    1.2000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n";
const std::string kMolfile = "\n  test\n\n  2  2  0  0  0  0  0  0  0  0999 V2000\n" + kV2000Atoms +
                             "  1  2  1  0\n  1  3  1  0\nM  END\n";
const std::string kGoodMolfile =
    "\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + kV2000Atoms + "  1  2  1  0\nM  END\n";
const std::string kPdbAtoms =
    "HETATM    1  C1  LIG     1       0.000   0.000   0.000                       C\n"
    "HETATM    2  O1  LIG     1       1.200   0.000   0.000                       O\n";
const std::string kCifAtoms = "data_t\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n"
                              "_atom_site.label_atom_id\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
                              "_atom_site.label_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
                              "_atom_site.Cartn_z\nHETATM 1 C C1 LIG A . 0.0 0.0 0.0\n"
                              "HETATM 2 O O1 LIG A . 1.2 0.0 0.0\n";

struct Case {
    const char* file; // its extension picks the filter
    std::string text;
    const char* note;      // what the control says of the bond left out
    const char* openBabel; // Open Babel's format where it reads the same file and keeps the other bond
    int atoms, bonds;      // what the model holds, the hydrogens the open adds included
};

const Case kCases[] = {
    {"v2000.mol", kMolfile, "line 8: the bond 1-3 is left out: no atom has number 3", nullptr, 6, 5},
    {"v3000.mol",
     "\n  test\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 2 2 0 0 0\n"
     "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 O 1.2 0 0 0\nM  V30 END ATOM\nM  V30 BEGIN BOND\n"
     "M  V30 1 1 1 2\nM  V30 2 1 1 3\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n",
     "line 13: the bond 1-3 is left out: no atom has number 3", nullptr, 6, 5},
    {"two.sdf", kGoodMolfile + "$$$$\n" + kMolfile + "$$$$\n",
     "line 17: the bond 1-3 is left out: no atom has number 3", nullptr, 12, 10},
    {"t.mol2",
     "@<TRIPOS>MOLECULE\nm\n2 2\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n1 C1 0 0 0 C.3\n2 O1 1.2 0 0 O.3\n"
     "@<TRIPOS>BOND\n1 1 2 1\n2 1 9 1\n",
     "line 12: the bond 1-9 is left out: no atom has id 9", "mol2", 2, 1},
    {"t.pdb", kPdbAtoms + "CONECT    1    2\nCONECT    1   99\nEND\n",
     "line 4: the CONECT bond 1-99 is left out: no atom has serial 99", "pdb", 2, 1},
    {"t.cif",
     kCifAtoms + "loop_\n_struct_conn.id\n_struct_conn.ptnr1_atom_site_id\n_struct_conn.ptnr2_atom_site_id\n"
                 "c1 1 2\nc2 1 99\n",
     "line 20: the bond 1-99 is left out: no atom has serial 99", nullptr, 2, 1},
    {"small.cif",
     "data_s\n_cell_length_a 10\n_cell_length_b 10\n_cell_length_c 10\nloop_\n_atom_site_label\n"
     "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nC1 C 0 0 0\n"
     "O1 O 0.12 0 0\nloop_\n_geom_bond_atom_site_label_1\n_geom_bond_atom_site_label_2\nC1 O1\nC1 X9\n",
     "line 17: the bond C1-X9 is left out: no atom has label X9", nullptr, 2, 1},
    {"t.mae",
     "{\n s_m_m2io_version\n :::\n 2.0.0\n}\nf_m_ct {\n :::\n m_atom[2] {\n  # First column is atom index #\n"
     "  i_m_atomic_number\n"
     "  i_m_formal_charge\n  r_m_x_coord\n  r_m_y_coord\n  r_m_z_coord\n  s_m_chain_name\n  "
     "i_m_residue_number\n"
     "  s_m_insertion_code\n  s_m_pdb_residue_name\n  s_m_pdb_atom_name\n  :::\n"
     "  1 6 0 0.0 0.0 0.0 A 1 \" \" LIG \" C1 \"\n  2 8 0 1.2 0.0 0.0 A 1 \" \" LIG \" O1 \"\n  :::\n }\n"
     " m_bond[2] {\n  # First column is bond index #\n  i_m_from\n  i_m_to\n  i_m_order\n  :::\n  1 1 2 1\n  "
     "2 1 9 1\n  :::\n }\n}\n",
     "line 32: the bond 1-9 is left out: no atom has number 9", nullptr, 2, 1},
    {"t.cml",
     "<molecule><atomArray><atom id=\"a1\" elementType=\"C\" x3=\"0\" y3=\"0\" z3=\"0\"/><atom id=\"a2\" "
     "elementType=\"O\" x3=\"1.2\" y3=\"0\" z3=\"0\"/></atomArray><bondArray><bond atomRefs2=\"a1 a2\" "
     "order=\"1\"/><bond atomRefs2=\"a1 a9\" order=\"1\"/></bondArray></molecule>\n",
     "the bond a1-a9 is left out: no atom has id a9", nullptr, 6, 5},
    {"t.ct", "test\n2 2\n0 0 0 C\n1.2 0 0 O\n1 2 1 0\n1 3 1 0\n",
     "line 6: the bond 1-3 is left out: no atom has number 3", nullptr, 6, 5},
    {"t.msm",
     "! Polygen\n* Atom#\n1 C 1 0 0 0 0 0\n2 O 1 120 0 1.2 0 0\n* Bond List\n* h\n1 1 1 2\n2 1 1 3\n* End\n",
     "line 8: the bond 1-3 is left out: no atom has number 3", nullptr, 6, 5},
    {"t.smd", ">STRT t\n>CT 5\n2 2\nC\nO\n   1   2 1\n   1   3 1\n",
     "line 7: the bond 1-3 is left out: no atom has number 3", nullptr, 6, 5},
    {"t.alc",
     "    2 ATOMS,     2 BONDS\n    1 C3     0.0000   0.0000   0.0000\n    2 O3     1.2000   0.0000   "
     "0.0000\n"
     "     1    1     2  SINGLE\n     2    1     3  SINGLE\n",
     "line 5: the bond 1-3 is left out: no atom has number 3", "alc", 6, 5},
    {"t.mcm",
     "     2  test\n   2     2 1     9 1     0 0     0 0     0 0     0 0    0.000000   0.000000   0.000000   "
     " 0\n"
     "  15     1 1     0 0     0 0     0 0     0 0     0 0    1.200000   0.000000   0.000000    0\n",
     "line 2: the bond 1-9 is left out: no atom has number 9", nullptr, 4, 3},
    {"t.xyz",
     "  2  test\n    1  C    0.000000    0.000000    0.000000    3    2    9\n"
     "    2  O    1.200000    0.000000    0.000000    7    1\n",
     "line 2: the bond 1-9 is left out: no atom has number 9", "txyz", 4, 3},
    {"t.sml",
     "   2 MOL\n   1 C.3   0.0000   0.0000   0.0000\n   2 O.3   1.2000   0.0000   0.0000\n   2 MOL\n"
     "   1   1   2            1\n   2   1   9            1\n   0 MOL\n",
     "line 6: the bond 1-9 is left out: no atom has number 9", nullptr, 6, 5},
    {"t.cc1", "2\nC 1 0.0 0.0 0.0 3 2 9\nO 2 1.2 0.0 0.0 7 1\n",
     "line 2: the bond 1-9 is left out: no atom has number 9", nullptr, 4, 3},
    {"t.int", "\n1\n1 1 1.2\n\n1 3\n", "line 5: the bond 1-3 is left out: no atom has number 3", nullptr, 8,
     7},
};

class ReadReportsHost : public HostFixture {
protected:
    ReadReportsHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
};

// Every reader opens the file without the bond and names it with its line, in the words of the PDB
// reader's CONECT note; the atoms and the bond between them stay (the open fills valences with hydrogens, but
// for a crystal's sites).
// Open Babel and RDKit refuse the molfile (a bond atom out of range) and RDKit the Mol2 file; where Open
// Babel reads the file, it keeps the same one bond, and says nothing of the one it drops but the CONECT.
TEST_F(ReadReportsHost, ABondToAMissingAtomIsLeftOutAndNamed) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        // The warning the control shows makes the host's run answer 1; the steps still run.
        EXPECT_EQ(RunPath(WriteSrcPage(dir_, c.file, c.text), {"Atoms.Count", "Bonds.Count"}), 1)
            << err.str();
        EXPECT_EQ(out.str(), "Atoms.Count = " + std::to_string(c.atoms) +
                                 "\nBonds.Count = " + std::to_string(c.bonds) + "\n");
        EXPECT_NE(err.str().find(std::string("the control says: 1 item of the file \"") + c.file +
                                 "\" was read with a change: " + c.note + "\n"),
                  std::string::npos)
            << err.str();
        std::string theirs;
        if (!c.openBabel || !Babel(c.openBabel, "sdf", c.text, theirs)) continue;
        const recordtest::Molecule peer = ParseMolfile(theirs);
        EXPECT_EQ(peer.symbols.size(), 2u) << theirs;
        EXPECT_EQ(peer.bonds.size(), 1u) << theirs;
    }
}

struct BadCase {
    const char* file;
    std::string text;
    int line;
    std::string lineText; // as the message quotes it
};

const std::string kLongRemark = "REMARK " + std::string(250, 'x');

const BadCase kBadCases[] = {
    {"bad.xyz", "  1  test\n    1  C    x.000000    0.000000    0.000000    3\n", 2,
     "    1  C    x.000000    0.000000    0.000000    3"},
    {"bad.cc1", "1\nC 1 0.0 0.0 x 3\n", 2, "C 1 0.0 0.0 x 3"},
    {"bad.alc", "    1 ATOMS,     0 BONDS\n    1 C3     0.0000   x.0000   0.0000\n", 2,
     "    1 C3     0.0000   x.0000   0.0000"},
    {"bad.mol2",
     "@<TRIPOS>MOLECULE\nm\n2 1\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n1 C1 0 0 0 C.3\n2 O1 x.5 0 0 O.3\n", 9,
     "2 O1 x.5 0 0 O.3"},
    {"bad.mcm",
     "     1  test\n   2     0 0     0 0     0 0     0 0     0 0     0 0    x.000000   0.0   0.0    0\n", 2,
     "   2     0 0     0 0     0 0     0 0     0 0     0 0    x.000000   0.0   0.0    0"},
    {"bad.sml", "   1 MOL\n   1 C.3   0.0000   0.00yy   0.0000\n", 2, "   1 C.3   0.0000   0.00yy   0.0000"},
    {"bad.int", "\nC\n", 2, "C"},
    {"bad.gjf", "%chk=w\n#P HF\n\nwater\n\n0 1\nO\nH 1 0.96\nH 3 0.96 2 104.5\n", 9, "H 3 0.96 2 104.5"},
    {"bad.mol",
     "\n  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    x.0000    0.0000    0.0000 C   0  0  0  0  0  "
     "0  0  0  0  0  0  0\nM  END\n",
     5, "    x.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0"},
    {"bad.ct", "test\n1 1\n0 0 0 C\n1 1 1 0\n", 4, "1 1 1 0"},
    {"bad.smd", ">STRT t\n>CT 5\n1 1\nC\n   1   1 1\n", 5, "   1   1 1"},
    {"bad.msm", "! Polygen\n* Atom#\n1 C 1 0 0 0 0 0\n* Bond List\n* h\n1 1 1 1\n* End\n", 6, "1 1 1 1"},
    {"bad.pdb", kPdbAtoms + kLongRemark + "\n", 3, kLongRemark.substr(0, 120) + "..."},
    {"bad.cif", kCifAtoms + "HETATM 3 N N1 LIG A . 2.4 x.0 0.0\n", 15, "HETATM 3 N N1 LIG A . 2.4 x.0 0.0"},
    {"bad.mae",
     "{\n s_m_m2io_version\n :::\n 2.0.0\n}\nf_m_ct {\n :::\n m_atom[1] {\n  # First column is atom index #\n"
     "  i_m_atomic_number\n  :::\n  1 6\n  :::\n }\n}\n",
     11, "  :::"},
    {"bad.cub",
     "water\nTOTAL density\n    1    0.000000    0.000000    0.000000\n    2    0.500000    0.100000    "
     "0.000000\n"
     "    2    0.000000    0.500000    0.000000\n    2    0.000000    0.000000    0.500000\n"
     "    8    8.000000    0.000000    0.000000    0.000000\n",
     4, "    2    0.500000    0.100000    0.000000"},
};

// A file that does not read: whatever its reader, the control's message names the file, the line and
// shows the line's text (cut after 120 characters) after the reason.
TEST_F(ReadReportsHost, AReadErrorNamesTheFileTheLineAndItsText) {
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(RunPath(WriteSrcPage(dir_, c.file, c.text), {"Atoms.Count"}), 1);
        EXPECT_EQ(out.str(), "Atoms.Count = 0\n");
        const std::string shown = err.str();
        EXPECT_NE(shown.find(std::string("the file \"") + c.file + "\""), std::string::npos) << shown;
        EXPECT_NE(shown.find("Line Number " + std::to_string(c.line) + "; \"" + c.lineText + "\")"),
                  std::string::npos)
            << shown;
    }
}

} // namespace
