// Structures read without bond orders (calculation inputs and checkpoints: coordinates only) through the
// control a page hosts: each is saved as a molfile, and RDKit's reading of what was saved is compared with
// Open Babel's reading of the same source file, by canonical SMILES (orders, aromaticity and charges).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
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
    // The control's reading of the bytes (saved through a page as a molfile, and as SMILES when
    // `smilesToo`) beside Open Babel's reading of them, or of `peerBytes` where given (a copy Open Babel can
    // read).
    void ExpectReadAsBabelReads(const std::string& name, const std::string& bytes, const std::string& format,
                                const std::string& peerBytes = {}, bool smilesToo = false) {
        SCOPED_TRACE(name);
        const std::string source = dir_ + "/source_" + name;
        std::ofstream(source, std::ios::binary) << (peerBytes.empty() ? bytes : peerBytes);
        const std::string theirs = BabelSmiles(source, format);
        ASSERT_NE(theirs, "None");
        ASSERT_NE(theirs, "");
        std::string smiles;
        EXPECT_EQ(OurSmiles(name, bytes, smilesToo ? &smiles : nullptr), theirs);
        if (smilesToo) EXPECT_EQ(smiles, theirs) << "the saved SMILES";
    }
    // The control's reading of the file, saved as a molfile through the host's --save; in the same run as
    // SMILES too where `smiles` is given, RDKit's reading of that put there.
    std::string OurSmiles(const std::string& name, const std::string& bytes, std::string* smiles = nullptr) {
        const std::string saved = dir_ + "/" + name + ".saved.mol", text = dir_ + "/" + name + ".saved.smi";
        std::filesystem::remove(saved);
        std::filesystem::remove(text);
        std::vector<std::string> steps = {"--save", saved, "chemical/x-mdl-molfile"};
        if (smiles) steps.insert(steps.end(), {"--save", text, "chemical/x-daylight-smiles"});
        EXPECT_EQ(RunPath(WriteSrcPage(dir_, name, bytes), steps), 0) << err.str();
        if (smiles) {
            const std::string line = ReadFileBytes(text);
            *smiles = RDKitSmiles("smiles:" + line.substr(0, line.find_first_of(" \t\r\n")));
        }
        return RDKitSmiles(saved);
    }
    // A file to read and the format Open Babel reads it as.
    struct Case {
        std::string name, bytes, babelFormat;
    };
    // The outside files (folder, file, Open Babel's format) that are there, added to the cases.
    static void AddOutsideFiles(std::vector<Case>& cases,
                                const std::vector<std::tuple<std::string, std::string, std::string>>& files) {
        for (const auto& [folder, file, format] : files) {
            const std::string path = kOutsideFiles + "/" + folder + "/" + file;
            if (std::filesystem::exists(path)) cases.push_back({file, ReadFileBytes(path), format});
        }
    }
};

// Aromatic rings read from coordinates come out with a Kekule structure, not as rings of double bonds
// (which RDKit refuses): real MOPAC, GAMESS and Gaussian inputs and a checkpoint, and small inputs written
// here of a heteroaromatic ring beside a chain.
TEST_F(PerceivedOrdersHost, RingsFromCoordinatesSaveAsKekuleStructures) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    std::vector<Case> cases = {
        {"pyridine.mop",
         "PM7\npyridine\n\n"
         "C  -0.3775 1 1.1210 1 0.0486 1\nC  -1.2912 1 0.0730 1 0.0081 1\nC  -0.8013 1 -1.2221 1 -0.0483 1\n"
         "N   0.5144 1 -1.5276 1 -0.0662 1\nC   1.3776 1 -0.4893 1 -0.0260 1\nC   0.9843 1 0.8383 1 0.0314 "
         "1\n"
         "H  -0.7238 1 2.1495 1 0.0932 1\nH  -2.3589 1 0.2599 1 0.0201 1\nH  -1.4743 1 -2.0739 1 -0.0815 1\n"
         "H   2.4291 1 -0.7612 1 -0.0415 1\nH   1.7217 1 1.6323 1 0.0619 1\n",
         "mop"},
        // A 4-pyridone as RDKit embeds it, with a C=O of 1.26 A: its ring's double bonds and the C=O, no
        // zwitterion.
        {"pyridone.inp",
         " $DATA\n4-pyridone\nC1\n"
         "O 8.0  2.5707  0.4189 -0.0903\nC 6.0  1.3322  0.1821 -0.0459\nC 6.0  0.4900  1.2828 -0.0456\n"
         "C 6.0 -0.8730  1.0710  0.0020\nN 7.0 -1.3478 -0.1916  0.0467\nC 6.0 -0.5357 -1.2708  0.0468\n"
         "C 6.0  0.8228 -1.1036  0.0004\nH 1.0  0.8401  2.3007 -0.0806\nH 1.0 -1.5358  1.9333  0.0023\n"
         "H 1.0 -2.3706 -0.3748  0.0830\nH 1.0 -0.9097 -2.2916  0.0826\nH 1.0  1.5169 -1.9562 -0.0012\n"
         " $END\n",
         "inp"},
    };
    AddOutsideFiles(cases, {{"mopac", "basicMOPAC2016_dvb_gopt.mop", "mop"},
                            {"gamess", "basicGAMESS-US2017_dvb_sp.inp", "inp"},
                            {"fchk", "basicGaussian09_dvb_sp.fchk", "fchk"}});
    for (const Case& c : cases)
        ExpectReadAsBabelReads(c.name, c.bytes, c.babelFormat);
}

