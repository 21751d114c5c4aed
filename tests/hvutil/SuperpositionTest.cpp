#include "hvutil/Superposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Matrix = hv::MatrixTemplate3D<double>;
using Points = std::vector<Point3D>;

void ExpectPointNear(const Point3D& expected, const Point3D& actual, double tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// A rigid motion: turns about three axes, then a shift.
Matrix Motion(double ax, double ay, double az, const Point3D& shift) {
    Matrix m;
    m.RotateX(ax);
    m.RotateY(ay);
    m.RotateZ(az);
    m[12] += shift.x;
    m[13] += shift.y;
    m[14] += shift.z;
    return m;
}

Points Apply(const Matrix& m, const Points& points) {
    Points out;
    for (const Point3D& p : points)
        out.push_back(m.TransformPoint(p));
    return out;
}

double SquaredDeviation(const Points& a, const Points& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += a[i].SquaredDistanceTo(b[i]);
    return sum;
}

// A small molecule-like cloud: no three of the first points collinear.
const Points kCloud = {{0, 0, 0},         {1.5, 0, 0},      {2.1, 1.3, 0},     {1.2, 2.4, 0.4},
                       {-0.4, 1.9, -0.8}, {0.6, -1.1, 1.2}, {2.9, -0.7, -1.0}, {3.4, 1.8, 1.5}};

TEST(EigenSymmetric3Test, EigenpairsOfATable) {
    const std::vector<std::vector<double>> table = {
        {4, 0, 0, 0, 1, 0, 0, 0, 9},         // diagonal
        {2, 1, 0, 1, 3, 0.5, 0, 0.5, -1},    // already tridiagonal
        {5, 2, -1, 2, 3, 0.7, -1, 0.7, 4},   // general
        {2, 1, 1, 1, 2, 1, 1, 1, 2},         // repeated eigenvalue 1
        {1e-8, 3, 2, 3, 1e-8, -4, 2, -4, 0}, // indefinite
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (std::size_t n = 0; n < table.size(); ++n) {
        SCOPED_TRACE(n);
        double a[3][3];
        for (int i = 0; i < 9; ++i)
            a[i / 3][i % 3] = table[n][i];
        hv::EigenSymmetric3 eigen(a);
        ASSERT_TRUE(eigen.Solve());
        const double trace = a[0][0] + a[1][1] + a[2][2];
        EXPECT_NEAR(trace, eigen.diagonal[0] + eigen.diagonal[1] + eigen.diagonal[2], 1e-12);
        EXPECT_GE(eigen.diagonal[0], eigen.diagonal[1]);
        EXPECT_GE(eigen.diagonal[1], eigen.diagonal[2]);
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) {
                const double av =
                    a[r][0] * eigen.rows[0][c] + a[r][1] * eigen.rows[1][c] + a[r][2] * eigen.rows[2][c];
                EXPECT_NEAR(eigen.diagonal[c] * eigen.rows[r][c], av, 1e-12);
            }
            for (int c2 = 0; c2 < 3; ++c2) {
                const double dot = eigen.rows[0][c] * eigen.rows[0][c2] +
                                   eigen.rows[1][c] * eigen.rows[1][c2] +
                                   eigen.rows[2][c] * eigen.rows[2][c2];
                EXPECT_NEAR(c == c2 ? 1.0 : 0.0, dot, 1e-12);
            }
        }
    }
}

TEST(FitPlaneTest, CoplanarAndScatteredPoints) {
    // A tilted square: z = x + 2.
    const Points square = {{0, 0, 2}, {1, 0, 3}, {1, 1, 3}, {0, 1, 2}};
    Point3D centroid, normal;
    EXPECT_NEAR(0.0, hv::FitPlane(square, centroid, normal), 1e-12);
    ExpectPointNear(Point3D(0.5, 0.5, 2.5), centroid, 1e-15);
    EXPECT_NEAR(1.0, normal.Length(), 1e-12);
    EXPECT_NEAR(1.0, std::fabs(normal.Dot(Point3D(-1, 0, 1))) / std::sqrt(2.0), 1e-12);

    // The result is the sum of squared distances from the plane it returns, and no other plane does better.
    const double residual = hv::FitPlane(kCloud, centroid, normal);
    double sum = 0.0;
    for (const Point3D& p : kCloud)
        sum += std::pow((p - centroid).Dot(normal), 2);
    EXPECT_NEAR(sum, residual, 1e-10);
    for (const Point3D& other : {Point3D(0, 0, 1), Point3D(0.1, 0.2, 1), Point3D(1, 1, 1)}) {
        Point3D u = other;
        u.Normalize();
        double s = 0.0;
        for (const Point3D& p : kCloud)
            s += std::pow((p - centroid).Dot(u), 2);
        EXPECT_GE(s, residual - 1e-12);
    }
}

