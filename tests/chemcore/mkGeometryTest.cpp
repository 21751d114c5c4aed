// Geometry functions, angle and vector helpers, the seeded random sequence, the drawing defaults and the
// atom position setter.
#include "chemcore/perception/mkGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "chemcore/objects/mkCoordinateSource.h"
#include "chemcore/perception/mkAngleHelpers.h"
#include "chemcore/perception/mkDrawingDefaults.h"
#include "chemcore/perception/mkRandom.h"
#include "mkMoleculeTestSupport.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The 1e-12 tolerance is absolute for each component, which fits coordinates of a few units. It is
// also tight enough that a stray shift of 1e-11 fails, and the tests of ignored tiny moves depend
// on that.
void ExpectPoint(const Point3D& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
    EXPECT_NEAR(p.z, z, 1e-12);
}

TEST(mkGeometry, DirectionsTranslationAndRotationOfAtoms) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6}, {{0, 1, 1}});
    mol.SetAtomXYZ(0, Point3D(0, 0, 0));
    mol.SetAtomXYZ(1, Point3D(0, -1, 0));
    mol.SetAtomXYZ(2, Point3D(0, 0, 0));
    // Atom 1 lies straight below atom 0, and the answer is 1.5 pi rather than -pi/2. Atoms 0 and 2
    // coincide, so they have no direction, and the next check fixes the answer for them at 0.
    EXPECT_DOUBLE_EQ(DirectionAngle2D(mol, 0, 1), 1.5 * kPi);
    EXPECT_EQ(DirectionAngle2D(mol, 0, 2), 0.0);

    // A shift of 1e-11 per component is ignored and leaves atom 1 where it was, while the 2e-10
    // shift below is carried out. The cut-off therefore lies between those two sizes.
    mkTranslateAtoms(mol, Point3D(1e-11, -1e-11, 0), nullptr);
    ExpectPoint(mol.GetAtomXYZ(1), 0, -1, 0);
    const mkSet some = SetOf({1, 2}, 3);
    mkTranslateAtoms(mol, Point3D(0, 0, 2e-10), &some);
    EXPECT_EQ(mol.GetAtomXYZ(0).z, 0.0);
    EXPECT_EQ(mol.GetAtomXYZ(1).z, 2e-10);

    mol.SetAtomXYZ(2, Point3D(2, 1, 5));
    const mkSet third = SetOf({2}, 3);
    // Atom 2 is offset from the centre by (1, 0). A positive quarter turn is counterclockwise and
    // makes that (0, 1), so the atom lands on (1, 2). Its z of 5 is kept, although the centre has
    // z 0.
    mkRotateAtoms2D(mol, Point3D(1, 1, 0), kPi / 2, &third);
    ExpectPoint(mol.GetAtomXYZ(2), 1, 2, 5);
}

TEST(mkGeometry, DistancesReadThroughTheCoordinateSource) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 8}, {{0, 1, 2}});
    mol.SetAtomXYZ(1, Point3D(3, 4, 0));
    // With a null source the measures fall back to the atoms' own positions, here a 3-4-5
    // triangle.
    EXPECT_DOUBLE_EQ(mkBondLength(mol, 0, nullptr), 5.0);
    EXPECT_DOUBLE_EQ(mkAtomDistanceSquared(mol, 0, 1, nullptr), 25.0);

    // A source whose positions differ from the atoms': the measures take them, never the atoms'.
    class Doubled : public mkCoordinateSource_Mol {
    public:
        using mkCoordinateSource_Mol::mkCoordinateSource_Mol;
        // The base position is copied before it is doubled, so the molecule keeps its coordinates.
        // Each index has its own slot, which lets a caller hold the pointers for both atoms at
        // once without the second call overwriting the first.
        const Point3D* GetPoint(int index) override {
            points[index] = *mkCoordinateSource_Mol::GetPoint(index);
            points[index] *= 2.0;
            return &points[index];
        }
        Point3D points[2];
    } doubled(&mol);
    EXPECT_DOUBLE_EQ(mkBondLength(mol, 0, &doubled), 10.0);
    EXPECT_DOUBLE_EQ(mkAtomDistance(mol, 0, 1, &doubled), 10.0);
}

