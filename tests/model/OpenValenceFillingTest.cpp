#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/building/BuiltAtomAngles.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/geometry/PointGeometry.h"
#include "model/geometry/RingPerception.h"
#include "parameters/ParameterSet.h"
#include "tests/support/ScopedParameterTables.h"

namespace {

class OpenValenceFillingTest : public ::testing::Test {
protected:
    void SetUp() override {
        tables.InstallElements({{"H", "0.31", "#FFFFFF", "1"},
                                {"C", "0.76", "#909090", "6"},
                                {"Cl", "1.02", "#1FF01F", "17"},
                                {"M", "1.30", "#808080", "42"}});
        AtomTypeEntry planar = TestAtomType("C planar", "C", kGeometryTrigonalPlanar);
        planar.Double = 1;
        types = &tables.InstallBuildingTypes({TestAtomType("H", "H", kGeometryOneLigand),
                                              TestAtomType("C sp3", "C", kGeometryTetrahedral), planar,
                                              TestAtomType("M square planar", "M", kGeometrySquarePlanar),
                                              TestAtomType("M bipyramid", "M", kGeometryTrigonalBipyramidal),
                                              TestAtomType("M square pyramid", "M", kGeometrySquarePyramidal),
                                              TestAtomType("M octahedral", "M", kGeometryOctahedral),
                                              TestAtomType("Cl", "Cl", kGeometryOneLigand),
                                              TestAtomType("C no rectification", "C", kGeometryTetrahedral)},
                                             {{1, "H"}, {2, "H"}, {3, "H"}, {4, "H"}, {5, "H"}, {6, "H"}});
    }
    // The angles at the centre between every pair of its real neighbours, each counted under the expected
    // value it lies within 0.2 degree of (-1 for none).
    static std::map<double, int> AnglesAt(const Atom* centre, const std::map<double, int>& expected) {
        std::vector<const Atom*> ligands;
        for (int i = 0; i < centre->GetNumBonds(); ++i)
            ligands.push_back(centre->GetNeighbour(i));
        std::map<double, int> out;
        for (std::size_t i = 0; i < ligands.size(); ++i)
            for (std::size_t k = i + 1; k < ligands.size(); ++k) {
                const double angle = AtomAngleDegrees(ligands[i], centre, ligands[k]);
                double key = -1.0;
                for (const auto& [value, count] : expected)
                    if (std::fabs(angle - value) < 0.2) key = value;
                ++out[key];
                if (key < 0) ADD_FAILURE() << "angle " << angle;
            }
        return out;
    }

