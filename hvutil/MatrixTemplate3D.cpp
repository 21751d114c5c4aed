/*
 * Builds rigid motions and other transforms by composing 4x4 matrices, and applies them to points.
 * Multiply is the centre of it: the rotations, the alignment and MultiplyByInverse each form a
 * second matrix and hand it over to be put in front of the current one. Turns about a line or a
 * centre first shift the translation so that the pivot lies at the origin, and must add the same
 * shift back at the end. That shortcut relies on a bottom row of 0, 0, 0, 1.
 */
#include "hvutil/MatrixTemplate3D.h"

#include <cmath>

namespace hv {
namespace {

constexpr int Pos(int row, int column) {
    return 4 * column + row;
}

} // namespace

template <typename T> MatrixTemplate3D<T>::MatrixTemplate3D() {
    SetIdentity();
}

template <typename T> void MatrixTemplate3D<T>::SetIdentity() {
    // Positions 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; ++i)
        m_[i] = (i % 5 == 0) ? T(1) : T(0);
}

template <typename T> void MatrixTemplate3D<T>::SetFromArray(const T values[16]) {
    for (int i = 0; i < 16; ++i)
        m_[i] = values[i];
}

template <typename T> void MatrixTemplate3D<T>::GetArray(T values[16]) const {
    for (int i = 0; i < 16; ++i)
        values[i] = m_[i];
}

// Takes the fourth coordinate of the point as 1 and does not read the bottom row, so no division
// by a fourth coordinate takes place.
template <typename T> void MatrixTemplate3D<T>::TransformPoint(const Point3D& in, Point3D& out) const {
    const double x = in.x, y = in.y, z = in.z; // `in` and `out` may be the same point
    out.x = m_[0] * x + m_[4] * y + m_[8] * z + m_[12];
    out.y = m_[1] * x + m_[5] * y + m_[9] * z + m_[13];
    out.z = m_[2] * x + m_[6] * y + m_[10] * z + m_[14];
}

template <typename T> Point3D MatrixTemplate3D<T>::TransformPoint(const Point3D& in) const {
    Point3D out;
    TransformPoint(in, out);
    return out;
}

template <typename T> void MatrixTemplate3D<T>::InverseTransformPoint(const Point3D& in, Point3D& out) const {
    Inverse().TransformPoint(in, out);
}

template <typename T> T MatrixTemplate3D<T>::Cofactor(const T values[16], int column, int row) {
    // Lists the three row and column indices that remain; leaving out row 1 gives rows 0, 2, 3, so
    // at(1, c) then reads row 2 of the full matrix.
    int rows[3], columns[3];
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != row) rows[n++] = i;
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != column) columns[n++] = i;
    auto at = [&](int r, int c) { return values[Pos(rows[r], columns[c])]; };
    const T minor = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                    at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                    at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    return ((row + column) % 2 != 0) ? -minor : minor;
}

template <typename T> T MatrixTemplate3D<T>::Determinant() const {
    // Expands along row 0, whose cofactors carry the alternating signs already.
    T det = 0;
    for (int c = 0; c < 4; ++c)
        det += m_[Pos(0, c)] * Cofactor(m_, c, 0);
    return det;
}

template <typename T> MatrixTemplate3D<T> MatrixTemplate3D<T>::Inverse() const {
    MatrixTemplate3D result;
    const T det = Determinant();
    if (det == T(0)) return result;
    // Cofactor takes the column first, so passing (i, j) swaps the indices as the adjugate needs:
    // row 0, column 1 of the result comes from the cofactor of row 1, column 0.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result.m_[Pos(i, j)] = Cofactor(m_, i, j) / det;
    return result;
}

template <typename T> MatrixTemplate3D<T> MatrixTemplate3D<T>::Transpose() const {
    MatrixTemplate3D result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.m_[Pos(r, c)] = m_[Pos(c, r)];
    return result;
}

template <typename T> MatrixTemplate3D<T>& MatrixTemplate3D<T>::Multiply(const MatrixTemplate3D& other) {
    // The product is gathered apart because m_ is still being read, and `other` may be this same
    // matrix.
    T product[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            T sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += other.m_[Pos(r, k)] * m_[Pos(k, c)];
            product[Pos(r, c)] = sum;
        }
    SetFromArray(product);
    return *this;
}

template <typename T> MatrixTemplate3D<T> MatrixTemplate3D<T>::Product(const MatrixTemplate3D& other) const {
    MatrixTemplate3D result(*this);
    result.Multiply(other);
    return result;
}

template <typename T>
MatrixTemplate3D<T>& MatrixTemplate3D<T>::MultiplyByInverse(const MatrixTemplate3D& other) {
    return Multiply(other.Inverse());
}

template <typename T> void MatrixTemplate3D<T>::RotateX(T angle) {
    // Starts as the identity, so only the four entries of the turning plane are set. At a quarter
    // turn c is 0 and s is 1, which takes (0, 1, 0) to (0, 0, 1).
    MatrixTemplate3D r;
    const T c = std::cos(angle), s = std::sin(angle);
    r.m_[Pos(1, 1)] = c;
    r.m_[Pos(2, 2)] = c;
    r.m_[Pos(1, 2)] = -s;
    r.m_[Pos(2, 1)] = s;
    Multiply(r);
}

