// Stereo descriptors of the validation set (tests/data/molecules/cip_validation.tsv, written by
// tools/peers/cip_validation.py) read from SMILES with the perception and stereo the product installs at
// start-up, one table per rule or descriptor kind; and the stereo fixture under that same perception.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CoreHooksScope.h"
#include "MDLTestSupport.h"
#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"
#include "tests/chemcore/StereoTestSupport.h"
#include "tests/support/MoleculeTable.h"

namespace {

struct Case {
    std::string area, name, smiles, expected, rdkit;
};

std::vector<Case> Cases(const std::string& area) {
    std::ifstream in(moltable::DataFile("cip_validation.tsv"));
    std::vector<Case> cases;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Case c;
        std::getline(fields, c.area, '\t');
        std::getline(fields, c.name, '\t');
        std::getline(fields, c.smiles, '\t');
        std::getline(fields, c.expected, '\t');
        std::getline(fields, c.rdkit, '\t');
        if (c.area == area) cases.push_back(c);
    }
    return cases;
}

// Our labels as the set writes them: "i:X" for atoms, "i-j:X" for double bonds, sorted, blank separated.
std::string LabelsOf(mkMolecule* mol) {
    if (!mol) return "unread";
    cipDescriptorAnalysis analysis(mol);
    std::set<std::string> labels;
    auto strip = [](const std::string& text) { return text.substr(1, text.size() - 2); };
    for (int a = 0; a < mol->GetNA(); ++a)
        if (const std::string t = analysis.GetAtomDescriptorText(a); !t.empty())
            labels.insert(std::to_string(a) + ":" + strip(t));
    for (int b = 0; b < mol->GetNB(); ++b)
        if (const std::string t = analysis.GetBondDescriptorText(b); !t.empty()) {
            const mkBond* bond = mol->GetBond(b);
            labels.insert(std::to_string(std::min(bond->m_iatm1, bond->m_iatm2)) + "-" +
                          std::to_string(std::max(bond->m_iatm1, bond->m_iatm2)) + ":" + strip(t));
        }
    std::string out;
    for (const std::string& l : labels)
        out += (out.empty() ? "" : " ") + l;
    return out;
}

std::string LabelsOf(const std::string& smiles) {
    std::unique_ptr<mkMolecule> mol(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Discard));
    return LabelsOf(mol.get());
}

std::string Sorted(const std::string& labels) {
    std::istringstream words(labels);
    std::set<std::string> set;
    for (std::string w; words >> w;)
        set.insert(w);
    std::string out;
    for (const std::string& w : set)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// Compares our labels of each drawn molfile of an SD fixture with its data item "labels"; a failure names the
// record by its title and, when given, by the item `noteItem` after `caption`. Gives the records compared.
int ExpectDrawnLabels(const char* file, const std::string& noteItem = "", const std::string& caption = "") {
    std::ifstream in(moltable::DataFile(file));
    EXPECT_TRUE(in) << file;
    SDFileScanner scanner(in, false);
    std::unique_ptr<mkMolecule> mol;
    std::string title, note;
    int records = 0;
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
        if (kind == SDFileScanner::kMolfile) {
            EXPECT_TRUE(scanner.GetMolFile()) << file;
            if (!scanner.GetMolFile()) return records;
            mol.reset(MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Discard));
            title = scanner.GetMolFile()->m_name;
        } else if (kind == SDFileScanner::kDataItem && !noteItem.empty() && scanner.ItemName() == noteItem) {
            note = caption + scanner.ItemValue();
        } else if (kind == SDFileScanner::kDataItem && scanner.ItemName() == "labels") {
            ++records;
            EXPECT_EQ(LabelsOf(mol.get()), Sorted(scanner.ItemValue())) << title << note;
        }
    }
    return records;
}

class CipValidationTest : public ::testing::Test {
protected:
    void ExpectArea(const std::string& area, std::size_t atLeast) {
        const std::vector<Case> cases = Cases(area);
        ASSERT_GE(cases.size(), atLeast) << area;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            if (c.expected == "mirror") {
                // Two forms of one molecule that the set gives as mirror images: both labelled, unlike.
                ASSERT_LT(i + 1, cases.size()) << c.name;
                const std::string one = LabelsOf(c.smiles), other = LabelsOf(cases[++i].smiles);
                EXPECT_FALSE(one.empty()) << c.name;
                EXPECT_NE(one, other) << c.name;
                continue;
            }
            EXPECT_EQ(LabelsOf(c.smiles), Sorted(c.expected)) << c.name << "  " << c.smiles;
        }
    }
    CoreHooksScope hooks;
};

TEST_F(CipValidationTest, Rule1aAtomicNumbersAtAnyDepth) {
    ExpectArea("rule 1a", 10);
}
TEST_F(CipValidationTest, Rule1bRingsRankedOnThePerceivedStructure) {
    ExpectArea("rule 1b", 7);
}
TEST_F(CipValidationTest, Rule1bEveryKekuleFormOfADrawnRingRanksAlike) {
    // The aromatic rows of rule 1b drawn as 2D molfiles, once in each of their Kekule forms, with the rules'
    // labels as a data item.
    EXPECT_GE(ExpectDrawnLabels("cip_kekule_forms.sdf", "form", ", Kekule form "), 15);
}

