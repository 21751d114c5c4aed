// Perception of single stereo elements: which atoms are tetrahedral centres, their parity from wedges and
// hashes and from 3D coordinates, axial cumulenes and biaryls, and double bonds from the drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "StereoTestSupport.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereoModels.h"

namespace {

long WarningOf(const mkStereo_Base& model) {
    // Zero stands for no warning, so cases can compare codes without testing the pointer.
    return model.GetWarning() ? model.GetWarning()->m_code : 0;
}

TEST(PerceptionTest, WhichAtomsAreTetrahedralCentres) {
    // Parity 0 means the atom is not a centre and 3 means it is one whose configuration is
    // undetermined. With no marks and flat coordinates, none of these cases can reach 1 or 2. The
    // incapable flag is separate: two equal hydrogens leave the parity at 3 and only set the flag.
    const struct {
        const char* what;
        std::vector<DrawnAtom> atoms;
        std::vector<DrawnBond> bonds;
        int parity;
        bool incapable;
    } cases[] = {
        {"four different neighbours, no marks",
         {{6, 0, 0, 0}, {9, 0, 1, 0}, {17, -1, 0, 0}, {35, 1, 0, 0}, {8, 0, -1, 0}},
         {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}},
         3,
         false},
        {"two neighbours", {{6, 0, 0, 0}, {9, 0, 1, 0}, {17, -1, 0, 0}}, {{0, 1, 1}, {0, 2, 1}}, 0, false},
        {"two explicit hydrogens",
         {{6, 0, 0, 0}, {1, 0, 1, 0}, {1, -1, 0, 0}, {35, 1, 0, 0}, {8, 0, -1, 0}},
         {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}},
         3,
         true},
        {"a trivalent nitrogen outside a ring",
         {{7, 0, 0, 0}, {6, 0, 1, 0}, {6, -1, 0, 0}, {17, 1, 0, 0}},
         {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}},
         0,
         false},
        {"a trivalent phosphorus",
         {{15, 0, 0, 0}, {6, 0, 1, 0}, {6, -1, 0, 0}, {17, 1, 0, 0}},
         {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}},
         3,
         false},
        {"a sulfonium",
         {{16, 0, 0, 0, 1}, {6, 0, 1, 0}, {6, -1, 0, 0}, {17, 1, 0, 0}},
         {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}},
         3,
         false},
        {"a sulfoxide",
         {{16, 0, 0, 0}, {8, 0, 1, 0}, {6, -1, 0, 0}, {6, 1, 0, 0}},
         {{0, 1, 2}, {0, 2, 1}, {0, 3, 1}},
         3,
         false},
        {"a carbon with a double bond",
         {{6, 0, 0, 0}, {8, 0, 1, 0}, {6, -1, 0, 0}, {6, 1, 0, 0}},
         {{0, 1, 2}, {0, 2, 1}, {0, 3, 1}},
         0,
         false},
    };
    for (const auto& c : cases) {
        mkMolecule mol;
        BuildDrawing(mol, c.atoms, c.bonds);
        // Atom 0 is the candidate centre in every case, so a new row has to list it first.
        mkStereo_sp3 model(&mol, 0, mol.GetRingInfo());
        EXPECT_EQ(model.parity, c.parity) << c.what;
        EXPECT_EQ(model.incapable, c.incapable) << c.what;
        EXPECT_EQ(WarningOf(model), 0) << c.what;
    }
    mkMolecule deuterium; // one of the two hydrogens a deuterium: the hydrogens differ
    // Index 2 must remain the row with two explicit hydrogens; inserting a row before it would
    // make this check test another molecule.
    BuildDrawing(deuterium, cases[2].atoms, cases[2].bonds);
    // A mass of 2 on one hydrogen makes the two ligands different, so the centre is no longer
    // incapable.
    deuterium.GetAtom(1)->m_mass = 2;
    EXPECT_FALSE(mkStereo_sp3(&deuterium, 0, nullptr).incapable);
}