    ScopedParameterTables tables;
    CqvTblAtomType* types = nullptr;
};

TEST_F(OpenValenceFillingTest, FilledCentresTakeTheirGeometrysIdealAngles) {
    struct Case {
        const char* type;
        bool heavyNeighbour; // one chlorine present before filling
        std::map<double, int> angles;
    };
    const Case cases[] = {
        {"C sp3", true, {{109.47, 6}}},
        {"C planar", true, {{120.0, 3}}},
        {"M square planar", true, {{90.0, 4}, {180.0, 2}}},
        {"M square planar", false, {{90.0, 4}, {180.0, 2}}},
        {"M bipyramid", true, {{90.0, 6}, {120.0, 3}, {180.0, 1}}},
        {"M square pyramid", true, {{90.0, 8}, {180.0, 2}}},
        {"M octahedral", true, {{90.0, 12}, {180.0, 3}}},
        {"M octahedral", false, {{90.0, 12}, {180.0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.heavyNeighbour ? " with a chlorine" : " alone"));
        TestTable model;
        const AtomTypeEntry* type = types->FindByName(c.type);
        Atom* centre = model.Add(type->Symbol.c_str(), 1);
        centre->SetAtomType(type);
        if (c.heavyNeighbour) {
            Atom* cl = model.Add("Cl", 2);
            cl->SetAtomType(types->FindByName("Cl"));
            cl->SetXYZ({2.0, 0.1, -0.2});
            model.CreateBond(centre, cl);
            cl->SetDistanceAtom(centre);
        }
        InternalCoordinateBuilder builder(model);
        Atom* atom = centre;
        EXPECT_EQ(builder.FillOpenValences(atom), 0);
        EXPECT_EQ(atom, centre);
        EXPECT_EQ(centre->CountRealBonds(), type->GetNumLigands());
        for (int i = 0; i < centre->GetNumBonds(); ++i) {
            const Atom* ligand = centre->GetNeighbour(i);
            if (!ligand->IsHydrogen()) continue;
            EXPECT_EQ(ligand->GetAtomType(), types->FindByName("H"));
            EXPECT_GT(AtomDistance(centre, ligand), 0.5);
        }
        EXPECT_EQ(AnglesAt(centre, c.angles), c.angles);
    }
}

TEST_F(OpenValenceFillingTest, APlanarCentreGetsItsLastLigandInThePlaneAtEqualAngles) {
    TestTable model;
    model.Build({"C", "C", "C"}, {{0, 1}, {0, 2}});
    model.GetAtom(0)->SetAtomType(types->FindByName("C planar"));
    model.GetAtom(1)->SetXYZ({1.5, 0, 0});
    model.GetAtom(2)->SetXYZ({-0.75, 1.3, 0});
    InternalCoordinateBuilder builder(model);
    Atom* atom = model.GetAtom(0);
    EXPECT_EQ(builder.FillOpenValences(atom), 0);
    ASSERT_EQ(model.GetNumAtoms(), 4);
    const Atom* h = model.GetAtom(3);
    EXPECT_NEAR(h->GetXYZ().z, 0.0, 0.02);
    EXPECT_NEAR(AtomAngleDegrees(h, atom, model.GetAtom(1)), AtomAngleDegrees(h, atom, model.GetAtom(2)),
                0.05);
}

TEST_F(OpenValenceFillingTest, NothingIsAddedWithoutARectificationTypeOrWithAutomaticRectificationOff) {
    TestTable model;
    model.Build({"C", "C"}, {{0, 1}});
    model.GetAtom(1)->SetXYZ({1.5, 0, 0});
    model.GetAtom(0)->SetAtomType(types->FindByName("C no rectification"));
    InternalCoordinateBuilder builder(model);
    Atom* atom = model.GetAtom(0);
    EXPECT_EQ(builder.FillOpenValences(atom), 0);
    EXPECT_EQ(model.GetNumAtoms(), 2);
    // The builder follows the model's own options: off there, nothing is filled.
    model.GetAtom(0)->SetAtomType(types->FindByName("C sp3"));
    model.GetAtom(0)->selectedMark = 1;
    model.building.autoRectify = 0;
    InternalCoordinateBuilder off(model);
    EXPECT_EQ(off.FillAllOpenValences(false), 0);
    EXPECT_EQ(model.GetNumAtoms(), 2);
    model.building.autoRectify = 1;
    InternalCoordinateBuilder on(model);
    EXPECT_EQ(on.FillAllOpenValences(false), 0);
    EXPECT_EQ(model.GetAtom(0)->CountRealBonds(), 4);
}

TEST_F(OpenValenceFillingTest, HiddenAtomsGetHiddenLigands) {
    TestTable model;
    Atom* c = model.Add("C", 1);
    c->SetAtomType(types->FindByName("C sp3"));
    c->GetDisplayProperties().visibility = ModelDisplayProperties::kHidden;
    InternalCoordinateBuilder builder(model);
    EXPECT_EQ(builder.FillOpenValences(c), 0);
    ASSERT_EQ(model.GetNumAtoms(), 5);
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(model.IsAtomVisible(model.GetAtom(i))) << i;
}

// Ring caps: 60 in a 3-ring, 90 in a 4-ring, 104 in a 5-ring (111 at a planar centre); a smaller value stays.
TEST_F(OpenValenceFillingTest, AnglesInsideSmallRingsAreCapped) {
    struct Case {
        int ringSize;
        const char* centreType;
        double before;
        double after;
    };
    const Case cases[] = {{3, "C sp3", 109.5, 60.0},  {4, "C sp3", 109.5, 90.0},
                          {5, "C sp3", 109.5, 104.0}, {5, "C planar", 120.0, 111.0},
                          {6, "C sp3", 109.5, 109.5}, {4, "C sp3", 85.0, 85.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ringSize) + " " + c.centreType + " " + std::to_string(c.before));
        TestTable model;
        for (int i = 0; i < c.ringSize; ++i) {
            Atom* atom = model.Add("C", i + 1);
            const double turn = 2.0 * M_PI * i / c.ringSize;
            atom->SetXYZ({1.5 * std::cos(turn), 1.5 * std::sin(turn), 0.0});
        }
        for (int i = 0; i < c.ringSize; ++i)
            model.CreateBond(model.GetAtom(i), model.GetAtom((i + 1) % c.ringSize));
        MarkRingsDirty(model);
        Atom* x = model.GetAtom(2);
        Atom* centre = model.GetAtom(1);
        centre->SetAtomType(types->FindByName(c.centreType));
        x->SetDistanceAtom(centre);
        x->SetAngleAtom(model.GetAtom(0));
        x->SetZMatrixAngle(c.before);
        InternalCoordinateBuilder builder(model);
        CapRingAngle(builder, x, centre, model.GetAtom(0), 0);
        EXPECT_DOUBLE_EQ(x->GetZMatrixAngle(), c.after);
    }
}

// A trigonal-planar centre whose three stored angles add up to 366 loses 2 degrees on each; placed, the
// three angles at the centre add up to 360.
TEST_F(OpenValenceFillingTest, APlanarCentresAnglesAreBalancedToThreeHundredSixty) {
    TestTable model;
    model.Build({"C", "C", "C", "C", "C"}, {{0, 1}, {0, 2}, {0, 3}, {1, 4}});
    model.GetAtom(0)->SetAtomType(types->FindByName("C planar"));
    model.GetAtom(1)->SetXYZ({1.4, 0, 0});
    model.GetAtom(4)->SetXYZ({2.1, 1.2, 0});
    Atom* centre = model.GetAtom(0);
    Atom* b = model.GetAtom(2);
    Atom* d = model.GetAtom(3);
    b->SetDistanceAtom(centre);
    b->SetAngleAtom(model.GetAtom(1));
    b->SetDihedralAtom(model.GetAtom(4));
    b->SetDihedralKind(0);
    b->SetZMatrixDistance(1.4);
    b->SetZMatrixAngle(122.0);
    b->SetZMatrixDihedral(180.0);
    d->SetDistanceAtom(centre);
    d->SetAngleAtom(model.GetAtom(1));
    d->SetDihedralAtom(b);
    d->SetDihedralKind(1);
    d->SetZMatrixDistance(1.4);
    d->SetZMatrixAngle(122.0);
    d->SetZMatrixDihedral(122.0);
    InternalCoordinateBuilder builder(model);
    BalancePlanarCentre(builder, centre);
    EXPECT_DOUBLE_EQ(b->GetZMatrixAngle(), 120.0);
    EXPECT_DOUBLE_EQ(d->GetZMatrixAngle(), 120.0);
    EXPECT_DOUBLE_EQ(d->GetZMatrixDihedral(), 120.0);
    b->PlaceFromInternalCoordinates();
    d->PlaceFromInternalCoordinates();
    const double sum = AtomAngleDegrees(model.GetAtom(1), centre, b) + AtomAngleDegrees(b, centre, d) +
                       AtomAngleDegrees(d, centre, model.GetAtom(1));
    EXPECT_NEAR(sum, 360.0, 0.01);
}

// Balancing the angles of one new atom X at a planar centre measures the angle no atom defines from where
// its atoms stand; while one of them has not been placed yet (it stands where its drawing put it, beside
// a centre that has moved), that angle means nothing and X keeps its own. A carboxyl on a label's CH2 had
// its C-C-OH opened from 112 to 131 degrees so.
TEST_F(OpenValenceFillingTest, APlanarCentreIsBalancedOnlyAgainstPlacedAtoms) {
    const struct {
        int placed;
        double after;
    } cases[] = {{0, 112.4}, {1, 125.7}};
    for (const auto& c : cases) {
        TestTable model;
        model.Build({"C", "C", "O", "O"}, {{0, 1}, {0, 2}, {0, 3}});
        Atom* centre = model.GetAtom(0);
        Atom* host = model.GetAtom(1);
        Atom* x = model.GetAtom(2);
        Atom* other = model.GetAtom(3);
        centre->SetAtomType(types->FindByName("C planar"));
        host->SetXYZ({1.4, 0, 0});
        // The other oxygen 100 degrees from the host, its own angle given against X.
        const double at = 100.0 / kDegreesPerRadian;
        other->SetXYZ({1.2 * std::cos(at), 1.2 * std::sin(at), 0});
        x->SetDistanceAtom(centre);
        x->SetAngleAtom(host);
        x->SetZMatrixAngle(112.4);
        other->SetDistanceAtom(centre);
        other->SetAngleAtom(x);
        other->SetZMatrixAngle(121.0);
        centre->workMark = host->workMark = 1;
        other->workMark = c.placed;
        InternalCoordinateBuilder builder(model);
        BalancePlanarCentreFor(builder, centre, x);
        EXPECT_NEAR(x->GetZMatrixAngle(), c.after, 1e-9) << "placed " << c.placed;
    }
}

} // namespace

