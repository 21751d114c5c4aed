// A user building through the hosted control: an atom selected, the text-building tool chosen, a click into
// the view opens the label box, a label typed and Enter replaces the atom; bad labels and misdirected input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/HostFixture.h"
#include "tests/support/PeerShell.h"

namespace {

const std::string kBuildingPages = std::string(VERANTH_TEST_DATA) + "/host/";
const std::string kBuiltInchi = "GetData \"chemical/x-inchi\"";
constexpr char kEthanolInchi[] = "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3";

std::string ReadPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class BuildingHost : public HostFixture {
protected:
    BuildingHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    // The ethanol page with its methyl carbon (the file's first atom) selected and the label box opened by a
    // Shift-click in text-building mode, which keeps the selection.
    static std::vector<std::string> OpenBoxOnMethyl(std::vector<std::string> then) {
        std::vector<std::string> steps = {"Atoms.Item(0).Selected=true", "--command", "32522", "--click",
                                          "shift+60,60"};
        steps.insert(steps.end(), then.begin(), then.end());
        return steps;
    }
};

TEST_F(BuildingHost, ALabelTypedOnTheSelectedAtomReplacesItAndShowsInThePicture) {
    const std::string dir = ::testing::TempDir();
    const std::string before = dir + "/building_before.png", after = dir + "/building_after.png";
    ASSERT_EQ(RunPath(kBuildingPages + "ethanol_src.html", {"--snapshot", before}), 0) << err.str();
    ASSERT_EQ(RunPath(kBuildingPages + "ethanol_src.html",
                      OpenBoxOnMethyl({"--type", "CF3\\n", "Atoms.Count", kBuiltInchi, "--snapshot", after})),
              0)
        << err.str();
    // The methyl became a trifluoromethyl: 2,2,2-trifluoroethanol, nine atoms as before.
    EXPECT_EQ(out.str(),
              "Atoms.Count = 9\n" + kBuiltInchi + " = InChI=1S/C2H3F3O/c3-2(4,5)1-6/h6H,1H2\n" + after + "\n")
        << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(ReadPicture(after), ReadPicture(before)) << "the picture shows the built group";
    // Backspace edits the typed text; Escape closes the box without building.
    ASSERT_EQ(
        RunPath(kBuildingPages + "ethanol_src.html", OpenBoxOnMethyl({"--type", "NHx\b2\\n", kBuiltInchi})),
        0)
        << err.str();
    EXPECT_EQ(out.str(), kBuiltInchi + " = InChI=1S/CH5NO/c2-1-3/h3H,1-2H2\n") << "aminomethanol";
    ASSERT_EQ(
        RunPath(kBuildingPages + "ethanol_src.html", OpenBoxOnMethyl({"--type", "CF3\\e", kBuiltInchi})), 0)
        << err.str();
    EXPECT_EQ(out.str(), kBuiltInchi + " = " + std::string(kEthanolInchi) + "\n");
}

TEST_F(BuildingHost, BadLabelsAndInputWithNowhereToGoAreReported) {
    // Labels that build nothing and serial numbers out of range leave the model as it was, with the control's
    // alert; a blank text builds nothing and says nothing.
    const std::string invalid = "Invalid Label";
    const std::pair<std::string, std::string> texts[] = {
        {"Xx", invalid},
        {"(CH2)999999", invalid},
        {"C1025", invalid},
        {std::string(3000, '(') + "C", invalid},
        {"0", "the serial number supplied is too small - the minimum is 1"},
        {"1000001", "the serial number supplied is too large - the current maximum is 1,000,000"},
        {"   ", ""},
    };
    for (const auto& [text, alert] : texts) {
        EXPECT_EQ(RunPath(kBuildingPages + "ethanol_src.html",
                          OpenBoxOnMethyl({"--type", text + "\\n", kBuiltInchi})),
                  alert.empty() ? 0 : 1)
            << text;
        EXPECT_EQ(out.str(), kBuiltInchi + " = " + std::string(kEthanolInchi) + "\n") << text;
        if (alert.empty())
            EXPECT_EQ(err.str(), "") << text;
        else
            EXPECT_NE(err.str().find(alert), std::string::npos) << text << ": " << err.str();
    }
    struct Case {
        std::vector<std::string> steps;
        const char* message;
    };
    const Case cases[] = {
        {{"--type", "CH3"}, "--type CH3: no text box of the control has the keyboard focus"},
        {{"--command", "32522", "--type", "\\n"}, "--type \\n: no window of the control takes the key Enter"},
        {{"--command", "4242"}, "--command 4242: the control has no command 4242"},
        // Outside text building a click opens no box.
        {{"--click", "60,60", "--type", "C"}, "--type C: no text box of the control has the keyboard focus"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunPath(kBuildingPages + "ethanol_src.html", c.steps), 1) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

// Groups typed on ethanol's methyl, saved as a molfile and judged by RDKit against MMFF94's minimum of the
// same structure: no two atoms that are not bonded within 0.9 A (1.5 A for two heavy atoms), and every
// bond and angle of the group's atoms within 0.05 A and 5 degrees of the minimum. The methyl leads the page's
// file with its neighbour along +x, where the groups' own atoms came down: the phenyl closed its ring onto
// the CH2 carbon; the stored groups' angles at their first atom, relaxed beside a bare carbon, were 10 to 35
// degrees off (a carboxyl's C-C=O, an amide's, a tert-butyl's methyls on the CH2). A stored group on the
// label's own CH2 had the angles at its planar first atom shared out against an atom not yet placed (the
// carboxyl's C-C=O and C-C-OH 19 degrees off, an ethyl ester's 48).
TEST_F(BuildingHost, TypedGroupsHaveTheGeometryOfMMFF94sMinimum) {
    const std::string judge = dir_ + "/judge.py";
    // Arguments: the molfile and the 1-based atoms of the host, whose own angles are not the group's. Typed
    // labels carry no stereo: the handedness the build picks for a new centre is not judged.
    std::ofstream(judge)
        << "import sys, math\nimport numpy as np\nfrom rdkit import Chem, RDLogger\n"
           "from rdkit.Chem import AllChem\nRDLogger.DisableLog('rdApp.*')\n"
           "m = Chem.MolFromMolFile(sys.argv[1], removeHs=False)\n"
           "host = {int(x) - 1 for x in sys.argv[2].split(',')}\n"
           "P = m.GetConformer().GetPositions()\nref = Chem.Mol(m)\n"
           "AllChem.MMFFOptimizeMolecule(ref, maxIters=5000)\nR = ref.GetConformer().GetPositions()\n"
           "def angle(X, a, b, c):\n"
           "    u, v = X[a] - X[b], X[c] - X[b]\n"
           "    return math.degrees(math.acos(np.clip(u @ v / np.linalg.norm(u) / np.linalg.norm(v), -1, "
           "1)))\n"
           "bonded = {frozenset((b.GetBeginAtomIdx(), b.GetEndAtomIdx())) for b in m.GetBonds()}\n"
           "faults = []\n"
           "for i in range(m.GetNumAtoms()):\n"
           "    for j in range(i + 1, m.GetNumAtoms()):\n"
           "        heavy = m.GetAtomWithIdx(i).GetAtomicNum() > 1 and m.GetAtomWithIdx(j).GetAtomicNum() > "
           "1\n"
           "        d = np.linalg.norm(P[i] - P[j])\n"
           "        if frozenset((i, j)) not in bonded and d < (1.5 if heavy else 0.9):\n"
           "            faults.append('atoms %d %d %.2f A apart' % (i + 1, j + 1, d))\n"
           "for b in bonded:\n"
           "    i, j = sorted(b)\n"
           "    ours, theirs = np.linalg.norm(P[i] - P[j]), np.linalg.norm(R[i] - R[j])\n"
           "    if not b <= host and abs(ours - theirs) > 0.05:\n"
           "        faults.append('bond %d-%d %.3f, MMFF %.3f' % (i + 1, j + 1, ours, theirs))\n"
           "for c in range(m.GetNumAtoms()):\n"
           "    n = [a.GetIdx() for a in m.GetAtomWithIdx(c).GetNeighbors()]\n"
           "    for x in range(len(n)):\n"
           "        for y in range(x + 1, len(n)):\n"
           "            ours, theirs = angle(P, n[x], c, n[y]), angle(R, n[x], c, n[y])\n"
           "            if c not in host and abs(ours - theirs) > 5:\n"
           "                faults.append('angle %d-%d-%d %.1f, MMFF %.1f' % (n[x] + 1, c + 1, n[y] + 1, "
           "ours, theirs))\n"
           "print(Chem.MolToSmiles(Chem.RemoveHs(m), isomericSmiles=False), *faults)\n";
    if (peershell::Shell("/usr/bin/python3 -c 'import rdkit.Chem.AllChem' && echo yes") != "yes")
        GTEST_SKIP() << "RDKit (python3-rdkit) is missing";
    // On toluene's methyl the label's CH2 joins two rings: laid in one plane, their hydrogens met. Its
    // rotations beside the ring must also keep the ring's ortho hydrogens off the group's.
    const struct {
        const char *label, *smiles, *page = "ethanol_src.html";
    } groups[] = {{"Ph", "OCc1ccccc1"},
                  {"COOH", "O=C(O)CO"},
                  {"CONH2", "NC(=O)CO"},
                  {"CO2Me", "COC(=O)CO"},
                  {"NO2", "O=[N+]([O-])CO"},
                  {"OMe", "COCO"},
                  {"CF3", "OCC(F)(F)F"},
                  {"CHO", "O=CCO"},
                  {"tBu", "CC(C)(C)CO"},
                  {"OAc", "CC(=O)OCO"},
                  {"CN", "N#CCO"},
                  {"NMe2", "CN(C)CO"},
                  {"CH2CH2CH3", "CCCCO"},
                  {"SO3H", "O=S(=O)(O)CO"},
                  {"Bn", "OCCc1ccccc1"},
                  {"CH2COOH", "O=C(O)CCO"},
                  {"CH2CONH2", "NC(=O)CCO"},
                  {"CH2CN", "N#CCCO"},
                  {"CH2CHO", "O=CCCO"},
                  {"CH2Ph", "OCCc1ccccc1"},
                  {"CH2NO2", "O=[N+]([O-])CCO"},
                  {"CH2COOMe", "COC(=O)CCO"},
                  {"CH2OAc", "CC(=O)OCCO"},
                  {"CH2NHAc", "CC(=O)NCCO"},
                  {"CH2Bz", "O=C(CCO)c1ccccc1"},
                  {"CH2CO2Et", "CCOC(=O)CCO"},
                  {"CH2Ac", "CC(=O)CCO"},
                  {"CH2Pr", "CCCCCO"},
                  {"CH2SO3H", "O=S(=O)(O)CCO"},
                  {"CH2Ph", "c1ccc(Cc2ccccc2)cc1", "toluene_src.html"},
                  {"CH2Py", "c1ccc(Cc2ccccn2)cc1", "toluene_src.html"},
                  {"Bz", "O=C(c1ccccc1)c1ccccc1", "toluene_src.html"},
                  {"COOH", "O=C(O)c1ccccc1", "toluene_src.html"},
                  {"CH2sBu", "CCC(C)Cc1ccccc1", "toluene_src.html"},
                  // MMFF94 opens the crowded CH2 between the two rings to 115.8 degrees, where it was built
                  // at 109.5; CH2SO3H's C-C-S was built at its bending term's natural 102 (MMFF94 110).
                  {"CH2Mes", "Cc1cc(C)c(Cc2ccccc2)c(C)c1", "toluene_src.html"}};
    for (const auto& group : groups) {
        SCOPED_TRACE(group.label);
        const std::string saved = dir_ + "/typed.mol";
        std::filesystem::remove(saved);
        ASSERT_EQ(RunPath(kBuildingPages + group.page,
                          OpenBoxOnMethyl({"--type", std::string(group.label) + "\\n", "--save", saved,
                                           "chemical/x-mdl-molfile"})),
                  0)
            << err.str();
        // The group takes the methyl's place (atom 1) beside the page's next two atoms.
        EXPECT_EQ(peershell::Shell("/usr/bin/python3 " + peershell::Quoted(judge) + " " +
                                   peershell::Quoted(saved) + " 2,3"),
                  group.smiles);
    }
}

} // namespace
