/*
 * Checks vector, dihedral and placement routines against separately written reference formulas,
 * then the same geometry on atoms, and last the ideal lengths and angles looked up in force-field
 * tables. The random tests use fixed seeds and skip layouts whose reference points lie nearly in
 * line, where a plane or torsion is poorly defined. In a placement, kind 0 makes the third value a
 * torsion, while 1 or -1 makes it a second angle and picks the side of the reference plane. On
 * atoms, R1, R2 and R3 are the distance, angle and dihedral atoms. The table tests install their
 * own rows through ScopedParameterTables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "model/geometry/PointGeometry.h"
#include "parameters/ParameterSet.h"
#include "tests/model/ModelCoreTestUtil.h"
#include "tests/support/ScopedParameterTables.h"

using modeltest::Molecule;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The vector must not be zero, because its length is the divisor.
Point3D Unit(const Point3D& v) {
    const double l = std::sqrt(v.Dot(v));
    return Point3D(v.x / l, v.y / l, v.z / l);
}

Point3D Times(const Point3D& v, double s) {
    return Point3D(v.x * s, v.y * s, v.z * s);
}

// Reference torsion p0-p1-p2-p3 in degrees (atan2 form, positive clockwise looking along p1->p2).
double ReferenceTorsion(const Point3D& p0, const Point3D& p1, const Point3D& p2, const Point3D& p3) {
    // Taking away the part along p1->p2 leaves both end bonds in the plane across that axis, where
    // the angle between them is the torsion. Both atan2 arguments carry the same factor, the
    // product of the two remaining lengths, so v and w need no scaling, and the sign survives,
    // which acos would lose.
    const Point3D b1 = Unit(p2 - p1);
    Point3D v = p0 - p1, w = p3 - p2;
    v = v - Times(b1, v.Dot(b1));
    w = w - Times(b1, w.Dot(b1));
    return std::atan2(Cross(b1, v).Dot(w), v.Dot(w)) * 180.0 / kPi;
}

double ReferenceAngle(const Point3D& a, const Point3D& vertex, const Point3D& c) {
    const Point3D u = Unit(a - vertex), v = Unit(c - vertex);
    // Rounding can push the product of two unit vectors just past 1 or -1, where acos gives NaN,
    // so it is clamped first.
    return std::acos(std::max(-1.0, std::min(1.0, u.Dot(v)))) * 180.0 / kPi;
}

// Natural-extension placement of X with |X-A| = d, angle X-A-B = theta and torsion X-A-B-C = phi.
Point3D ReferencePlace(const Point3D& A, const Point3D& B, const Point3D& C, double d, double theta,
                       double phi) {
    const double t = theta * kPi / 180.0, f = phi * kPi / 180.0;
    // Builds a frame at A: bc runs from B to A, n is normal to the plane of the three points, and
    // m lies in that plane on C's side, so torsion 0 puts X on the same side as C. The minus sign
    // before the cosine makes an angle of 180 point away from B. A, B and C must not be in line,
    // or n has no direction.
    const Point3D bc = Unit(A - B);
    const Point3D n = Unit(Cross(B - C, bc));
    const Point3D m = Cross(n, bc);
    return A + Times(bc, -d * std::cos(t)) + Times(m, d * std::sin(t) * std::cos(f)) +
           Times(n, d * std::sin(t) * std::sin(f));
}

// A tolerance of 0 asks for exact equality, used where the result should be a fixed or copied
// value.
void ExpectNear(const Point3D& a, const Point3D& b, double tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The generator is taken by reference so that successive calls move on through its sequence
// instead of repeating one point.
Point3D RandomPoint(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    return Point3D(u(rng), u(rng), u(rng));
}

} // namespace

// Two zero vectors give pi, but a single zero vector gives 0, in either position. The last check
// shows that length plays no part: vectors of length 1 and 3 in opposite directions still give pi.
TEST(PointGeometry, VectorEdgeCases) {
    EXPECT_DOUBLE_EQ(AngleBetweenVectors(Point3D(), Point3D()), kPi);
    EXPECT_EQ(AngleBetweenVectors(Point3D(), Point3D(1, 0, 0)), 0.0);
    EXPECT_EQ(AngleBetweenVectors(Point3D(0, 2, 0), Point3D()), 0.0);
    EXPECT_DOUBLE_EQ(AngleBetweenVectors(Point3D(1, 0, 0), Point3D(-3, 0, 0)), kPi);

    Point3D tiny(1e-11, 0, 0);
    // A vector this short is left as it is, although its length is still returned.
    EXPECT_EQ(tiny.Normalize(), 1e-11);
    EXPECT_EQ(tiny.x, 1e-11);

    Point3D u;
    // Equal points have no direction between them, so the x axis is the agreed answer. Otherwise
    // the result points from the third argument towards the second, as 0, 3, 4 seen from the
    // origin shows.
    UnitVector(u, Point3D(2, 2, 2), Point3D(2, 2, 2));
    ExpectNear(u, Point3D(1, 0, 0), 0, "equal points");
    UnitVector(u, Point3D(0, 3, 4), Point3D());
    ExpectNear(u, Point3D(0, 0.6, 0.8), 1e-15, "3-4-5");
}

TEST(PointGeometry, DihedralMatchesAReferenceAndFlipsWhenMirrored) {
    const Point3D p1(1, 0, 0), p2(0, 0, 0), p3(0, 1, 0), p4(0, 1, 1), mirrored(0, 1, -1);
    // Only the size is checked here, on a right-angled layout. The next line requires the sign to
    // flip under mirroring, and the random comparison below fixes which sign is which.
    EXPECT_NEAR(std::fabs(DihedralAngle(p1, p2, p3, p4)) * kDegreesPerRadian, 90.0, 1e-12);
    EXPECT_NEAR(DihedralAngle(p1, p2, p3, p4), -DihedralAngle(p1, p2, p3, mirrored), 1e-12);
    EXPECT_EQ(SideOfPlane(p4, p1, p2, p3), -SideOfPlane(mirrored, p1, p2, p3));

    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i) {
        const Point3D a = RandomPoint(rng), b = RandomPoint(rng), c = RandomPoint(rng), d = RandomPoint(rng);
        EXPECT_NEAR(DihedralAngle(a, b, c, d) * kDegreesPerRadian, ReferenceTorsion(a, b, c, d), 1e-7) << i;
    }
}

TEST(PointGeometry, PlacementByDihedralMatchesNaturalExtension) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> angle(20.0, 160.0), torsion(-179.0, 179.0), distance(0.8, 2.5);
    for (int i = 0; i < 100; ++i) {
        const Point3D A = RandomPoint(rng), B = RandomPoint(rng), C = RandomPoint(rng);
        if (ReferenceAngle(A, B, C) < 10.0 || ReferenceAngle(A, B, C) > 170.0)
            continue; // keep C off the A-B line
        const double d = distance(rng), a1 = angle(rng), a2 = torsion(rng);
        Point3D out;
        // The same point must come back both as the return value and through out, and the zero
        // tolerance below holds the two to exact equality.
        const Point3D placed = PlaceByInternalCoordinates(out, A, d, B, a1, C, a2, 0);
        ExpectNear(placed, ReferencePlace(A, B, C, d, a1, a2), 1e-9, "placed");
        ExpectNear(out, placed, 0, "out");
    }
}

TEST(PointGeometry, PlacementBySecondAngleHitsBothAnglesAndMirrors) {
    std::mt19937 rng(5);
    int checked = 0;
    for (int i = 0; i < 200 && checked < 40; ++i) {
        const Point3D A = RandomPoint(rng), B = RandomPoint(rng), C = RandomPoint(rng);
        const double between = ReferenceAngle(B, A, C);
        // B and C must be well apart in direction as seen from A, since the side of their plane
        // and the mirror normal below both depend on it.
        if (between < 30.0 || between > 150.0) continue;
        // A target reachable on both sides: a point off the plane, measured.
        const Point3D target = ReferencePlace(A, B, C, 1.4, 100.0, 70.0);
        // Measuring both angles from a real point guarantees that they can be met together; two
        // angles picked at random might have no solution.
        const double a1 = ReferenceAngle(target, A, B), a2 = ReferenceAngle(target, A, C);
        Point3D up, down;
        // Both calls get the same distance and angles, so the sign of the last argument alone
        // separates the two solutions.
        PlaceByInternalCoordinates(up, A, 1.4, B, a1, C, a2, 1);
        PlaceByInternalCoordinates(down, A, 1.4, B, a1, C, a2, -1);
        EXPECT_NEAR(std::sqrt((up - A).Dot(up - A)), 1.4, 1e-9);
        EXPECT_NEAR(ReferenceAngle(up, A, B), a1, 1e-7);
        EXPECT_NEAR(ReferenceAngle(up, A, C), a2, 1e-7);
        EXPECT_EQ(SideOfPlane(up, A, B, C), 1);
        EXPECT_EQ(SideOfPlane(down, A, B, C), -1);
        // Mirror images through the plane of A, B and C.
        const Point3D n = Unit(Cross(B - A, C - A));
        // Taking away twice the height above the plane reflects a point through it.
        ExpectNear(down, up - Times(n, 2.0 * (up - A).Dot(n)), 1e-9, "mirror");
        ++checked;
    }
    // Guards against the filter above skipping so many layouts that the test passes with hardly
    // anything checked.
    EXPECT_GE(checked, 20);
}

// Each round puts x at a known place, has its three values computed from there, moves it away and
// places it again from those values. Kind 0 goes through the torsion and kind 1 through the second
// angle.
TEST(PointGeometry, InternalCoordinatesRoundTripOnAtoms) {
    std::mt19937 rng(3);
    for (int kind : {0, 1}) {
        int checked = 0;
        for (int i = 0; i < 30; ++i) {
            Molecule m;
            Atom* r1 = m.Add("C", RandomPoint(rng));
            Atom* r2 = m.Add("C", RandomPoint(rng));
            Atom* r3 = m.Add("C", RandomPoint(rng));
            const Point3D original =
                ReferencePlace(r1->GetXYZ(), r2->GetXYZ(), r3->GetXYZ(), 1.5, 109.5, 60.0);
            // Drops layouts where the three references are nearly in line, judged by the angles at
            // r2 and at r1.
            if (ReferenceAngle(r1->GetXYZ(), r2->GetXYZ(), r3->GetXYZ()) < 15.0 ||
                ReferenceAngle(r1->GetXYZ(), r2->GetXYZ(), r3->GetXYZ()) > 165.0 ||
                ReferenceAngle(r2->GetXYZ(), r1->GetXYZ(), r3->GetXYZ()) < 15.0)
                continue;
            Atom* x = m.Add("H", original);
            x->SetDistanceAtom(r1);
            x->SetAngleAtom(r2);
            x->SetDihedralAtom(r3);
            x->SetDihedralKind(static_cast<std::int16_t>(kind));
            x->ComputeInternalCoordinates();
            EXPECT_NEAR(x->GetZMatrixDistance(), 1.5, 1e-9);
            EXPECT_NEAR(x->GetZMatrixAngle(), 109.5, 1e-7);
            if (kind == 0) {
                EXPECT_NEAR(x->GetZMatrixDihedral(), 60.0, 1e-7);
            } else {
                EXPECT_NEAR(x->GetZMatrixDihedral(), ReferenceAngle(original, r1->GetXYZ(), r3->GetXYZ()),
                            1e-7);
                // Measuring may change the sign of the kind, so only its size is checked here. The
                // sign still matters: with the wrong one, the placement below would land on the
                // mirror image of the original.
                EXPECT_EQ(std::abs(x->GetDihedralKind()), 1);
            }
            // An unrelated position, so that a placement that did nothing could not pass.
            x->SetXYZ(9, 9, 9);
            x->PlaceFromInternalCoordinates();
            ExpectNear(x->GetXYZ(), original, 1e-7, kind ? "second angle" : "dihedral");
            ++checked;
        }
        EXPECT_GE(checked, 15) << kind;
    }
}

// References are added one at a time, and whatever they leave open is taken from where the atom
// already stands. The steps share x and build on its earlier references, so their order matters.
TEST(PointGeometry, PlacementWithMissingReferences) {
    Molecule m;
    Atom* a = m.Add("C", {1, 1, 1});
    Atom* b = m.Add("C", {1, 3, 1});
    Atom* x = m.Add("H", {4, 5, 6});

    x->PlaceFromInternalCoordinates(); // no reference at all
    ExpectNear(x->GetXYZ(), Point3D(), 0, "origin");

    x->SetDistanceAtom(a);
    x->SetZMatrixDistance(0.001); // below 0.003891: exactly on R1
    x->PlaceFromInternalCoordinates();
    ExpectNear(x->GetXYZ(), a->GetXYZ(), 0, "on R1");

    x->SetXYZ(1, 1, 5); // direction +z from R1 is kept
    x->SetZMatrixDistance(2.0);
    x->PlaceFromInternalCoordinates();
    ExpectNear(x->GetXYZ(), Point3D(1, 1, 3), 1e-12, "direction kept");

    // With R2 but no R3: distance and angle are met and the turn about the A-B axis is kept.
    x->SetXYZ(2.0, 1.5, 1.7);
    // P is a fixed mark for measuring the turn about the line through a and b. It adds the vector
    // from b to a, with its components shifted round by one place, to b: 0, -2, 0 becomes -2, 0,
    // 0, so P is -1, 3, 1, which lies off that line.
    const Point3D P(b->GetXYZ().x + (a->GetXYZ().y - b->GetXYZ().y),
                    b->GetXYZ().y + (a->GetXYZ().z - b->GetXYZ().z),
                    b->GetXYZ().z + (a->GetXYZ().x - b->GetXYZ().x));
    // Must be measured before the placement, which overwrites the position it is taken from.
    const double turnBefore = ReferenceTorsion(x->GetXYZ(), a->GetXYZ(), b->GetXYZ(), P);
    x->SetAngleAtom(b);
    x->SetZMatrixAngle(120.0);
    x->SetZMatrixDistance(1.1);
    x->PlaceFromInternalCoordinates();
    EXPECT_NEAR(AtomDistance(x, a), 1.1, 1e-9);
    EXPECT_NEAR(AtomAngleDegrees(x, a, b), 120.0, 1e-7);
    EXPECT_NEAR(ReferenceTorsion(x->GetXYZ(), a->GetXYZ(), b->GetXYZ(), P), turnBefore, 1e-7);

    // An angle of 180 puts the atom on the line A-B away from B.
    Point3D out;
    // With the angle at 180 the torsion of 33 has no effect. From b at y 3 through a at y 1,
    // another 1.5 leads to y -0.5.
    PlaceByInternalCoordinates(out, a->GetXYZ(), 1.5, b->GetXYZ(), 180.0, Point3D(7, 0, 0), 33.0, 0);
    ExpectNear(out, Point3D(1, -0.5, 1), 1e-12, "linear");

    // Rough placement from the references alone.
    Atom* c = m.Add("C", {0, 0, 5});
    Atom* y = m.Add("H");
    struct Case {
        Atom* r1;
        Atom* r2;
        Atom* r3;
        Point3D expected;
    };
    // With R1 alone the atom goes one unit along y from it. With R2 as well it goes one unit from
    // R1 directly away from R2. With all three the expected point is R1 + R2 - R3: 1+1-0, 1+3-0
    // and 1+1-5 give 2, 4, -3.
    for (const Case& k : std::vector<Case>{{nullptr, nullptr, nullptr, {0, 0, 0}},
                                           {a, nullptr, nullptr, {1, 2, 1}},
                                           {a, b, nullptr, {1, 0, 1}},
                                           {b, a, nullptr, {1, 4, 1}},
                                           {a, b, c, {2, 4, -3}}}) {
        y->SetDistanceAtom(k.r1);
        y->SetAngleAtom(k.r2);
        y->SetDihedralAtom(k.r3);
        y->PlaceNearReferences();
        ExpectNear(y->GetXYZ(), k.expected, 1e-12, "near references");
    }
}

TEST(PointGeometry, SecondAngleFormulaNeverGivesNaN) {
    // |K| = 2 with a second angle the first angle cannot reach.
    Point3D out;
    // Seen from the origin the two references are 90 degrees apart, so no direction is within 10
    // degrees of both. The test asks only for finite numbers, not for a particular point.
    PlaceByInternalCoordinates(out, Point3D(0, 0, 0), 1.0, Point3D(1, 0, 0), 10.0, Point3D(0, 1, 0), 10.0, 2);
    EXPECT_FALSE(std::isnan(out.x) || std::isnan(out.y) || std::isnan(out.z));
}

TEST(PointGeometry, RemeasureAcrossSetTouchesOnlyCrossingValues) {
    Molecule m;
    Atom* a = m.Add("C", {0, 0, 0});
    Atom* b = m.Add("C", {1.5, 0, 0});
    Atom* c = m.Add("C", {2, 1.4, 0});
    Atom* h = m.Add("H", {-0.5, 0.9, 0.3});
    m.Join(a, b);
    m.Join(b, c);
    m.Join(a, h);
    h->rectificationFlag = 1;
    h->SetDistanceAtom(a);
    h->SetAngleAtom(b);
    h->SetDihedralAtom(c);
    c->SetDistanceAtom(b);
    c->SetAngleAtom(a);
    for (Atom* x : {h, c}) {
        // No measured distance or angle can be -1, so a value that still reads -1 afterwards was
        // not touched.
        x->SetZMatrixDistance(-1.0);
        x->SetZMatrixAngle(-1.0);
        x->SetZMatrixDihedral(-1.0);
    }

    // Move c alone: c's distance and angle cross the boundary, h's dihedral too.
    c->SetXYZ(2.2, 1.6, 0.4);
    std::vector<Atom*> moved;
    // A value is measured again when some of the atoms that define it are in the second list and
    // some are not. Here that list holds c alone, so h keeps its distance and angle, which involve
    // only a and b.
    RemeasureAcrossSet({a, b, c, h}, {c}, true, [&moved](Atom* x) { moved.push_back(x); });
    EXPECT_NEAR(c->GetZMatrixDistance(), AtomDistance(c, b), 1e-12);
    EXPECT_NEAR(c->GetZMatrixAngle(), AtomAngleDegrees(c, b, a), 1e-12);
    EXPECT_EQ(c->GetZMatrixDihedral(), 0.0);  // no R3
    EXPECT_EQ(h->GetZMatrixDistance(), -1.0); // h and a both outside
    EXPECT_EQ(h->GetZMatrixAngle(), -1.0);
    EXPECT_NEAR(h->GetZMatrixDihedral(), DihedralAngleDegrees(h, a, b, c), 1e-12);
    EXPECT_EQ(a->GetZMatrixDistance(), 0.0); // atoms without references get 0
    EXPECT_TRUE(moved.empty()); // h depends on c only through the dihedral, and its R1 did not move

    // Move a (h's R1, bonded to h): h is re-placed.
    RemeasureAcrossSet({a, b, c, h}, {a}, true, [&moved](Atom* x) { moved.push_back(x); });
    // The list was still empty, so h is the sole atom reported. c is not, although a is its angle
    // atom. Nothing changed a's coordinates here; naming it in the set is enough.
    EXPECT_EQ(moved, std::vector<Atom*>{h});
}

namespace {

// Cells in the rows below follow this order. The third is the ideal length, and the last is the
// quality that comes back through kind when the row is used.
const std::vector<std::string> kStretchColumns = {"Bond_Type", "KS", "Length", "Bond_Dpl", "Quality"};
// The third, fourth and fifth cells hold the angles for hydrogen classes 0, 1 and 2 in that order,
// as the cases below show.
const std::vector<std::string> kAngleColumns = {"Angle_Type", "KB", "_XR2_", "_XH2_", "_XRH_", "Quality"};

} // namespace

TEST(PointGeometry, ForceFieldIdealLengths) {
    ScopedParameterTables tables;
    Molecule m;
    Atom* a = m.Add("C");
    Atom* b = m.Add("O");
    Atom* far = m.Add("N");
    a->typeNumber = 1;
    b->typeNumber = 7;
    far->typeNumber = 8;
    std::int16_t kind = 0;

    // No table, no record, no bond: the fallback unchanged.
    EXPECT_EQ(ForceFieldIdealValue(BondOrderValueFunction(), a, far, nullptr, nullptr, 1.23, &kind), 1.23);
    EXPECT_EQ(kind, 1);
    // Ideal values exist for two or three atoms; with a fourth the fallback comes back.
    EXPECT_EQ(ForceFieldIdealValue(BondOrderValueFunction(), a, b, far, far, 1.23, &kind),
              1.23); // four atoms

    // A length of 0 gives none; the row keyed in the other order is found all the same.
    tables.Install(gBondStretchTable,
                   TableXml(kStretchColumns, {{"7-8", "5", "0", "0", "3"}, {"7-1", "5", "1.21", "0", "5"}}));
    EXPECT_EQ(ForceFieldIdealValue(BondOrderValueFunction(), b, far, nullptr, nullptr, 1.4, &kind), 1.4);
    EXPECT_EQ(kind, 1);
    // The atoms are types 1 and 7 while the row is keyed 7-1. They are not bonded yet, so the
    // length comes back without any correction.
    EXPECT_EQ(ForceFieldIdealValue(BondOrderValueFunction(), a, b, nullptr, nullptr, 1.4, &kind), 1.21);
    EXPECT_EQ(kind, 5);

    // With a double bond: conjugation (b = 2 - order value) and electronegativity of a's other neighbour.
    Bond* ab = m.Join(a, b, 2);
    m.Join(a, far);
    // Gives the double bond an order value of 1.5, which makes b 2 - 1.5 = 0.5 in the sums below.
    // It compares bond pointers, so it has to be created after the bond.
    auto order = [ab](const Bond* bond) { return bond == ab ? 1.5 : 1.0; };
    const std::vector<std::string> conjugated = {"Bond_Type", "d_Force", "d_Length", "Quality"};
    tables.Install(gConjBondsTable, TableXml(conjugated, {{"1-7", "0", "0.1", "0"}}));
    tables.Install(gElectronTable,
                   TableXml({"Angle_Type", "d_Bond_Length", "Quality"}, {{"8-1-7", "-0.02", "0"}}));
    // The conjugation row adds 0.5 * 0.1 = 0.05 and the row for neighbour type 8 takes off 0.02,
    // so 1.21 becomes 1.24.
    EXPECT_NEAR(ForceFieldIdealValue(order, a, b, nullptr, nullptr, 1.4, &kind), 1.21 + 0.5 * 0.1 - 0.02,
                1e-12);

    // A conjugation record without value: x + 0.125 x b.
    tables.Install(gConjBondsTable, TableXml(conjugated, {{"1-7", "0", "-181", "0"}}));
    // Without a stored value the lengthening is a share of the length itself: 1.21 * 1.0625 =
    // 1.285625, less 0.02 gives 1.265625.
    EXPECT_NEAR(ForceFieldIdealValue(order, a, b, nullptr, nullptr, 1.4, &kind),
                1.21 * (1 + 0.125 * 0.5) - 0.02, 1e-12);
}

TEST(PointGeometry, ForceFieldIdealAnglesPickTheHydrogenClass) {
    ScopedParameterTables tables;
    const AtomTypeEntry* tetrahedral =
        tables.InstallBuildingTypes({TestAtomType("C Alkane", "C", kGeometryTetrahedral)}).GetEntries()[0];
    struct Case {
        const char* name;
        int heavyNeighbours; // besides a and c, none are rectifiers
        const char* first;
        const char* second;
        double expected;
    };
    // b has a, c and the extra neighbours as real bonds and a tetrahedral type (4 ligands):
    // 2 extra -> n + l - r = 0 -> class 0; 1 extra -> n + l = r + 1 -> class 2; 0 extra -> class 1.
    // A building angle of 0 or -181 is no angle.
    const std::vector<Case> cases = {
        {"class 0", 2, "100", "111", 100.0},
        {"class 0 with 0 for none", 2, "0", "111", 90.0},
        {"class 0 with -181 for none", 2, "-181", "111", 90.0},
        {"class 2 with second value", 1, "100", "111", 122.0},
        {"class 2 without second value", 1, "100", "-181", 100.0},
        {"class 1", 0, "100", "111", 111.0},
        {"class 1 without second value", 0, "100", "-181", 100.0},
        {"class 1 with 0 for the second", 0, "100", "0", 100.0},
    };
    for (const Case& k : cases) {
        // Each case replaces the whole table. The fifth cell stays 122, so that number can appear
        // only when class 2 is chosen.
        tables.Install(gAngleBendTable,
                       TableXml(kAngleColumns, {{"2-3-4", "0", k.first, k.second, "122", "9"}}));
        Molecule m;
        Atom* a = m.Add("C", {1, 0, 0});
        Atom* b = m.Add("C");
        Atom* c = m.Add("C", {0, 1, 0});
        a->typeNumber = 2;
        b->typeNumber = 3;
        c->typeNumber = 4;
        // The type supplies the 4 ligands that the class is worked out from.
        b->SetAtomType(tetrahedral);
        m.Join(a, b);
        m.Join(b, c);
        for (int i = 0; i < k.heavyNeighbours; ++i)
            m.Join(b, m.Add("C"));
        std::int16_t kind = 0;
        const double expected = k.expected;
        EXPECT_EQ(ForceFieldIdealValue(BondOrderValueFunction(), a, b, c, nullptr, 90.0, &kind), expected)
            << k.name;
        // 90 is the fallback passed in and no row contains it, so an expected 90 also means that
        // no table value was used and kind must be 1.
        EXPECT_EQ(kind, expected == 90.0 ? 1 : 9) << k.name;
    }
    // A three-membered ring takes its own table: nothing there gives the fallback.
    tables.Install(gRing3AngleTable, TableXml(kAngleColumns, {}));
    // The row for 2-3-4 from the last case is still in the general angle table, so getting 60 back
    // shows that a ring of three does not fall back on it.
    Molecule ring;
    Atom* a = ring.Add("C");
    Atom* b = ring.Add("C");
    Atom* c = ring.Add("C");
    a->typeNumber = 2;
    b->typeNumber = 3;
    c->typeNumber = 4;
    ring.Join(a, b);
    ring.Join(b, c);
    ring.Join(c, a);
    EXPECT_EQ(SmallRingSize(a, b, c), 3);
    // The last argument may be null when the caller has no use for the quality.
    EXPECT_EQ(ForceFieldIdealValue(BondOrderValueFunction(), a, b, c, nullptr, 60.0, nullptr), 60.0);
}
