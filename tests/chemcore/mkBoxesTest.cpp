/*
 * Checks the geometry helpers on molecules small enough to work out by hand: bounding boxes, the
 * transforms that carry one box onto another, the mapping of a molecule into a target rectangle,
 * and spacing, scale and placement of new atoms. In a box, top is the smallest y and bottom the
 * largest, so y grows downwards. Boxes are the common currency: they are gathered from atoms,
 * objects and exclusion spheres, and pairs of them define a ScaleTransform3D. MoleculeBoxMapping
 * builds such a transform for a whole molecule, with an optional flip, bond length and target.
 */
#include "chemcore/molutil/mkBoxes.h"

#include "chemcore/molutil/mkGeom3dPositions.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMeasures.h"
#include "chemcore/objects/mkSuperatom.h"
#include "mkMoleculeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

void ExpectPoint(const Point3D& p, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

// The arguments follow the member order of Box3D, with y before x: smallest y and x, largest y and
// x, then smallest and largest z.
void ExpectBox(const Box3D& box, double top, double left, double bottom, double right, double front,
               double back) {
    EXPECT_DOUBLE_EQ(box.top, top);
    EXPECT_DOUBLE_EQ(box.left, left);
    EXPECT_DOUBLE_EQ(box.bottom, bottom);
    EXPECT_DOUBLE_EQ(box.right, right);
    EXPECT_DOUBLE_EQ(box.front, front);
    EXPECT_DOUBLE_EQ(box.back, back);
}

TEST(mkBoxes, BoundingBoxesOfAtomsObjectsAndSpheres) {
    mkMolecule one;
    one.AppendAtom(mkNewAtom(6, 1, 2, 3));
    ExpectBox(Box3D::OfMolecule(one, nullptr), 2, 1, 2, 1, 3, 3);

    // A line object from (0, 5, 0) to (4, 1, 0) contributes its two ends.
    mkMolecule lined;
    lined.AppendAtom(mkNewAtom(6, 0, 5, 0));
    lined.AppendAtom(mkNewAtom(6, 4, 1, 0));
    auto* line = new mkGeom3d(kmkGeomLineFromPoints);
    line->m_asMisc = SetOf({0, 1});
    lined.AppendAtom(line);
    // The subset names the object alone, yet the box spans the two atoms it is based on.
    mkSet onlyLine = SetOf({2});
    ExpectBox(Box3D::OfMolecule(lined, &onlyLine), 1, 0, 5, 4, 0, 0);

    // An exclusion sphere widens the box of the whole molecule only.
    mkMolecule sphere;
    sphere.AppendAtom(mkNewAtom(6, 0, 0, 0));
    sphere.AppendAtom(mkNewAtom(6, 1, 1, 0));
    mkConstraint exclusion(-16);
    // Radius 2 around atom 0 at the origin gives -2 to 2 on each axis, which already covers atom 1
    // at (1, 1, 0).
    exclusion.m_rangeLow = 2;
    exclusion.m_basis[0] = 0;
    sphere.m_constraints.push_back(exclusion);
    ExpectBox(Box3D::OfMolecule(sphere, nullptr), -2, -2, 2, 2, -2, 2);
    mkSet first = SetOf({1});
    ExpectBox(Box3D::OfMolecule(sphere, &first), 1, 1, 1, 1, 0, 0);

    // Delocalised-system dummies add nothing.
    mkMolecule ring;
    BuildMolecule(ring, {6, 6, 6}, {{0, 1, 6}, {1, 2, 6}, {2, 0, 6}});
    ring.GetAtom(0)->XYZ() = Point3D(5, 5, 5);
    const int dummy = ring.AddDelocSystem(SetOf({0, 1, 2}), 0, kmkErrDest_Throw);
    ring.GetAtom(dummy)->XYZ() = Point3D(-9, -9, -9);
    // With nothing left to contribute, the box is all zeros. Atom 0 at (5, 5, 5) would show up if
    // the subset were ignored.
    mkSet dummies = SetOf({dummy});
    ExpectBox(Box3D::OfMolecule(ring, &dummies), 0, 0, 0, 0, 0, 0);

    Box3D box{0, 0, 1, 1, 0, 0};
    // Top, left and front take the smaller value, the others the larger: left stays 0 against 2,
    // and bottom stays 1 against 0.5.
    box.Unite({-1, 2, 0.5, 3, -4, 0});
    ExpectBox(box, -1, 0, 1, 3, -4, 0);
    // The point comes as x, y, z, so 9 moves right, -8 moves top and 7 moves back.
    box.IncludePoint(9, -8, 7);
    ExpectBox(box, -8, 0, 1, 9, -4, 7);
}

TEST(mkBoxes, ScaleTransformsBetweenBoxes) {
    const Box3D from{0, 0, 2, 4, 0, 0};
    ScaleTransform3D same;
    // Both boxes have zero depth, which must not lead to a division by zero: z = 7 passes through
    // unchanged.
    same.SetFromBoxes(from, from, false);
    Point3D p(3, 1, 7);
    same.Apply(p);
    ExpectPoint(p, 3, 1, 7);

    // Flat boxes: z scale 1, or the uniform scale.
    ScaleTransform3D plain, uniform;
    const Box3D to{10, 10, 20, 30, 0, 0};
    plain.SetFromBoxes(from, to, false);
    EXPECT_EQ(plain.scale, (std::array<double, 3>{5, 5, 1}));
    // Height would allow 20 / 2 = 10 and width 20 / 4 = 5; the uniform scale takes the smaller for
    // all three axes.
    uniform.SetFromBoxes(from, {10, 10, 30, 30, 0, 0}, true);
    EXPECT_EQ(uniform.scale, (std::array<double, 3>{5, 5, 5}));
    // The sizes are compared without sign, |-40 / 2| = 20 against 5, and the y axis then keeps its
    // minus.
    uniform.SetFromBoxes(from, {10, 10, -30, 30, 0, 0}, true);
    EXPECT_EQ(uniform.scale, (std::array<double, 3>{5, -5, 5}));

    // A negative y scale keeps top and bottom in the box's order; a negative x scale may not.
    ScaleTransform3D flip;
    // Both scales are -1. In y, 0 and 2 map to 2 and 0 and are put back in order; in x, 0 and 4
    // map to 0 and -4 and stay reversed.
    flip.SetFromBoxes(from, {2, 0, 0, -4, 0, 0}, false);
    Box3D mapped = from;
    flip.ApplyToBox(mapped);
    EXPECT_LE(mapped.top, mapped.bottom);
    EXPECT_GT(mapped.left, mapped.right);
    Box3D rect{0, 0, 2, 4, 7, 8};
    flip.ApplyToRect(rect);
    EXPECT_EQ(rect.front, 7);

    // The other box has no depth, so the depth of 1 is divided by the 10 passed in, giving 0.1.
    EXPECT_EQ(Box3D({0, 0, 2, 4, 0, 1}).GetExtentRatio({0, 0, 1, 2, 0, 0}, 10),
              (std::array<double, 3>{2, 2, 0.1}));
}

TEST(mkBoxes, MoleculeMappingAndIntegerScale) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6}, {{0, 1, 1}, {1, 2, 1}});
    mol.GetAtom(0)->XYZ() = Point3D(0, 0, 0);
    mol.GetAtom(1)->XYZ() = Point3D(2, 1, 0);
    mol.GetAtom(2)->XYZ() = Point3D(4, 0, 0);

    MoleculeBoxMapping identity;
    identity.Build(mol, false, nullptr, nullptr);
    Point3D p(2, 1, 0);
    identity.m_transform.Apply(p);
    ExpectPoint(p, 2, 1, 0);

    MoleculeBoxMapping flipped;
    // The flip mirrors y within the molecule's own box, 0 to 1, so the drawing stays in place.
    flipped.Build(mol, true, nullptr, nullptr);
    Point3D low(0, 0, 0), high(2, 1, 0);
    flipped.m_transform.Apply(low);
    flipped.m_transform.Apply(high);
    EXPECT_DOUBLE_EQ(low.y, 1);
    EXPECT_DOUBLE_EQ(high.y, 0);

    // To a bond length of 1.4 (bonds of sqrt 5), placed at the origin.
    const double length = 1.4;
    MoleculeBoxMapping scaled;
    scaled.Build(mol, false, &length, nullptr);
    EXPECT_NEAR(scaled.m_scale, 1.4 / std::sqrt(5.0), 1e-12);
    // A target rectangle narrower than the scaled molecule limits the scale; its flat depth does not
    // collapse the molecule.
    const double bond30 = 30;
    const Box3D target{100, 10, 200, 40, 0, 0};
    MoleculeBoxMapping fitted;
    // A bond length of 30 asks for 30 / sqrt 5, about 13.4, making the molecule 53.7 wide. The
    // target is 30 wide, so the scale drops to 30 / 4 = 7.5.
    fitted.Build(mol, true, &bond30, &target);
    EXPECT_DOUBLE_EQ(fitted.m_scale, 30.0 / 4.0);
    // After the flip, y = 1 is the top edge, so this point lands on the target's top left corner.
    Point3D corner(0, 1, 0);
    fitted.m_transform.Apply(corner);
    EXPECT_DOUBLE_EQ(corner.x, 10);
    EXPECT_DOUBLE_EQ(corner.y, 100);

    mkMolecule origin;
    origin.AppendAtom(mkNewAtom(6, 0, 0, 0));
    // With every coordinate 0 there is no largest value to divide by, so a fixed scale is
    // returned.
    EXPECT_EQ(GetIntegerCoordinateScale(origin), 100000);
    origin.GetAtom(0)->XYZ() = Point3D(0, -1e5, 0);
    // The magnitude counts, not the sign, and the scaled coordinate stays just below the largest
    // 32-bit integer.
    EXPECT_DOUBLE_EQ(GetIntegerCoordinateScale(origin), 2147483392.0 / 1e5);
}

