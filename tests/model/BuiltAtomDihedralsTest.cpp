#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "ModelSetTestModel.h"
#include "compat/text/Text.h"
#include "model/building/BuiltAtomDihedrals.h"
#include "model/geometry/PointGeometry.h"

namespace {

TEST(BuiltAtomDihedralsTest, BranchesAreEquivalentWhenTheirAtomsAndBondsMatchAndNoRingRunsThroughTheCentre) {
    // C1 with three hydrogens and a methyl C5 (H6, H7, H8); C9 joined to C5 makes a second kind of branch.
    TestTable model;
    model.Build({"C", "H", "H", "H", "C", "H", "H", "H"},
                {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {4, 5}, {4, 6}, {4, 7}});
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
    const Case cases[] = {
        {-60.0, -60.0, 60.0}, {180.0, 180.0, 60.0}, {60.0, 60.0, -60.0}, {60.0, 180.0, 180.0}};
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
        PlaceByInternalCoordinates(place, d->GetXYZ(), 1.0, a->GetXYZ(), 109.5, t->GetXYZ(),
                                   c.lonePairDihedral, 0);
        lp->SetXYZ(place);
        x->SetDistanceAtom(d);
        x->SetAngleAtom(a);
        x->SetDihedralAtom(t);
        x->SetZMatrixDihedral(c.before);
        PresetDihedralForLonePairs(x);
        EXPECT_DOUBLE_EQ(x->GetZMatrixDihedral(), c.after);
    }
}

// A model that keeps the building warnings it is told.
class WarnedTable : public TestTable {
public:
    void OnBuildWarning(std::u16string_view text, Atom*, Atom*, Atom*, Atom*) override {
        warnings.push_back(compat::text::Narrow(text));
    }
    std::vector<std::string> warnings;
};

// X-D-A-T drawn in the plane with the given y of T and the given types of D-A and A-T; X is defined from
// D, A and T as a dihedral.
Atom* Chain(WarnedTable& model, double tY, std::int32_t middleType, std::int32_t endType) {
    model.Build({"C", "C", "C", "C"}, {{0, 1}, {1, 2}, {2, 3}});
    const double y[4] = {0.0, 1.0, 1.0, tY};
    for (int i = 0; i < 4; ++i)
        model.GetAtom(i)->SetXYZ(Point3D(i * 1.0, y[i], 0.0));
    FindBondBetween(model.GetAtom(1), model.GetAtom(2))->SetBondType(middleType);
    FindBondBetween(model.GetAtom(2), model.GetAtom(3))->SetBondType(endType);
    Atom* x = model.GetAtom(0);
    x->SetDistanceAtom(model.GetAtom(1));
    x->SetAngleAtom(model.GetAtom(2));
    x->SetDihedralAtom(model.GetAtom(3));
    x->SetDihedralKind(0);
    return x;
}

