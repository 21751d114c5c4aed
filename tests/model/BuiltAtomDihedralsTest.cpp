#include <gtest/gtest.h>

#include <cmath>

#include "ModelSetTestModel.h"
#include "model/building/BuiltAtomDihedrals.h"
#include "model/geometry/PointGeometry.h"

namespace {

TEST(BuiltAtomDihedralsTest, BranchesAreEquivalentWhenTheirAtomsAndBondsMatchAndNoRingRunsThroughTheCentre) {
    // C1 with three hydrogens and a methyl C5 (H6, H7, H8); C9 joined to C5 makes a second kind of branch.
    TestTable model;
    model.Build({"C", "H", "H", "H", "C", "H", "H", "H"}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {4, 5}, {4, 6}, {4, 7}});
    Atom* c = model.GetAtom(0);
    EXPECT_TRUE(AreSameBranches(model.GetAtom(1), model.GetAtom(2)));
    EXPECT_FALSE(AreSameBranches(model.GetAtom(1), model.GetAtom(4)));
    EXPECT_FALSE(AreBranchesEquivalent(model.GetAtom(1), c)); // the methyl differs from the hydrogens
    EXPECT_FALSE(AreBranchesEquivalent(model.GetAtom(5), model.GetAtom(4))); // C1 differs from H7 and H8
    // Cyclopropane: a ring runs through the centre.
    TestTable ring;
    ring.Build({"C", "C", "C"}, {{0, 1}, {1, 2}, {2, 0}});
    EXPECT_FALSE(AreBranchesEquivalent(ring.GetAtom(1), ring.GetAtom(0)));
    // Methane's hydrogens are all alike.
    TestTable methane;
    methane.Build({"C", "H", "H", "H", "H"}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}});
    EXPECT_TRUE(AreBranchesEquivalent(methane.GetAtom(1), methane.GetAtom(0)));
}

// X on D with a lone pair L on D: the dihedral X-D-A-T moves out of the sector that L-D-A-T takes.
TEST(BuiltAtomDihedralsTest, ALonePairsSectorIsLeftForTheNewAtom) {
    struct Case {
        double lonePairDihedral;
        double before;
        double after;
    };
    // All bonds single: a lone pair near -60 pushes a dihedral of -60 to 60; near 180 pushes 180 to 60.
    const Case cases[] = {{-60.0, -60.0, 60.0}, {180.0, 180.0, 60.0}, {60.0, 60.0, -60.0}, {60.0, 180.0, 180.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lonePairDihedral);
        TestTable model;
        // T0 - A1 - D2 with lone pair L3 on D, then X4 on D.
        model.Build({"C", "C", "N", "Lp", "H"}, {{0, 1}, {1, 2}, {2, 3}, {2, 4}});
        Atom* t = model.GetAtom(0);
        Atom* a = model.GetAtom(1);
        Atom* d = model.GetAtom(2);
        Atom* lp = model.GetAtom(3);
        Atom* x = model.GetAtom(4);
        t->SetXYZ({-0.5, 1.3, 0});
        a->SetXYZ({0, 0, 0});
        d->SetXYZ({1.5, 0, 0});
        Point3D place;
        PlaceByInternalCoordinates(place, d->GetXYZ(), 1.0, a->GetXYZ(), 109.5, t->GetXYZ(), c.lonePairDihedral, 0);
        lp->SetXYZ(place);
        x->SetDistanceAtom(d);
        x->SetAngleAtom(a);
        x->SetDihedralAtom(t);
        x->SetZMatrixDihedral(c.before);
        PresetDihedralForLonePairs(x);
        EXPECT_DOUBLE_EQ(x->GetZMatrixDihedral(), c.after);
    }
}

}  // namespace
