// Molfiles and SMILES through the control a page hosts: opened by SRC, DATAURL and the Data property, told
// apart by their content, written back by GetData, and damaged files reported with the file and the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/host/HostFixture.h"
#include "tests/support/PeerShell.h"
#include "tests/support/PictureCompare.h"

namespace {

const std::string kPages = std::string(VERANTH_TEST_DATA) + "/host/";
constexpr char kBenzene[] = "InChI=1S/C6H6/c1-2-4-6-5-3-1/h1-6H";
constexpr char kEthanol[] = "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3";

class CoreRoadHost : public HostFixture {
protected:
    CoreRoadHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}

    static bool HaveRDKit() {
        int status = -1;
        peershell::Shell("/usr/bin/python3 -c 'import rdkit'", &status);
        return status == 0;
    }

    // Each row is a SMILES given, the SMILES the control wrote of it and the molfile it wrote (or none):
    // one line for every file RDKit reads as another molecule than the text given, empty when all agree.
    std::string RDKitMisreadings(const std::string& name,
                                 const std::vector<std::array<std::string, 3>>& rows) {
        const std::string table = dir_ + "/" + name + ".tsv", script = dir_ + "/" + name + ".py";
        std::ofstream out(table);
        for (const auto& [given, written, molfile] : rows)
            out << given << '\t' << written << '\t' << molfile << '\n';
        out.close();
        std::ofstream(script)
            << "import sys\nfrom rdkit import Chem, RDLogger\nRDLogger.DisableLog('rdApp.*')\n"
               "for line in open(sys.argv[1]):\n"
               "    given, written, molfile = line.rstrip('\\n').split('\\t')\n"
               "    want = Chem.CanonSmiles(given)\n"
               "    saved = [('SMILES', Chem.MolFromSmiles(written) if written else None)]\n"
               "    if molfile: saved.append(('molfile', Chem.MolFromMolFile(molfile)))\n"
               "    for what, mol in saved:\n"
               "        got = mol and Chem.MolToSmiles(mol)\n"
               "        if got != want: print(given, what, got)\n";
        return peershell::Shell("/usr/bin/python3 " + peershell::Quoted(script) + " " +
                                peershell::Quoted(table));
    }

    // Opens the SMILES `given` as a page's Data, saves the structure as the molfile `molfile` and returns the
    // SMILES the control writes of it.
    std::string SmilesSavedWithMolfile(const std::string& given, const std::string& molfile) {
        const std::string step = "GetData \"chemical/x-daylight-smiles\"";
        EXPECT_EQ(
            RunPath(kPages + "ethanol_src.html", {"Data(\"chemical/x-daylight-smiles\")=\"" + given + "\"",
                                                  "--save", molfile, "chemical/x-mdl-molfile", step}),
            0)
            << given << "\n"
            << err.str();
        const std::string written = StepAnswer(out.str(), step);
        return written.substr(0, written.find('\n'));
    }
};