TEST(FitLineTest, EndsSpanTheProjections) {
    Point3D first, second;
    ASSERT_TRUE(hv::FitLine({{0, 0, 0}, {0.2, 0, 0}}, first, second));
    // The direction's sign is the solver's choice; the first end is the smaller projection and the second
    // end lies one unit from the centroid.
    const double dir = second.x > first.x ? 1.0 : -1.0;
    ExpectPointNear(Point3D(dir > 0 ? 0.0 : 0.2, 0, 0), first, 1e-12);
    ExpectPointNear(Point3D(0.1 + dir, 0, 0), second, 1e-12);

    // Points spread along (1, 2, 2)/3 through (1, 1, 1): the ends are the extreme points.
    const Point3D v(1.0 / 3, 2.0 / 3, 2.0 / 3);
    Points line;
    for (double t : {-3.0, -1.0, 0.5, 2.0, 1.5})
        line.push_back(Point3D(1 + t * v.x, 1 + t * v.y, 1 + t * v.z));
    ASSERT_TRUE(hv::FitLine(line, first, second));
    const Point3D lo(1 - 3 * v.x, 1 - 3 * v.y, 1 - 3 * v.z), hi(1 + 2 * v.x, 1 + 2 * v.y, 1 + 2 * v.z);
    const bool forward = (second - first).Dot(v) > 0;
    ExpectPointNear(forward ? lo : hi, first, 1e-12);
    ExpectPointNear(forward ? hi : lo, second, 1e-12);

    EXPECT_FALSE(hv::FitLine({}, first, second));
}

TEST(AlignByThreePointsTest, RecoversMotionAndScale) {
    const Point3D p0(0, 0, 0), p1(1.5, 0, 0), p2(2.1, 1.3, 0.4);
    const Matrix motion = Motion(0.3, -1.2, 2.0, Point3D(4, -2, 7));
    const Point3D q0 = motion.TransformPoint(p0), q1 = motion.TransformPoint(p1),
                  q2 = motion.TransformPoint(p2);
    Matrix m;
    ASSERT_TRUE(hv::AlignByThreePoints(p0, p1, p2, q0, q1, q2, m, false));
    ExpectPointNear(p0, m.TransformPoint(q0), 1e-12);
    ExpectPointNear(p1, m.TransformPoint(q1), 1e-12);
    ExpectPointNear(p2, m.TransformPoint(q2), 1e-12);

    // With the scale flag a uniformly scaled copy is laid on exactly, and an unscaled one gets scale 1.
    Matrix scaleBy2;
    scaleBy2[0] = scaleBy2[5] = scaleBy2[10] = 2.0;
    const Matrix scaledMotion = scaleBy2.Product(motion);
    ASSERT_TRUE(hv::AlignByThreePoints(p0, p1, p2, scaledMotion.TransformPoint(p0),
                                       scaledMotion.TransformPoint(p1), scaledMotion.TransformPoint(p2), m,
                                       true));
    ExpectPointNear(p1, m.TransformPoint(scaledMotion.TransformPoint(p1)), 1e-12);
    ExpectPointNear(p2, m.TransformPoint(scaledMotion.TransformPoint(p2)), 1e-12);
    ASSERT_TRUE(hv::AlignByThreePoints(p0, p1, p2, q0, q1, q2, m, true));
    EXPECT_NEAR(1.0, std::cbrt(m.Determinant()), 1e-12);

    // A triple in a plane across the X axis (all x equal) is handled too.
    const Point3D r0(2, 0, 0), r1(2, 1, 0), r2(2, 0.3, 1.1);
    ASSERT_TRUE(hv::AlignByThreePoints(r0, r1, r2, motion.TransformPoint(r0), motion.TransformPoint(r1),
                                       motion.TransformPoint(r2), m, false));
    ExpectPointNear(r2, m.TransformPoint(motion.TransformPoint(r2)), 1e-12);
}