// 1,2-Disubstituted adamantanes, every centre given, with RDKit's new labeller's labels: the substituted
// bridgehead's two ring CH2 branches differ only by the configuration of the substituted CH beside it, whose
// descriptor inside the bridgehead's digraph, where the bridgehead is a duplicate, is the opposite of its
// own label.
TEST_F(CipValidationTest, SubstitutedBridgeheadBesideASubstitutedRingCarbon) {
    const std::pair<const char*, const char*> cases[] = {
        {"F[C@H]1[C@@H]2C[C@H]3C[C@@H](C2)C[C@]1(F)C3", "1:S 2:R 4:R 6:S 9:S"},
        {"F[C@@H]1[C@@H]2C[C@H]3C[C@@H](C2)C[C@]1(F)C3", "1:R 2:S 4:R 6:S 9:R"},
        {"F[C@@]12C[C@@H]3C[C@@H](C[C@@H](C3)[C@H]1Cl)C2", "1:R 3:R 5:S 7:S 9:R"},
        {"C[C@@]12C[C@@H]3C[C@@H](C[C@@H](C3)[C@@H]1O)C2", "1:R 3:R 5:S 7:R 9:S"},
        {"CO[C@@H]1[C@@H]2C[C@H]3C[C@@H](C2)C[C@]1([N+](=O)[O-])C3", "2:R 3:S 5:R 7:S 10:R"},
        {"N[C@@H]1[C@@H]2C[C@H]3C[C@@H](C2)C[C@]1(C(F)(F)F)C3", "1:R 2:S 4:R 6:S 9:R"},
        {"O=C(O)[C@H]1[C@@H]2C[C@H]3C[C@@H](C2)C[C@]1(I)C3", "3:R 4:S 6:R 8:S 11:S"},
    };
    for (const auto& [smiles, rdkit] : cases)
        EXPECT_EQ(LabelsOf(smiles), Sorted(rdkit)) << smiles;
}

TEST_F(CipValidationTest, DrawnCageCentresReadAsRDKitReadsThem) {
    // Centres of cages as RDKit lays them out, with RDKit's labels of each molfile as a data item: ring atoms
    // whose two ring bonds lie nearly in a line, the mark on the bond out of the ring (the side of the line
    // the marked bond leaves on decides, on both sides of it); and bicyclo[2.2.2] bridgeheads whose rings are
    // drawn with the outline of chairs (their marks decide, not a chair reading of each ring).
    EXPECT_EQ(ExpectDrawnLabels("cage_centres_2d.sdf"), 4);
}

TEST_F(CipValidationTest, DrawnFansOfThreePlainBondsReadAsRDKitReadsThem) {
    // Centres as RDKit's CoordGen layout draws four bonds, three plain ones in a fan and the marked one
    // across from them, with RDKit's labels of each molfile as a data item.
    EXPECT_EQ(ExpectDrawnLabels("fanned_centres_2d.sdf"), 6);
}

TEST_F(CipValidationTest, DrawnMarksCountAtTheirNarrowEndOnly) {
    // A given centre whose wedge or hash RDKit draws on the bond to a centre the SMILES leaves open (both
    // layouts), with RDKit's labels of each molfile as a data item: the open centre at the wide end gets no
    // label. And two given centres, the mark of one moved onto the bond between them: the other keeps the
    // reading of its own mark.
    EXPECT_EQ(ExpectDrawnLabels("wide_end_centres_2d.sdf"), 10);
}

TEST_F(CipValidationTest, Rule2ExactIsotopeMassesAgainstNaturalComposition) {
    ExpectArea("rule 2", 5);
}
TEST_F(CipValidationTest, Rule3ZBeforeE) {
    ExpectArea("rule 3", 2);
}
TEST_F(CipValidationTest, DoubleBondsOutsideSmallRings) {
    ExpectArea("E/Z", 7);
}
TEST_F(CipValidationTest, Rules4And5LowerCaseOnlyForRBeforeS) {
    ExpectArea("rule 4/5", 12);
}
TEST_F(CipValidationTest, PseudoAsymmetricDoubleBonds) {
    ExpectArea("e/z", 2);
}
TEST_F(CipValidationTest, AxesReadMOrP) {
    ExpectArea("M/P", 5);
}
TEST_F(CipValidationTest, AHinderedBiarylAxisIn3DReadsMOrP) {
    // The fixture script took the helicity from the torsion of the nitro-bearing ring atoms; its mirror image
    // (z negated) reads the other way.
    std::ifstream in(moltable::DataFile("cip_biaryl_3d.mol"));
    std::stringstream text;
    text << in.rdbuf();
    const MDLMolFile file = ReadMolText(text.str());
    std::unique_ptr<mkMolecule> mol(MolFileToMolecule(&file, kmkErrDest_Discard));
    ASSERT_TRUE(mol);
    const std::string comment = text.str().substr(text.str().find("axis atom"));
    const int axis = std::stoi(comment.substr(10));
    const std::string helicity = comment.substr(comment.find(':') + 2, 1);
    for (const std::string& expected : {helicity, std::string(helicity == "P" ? "M" : "P")}) {
        mol->InvalidatePerception();
        cipDescriptorAnalysis analysis(mol.get());
        EXPECT_EQ(analysis.GetAtomDescriptorText(axis), "(" + expected + ")");
        for (int a = 0; a < mol->GetNA(); ++a)
            mol->GetAtom(a)->XYZ().z = -mol->GetAtom(a)->XYZ().z;
    }
}

TEST_F(CipValidationTest, NoDoubleBondStereoInRingsUnderEight) {
    ExpectArea("ring E/Z", 5);
}

TEST_F(CipValidationTest, StereoFixtureUnderTheShippedPerception) {
    // The same molecules and RDKit labels as under RDKit's aromaticity, now with the core's own ring
    // perception: rings it does not call aromatic (pyrazolones, pyrimidinones, tropolone) are small rings,
    // whose double bonds carry no E/Z.
    ExpectStereoFixtureAgreesWithRdkit({"stereo_differences.txt", "stereo_shipped_differences.txt"}, 680);
}

} // namespace