TEST_F(CoreRoadHost, PagesOpenMolfilesAndSMILESAsTheirOwnStructures) {
    const std::string inchi = "GetData \"chemical/x-inchi\"";
    struct Case {
        const char* page;
        std::vector<std::string> steps;
        std::string printed;
    };
    const Case cases[] = {
        // A molfile under 1 KB whose title is "CCO" is the benzene it holds, not ethanol.
        {"cco_title_src.html", {inchi}, inchi + " = " + kBenzene + "\n"},
        {"cco_src.html", {inchi}, inchi + " = " + kEthanol + "\n"},
        {"molfile_dataurl.html", {inchi}, inchi + " = " + kEthanol + "\n"},
        {"ethanol_src.html",
         {"Data(\"chemical/x-daylight-smiles\")=\"c1ccccc1 benzene\"", inchi},
         inchi + " = " + kBenzene + "\n"},
        {"cco_src.html", {"Data(\"chemical/x-mdl-molfile\")=@" + kPages + "cco_title.mol", inchi}, ""},
        // The SMILES filter of the list tries every format: a molfile given as SMILES data opens.
        {"cco_title_src.html",
         {"Data(\"chemical/x-daylight-smiles\")=@" + kPages + "ethanol.mol", inchi},
         inchi + " = " + kEthanol + "\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RunPath(kPages + c.page, c.steps), 0) << c.page << "\n" << err.str();
        if (!c.printed.empty())
            EXPECT_EQ(out.str(), c.printed) << c.page;
        else
            EXPECT_NE(out.str().find(kBenzene), std::string::npos) << c.page << ": " << out.str();
    }
    // The molfile the control writes carries its program line and reads back as the same structure.
    ASSERT_EQ(RunPath(kPages + "cco_title_src.html", {"GetData \"chemical/x-mdl-molfile\""}), 0) << err.str();
    const std::string molfile = out.str().substr(out.str().find("= ") + 2);
    EXPECT_NE(molfile.find("\n  Veranth "), std::string::npos) << molfile;
    ASSERT_EQ(
        RunPath(kPages + "ethanol_src.html", {"Data(\"chemical/x-mdl-molfile\")=\"" + molfile + "\"", inchi}),
        0)
        << err.str();
    EXPECT_NE(out.str().find(inchi + " = " + kBenzene), std::string::npos) << out.str();
}

// Molecules of one heavy atom each have no coordinates to read bonds from: a salt, two methanes, two waters
// and the ions beside a water come in (with their hydrogens) and go out as they were given, never bonded
// to one another; nor are atoms bonded that a source listing every bond leaves unbonded.
TEST_F(CoreRoadHost, UnbondedAtomsStayUnbondedWhereTheSourceListsItsBonds) {
    const std::string smiles = "GetData \"chemical/x-daylight-smiles\"";
    struct Case {
        const char* given;
        int atoms, bonds;
    };
    for (const Case& c :
         {Case{"[Na+].[Cl-]", 2, 0}, Case{"C.C", 10, 8}, Case{"O.O", 6, 4}, Case{"[K+].[Br-].O", 5, 2}}) {
        ASSERT_EQ(RunPath(kPages + "ethanol_src.html",
                          {std::string("Data(\"chemical/x-daylight-smiles\")=\"") + c.given + "\"",
                           "Atoms.Count", "Bonds.Count", smiles}),
                  0)
            << c.given << "\n"
            << err.str();
        EXPECT_EQ(out.str(), "Atoms.Count = " + std::to_string(c.atoms) + "\nBonds.Count = " +
                                 std::to_string(c.bonds) + "\n" + smiles + " = " + c.given + "\n")
            << c.given;
    }
    // A molfile lists every bond: its ions 2.5 A apart stay apart. CML may leave its bonds out, so a CML
    // molecule without any has them read from the distances.
    const std::string molfile =
        "\n  test\n\n  2  0  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 Na  0  3  0  0  0  0  0  0  0  0  0  0\n"
        "    2.5000    0.0000    0.1000 Cl  0  5  0  0  0  0  0  0  0  0  0  0\nM  END\n";
    const std::string cml = "<molecule xmlns='http://www.xml-cml.org/schema'><atomArray>"
                            "<atom id='a1' elementType='Na' formalCharge='1' x3='0' y3='0' z3='0'/>"
                            "<atom id='a2' elementType='Cl' formalCharge='-1' x3='2.5' y3='0' z3='0.1'/>"
                            "</atomArray></molecule>";
    for (const auto& [type, text, bonds] :
         {std::tuple{"chemical/x-mdl-molfile", molfile, 0}, std::tuple{"chemical/x-cml", cml, 1}}) {
        ASSERT_EQ(RunPath(kPages + "ethanol_src.html",
                          {std::string("Data(\"") + type + "\")=\"" + text + "\"", "Bonds.Count"}),
                  0)
            << type << "\n"
            << err.str();
        EXPECT_EQ(out.str(), "Bonds.Count = " + std::to_string(bonds) + "\n") << type;
    }
}

TEST_F(CoreRoadHost, DamagedFilesAreReportedWithTheFileAndTheLine) {
    struct Case {
        const char* page;
        std::vector<std::string> steps;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"damaged_src.html",
         {},
         {"damaged.mol: the file \"damaged.mol\" was saved in a format unrecognized",
          "(Line Number 6; \"    1.5x00    0.0000"}},
        {"truncated_src.html", {}, {"truncated.mol", "(Line Number 7)"}},
        {"ethanol_src.html",
         {"Data(\"chemical/x-daylight-smiles\")=\"C1CC(\"", "Atoms.Count"},
         {"chemical/x-daylight-smiles: Sorry, an error occurred while parsing SMILES string"}},
        {"ethanol_src.html",
         {"Data(\"chemical/x-mdl-molfile\")=@" + kPages + "damaged.mol", "Atoms.Count"},
         {"chemical/x-mdl-molfile: ", "(Line Number 6; \"    1.5x00"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunPath(kPages + c.page, c.steps), 1) << c.page << "\n" << out.str();
        if (c.steps.size() > 1)
            EXPECT_EQ(out.str(), "Atoms.Count = 9\n") << "the page's ethanol, with its hydrogens, is kept";
        for (const std::string& message : c.said)
            EXPECT_NE(err.str().find(message), std::string::npos)
                << c.page << ": wanted \"" << message << "\" in\n"
                << err.str();
    }
}

// How far the atoms of a molfile lie from one plane z = constant: the spread of their z coordinates; -1 when
// the text holds no atom block.
double ZSpread(const std::string& molfile) {
    std::istringstream lines(molfile);
    std::string line;
    for (int i = 0; i < 4 && std::getline(lines, line); ++i) {
    }
    if (line.size() < 3) return -1;
    const int atoms = std::atoi(line.substr(0, 3).c_str());
    double low = 1e300, high = -1e300;
    for (int i = 0; i < atoms && std::getline(lines, line); ++i) {
        if (line.size() < 30) return -1;
        const double z = std::atof(line.substr(20, 10).c_str());
        low = std::min(low, z);
        high = std::max(high, z);
    }
    return atoms > 0 ? high - low : -1;
}

// What the page shows once it has read a flat molfile by SRC, and once a SMILES came in by the Data
// property: the molecule built in 3D (its atoms off one plane), drawn as the references show it.
TEST_F(CoreRoadHost, SnapshotsShowTheMoleculeIn3D) {
    const std::string molfile = "GetData \"chemical/x-mdl-molfile\"";
    struct Case {
        const char* name;
        const char* page;
        std::vector<std::string> given;
        const char* atoms;
    };
    const Case cases[] = {
        {"cyclohexanol_src", "cyclohexanol_2d_src.html", {}, "Atoms.Count = 19\n"},
        {"ibuprofen_data",
         "ethanol_src.html",
         {"Data(\"chemical/x-daylight-smiles\")=\"CC(C)Cc1ccc(cc1)[C@H](C)C(=O)O\""},
         "Atoms.Count = 33\n"},
    };
    for (const Case& c : cases) {
        const std::string picture = dir_ + "/" + c.name + ".png";
        std::vector<std::string> steps = c.given;
        for (const char* step :
             {"--wait", "100", "--snapshot", picture.c_str(), "Atoms.Count", molfile.c_str()})
            steps.push_back(step);
        ASSERT_EQ(RunPath(kPages + c.page, steps), 0) << c.name << "\n" << err.str();
        EXPECT_EQ(err.str(), "") << c.name;
        EXPECT_EQ(out.str().rfind(picture + "\n" + c.atoms, 0), 0u) << c.name << ": " << out.str();
        EXPECT_GT(ZSpread(StepAnswer(out.str(), molfile)), 1.0) << c.name << ": the atoms lie in one plane";
        picturecompare::ExpectPngMatches(picture, kPages + c.name + ".png", 1.0);
    }
}

// The lengths of the bonds of a molfile's V2000 connection table; empty when it holds none.
std::vector<double> BondLengths(const std::string& molfile) {
    std::istringstream lines(molfile);
    std::string line;
    for (int i = 0; i < 4 && std::getline(lines, line); ++i) {
    }
    if (line.size() < 6) return {};
    const int atoms = std::atoi(line.substr(0, 3).c_str()), bonds = std::atoi(line.substr(3, 3).c_str());
    std::vector<std::array<double, 3>> xyz;
    for (int i = 0; i < atoms && std::getline(lines, line); ++i) {
        if (line.size() < 30) return {};
        xyz.push_back({std::atof(line.substr(0, 10).c_str()), std::atof(line.substr(10, 10).c_str()),
                       std::atof(line.substr(20, 10).c_str())});
    }
    std::vector<double> out;
    for (int i = 0; i < bonds && std::getline(lines, line); ++i) {
        const int a = std::atoi(line.substr(0, 3).c_str()) - 1, b = std::atoi(line.substr(3, 3).c_str()) - 1;
        if (a < 0 || b < 0 || a >= atoms || b >= atoms) return {};
        double squared = 0.0;
        for (int k = 0; k < 3; ++k)
            squared += (xyz[a][k] - xyz[b][k]) * (xyz[a][k] - xyz[b][k]);
        out.push_back(std::sqrt(squared));
    }
    return out;
}

// A fullerene given as SMILES (no coordinates, no bond to turn about, no plane to lie in) is built as a
// closed cage: every one of its 90 bonds near the aromatic length.
TEST_F(CoreRoadHost, AFullereneIsBuiltAsAClosedCage) {
    const std::string molfile = "GetData \"chemical/x-mdl-molfile\"";
    const std::string c60 =
        "c12c3c4c5c1c1c6c7c2c2c8c3c3c9c4c4c%10c5c5c1c1c6c6c%11c7c2c2c7c8c3c3c8c9c4c4c9c%10c5c5c1c1c6c6"
        "c%11c2c2c7c3c3c8c4c4c9c5c1c1c6c2c3c41";
    ASSERT_EQ(RunPath(kPages + "ethanol_src.html",
                      {"Data(\"chemical/x-daylight-smiles\")=\"" + c60 + " C60\"", molfile}),
              0)
        << err.str();
    const std::vector<double> lengths = BondLengths(StepAnswer(out.str(), molfile));
    ASSERT_EQ(lengths.size(), 90u) << out.str();
    for (double length : lengths) {
        EXPECT_GT(length, 1.33);
        EXPECT_LT(length, 1.45);
    }
}

// A 2D molfile of a crown ether fused to a spiroketal: its large rings are built without atoms on atoms (no
// two of the written atoms, hydrogens included, within 0.5 A).
TEST_F(CoreRoadHost, LargeRingsAreBuiltWithoutAtomsOnAtoms) {
    const std::string molfile = "GetData \"chemical/x-mdl-molfile\"";
    ASSERT_EQ(RunPath(kPages + "ethanol_src.html",
                      {"Data(\"chemical/x-mdl-molfile\")=@" + kPages + "crown_spiroketal_2d.mol", molfile}),
              0)
        << err.str();
    std::istringstream lines(StepAnswer(out.str(), molfile));
    std::string line;
    for (int i = 0; i < 4 && std::getline(lines, line); ++i) {
    }
    ASSERT_GE(line.size(), 6u);
    const int atoms = std::atoi(line.substr(0, 3).c_str());
    EXPECT_EQ(atoms, 49) << "with its hydrogens";
    std::vector<std::array<double, 3>> xyz;
    for (int i = 0; i < atoms && std::getline(lines, line) && line.size() >= 30; ++i)
        xyz.push_back({std::atof(line.substr(0, 10).c_str()), std::atof(line.substr(10, 10).c_str()),
                       std::atof(line.substr(20, 10).c_str())});
    ASSERT_EQ(xyz.size(), static_cast<std::size_t>(atoms));
    double closest = 1e9;
    for (std::size_t i = 0; i < xyz.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            closest = std::min(
                closest, std::hypot(xyz[i][0] - xyz[k][0], xyz[i][1] - xyz[k][1], xyz[i][2] - xyz[k][2]));
    EXPECT_GT(closest, 0.5);
}

// Bridged rings in 3D, written by RDKit's embedding: their bridgeheads are centres whose configuration the
// cage fixes (norbornane's two come out as /t6-,7+, adamantane's four likewise), and substituted cages
// (camphor, exo-2-norbornanol) are chiral. The InChI the control writes of each file equals Open Babel's
// of the same file; quinuclidine's nitrogen is no centre on either side.
TEST_F(CoreRoadHost, BridgedCagesIn3DGetTheInChIOpenBabelGives) {
    int status = -1;
    peershell::Shell("/usr/bin/python3 -c 'import rdkit'", &status);
    if (status != 0) GTEST_SKIP() << "RDKit (Debian's python3-rdkit) missing";
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel missing";
    const std::vector<std::pair<std::string, std::string>> cages = {
        {"norbornane", "C1CC2CCC1C2"},
        {"norbornene", "C1=CC2CCC1C2"},
        {"camphor", "CC1(C)[C@@H]2CC[C@@]1(C)C(=O)C2"},
        {"exo_norbornanol", "O[C@@H]1C[C@@H]2CC[C@H]1C2"},
        {"bicyclooctane", "C1CC2CCC1CC2"},
        {"adamantane", "C1C2CC3CC1CC(C2)C3"},
        {"quinuclidine", "C1CN2CCC1CC2"}};
    std::ofstream script(dir_ + "/cages.py");
    script << "import sys\nfrom rdkit import Chem\nfrom rdkit.Chem import AllChem\n"
              "m = Chem.AddHs(Chem.MolFromSmiles(sys.argv[1]))\n"
              "assert AllChem.EmbedMolecule(m, randomSeed=61) == 0\n"
              "Chem.MolToMolFile(m, sys.argv[2])\n";
    script.close();
    const std::string step = "GetData \"chemical/x-inchi\"";
    for (const auto& [name, smiles] : cages) {
        const std::string file = dir_ + "/" + name + ".mol";
        const std::string made =
            peershell::Shell("/usr/bin/python3 " + peershell::Quoted(dir_ + "/cages.py") + " " +
                                 peershell::Quoted(smiles) + " " + peershell::Quoted(file),
                             &status);
        ASSERT_EQ(status, 0) << name << ": " << made;
        // Open Babel prints its count of converted molecules after the InChI line.
        std::string babel = peershell::Shell("obabel -imol " + peershell::Quoted(file) + " -oinchi");
        babel = babel.substr(0, babel.find('\n'));
        ASSERT_EQ(babel.rfind("InChI=1S/", 0), 0u) << name << ": " << babel;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        ASSERT_EQ(RunPath(WriteSrcPage(dir_, name + "_src.mol", bytes.str()), {step}), 0) << name << "\n"
                                                                                          << err.str();
        std::string ours = StepAnswer(out.str(), step);
        ours = ours.substr(0, ours.find('\n'));
        EXPECT_EQ(ours, babel) << name;
    }
}

// A SMILES or a 2D molfile that leaves a stereocentre or a double bond open gives an InChI and a SMILES
// without a configuration for it, though the 3D build had to pick one; what the input gives stays. The InChI
// the control writes of each equals Open Babel's of the same text or file. The molfiles, written by RDKit,
// are drawn without wedges, with the wedge of one of two centres, and with a wavy bond at the centre (CFG=2
// in the V3000 form).
TEST_F(CoreRoadHost, InChIOfLineNotationsAndDrawingsLeavesOpenWhatTheInputLeftOpen) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel missing";
    const std::string step = "GetData \"chemical/x-inchi\"";
    // Open Babel warns of the stereo it omits before its InChI line.
    auto babel = [](const std::string& options) {
        const std::string printed = "\n" + peershell::Shell("obabel " + options + " -oinchi");
        const std::size_t at = printed.find("\nInChI=");
        return at == std::string::npos ? printed
                                       : printed.substr(at + 1, printed.find('\n', at + 1) - at - 1);
    };
    auto ours = [&](const std::string& text, const std::string& what) {
        const std::string answer = StepAnswer(out.str(), step);
        EXPECT_FALSE(answer.empty()) << what << ": " << text << "\n" << err.str();
        return answer.substr(0, answer.find('\n'));
    };
    const char* smiles[] = {"CCC(C)O",          "C[C@H](O)CC",
                            "C[C@@H](O)CC",     "CC(O)C(C)CC",
                            "CC(O)[C@H](C)CC",  "C[C@H](O)C(C)CC",
                            "N[C@@H](C)C(=O)O", "CC=CC",
                            "C/C=C/C",          "C/C=C\\C",
                            "CC=C[C@H](C)O",    "C/C=C/C(C)O",
                            "CC1CCC(C)CC1",     "C[C@H]1CC[C@@H](C)CC1",
                            "C1CC2CCC1C2",      "CC1(C)[C@@H]2CC[C@@]1(C)C(=O)C2",
                            "OC(F)(Cl)Br",      "CCSC(=N)CCCl",
                            "C1CCCCC=CCCCCC1",  "Cc1cc(ccc1N)C(c1ccc(N)cc1)=C1C=CC(=N)C=C1"};
    const std::string writeSMILES = "GetData \"chemical/x-daylight-smiles\"";
    const std::string rows = dir_ + "/written.tsv";
    std::ofstream table(rows);
    for (const char* given : smiles) {
        ASSERT_EQ(RunPath(kPages + "ethanol_src.html",
                          {std::string("Data(\"chemical/x-daylight-smiles\")=\"") + given + "\"", writeSMILES,
                           step}),
                  0)
            << given << "\n"
            << err.str();
        EXPECT_EQ(ours(given, "SMILES"), babel("-:" + peershell::Quoted(given))) << given;
        const std::string written = StepAnswer(out.str(), writeSMILES);
        table << given << '\t' << written.substr(0, written.find('\n')) << '\n';
    }
    table.close();

    // The SMILES the control writes is the molecule given, no configuration added: RDKit's canonical
    // SMILES of the two agree.
    int status = -1;
    peershell::Shell("/usr/bin/python3 -c 'import rdkit'", &status);
    if (status != 0) GTEST_SKIP() << "RDKit (Debian's python3-rdkit) missing";
    std::ofstream compare(dir_ + "/compare.py");
    compare << "import sys\nfrom rdkit import Chem\n"
               "for line in open(sys.argv[1]):\n"
               "    given, written = line.rstrip('\\n').split('\\t')\n"
               "    if Chem.CanonSmiles(given) != Chem.CanonSmiles(written): print(given, '->', written)\n";
    compare.close();
    EXPECT_EQ(peershell::Shell("/usr/bin/python3 " + peershell::Quoted(dir_ + "/compare.py") + " " +
                               peershell::Quoted(rows)),
              "");
    std::ofstream script(dir_ + "/drawn.py");
    script
        << "import sys\nfrom rdkit import Chem\nfrom rdkit.Chem import AllChem\n"
           "m = Chem.MolFromSmiles(sys.argv[1])\nAllChem.Compute2DCoords(m)\n"
           "if sys.argv[3].startswith('wavy'):\n"
           "    [b for b in m.GetAtomWithIdx(2).GetBonds() if b.GetBeginAtomIdx() == 2][0]"
           ".SetBondDir(Chem.BondDir.UNKNOWN)\n"
           "open(sys.argv[2], 'w').write(Chem.MolToMolBlock(m, forceV3000=sys.argv[3].endswith('V3000')))\n";
    script.close();
    const std::vector<std::pair<std::string, std::string>> drawn = {
        {"CCC(C)O", "plain"},     {"CC(O)[C@H](C)CC", "wedged"}, {"CCC(C)O", "wavy"},
        {"C/C=C/C(C)O", "plain"}, {"CCC(C)O", "wavyV3000"},      {"CC(O)[C@H](C)CC", "wedgedV3000"}};
    int k = 0;
    for (const auto& [given, how] : drawn) {
        const std::string file = dir_ + "/drawn" + std::to_string(k++) + ".mol";
        const std::string made =
            peershell::Shell("/usr/bin/python3 " + peershell::Quoted(dir_ + "/drawn.py") + " " +
                                 peershell::Quoted(given) + " " + peershell::Quoted(file) + " " + how,
                             &status);
        ASSERT_EQ(status, 0) << given << ": " << made;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        ASSERT_EQ(RunPath(WriteSrcPage(dir_, "drawn" + std::to_string(k) + ".mol", bytes.str()), {step}), 0)
            << given << "\n"
            << err.str();
        EXPECT_EQ(ours(given, how), babel("-imol " + peershell::Quoted(file))) << given << " " << how;
    }
}

// Bridged bicycles with exo and endo substituents given as SMILES come back as the same diastereomers in the
// SMILES and the molfile the control writes after its 3D build: RDKit reads both as the text given. Rows take
// the bridgehead's configuration from a ring-closure digit on the centre, hydrogens written as atoms, and
// other atom orders (RDKit's random writings). The norbornane sulfonamide is the one of the outside stereo
// set whose given bridgeheads contradict each other (no such cage exists) with that contradiction resolved.
TEST_F(CoreRoadHost, BridgedBicyclesKeepExoAndEndoThroughTheBuild) {
    if (!HaveRDKit()) GTEST_SKIP() << "RDKit (Debian's python3-rdkit) missing";
    const char* cases[] = {
        "O[C@@H]1C[C@@H]2CC[C@H]1C2",
        "O[C@H]1C[C@@H]2CC[C@H]1C2",
        "C1[C@@H]2[C@H](O)C[C@H](C1)C2",
        "[H]O[C@]1([H])C([H])([H])[C@]2([H])C([H])([H])C([H])([H])[C@@]1([H])C2([H])[H]",
        "O[C@H]1C[C@@H]2C=C[C@H]1C2",
        "O[C@@H]1C[C@@H]2CC[C@H]1CC2",
        "O[C@H]1C[C@@H]2CC[C@H]1O2",
        "CC1(C)[C@@H]2CC[C@@]1(C)[C@@H](O)C2",
        "CC1(C)[C@@]2(C)CC[C@@H]1C[C@@H]2O",
        "CC1(C)[C@@H]2CC[C@@]1(C)[C@H](O)C2",
        "CN1[C@@H]2CC[C@H]1C[C@@H](OC(=O)c1ccccc1)C2",
        "CN1[C@@H]2C[C@@H](OC(c3ccccc3)=O)C[C@H]1CC2",
        "CN1[C@@H]2CC[C@H]1C[C@H](OC(=O)c1ccccc1)C2",
        "O=S(=O)(N[C@H]1[C@@H]2CC[C@@H](C2)[C@H]1CO)c1cccc2nsnc12",
        "c12c(cccc1S(=O)(N[C@H]1[C@H]3C[C@@H]([C@H]1CO)CC3)=O)nsn2",
    };
    std::vector<std::array<std::string, 3>> rows;
    for (const char* given : cases) {
        const std::string molfile = dir_ + "/bicycle" + std::to_string(rows.size()) + ".mol";
        rows.push_back({given, SmilesSavedWithMolfile(given, molfile), molfile});
    }
    EXPECT_EQ(RDKitMisreadings("bicycles", rows), "");
}

// A drawn centre whose only mark is the wide end of a neighbouring centre's wedge or hash is left open: the
// InChI of each RDKit drawing of tests/data/molecules/wide_end_centres_2d.sdf, opened as a page's SRC, equals
// Open Babel's of the same molfile ("?" at the wide end, or no layer for it).
TEST_F(CoreRoadHost, DrawnMarksCountAtTheirNarrowEndOnly) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel missing";
    const std::string step = "GetData \"chemical/x-inchi\"";
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/molecules/wide_end_centres_2d.sdf", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    int records = 0;
    for (std::size_t at = 0, end; (end = all.find("$$$$\n", at)) != std::string::npos; at = end + 5) {
        const std::string record = all.substr(at, end - at);
        const std::string molfile = record.substr(0, record.find("> <"));
        const std::string name = "wide_end" + std::to_string(records++) + ".mol";
        ASSERT_EQ(RunPath(WriteSrcPage(dir_, name, molfile), {step}), 0) << name << "\n" << err.str();
        const std::string ours = StepAnswer(out.str(), step);
        const std::string printed =
            "\n" + peershell::Shell("obabel -imol " + peershell::Quoted(dir_ + "/" + name) + " -oinchi");
        const std::size_t line = printed.find("\nInChI=");
        ASSERT_NE(line, std::string::npos) << printed;
        EXPECT_EQ(ours.substr(0, ours.find('\n')),
                  printed.substr(line + 1, printed.find('\n', line + 1) - line - 1))
            << molfile.substr(0, molfile.find('\n'));
    }
    EXPECT_EQ(records, 10);
}

