// Stereo from projection drawings: Fischer crosses, Haworth rings and chairs give the configurations the
// same molecule shows with wedges and in 3D; their mirror images give the mirror configurations; drawings
// that only look alike (a flat ring, an aromatic ring, a regular hexagon) are not read as projections.
#include <gtest/gtest.h>

#include <cmath>

#include "StereoTestSupport.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "tests/support/MoleculeTable.h"

namespace {

const std::vector<moltable::Molecule>& Tables(const char* file) {
    static std::map<std::string, std::vector<moltable::Molecule>> loaded;
    auto it = loaded.find(file);
    if (it == loaded.end()) it = loaded.emplace(file, moltable::LoadFile(moltable::DataFile(file))).first;
    return it->second;
}

std::map<int, std::string> FixtureDescriptors(const std::string& name) {
    for (const auto& t : Tables("stereo.tsv"))
        if (t.name == name) {
            mkMolecule mol;
            moltable::Build(t, mol);
            return DescriptorsOf(mol).atoms;
        }
    throw std::runtime_error("no fixture molecule " + name);
}

std::map<int, std::string> Mirrored(std::map<int, std::string> labels) {
    for (auto& [a, l] : labels)
        l = l == "R" ? "S" : l == "S" ? "R" : l;
    return labels;
}

void Reflect(mkMolecule& mol) {
    for (int a = 0; a < mol.GetNA(); ++a)
        mol.GetAtom(a)->XYZ().x = -mol.GetAtom(a)->XYZ().x;
}

int SourceOf(mkMolecule& mol, int atom) {
    mol.InvalidatePerception();
    return mol.GetGraphicalStereo()->GetAtomSource(atom);
}

// D-glyceraldehyde as a Fischer cross, numbered as the fixture's SMILES O=C[C@H](O)CO: the aldehyde up, the
// CH2OH down, the hydroxyl right, the hydrogen (implicit) left.
void DrawFischerGlyceraldehyde(mkMolecule& mol, int upWedge = 0, int rightWedge = 0) {
    BuildDrawing(mol, {{8, 1, 1, 0}, {6, 0, 1, 0}, {6, 0, 0, 0}, {8, 1, 0, 0}, {6, 0, -1, 0}, {8, 1, -1, 0}},
                 {{0, 1, 2}, {2, 1, 1, upWedge}, {2, 3, 1, rightWedge}, {2, 4, 1}, {4, 5, 1}});
}

// alpha-D-glucopyranose as a Haworth ring, numbered as OC[C@H]1O[C@H](O)[C@H](O)[C@@H](O)[C@@H]1O: the
// ring oxygen at the back right, C1 on the right, the front edge C2-C3 at the bottom.
void DrawHaworthGlucose(mkMolecule& mol) {
    BuildDrawing(mol,
                 {{8, -0.25, 1.9, 0},
                  {6, -0.75, 1.45, 0},
                  {6, -0.75, 0.45, 0},
                  {8, 0.75, 0.45, 0},
                  {6, 1.5, 0, 0},
                  {8, 1.5, -1.0, 0},
                  {6, 0.75, -0.6, 0},
                  {8, 0.75, -1.6, 0},
                  {6, -0.75, -0.6, 0},
                  {8, -0.75, 0.0, 0},
                  {6, -1.5, 0, 0},
                  {8, -1.5, -1.0, 0}},
                 {{0, 1, 1},
                  {1, 2, 1},
                  {2, 3, 1},
                  {3, 4, 1},
                  {4, 5, 1},
                  {4, 6, 1},
                  {6, 7, 1},
                  {6, 8, 1},
                  {8, 9, 1},
                  {8, 10, 1},
                  {10, 11, 1},
                  {10, 2, 1}});
}

// trans-2-methylcyclohexan-1-ol as a chair with both groups equatorial, numbered as C[C@@H]1CCCC[C@H]1O.
void DrawChairMethylcyclohexanol(mkMolecule& mol) {
    BuildDrawing(mol,
                 {{6, 1.94, 1.392, 0},
                  {6, 1.44, 0.526, 0},
                  {6, 0.5, 0.866, 0},
                  {6, 0, 0, 0},
                  {6, 0.94, 0.34, 0},
                  {6, 1.88, 0, 0},
                  {6, 2.38, 0.866, 0},
                  {8, 3.32, 0.526, 0}},
                 {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 1}, {6, 1, 1}, {6, 7, 1}});
}

