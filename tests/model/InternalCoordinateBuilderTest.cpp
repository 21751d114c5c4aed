/*
 * Checks the bond lengths, angles and dihedrals that InternalCoordinateBuilder gives for small
 * hand-built models, and the atom move it makes from them. The fixture installs a short element
 * table and two carbon types, and the expected lengths follow from the radii set there. A test
 * builds atoms and bonds, sets types and coordinates as needed, then queries a builder made on
 * that model. Build appends to what the model already holds, so atom and bond indices run on
 * within a test until ClearAll. The last test covers the tolerance comparison NearlyEqual.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/geometry/PointGeometry.h"
#include "model/geometry/RingPerception.h"
#include "parameters/ParameterSet.h"
#include "tests/support/ScopedParameterTables.h"

namespace {

class InternalCoordinateBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The radii give the sums the tests expect: 0.77 + 0.77 = 1.54 for C-C and 0.77 + 0.32 =
        // 1.09 for C-H. Changing a radius means changing those numbers too.
        tables.InstallElements({{"C", "0.77", "#000000", "6"}, {"H", "0.32", "#000000", "1"}});
        AtomTypeEntry planar = TestAtomType("C Alkene", "C", kGeometryTrigonalPlanar);
        planar.Double = 1;
        CqvTblAtomType& types =
            tables.InstallBuildingTypes({planar, TestAtomType("C Alkane", "C", kGeometryTetrahedral)});
        // The indices follow the order of the list just installed. The pointers refer to entries
        // of that table and are not owned here.
        trigonal = types.GetEntries()[0];
        tetrahedral = types.GetEntries()[1];
    }

    // Four carbons in a chain 0-1-2-3 with a middle bond of the given type, in a plane, dihedral `degrees`.
    void BuildChain(std::int32_t middleType, double degrees) {
        model.Build({"C", "C", "C", "C"}, {{0, 1}, {1, 2}, {2, 3}});
        model.GetBond(1)->SetBondType(middleType);
        const double r = degrees / kDegreesPerRadian;
        model.GetAtom(0)->SetXYZ(1, 1, 0);
        model.GetAtom(1)->SetXYZ(0, 0, 0);
        model.GetAtom(2)->SetXYZ(1.5, 0, 0);
        // The middle bond lies on the x axis, so the dihedral is the angle between the outer
        // atoms' y-z parts: (1, 0) for atom 0 and (cos r, sin r) for atom 3. At 0 both lie on the
        // same side (cis), at 180 on opposite sides (trans); their x values do not affect it.
        model.GetAtom(3)->SetXYZ(0.5, std::cos(r), std::sin(r));
        for (int i = 0; i < 4; ++i)
            model.GetAtom(i)->SetAtomType(trigonal);
    }

    TestTable model;
    ScopedParameterTables tables;
    AtomTypeEntry* trigonal = nullptr;
    AtomTypeEntry* tetrahedral = nullptr;
};

TEST_F(InternalCoordinateBuilderTest, StandardBondLengthScalesByBondType) {
    struct Case {
        std::int32_t type;
        double factor;
    };
    const std::vector<Case> cases = {
        {kBondSingle, 1.0}, {kBondDouble, 0.86}, {kBondTriple, 0.78}, {kBondDelocalized, 0.9}};
    model.Build({"C", "C", "H", "Xx"}, {{0, 1}});
    InternalCoordinateBuilder builder(model);
    for (const Case& c : cases) {
        model.GetBond(0)->SetBondType(c.type);
        // For the double bond this is 1.54 * 0.86 = 1.3244.
        EXPECT_NEAR(builder.StandardBondLength(model.GetAtom(0), model.GetAtom(1)), 1.54 * c.factor, 1e-12)
            << c.type;
    }
    // Not bonded: the plain sum; an unknown symbol counts 1.0.
    EXPECT_NEAR(builder.StandardBondLength(model.GetAtom(0), model.GetAtom(2)), 1.09, 1e-12);
    // 0.32 for hydrogen plus 1.0 for Xx, which has no entry in the element table.
    EXPECT_NEAR(builder.StandardBondLength(model.GetAtom(2), model.GetAtom(3)), 1.32, 1e-12);
}

TEST_F(InternalCoordinateBuilderTest, DihedralAcrossADoubleBondKeepsCisOrTrans) {
    struct Case {
        std::int32_t middle;
        double current;
        double expected;
    };
    // The dihedral goes to the nearer of 0 and 180 whatever its sign: -20 is 20 away from cis,
    // -120 is 60 away from trans. Without a current value there is no side to keep, and a single
    // bond fixes none.
    const std::vector<Case> cases = {
        {kBondDouble, 170.0, 180.0},
        {kBondDouble, -20.0, 0.0},
        {kBondDelocalized, -120.0, 180.0},
        {kBondDouble, InternalCoordinateBuilder::kNoValue, InternalCoordinateBuilder::kNoValue},
        {kBondSingle, 170.0, InternalCoordinateBuilder::kNoValue},
    };
    for (const Case& c : cases) {
        // The cases share the fixture's model. Without clearing, Build would append and indices 0
        // to 3 would still name the first case's atoms.
        model.ClearAll();
        BuildChain(c.middle, c.current);
        InternalCoordinateBuilder builder(model);
        EXPECT_EQ(builder.StandardDihedral(model.GetAtom(0), model.GetAtom(1), model.GetAtom(2),
                                           model.GetAtom(3), c.current),
                  c.expected)
            << c.current;
    }
}

TEST_F(InternalCoordinateBuilderTest, DihedralInsideAFiveRingIsZero) {
    BuildChain(kBondDouble, 170.0);
    // This carbon gets index 4 and closes the chain into a ring of five.
    model.Build({"C"}, {});
    model.CreateBond(model.GetAtom(3), model.GetAtom(4));
    model.CreateBond(model.GetAtom(4), model.GetAtom(0));
    // Perception has to follow the two closing bonds. Across an open double bond 170 would give
    // 180, as in the test above, so the expected 0 shows that the ring rule comes first.
    MarkRingsDirty(model);
    PerceiveRingAtoms(model);
    InternalCoordinateBuilder builder(model);
    EXPECT_EQ(builder.StandardDihedral(model.GetAtom(0), model.GetAtom(1), model.GetAtom(2), model.GetAtom(3),
                                       170.0),
              0.0);
}

TEST_F(InternalCoordinateBuilderTest, StandardAngleRules) {
    model.Build({"C", "C", "C"}, {{0, 1}, {1, 2}});
    for (int i = 0; i < 3; ++i)
        model.GetAtom(i)->SetAtomType(tetrahedral);
    model.GetAtom(0)->SetXYZ(1, 0, 0);
    model.GetAtom(2)->SetXYZ(0, 1, 0);
    Atom* a = model.GetAtom(0);
    Atom* v = model.GetAtom(1);
    Atom* c = model.GetAtom(2);
    InternalCoordinateBuilder builder(model);
    EXPECT_NEAR(builder.StandardAngle(a, v, c, true), tetrahedral->GetIdealBondAngle(), 1e-9);

    // A measurement target wins over the type's angle.
    MeasurementRecord record;
    // The atoms are stored in the reverse of the order queried, so the match must work from either
    // end.
    record.atoms = {c, v, a};
    record.target = 100.0;
    model.GetMeasurements().records.push_back(record);
    EXPECT_EQ(builder.StandardAngle(a, v, c, true), 100.0);
    model.GetMeasurements().records.clear();

    // Without types: the current angle when strict, else by the bond orders (two single bonds: 109.5).
    for (int i = 0; i < 3; ++i)
        model.GetAtom(i)->SetAtomType(nullptr);
    EXPECT_NEAR(builder.StandardAngle(a, v, c, true), 90.0, 1e-9);
    EXPECT_EQ(builder.StandardAngle(a, v, c, false), 109.5);

    // A three-membered ring gives 60 whatever the types.
    model.CreateBond(a, c);
    // The new bond a-c closes the ring. The same call gave 109.5 before it, and the strict call
    // with types below must give 60 as well.
    EXPECT_EQ(builder.StandardAngle(a, v, c, false), 60.0);
    for (int i = 0; i < 3; ++i)
        model.GetAtom(i)->SetAtomType(tetrahedral);
    EXPECT_EQ(builder.StandardAngle(a, v, c, true), 60.0);
}

TEST_F(InternalCoordinateBuilderTest, DistanceTargetAndItsAbsence) {
    model.Build({"C", "C"}, {{0, 1}});
    Atom* a = model.GetAtom(1);
    a->SetDistanceAtom(model.GetAtom(0));
    a->SetXYZ(2.0, 0, 0);
    InternalCoordinateBuilder builder(model);
    // A distance measurement without a target (-1) is no target: the standard length applies.
    MeasurementRecord record;
    record.atoms = {model.GetAtom(0), a};
    model.GetMeasurements().records.push_back(record);
    builder.SetStandardDistance(a, true);
    EXPECT_GT(a->GetZMatrixDistance(), 0.0);
    // push_back stored a copy, so the target is set on the model's record, not on the local one.
    // 1.25 differs from both the current 2.0 and the 1.54 sum of radii, so it can come from the
    // target alone.
    model.GetMeasurements().records[0].target = 1.25;
    builder.SetStandardDistance(a, true);
    EXPECT_EQ(a->GetZMatrixDistance(), 1.25);
}

TEST_F(InternalCoordinateBuilderTest, MovingToStandardGeometryRecordsTheMoveAndStaysFinite) {
    model.Build({"C", "C"}, {{0, 1}});
    for (int i = 0; i < 2; ++i)
        model.GetAtom(i)->SetAtomType(tetrahedral);
    Atom* a = model.GetAtom(1);
    a->SetDistanceAtom(model.GetAtom(0));
    a->SetXYZ(3.0, 0, 0);
    a->selectedMark = 1;
    InternalCoordinateBuilder builder(model);
    builder.MoveAtomToInternalCoordinates(a);
    ASSERT_EQ(model.movedAtoms, std::vector<Atom*>{a});
    // The atom moves in from 3.0 along x to the C-C length of 0.77 + 0.77.
    EXPECT_NEAR(a->GetXYZ().x, 1.54, 1e-9);

    // Degenerate references (all atoms on one point) never leave a position that is not a number.
    model.Build({"C", "C"}, {{1, 2}, {2, 3}});
    // The two new carbons are atoms 2 and 3, and the bonds extend the first pair into the chain
    // 0-1-2-3. Atom 3 takes its distance, angle and dihedral from atoms 2, 1 and 0, whose
    // coinciding positions give no direction to build on.
    Atom* b = model.GetAtom(3);
    for (int i = 0; i < 4; ++i)
        model.GetAtom(i)->SetXYZ(0, 0, 0);
    b->SetDistanceAtom(model.GetAtom(2));
    b->SetAngleAtom(model.GetAtom(1));
    b->SetDihedralAtom(model.GetAtom(0));
    b->SetAtomType(tetrahedral);
    model.GetAtom(2)->SetAtomType(tetrahedral);
    b->selectedMark = 1;
    builder.MoveAtomToInternalCoordinates(b);
    EXPECT_TRUE(std::isfinite(b->GetXYZ().x) && std::isfinite(b->GetXYZ().y) && std::isfinite(b->GetXYZ().z));
}

TEST(NearlyEqualTest, IsStrict) {
    EXPECT_TRUE(NearlyEqual(1.0, 1.05, 0.1));
    // 0.125 and the sums here are exact in binary, so the difference equals the tolerance with no
    // rounding and tests the limit itself.
    EXPECT_FALSE(NearlyEqual(1.0, 1.0 + 0.125, 0.125));
    EXPECT_FALSE(NearlyEqual(1.0, 1.0 - 0.125, 0.125));
}

} // namespace