// Cumulenes of an odd number of cumulated double bonds given as SMILES keep the configuration their end
// marks give, in the SMILES and in the molfile the control writes: RDKit, which keeps none on a cumulene,
// reads each as the same text with the chain shortened to one double bond (tools/peers/check_cumulenes.py).
// Marks before and after the end atoms, in branches, on two heavy ligands of an end, and a chain of five.
TEST_F(CoreRoadHost, OddCumulenesKeepTheConfigurationTheirEndMarksGive) {
    int status = -1;
    peershell::Shell("/usr/bin/python3 -c 'import rdkit'", &status);
    if (status != 0) GTEST_SKIP() << "RDKit (Debian's python3-rdkit) missing";
    const char* cases[] = {"Br\\C=C=C=C\\Cl",     "Br/C=C=C=C\\Cl",      "F/C=C=C=C/F",
                           "C(\\Br)=C=C=C\\Cl",   "C/C(Cl)=C=C=C(/F)Br", "C/C(Cl)=C=C=C(\\F)Br",
                           "OC/C=C=C=C/c1ccccc1", "Br\\C=C=C=C=C=C\\Cl", "Br/C=C=C=C=C=C\\Cl"};
    const std::string rows = dir_ + "/cumulenes.tsv";
    std::ofstream table(rows);
    int k = 0;
    for (const char* given : cases) {
        const std::string molfile = dir_ + "/cumulene" + std::to_string(k++) + ".mol";
        table << given << '\t' << SmilesSavedWithMolfile(given, molfile) << '\t' << molfile << '\n';
    }
    table.close();
    const std::string report = peershell::Shell(
        "/usr/bin/python3 " +
            peershell::Quoted(std::string(VERANTH_TEST_DATA) + "/../../tools/peers/check_cumulenes.py") +
            " " + peershell::Quoted(rows),
        &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("18 passed, 0 failed"), std::string::npos) << report;
}

