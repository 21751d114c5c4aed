// The record-based text filters through the control a page hosts: each sample opens by the page's SRC (its
// extension picks the filter), is saved back with GetData of the format's MIME type, and what was saved
// opens again as the same numbers of atoms and bonds.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/HostFixture.h"
#include "tests/support/Mol2Types.h"

namespace {

class RecordFiltersHost : public HostFixture {
protected:
    RecordFiltersHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    std::string PageFor(const std::string& name, const std::string& bytes) {
        return WriteSrcPage(dir_, name, bytes);
    }
    std::string Answer(const std::string& step) { return StepAnswer(out.str(), step); }
};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Sample(const char* name) {
    return ReadBytes(std::string(VERANTH_TEST_DATA) + "/fileio/records/" + name);
}

struct HostCase {
    const char* file; // its extension picks the filter
    std::string text;
    const char* mime; // GetData of this type saves it back; empty: the format has none
    int atoms, bonds;
};

const std::vector<HostCase>& Cases() {
    static const std::vector<HostCase> cases = {
        {"formaldehyde.cc1",
         "4\nC 1 0.0 0.0 0.0 3 2 3 4\nO 2 1.2 0.0 0.0 7 1\nH 3 -0.55 0.94 0.0 5 1\nH 4 -0.55 -0.94 0.0 5 1\n",
         "chemical/x-cart1", 4, 3},
        {"water.gjf", "%chk=w\n#P HF\n\nwater\n\n0 1\nO\nH 1 0.96\nH 1 0.96 2 104.5\n",
         "chemical/x-gaussian-input", 3, 2},
        {"water.inp",
         " $DATA\nwater\nC1\nO 8.0 0.0 0.0 0.1178\nH 1.0 0.0 0.7555 -0.4712\nH 1.0 0.0 -0.7555 -0.4712\n "
         "$END\n",
         "chemical/x-gamess-input", 3, 2},
        {"ethane.mop",
         "AM1\nethane\n\nC\nC 1.54 1\nH 1.09 1 109.5 1\nH 1.09 1 109.5 1 120.0 1 1 2 3\n"
         "H 1.09 1 109.5 1 240.0 1 1 2 3\nH 1.09 1 109.5 1 60.0 1 2 1 3\nH 1.09 1 109.5 1 180.0 1 2 1 3\n"
         "H 1.09 1 109.5 1 300.0 1 2 1 3\n",
         "chemical/x-mopac-input", 8, 7},
        {"methanol.mol2",
         "@<TRIPOS>MOLECULE\nmethanol\n6 5 1\nSMALL\nUSER_CHARGES\n\n@<TRIPOS>ATOM\n"
         "1 C1 0.0 0.0 0.0 C.3 1 MOH1 0.0\n2 O1 1.43 0.0 0.0 O.3 1 MOH1 0.0\n3 H1 -0.36 1.03 0.0 H 1 MOH1 "
         "0.0\n"
         "4 H2 -0.36 -0.51 0.89 H 1 MOH1 0.0\n5 H3 -0.36 -0.51 -0.89 H 1 MOH1 0.0\n6 H4 1.75 -0.9 0.0 H 1 "
         "MOH1 0.0\n"
         "@<TRIPOS>BOND\n1 1 2 1\n2 1 3 1\n3 1 4 1\n4 1 5 1\n5 2 6 1\n"
         "@<TRIPOS>SUBSTRUCTURE\n1 MOH1 1 RESIDUE 1 A\n",
         "chemical/x-sybylmol2", 6, 5},
        {"formaldehyde.alc", Sample("formaldehyde.alc"), "chemical/x-alchemy", 4, 3},
        {"water.ccd", Sample("water.ccd"), "", 3, 2},
        {"formaldehyde.sml", Sample("formaldehyde.sml"), "chemical/x-sybylmol", 4, 3},
        {"formaldehyde.mcm", Sample("formaldehyde.mcm"), "chemical/x-macromodel-input", 4, 3},
        // "DAT" is tried as CCDB, then MacroModel, then MOPAC input.
        {"formaldehyde.dat", Sample("formaldehyde.mcm"), "chemical/x-macromodel-input", 4, 3},
        {"water.dat", "AM1\nwater\n\nO\nH 0.96 1 0 0 0 0 1 0 0\nH 0.96 1 104.5 1 0 0 1 2 0\n",
         "chemical/x-mopac-input", 3, 2},
        {"formaldehyde.xyz", Sample("formaldehyde.xyz"), "", 4, 3},
        {"water.int", "\n   6\n  21   1   0.96000\n  21   1   0.96000   2  104.5000\n", "chemical/x-internal",
         3, 2},
        {"hydrogen.gpt", Sample("hydrogen_binary.gpt"), "", 2, 0},
        {"water.fchk", ReadBytes(std::string(VERANTH_TEST_DATA) + "/calc/water.fchk"), "", 3, 2},
    };
    return cases;
}

TEST_F(RecordFiltersHost, SamplesOpenBySourceSaveBackAndOpenAgain) {
    for (const HostCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> steps = {"Atoms.Count", "Bonds.Count"};
        const std::string getData = std::string("GetData \"") + c.mime + "\"";
        if (*c.mime) steps.push_back(getData);
        ASSERT_EQ(RunPath(PageFor(c.file, c.text), steps), 0) << err.str();
        EXPECT_NE(out.str().find("Atoms.Count = " + std::to_string(c.atoms) + "\n"), std::string::npos)
            << out.str();
        EXPECT_NE(out.str().find("Bonds.Count = " + std::to_string(c.bonds) + "\n"), std::string::npos)
            << out.str();
        if (!*c.mime) continue;
        std::string saved = Answer(getData);
        ASSERT_FALSE(saved.empty()) << out.str();
        if (saved.back() == '\n') saved.pop_back(); // the host ends what it prints with a line end
        ASSERT_EQ(RunPath(PageFor(std::string("saved_") + c.file, saved), {"Atoms.Count", "Bonds.Count"}), 0)
            << err.str() << "\n"
            << saved;
        EXPECT_NE(out.str().find("Atoms.Count = " + std::to_string(c.atoms) + "\n"), std::string::npos)
            << saved;
        EXPECT_NE(out.str().find("Bonds.Count = " + std::to_string(c.bonds) + "\n"), std::string::npos)
            << saved;
    }
}

// Mol2 files that Open Babel wrote, their aromatic rings as "ar" bonds, which the reader holds in single and
// double bonds: saved back as Mol2, every atom the file types "C.ar" or "N.ar" keeps that type (the writer
// takes the aromatic rings from the chemistry core's perception).
TEST_F(RecordFiltersHost, AromaticAtomsOfAMol2FileKeepTheirTypesWhenSavedBack) {
    const std::string mol2 = "GetData \"chemical/x-sybylmol2\"";
    int compared = 0;
    for (const char* name :
         {"culgi_02.mol2", "culgi_03.mol2", "culgi_04.mol2", "culgi_05.mol2", "mol24.mol2"}) {
        SCOPED_TRACE(name);
        const std::string given = ReadBytes(std::string(VERANTH_OUTSIDE_DATA) + "/mol2/" + name);
        if (given.empty()) GTEST_SKIP() << "the outside Mol2 files are missing";
        ASSERT_EQ(RunPath(PageFor(name, given), {mol2}), 0) << err.str();
        const std::vector<std::string> before = Mol2Types(given), after = Mol2Types(Answer(mol2));
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] != "C.ar" && before[i] != "N.ar") continue;
            EXPECT_EQ(after[i], before[i]) << "atom " << i + 1;
            ++compared;
        }
    }
    EXPECT_GE(compared, 20);
}