// Record files that give the bond orders: an atom they already saturate gains no hydrogen when its type
// names more ligands than it has bonds (Open Babel types a pyridine N "NPL3" in Alchemy and 25 in
// MacroModel). The files are Open Babel's, written from an RDKit pyridine.
TEST_F(PerceivedOrdersHost, RecordFilesWithOrdersAddNoHydrogenToSaturatedAtoms) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const struct {
        const char* name;
        std::string bytes;
        const char* babelFormat;
    } cases[] = {
        {"pyridine.alc",
         "   11 ATOMS,    11 BONDS,     0 CHARGES\n"
         "    1 C2     -0.3775   1.1210   0.0486     0.0000\n"
         "    2 C2     -1.2912   0.0730   0.0081     0.0000\n"
         "    3 C2     -0.8013  -1.2221  -0.0483     0.0000\n"
         "    4 NPL3    0.5144  -1.5276  -0.0662     0.0000\n"
         "    5 C2      1.3776  -0.4893  -0.0260     0.0000\n"
         "    6 C2      0.9843   0.8383   0.0314     0.0000\n"
         "    7 H      -0.7238   2.1495   0.0932     0.0000\n"
         "    8 H      -2.3589   0.2599   0.0201     0.0000\n"
         "    9 H      -1.4743  -2.0739  -0.0815     0.0000\n"
         "   10 H       2.4291  -0.7612  -0.0415     0.0000\n"
         "   11 H       1.7217   1.6323   0.0619     0.0000\n"
         "    1     1     2  DOUBLE\n"
         "    2     2     3  SINGLE\n"
         "    3     3     4  DOUBLE\n"
         "    4     4     5  SINGLE\n"
         "    5     5     6  DOUBLE\n"
         "    6     6     1  SINGLE\n"
         "    7     1     7  SINGLE\n"
         "    8     2     8  SINGLE\n"
         "    9     3     9  SINGLE\n"
         "   10     5    10  SINGLE\n"
         "   11     6    11  SINGLE\n",
         "alc"},
        {"pyridine.mcm",
         "    11             E =   0.000 KJ/mol\n"
         "   2     2 2     6 1     7 1     0 0     0 0     0 0   -0.377500    1.121000    0.048600     0     "
         "0 -0.05890 \n"
         "   2     1 2     3 1     8 1     0 0     0 0     0 0   -1.291200    0.073000    0.008100     0     "
         "0 -0.04360 \n"
         "   2     2 1     4 2     9 1     0 0     0 0     0 0   -0.801300   -1.222100   -0.048300     0     "
         "0  0.02755 \n"
         "  25     3 2     5 1     0 0     0 0     0 0     0 0    0.514400   -1.527600   -0.066200     0     "
         "0 -0.26326 \n"
         "   2     4 1     6 2    10 1     0 0     0 0     0 0    1.377600   -0.489300   -0.026000     0     "
         "0  0.02755 \n"
         "   2     5 2     1 1    11 1     0 0     0 0     0 0    0.984300    0.838300    0.031400     0     "
         "0 -0.04360 \n"
         "  41     1 1     0 0     0 0     0 0     0 0     0 0   -0.723800    2.149500    0.093200     0     "
         "0  0.06185 \n"
         "  41     2 1     0 0     0 0     0 0     0 0     0 0   -2.358900    0.259900    0.020100     0     "
         "0  0.06326 \n"
         "  41     3 1     0 0     0 0     0 0     0 0     0 0   -1.474300   -2.073900   -0.081500     0     "
         "0  0.08293 \n"
         "  41     5 1     0 0     0 0     0 0     0 0     0 0    2.429100   -0.761200   -0.041500     0     "
         "0  0.08293 \n"
         "  41     6 1     0 0     0 0     0 0     0 0     0 0    1.721700    1.632300    0.061900     0     "
         "0  0.06326 \n",
         "mmd"},
    };
    for (const auto& c : cases)
        ExpectReadAsBabelReads(c.name, c.bytes, c.babelFormat);
}

// Aromatic five-rings with an N-H from Mol2 "ar" bonds open neutral, their double bonds away from the N-H
// (no pyrrolium beside a carbanion): an imidazole Open Babel wrote, and the outside files of aromatic
// heterocycles (a 5-vinyluracil, a thiophene fused to a pyridine, a xanthone carboxylate).
TEST_F(PerceivedOrdersHost, Mol2AromaticRingsWithNHOpenWithoutInventedCharges) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    ExpectReadAsBabelReads("imidazole.mol2",
                           "@<TRIPOS>MOLECULE\n"
                           "*****\n"
                           " 9 9 0 0 0\n"
                           "SMALL\n"
                           "GASTEIGER\n"
                           "\n"
                           "@<TRIPOS>ATOM\n"
                           "      1 C          -1.0558   -0.6258   -0.0869 C.ar    1  UNL1        0.0452\n"
                           "      2 C          -0.7191    0.7006    0.0440 C.ar    1  UNL1        0.0210\n"
                           "      3 N           0.6438    0.7108    0.1551 N.ar    1  UNL1       -0.3508\n"
                           "      4 C           1.0706   -0.5851    0.0884 C.ar    1  UNL1        0.0933\n"
                           "      5 N           0.0643   -1.4157   -0.0579 N.ar    1  UNL1       -0.2443\n"
                           "      6 H          -2.0432   -1.0545   -0.2002 H       1  UNL1        0.0845\n"
                           "      7 H          -1.3098    1.6048    0.0668 H       1  UNL1        0.0822\n"
                           "      8 H           1.2339    1.5237    0.2663 H       1  UNL1        0.1662\n"
                           "      9 H           2.1154   -0.8587    0.1516 H       1  UNL1        0.1026\n"
                           "@<TRIPOS>BOND\n"
                           "     1     1     2   ar\n"
                           "     2     2     3   ar\n"
                           "     3     3     4   ar\n"
                           "     4     4     5   ar\n"
                           "     5     5     1   ar\n"
                           "     6     1     6    1\n"
                           "     7     2     7    1\n"
                           "     8     3     8    1\n"
                           "     9     4     9    1\n",
                           "mol2");
    for (const char* file : {"culgi_00.mol2", "culgi_01.mol2", "mol24.mol2"}) {
        const std::string path = kOutsideFiles + "/mol2/" + file;
        if (std::filesystem::exists(path)) ExpectReadAsBabelReads(file, ReadFileBytes(path), "mol2");
    }
}

// Cartesian 2 files whose type numbers name other elements than their symbols (Open Babel numbers a hydrogen
// 11, our table's fluorine): the symbol column decides the element.
TEST_F(PerceivedOrdersHost, Cartesian2SymbolsDecideTheElements) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    ExpectReadAsBabelReads("benzene.cc2",
                           "12\n"
                           "C   1       1.0721    0.8919   -0.0260     2     2     6     7\n"
                           "C   2       1.3087   -0.4825   -0.0045     2     1     3     8\n"
                           "C   3       0.2366   -1.3744    0.0215     2     2     4     9\n"
                           "C   4      -1.0721   -0.8919    0.0260     2     3     5    10\n"
                           "C   5      -1.3087    0.4825    0.0045     2     4     6    11\n"
                           "C   6      -0.2366    1.3744   -0.0215     2     5     1    12\n"
                           "H   7       1.9073    1.5868   -0.0462    11     1\n"
                           "H   8       2.3283   -0.8584   -0.0080    11     2\n"
                           "H   9       0.4210   -2.4453    0.0383    11     3\n"
                           "H   10     -1.9073   -1.5868    0.0462    11     4\n"
                           "H   11     -2.3283    0.8584    0.0080    11     5\n"
                           "H   12     -0.4210    2.4453   -0.0383    11     6\n",
                           "c3d2");
}

