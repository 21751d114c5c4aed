/*
 * Measures distances, angles and dihedrals over the points of an atom map, and tests three points
 * for near collinearity; the vector helpers return radians, so results are converted to degrees
 * here.
 */
#include "model/geometry/ZMatrixMeasures.h"

#include <cmath>

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;
}

bool ArePointsNearlyCollinear(const Point3D& p1, const Point3D& p2, const Point3D& p3,
                              double toleranceDegrees) {
    Point3D u;
    Point3D v;
    p1.Subtract(p2, u);
    p3.Subtract(p2, v);
    const double degrees = AngleBetweenVectors(u, v) * kDegreesPerRadian;
    // Both ends of the range count as a line: with a tolerance of 5, angles of 3 and 177 degrees
    // pass and 90 does not.
    return degrees < toleranceDegrees || degrees > 180.0 - toleranceDegrees;
}

// An atom missing from the map makes at throw std::out_of_range, here and in the measures below.
double MeasureDistance(const AtomPointMap& points, const VrtAtom* a, const VrtAtom* b) {
    return std::sqrt(points.at(a).SquaredDistanceTo(points.at(b)));
}

double MeasureAngle(const AtomPointMap& points, const VrtAtom* a, const VrtAtom* b, const VrtAtom* c) {
    Point3D u;
    Point3D v;
    points.at(a).Subtract(points.at(b), u);
    points.at(c).Subtract(points.at(b), v);
    return AngleBetweenVectors(u, v) * kDegreesPerRadian;
}

double MeasureDihedral(const AtomPointMap& points, const VrtAtom* a, const VrtAtom* b, const VrtAtom* c,
                       const VrtAtom* d) {
    return DihedralAngle(points.at(a), points.at(b), points.at(c), points.at(d)) * kDegreesPerRadian;
}
