#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ModelSetTestModel.h"
#include "model/building/CalcSortBuilder.h"
#include "model/containers/ConnectionTableRectification.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/geometry/PointGeometry.h"
#include "model/standins/ModelBuildingServices.h"
#include "parameters/ParameterSet.h"
#include "tests/support/ScopedParameterTables.h"

namespace {

// Ca-Cb-Cc with three hydrogens on Cc, built from Cc but with stale references; H4 and H5 both lie on the
// +z side of the plane of Cc, Cb and H3.
class ZMatrixMaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        CqvTblAtomType& types = tables.InstallBuildingTypes(
            {TestAtomType("H", "H", kGeometryOneLigand), TestAtomType("C", "C", kGeometryTetrahedral)},
            {{1, "H"}});
        hydrogen = types.GetEntries()[0];
        carbon = types.GetEntries()[1];
        model.Build({"C", "C", "C", "H", "H", "H"}, {{0, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}});
        const Point3D at[] = {{-1.0, 1.2, 0}, {0, 0, 0},        {1.5, 0, 0},
                              {2.0, 1.0, 0},  {2.0, -0.5, 0.9}, {2.0, -0.5, 0.8}};
        for (int i = 0; i < 6; ++i) {
            Atom* atom = model.GetAtom(i);
            atom->SetXYZ(at[i]);
            atom->SetAtomType(i < 3 ? carbon : hydrogen);
        }
        for (int i = 3; i < 6; ++i) {
            Atom* h = model.GetAtom(i);
            h->SetDistanceAtom(model.GetAtom(2));
            h->SetAngleAtom(model.GetAtom(0)); // stale: not bonded to Cc
            h->SetDihedralAtom(nullptr);
            h->SetZMatrixDistance(AtomDistance(h, model.GetAtom(2)));
        }
    }
    Atom* A(int i) { return model.GetAtom(i); }

    TestTable model;
    ScopedParameterTables tables;
    AtomTypeEntry* hydrogen = nullptr;
    AtomTypeEntry* carbon = nullptr;
};

TEST_F(ZMatrixMaintenanceTest, RegularizedHydrogensTakeHeavyReferencesAndDistinctSides) {
    InternalCoordinateBuilder builder(model);
    builder.RegularizeNeighbours(A(2), false);
    EXPECT_FALSE(builder.IsBusy());

    // Without a second heavy neighbour the first hydrogen becomes the second reference, built from w = Cb
    // with a true dihedral about Cb's other heavy neighbour.
    EXPECT_EQ(A(3)->GetAngleAtom(), A(1));
    EXPECT_EQ(A(3)->GetDihedralAtom(), A(0));
    EXPECT_EQ(A(3)->GetDihedralKind(), 0);
    for (int i : {4, 5}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(A(i)->GetDistanceAtom(), A(2));
        EXPECT_EQ(A(i)->GetAngleAtom(), A(1));
        EXPECT_EQ(A(i)->GetDihedralAtom(), A(3));
        EXPECT_NEAR(A(i)->GetZMatrixAngle(), AtomAngleDegrees(A(i), A(2), A(1)), 1e-9);
    }
    // The second of two hydrogens on one side moves to the free side: mirrored through the plane.
    EXPECT_NE(IsFourthAtomAbovePlane(A(4), A(2), A(1), A(3)), IsFourthAtomAbovePlane(A(5), A(2), A(1), A(3)));
    EXPECT_NEAR(A(5)->GetXYZ().x, 2.0, 1e-9);
    EXPECT_NEAR(A(5)->GetXYZ().y, -0.5, 1e-9);
    EXPECT_NEAR(A(5)->GetXYZ().z, -0.8, 1e-9);
    EXPECT_NEAR(A(4)->GetXYZ().z, 0.9, 1e-9);
    for (Atom* moved : model.movedAtoms)
        EXPECT_TRUE(std::isfinite(moved->GetXYZ().z));
}

TEST_F(ZMatrixMaintenanceTest, NothingIsRegularizedWithoutARectificationTypeOrAStandardPair) {
    const Point3D before = A(5)->GetXYZ();
    InternalCoordinateBuilder builder(model);
    carbon->RectificationType = nullptr;
    builder.RegularizeNeighbours(A(2), false);
    carbon->RectificationType = hydrogen;
    // Without types no pair of neighbours has a standard geometry around Cc.
    A(3)->SetAtomType(nullptr);
    A(4)->SetAtomType(nullptr);
    A(5)->SetAtomType(nullptr);
    A(1)->SetAtomType(nullptr);
    builder.RegularizeNeighbours(A(2), false);
    EXPECT_EQ(A(5)->GetXYZ().z, before.z);
    EXPECT_EQ(A(5)->GetAngleAtom(), A(0));
    EXPECT_TRUE(model.movedAtoms.empty());
}

TEST_F(ZMatrixMaintenanceTest, RegularizingAroundAnAtomThatIsNotFirstNeedsRecompute) {
    model.RegularizeAroundAtom(A(1), false); // Cb is not the first atom: made first, then stop
    EXPECT_EQ(A(5)->GetAngleAtom(), A(0));
    const double bond = AtomDistance(A(2), A(5));
    model.RegularizeAroundAtom(A(1), true); // its heavy neighbour Cc gets regularized, standard angles
    EXPECT_EQ(A(5)->GetAngleAtom(), A(1));
    EXPECT_LT(A(5)->GetXYZ().z, 0.0);
    EXPECT_NEAR(AtomDistance(A(2), A(5)), bond, 1e-9);
}

class ReversedBondOrder : public ModelBuildingServices {
public:
    int CompareBondsForZMatrix(const Atom*, const Bond*, const Atom* a, const Bond*, const Atom* b) override {
        return b->GetIndex() - a->GetIndex();
    }
};

