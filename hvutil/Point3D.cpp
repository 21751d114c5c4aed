#include "hvutil/Point3D.h"

#include <cmath>

double Point3D::Length() const {
    return std::sqrt(SquaredLength());
}

double Point3D::DistanceTo(const Point3D& q) const {
    return std::sqrt(SquaredDistanceTo(q));
}

double Point3D::Normalize() {
    const double length = Length();
    if (length > 1e-10) DivideBy(length);
    return length;
}
