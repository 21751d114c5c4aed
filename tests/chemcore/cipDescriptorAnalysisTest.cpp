// Descriptors by the sequence rules: the fixture molecules against RDKit's labels (every difference listed
// with its reason), textbook cases in 2D and 3D, mirror images, small drawn cases, the time limit on a fake
// clock and what an analysis that ran out of time leaves behind.
#include "chemcore/cip/cipDescriptorAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "StereoTestSupport.h"
#include "chemcore/cip/hierarchicalDigraph.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "compat/clock/Clock.h"
#include "tests/support/MoleculeTable.h"

namespace {

const std::vector<moltable::Molecule>& Fixture() {
    static const std::vector<moltable::Molecule> tables =
        moltable::LoadFile(moltable::DataFile("stereo.tsv"));
    return tables;
}

const moltable::Molecule& Named(const std::string& name) {
    for (const auto& t : Fixture())
        if (t.name == name) return t;
    throw std::runtime_error("no fixture molecule " + name);
}

std::string Swapped(const std::string& label) {
    return label == "R" ? "S" : label == "S" ? "R" : label;
}

TEST(cipDescriptorTest, FixtureAgreesWithRdkitWhereverNoListedRuleDiffers) {
    // The fixture's aromatic bonds drawn with the delocalised order, as RDKit's aromaticity takes them.
    ExpectStereoFixtureAgreesWithRdkit({"stereo_differences.txt"}, 680, true);
}

TEST(cipDescriptorTest, TextbookMoleculesInTwoAndThreeDimensions) {
    const struct {
        const char* name;
        std::map<int, std::string> atoms;
        std::map<int, std::string> bonds;
    } cases[] = {
        {"L-alanine", {{1, "S"}}, {}},
        {"L-cysteine", {{1, "R"}}, {}},
        {"L-threonine", {{1, "R"}, {3, "S"}}, {}},
        {"D-glucose", {{2, "R"}, {4, "S"}, {6, "R"}, {8, "R"}}, {}},
        {"(E)-but-2-ene", {}, {{1, "E"}}},
        {"(Z)-but-2-ene", {}, {{1, "Z"}}},
        {"(2R,3r,4S)-pentane-2,3,4-triol", {{1, "R"}, {3, "r"}, {5, "S"}}, {}},
        {"(2R,3s,4S)-pentane-2,3,4-triol", {{1, "R"}, {3, "s"}, {5, "S"}}, {}},
        {"(3R,1E,4Z)-hepta-1,4-dien-3-ol", {{3, "R"}}, {{1, "E"}, {5, "Z"}}},
        {"(2R,4R)-2,4-dichloro-3-methylpentane", {{1, "R"}, {5, "R"}}, {}},
        {"trans-1,4-dimethylcyclohexane", {{1, "s"}, {4, "s"}}, {}},
        {"cis-1,4-dimethylcyclohexane", {{1, "r"}, {4, "r"}}, {}},
    };
    for (const auto& c : cases) {
        for (const std::string suffix : {"", " 3D"}) {
            mkMolecule mol;
            moltable::Build(Named(c.name + suffix), mol);
            const Descriptors d = DescriptorsOf(mol);
            EXPECT_EQ(d.atoms, c.atoms) << c.name << suffix;
            EXPECT_EQ(d.bonds, c.bonds) << c.name << suffix;
        }
    }
}

TEST(cipDescriptorTest, MirrorImagesSwapRAndSAndKeepTheRest) {
    for (const auto& table : Fixture()) {
        mkMolecule mol;
        moltable::Build(table, mol);
        const Descriptors original = DescriptorsOf(mol);
        const bool threeD = mol.Has3DCoordinates();
        for (int a = 0; a < mol.GetNA(); ++a)
            if (threeD) mol.GetAtom(a)->XYZ().z = -mol.GetAtom(a)->XYZ().z;
        for (int b = 0; b < mol.GetNB() && !threeD; ++b) {
            mkBond* bond = mol.GetBond(b);
            if (bond->m_gstereo == kmkGStereoUp)
                bond->m_gstereo = kmkGStereoDown;
            else if (bond->m_gstereo == kmkGStereoDown)
                bond->m_gstereo = kmkGStereoUp;
        }
        const Descriptors mirrored = DescriptorsOf(mol);
        std::map<int, std::string> expected;
        for (const auto& [a, label] : original.atoms)
            expected[a] = Swapped(label);
        // Configurations read from projections (the adamantane cage) do not change with the wedges.
        mkGraphicalStereo* g = mol.GetGraphicalStereo();
        for (auto& [a, label] : expected)
            if (!threeD && g->GetAtomSource(a) >= kmkSourceHaworth && g->GetAtomSource(a) <= kmkSourceFischer)
                label = original.atoms.at(a);
        EXPECT_EQ(mirrored.atoms, expected) << table.name;
        EXPECT_EQ(mirrored.bonds, original.bonds) << table.name;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Small drawn cases

// A tetrahedral carbon at the origin with four ligands drawn at 90, 210, 330 degrees and a wedge to the
// first (up or down).
void DrawCentre(mkMolecule& mol, const std::vector<int>& elements, int wedge) {
    std::vector<DrawnAtom> atoms{{6, 0, 0, 0}};
    const double xy[3][2] = {{0, 1}, {-0.866, -0.5}, {0.866, -0.5}};
    std::vector<DrawnBond> bonds;
    for (std::size_t k = 0; k < elements.size(); ++k) {
        atoms.push_back({elements[k], xy[k][0], xy[k][1], 0});
        bonds.push_back({0, static_cast<int>(k) + 1, 1, k == 0 ? wedge : 0});
    }
    BuildDrawing(mol, atoms, bonds);
}

TEST(cipDescriptorTest, DrawnCentresWithWedgesAndHashes) {
    const struct {
        std::vector<int> ligands;
        int wedge;
        const char* expected;
    } cases[] = {
        {{9, 17, 35}, kmkGStereoUp, "R"},   // CHFClBr, fluorine towards the viewer: Br, Cl, F clockwise
        {{9, 17, 35}, kmkGStereoDown, "S"}, // and away
        {{9, 17, 17}, kmkGStereoUp, ""},    // two equal ligands
        {{6, 8, 8}, kmkGStereoUp, ""},
    };
    for (const auto& c : cases) {
        mkMolecule mol;
        DrawCentre(mol, c.ligands, c.wedge);
        const Descriptors d = DescriptorsOf(mol);
        EXPECT_EQ(d.atoms.count(0) ? d.atoms.at(0) : "", c.expected);
    }
}

TEST(cipDescriptorStartTest, TheAnalysisNeedsNothingSetUpBeforeIt) {
    mkMolecule mol;
    DrawCentre(mol, {9, 17, 35}, kmkGStereoUp);
    cipDescriptorAnalysis analysis(&mol);
    EXPECT_EQ(analysis.GetAtomDescriptorText(0), "(R)");
}

TEST(cipDescriptorTest, LonePairsCountForPhosphorusButNotForNitrogen) {
    for (const int element : {7, 15}) {
        mkMolecule mol;
        BuildDrawing(
            mol,
            {{element, 0, 0, 0}, {6, 0, 1, 0}, {6, -0.866, -0.5, 0}, {17, 0.866, -0.5, 0}, {6, -1.8, 0, 0}},
            {{0, 1, 1, kmkGStereoUp}, {0, 2, 1}, {0, 3, 1}, {2, 4, 1}});
        const Descriptors d = DescriptorsOf(mol);
        EXPECT_EQ(d.atoms.count(0), element == 15 ? 1u : 0u) << element;
    }
}

TEST(cipDescriptorTest, BondsWithoutStereoUnits) {
    // Cyclohexene's ring bond reads (Z) unranked; an aromatic ring's bonds, which the perception finds
    // delocalised, are never E/Z.
    mkMolecule ring;
    std::vector<DrawnAtom> atoms;
    for (int k = 0; k < 6; ++k)
        atoms.push_back({6, std::cos(k * 1.0471975511965976), std::sin(k * 1.0471975511965976), 0});
    BuildDrawing(ring, atoms, {{0, 1, 2}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 0, 1}});
    EXPECT_EQ(DescriptorsOf(ring).bonds, (std::map<int, std::string>{{0, "Z"}}));
    ring.GetBond(2)->m_order = kmkOrderDouble;
    ring.GetBond(4)->m_order = kmkOrderDouble;
    EXPECT_TRUE(DescriptorsOf(ring).bonds.empty());

    // A ring under eight atoms holds its double bond cis: drawn in 2D, a seven-membered ring's bond, a
    // six-membered ring's bond with a substituent on it and one at a ring fusion are no E/Z units.
    auto polygon = [](int n, double start) {
        std::vector<DrawnAtom> atoms;
        for (int k = 0; k < n; ++k)
            atoms.push_back({6, std::cos(start + k * 6.283185307179586 / n),
                             std::sin(start + k * 6.283185307179586 / n), 0});
        return atoms;
    };
    auto ringBonds = [](int n) {
        std::vector<DrawnBond> bonds{{0, 1, 2}};
        for (int k = 1; k < n; ++k)
            bonds.push_back({k, (k + 1) % n, 1});
        return bonds;
    };
    mkMolecule cycloheptene, methylcyclohexene, octalin;
    BuildDrawing(cycloheptene, polygon(7, 0.3), ringBonds(7));
    std::vector<DrawnAtom> six = polygon(6, 0.0);
    six.push_back({6, 2.0, 0.0, 0});
    std::vector<DrawnBond> sixBonds = ringBonds(6);
    sixBonds.push_back({0, 6, 1});
    BuildDrawing(methylcyclohexene, six, sixBonds);
    // Two six-membered rings sharing the double bond's atoms 0 and 1.
    std::vector<DrawnAtom> fused = polygon(6, 0.5235987755982988);
    for (int k = 0; k < 4; ++k)
        fused.push_back({6, fused[k % 2].x + 1.7 * std::cos(k * 0.8), fused[k % 2].y + 1.7, 0});
    std::vector<DrawnBond> fusedBonds = ringBonds(6);
    for (const DrawnBond b : std::vector<DrawnBond>{{0, 6, 1}, {6, 7, 1}, {7, 8, 1}, {8, 9, 1}, {9, 1, 1}})
        fusedBonds.push_back(b);
    BuildDrawing(octalin, fused, fusedBonds);
    for (mkMolecule* mol : {&cycloheptene, &methylcyclohexene, &octalin})
        EXPECT_TRUE(DescriptorsOf(*mol).bonds.empty()) << mol->GetNA();
    // Eight ring atoms allow either configuration: the bond is ranked as in a chain.
    mkMolecule cyclooctene;
    BuildDrawing(cyclooctene, polygon(8, 0.2), ringBonds(8));
    EXPECT_EQ(DescriptorsOf(cyclooctene).bonds, (std::map<int, std::string>{{0, "Z"}}));

    // A molecule without double bonds has every bond code 1 from the start.
    mkMolecule chain;
    BuildDrawing(chain, {{6, 0, 0, 0}, {6, 1, 0, 0}, {8, 2, 0, 0}}, {{0, 1, 1}, {1, 2, 1}});
    cipDescriptorAnalysis analysis(&chain);
    for (int b = 0; b < 2; ++b)
        EXPECT_EQ(analysis.GetBondCode(b), kcipNone);
    EXPECT_EQ(analysis.GetAtomCode(-1), kcipNone);
    EXPECT_EQ(analysis.GetAtomDescriptorText(99), "");
    EXPECT_EQ(analysis.GetBondEnd1(-1), -1);
    EXPECT_EQ(analysis.GetLigandAtoms(0), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// The ranking digraph

class DigraphTest : public ::testing::Test {
protected:
    // The digraph of an atom, after the analysis has run.
    hierarchicalDigraph* DigraphOf(mkMolecule& mol, int atom) {
        analysis = std::make_unique<cipDescriptorAnalysis>(&mol);
        return analysis->GetDigraph(atom);
    }
    template <class Nodes> static std::vector<double> Values(const Nodes& nodes) {
        std::vector<double> v;
        for (const auto* n : nodes)
            v.push_back(n->m_value);
        return v;
    }
    std::unique_ptr<cipDescriptorAnalysis> analysis;
};

TEST_F(DigraphTest, BranchesSortLowestFirstAndSpheresListTheHighestFirst) {
    mkMolecule mol;
    DrawCentre(mol, {8, 17, 6}, 0); // C(H)(OH)(Cl)(CH3)
    hierarchicalDigraph* root = DigraphOf(mol, 0);
    std::vector<int> atoms;
    for (const auto* b : root->m_branches)
        atoms.push_back(b->m_atom);
    EXPECT_EQ(atoms, (std::vector<int>{-1, 3, 1, 2}));
    EXPECT_EQ(Values(root->Sphere(1)), (std::vector<double>{17, 8, 6, 1}));
    EXPECT_EQ(root->GetBranchAtoms(), (std::vector<int>{2, 1, 3, -1}));
    EXPECT_TRUE(root->HasDistinctBranches());
}

TEST_F(DigraphTest, MultipleBondsBecomeDuplicatesAndHypervalentOnesDoNot) {
    mkMolecule acetaldehyde; // C0 C1 =O2
    BuildDrawing(acetaldehyde, {{6, 0, 0, 0}, {6, 1, 0, 0}, {8, 2, 0, 0}}, {{0, 1, 1}, {1, 2, 2}});
    hierarchicalDigraph* c = DigraphOf(acetaldehyde, 1);
    hierarchicalDigraph* o = c->FindBranch(2);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Values(o->m_branches), (std::vector<double>{0, 0, 6}));
    EXPECT_EQ(o->m_branches.back()->GetDupDistance(), 1); // path length 2, minus one
    int duplicates = 0;
    for (const auto* b : c->m_branches)
        if (b->m_atom == 2 && b->IsLeaf()) ++duplicates;
    EXPECT_EQ(duplicates, 1);

    mkMolecule sulfoxide; // CH3-S(=O)-CH3: no duplicate oxygen, a phantom for the lone pair
    BuildDrawing(sulfoxide, {{16, 0, 0, 0}, {8, 0, 1, 0}, {6, -1, 0, 0}, {6, 1, 0, 0}},
                 {{0, 1, 2}, {0, 2, 1}, {0, 3, 1}});
    hierarchicalDigraph* s = DigraphOf(sulfoxide, 0);
    EXPECT_EQ(Values(s->m_branches), (std::vector<double>{0, 6, 6, 8}));
    EXPECT_TRUE(s->FindBranch(1)->m_branches.empty());
}

TEST_F(DigraphTest, DelocalisedRingsGetOneAveragedDuplicate) {
    mkMolecule benzene;
    std::vector<DrawnAtom> atoms;
    std::vector<DrawnBond> bonds;
    for (int k = 0; k < 6; ++k) {
        atoms.push_back({6, std::cos(k * 1.0471975511965976), std::sin(k * 1.0471975511965976), 0});
        bonds.push_back({k, (k + 1) % 6, k % 2 == 0 ? 2 : 1});
    }
    BuildDrawing(benzene, atoms, bonds);
    for (int b = 0; b < 6; ++b)
        benzene.GetBond(b)->BondFlags |= kmkBondMstDeloc;
    hierarchicalDigraph* root = DigraphOf(benzene, 0);
    for (const auto* ringAtom : root->m_branches) {
        if (ringAtom->m_atom < 0 || ringAtom->IsLeaf()) continue;
        int averaged = 0;
        for (const auto* b : ringAtom->m_branches)
            if (b->m_atom == -1 && b->m_value == 6.0) ++averaged;
        EXPECT_EQ(averaged, 1);
    }
}

TEST_F(DigraphTest, RingClosuresAndTheDepthLimit) {
    mkMolecule cyclopropane;
    BuildDrawing(cyclopropane, {{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 0.5, 0.8, 0}},
                 {{0, 1, 1}, {1, 2, 1}, {2, 0, 1}});
    hierarchicalDigraph* root = DigraphOf(cyclopropane, 0);
    // Back at the root after three atoms, within depth 3: an ordinary node with three phantoms.
    const hierarchicalDigraph* back = root->FindBranch(1)->FindBranch(2)->FindBranch(0);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsLeaf());
    EXPECT_EQ(back->GetDupDistance(), 0);
    EXPECT_EQ(Values(back->m_branches), (std::vector<double>{0, 0, 0}));

    mkMolecule chain; // a carbon chain longer than the first depth limit
    std::vector<DrawnAtom> atoms;
    std::vector<DrawnBond> bonds;
    for (int k = 0; k < 8; ++k) {
        atoms.push_back({6, static_cast<double>(k), 0, 0});
        if (k) bonds.push_back({k - 1, k, 1});
    }
    BuildDrawing(chain, atoms, bonds);
    analysis = std::make_unique<cipDescriptorAnalysis>(&chain);
    analysis->m_depthLimit = 3;
    hierarchicalDigraph::Path path;
    hierarchicalDigraph grown(analysis.get(), &chain, 0, path, 1, false, -1);
    const hierarchicalDigraph* n = &grown;
    for (int depth = 0; depth < 3; ++depth) {
        EXPECT_TRUE(n->m_truncated) << depth;
        n = n->FindBranch(depth + 1);
    }
    const hierarchicalDigraph* cut = n->FindBranch(4);
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->m_branches.empty());
    EXPECT_EQ(cut->m_parent, nullptr);
}

TEST_F(DigraphTest, IsotopesRankOnlyAtRuleLevelTwoAndComparisonsAreMemoised) {
    mkMolecule mol; // the centre with a CHD and a CH2 group
    BuildDrawing(
        mol,
        {{6, 0, 0, 0}, {6, 1, 0, 0}, {1, 2, 0, 0}, {6, -1, 0, 0}, {8, 0, 1, 0}, {6, -2, 0, 0}, {6, 2, 1, 0}},
        {{0, 1, 1}, {1, 2, 1}, {0, 3, 1}, {0, 4, 1}, {3, 5, 1}, {1, 6, 1}});
    mol.GetAtom(2)->m_mass = 2;
    analysis = std::make_unique<cipDescriptorAnalysis>(&mol);
    hierarchicalDigraph::Path path;
    hierarchicalDigraph chd(analysis.get(), &mol, 1, path, 1, false, -1);
    hierarchicalDigraph ch2(analysis.get(), &mol, 3, path, 1, false, -1);
    // At level 1 the deuterium is an ordinary node: duplicate distance 0 ranks it above an implicit hydrogen.
    EXPECT_EQ(chd.Compare(&ch2, 1), 1);
    EXPECT_EQ(ch2.Compare(&chd, 1), -1);
    chd.SetRuleLevel(2);
    ch2.SetRuleLevel(2);
    // The deuterium weighs its exact mass (2.0141018) against hydrogen's standard mass (1.00794).
    EXPECT_NEAR(chd.FindBranch(2)->m_value, 1.0100610, 1e-6);
    EXPECT_EQ(chd.Compare(&ch2, 2), 1);
    EXPECT_EQ(chd.Compare(&chd, 5), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The time limit

// A tick count that jumps past the analysis's limit (one second; four in the sanitizer build) at a chosen
// reading.
class JumpingTicks : public compat::clock::ManualSource {
public:
    explicit JumpingTicks(int jumpAt) : m_jumpAt(jumpAt) {}
    std::uint64_t SteadyMs() override {
        if (++m_readings == m_jumpAt) steadyMs += 60000;
        return steadyMs;
    }
    int m_readings = 0;

private:
    int m_jumpAt;
};

TEST(cipDescriptorTest, AnAnalysisOutOfTimeKeepsWhatItReachedAndTheNextIsComplete) {
    mkMolecule mol;
    moltable::Build(Named("D-glucose"), mol);
    const Descriptors complete = DescriptorsOf(mol);
    ASSERT_EQ(complete.atoms.size(), 4u);
    int readings = 0;
    {
        JumpingTicks count(-1);
        compat::clock::ScopedSource scope(count);
        cipDescriptorAnalysis analysis(&mol);
        readings = count.m_readings;
        EXPECT_FALSE(analysis.IsIncomplete());
        for (int a = 0; a < mol.GetNA(); ++a)
            EXPECT_FALSE(analysis.IsAtomUndecided(a)) << a;
    }
    ASSERT_GT(readings, 10);
    std::set<std::size_t> partialSizes;
    for (int jump = 2; jump < readings; jump += 3) {
        JumpingTicks ticks(jump);
        compat::clock::ScopedSource scope(ticks);
        mol.InvalidatePerception();
        cipDescriptorAnalysis analysis(&mol);
        EXPECT_TRUE(analysis.IsIncomplete()) << jump;
        std::size_t decided = 0;
        for (int a = 0; a < mol.GetNA(); ++a) {
            const std::string text = analysis.GetAtomDescriptorText(a);
            // A centre left without its label says it is undecided; a label reached is decided.
            if (text.empty() && complete.atoms.count(a)) EXPECT_TRUE(analysis.IsAtomUndecided(a)) << jump;
            if (text.empty()) continue;
            EXPECT_FALSE(analysis.IsAtomUndecided(a)) << jump;
            ++decided;
            // What was reached is right; what was not reads empty.
            EXPECT_EQ(text, "(" + complete.atoms.at(a) + ")") << jump;
        }
        partialSizes.insert(decided);
    }
    EXPECT_TRUE(partialSizes.count(0));
    EXPECT_GT(*partialSizes.rbegin(), 0u); // some runs stopped after deciding part of the centres
    // The guards and limits of a stopped analysis do not reach the next one.
    EXPECT_EQ(DescriptorsOf(mol).atoms, complete.atoms);
}

} // namespace