namespace {

// Ideal angles at a square-planar and an octahedral centre against the ligands placed before.
TEST_F(OpenValenceFillingTest, PolyhedralCentresAnswerTheirIdealAngles) {
    TestTable model;
    // M1 with ligands Cl2 (+x), Cl3 (-x), Cl4 (+y), Cl5 (-y).
    model.Build({"M", "Cl", "Cl", "Cl", "Cl"}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}});
    const Point3D at[] = {{0, 0, 0}, {2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}};
    for (int i = 0; i < 5; ++i)
        model.GetAtom(i)->SetXYZ(at[i]);
    Atom* m = model.GetAtom(0);
    InternalCoordinateBuilder builder(model);
    m->SetAtomType(types->FindByName("M square planar"));
    // The first two ligands are trans: the third gets 90 against either of them; the fourth gets 90 against a
    // member of the pair and 180 against the third.
    EXPECT_EQ(IdealAngleAtCentre(builder, model.GetAtom(3), m, model.GetAtom(1)), 90.0);
    EXPECT_EQ(IdealAngleAtCentre(builder, model.GetAtom(3), m, model.GetAtom(2)), 90.0);
    EXPECT_EQ(IdealAngleAtCentre(builder, model.GetAtom(4), m, model.GetAtom(1)), 90.0);
    EXPECT_EQ(IdealAngleAtCentre(builder, model.GetAtom(4), m, model.GetAtom(3)), 180.0);
    // The order of X and R does not matter: the later ligand is the one being defined.
    EXPECT_EQ(IdealAngleAtCentre(builder, model.GetAtom(3), m, model.GetAtom(4)), 180.0);
    m->SetAtomType(types->FindByName("M octahedral"));
    EXPECT_EQ(IdealAngleAtCentre(builder, model.GetAtom(2), m, model.GetAtom(1)), 180.0);
    EXPECT_EQ(IdealAngleAtCentre(builder, model.GetAtom(3), m, model.GetAtom(1)), 90.0);
    EXPECT_EQ(IdealAngleAtCentre(builder, model.GetAtom(4), m, model.GetAtom(3)),
              180.0); // outside the first pair
    m->SetAtomType(types->FindByName("M bipyramid"));
    // The first two 180 apart (axial): the others are 90 against either and 120 against each other.
    EXPECT_EQ(IdealAngleAtCentre(builder, model.GetAtom(3), m, model.GetAtom(1)), 90.0);
    EXPECT_EQ(IdealAngleAtCentre(builder, model.GetAtom(4), m, model.GetAtom(2)), 90.0);
    EXPECT_EQ(IdealAngleAtCentre(builder, model.GetAtom(4), m, model.GetAtom(3)), 120.0);
}

} // namespace