// Charges where the valences read from coordinates leave no neutral form: a nitro group keeps one N=O with
// N+ beside O- (not two single N-O bonds to bare oxygens), a nitrogen of four single bonds is an
// ammonium, and a guanidinium's carbon takes a double bond to one nitrogen, the cation. Open Babel's Gaussian
// inputs of RDKit molecules, compared with the source molecules (Open Babel reads no Gaussian input, and its
// reading of the same atoms as a GAMESS input has a five-valent nitrogen that RDKit refuses).
TEST_F(PerceivedOrdersHost, ChargesWhereTheValencesLeaveNoNeutralForm) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    EXPECT_EQ(OurSmiles("methylammonium.gjf", "#\n\nmethylammonium\n\n1  1\n"
                                              "C          -0.74880         0.07910        -0.01390\n"
                                              "N           0.71840        -0.07590         0.01330\n"
                                              "H          -1.14490        -0.61970        -0.75300\n"
                                              "H          -0.97050         1.11140        -0.29130\n"
                                              "H          -1.12730        -0.14900         0.98430\n"
                                              "H           0.98930        -1.03430         0.27020\n"
                                              "H           1.15000         0.56110         0.69570\n"
                                              "H           1.13380         0.12730        -0.90540\n\n"),
              RDKitSmiles("smiles:C[NH3+]"));
    EXPECT_EQ(OurSmiles("guanidinium.gjf", "#\n\nguanidinium\n\n1  1\n"
                                           "N          -0.03110         1.25770        -0.42530\n"
                                           "C           0.00000         0.00000        -0.00000\n"
                                           "N           1.16000        -0.63900         0.09910\n"
                                           "N          -1.12890        -0.61880         0.32620\n"
                                           "H          -0.90160         1.76710        -0.50980\n"
                                           "H           0.81460         1.75190        -0.68010\n"
                                           "H           1.21120        -1.59740         0.42040\n"
                                           "H           2.03440        -0.19040        -0.14310\n"
                                           "H          -1.13270        -1.57670         0.65300\n"
                                           "H          -2.02580        -0.15450         0.25970\n\n"),
              RDKitSmiles("smiles:NC(N)=[NH2+]"));
    EXPECT_EQ(OurSmiles("nitrobenzene.gjf", "#\n"
                                            "\n"
                                            "nitrobenzene\n"
                                            "\n"
                                            "0  1\n"
                                            "O           2.99320        -0.88550         0.02630\n"
                                            "N           2.33230         0.14970         0.19380\n"
                                            "O           2.81980         1.25870         0.45670\n"
                                            "C           0.87240         0.05600         0.07250\n"
                                            "C           0.27810        -1.17830        -0.22380\n"
                                            "C          -1.11070        -1.26120        -0.33790\n"
                                            "C          -1.89720        -0.12180        -0.15760\n"
                                            "C          -1.30210         1.10630         0.13740\n"
                                            "C           0.08570         1.20160         0.25400\n"
                                            "H           0.87690        -2.07530        -0.36710\n"
                                            "H          -1.58140        -2.21460        -0.56760\n"
                                            "H          -2.97930        -0.19130        -0.24750\n"
                                            "H          -1.92150         1.98970         0.27650\n"
                                            "H           0.53390         2.16590         0.48430\n"
                                            "\n"),
              RDKitSmiles("smiles:O=[N+]([O-])c1ccccc1"));
}

// GAMESS inputs as programs write them: group names in lower case ("$data", "$end") and a basis given shell
// by shell after each atom (MoOCl4). Open Babel matches the group names by case only, so it reads a copy with
// them in upper case.
TEST_F(PerceivedOrdersHost, GamessInputsWithLowerCaseGroupsAndInlineBasesRead) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    for (const char* file : {"basicGAMESS-US2017_water_mp2.inp", "basicGAMESS-US2017_MoOCl4-sp.inp",
                             "basicGAMESS-US2017_Trp_polar_tdhf.inp"}) {
        const std::string path = kOutsideFiles + "/gamess/" + file;
        if (!std::filesystem::exists(path)) continue;
        const std::string bytes = ReadFileBytes(path);
        std::string upper = bytes;
        for (const char* group : {"$data", "$end"})
            for (std::size_t at = 0; (at = upper.find(group, at)) != std::string::npos; ++at)
                for (std::size_t k = 1; group[k]; ++k)
                    upper[at + k] = static_cast<char>(std::toupper(static_cast<unsigned char>(group[k])));
        ExpectReadAsBabelReads(file, bytes, "inp", upper);
    }
}

// Calculation inputs that state a charge (MOPAC's CHARGE=n, Gaussian's charge line, GAMESS's ICHARG=n) read
// with the charges that add up to it: Open Babel reads the cations and anions of these files as radicals
// (pyridinium as "[CH]1C=CC=CN1", methoxide as "C[O]"), so they are compared with the molecules it wrote
// them from (tests/data/host/charged_inputs, written by tools/peers/check_input_charges.py); the neutral
// salts and a lone sodium atom, which Open Babel reads as they are, with its reading.
TEST_F(PerceivedOrdersHost, CalculationInputsReadWithTheChargeTheyState) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const std::string data = std::string(VERANTH_TEST_DATA) + "/host/charged_inputs/";
    const struct {
        std::string name, bytes, smiles;
    } charged[] = {
        {"pyridinium.mop", ReadFileBytes(data + "pyridinium.mop"), "c1cc[nH+]cc1"},
        {"quinolinium.gjf", ReadFileBytes(data + "quinolinium.gjf"), "c1ccc2[nH+]cccc2c1"},
        {"trimethylsulfonium.inp", ReadFileBytes(data + "trimethylsulfonium.inp"), "C[S+](C)C"},
        {"methoxide.inp", ReadFileBytes(data + "methoxide.inp"), "C[O-]"},
        {"methanesulfonate.gjf", ReadFileBytes(data + "methanesulfonate.gjf"), "CS(=O)(=O)[O-]"},
        {"iron2.mop", ReadFileBytes(data + "iron2.mop"), "[Fe+2]"},
        // A charge no atom can carry is the file's fault: the iron stays as read.
        {"iron_hostile.mop", "PM7 CHARGE=2000000000\n\n\nFe  0.00000 1  0.00000 1  0.00000 1\n", "[Fe]"},
        {"iron_past_eight.mop", "PM7 CHARGE=9\n\n\nFe  0.00000 1  0.00000 1  0.00000 1\n", "[Fe]"},
        // The charge on a keyword line that "&" continues, written "+1"; in lower case on a second line.
        {"hydronium.mop",
         "PM7 &\nXYZ CHARGE=+1\nhydronium\n"
         "O  -0.00060 1  0.00460 1  0.22260 1\nH  -0.58650 1 -0.74290 1 -0.06050 1\n"
         "H  -0.34860 1  0.87710 1 -0.09310 1\nH   0.93570 1 -0.13880 1 -0.06900 1\n",
         "[OH3+]"},
        {"hydroxide.inp",
         " $contrl scftyp=rhf\n  icharg = -1 $end\n $data\nhydroxide\nC1\n"
         "O 8.0 0.4889 0.0 0.0\nH 1.0 -0.4889 0.0 0.0\n $end\n",
         "[OH-]"},
        {"hydroxide.gjf", "# HF/3-21G\n\nhydroxide\n\n-1 1\nO 0.4889 0.0 0.0\nH -0.4889 0.0 0.0\n\n",
         "[OH-]"},
    };
    for (const auto& c : charged) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OurSmiles(c.name, c.bytes), RDKitSmiles("smiles:" + c.smiles));
    }
    ExpectReadAsBabelReads("zinc_chloride.mop", ReadFileBytes(data + "zinc_chloride.mop"), "mop");
    ExpectReadAsBabelReads("sodium_chloride.inp", ReadFileBytes(data + "sodium_chloride.inp"), "inp");
    // A neutral sodium atom, saved as SMILES (its molfile, with valence 0 written, is tried below).
    const std::string sodium = "PM7\nsodium atom\n\nNa  0.00000 1  0.00000 1  0.00000 1\n";
    const std::string saved = dir_ + "/sodium.saved.smi";
    ASSERT_EQ(
        RunPath(WriteSrcPage(dir_, "sodium.mop", sodium), {"--save", saved, "chemical/x-daylight-smiles"}), 0)
        << err.str();
    const std::string line = ReadFileBytes(saved);
    std::ofstream(dir_ + "/source_sodium.mop") << sodium;
    EXPECT_EQ(RDKitSmiles("smiles:" + line.substr(0, line.find_first_of(" \t\r\n"))),
              BabelSmiles(dir_ + "/source_sodium.mop", "mop"));
}