// Centres of crowded rings and macrocycles that the 3D build leaves nearly flat (the three bonds to heavy
// atoms close to a plane) keep their configuration in the SMILES saved from a page whose SRC is the SMILES:
// the hydrogen the build placed decides it. RDKit reads each saved SMILES as the source. Rows are the
// molecules of tests/data/molecules/stereo_smiles.smi that lost a centre so.
TEST_F(CoreRoadHost, SavedSmilesKeepCentresTheBuildLeftNearlyFlat) {
    if (!HaveRDKit()) GTEST_SKIP() << "RDKit (Debian's python3-rdkit) missing";
    const char* cases[] = {
        "CC(C)[C@H]1NC(=O)C[C@H]2/C=C/CCSSC[C@@H](NC1=O)C(=O)NCc1ccc(Br)cc1CC(=O)O2",
        "Cc1cccc(/C=C2/C(=O)/C(=C\\c3ccccc3C)[C@H]3CC[C@H]2N3C)c1",
        "c1c(C)c(/C=C2\\C(=O)/C(=C/c3cc(C)ccc3)[C@@H]3N(C)[C@@H]2CC3)ccc1",
        "O1CCN(C[C@H]2OC3(COC2)COC[C@@H](CN2CCOCC2)O3)CC1",
        "c1ccc(CN2C[C@H]3CN4CCOCCOCCN(CCOCCOCC4)C[C@@H]4COCC(C2)(O3)O4)cc1",
        "C(CC[C@@H](O[Si](C(C)(C)C)(C)C)[C@H]1C(=O)O[C@H](C)[C@@H](O[Si](C)(C(C)(C)C)C)/C=C/C=C\\C=C\\C=C/"
        "C=C(/C)C(=O)C[C@@H]2OC(C)(C)O[C@H](C[C@H]3C[C@@H](C[C@H]4C[C@@H]1OC(C)(C)O4)OC(C)(C)O3)C2)CC",
        "C1C[C@H]2[C@@H]3CC[C@](O)(CCCO)[C@]3(C)C[C@H](c3ccc(N(C)C)cc3)C2=C2CCC(=O)C=C12."
        "C1CC2=C3[C@@H](c4ccc(N(C)C)cc4)C[C@@]4(C)[C@@](O)(CCCO)CC[C@H]4[C@@H]3CCC2=CC1=O",
        "C=C(C[C@@H]1C[C@](C)(O[Si](CC)(CC)CC)C[C@@]2(C[C@@H](O[Si](CC)(CC)CC)C[C@H](CCO[Si](C)(C)C(C)(C)C)"
        "O2)O1)[C@@H](C)[C@H](O)[C@H](C)C(=O)C[C@@H]1C[C@H](OC)C[C@]2(C[C@@H](O[Si](C)(C)C(C)(C)C)C[C@H]"
        "(COC(c3ccccc3)(c3ccccc3)c3ccccc3)O2)O1",
    };
    std::vector<std::array<std::string, 3>> rows;
    for (const char* given : cases) {
        const std::string name = dir_ + "/flat" + std::to_string(rows.size());
        std::ofstream(name + ".html")
            << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
               "width=\"320\" height=\"240\">\n<param name=\"SRC\" "
               "value=\"data:chemical/x-daylight-smiles,"
            << given << "\">\n</object></body></html>\n";
        EXPECT_EQ(RunPath(name + ".html", {"--save", name + ".smi", "chemical/x-daylight-smiles"}), 0)
            << given << "\n"
            << err.str();
        std::string written;
        std::ifstream(name + ".smi") >> written;
        rows.push_back({given, written, ""});
    }
    EXPECT_EQ(RDKitMisreadings("flat_centres", rows), "");
}

} // namespace
