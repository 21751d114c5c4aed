// Positions of 3D geometry objects: the point, line and plane of each kind computed from the positions of
// the atoms (and other geometry objects) it is built on, read through a geometry-aware coordinate source.
#pragma once

#include <vector>

#include "chemcore/objects/mkCoordinateSource.h"
#include "chemcore/objects/mkErr.h"

class mkGeom3d;

Point3D mkComputeGeom3dPoint(const mkGeom3d& object, mkCoordinateSource_Geom& source);
// The zero line for kinds without one.
mkLine mkComputeGeom3dLine(const mkGeom3d& object, mkCoordinateSource_Geom& source);
// The zero plane for kinds without one (the outline is then left as it is).
mkPlane mkComputeGeom3dPlane(const mkGeom3d& object, mkCoordinateSource_Geom& source,
                             std::vector<Point3D>* outline);

// Two points give the line through them, more the extreme projections on their best-fit line; fewer
// deliver "Not enough points" to the destination (and its answer is the result).
bool mkFitLineThroughPoints(const Point3D* points, int count, mkLine& line, mkErrDest errors);
// The centroid and the normal of the best-fit plane; the zero plane for no points.
bool mkFitPlaneThroughPoints(const std::vector<Point3D>& points, mkPlane& plane);
// The four corners, in the plane, of the rectangle that bounds the points seen along the normal.
void mkPlaneOutlineOfPoints(std::vector<Point3D>& outline, const std::vector<Point3D>& points,
                            const mkPlane& plane);
Point3D mkLineMidpoint(const mkLine& line);