// A charged structure saved as a GAMESS, MOPAC or Gaussian input states its charge (ICHARG=n, CHARGE=n, the
// charge line), so that the file opens again with it: the GAMESS and MOPAC files lost it, and a pyridinium
// reopened as a radical. The sources are inputs Open Babel wrote of RDKit's molecules.
TEST_F(PerceivedOrdersHost, CalculationInputsWeSaveStateTheCharge) {
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const std::string data = std::string(VERANTH_TEST_DATA) + "/host/charged_inputs/";
    const struct {
        const char *name, *smiles;
    } sources[] = {{"pyridinium.mop", "c1cc[nH+]cc1"}, {"methanesulfonate.gjf", "CS(=O)(=O)[O-]"}};
    const struct {
        const char *extension, *mime, *statement;
    } formats[] = {{"inp", "chemical/x-gamess-input", "ICHARG="},
                   {"mop", "chemical/x-mopac-input", "CHARGE="},
                   {"gjf", "chemical/x-gaussian-input", ""}};
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        std::vector<std::string> steps;
        for (const auto& f : formats)
            steps.insert(steps.end(), {"--save", dir_ + "/ours." + f.extension, f.mime});
        ASSERT_EQ(RunPath(WriteSrcPage(dir_, source.name, ReadFileBytes(data + source.name)), steps), 0)
            << err.str();
        const std::string charge = std::string(source.smiles).find('+') != std::string::npos ? "1" : "-1";
        for (const auto& f : formats) {
            SCOPED_TRACE(f.extension);
            const std::string ours = ReadFileBytes(dir_ + "/ours." + f.extension);
            if (*f.statement) EXPECT_NE(ours.find(f.statement + charge), std::string::npos) << ours;
            EXPECT_EQ(OurSmiles(std::string("again.") + f.extension, ours),
                      RDKitSmiles(std::string("smiles:") + source.smiles))
                << ours;
        }
    }
}

// A ligand PDB file as Open Babel writes it (tests/data/host/ligand_pdb, tools/peers/ligand_pdb_fixtures.py)
// made into one without bond orders: each CONECT partner listed once, or no CONECT records at all, and
// optionally without its hydrogens (their atom records and CONECT entries).
std::string WithoutBondOrders(const std::string& text, bool conect, bool hydrogens) {
    std::istringstream in(text);
    std::string line, out;
    std::vector<std::string> dropped;
    // The partners of each atom over all its CONECT records (a sulphur's six take two), in file order.
    std::vector<std::pair<std::string, std::vector<std::string>>> listed;
    while (std::getline(in, line)) {
        if (line.rfind("HETATM", 0) == 0) {
            if (!hydrogens && line.size() >= 78 && line.substr(76, 2) == " H") {
                dropped.push_back(line.substr(6, 5));
                continue;
            }
            out += line + "\n";
        } else if (line.rfind("CONECT", 0) == 0 && conect) {
            const std::string first = line.substr(6, 5);
            if (std::find(dropped.begin(), dropped.end(), first) != dropped.end()) continue;
            auto entry =
                std::find_if(listed.begin(), listed.end(), [&](const auto& e) { return e.first == first; });
            if (entry == listed.end()) entry = listed.insert(listed.end(), {first, {}});
            std::vector<std::string>& partners = entry->second;
            for (std::size_t at = 11; at + 5 <= line.size(); at += 5) {
                const std::string partner = line.substr(at, 5);
                if (partner == "     " ||
                    std::find(partners.begin(), partners.end(), partner) != partners.end() ||
                    std::find(dropped.begin(), dropped.end(), partner) != dropped.end())
                    continue;
                partners.push_back(partner);
            }
        }
    }
    for (const auto& [first, partners] : listed) {
        if (partners.empty()) continue;
        out += "CONECT" + first;
        for (const std::string& partner : partners)
            out += partner;
        out += "\n";
    }
    return out + "END\n";
}

// Ligand PDB files whose bonds come without orders (CONECT records that list each bond once, or none) open
// with the orders and charges of their geometry, as Open Babel reads the same bytes: small ligands Open
// Babel built in 3D, with and without hydrogens, and a real ligand file whose CONECT records list each bond
// once. Open Babel reads a nitro group without charges in the file as N(=O)=O with charges added, which
// RDKit refuses: nitrobenzene is compared with the molecule the file was written from.
TEST_F(PerceivedOrdersHost, LigandPDBFilesWithoutBondOrdersTakeThemFromTheirGeometry) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const std::string fixtures = std::string(VERANTH_TEST_DATA) + "/host/ligand_pdb/";
    struct Case {
        const char* ligand;
        bool conect, hydrogens;
    };
    const Case cases[] = {
        {"pyridine", true, true},     {"pyridine", false, true},       {"pyridine", true, false},
        {"benzoic_acid", true, true}, {"benzoic_acid", false, true},   {"acetone", true, true},
        {"acetone", false, false},    {"caffeine", true, true},        {"caffeine", false, true},
        {"caffeine", true, false},    {"methylacetamide", true, true}, {"methylacetamide", false, true},
        {"nitrobenzene", true, true}, {"nitrobenzene", false, true},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::string(c.ligand) + (c.conect ? "_conect" : "_bare") + (c.hydrogens ? "" : "_noh") + ".pdb";
        const std::string bytes =
            WithoutBondOrders(ReadFileBytes(fixtures + c.ligand + ".pdb"), c.conect, c.hydrogens);
        if (std::string(c.ligand) == "nitrobenzene") {
            SCOPED_TRACE(name);
            EXPECT_EQ(OurSmiles(name, bytes), RDKitSmiles("smiles:O=[N+]([O-])c1ccccc1"));
        } else {
            ExpectReadAsBabelReads(name, bytes, "pdb");
        }
    }
    const std::string real = kOutsideFiles + "/pdb/00T_ideal_het.pdb";
    if (std::filesystem::exists(real))
        ExpectReadAsBabelReads("00T_ideal_het.pdb", ReadFileBytes(real), "pdb");
}

