// Structures read without bond orders (calculation inputs and checkpoints: coordinates only) through the
// control a page hosts: each is saved as a molfile, and RDKit's reading of what was saved is compared with
// Open Babel's reading of the same source file, by canonical SMILES (orders, aromaticity and charges).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerShell.h"

namespace {

const std::string kOutsideFiles = VERANTH_OUTSIDE_DATA;

class PerceivedOrdersHost : public HostFixture {
protected:
    PerceivedOrdersHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}

    // Canonical SMILES (no stereo, no hydrogens as atoms) of RDKit's reading of a molfile, or of a SMILES
    // text given after "smiles:"; "None" when RDKit refuses it.
    std::string RDKitSmiles(const std::string& what) {
        const std::string script = dir_ + "/canonical.py";
        std::ofstream(script)
            << "import sys\nfrom rdkit import Chem, RDLogger\nRDLogger.DisableLog('rdApp.*')\n"
               "a = sys.argv[1]\n"
               "m = Chem.MolFromSmiles(a[7:]) if a.startswith('smiles:') else "
               "Chem.MolFromMolFile(a, removeHs=False)\n"
               "print(Chem.MolToSmiles(Chem.RemoveHs(m), isomericSmiles=False) if m else None)\n";
        return peershell::Shell("/usr/bin/python3 " + peershell::Quoted(script) + " " +
                                peershell::Quoted(what));
    }
    // Open Babel's reading of the file, as RDKit writes it canonically.
    std::string BabelSmiles(const std::string& path, const std::string& format) {
        const std::string smiles = peershell::Shell("(obabel -i" + format + " " + peershell::Quoted(path) +
                                                    " -osmi -xc 2>/dev/null)");
        return RDKitSmiles("smiles:" + smiles.substr(0, smiles.find_first_of(" \t\n")));
    }
    // The control's reading of the file, saved as a molfile through the host's --save.
    std::string OurSmiles(const std::string& name, const std::string& bytes) {
        const std::string saved = dir_ + "/" + name + ".saved.mol";
        std::filesystem::remove(saved);
        EXPECT_EQ(RunPath(WriteSrcPage(dir_, name, bytes), {"--save", saved, "chemical/x-mdl-molfile"}), 0)
            << err.str();
        return RDKitSmiles(saved);
    }
};

// Aromatic rings read from coordinates come out with a Kekule structure, not as rings of double bonds
// (which RDKit refuses): real MOPAC, GAMESS and Gaussian inputs and a checkpoint, and small inputs written
// here of a heteroaromatic ring beside a chain.
TEST_F(PerceivedOrdersHost, RingsFromCoordinatesSaveAsKekuleStructures) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    struct Case {
        std::string name, bytes, babelFormat;
    };
    std::vector<Case> cases = {
        {"pyridine.mop",
         "PM7\npyridine\n\n"
         "C  -0.3775 1 1.1210 1 0.0486 1\nC  -1.2912 1 0.0730 1 0.0081 1\nC  -0.8013 1 -1.2221 1 -0.0483 1\n"
         "N   0.5144 1 -1.5276 1 -0.0662 1\nC   1.3776 1 -0.4893 1 -0.0260 1\nC   0.9843 1 0.8383 1 0.0314 "
         "1\n"
         "H  -0.7238 1 2.1495 1 0.0932 1\nH  -2.3589 1 0.2599 1 0.0201 1\nH  -1.4743 1 -2.0739 1 -0.0815 1\n"
         "H   2.4291 1 -0.7612 1 -0.0415 1\nH   1.7217 1 1.6323 1 0.0619 1\n",
         "mop"},
    };
    for (const auto& [folder, file, format] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"mopac", "basicMOPAC2016_dvb_gopt.mop", "mop"},
             {"gamess", "basicGAMESS-US2017_dvb_sp.inp", "inp"},
             {"fchk", "basicGaussian09_dvb_sp.fchk", "fchk"},
         }) {
        const std::string path = kOutsideFiles + "/" + folder + "/" + file;
        if (std::filesystem::exists(path)) cases.push_back({file, ReadFileBytes(path), format});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir_ + "/source_" + c.name;
        std::ofstream(source, std::ios::binary) << c.bytes;
        const std::string theirs = BabelSmiles(source, c.babelFormat);
        ASSERT_NE(theirs, "None");
        EXPECT_EQ(OurSmiles(c.name, c.bytes), theirs);
    }
}

} // namespace
