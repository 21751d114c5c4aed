// The 4x4 affine transform of 3D points, and two small vector helpers over plain arrays.
//
// Storage is column by column: row r, column c is position 4c + r, the translation is positions 12 to 14 and
// positions 3, 7, 11, 15 the bottom row. Every composing operation pre-multiplies (this becomes other x this
// with column vectors), so the operation composed last is applied to a point last.
//
// Only MatrixTemplate3D<double> exists: the members are defined and instantiated in MatrixTemplate3D.cpp.
#pragma once

#include <cstddef>

#include "hvutil/Point3D.h"

namespace hv {

template <typename T> class MatrixTemplate3D {
public:
    MatrixTemplate3D(); // the identity
    MatrixTemplate3D(const MatrixTemplate3D& other) = default;
    MatrixTemplate3D& operator=(const MatrixTemplate3D& other) = default;
    virtual ~MatrixTemplate3D() = default;

    void SetIdentity();
    void SetFromArray(const T values[16]);
    void GetArray(T values[16]) const;

    // Element at a storage position (0 to 15).
    T operator[](std::size_t position) const { return m_[position]; }
    T& operator[](std::size_t position) { return m_[position]; }

    void TransformPoint(const Point3D& in, Point3D& out) const;
    Point3D TransformPoint(const Point3D& in) const;
    // Inverts the matrix on every call.
    void InverseTransformPoint(const Point3D& in, Point3D& out) const;

    T Determinant() const;
    // The 3x3 minor of `values` without `column` and `row`, negated when row + column is odd.
    static T Cofactor(const T values[16], int column, int row);
    // The adjugate over the determinant; the identity for a determinant of exactly 0.
    MatrixTemplate3D Inverse() const;
    MatrixTemplate3D Transpose() const;

    MatrixTemplate3D& Multiply(const MatrixTemplate3D& other);          // this = other x this
    MatrixTemplate3D Product(const MatrixTemplate3D& other) const;      // other x this
    MatrixTemplate3D& MultiplyByInverse(const MatrixTemplate3D& other); // this = inverse(other) x this

    // Rotations by an angle in radians about the coordinate axes (translation included).
    void RotateX(T angle); // +Y towards +Z
    void RotateY(T angle); // +Z towards +X
    void RotateZ(T angle); // +X towards +Y

    // Composes the reflection-rotation that carries `direction` onto -Z; nothing for a direction along Z.
    void AlignToNegativeZ(const Point3D& direction);
    // Composes a turn by `angle`, right-handed about the direction p1 -> p2, about the line through p1 and
    // p2.
    void RotateAboutLine(const Point3D& p1, const Point3D& p2, T angle);
    // Turns the transform about `centre` so that the image of `point`, seen from the centre, points along
    // `target` (two passes about single axes, approximate). Always true.
    bool AlignDirection(const Point3D& target, const Point3D& point, const Point3D& centre);

private:
    T m_[16];
};

extern template class MatrixTemplate3D<double>;

// Square root of the sum of squares / sum of products of the first `count` values (count >= 1).
double VectorNorm(const double* values, std::size_t count);
double VectorDot(const double* a, const double* b, std::size_t count);

} // namespace hv