TEST(mkGeometry, PointsPlanesAndDirectionAngles) {
    Point3D tiny(1e-11, 0, 0);
    // A vector this short has no usable direction, so SetLength leaves it as it is instead of
    // scaling it up to 5.
    ExpectPoint(tiny.SetLength(5), 1e-11, 0, 0);
    Point3D v(0, 3, 4);
    // A negative length reverses the vector: (0, 3, 4) has length 5, so the factor is -10 / 5 =
    // -2.
    ExpectPoint(v.SetLength(-10), 0, -6, -8);

    const mkPlane xy{Point3D(0, 0, 0), Point3D(0, 0, 1)};
    ExpectPoint(mkProjectOntoPlane(Point3D(1, 2, 3), xy), 1, 2, 0);
    // The offset leads from the point to the plane: (1, 2, 3) + (0, 0, -3) gives the projection
    // (1, 2, 0).
    ExpectPoint(mkPlaneOffset(Point3D(1, 2, 3), xy), 0, 0, -3);
    const mkLine pair = mkProjectPairOntoPlane({Point3D(1, 1, 1), Point3D(0, 0, -2)}, xy);
    ExpectPoint(pair.p0, 1, 1, 0);
    ExpectPoint(pair.p1, 0, 0, 0);

    // Both angles start at -1, so the zeros expected below show that the function really wrote
    // them.
    double azimuth = -1, polar = -1;
    // On the z axis the azimuth is undefined and is set to 0. The polar angle is measured from +z,
    // so +x gives pi/2 further down.
    EXPECT_TRUE(mkDirectionAngles(Point3D(0, 0, 5), azimuth, polar));
    EXPECT_EQ(azimuth, 0.0);
    EXPECT_EQ(polar, 0.0);
    mkDirectionAngles(Point3D(1, 0, 0), azimuth, polar);
    EXPECT_EQ(azimuth, 0.0);
    EXPECT_DOUBLE_EQ(polar, kPi / 2);

    double dihedral = 0;
    EXPECT_TRUE(
        mkGetDihedralAngle(Point3D(1, 0, 0), Point3D(0, 0, 0), Point3D(0, 0, 1), Point3D(0, 1, 1), dihedral));
    // Only the size of the dihedral is checked, so this test leaves its sign convention open.
    EXPECT_NEAR(std::fabs(dihedral), kPi / 2, 1e-12);
}

TEST(mkGeometry, RotatingPointListsAboutACentre) {
    std::vector<Point3D> points = {{2, 1, 0}, {1, 1, 3}};
    const Point3D centre(1, 1, 0);
    const double quarter = kPi / 2;
    mkRotatePointsZ(points, &quarter, &centre);
    ExpectPoint(points[0], 1, 2, 0);
    ExpectPoint(points[1], 1, 1, 3);
    mkRotatePointsY(points, &quarter, nullptr); // +z turns towards +x
    ExpectPoint(points[1], 3, 1, -1);
    std::vector<Point3D> both = {{1, 0, 0}};
    // The order matters: about y first, (1, 0, 0) goes to (0, 0, -1), which the turn about z
    // leaves alone. The other order would end at (0, 1, 0).
    mkRotatePointsZY(both, &quarter, &quarter, nullptr); // first about y, then about z
    ExpectPoint(both[0], 0, 0, -1);
    // The first angle turns about x, carrying -z to +y.
    mkRotatePoints(quarter, 0, 0, nullptr, both);
    ExpectPoint(both[0], 0, 1, 0);
}