TEST(PerceptionTest, ABridgeheadNitrogenIsACentre) {
    mkMolecule quinuclidine; // N0 bridging C1..C7 through three two-carbon bridges to C7
    BuildDrawing(
        quinuclidine,
        {{7, 0, 0, 0},
         {6, 1, 0.6, 0},
         {6, 2, 0.6, 0},
         {6, 1, -0.6, 0},
         {6, 2, -0.6, 0},
         {6, 1, 0, 0.3},
         {6, 2, 0, 0.3},
         {6, 3, 0, 0}},
        {{0, 1, 1}, {1, 2, 1}, {2, 7, 1}, {0, 3, 1}, {3, 4, 1}, {4, 7, 1}, {0, 5, 1}, {5, 6, 1}, {6, 7, 1}});
    mkRingInfo* rings = quinuclidine.GetRingInfo();
    // Stops here if ring perception misses the bridgehead, because the parity below depends on it.
    ASSERT_TRUE(rings->m_bridgeheadAtoms.IsMember(0));
    EXPECT_EQ(mkStereo_sp3(&quinuclidine, 0, rings).parity, 3);
    // Without ring information the bridgehead cannot be recognised, and the nitrogen is treated
    // like any other trivalent one, giving 0.
    EXPECT_EQ(mkStereo_sp3(&quinuclidine, 0, nullptr).parity, 0);
}

// A centre at the origin with ligands at the given angles (degrees); the first gets the mark.
void DrawFan(mkMolecule& mol, std::vector<double> degrees, int mark,
             std::vector<int> elements = {9, 17, 35, 8}) {
    // The centre is atom 0, so the ligand at angle index k becomes atom k + 1. There must be at
    // least as many elements as angles; the default list covers four.
    std::vector<DrawnAtom> atoms{{6, 0, 0, 0}};
    std::vector<DrawnBond> bonds;
    for (std::size_t k = 0; k < degrees.size(); ++k) {
        const double r = degrees[k] * 0.017453292519943295;
        atoms.push_back({elements[k], std::cos(r), std::sin(r), 0});
        // Each bond starts at the centre. Only the first carries the mark, and the others get 0,
        // meaning unmarked.
        bonds.push_back({0, static_cast<int>(k) + 1, 1, k == 0 ? mark : 0});
    }
    BuildDrawing(mol, atoms, bonds);
}

TEST(PerceptionTest, ParityFromWedgesAndHashes) {
    // Angles grow anticlockwise, so 90, 330, 210 runs clockwise. The fan 90, 30, 150 has the same
    // cyclic order as the Y, but its bonds all lie within 120 degrees with the marked one between
    // the others, and the parity turns from 1 to 2. The cross is still read as 1, with the
    // ambiguous flag raised beside it, while an Either mark gives 3 without that flag.
    const struct {
        const char* what;
        std::vector<double> degrees;
        int mark;
        int parity;
        bool ambiguous;
    } cases[] = {
        {"Y with the first up, the others clockwise after it", {90, 330, 210}, kmkGStereoUp, 1, false},
        {"the same hashed", {90, 330, 210}, kmkGStereoDown, 2, false},
        {"a fan with the marked bond in the middle", {90, 30, 150}, kmkGStereoUp, 2, false},
        {"a right-angled cross, the others clockwise", {90, 0, 270, 180}, kmkGStereoUp, 1, true},
        {"an Either mark", {90, 330, 210}, kmkGStereoEither, 3, false},
    };
    for (const auto& c : cases) {
        mkMolecule mol;
        DrawFan(mol, c.degrees, c.mark);
        mkStereo_sp3 model(&mol, 0, mol.GetRingInfo());
        EXPECT_EQ(model.parity, c.parity) << c.what;
        EXPECT_EQ(model.ambiguous, c.ambiguous) << c.what;
    }
}

// A tetrahedron around the origin: ligand 0 up (+z), ligands 1, 2, 3 below, clockwise seen from above.
void DrawTetrahedron(mkMolecule& mol, bool withFourth) {
    // Fluorine sits straight above the centre and is always atom 1, so the ligands below are
    // judged from its side.
    std::vector<DrawnAtom> atoms{{6, 0, 0, 0}, {9, 0, 0, 1}};
    const double a[3] = {90, 330, 210};
    const int elements[3] = {17, 35, 8};
    // Without the fourth ligand the position at 210 degrees stays empty, and the centre has three
    // neighbours.
    for (int k = 0; k < (withFourth ? 3 : 2); ++k) {
        const double r = a[k] * 0.017453292519943295;
        // 0.943 squared plus 0.333 squared is about 1, so the lower ligands are as far from the
        // centre as the upper one.
        atoms.push_back({elements[k], 0.943 * std::cos(r), 0.943 * std::sin(r), -0.333});
    }
    std::vector<DrawnBond> bonds;
    // The bonds carry no marks, so a determined parity can come only from the coordinates.
    for (int k = 1; k < static_cast<int>(atoms.size()); ++k)
        bonds.push_back({0, k, 1});
    BuildDrawing(mol, atoms, bonds);
}