// Crystal CIFs of small molecules and minerals, read as Open Babel reads them: the sites bond by their
// distances (besides a bond list that names only the refined bonds), no hydrogen is added to them, and a
// cell whose operations are in a setting of their own (a reverse rhombohedral centring) is filled with the
// images of its sites. The two molfiles are compared by their atoms, bonds, orders and charges as written,
// so that RDKit adds no hydrogens to the open valences of a half molecule. Two files are compared by their
// atom counts only: where a partly occupied strontium and bismuth share a site, the peer puts bismuth on two
// of its three images and we keep the site's first atom (the strontium, its larger part); and the peer makes
// ions of a silicate's scattering types ("Si+4", "O-2"), which are no formal charges.
TEST_F(PerceivedOrdersHost, CrystalSitesBondByDistanceWithoutAddedHydrogens) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const std::string script = dir_ + "/as_written.py";
    std::ofstream(script) << "import sys\nfrom rdkit import Chem, RDLogger\nRDLogger.DisableLog('rdApp.*')\n"
                             "m = Chem.MolFromMolFile(sys.argv[1], removeHs=False, sanitize=False)\n"
                             "for a in m.GetAtoms():\n"
                             "    a.SetNoImplicit(True)\n"
                             "    a.SetNumRadicalElectrons(0)\n"
                             "m.UpdatePropertyCache(strict=False)\n"
                             "Chem.FastFindRings(m)\n"
                             "s = Chem.MolToSmiles(m, isomericSmiles=False)\n"
                             "print(m.GetNumAtoms(), s)\n";
    enum Compare { kWhole, kAtomCount };
    const std::vector<std::pair<const char*, Compare>> cases = {{"test01.cif", kWhole},
                                                                {"test02.cif", kWhole},
                                                                {"test03.cif", kAtomCount},
                                                                {"test04.cif", kAtomCount}};
    for (const auto& [file, compare] : cases) {
        SCOPED_TRACE(file);
        const std::string path = kOutsideFiles + "/cif/" + file;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "the outside CIF files are missing";
        const std::string theirs = dir_ + "/" + file + ".babel.mol", ours = dir_ + "/" + file + ".saved.mol";
        peershell::Shell("(obabel -icif " + peershell::Quoted(path) + " -omol -O " +
                         peershell::Quoted(theirs) + " 2>/dev/null)");
        OurSmiles(file, ReadFileBytes(path));
        auto read = [&](const std::string& molfile) {
            std::istringstream words(peershell::Shell("/usr/bin/python3 " + peershell::Quoted(script) + " " +
                                                      peershell::Quoted(molfile)));
            std::string count, whole;
            words >> count >> whole;
            return std::vector<std::string>{count, whole};
        };
        const std::vector<std::string> a = read(ours), b = read(theirs);
        ASSERT_FALSE(b[0].empty());
        EXPECT_EQ(a[0], b[0]) << "atoms";
        if (compare == kWhole) EXPECT_EQ(a[1], b[1]);
    }
}

// An mmCIF entry of small molecules alone, which gemmi wrote with no bond rows and no residue template
// covers (a nitro group whose N-O lengths are those of one Kekule form, an acetate and a methylammonium
// with their formal charges), opens bonded by its distances with the orders and charges of its source. Saved
// as mmCIF, the charges are there for gemmi and the file opens again as the same molecules. Written by
// tools/cif/ligand_entry_fixtures.py.
TEST_F(PerceivedOrdersHost, MmCifEntriesOfSmallMoleculesBondByDistance) {
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const std::string source =
        ReadFileBytes(std::string(VERANTH_TEST_DATA) + "/fileio/cif/ligands_alone.cif");
    const std::string expected =
        RDKitSmiles("smiles:O=[N+]([O-])c1ccccc1.CC(=O)[O-].c1ccncc1.CC(=O)Oc1ccccc1C(=O)O.C[NH3+]");
    const std::string saved = dir_ + "/ligands.saved.mol", cif = dir_ + "/ligands.saved.cif";
    ASSERT_EQ(RunPath(WriteSrcPage(dir_, "ligands.cif", source),
                      {"--save", saved, "chemical/x-mdl-molfile", "--save", cif, "chemical/x-mmcif"}),
              0)
        << err.str();
    EXPECT_EQ(RDKitSmiles(saved), expected);
    const std::string charges = dir_ + "/charges.py";
    std::ofstream(charges)
        << "import sys, gemmi\ns = gemmi.read_structure(sys.argv[1])\n"
           "print(sorted((r.seqid.num, a.element.name, a.charge) for r in s[0]['A'] for a in r "
           "if a.charge))\n";
    const std::string theirs =
        peershell::Shell("/usr/bin/python3 " + peershell::Quoted(charges) + " " +
                         peershell::Quoted(std::string(VERANTH_TEST_DATA) + "/fileio/cif/ligands_alone.cif"));
    if (theirs.find("'O', -1") != std::string::npos)
        EXPECT_EQ(
            peershell::Shell("/usr/bin/python3 " + peershell::Quoted(charges) + " " + peershell::Quoted(cif)),
            theirs);
    EXPECT_EQ(OurSmiles("again.cif", ReadFileBytes(cif)), expected);
}

// Cartesian 1, Cartesian 2 and Tinker files that Open Babel writes, whose type numbers stand for more than
// one kind of atom (one number for a pyridine's, an amide's and a nitro group's nitrogen, the oxygens of a
// nitro group and a phosphate typed as carbonyls): each opens as Open Babel reads it, or as the source where
// Open Babel's reading loses a charge the format does not carry (an acetate, a guanidinium). Our own
// Cartesian files of the same molecules, saved by the host, Open Babel reads as it reads its own, and they
// open again as they were read.
TEST_F(PerceivedOrdersHost, CoordinateFilesOfOpenBabelOpenAsItReadsThemAndItReadsOurs) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const struct {
        const char *babelFormat, *extension, *mime; // no MIME type: the format is not saved here
    } formats[] = {
        {"c3d1", "cc1", "chemical/x-cart1"}, {"c3d2", "cc2", "chemical/x-cart2"}, {"txyz", "xyz", ""}};
    const char* const molecules[] = {
        "c1ccncc1", "O=[N+]([O-])c1ccccc1", "NC(=[NH2+])N", "OP(=O)(O)O", "c1ccccc1", "CC(=O)[O-]"};
    std::vector<std::string> sources; // RDKit's canonical SMILES of each molecule
    for (const char* smiles : molecules)
        sources.push_back(RDKitSmiles(std::string("smiles:") + smiles));
    for (const auto& f : formats)
        for (std::size_t m = 0; m < std::size(molecules); ++m) {
            const char* smiles = molecules[m];
            const std::string& source = sources[m];
            SCOPED_TRACE(std::string(f.babelFormat) + " " + smiles);
            const std::string name = std::string("babel.") + f.extension, path = dir_ + "/" + name;
            const std::string bytes = peershell::Shell("(obabel -:" + peershell::Quoted(smiles) +
                                                       " -h --gen2d -o" + f.babelFormat + " 2>/dev/null)");
            std::ofstream(path, std::ios::binary) << bytes;
            const std::string theirs = BabelSmiles(path, f.babelFormat);
            const std::string expected = theirs == source ? theirs : source;
            const std::string molfile = dir_ + "/ours.mol", saved = dir_ + "/ours." + f.extension;
            std::filesystem::remove(molfile);
            std::filesystem::remove(saved);
            std::vector<std::string> steps = {"--save", molfile, "chemical/x-mdl-molfile"};
            if (*f.mime) steps.insert(steps.end(), {"--save", saved, f.mime});
            ASSERT_EQ(RunPath(WriteSrcPage(dir_, name, bytes), steps), 0) << err.str();
            EXPECT_EQ(RDKitSmiles(molfile), expected) << bytes;
            if (!*f.mime) continue;
            const std::string ours = ReadFileBytes(saved);
            EXPECT_EQ(BabelSmiles(saved, f.babelFormat), theirs) << ours;
            EXPECT_EQ(OurSmiles(std::string("again.") + f.extension, ours), expected) << ours;
        }
}

