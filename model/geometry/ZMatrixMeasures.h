// Measures over the positions a z-matrix builder enters for the atoms of its block, and the collinearity
// test of its ordering. Every atom asked for must be in the map.
#pragma once

#include <map>

#include "hvutil/Point3D.h"

class VrtAtom;

using AtomPointMap = std::map<const VrtAtom*, Point3D>;

// True when the angle at p2 between p1 and p3 is below `toleranceDegrees` or above 180 minus it.
bool ArePointsNearlyCollinear(const Point3D& p1, const Point3D& p2, const Point3D& p3,
                              double toleranceDegrees);
double MeasureDistance(const AtomPointMap& points, const VrtAtom* a, const VrtAtom* b);
// Degrees, at b.
double MeasureAngle(const AtomPointMap& points, const VrtAtom* a, const VrtAtom* b, const VrtAtom* c);
// Degrees.
double MeasureDihedral(const AtomPointMap& points, const VrtAtom* a, const VrtAtom* b, const VrtAtom* c,
                       const VrtAtom* d);