TEST(PerceptionTest, ParityFromCoordinatesInSpace) {
    mkMolecule mol;
    DrawTetrahedron(mol, true);
    mkStereo_sp3 model(&mol, 0, mol.GetRingInfo());
    EXPECT_EQ(model.parity, 1);
    EXPECT_TRUE(model.perceivedIn3D);
    // The coordinates give 1 while the caller expects 2. The call still reports success, but the
    // conflict replaces the parity with 3 and leaves a warning.
    EXPECT_TRUE(model.PerceiveFrom3D(2));
    EXPECT_EQ(model.parity, 3); // the expected parity disagreed
    EXPECT_EQ(WarningOf(model), kmkErrStereoConflicting);

    mkMolecule three; // an implicit hydrogen: its direction is opposite the three others
    DrawTetrahedron(three, false);
    // The three vectors add up to about (0.82, 0.47, 0.33). The opposite direction is the empty
    // place at 210 degrees below the plane, so the result matches the full tetrahedron.
    EXPECT_EQ(mkStereo_sp3(&three, 0, nullptr).parity, 1);

    mkMolecule planar; // three ligands at 120 degrees in one plane with the centre
    // Atom 4 is not bonded to anything; it only gives the molecule one non-zero z. The centre and
    // its three ligands stay at z = 0, so no side can be told and the parity is 3.
    BuildDrawing(planar,
                 {{6, 0, 0, 0}, {9, 1, 0, 0}, {17, -0.5, 0.866, 0}, {35, -0.5, -0.866, 0}, {8, 5, 5, 1}},
                 {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}});
    mkStereo_sp3 flat(&planar, 0, nullptr);
    EXPECT_EQ(flat.parity, 3);
    EXPECT_FALSE(flat.perceivedIn3D);
}

TEST(PerceptionTest, Allenes) {
    mkMolecule buta12diene; // CH2=C=CH-CH3: a CH2 end has a single neighbour
    BuildDrawing(buta12diene, {{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 2, 0, 0}, {6, 3, 0.5, 0}},
                 {{0, 1, 2}, {1, 2, 2}, {2, 3, 1}});
    // The CH2 end has no drawn ligand beside the chain, so the system is no stereo element and
    // gives 0.
    EXPECT_EQ(mkStereo_Tet_Cumulenyl(&buta12diene, SetOfBonds({0, 1}), nullptr).parity, 0);

    mkMolecule explicitH; // H2C=C=CH-CH3 with both hydrogens of the CH2 end drawn
    BuildDrawing(
        explicitH,
        {{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 2, 0, 0}, {6, 3, 0.5, 0}, {1, -0.5, 0.8, 0}, {1, -0.5, -0.8, 0}},
        {{0, 1, 2}, {1, 2, 2}, {2, 3, 1}, {0, 4, 1}, {0, 5, 1}});
    // With both hydrogens drawn the end has its ligands, so the parity rises from 0 to 3, but they
    // are equal and the system is marked incapable. Bonds 0 and 1 meet at atom 1, the centre.
    mkStereo_Tet_Cumulenyl allene(&explicitH, SetOfBonds({0, 1}), nullptr);
    EXPECT_EQ(allene.parity, 3);
    EXPECT_TRUE(allene.incapable);
    EXPECT_EQ(allene.centre, 1);
}

TEST(PerceptionTest, PlanarAllenesInSpaceHaveNoSense) {
    // C0=C1=C2 along x with one fluorine on each end, both in the xz plane: opposite or on one side.
    for (const double other : {-0.8, 0.8}) {
        mkMolecule mol;
        BuildDrawing(mol, {{6, 1, 0, 0}, {6, 0, 0, 0}, {6, -1, 0, 0}, {9, 1.5, 0, 0.8}, {9, -1.5, 0, other}},
                     {{0, 1, 2}, {1, 2, 2}, {0, 3, 1}, {2, 4, 1}});
        mkStereo_Tet_Cumulenyl allene(&mol, SetOfBonds({0, 1}), nullptr);
        // Ligand planes that coincide give no handedness, whether the fluorines point the same way
        // or opposite ways, so both cases yield 3 and a planar warning.
        EXPECT_EQ(allene.parity, 3) << other;
        EXPECT_EQ(WarningOf(allene), kmkErrStereoPlanar) << other;
        // Moves the second fluorine from the xz plane into the xy plane, so the two ends stand at
        // right angles. A new model is needed because the first was computed from the old
        // position.
        mol.GetAtom(4)->XYZ() = Point3D(-1.5, 0.8, 0); // turned a quarter about the axis
        mkStereo_Tet_Cumulenyl turned(&mol, SetOfBonds({0, 1}), nullptr);
        // Only a determined parity is required here; either handedness is accepted.
        EXPECT_TRUE(turned.parity == 1 || turned.parity == 2) << other;
    }
}

