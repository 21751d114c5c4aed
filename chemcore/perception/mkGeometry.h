// Free geometry functions over atom coordinates and plain points: distances (optionally through a
// coordinate source), projection onto a plane, direction angles, dihedrals, and turning point lists.
// Angles are radians; a vector of length at most 1e-10 counts as zero. DirectionAngle2D, mkTranslateAtoms
// and mkRotateAtoms2D come with mkGeometryBasics.h, the distance measures with mkMeasures.h.
#pragma once

#include <vector>

#include "chemcore/objects/mkCoordinateSource.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "chemcore/objects/mkMeasures.h"
#include "hvutil/Point3D.h"

// mkBondLengthSquared and mkBondLength without the dimension flag.
double mkBondLengthSquared(const mkMolecule& molecule, int bond, mkCoordinateSource* source);
double mkBondLength(const mkMolecule& molecule, int bond, mkCoordinateSource* source);

// The step from P to its projection on the plane (point R, normal N taken as a unit vector as it stands):
// N scaled to the length (R - P) . N.
Point3D mkPlaneOffset(const Point3D& P, const mkPlane& plane);
// The orthogonal projection of P onto the plane.
Point3D mkProjectOntoPlane(const Point3D& P, const mkPlane& plane);
mkLine mkProjectPairOntoPlane(const mkLine& pair, const mkPlane& plane);
// Azimuth atan2(uy, ux) and polar atan2(sqrt(ux^2 + uy^2), uz) of the unit vector along v (v itself when
// it counts as zero). Always true.
bool mkDirectionAngles(const Point3D& v, double& azimuth, double& polar);
// The signed dihedral angle of the four points. Always true.
bool mkGetDihedralAngle(const Point3D& p1, const Point3D& p2, const Point3D& p3, const Point3D& p4,
                        double& angle);

// Replaces every point by its image under one transform: rotation about x by ax, then y by ay, then z by
// az, about the centre when given (else the origin).
void mkRotatePoints(double ax, double ay, double az, const Point3D* centre, std::vector<Point3D>& points);
void mkRotatePointsY(std::vector<Point3D>& points, const double* angle, const Point3D* centre);
void mkRotatePointsZ(std::vector<Point3D>& points, const double* angle, const Point3D* centre);
void mkRotatePointsZY(std::vector<Point3D>& points, const double* zAngle, const double* yAngle,
                      const Point3D* centre);