TEST(AlignByThreePointsTest, TripleOntoItselfIsTheIdentity) {
    // Triples whose unit vectors meet with a rounded cosine just above 1.
    const std::vector<Points> triples = {
        {{-2.2720285240222169, 2.0396942548101968, -2.5756507172936605},
         {-2.8875119370925804, -0.37762835823053464, 0.41586795474052529},
         {-2.4386910264592609, -1.5126701893183736, -2.7562155745100436}},
        {{-0.28096620209026169, -2.1277791154153514, 1.1689419435907293},
         {-0.044184472398476338, -0.87656956220257021, -1.7065379247314147},
         {2.8418896271272391, 1.5949582471847279, 2.4798087173945218}},
        {kCloud[0], kCloud[1], kCloud[2]},
    };
    for (const Points& t : triples) {
        for (const bool scale : {false, true}) {
            Matrix m;
            ASSERT_TRUE(hv::AlignByThreePoints(t[0], t[1], t[2], t[0], t[1], t[2], m, scale));
            for (std::size_t i = 0; i < 16; ++i)
                EXPECT_NEAR(Matrix()[i], m[i], 1e-12) << i;
        }
    }
}

TEST(AlignByThreePointsTest, InPlaneTurnIsTheBestOne) {
    // For triples of different shapes no further turn about the fitted plane's normal lowers the error.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    auto randomPoint = [&] { return Point3D(coordinate(random), coordinate(random), coordinate(random)); };
    int tried = 0;
    while (tried < 400) {
        const Points p = {randomPoint(), randomPoint(), randomPoint()};
        const Points q = {randomPoint(), randomPoint(), randomPoint()};
        Matrix m;
        if (!hv::AlignByThreePoints(p[0], p[1], p[2], q[0], q[1], q[2], m, false)) continue;
        ++tried;
        Point3D centre = p[0] + p[1] + p[2], normal;
        centre.DivideBy(3.0);
        (p[1] - p[0]).Cross(p[1] - p[2], normal);
        const double fitted = SquaredDeviation(p, Apply(m, q));
        for (double turn = 0.5; turn < 6.3; turn += 0.5) {
            Matrix turned = m;
            turned.RotateAboutLine(centre, centre + normal, turn);
            EXPECT_LE(fitted, SquaredDeviation(p, Apply(turned, q)) + 1e-9) << tried << " " << turn;
        }
    }
}

TEST(AlignByThreePointsTest, RejectsDegenerateTriples) {
    const Point3D a(0, 0, 0), b(1, 0, 0), c(0.3, 1, 0);
    const std::vector<std::vector<Point3D>> degenerate = {
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},     // collinear
        {{0, 0, 0}, {1, 0, 0}, {5, 0.001, 0}}, // nearly collinear
        {{1, 2, 3}, {1, 2, 3}, {0, 5, 1}},     // coincident points
        {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
    };
    for (const auto& t : degenerate) {
        Matrix m;
        m[12] = 9.0;
        EXPECT_FALSE(hv::AlignByThreePoints(a, b, c, t[0], t[1], t[2], m, false));
        EXPECT_FALSE(hv::AlignByThreePoints(t[0], t[1], t[2], a, b, c, m, true));
        EXPECT_EQ(9.0, m[12]);
    }
}

TEST(FindSuperpositionTest, RecoversAKnownMotion) {
    const Matrix motion = Motion(1.1, 0.4, -2.5, Point3D(-3, 10, 2.5));
    const Points moved = Apply(motion, kCloud);
    Matrix m;
    double error = -1.0;
    ASSERT_TRUE(hv::FindSuperposition(kCloud, moved, m, 0.0, 100.0, &error, false));
    EXPECT_NEAR(0.0, error, 1e-20);
    const Matrix inverse = motion.Inverse();
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(inverse[i], m[i], 1e-12) << i;

    // The flag set as the converter uses it: the scale comes out as 1.
    ASSERT_TRUE(hv::FindSuperposition(kCloud, moved, m, 0.0, 100.0, nullptr, true));
    EXPECT_NEAR(0.0, SquaredDeviation(kCloud, Apply(m, moved)), 1e-20);

    // A = B: no motion at all.
    ASSERT_TRUE(hv::FindSuperposition(kCloud, kCloud, m, 0.0, 100.0, &error, false));
    EXPECT_NEAR(0.0, error, 1e-24);
}