TEST(PerceptionTest, HinderedBiarylsInSpace) {
    // Two benzene rings joined by a single bond along x; the second turned about the axis.
    auto draw = [](mkMolecule& mol, double degrees) {
        // The second ring is turned about the x axis: a height h in y becomes h * c in y and h * s
        // in z. The extra 0.01 on the oxygen leaves one non-zero z even at 0 degrees.
        const double t = degrees * 0.017453292519943295, c = std::cos(t), s = std::sin(t);
        BuildDrawing(mol,
                     {{6, 0, 0, 0},
                      {6, -0.7, 1.212, 0},
                      {6, -2.1, 1.212, 0},
                      {6, -2.8, 0, 0},
                      {6, -2.1, -1.212, 0},
                      {6, -0.7, -1.212, 0},
                      {6, 1.5, 0, 0},
                      {6, 2.2, 1.212 * c, 1.212 * s},
                      {6, 3.6, 1.212 * c, 1.212 * s},
                      {6, 4.3, 0, 0},
                      {6, 3.6, -1.212 * c, -1.212 * s},
                      {6, 2.2, -1.212 * c, -1.212 * s},
                      {17, -0.7, 2.9, 0},
                      {35, -0.7, -2.9, 0},
                      {8, 2.2, 2.9 * c, 2.9 * s + 0.01}},
                     {{0, 1, 2},
                      {1, 2, 1},
                      {2, 3, 2},
                      {3, 4, 1},
                      {4, 5, 2},
                      {5, 0, 1},
                      {6, 7, 2},
                      {7, 8, 1},
                      {8, 9, 2},
                      {9, 10, 1},
                      {10, 11, 2},
                      {11, 6, 1},
                      {0, 6, 1},
                      {1, 12, 1},
                      {5, 13, 1},
                      {7, 14, 1}});
        // Bonds 0 to 11 are the two rings and bond 12 is the axis. The flags are set before the
        // graphical stereo is first requested, so its perception sees both rings as delocalised.
        for (int b = 0; b < 12; ++b)
            mol.GetBond(b)->BondFlags |= kmkBondMstDeloc;
    };
    int parities[2] = {};
    for (const double degrees : {60.0, -60.0, 0.0}) {
        mkMolecule mol;
        draw(mol, degrees);
        mkGraphicalStereo* g = mol.GetGraphicalStereo();
        // The later checks rely on the axis having been found. Both atoms of the axis then carry
        // the biaryl source.
        ASSERT_TRUE(g->m_bsAxisBonds.IsMember(12)) << degrees;
        EXPECT_EQ(g->GetAtomSource(0), kmkSourceHinderedBiaryl);
        EXPECT_EQ(g->GetAtomSource(6), kmkSourceHinderedBiaryl);
        if (degrees == 0.0) {
            EXPECT_EQ(g->m_atoms.GetValue(0), 3); // coplanar rings
            // The parity is read from the perceived values; the reason for the 3 is read from a
            // model built directly for atom 0 and axis bond 12.
            mkStereo_Tet_HinderedBiaryl model(&mol, 0, 12, g, mol.GetRingInfo());
            EXPECT_EQ(WarningOf(model), kmkErrStereoPlanar);
        } else {
            // Slot 0 takes the turn by +60 degrees and slot 1 the turn by -60; the coplanar case
            // is left out.
            parities[degrees > 0 ? 0 : 1] = g->m_atoms.GetValue(0);
        }
    }
    EXPECT_EQ(parities[0] + parities[1], 3); // 1 and 2: opposite turns, opposite parities
    // Two ortho substituents are not enough to hinder the axis.
    mkMolecule loose;
    draw(loose, 60);
    // Turning the oxygen into a hydrogen leaves only chlorine and bromine, both on the first ring.
    // It has to happen before the graphical stereo is requested.
    loose.GetAtom(14)->m_type = 1;
    EXPECT_FALSE(loose.GetGraphicalStereo()->m_bsAxisBonds.IsMember(12));
}