TEST(mkGeometry, AnglesBetweenAndBisectorsOfDirections) {
    struct Case {
        double p, q, angle;
        bool ccw;
    };
    for (const Case& c : std::vector<Case>{
             {0.1, 0.1 + kPi, kPi, false}, {6.0, 0.2, 0.2 + 2 * kPi - 6.0, true}, {1.0, 0.5, 0.5, false}}) {
        double angle = -1;
        // The flag starts as the opposite of the expected value, so a call that never writes it
        // fails. The same angle is checked both as return value and as output argument.
        bool ccw = !c.ccw;
        EXPECT_NEAR(mkAngleBetweenDirections(angle, c.p, c.q, &ccw), c.angle, 1e-12) << c.p;
        EXPECT_NEAR(angle, c.angle, 1e-12);
        EXPECT_EQ(ccw, c.ccw) << c.p;
    }
    double angle = 0;
    mkAngleBetweenDirections(angle, 1.0, 2.0, nullptr);
    EXPECT_DOUBLE_EQ(angle, 1.0);

    struct Bisect {
        double p, q;
        bool fullTurn;
        double expected;
    };
    // With fullTurn the sweep runs counterclockwise from p to q, whatever its size: from 0.2 to
    // 6.0 it is 5.8, giving 0.2 + 2.9 = 3.1. Without it the smaller angle is halved, so the order
    // of p and q makes no difference. Equal directions count as a whole turn only with fullTurn,
    // hence 0.5 + pi.
    for (const Bisect& b : std::vector<Bisect>{{0.5, 0.5, false, 0.5},
                                               {0.5, 0.5, true, 0.5 + kPi},
                                               {6.0, 0.2, false, 6.0 + (0.2 + 2 * kPi - 6.0) / 2},
                                               {6.0, 0.2, true, 6.0 + (0.2 + 2 * kPi - 6.0) / 2},
                                               {0.2, 6.0, false, 6.0 + (0.2 + 2 * kPi - 6.0) / 2},
                                               {0.2, 6.0, true, 3.1}})
        EXPECT_NEAR(mkBisectDirections(b.p, b.q, b.fullTurn), b.expected, 1e-12)
            << b.p << " " << b.q << " " << b.fullTurn;

    mkMolecule mol;
    BuildMolecule(mol, {6, 6}, {});
    mol.SetAtomXYZ(0, Point3D(1, 2, 3));
    mol.SetAtomXYZ(1, Point3D(4, 0, 3));
    const mkVector2D v2(*mol.GetAtom(0), *mol.GetAtom(1));
    const mkVector3D v3(*mol.GetAtom(0), *mol.GetAtom(1));
    EXPECT_EQ(v2.x, 3.0);
    EXPECT_EQ(v2.y, -2.0);
    EXPECT_EQ(v3.z, 0.0);
    const mkVector3D zero(*mol.GetAtom(0), *mol.GetAtom(0));
    EXPECT_EQ(zero.x + zero.y + zero.z, 0.0);
}

TEST(mkRandom, SequenceAndBounds) {
    // The fields are the seed and the two bounds. From seed 0 the first step leaves 2531011 as the
    // new seed, and the answer is that number shifted right by 16 bits, 38.
    mkRandom random{0, 0, 20};
    EXPECT_EQ(random.Next(), 38);
    EXPECT_EQ(random.m_seed, 2531011u);
    // Both bounds are inclusive, so 0 and 20 must each turn up. The fixed seed makes the 5000
    // draws the same on every run.
    bool sawHigh = false, sawLow = false;
    for (int i = 0; i < 5000; ++i) {
        const int r = random.Draw();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 20);
        sawHigh |= r == 20;
        sawLow |= r == 0;
    }
    EXPECT_TRUE(sawHigh && sawLow);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(random.NextInRange(5, 5), 5);
    // Two generators from one seed give one sequence.
    mkRandom a{99, -3, 3}, b{99, -3, 3};
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(a.Draw(), b.Draw());
}

TEST(mkDrawingDefaults, NewRecordHoldsTheDefaults) {
    mkDrawingDefaults defaults;
    EXPECT_EQ(defaults.m_elementColors.size(), 14u);
    EXPECT_EQ(defaults.m_elementColors.count(6), 0u);
    EXPECT_EQ(defaults.m_elementColors.at(3), 0x808000u);
    EXPECT_EQ(defaults.m_elementColors.at(53), 0x008000u);
    EXPECT_EQ(defaults.m_elementColors.at(8), 0x0000C8u);
    EXPECT_EQ(defaults.m_colors[6], 0xFF00FFu);
    EXPECT_EQ(defaults.m_size1, 12);
    EXPECT_EQ(defaults.m_size2, 36);
    EXPECT_EQ(defaults.m_factor, 1.5);
    defaults.m_elementColors[6] = 1;
    // The call rebuilds the element table instead of merging into it, so the entry just added for
    // element 6 is gone afterwards.
    defaults.SetElementColors();
    EXPECT_EQ(defaults.m_elementColors.count(6), 0u);
}

TEST(mkMoleculePosition, SetAtomXYZStoresAndAnswersTheStoredPosition) {
    mkMolecule mol;
    BuildMolecule(mol, {6}, {});
    Point3D* stored = mol.SetAtomXYZ(0, Point3D(1, 2, 3));
    EXPECT_EQ(stored, &mol.AtomXYZ(0));
    ExpectPoint(*stored, 1, 2, 3);
    mkCoordinateSource_Mol source(&mol);
    // Writing through the source changes the molecule itself, not a copy held by the source.
    source.SetPoint(0, Point3D(4, 5, 6));
    ExpectPoint(mol.GetAtomXYZ(0), 4, 5, 6);
}

} // namespace