template <typename T> void MatrixTemplate3D<T>::RotateY(T angle) {
    MatrixTemplate3D r;
    const T c = std::cos(angle), s = std::sin(angle);
    r.m_[Pos(0, 0)] = c;
    r.m_[Pos(2, 2)] = c;
    r.m_[Pos(0, 2)] = s;
    r.m_[Pos(2, 0)] = -s;
    Multiply(r);
}

template <typename T> void MatrixTemplate3D<T>::RotateZ(T angle) {
    MatrixTemplate3D r;
    const T c = std::cos(angle), s = std::sin(angle);
    r.m_[Pos(0, 0)] = c;
    r.m_[Pos(1, 1)] = c;
    r.m_[Pos(0, 1)] = -s;
    r.m_[Pos(1, 0)] = s;
    Multiply(r);
}

template <typename T> void MatrixTemplate3D<T>::AlignToNegativeZ(const Point3D& d) {
    // The length of the direction's shadow on the XY plane; it is a divisor below, so a direction
    // along Z must leave here.
    const T e = std::sqrt(d.x * d.x + d.y * d.y);
    if (e == T(0)) return;
    const T n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    MatrixTemplate3D a;
    // The rows are perpendicular unit vectors, the last one being the reversed direction. For d =
    // (3, 0, 4), e is 3 and n is 5, the rows are (0, 1, 0), (-0.8, 0, 0.6) and (-0.6, 0, -0.8),
    // and d lands on (0, 0, -5).
    const T rows[3][3] = {{-d.y / e, d.x / e, 0},
                          {-d.z * d.x / (n * e), -d.z * d.y / (n * e), e / n},
                          {-d.x / n, -d.y / n, -d.z / n}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a.m_[Pos(r, c)] = rows[r][c];
    Multiply(a);
}

template <typename T>
void MatrixTemplate3D<T>::RotateAboutLine(const Point3D& p1, const Point3D& p2, T angle) {
    // Two equal points define no axis; the test is exact, with no tolerance.
    if ((p1.x == p2.x && p1.y == p2.y && p1.z == p2.z) || angle == T(0)) return;
    MatrixTemplate3D align;
    align.AlignToNegativeZ(p2 - p1);
    // The alignment reflects (determinant -1), which makes the Z turn right-handed about p1 -> p2 for every
    // line off the Z axis. A line along the Z axis is left unaligned, so its turn is about +Z whichever way
    // the line points; callers that need the sense of a line along -Z give its points the other way round.
    m_[12] -= p1.x;
    m_[13] -= p1.y;
    m_[14] -= p1.z;
    // With p1 at the origin, the line is laid on the Z axis, turned about it and laid back; the
    // order of these three calls must stay, or the line itself would move.
    Multiply(align);
    RotateZ(angle);
    MultiplyByInverse(align);
    m_[12] += p1.x;
    m_[13] += p1.y;
    m_[14] += p1.z;
}

template <typename T>
bool MatrixTemplate3D<T>::AlignDirection(const Point3D& t, const Point3D& point, const Point3D& centre) {
    // From here until the shift is undone, a transformed point is its offset from the centre.
    m_[12] -= centre.x;
    m_[13] -= centre.y;
    m_[14] -= centre.z;
    for (int pass = 0; pass < 2; ++pass) {
        // Taken anew in each pass, because the first turn has moved the point.
        const Point3D o = TransformPoint(point);
        // h, g and f are the sizes of the X, Y and Z parts of the cross product of target and
        // offset. The largest names the axis about which a single turn corrects most. For t = (1,
        // 0, 0) and o = (0, 2, 0) only f is nonzero, and RotateZ by minus a quarter turn brings o
        // to (2, 0, 0).
        const T h = std::fabs(t.z * o.y - t.y * o.z);
        const T g = std::fabs(t.x * o.z - t.z * o.x);
        const T f = std::fabs(t.y * o.x - t.x * o.y);
        if (h > g && h >= f)
            RotateX(std::atan2(t.z, t.y) - std::atan2(o.z, o.y));
        else if (g >= h && g >= f)
            RotateY(std::atan2(t.x, t.z) - std::atan2(o.x, o.z));
        else
            RotateZ(std::atan2(t.y, t.x) - std::atan2(o.y, o.x));
    }
    m_[12] += centre.x;
    m_[13] += centre.y;
    m_[14] += centre.z;
    return true;
}

// The members are defined only in this unit, so another element type would need its own
// instantiation here to link.
template class MatrixTemplate3D<double>;

double VectorNorm(const double* values, std::size_t count) {
    return std::sqrt(VectorDot(values, values, count));
}

double VectorDot(const double* a, const double* b, std::size_t count) {
    // A count of zero leaves the sum at 0, and VectorNorm then gives 0 as well.
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

} // namespace hv