TEST(PerceptionTest, DoubleBondsFromTheDrawing) {
    // Parity 2 is trans, 1 is cis, 0 is no stereo bond and 3 is undetermined. In the last row atom
    // 2 lies on the bond line while atoms 3 and 4 both have y = 0.8. Atom 2 is taken to lie
    // opposite atom 3, which puts it across from atom 4 and gives 2. Two substituents only 0.0001
    // apart cannot be placed on different sides, so that row is ambiguous.
    const struct {
        const char* what;
        std::vector<DrawnAtom> atoms;
        std::vector<DrawnBond> bonds;
        int parity;
        bool ambiguous, collinear;
    } cases[] = {
        {"trans but-2-ene",
         {{6, 0, 0, 0}, {6, 1, 0.5, 0}, {6, 2, 0, 0}, {6, 3, 0.5, 0}},
         {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}},
         2,
         false,
         false},
        {"cis but-2-ene",
         {{6, 0, 0, 0}, {6, 1, 0.5, 0}, {6, 2, 0, 0}, {6, 2.5, -0.8, 0}},
         {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}},
         1,
         false,
         false},
        {"a terminal CH2",
         {{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 2, 0.5, 0}},
         {{0, 1, 2}, {1, 2, 1}},
         0,
         false,
         false},
        {"two substituents on top of each other",
         {{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 1.5, 0.8, 0}, {8, 1.5, 0.8001, 0}, {6, -0.5, 0.8, 0}},
         {{0, 1, 2}, {1, 2, 1}, {1, 3, 1}, {0, 4, 1}},
         3,
         true,
         false},
        {"a substituent along the bond line and a second one",
         {{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 2, 0, 0}, {8, 1.5, 0.8, 0}, {6, -0.5, 0.8, 0}},
         {{0, 1, 2}, {1, 2, 1}, {1, 3, 1}, {0, 4, 1}},
         2,
         false,
         true}, // the collinear one lies opposite the other
    };
    for (const auto& c : cases) {
        mkMolecule mol;
        BuildDrawing(mol, c.atoms, c.bonds);
        // The double bond is either bond 0 or bond 1, so a new row must keep it in one of these
        // places.
        const int bond = mol.GetBond(0)->m_order == 2 ? 0 : 1;
        mkStereo_sp2 model(&mol, bond, mol.GetRingInfo());
        EXPECT_EQ(model.parity, c.parity) << c.what;
        EXPECT_EQ(model.ambiguous, c.ambiguous) << c.what;
        EXPECT_EQ(model.collinearSubstituent, c.collinear) << c.what;
    }
    mkMolecule wavy; // an Either mark to a substituent with three neighbours
    BuildDrawing(wavy,
                 {{6, 0, 0, 0}, {6, 1, 0.5, 0}, {6, 2, 0, 0}, {6, 3, 0.5, 0}, {6, 3, 1.5, 0}, {6, 4, 0, 0}},
                 {{0, 1, 1}, {1, 2, 2}, {2, 3, 1, kmkGStereoEither}, {3, 4, 1}, {3, 5, 1}});
    // The coordinates alone would read as trans, but the Either mark on bond 2 overrides them and
    // leaves the bond undetermined.
    EXPECT_EQ(mkStereo_sp2(&wavy, 1, nullptr).parity, 3);
}

TEST(PerceptionTest, AButatrieneIsReadAtItsMiddleBond) {
    mkMolecule mol; // C0 C1=C2=C3=C4 C5, trans
    BuildDrawing(mol,
                 {{6, 0, 0.5, 0}, {6, 1, 0, 0}, {6, 2, 0, 0}, {6, 3, 0, 0}, {6, 4, 0, 0}, {6, 5, -0.5, 0}},
                 {{0, 1, 1}, {1, 2, 2}, {2, 3, 2}, {3, 4, 2}, {4, 5, 1}});
    // Three cumulated double bonds have a bond in the middle, not an atom, so centre is bond 2
    // here, whereas for an allene it is an atom number.
    mkStereo_Planar_Cumulenyl model(&mol, SetOfBonds({1, 2, 3}));
    EXPECT_EQ(model.centre, 2);
    EXPECT_EQ(model.endAtoms[0], 1);
    EXPECT_EQ(model.ligands[0], 0);
    // Slot 0 starts the ligands of one end and slot 2 those of the other. Atom 0 lies above the
    // chain and atom 5 below it, so the parity is 2, trans.
    EXPECT_EQ(model.ligands[2], 5);
    EXPECT_EQ(model.parity, 2);
    mkGraphicalStereo* g = mol.GetGraphicalStereo();
    EXPECT_EQ(g->m_bonds.GetSource(2), kmkSourceCumulene);
    // Perception of the whole molecule stores the result at the middle bond, with the cumulene
    // source and the same parity as the model built directly.
    EXPECT_EQ(g->m_bonds.GetValue(2), 2);
}

} // namespace