// Single bonds drawn cis give an arbitrary 60 degrees, reported, and the next such choice takes the other
// sign; drawn trans they give 180; next to a double bond beyond a single one 120 (the single end's far atom
// carries no multiple bond); a double bond inside a 6-ring gives 0.
TEST(BuiltAtomDihedralsTest, ChosenDihedralsFollowTheDrawingAndAlternateArbitraryOnes) {
    bool flip = false;
    WarnedTable model;
    Atom* x = Chain(model, 0.0, kBondSingle, kBondSingle);
    ChooseDihedral(x, false, model, nullptr, flip);
    EXPECT_DOUBLE_EQ(x->GetZMatrixDihedral(), 60.0);
    ChooseDihedral(x, false, model, nullptr, flip);
    EXPECT_DOUBLE_EQ(x->GetZMatrixDihedral(), -60.0);
    EXPECT_EQ(model.warnings,
              (std::vector<std::string>(2, "Warning: Arbitrary dihedral chosen for C-C-C-C")));

    WarnedTable trans;
    x = Chain(trans, 2.0, kBondSingle, kBondSingle);
    ChooseDihedral(x, false, trans, nullptr, flip);
    EXPECT_DOUBLE_EQ(x->GetZMatrixDihedral(), 180.0);
    WarnedTable beyond;
    x = Chain(beyond, 2.0, kBondSingle, kBondDouble);
    ChooseDihedral(x, false, beyond, nullptr, flip);
    EXPECT_DOUBLE_EQ(std::fabs(x->GetZMatrixDihedral()), 120.0);
    EXPECT_TRUE(trans.warnings.empty());

    WarnedTable ring;
    ring.Build({"C", "C", "C", "C", "C", "C"}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}});
    for (int i = 0; i < 6; ++i)
        ring.GetAtom(i)->SetXYZ(Point3D(std::cos(i * 1.0472), std::sin(i * 1.0472), 0.0));
    FindBondBetween(ring.GetAtom(1), ring.GetAtom(2))->SetBondType(kBondDouble);
    for (Atom* atom : ring.GetAtoms())
        atom->workMark = 1;
    x = ring.GetAtom(0);
    x->SetDistanceAtom(ring.GetAtom(1));
    x->SetAngleAtom(ring.GetAtom(2));
    x->SetDihedralAtom(ring.GetAtom(3));
    x->SetZMatrixDihedral(99.0);
    ChooseDihedral(x, false, ring, nullptr, flip);
    EXPECT_DOUBLE_EQ(x->GetZMatrixDihedral(), 0.0);
}

// The side of X from the drawing's stereo bonds at C: A at 0, T at 120 and X at 240 degrees, only C-X a
// wedge (code 7) that starts at C: -1; drawn from X: +1; no stereo bond: 3. Two wedges on a ligand with
// three bonds and on one with a single bond: only the latter counts.
TEST(BuiltAtomDihedralsTest, DecidedSidesFollowTheWedges) {
    const SideLigand a{0, 0, 1, 0};
    const SideLigand none{};
    EXPECT_EQ(DecideSideFromDrawing({1, 7, 1, 240}, a, {0, 0, 1, 120}, none, false, true), -1);
    EXPECT_EQ(DecideSideFromDrawing({-1, 7, 1, 240}, a, {0, 0, 1, 120}, none, false, true), 1);
    EXPECT_EQ(DecideSideFromDrawing({0, 0, 1, 240}, a, {0, 0, 1, 120}, none, false, true), 3);
    const int tAlone = DecideSideFromDrawing({0, 0, 3, 240}, a, {-1, 7, 1, 120}, none, false, true);
    EXPECT_EQ(tAlone, 1);
    EXPECT_EQ(DecideSideFromDrawing({1, 7, 3, 240}, a, {-1, 7, 1, 120}, none, false, true), tAlone);
    // The model's bonds carry no stereo code: its atoms' sides stay undecided.
    TestTable model;
    model.Build({"C", "C", "C", "C"}, {{0, 1}, {0, 2}, {0, 3}});
    EXPECT_EQ(DecideSide(model.GetAtom(1), model.GetAtom(0), model.GetAtom(2), model.GetAtom(3), true), 3);
}

// The naming warnings list the atoms' symbols, turned round when the far end has the smaller number.
TEST(BuiltAtomDihedralsTest, BuildWarningsNameTheAtoms) {
    WarnedTable model;
    model.Build({"C", "N", "O", "S"}, {});
    Atom* c = model.GetAtom(0);
    Atom* n = model.GetAtom(1);
    Atom* o = model.GetAtom(2);
    Atom* s = model.GetAtom(3);
    ReportBuildWarning(model, "W", c);
    ReportBuildWarning(model, "W", c, n);
    ReportBuildWarning(model, "W", n, c);
    ReportBuildWarning(model, "W", o, n, c);
    ReportBuildWarning(model, "W", s, o, n, c);
    ReportBuildWarning(model, "W", c, n, o, s);
    EXPECT_EQ(model.warnings,
              (std::vector<std::string>{"W C", "W C-N", "W C-N", "W C-N-O", "W C-N-O-S", "W C-N-O-S"}));
}

} // namespace