// Alchemy, SYBYL MOL, MacroModel, internal-coordinate and Mol2 files we save from RDKit's molfiles open again
// here as the source (the internal coordinates hold type numbers and no bond orders: the types' multiple
// bonds leave a pyrrole's, a phosphate's or a guanidinium's valences open), and Open Babel reads our Alchemy,
// MacroModel and Mol2 files as the source or, where the format as it reads it holds no formal charges (a
// nitro group, a carboxylate, a guanidinium in Alchemy and MacroModel), as its own file of the same molfile.
// Aromatic atoms are written by the Alchemy types Open Babel knows, with the Kekule orders of their bonds; a
// Mol2 nitro group has its Kekule orders, not the aromatic rings' "ar" that Open Babel reads as a ring's, and
// a charged atom its "charge" property, where Open Babel takes the charges from.
TEST_F(PerceivedOrdersHost, RecordFilesWeSaveOpenAsTheSourceHereAndInOpenBabel) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const std::string writer = dir_ + "/molfile.py";
    std::ofstream(writer) << "import sys\nfrom rdkit import Chem\nfrom rdkit.Chem import AllChem\n"
                             "m = Chem.AddHs(Chem.MolFromSmiles(sys.argv[1]))\nAllChem.Compute2DCoords(m)\n"
                             "Chem.MolToMolFile(m, sys.argv[2])\n";
    const struct {
        const char *extension, *mime, *babelFormat; // no Open Babel format: Open Babel does not read it
    } formats[] = {{"alc", "chemical/x-alchemy", "alc"},
                   {"sml", "chemical/x-sybylmol", ""},
                   {"mcm", "chemical/x-macromodel-input", "mmod"},
                   {"int", "chemical/x-internal", ""},
                   {"mol2", "chemical/x-sybylmol2", "mol2"}};
    const char* const molecules[] = {"c1ccncc1",    "c1cc[nH]c1",           "Cn1cnc2c1c(=O)n(C)c(=O)n2C",
                                     "OP(=O)(O)O",  "O=[N+]([O-])c1ccccc1", "CC(=O)[O-]",
                                     "NC(=[NH2+])N"};
    for (const char* smiles : molecules) {
        SCOPED_TRACE(smiles);
        const std::string source = RDKitSmiles(std::string("smiles:") + smiles);
        const std::string molfile = dir_ + "/source.mol";
        peershell::Shell("/usr/bin/python3 " + peershell::Quoted(writer) + " " + peershell::Quoted(smiles) +
                         " " + peershell::Quoted(molfile));
        std::vector<std::string> steps;
        for (const auto& f : formats) {
            const std::string saved = dir_ + "/ours." + f.extension;
            std::filesystem::remove(saved);
            steps.insert(steps.end(), {"--save", saved, f.mime});
        }
        ASSERT_EQ(RunPath(WriteSrcPage(dir_, "source.mol", ReadFileBytes(molfile)), steps), 0) << err.str();
        for (const auto& f : formats) {
            SCOPED_TRACE(f.extension);
            const std::string saved = dir_ + "/ours." + f.extension, ours = ReadFileBytes(saved);
            EXPECT_EQ(OurSmiles(std::string("again.") + f.extension, ours), source) << ours;
            if (!*f.babelFormat) continue;
            const std::string own = dir_ + "/own." + f.extension;
            peershell::Shell("(obabel -imol " + peershell::Quoted(molfile) + " -o" + f.babelFormat + " -O " +
                             peershell::Quoted(own) + " 2>/dev/null)");
            const std::string theirs = BabelSmiles(own, f.babelFormat);
            EXPECT_EQ(BabelSmiles(saved, f.babelFormat), theirs == source ? source : theirs) << ours;
        }
    }
}

// Salts saved as Mol2 keep the molfile's atom order: RDKit reads atom i of our file with the element and
// position of atom i of the source, whether the ion comes after its partner's heavy atoms or first.
TEST_F(PerceivedOrdersHost, SaltsSavedAsMol2KeepTheirAtomOrder) {
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const std::string writer = dir_ + "/salt.py", lister = dir_ + "/atoms.py";
    std::ofstream(writer) << "import sys\nfrom rdkit import Chem\nfrom rdkit.Chem import AllChem\n"
                             "m = Chem.AddHs(Chem.MolFromSmiles(sys.argv[1]))\n"
                             "AllChem.EmbedMolecule(m, randomSeed=7)\nChem.MolToMolFile(m, sys.argv[2])\n";
    // Element and position of each atom, as RDKit reads the file.
    std::ofstream(lister) << "import sys\nfrom rdkit import Chem\n"
                             "p = sys.argv[1]\n"
                             "m = (Chem.MolFromMol2File if p.endswith('.mol2') else Chem.MolFromMolFile)"
                             "(p, removeHs=False, sanitize=False)\n"
                             "for a, q in zip(m.GetAtoms(), m.GetConformer().GetPositions()):\n"
                             "    print(a.GetSymbol(), *('%.3f' % (round(v, 3) + 0.0) for v in q))\n";
    for (const char* smiles :
         {"CC(=O)[O-].[Na+]", "C[NH3+].[Cl-]", "[K+].[O-]C(=O)c1ccccc1", "C[N+](C)(C)C.[Br-].O"}) {
        SCOPED_TRACE(smiles);
        const std::string molfile = dir_ + "/salt.mol", saved = dir_ + "/salt.mol2";
        std::filesystem::remove(saved);
        peershell::Shell("/usr/bin/python3 " + peershell::Quoted(writer) + " " + peershell::Quoted(smiles) +
                         " " + peershell::Quoted(molfile));
        ASSERT_EQ(RunPath(WriteSrcPage(dir_, "salt.mol", ReadFileBytes(molfile)),
                          {"--save", saved, "chemical/x-sybylmol2"}),
                  0)
            << err.str();
        auto atoms = [&](const std::string& path) {
            return peershell::Shell("/usr/bin/python3 " + peershell::Quoted(lister) + " " +
                                    peershell::Quoted(path));
        };
        const std::string source = atoms(molfile);
        ASSERT_GT(std::count(source.begin(), source.end(), '\n'), 4) << source;
        EXPECT_EQ(atoms(saved), source) << ReadFileBytes(saved);
    }
}