TEST(ProjectionTest, ProjectionsWedgesAndCoordinatesAgreeAndMirrorsInvert) {
    const struct {
        const char* molecule;
        void (*draw)(mkMolecule&);
        int source;
        std::map<int, std::string> expected;
    } cases[] = {
        {"D-glyceraldehyde",
         [](mkMolecule& m) { DrawFischerGlyceraldehyde(m); },
         kmkSourceFischer,
         {{2, "R"}}},
        {"alpha-D-glucopyranose",
         DrawHaworthGlucose,
         kmkSourceHaworth,
         {{2, "R"}, {4, "S"}, {6, "R"}, {8, "S"}, {10, "S"}}},
        {"trans-2-methylcyclohexanol", DrawChairMethylcyclohexanol, kmkSourceChair, {{1, "R"}, {6, "R"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixtureDescriptors(c.molecule), c.expected) << c.molecule << " from wedges";
        EXPECT_EQ(FixtureDescriptors(std::string(c.molecule) + " 3D"), c.expected) << c.molecule << " in 3D";
        mkMolecule drawing;
        c.draw(drawing);
        EXPECT_EQ(SourceOf(drawing, c.expected.begin()->first), c.source) << c.molecule;
        EXPECT_EQ(DescriptorsOf(drawing).atoms, c.expected) << c.molecule << " as a projection";
        Reflect(drawing);
        EXPECT_EQ(DescriptorsOf(drawing).atoms, Mirrored(c.expected)) << c.molecule << " mirrored";
    }
}

TEST(ProjectionTest, FischerCrossMarks) {
    const struct {
        int up, right;
        int source;
        const char* expected;
        bool ambiguous;
    } cases[] = {
        {0, 0, kmkSourceFischer, "R", false},
        {kmkGStereoDown, kmkGStereoUp, kmkSourceFischer, "R", false}, // marks that agree with the cross
        {kmkGStereoUp, kmkGStereoUp, kmkSourceFischer, "R", true},    // a vertical bond towards the viewer
        {kmkGStereoUp, kmkGStereoDown, kmkSourceFischer, "S", false}, // both marks say the opposite
    };
    for (const auto& c : cases) {
        mkMolecule mol;
        DrawFischerGlyceraldehyde(mol, c.up, c.right);
        mkGraphicalStereo* g = mol.GetGraphicalStereo();
        EXPECT_EQ(g->GetAtomSource(2), c.source);
        EXPECT_EQ(g->m_bsAmbiguousAtoms.IsMember(2), c.ambiguous) << c.up << " " << c.right;
        const auto d = DescriptorsOf(mol).atoms;
        EXPECT_EQ(d.count(2) ? d.at(2) : "", c.expected) << c.up << " " << c.right;
    }
}

TEST(ProjectionTest, ChairsOfBothHandsWithImplicitAndExplicitHydrogens) {
    int cases = 0;
    for (const auto& table : Tables("chairs.tsv")) {
        const auto expected = table.Labels("cip_atoms");
        mkMolecule mol;
        moltable::Build(table, mol);
        EXPECT_EQ(SourceOf(mol, 0), kmkSourceChair) << table.name;
        EXPECT_EQ(DescriptorsOf(mol).atoms, expected) << table.name;
        Reflect(mol);
        EXPECT_EQ(DescriptorsOf(mol).atoms, Mirrored(expected)) << table.name << " mirrored";
        ++cases;
    }
    EXPECT_EQ(cases, 12);
}

TEST(ProjectionTest, LookAlikesAreNotProjections) {
    // A flat pyranose ring with a vertical ring bond is no Haworth ring.
    mkMolecule flat;
    DrawHaworthGlucose(flat);
    flat.GetAtom(3)->XYZ().x = 1.5; // O5 straight above C1
    EXPECT_NE(SourceOf(flat, 4), kmkSourceHaworth);

    // The same ring drawn aromatic (every ring bond of the delocalised order) is read neither way.
    mkMolecule aromatic;
    DrawHaworthGlucose(aromatic);
    for (int b : {2, 3, 5, 7, 9, 11})
        aromatic.GetBond(b)->m_order = kmkOrderDeloc;
    aromatic.InvalidatePerception();
    EXPECT_NE(SourceOf(aromatic, 4), kmkSourceHaworth);

    // A regular hexagon has no concave corner: no chair.
    mkMolecule hexagon;
    std::vector<DrawnAtom> atoms;
    std::vector<DrawnBond> bonds;
    for (int k = 0; k < 6; ++k) {
        atoms.push_back({6, std::cos(k * 1.0471975511965976), std::sin(k * 1.0471975511965976), 0});
        bonds.push_back({k, (k + 1) % 6, 1});
    }
    atoms.push_back({8, 2.0, 0, 0});
    atoms.push_back({9, -0.5 * 2, 0.866 * 2, 0});
    bonds.push_back({0, 6, 1});
    bonds.push_back({2, 7, 1});
    BuildDrawing(hexagon, atoms, bonds);
    EXPECT_NE(SourceOf(hexagon, 0), kmkSourceChair);

    // Coordinates in 3D are never read as projections.
    mkMolecule lifted;
    DrawFischerGlyceraldehyde(lifted);
    lifted.GetAtom(0)->XYZ().z = 0.5;
    EXPECT_NE(SourceOf(lifted, 2), kmkSourceFischer);
}

} // namespace
