/*
 * Checks the 4x4 transform template with double elements and the vector helpers. Expected values
 * come from hand-worked sums, a determinant summed over permutations and a rotation formula
 * applied directly to points, so they do not lean on the tested code. The first test pins the
 * storage order on which later ones rely when they set elements by position, such as 12 to 14 for
 * the translation. The rest check the order of composition, inversion, alignment and rotation
 * about a line, including their special cases.
 */
#include "hvutil/MatrixTemplate3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using Matrix = hv::MatrixTemplate3D<double>;
constexpr double kPi = std::numbers::pi;

// A tolerance of 0.0 demands exact equality, which suits small whole numbers and matrices that
// must stay untouched.
void ExpectPointNear(const Point3D& expected, const Point3D& actual, double tolerance = 1e-12) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void ExpectMatrixNear(const Matrix& expected, const Matrix& actual, double tolerance = 1e-12) {
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "position " << i;
}

Matrix FromArray(const std::array<double, 16>& values) {
    Matrix m;
    m.SetFromArray(values.data());
    return m;
}

// Determinant by the permutation (Leibniz) formula, independent of the cofactor expansion.
double LeibnizDeterminant(const Matrix& m) {
    // p[row] is the column taken in that row. The array must start sorted, because
    // next_permutation only moves upwards; from here it visits all 24 orders.
    std::array<int, 4> p = {0, 1, 2, 3};
    double sum = 0.0;
    do {
        // An odd number of pairs in the wrong order makes the term negative: {1, 0, 2, 3} has one
        // such pair.
        int inversions = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                if (p[i] > p[j]) ++inversions;
        double product = inversions % 2 ? -1.0 : 1.0;
        for (int row = 0; row < 4; ++row)
            product *= m[4 * p[row] + row];
        sum += product;
    } while (std::next_permutation(p.begin(), p.end()));
    return sum;
}

// Turn of v by `angle` about the unit `axis` (Rodrigues).
Point3D Rodrigues(const Point3D& v, Point3D axis, double angle) {
    axis.Normalize();
    Point3D kxv;
    axis.Cross(v, kxv);
    const double c = std::cos(angle), s = std::sin(angle), kv = axis.Dot(v);
    return Point3D(v.x * c + kxv.x * s + axis.x * kv * (1 - c), v.y * c + kxv.y * s + axis.y * kv * (1 - c),
                   v.z * c + kxv.z * s + axis.z * kv * (1 - c));
}

TEST(MatrixTest, StorageIsColumnMajorWithTranslationAt12) {
    const Matrix identity;
    ExpectPointNear(Point3D(1, 2, 3), identity.TransformPoint(Point3D(1, 2, 3)), 0.0);

    // Each position holds a different number, so a swap of row and column shows up. The point
    // below gives x = 2 - 15 + 45 + 13 = 45, y = 50 and z = 55.
    std::array<double, 16> values{};
    for (int i = 0; i < 16; ++i)
        values[i] = i + 1;
    const Matrix m = FromArray(values);
    std::array<double, 16> back{};
    m.GetArray(back.data());
    EXPECT_EQ(values, back);

    // Row r, column c at 4c + r; the bottom row (positions 3, 7, 11, 15) is never read.
    const Point3D p(2, -3, 5);
    ExpectPointNear(
        Point3D(1 * 2 + 5 * -3 + 9 * 5 + 13, 2 * 2 + 6 * -3 + 10 * 5 + 14, 3 * 2 + 7 * -3 + 11 * 5 + 15),
        m.TransformPoint(p), 0.0);
    // Source and target are one object here, so x may not be overwritten before y and z are worked
    // out from the old values.
    Point3D inPlace = p;
    m.TransformPoint(inPlace, inPlace);
    ExpectPointNear(m.TransformPoint(p), inPlace, 0.0);

    const Matrix t = m.Transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m[4 * c + r], t[4 * r + c]);

    Matrix reset = m;
    reset.SetIdentity();
    ExpectMatrixNear(Matrix(), reset, 0.0);
}