// Atoms that hold no hydrogens where a reader's usual valence would add some (a lone sodium or magnesium, a
// bare carbon, radicals whose hydrogens are atoms: alone, beside heavy atoms and in rings) are saved with
// their valence or radical, so that RDKit reads the saved molfile as the source, and Open Babel reads it the
// same; molecules of usual valences and metals that readers leave bare beside them. The sources are SMILES,
// and molfiles that RDKit writes with the hydrogens as atoms, read through a page; a GAMESS input of one
// carbon atom is compared with Open Babel's reading.
TEST_F(PerceivedOrdersHost, SavedMolfilesGiveAtomsNoHydrogensTheyLack) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const std::string writer = dir_ + "/write_molfile.py";
    std::ofstream(writer) << "import sys\nfrom rdkit import Chem\nfrom rdkit.Chem import rdDepictor\n"
                             "m = Chem.AddHs(Chem.MolFromSmiles(sys.argv[1]))\n"
                             "rdDepictor.Compute2DCoords(m)\n"
                             "print(Chem.MolToMolBlock(m), end='')\n";
    const struct {
        const char* smiles;
        bool asMolfile;
    } cases[] = {
        {"[Na]", false},     {"[C]", false},         {"[O]", false},       {"[Mg]", false},
        {"[Na+]", false},    {"[Fe]", false},        {"[Zn]", false},      {"CC", false},
        {"c1ccccc1", false}, {"[NH4+]", false},      {"[Na]", true},       {"[CH2]", true},
        {"[CH3]", true},     {"[OH]", true},

        {"Cl[Mg]", true},    {"Cl[Zn]Cl", true},     {"C[S](C)C", true},   {"CC(=O)[O-].[Na+]", true},
        {"C[CH2]", true},    {"[CH]1C=CC=C1", true}, {"[c]1ccccc1", true},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        const std::string name = "case" + std::to_string(k) + (c.asMolfile ? ".mol" : ".smi");
        SCOPED_TRACE(name + " " + c.smiles);
        const std::string bytes = c.asMolfile
                                      ? peershell::Shell("/usr/bin/python3 " + peershell::Quoted(writer) +
                                                         " " + peershell::Quoted(c.smiles))
                                      : std::string(c.smiles) + "\n";
        const std::string ours = OurSmiles(name, bytes);
        EXPECT_EQ(ours, RDKitSmiles(std::string("smiles:") + c.smiles));
        EXPECT_EQ(BabelSmiles(dir_ + "/" + name + ".saved.mol", "mol"), ours);
    }
    const std::string carbon = kOutsideFiles + "/gamess/basicGAMESS-US2017_C_bigbasis.inp";
    if (std::filesystem::exists(carbon))
        ExpectReadAsBabelReads("bare_carbon.inp", ReadFileBytes(carbon), "inp");
}

// Files of coordinates that write every hydrogen as an atom (calculation inputs and checkpoints, a crystal's
// sites) leave an atom's open valence as it is: the carbon of carbon monoxide in a checkpoint, a
// difluorocarbene in a MOPAC input and the CF2 and thiophene carbons of a crystal's half molecule are
// saved, as molfile and as SMILES, with no hydrogen the file lacks, as Open Babel reads the same file. A
// molfile without hydrogen atoms keeps the implicit hydrogens of its carbons.
TEST_F(PerceivedOrdersHost, CoordinateFilesGiveOpenValencesNoHydrogens) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    std::vector<Case> cases = {
        {"difluorocarbene.mop",
         "PM7\ndifluorocarbene\n\nC   0.0000 1  0.0000 1  0.0000 1\nF   1.3000 1  0.0000 1  0.0000 1\n"
         "F  -0.3400 1  1.2550 1  0.0000 1\n",
         "mop"},
        {"ethanol_heavy.mol",
         "\n  hand\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
         "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
         "    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
         "    2.0000    1.4000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
         "  1  2  1  0\n  2  3  1  0\nM  END\n",
         "mol"},
    };
    AddOutsideFiles(cases,
                    {{"fchk", "basicGaussian09_CO_TD_delta.fchk", "fchk"}, {"cif", "test01.cif", "cif"}});
    for (const Case& c : cases)
        ExpectReadAsBabelReads(c.name, c.bytes, c.babelFormat, {}, true);
}

// Bond orders from coordinates follow the geometry, not the order the atoms are listed in: caffeine,
// theophylline and guanine (RDKit's MMFF geometries) as MOPAC inputs in five atom orders each, every one
// read as Open Babel reads it (a fused imidazole once came out as an allene with a charged pair in some
// orders).
TEST_F(PerceivedOrdersHost, OrdersFromCoordinatesDoNotDependOnTheAtomOrder) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const std::vector<std::pair<std::string, std::vector<std::string>>> molecules = {
        {"caffeine", {"C 3.1712 -1.0169 0.1289",   "N 2.1568 0.0062 0.1115",    "C 2.3702 1.3582 0.1689",
                      "N 1.2371 2.0312 0.1334",    "C 0.2749 1.0706 0.0508",    "C 0.8068 -0.1829 0.0354",
                      "C 0.0186 -1.3626 -0.0457",  "O 0.5081 -2.4881 -0.0590",  "N -1.3520 -1.0944 -0.1073",
                      "C -2.2650 -2.2174 -0.1928", "C -1.9409 0.1877 -0.0938",  "O -3.1668 0.3231 -0.1524",
                      "N -1.0809 1.2834 -0.0119",  "C -1.6063 2.6363 0.0074",   "H 3.0987 -1.5946 -0.7959",
                      "H 3.0061 -1.6561 0.9998",   "H 4.1577 -0.5511 0.1957",   "H 3.3586 1.7957 0.2349",
                      "H -2.8562 -2.1260 -1.1100", "H -1.7483 -3.1802 -0.1991", "H -2.9477 -2.1867 0.6627",
                      "H -1.2976 3.1263 0.9362",   "H -2.6979 2.6508 -0.0485",  "H -1.2054 3.1875 -0.8492"}},
        {"theophylline",
         {"C 2.9658 -0.3102 0.2080",   "N 1.5375 -0.0881 0.1007",  "C 1.0854 1.2244 -0.0559",
          "O 1.8035 2.2173 -0.1109",   "C -0.3261 1.3064 -0.1484", "N -1.1457 2.3852 -0.3039",
          "C -2.4285 1.9016 -0.3329",  "N -2.4595 0.5895 -0.2053", "C -1.1513 0.2283 -0.0914",
          "N -0.6609 -1.0453 0.0636",  "C -1.5715 -2.1739 0.1205", "C 0.7192 -1.2376 0.1652",
          "O 1.2131 -2.3604 0.3055",   "H 3.2842 -0.9756 -0.6012", "H 3.1786 -0.8015 1.1632",
          "H 3.5401 0.6177 0.1508",    "H -0.8561 3.3519 -0.3820", "H -3.2888 2.5484 -0.4482",
          "H -2.1465 -2.2163 -0.8100", "H -2.2528 -2.0409 0.9669", "H -1.0399 -3.1208 0.2458"}},
        {"guanine",
         {"N 2.6663 -0.6660 -0.9146", "C 1.4483 -0.2706 -0.4652", "N 0.3913 -0.9925 -0.7272",
          "C -0.7430 -0.4706 -0.2098", "N -1.9912 -1.0032 -0.3236", "C -2.8490 -0.1640 0.3410",
          "N -2.2225 0.8690 0.8685", "C -0.9075 0.6807 0.5234", "C 0.2707 1.4737 0.7975",
          "O 0.2993 2.5327 1.4166", "N 1.4203 0.9007 0.2671", "H 3.4495 -0.4950 -0.2977",
          "H 2.6476 -1.6217 -1.2585", "H -2.2287 -1.8545 -0.8107", "H -3.9117 -0.3583 0.4039",
          "H 2.2604 1.4397 0.3892"}},
    };
    for (const auto& [name, atoms] : molecules) {
        const std::size_t n = atoms.size();
        // As embedded, reversed, heavy atoms after the hydrogens, and two strides through the list.
        std::vector<std::vector<std::string>> orders = {atoms, {atoms.rbegin(), atoms.rend()}, atoms};
        std::stable_partition(orders.back().begin(), orders.back().end(),
                              [](const std::string& a) { return a[0] == 'H'; });
        for (std::size_t stride : {5, 11}) {
            orders.emplace_back();
            for (std::size_t k = 0; k < n; ++k)
                orders.back().push_back(atoms[k * stride % n]);
        }
        for (std::size_t o = 0; o < orders.size(); ++o) {
            std::string bytes = "PM7\n" + name + "\n\n";
            for (const std::string& line : orders[o]) {
                std::istringstream in(line);
                std::string symbol, x, y, z;
                in >> symbol >> x >> y >> z;
                bytes += symbol + "  " + x + " 1 " + y + " 1 " + z + " 1\n";
            }
            ExpectReadAsBabelReads(name + "_" + std::to_string(o) + ".mop", bytes, "mop");
        }
    }
}