TEST(mkBoxes, CentroidsSpacingScaleChecksAndNewPositions) {
    mkMolecule line;
    BuildMolecule(line, {6, 6, 6}, {});
    line.GetAtom(2)->XYZ() = Point3D(3, 0, 0);
    EXPECT_DOUBLE_EQ(mkMeanNeighborSpacing(line, nullptr, true, nullptr), 1.5);
    ExpectPoint(mkCentroidOfAtoms(line, SetOf({0, 2})), 1.5, 0, 0);
    // An empty set gives the origin instead of dividing by a count of zero.
    ExpectPoint(mkCentroidOfAtoms(line, mkSet(4)), 0, 0, 0);
    EXPECT_EQ(mkCheckAngstromScale(line, nullptr, nullptr), 0);

    auto chain = [](int bonds, double length) {
        mkMolecule mol;
        for (int i = 0; i <= bonds; ++i)
            mol.AppendAtom(mkNewAtom(6, i * length, 0, 0));
        for (int i = 0; i < bonds; ++i)
            mol.AppendBond(mkNewBond(i, i + 1, 1));
        return mol;
    };
    struct Case {
        int bonds;
        double length;
        int expected;
    } cases[] = {{3, 1.54, 1}, {3, 30, -1}, {3, 0.85, -1}, {2, 0.85, 1}};
    // The verdict depends on more than the mean: 0.85 is refused with three bonds but accepted
    // with two.
    for (const Case& c : cases) {
        mkMolecule mol = chain(c.bonds, c.length);
        // Both start with wrong values, so the checks below prove that the call writes them.
        bool threeD = true;
        double mean = 0;
        EXPECT_EQ(mkCheckAngstromScale(mol, &threeD, &mean), c.expected) << c.bonds << " " << c.length;
        EXPECT_FALSE(threeD);
        EXPECT_NEAR(mean, c.length, 1e-12);
    }
    // Bonds to a metal widen the range.
    mkMolecule metal = chain(3, 2.5);
    metal.GetAtom(0)->m_type = 26;
    EXPECT_EQ(mkCheckAngstromScale(metal, nullptr, nullptr), 1);

    mkMolecule lone;
    lone.AppendAtom(mkNewAtom(6, 2, 3, 0));
    // Without a neighbour there is no direction or length to follow, so the new atom goes one unit
    // along x.
    const mkPoint2D free = mkNewSubstituentPosition(lone, 0);
    EXPECT_DOUBLE_EQ(free.x, 3);
    EXPECT_DOUBLE_EQ(free.y, 3);
    mkMolecule pair = chain(1, 1.5);
    // The existing bond points along x, so the new one stands at 120 degrees to it with the same
    // length of 1.5.
    const mkPoint2D second = mkNewSubstituentPosition(pair, 0);
    EXPECT_NEAR(std::atan2(second.y, second.x), 2 * std::numbers::pi / 3, 1e-9);
    EXPECT_NEAR(std::hypot(second.x, second.y), 1.5, 1e-9);
    std::vector<mkPoint2D> three;
    mkNewSubstituentPositions(pair, 0, 3, three);
    ASSERT_EQ(three.size(), 3u);
    // The first two positions mirror each other across the existing bond.
    EXPECT_NEAR(three[1].y, -three[0].y, 1e-9);
}

} // namespace