// Positive angles follow the right-hand rule: Y goes to Z about X, Z to X about Y and X to Y about
// Z. The determinant of 1 rules out a reflection.
TEST(MatrixTest, AxisRotationsTurnTheRightWay) {
    struct Case {
        char axis;
        Point3D from, to;
    };
    const std::vector<Case> cases = {
        {'X', {0, 1, 0}, {0, 0, 1}},  {'X', {0, 0, 1}, {0, -1, 0}}, {'Y', {0, 0, 1}, {1, 0, 0}},
        {'Y', {1, 0, 0}, {0, 0, -1}}, {'Z', {1, 0, 0}, {0, 1, 0}},  {'Z', {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        Matrix m;
        if (c.axis == 'X') m.RotateX(kPi / 2);
        if (c.axis == 'Y') m.RotateY(kPi / 2);
        if (c.axis == 'Z') m.RotateZ(kPi / 2);
        ExpectPointNear(c.to, m.TransformPoint(c.from));
        EXPECT_NEAR(1.0, m.Determinant(), 1e-12);
    }

    // The translation is rotated as well.
    Matrix shifted;
    // The origin is first moved to (1, 0, 0), and the later quarter turn takes it to (0, 1, 0); it
    // would stay at (1, 0, 0) if only the rotation block were turned.
    shifted[12] = 1.0;
    shifted.RotateZ(kPi / 2);
    ExpectPointNear(Point3D(0, 1, 0), shifted.TransformPoint(Point3D()));
}

TEST(MatrixTest, OperationComposedLastIsAppliedLast) {
    const double a = 0.7, b = -1.3;
    const Point3D p(0.3, -1.2, 2.5);

    Matrix m;
    m.RotateX(a);
    m.RotateZ(b);
    Matrix rx, rz;
    rx.RotateX(a);
    rz.RotateZ(b);
    ExpectPointNear(rz.TransformPoint(rx.TransformPoint(p)), m.TransformPoint(p));
    // If both orders gave nearly the same point, the check above would prove nothing about the
    // order.
    Point3D reversed = rx.TransformPoint(rz.TransformPoint(p));
    EXPECT_GT(reversed.DistanceTo(m.TransformPoint(p)), 0.1);

    // Multiply composes the other transform after this one; Product does the same on a copy.
    Matrix moved;
    moved[12] = 4.0;
    moved[14] = -2.0;
    Matrix composed = rx;
    const Matrix product = composed.Product(moved);
    ExpectMatrixNear(rx, composed, 0.0);
    composed.Multiply(moved);
    ExpectMatrixNear(product, composed, 0.0);
    ExpectPointNear(moved.TransformPoint(rx.TransformPoint(p)), composed.TransformPoint(p));

    // MultiplyByInverse undoes Multiply.
    composed.MultiplyByInverse(moved);
    ExpectMatrixNear(rx, composed);
}

TEST(MatrixTest, DeterminantAndInverseOverATable) {
    Matrix rotation;
    rotation.RotateX(0.4);
    rotation.RotateY(-2.1);
    rotation.RotateZ(1.1);
    rotation[12] = 3.0;
    rotation[13] = -7.0;
    rotation[14] = 0.5;
    // Each group of four is a column. The upper 3x3 block has the determinant 2*12 + 1*4 + 0.5*2 =
    // 29, and the bottom row 0 0 0 1 makes that the determinant of the whole matrix.
    std::array<double, 16> general = {2, 1, 0, 0, -1, 3, 2, 0, 0.5, 0, 4, 0, 1, 2, 3, 1};
    // The bottom row is 4, 2, 1, 2, so an inverse that assumed 0 0 0 1 there would fail.
    std::array<double, 16> fullBottomRow = {1, 2, 3, 4, 0, 1, 5, 2, 7, 0, 1, 1, 3, 3, 0, 2};
    std::array<double, 16> scaled = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, -0.5, 0, 1, 1, 1, 1};
    std::array<double, 16> reflection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    const std::vector<Matrix> table = {Matrix(),           rotation,
                                       FromArray(general), FromArray(fullBottomRow),
                                       FromArray(scaled),  FromArray(reflection)};
    for (std::size_t n = 0; n < table.size(); ++n) {
        SCOPED_TRACE(n);
        const Matrix& m = table[n];
        const double det = LeibnizDeterminant(m);
        EXPECT_NEAR(det, m.Determinant(), 1e-12 * std::max(1.0, std::fabs(det)));
        ASSERT_NE(0.0, det);
        const Matrix inverse = m.Inverse();
        ExpectMatrixNear(Matrix(), m.Product(inverse), 1e-12); // m x inverse
        ExpectMatrixNear(Matrix(), inverse.Product(m), 1e-12); // inverse x m
        const Point3D p(1.5, -0.25, 8);
        Point3D back;
        m.InverseTransformPoint(m.TransformPoint(p), back);
        // TransformPoint ignores the bottom row, so the way back can be expected to reach p only
        // if that row is 0 0 0 1.
        if (m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1) ExpectPointNear(p, back, 1e-12);
    }

    // The inverse of a rotation is its transpose.
    Matrix pure;
    pure.RotateY(0.9);
    pure.RotateX(-0.3);
    ExpectMatrixNear(pure.Transpose(), pure.Inverse());

    // Singular matrices invert to the identity.
    std::array<double, 16> zeros{};
    // The second column (2, 4, 6, 0) is twice the first, which makes the determinant exactly 0 in
    // whole numbers.
    std::array<double, 16> rankDeficient = {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const auto& values : {zeros, rankDeficient}) {
        const Matrix singular = FromArray(values);
        EXPECT_EQ(0.0, singular.Determinant());
        ExpectMatrixNear(Matrix(), singular.Inverse(), 0.0);
    }
}

TEST(MatrixTest, CofactorSignsFollowRowPlusColumn) {
    std::array<double, 16> values = {2, 1, 0, 0, -1, 3, 2, 0, 0.5, 0, 4, 0, 1, 2, 3, 1};
    // Leaving out row 0 and column 1 (positions 4..7) leaves rows 1-3 of columns 0, 2, 3.
    const double minor01 = 1 * (4 * 1 - 0 * 3) - 0 * (0 * 1 - 0 * 2) + 0 * (0 * 3 - 4 * 2);
    // The arguments after the array are the column, then the row. Their sum of 1 is odd, so the
    // minor 4 must come back as -4.
    EXPECT_DOUBLE_EQ(-minor01, Matrix::Cofactor(values.data(), 1, 0));
    // Row 3 and column 3 out: the rotation block, sign +.
    const double minor33 = 2 * (3 * 4 - 0 * 2) - (-1) * (1 * 4 - 0 * 0) + 0.5 * (1 * 2 - 3 * 0);
    EXPECT_DOUBLE_EQ(minor33, Matrix::Cofactor(values.data(), 3, 3));
}

// The direction keeps its length and ends on the negative Z axis. The determinant of -1 means that
// the matrix also mirrors, so it is not a pure rotation.
TEST(MatrixTest, AlignToNegativeZ) {
    for (const Point3D d : {Point3D(1, 0, 0), Point3D(0.3, -2, 1.5), Point3D(-1, -1, -4), Point3D(0, 2, 0)}) {
        Matrix m;
        m.AlignToNegativeZ(d);
        ExpectPointNear(Point3D(0, 0, -std::sqrt(d.SquaredLength())), m.TransformPoint(d));
        EXPECT_NEAR(-1.0, m.Determinant(), 1e-12);
    }
    // A direction on the Z axis leaves the matrix as it was, so (0, 0, 5) still points to +Z
    // afterwards.
    for (const Point3D d : {Point3D(0, 0, 5), Point3D(0, 0, -5)}) {
        Matrix m;
        m.AlignToNegativeZ(d);
        ExpectMatrixNear(Matrix(), m, 0.0);
    }
}

TEST(MatrixTest, RotateAboutLineIsRightHandedAboutP1ToP2OrAboutPlusZ) {
    struct Case {
        Point3D p1, p2;
        double angle;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {1, 0, 0}, kPi / 2},        {{0, 0, 0}, {0, 0, 1}, 0.8}, {{0, 0, 0}, {0, 0, -1}, kPi / 2},
        {{1, 2, 3}, {1, 2, -4}, -0.6},          {{1, 2, 3}, {2, 0, 5}, 1.7}, {{-3, 1, 0}, {-3, 4, 0}, 2.9},
        {{0.5, 0.5, 0.5}, {-1, 2, -0.2}, -2.2},
    };
    const std::vector<Point3D> probes = {{1, 0, 0}, {0, 1, 0}, {2, -1, 3}, {-4, 0.5, 1}};
    for (const Case& c : cases) {
        Matrix m;
        m.RotateAboutLine(c.p1, c.p2, c.angle);
        // A line along the Z axis turns about +Z, whichever way it points.
        Point3D axis = c.p2 - c.p1;
        // The line from (1, 2, 3) to (1, 2, -4) has the axis (0, 0, -7), which is replaced by +Z;
        // otherwise the expected turn would go the other way.
        if (axis.x == 0.0 && axis.y == 0.0) axis = Point3D(0, 0, 1);
        for (const Point3D& p : probes) {
            // The formula turns about an axis through the origin, so the probe is taken relative
            // to p1 and moved back afterwards.
            const Point3D expected = Rodrigues(p - c.p1, axis, c.angle) + c.p1;
            ExpectPointNear(expected, m.TransformPoint(p), 1e-12);
        }
    }
    // Looking from p2 towards p1 the turn is counter-clockwise: about +X, +Y goes to +Z.
    Matrix m;
    m.RotateAboutLine(Point3D(), Point3D(1, 0, 0), kPi / 2);
    ExpectPointNear(Point3D(0, 0, 1), m.TransformPoint(Point3D(0, 1, 0)));
    // Along -Z the turn is still about +Z: +X goes to +Y.
    Matrix down;
    down.RotateAboutLine(Point3D(), Point3D(0, 0, -1), kPi / 2);
    ExpectPointNear(Point3D(0, 1, 0), down.TransformPoint(Point3D(1, 0, 0)));

    // Composed after what is already there.
    Matrix base;
    base.RotateY(0.3);
    base[13] = 2.0;
    Matrix composed = base;
    composed.RotateAboutLine(Point3D(1, 1, 1), Point3D(2, 3, 1), 0.5);
    const Point3D p(0.2, 0.4, -0.9);
    ExpectPointNear(Rodrigues(base.TransformPoint(p) - Point3D(1, 1, 1), Point3D(1, 2, 0), 0.5) +
                        Point3D(1, 1, 1),
                    composed.TransformPoint(p));

    // Coincident points or a zero angle change nothing.
    Matrix unchanged = base;
    unchanged.RotateAboutLine(Point3D(1, 2, 3), Point3D(1, 2, 3), 1.0);
    unchanged.RotateAboutLine(Point3D(1, 2, 3), Point3D(4, 2, 3), 0.0);
    // Coincident points give no axis. With zero tolerance, neither call may leave even rounding
    // errors behind.
    ExpectMatrixNear(base, unchanged, 0.0);
}

