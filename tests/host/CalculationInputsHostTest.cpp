// Calculation inputs of real programs through the control a page hosts (a page whose SRC is the file),
// saved as a molfile and compared with Open Babel's reading of the same source: atoms, elements,
// coordinates, bonds with their orders and the total charge.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fileio/RecordFilterSupport.h"
#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerShell.h"

namespace {

const std::string kOutsideFiles = VERANTH_OUTSIDE_DATA;

// The atom lines of a Gaussian input's Cartesian molecule (from the line after the charge and multiplicity
// to the next blank line) as an XYZ file: the element of each label and its last three numbers.
std::string CartesianLinesAsXyz(const std::string& input) {
    std::istringstream in(input);
    std::string line, atoms;
    int count = 0;
    bool inMolecule = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string t; words >> t;)
            w.push_back(t);
        if (!inMolecule) {
            int charge = 0, multiplicity = 0;
            inMolecule = w.size() == 2 && std::istringstream(w[0]) >> charge &&
                         std::istringstream(w[1]) >> multiplicity;
            continue;
        }
        if (w.empty()) break;
        atoms += w[0].substr(0, w[0].find('(')) + " " + w[w.size() - 3] + " " + w[w.size() - 2] + " " +
                 w[w.size() - 1] + "\n";
        ++count;
    }
    return std::to_string(count) + "\nfrom the input\n" + atoms;
}

class CalculationInputsHost : public HostFixture {
protected:
    CalculationInputsHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}

    // The control's reading of the file, saved through a page as a molfile; empty when the page failed.
    std::string OurMolfile(const std::string& name, const std::string& bytes) {
        const std::string saved = dir_ + "/" + name + ".saved.mol";
        std::filesystem::remove(saved);
        if (RunPath(WriteSrcPage(dir_, name, bytes), {"--save", saved, "chemical/x-mdl-molfile"}) != 0)
            return {};
        return ReadFileBytes(saved);
    }
    // RDKit's canonical SMILES of a molfile's text (hydrogens kept as atoms), "None" when it refuses it.
    std::string RDKitSmiles(const std::string& molfile) {
        const std::string path = dir_ + "/rdkit.mol", script = dir_ + "/rdkit_smiles.py";
        std::ofstream(path, std::ios::binary) << molfile;
        std::ofstream(script)
            << "import sys\nfrom rdkit import Chem, RDLogger\nRDLogger.DisableLog('rdApp.*')\n"
               "m = Chem.MolFromMolFile(sys.argv[1], removeHs=False)\n"
               "print(Chem.MolToSmiles(m) if m else None)\n";
        return peershell::Shell("/usr/bin/python3 " + peershell::Quoted(script) + " " +
                                peershell::Quoted(path));
    }
    // Open Babel's reading of the bytes in its format: the total charge it takes on a first line, then the
    // molfile it writes.
    std::string BabelReading(const std::string& bytes, const std::string& format) {
        const std::string source = dir_ + "/peer_source", script = dir_ + "/babel_reading.py";
        std::ofstream(source, std::ios::binary) << bytes;
        std::ofstream(script) << "import sys\nfrom openbabel import pybel\n"
                                 "m = next(pybel.readfile(sys.argv[2], sys.argv[1]), None)\n"
                                 "print('none' if m is None else '%d\\n%s' % (m.charge, m.write('mol')))\n";
        return peershell::Shell("/usr/bin/python3 " + peershell::Quoted(script) + " " +
                                peershell::Quoted(source) + " " + format + " 2>/dev/null");
    }
};