// Rings and groups whose orders the passes over delocalised bonds once left open (drug-like and NCI molecules
// as Open Babel wrote them from RDKit's geometries, tests/data/host/perceived_orders, written by
// tools/peers/check_perceived_orders.py): a benzo ring whose long fusion bond reads single, a phthalazine's
// N=C beside its N-N, a tetrazole's N=N, a thiadiazole, a thienyl indenopyrazole. Each came out with a carbon
// of five bonds beside a radical (which RDKit refuses) or with radicals on a ring; Open Babel reads them as
// their source. An As=O, a P=S and a copper complex's nitrone N-oxides, which Open Babel reads as radicals,
// are compared with their source.
TEST_F(PerceivedOrdersHost, OpenRingOrdersAreClosedAsTheSourceHasThem) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "Open Babel is missing";
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const std::string data = std::string(VERANTH_TEST_DATA) + "/host/perceived_orders/";
    for (const char* file : {"phthalazine.mop", "aminotetrazole.mop", "benzothiadiazole.mop",
                             "triptycenequinone.mop", "thienylindenopyrazole.mop"})
        ExpectReadAsBabelReads(file, ReadFileBytes(data + file), "mop");
    const struct {
        const char *file, *smiles;
    } sources[] = {
        {"phenylarsonic_acid.gjf", "O=[As](O)(O)c1ccccc1"},
        {"thiophosphoramide.gjf", "CCCCCNP(=S)(Cl)Cl"},
        {"copper_nitrone.mop", "[O-][N+]1=C(c2ccccc2)C(c2ccccc2)O[Cu]12OC(c1ccccc1)C(c1ccccc1)=[N+]2[O-]"},
    };
    for (const auto& c : sources) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(OurSmiles(c.file, ReadFileBytes(data + c.file)),
                  RDKitSmiles(std::string("smiles:") + c.smiles));
    }
}

} // namespace

// A bracket atom of a SMILES has exactly the hydrogens it states: radicals and carbenes opened from a page
// whose data is the SMILES keep them, and RDKit reads the saved molfile and SMILES as it reads the source
// (radical electrons included); bracket atoms whose count is the usual one stay as they were.
TEST_F(PerceivedOrdersHost, SmilesRadicalsKeepTheHydrogensTheyState) {
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    const char* const cases[] = {
        "[CH3]", "[CH2]",          "[OH]",          "[NH2]",      "C[CH2]",     "CC[O]",
        "C[NH]", "[CH]1C=CC=C1",   "[C]1=CC=CC=C1", "C=C[CH2]",   "[SH]",       "[BH2]",
        "[O]",   "[CH]1=CC=CC=C1", "C[NH3+]",       "c1cc[nH]c1", "CC(=O)[O-]",
    };
    for (const char* smiles : cases) {
        SCOPED_TRACE(smiles);
        const std::string page = dir_ + "/radical.html", molfile = dir_ + "/radical.mol",
                          text = dir_ + "/radical.smi";
        std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                               "width=\"320\" height=\"240\">\n<param name=\"SRC\" "
                               "value=\"data:chemical/x-daylight-smiles,"
                            << smiles << "\">\n</object></body></html>\n";
        std::filesystem::remove(molfile);
        std::filesystem::remove(text);
        ASSERT_EQ(RunPath(page, {"--save", molfile, "chemical/x-mdl-molfile", "--save", text,
                                 "chemical/x-daylight-smiles"}),
                  0)
            << err.str();
        const std::string source = RDKitSmiles(std::string("smiles:") + smiles);
        EXPECT_EQ(RDKitSmiles(molfile), source) << ReadFileBytes(molfile);
        const std::string saved = ReadFileBytes(text);
        EXPECT_EQ(RDKitSmiles("smiles:" + saved.substr(0, saved.find_first_of(" \t\r\n"))), source) << saved;
    }
}

// The control's own file keeps an atom's radical and the mark that its hydrogens are all atoms: radicals
// opened from SMILES and the carbon monoxide of a checkpoint (whose carbon's open valence is no radical the
// file states), saved as the control's file and reopened, save as the molfile RDKit reads as the first save.
TEST_F(PerceivedOrdersHost, OwnFilesKeepRadicalsAndOpenValences) {
    if (RDKitSmiles("smiles:C") != "C") GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    std::vector<std::pair<std::string, std::string>> sources = {{"methyl.smi", "[CH3]\n"},
                                                                {"ethyl.smi", "C[CH2]\n"}};
    const std::string monoxide = kOutsideFiles + "/fchk/basicGaussian09_CO_TD_delta.fchk";
    if (std::filesystem::exists(monoxide)) sources.emplace_back("monoxide.fchk", ReadFileBytes(monoxide));
    for (const auto& [name, bytes] : sources) {
        SCOPED_TRACE(name);
        const std::string first = dir_ + "/first.mol", own = dir_ + "/own.vrt", again = dir_ + "/again.mol";
        for (const std::string& path : {first, own, again})
            std::filesystem::remove(path);
        ASSERT_EQ(RunPath(WriteSrcPage(dir_, name, bytes),
                          {"--save", first, "chemical/x-mdl-molfile", "--save", own, "chemical/x-veranth"}),
                  0)
            << err.str();
        ASSERT_EQ(RunPath(WriteSrcPage(dir_, "own.vrt", ReadFileBytes(own)),
                          {"--save", again, "chemical/x-mdl-molfile"}),
                  0)
            << err.str();
        const std::string read = RDKitSmiles(first);
        EXPECT_NE(read, "None");
        EXPECT_EQ(RDKitSmiles(again), read) << ReadFileBytes(again);
    }
}