TEST(FindSuperpositionTest, NoisyCopyAndMirrorImage) {
    const Matrix motion = Motion(-0.7, 2.2, 0.9, Point3D(1, 2, 3));
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> noise(-0.02, 0.02);
    Points noisy = Apply(motion, kCloud);
    for (Point3D& p : noisy)
        p += Point3D(noise(random), noise(random), noise(random));

    Matrix m;
    double error = 0.0;
    ASSERT_TRUE(hv::FindSuperposition(kCloud, noisy, m, 0.0, 100.0, &error, false));
    EXPECT_NEAR(error, SquaredDeviation(kCloud, Apply(m, noisy)), 1e-12);
    EXPECT_LT(error, kCloud.size() * 3 * 0.02 * 0.02 * 4);
    // Close to the true inverse motion, and rigid.
    const Matrix inverse = motion.Inverse();
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(inverse[i], m[i], 0.1) << i;
    EXPECT_NEAR(1.0, m.Determinant(), 1e-12);

    // A mirror image cannot be laid on by a rotation: the result stays a proper rotation and the error is
    // large.
    Points mirrored;
    for (const Point3D& p : kCloud)
        mirrored.push_back(Point3D(-p.x, p.y, p.z));
    ASSERT_TRUE(hv::FindSuperposition(kCloud, mirrored, m, 0.0, 100.0, &error, false));
    EXPECT_NEAR(1.0, m.Determinant(), 1e-12);
    EXPECT_GT(error, 1.0);
}

TEST(FindSuperpositionTest, FailsWithoutUsableTriples) {
    const Points three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<std::pair<Points, Points>> failing = {
        {three, {{0, 0, 0}, {1, 0, 0}}}, // fewer than three moving points
        {{{0, 0, 0}, {1, 0, 0}}, three}, // reference list shorter
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}, // only a collinear triple
    };
    for (const auto& [a, b] : failing) {
        Matrix m;
        m[13] = 5.0;
        double error = -1.0;
        EXPECT_FALSE(hv::FindSuperposition(a, b, m, 0.0, 100.0, &error, false));
        EXPECT_EQ(-1.0, error);
        for (std::size_t i = 0; i < 16; ++i)
            EXPECT_EQ(Matrix()[i], m[i]);
    }

    // Limits that exclude every pair of points leave nothing to try.
    Matrix m;
    EXPECT_FALSE(hv::FindSuperposition(kCloud, kCloud, m, 200.0, 300.0, nullptr, false));
    EXPECT_FALSE(hv::FindSuperposition(kCloud, kCloud, m, 0.0, 0.5, nullptr, false));
    // Negative limits switch the filter off.
    EXPECT_TRUE(hv::FindSuperposition(kCloud, kCloud, m, -1.0, 0.5, nullptr, false));
}

TEST(AlignPointSetsTest, LaysSourceOntoTarget) {
    const Matrix motion = Motion(0.2, 1.4, -0.6, Point3D(5, 0, -1));
    const Points target = Apply(motion, kCloud);
    Matrix m;
    hv::AlignPointSets(target, kCloud, m);
    EXPECT_NEAR(0.0, SquaredDeviation(target, Apply(m, kCloud)), 1e-20);

    // A further point on top of source point 0 is passed over when choosing the third point.
    Points source = {kCloud[0], kCloud[1], kCloud[0], kCloud[2]};
    hv::AlignPointSets(Apply(motion, source), source, m);
    EXPECT_NEAR(1.0, m.Determinant(), 1e-12);
    EXPECT_NEAR(0.0, SquaredDeviation(Apply(motion, source), Apply(m, source)), 1e-20);

    // Two points: point 0 lands on target 0 and the direction is aligned (exactly here, where two axis turns
    // suffice).
    const Points twoSource = {{1, 1, 1}, {3, 1, 1}};
    const Points twoTarget = {{0, 0, 5}, {0, 2, 7}};
    hv::AlignPointSets(twoTarget, twoSource, m);
    ExpectPointNear(twoTarget[0], m.TransformPoint(twoSource[0]), 1e-12);
    ExpectPointNear(Point3D(0, 1.4142135623730951, 5 + 1.4142135623730951), m.TransformPoint(twoSource[1]),
                    1e-12);

    // One point: only the shift.
    hv::AlignPointSets({{1, 2, 3}}, {{-1, 0, 4}}, m);
    ExpectPointNear(Point3D(2, 2, -1), m.TransformPoint(Point3D(0, 0, 0)), 0.0);
    hv::AlignPointSets({}, {}, m);
    ExpectPointNear(Point3D(7, 8, 9), m.TransformPoint(Point3D(7, 8, 9)), 0.0);
}

} // namespace