// Every Gaussian input of the outside set that Open Babel reads (the water z-matrices named .com, the
// carbon and the carbon monoxide) opens and saves as Open Babel reads it. A z-matrix fixes no orientation,
// and the two readers place it differently, so its coordinates are compared through all interatomic
// distances. Open Babel's Gaussian reader takes every atom line for a z-matrix line, and so puts the atoms
// of a Cartesian input (carbon monoxide) all at the origin, or reads no molecule (the tryptophan and the
// MoOCl4 anion, whose third line names no atoms for an angle): those are compared with its reading of the
// same atom lines as an XYZ file, which holds no charge.
TEST_F(CalculationInputsHost, GaussianInputsOpenAsOpenBabelReadsThem) {
    if (BabelReading("2\n\nO 0 0 0\nH 0 0 0.96\n", "xyz").find("V2000") == std::string::npos)
        GTEST_SKIP() << "Open Babel's Python module (python3-openbabel) is missing";
    const std::string folder = kOutsideFiles + "/gaussian/basicGaussian09_";
    struct Case {
        std::string file;
        bool zmatrix; // read by Open Babel's Gaussian reader, else its XYZ reader of the atom lines
    };
    std::vector<Case> cases = {{"CO_TD_delta.gjf", false},
                               {"C_bigbasis.gjf", true},
                               {"Trp_polar.com", false},
                               {"Mo4OCl4-sp.com", false}};
    for (const char* method : {"ccd", "ccsd", "ccsdt", "cis", "cisd", "mp2", "mp3", "mp4", "mp4sdq", "mp5"})
        cases.push_back({std::string("water_") + method + ".com", true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = ReadFileBytes(folder + c.file);
        if (bytes.empty()) GTEST_SKIP() << "the outside files are missing";
        const std::string theirs =
            BabelReading(c.zmatrix ? bytes : CartesianLinesAsXyz(bytes), c.zmatrix ? "gzmat" : "xyz");
        ASSERT_NE(theirs.find("V2000"), std::string::npos) << theirs;
        const std::string ours = OurMolfile(c.file, bytes);
        ASSERT_FALSE(ours.empty()) << err.str();
        const recordtest::Molecule peer = recordtest::ParseMolfile(theirs.substr(theirs.find('\n') + 1)),
                                   read = recordtest::ParseMolfile(ours);
        EXPECT_EQ(recordtest::CompareAtoms(peer, read.symbols, read.positions, 1e-3, c.zmatrix), "");
        // The bonds, and their orders as RDKit reads the two molfiles (an aromatic ring may be given either
        // of its Kekule structures).
        EXPECT_EQ(recordtest::BondTexts(read.bonds, false), recordtest::BondTexts(peer.bonds, false));
        EXPECT_EQ(RDKitSmiles(ours), RDKitSmiles(theirs.substr(theirs.find('\n') + 1)));
        if (c.zmatrix)
            EXPECT_EQ(std::accumulate(read.charges.begin(), read.charges.end(), 0), std::stoi(theirs))
                << "the total charge";
    }
}

// An input whose route takes the molecule from the checkpoint file (geom=allcheck, geom=check) holds no
// atoms to read: the page's error says where the geometry is, naming the checkpoint that Link 0 names, and
// does not call the format unknown.
TEST_F(CalculationInputsHost, InputsWithTheirGeometryInTheCheckpointSaySo) {
    const std::string folder = kOutsideFiles + "/gaussian/basicGaussian09_";
    const struct {
        std::string file, bytes, keyword, checkpoint;
    } cases[] = {
        {"dvb_sp.gjf", ReadFileBytes(folder + "dvb_sp.gjf"), "geom=allcheck", " PhCCCC.chk"},
        {"dvb_td.gjf", ReadFileBytes(folder + "dvb_td.gjf"), "geom=allcheck", " PhCCCC.chk"},
        // Geom=Check reads the title and the charge line from the input, and the atoms from the checkpoint;
        // the route runs over two lines here, its options in parentheses.
        {"water_check.com", "%Chk=water.chk\n#P MP2/STO-3G\n Geom=(Check,NewDefinition)\n\nWater\n\n0 1\n\n",
         "Geom=(Check NewDefinition)", " water.chk"},
        {"no_link0.gjf", "#p hf/sto-3g geom=allcheck guess=read\n\n", "geom=allcheck", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.bytes.empty()) GTEST_SKIP() << "the outside files are missing";
        EXPECT_EQ(RunPath(WriteSrcPage(dir_, c.file, c.bytes), {"Atoms.Count"}), 1);
        EXPECT_EQ(out.str(), "Atoms.Count = 0\n");
        const std::string shown = err.str();
        EXPECT_NE(shown.find(c.file + ": this Gaussian input holds no molecule: its route (" + c.keyword +
                             ") takes the geometry from the checkpoint file" + c.checkpoint +
                             "; open the checkpoint itself (formatted, as .fchk) to see it\n"),
                  std::string::npos)
            << shown;
        EXPECT_EQ(shown.find("unrecognized"), std::string::npos) << shown;
    }
    // An input that ends before its molecule without such a route (its guess, not its geometry, from the
    // checkpoint) is still a file of no known format.
    EXPECT_EQ(RunPath(WriteSrcPage(dir_, "cut.gjf", "#p hf/sto-3g guess=check\n\nWater\n\n"), {}), 1);
    EXPECT_NE(err.str().find("was saved in a format unrecognized"), std::string::npos) << err.str();
}

} // namespace
