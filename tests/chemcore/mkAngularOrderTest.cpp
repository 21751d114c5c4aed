// The angular order of a centre's ligands and the stereo utilities: sorting and its parity, rotation,
// gaps, new directions in the widest gap, angle arithmetic, permutation parity and the element and mark
// tests of double-bond ends.
#include "chemcore/molutil/mkAngularOrder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "StereoTestSupport.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkRingTransit.h"
#include "chemcore/stereo/mkStereoUtil.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

mkAngularOrder OrderOf(std::initializer_list<double> degrees) {
    mkAngularOrder order;
    int ligand = 0;
    for (double d : degrees)
        order.AddAngle(ligand++, d * kDeg);
    order.Sort(-1, mkAngularOrder::kClockwise);
    return order;
}

std::vector<int> Ligands(const mkAngularOrder& order) {
    std::vector<int> v;
    for (int i = 0; i < order.GetCount(); ++i)
        v.push_back(order.GetLigand(i));
    return v;
}

TEST(mkAngularOrderTest, SortingClockwiseAndRotatingKeepTheParityOfTheMoves) {
    mkAngularOrder order = OrderOf({0, 90, 180, 270});
    EXPECT_EQ(Ligands(order), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_FALSE(order.m_parity); // six exchanges
    order.Rotate(1, 0);
    EXPECT_EQ(Ligands(order), (std::vector<int>{1, 0, 3, 2}));
    EXPECT_FALSE(order.m_parity); // two places
    order.Rotate(0, 0);
    EXPECT_TRUE(order.m_parity); // one place of four
    mkAngularOrder three = OrderOf({0, 120, 240});
    const bool before = three.m_parity;
    three.Rotate(three.GetLigand(1), 0); // a cyclic shift of three is even
    EXPECT_EQ(three.m_parity, before);
    EXPECT_EQ(order.GetLigand(-1), order.GetLigand(3));
}

TEST(mkAngularOrderTest, GapsSectorsAndAnglesBetween) {
    const mkAngularOrder order = OrderOf({90, 0});
    EXPECT_NEAR(order.GetGap(0, 1, false), kPi / 2, 1e-12);
    EXPECT_NEAR(order.GetGap(1, 0, false), 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(order.GetGap(1, 0, true), kPi / 2, 1e-12);
    EXPECT_EQ(mkAngularOrder::AngleBetween(0, 0.0001), 0.0);
    EXPECT_NEAR(mkAngularOrder::AngleBetween(0, 3 * kPi / 2), kPi / 2, 1e-12);
    const mkAngularOrder y = OrderOf({90, 210, 330});
    EXPECT_NEAR(y.GetSpannedSector(y.IndexOf(0)), 240 * kDeg, 1e-9);
    double start = 0, end = 0;
    y.GetWedge(y.IndexOf(0), start, end); // the gap clockwise from the entry at 90 degrees to the one at 330
    EXPECT_NEAR(start, 330 * kDeg, 1e-9);
    EXPECT_NEAR(end, 90 * kDeg, 1e-9);
}

TEST(mkAngularOrderTest, ImplicitLigandsGoIntoTheWidestGap) {
    mkAngularOrder empty;
    EXPECT_EQ(empty.AddImplicitLigand(7, 0), 0);
    EXPECT_EQ(empty.GetAngle(0), 0.0);

    mkAngularOrder one;
    one.AddVector(0, 2.0, 0.0);
    EXPECT_EQ(one.AddImplicitLigand(7, 0), 1);
    EXPECT_NEAR(one.GetAngle(1), 120 * kDeg, 1e-12);
    EXPECT_NEAR(std::hypot(one.GetEntry(1).dx, one.GetEntry(1).dy), 2.0, 1e-12);

    mkAngularOrder three = OrderOf({0, 120, 240});
    const bool parity = three.m_parity;
    EXPECT_EQ(three.AddImplicitLigand(7, 0), 1);
    EXPECT_NEAR(three.GetAngle(1), 180 * kDeg, 1e-9);
    EXPECT_EQ(three.m_parity, parity);
    EXPECT_EQ(OrderOf({0, 120, 240}).FindLargestGap(5), -1); // no gap is clearly the widest

    mkAngularOrder zero;
    zero.AddVector(0, 0, 0);
    zero.AddVector(1, 0, 0);
    zero.InsertBisector(0, 1, 2);
    EXPECT_NEAR(std::hypot(zero.GetEntry(1).dx, zero.GetEntry(1).dy), 100.0, 1e-9);
}

TEST(mkAngularOrderTest, AngleArithmetic) {
    EXPECT_NEAR(mkNormalizeAngle(-0.1), 2 * kPi - 0.1, 1e-12);
    EXPECT_NEAR(mkNormalizeAngle(4 * kPi), 0.0, 1e-12);
    EXPECT_NEAR(mkNegateAngle(kPi / 2), 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(mkAngleTurn({1.0, 1.0}, true), 2 * kPi, 1e-12);
    EXPECT_NEAR(mkAngleTurn({1.0, 1.0}, false), 0.0, 1e-12);
    EXPECT_NEAR(mkAngleTurn({0.0, 3 * kPi / 2}, false), kPi / 2, 1e-12);
    EXPECT_NEAR(mkAngleBisector({0.0, kPi / 2}, true), kPi / 4, 1e-12);
    EXPECT_NEAR(mkAngleBisector({0.0, 3 * kPi / 2}, false), 7 * kPi / 4, 1e-12);
    EXPECT_NEAR(SignedVertexAngle2D(1, 0, 0, 0, 0, 1), kPi / 2, 1e-12);
    EXPECT_NEAR(SignedVertexAngle2D(0, 1, 0, 0, 1, 0), -kPi / 2, 1e-12);
    EXPECT_TRUE(mkAngleInRange(1.0, 1.0, 2.0));
}

TEST(mkAngularOrderTest, PermutationParityOfFourLigands) {
    const struct {
        int a, b, c, d;
        bool odd;
    } cases[] = {{1, 2, 3, 4, false}, {2, 1, 3, 4, true}, {4, 3, 2, 1, false},
                 {-1, 1, 2, 3, true}, {1, 2, 4, 3, true}, {-1, 2, 1, 3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(PermutationParity4(c.a, c.b, c.c, c.d), c.odd) << c.a << c.b << c.c << c.d;
}

TEST(mkAngularOrderTest, DoubleBondEndsAndRectangleMarks) {
    // The end atom 0 of a double bond to atom 1, with the listed single-bonded neighbours.
    const struct {
        int element, charge;
        std::vector<int> singles;
        int expected;
    } ends[] = {
        {6, 0, {17, 17}, 1}, // total degree 3
        {7, 0, {17}, 1},     // an imine nitrogen with its lone pair
        {6, 1, {17}, 0},     // C+ is isoelectronic with boron
        {26, 0, {17}, 0},    // a transition metal
        {229, 0, {17}, 1},   // a pseudo element
        {8, 0, {}, -1},      // a carbonyl oxygen: one neighbour
    };
    for (const auto& e : ends) {
        mkMolecule mol;
        std::vector<DrawnAtom> atoms{{e.element, 0, 0, 0, e.charge}, {6, 1, 0, 0}};
        std::vector<DrawnBond> bonds{{0, 1, 2}};
        for (int z : e.singles) {
            atoms.push_back({z, -1, static_cast<double>(bonds.size()), 0});
            bonds.push_back({0, static_cast<int>(atoms.size()) - 1, 1});
        }
        BuildDrawing(mol, atoms, bonds);
        EXPECT_EQ(GetDoubleBondEndCapability(mol, 0), e.expected) << e.element;
    }
    EXPECT_TRUE(IsGroup14Element(14));
    EXPECT_FALSE(IsGroup14Element(7));

    mkMolecule marks;
    BuildDrawing(marks, {{6, 0, 0, 0}, {8, 1, 0, 0}, {8, -1, 0, 0}},
                 {{0, 1, 1, kmkGStereoRectangHash}, {0, 2, 1}});
    EXPECT_TRUE(HasOnlyRectangleMarks(marks, 0));
    marks.GetBond(1)->m_gstereo = kmkGStereoUp;
    EXPECT_FALSE(HasOnlyRectangleMarks(marks, 0));
    marks.GetBond(0)->m_gstereo = 0;
    marks.GetBond(1)->m_gstereo = 0;
    EXPECT_FALSE(HasOnlyRectangleMarks(marks, 0));
}

TEST(mkAngularOrderTest, NeighbourOrderParityAndRingWalkAccessors) {
    mkMolecule mol; // a square ring with its atoms counterclockwise, and a centre with three neighbours
    BuildDrawing(mol, {{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 1, 1, 0}, {6, 0, 1, 0}},
                 {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 0, 1}});
    // Neighbours of atom 0: 1 at 0 degrees, 3 at 90 degrees; clockwise that is (3, 1), an odd order.
    EXPECT_EQ(NeighborOrderParity(mol, 0, 0), 1);
    EXPECT_EQ(NeighborOrderParity(mol, 0, 1), 2);
    EXPECT_TRUE(NeighborOrderParityMatches(mol, 0, 2));
    mkRingTransit_WithAngles walk(&mol, 0, mkRingTransit::kCounterclockwise);
    walk.MoveTo(walk.GetOrder()[1]);
    EXPECT_EQ(walk.GetCurrentAtom(), walk.GetOrder()[1]);
    EXPECT_EQ(walk.GetPreviousAtom(), walk.GetOrder()[0]);
    EXPECT_NEAR(walk.GetPreviousAngleReversed(), mkNormalizeAngle(walk.GetAngleAt(0) + kPi), 1e-12);
    EXPECT_EQ(walk.GetCurrentAngle(), walk.GetAngleAt(1));
    // Square corners turn by 270 degrees counterclockwise: not below pi - x for x >= 0.
    EXPECT_FALSE(walk.IsTurnBelow(0, 0.0));
}

} // namespace