TEST(MatrixTest, AlignDirectionTurnsAboutTheCentre) {
    // target is a direction seen from the centre, not a position: with the centre (5, 5, 5) the
    // point (6, 5, 5) has the offset (1, 0, 0), which must turn to (0, 1, 0).
    struct Case {
        Point3D target, point, centre;
    };
    // Cases where the remaining error after the first pass lies about one axis, so two passes are exact.
    const std::vector<Case> cases = {
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}},
        {{0, 3, 3}, {1, 0, 0}, {0, 0, 0}},
        {{0, 1, 0}, {6, 5, 5}, {5, 5, 5}},
        {{0, 0, -2}, {1, 2, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        Matrix m;
        EXPECT_TRUE(m.AlignDirection(c.target, c.point, c.centre));
        ExpectPointNear(c.centre, m.TransformPoint(c.centre));
        // Only directions are compared, since target may have another length than the offset, as
        // (0, 3, 3) has against (1, 0, 0).
        Point3D seen = m.TransformPoint(c.point) - c.centre, target = c.target;
        seen.Normalize();
        target.Normalize();
        ExpectPointNear(target, seen, 1e-12);
        EXPECT_NEAR(1.0, m.Determinant(), 1e-12);
    }
}

// The count limits how many elements are used: 3 and 4 give 5, and with 12 the norm is 13. The
// fourth values, 100 and 7, would spoil the results if they were read.
TEST(MatrixTest, VectorNormAndDot) {
    const double a[] = {3, 4, 12, 100};
    const double b[] = {1, -2, 0.5, 7};
    EXPECT_DOUBLE_EQ(5.0, hv::VectorNorm(a, 2));
    EXPECT_DOUBLE_EQ(13.0, hv::VectorNorm(a, 3));
    EXPECT_DOUBLE_EQ(3 - 8 + 6.0, hv::VectorDot(a, b, 3));
    EXPECT_DOUBLE_EQ(3.0, hv::VectorDot(a, b, 1));
}

} // namespace