TEST_F(ZMatrixMaintenanceTest, BondsSortByTheBuildingComparison) {
    // Cc's bonds in the order H5, Cb, H3, H4.
    Atom::BondList& bonds = A(2)->GetBondList();
    std::vector<Bond*> original;
    for (int i = 0; i < bonds.Size(); ++i)
        original.push_back(bonds.At(i));
    bonds.At(0) = original[3];
    bonds.At(1) = original[0];
    bonds.At(2) = original[1];
    bonds.At(3) = original[2];
    auto neighbours = [&] {
        std::vector<int> out;
        for (int i = 0; i < bonds.Size(); ++i)
            out.push_back(bonds.At(i)->GetOtherAtom(A(2))->GetIndex());
        return out;
    };
    SortBondsForZMatrix(A(2));
    EXPECT_EQ(neighbours(), (std::vector<int>{1, 3, 4, 5}));
    ReversedBondOrder reversed;
    SetModelBuildingServices(&reversed);
    SortBondsForZMatrix(A(2));
    SetModelBuildingServices(nullptr);
    EXPECT_EQ(neighbours(), (std::vector<int>{5, 4, 3, 1}));
    EXPECT_EQ(A(2)->GetNumBonds(), 4);
}

TEST_F(ZMatrixMaintenanceTest, NewAtomBuilderTiesALonePairAsSecondReferenceOfARectifyingAtom) {
    Atom* lonePair = model.Add("Lp", 7);
    model.CreateBond(A(2), lonePair); // a bond to a lone pair is not real
    // H4 is defined from Cc (distance) and Cb (angle).
    Atom* h = A(4);
    h->SetAngleAtom(A(1));
    struct Case {
        Atom* candidate;
        Atom* current;
        int kind;
        bool rectifying;
        bool plain, plainTie;     // CalcSortBuilder
        bool newAtom, newAtomTie; // CalcSortNewAtomBuilder
    };
    const Case cases[] = {
        {A(0), lonePair, 3, true, true, false, true, true},   // the lone pair ties only for a rectifying atom
        {A(0), lonePair, 3, false, true, false, true, false}, // a real bond beats one that is not
        {A(0), lonePair, 2, true, true, false, true, false},  // only the second-angle comparison ties
        {lonePair, A(3), 3, true, false, false, false, false}, // no bond to the angle reference loses
        {A(3), A(5), 0, false, false, true, false, true},      // neither is bonded to H4
        {A(1), A(3), 1, false, true, true, true, true},        // both bonded to Cc by single bonds
    };
    CalcSortBuilder plain(model, 0);
    CalcSortNewAtomBuilder newAtom(model, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidate->GetSymbol() + " against " + c.current->GetSymbol() + " kind " +
                     std::to_string(c.kind));
        h->rectificationFlag = c.rectifying ? 1 : 0;
        bool tie = !c.plainTie;
        EXPECT_EQ(plain.CompareReferenceBonds(c.candidate, c.current, h, c.kind, tie), c.plain);
        EXPECT_EQ(tie, c.plainTie);
        tie = !c.newAtomTie;
        EXPECT_EQ(newAtom.CompareReferenceBonds(c.candidate, c.current, h, c.kind, tie), c.newAtom);
        EXPECT_EQ(tie, c.newAtomTie);
    }
}

TEST_F(ZMatrixMaintenanceTest, RefreshMeasuresOnlyValuesThatNoBondFixes) {
    struct Case {
        const char* name;
        int r1, r2, r3;
        std::int16_t kind;
        bool distance, angle, third; // measured afresh
    };
    // H4 (index 4): bonded to Cc only.
    const Case cases[] = {
        {"all bonded", 2, 1, 0, 0, false, false, false},
        {"distance reference unbonded", 1, 0, -1, 0, true, true, false},
        {"angle reference unbonded", 2, 0, -1, 0, false, true, false},
        {"dihedral reference unbonded", 2, 1, 5, 0, false, false, true},
        {"second angle reference unbonded", 2, 1, 0, 1, false, false, true},
        {"second angle reference bonded", 2, 1, 3, 1, false, false, false},
    };
    InternalCoordinateBuilder builder(model);
    Atom* h = A(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h->SetDistanceAtom(A(c.r1));
        h->SetAngleAtom(A(c.r2));
        h->SetDihedralAtom(c.r3 < 0 ? nullptr : A(c.r3));
        h->SetDihedralKind(c.kind);
        h->SetZMatrixDistance(-7.0);
        h->SetZMatrixAngle(-7.0);
        h->SetZMatrixDihedral(-7.0);
        builder.RefreshUnbondedValues(h);
        EXPECT_EQ(h->GetZMatrixDistance() != -7.0, c.distance);
        EXPECT_EQ(h->GetZMatrixAngle() != -7.0, c.angle);
        EXPECT_EQ(h->GetZMatrixDihedral() != -7.0, c.third);
        if (c.distance) {
            EXPECT_NEAR(h->GetZMatrixDistance(), AtomDistance(h, A(c.r1)), 1e-12);
        }
    }
}

TEST_F(ZMatrixMaintenanceTest, StoredIndicesOutsideTheAtomListFindNoAtom) {
    const std::int64_t n = model.GetNumAtoms();
    struct Case {
        std::int64_t index;
        bool found;
    };
    const Case cases[] = {{-1, false}, {0, true}, {n - 1, true}, {n, false}, {std::int64_t(1) << 40, false}};
    for (const Case& c : cases) {
        Atom* atom = model.FindAtomAt(c.index);
        EXPECT_EQ(atom != nullptr, c.found) << c.index;
        if (atom) {
            EXPECT_EQ(atom->GetIndex(), c.index);
        }
    }
}

} // namespace