// A cube file opens its molecule only with the calculation surfaces that show its grid: without them the
// page says that its data did not load, and why.
TEST_F(RecordFiltersHost, ACubeFileSaysWhatItNeeds) {
    const int status = RunPath(PageFor("water.cub", Sample("water.cube")), {"Atoms.Count"});
    if (status == 0) {
        EXPECT_NE(out.str().find("Atoms.Count = 3\n"), std::string::npos) << out.str();
    } else {
        EXPECT_NE(err.str().find("water.cub"), std::string::npos) << err.str();
    }
}

// A Mol2 file of two molecules, each a glycine in chain A and one in chain B: saved as PDB and as Mol2, every
// atom keeps its chain, as it does when the file holds one molecule.
TEST_F(RecordFiltersHost, AMol2FileOfSeveralMoleculesKeepsItsChains) {
    std::string text;
    for (int m = 0; m < 2; ++m) {
        text += "@<TRIPOS>MOLECULE\npair" + std::to_string(m + 1) +
                "\n8 6 2\nPROTEIN\nNO_CHARGES\n\n@<TRIPOS>ATOM\n";
        const char* names[] = {"N", "CA", "C", "O"};
        const char* types[] = {"N.am", "C.3", "C.2", "O.2"};
        const double x[] = {0.0, 1.45, 2.0, 1.3}, y[] = {0.0, 0.0, 1.4, 2.4};
        for (int a = 0; a < 8; ++a) {
            char line[160];
            std::snprintf(line, sizeof line, "%7d %-4s %10.4f %10.4f %10.4f %-5s %4d GLY%d\n", a + 1,
                          names[a % 4], x[a % 4] + 20.0 * m, y[a % 4], a < 4 ? 0.0 : 8.0, types[a % 4],
                          a / 4 + 1, a / 4 + 1);
            text += line;
        }
        text += "@<TRIPOS>BOND\n 1 1 2 1\n 2 2 3 1\n 3 3 4 2\n 4 5 6 1\n 5 6 7 1\n 6 7 8 2\n";
        text += "@<TRIPOS>SUBSTRUCTURE\n 1 GLY1 1 RESIDUE 1 A\n 2 GLY2 5 RESIDUE 1 B\n";
    }
    const std::string pdb = "GetData \"chemical/x-pdb\"", mol2 = "GetData \"chemical/x-sybylmol2\"";
    ASSERT_EQ(RunPath(PageFor("pairs.mol2", text), {pdb, mol2}), 0) << err.str();
    // Heavy atoms by chain (the open fills the valences with hydrogens, which join their atoms' residues).
    std::map<char, int> chains;
    std::istringstream lines(Answer(pdb));
    for (std::string line; std::getline(lines, line);)
        if ((line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0) && line.size() > 77 &&
            line[77] != 'H')
            ++chains[line[21]];
    EXPECT_EQ(chains, (std::map<char, int>{{'A', 8}, {'B', 8}})) << Answer(pdb);
    // The Mol2 save lists each molecule's two substructures with their chains.
    const std::string saved = Answer(mol2);
    std::size_t inA = 0, inB = 0;
    for (std::size_t at = saved.find("RESIDUE"); at != std::string::npos;
         at = saved.find("RESIDUE", at + 1)) {
        const std::string rest = saved.substr(at, saved.find('\n', at) - at);
        inA += rest.back() == 'A';
        inB += rest.back() == 'B';
    }
    EXPECT_EQ(inA, 2u) << saved;
    EXPECT_EQ(inB, 2u) << saved;
}

} // namespace
