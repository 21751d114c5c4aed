/*
 * Small geometry helpers that mostly forward to one worker per topic. The bond-length overloads
 * pass true for the dimension flag, the projections rest on mkPlaneOffset, and the axis-specific
 * rotations end in mkRotatePoints, which builds one matrix and applies it to the points in place.
 * A null angle pointer counts as no rotation.
 */
#include "chemcore/perception/mkGeometry.h"

#include <cmath>

#include "hvutil/MatrixTemplate3D.h"

namespace {

constexpr double kZero = 1e-10;

double AngleOrZero(const double* angle) {
    return angle ? *angle : 0.0;
}

} // namespace

double mkBondLengthSquared(const mkMolecule& molecule, int bond, mkCoordinateSource* source) {
    return mkBondLengthSquared(molecule, bond, true, source);
}

double mkBondLength(const mkMolecule& molecule, int bond, mkCoordinateSource* source) {
    return mkBondLength(molecule, bond, true, source);
}

Point3D mkPlaneOffset(const Point3D& P, const mkPlane& plane) {
    Point3D step = plane.normal;
    // The length is signed: for a plane through the origin with normal (0, 0, 1) and P = (0, 0, 3)
    // it is -3, so the step runs against the normal.
    return step.SetLength((plane.point - P).Dot(plane.normal));
}

Point3D mkProjectOntoPlane(const Point3D& P, const mkPlane& plane) {
    return P + mkPlaneOffset(P, plane);
}

mkLine mkProjectPairOntoPlane(const mkLine& pair, const mkPlane& plane) {
    return {mkProjectOntoPlane(pair.p0, plane), mkProjectOntoPlane(pair.p1, plane)};
}

bool mkDirectionAngles(const Point3D& v, double& azimuth, double& polar) {
    Point3D u = v;
    const double length = v.Length();
    // A near-zero vector is not divided; atan2 still gives a result, so (0, 0, 0) yields 0 for
    // both angles.
    if (length > kZero) u.DivideBy(length);
    azimuth = std::atan2(u.y, u.x);
    polar = std::atan2(std::sqrt(u.x * u.x + u.y * u.y), u.z);
    return true;
}

bool mkGetDihedralAngle(const Point3D& p1, const Point3D& p2, const Point3D& p3, const Point3D& p4,
                        double& angle) {
    angle = DihedralAngle(p1, p2, p3, p4);
    return true;
}

void mkRotatePoints(double ax, double ay, double az, const Point3D* centre, std::vector<Point3D>& points) {
    hv::MatrixTemplate3D<double> transform;
    // Elements 12 to 14 hold the translation. The centre must move to the origin before the
    // rotations and back after them, or the points would turn about the origin.
    if (centre) {
        transform[12] -= centre->x;
        transform[13] -= centre->y;
        transform[14] -= centre->z;
    }
    transform.RotateX(ax);
    transform.RotateY(ay);
    transform.RotateZ(az);
    if (centre) {
        transform[12] += centre->x;
        transform[13] += centre->y;
        transform[14] += centre->z;
    }
    for (Point3D& p : points)
        p = transform.TransformPoint(p);
}

void mkRotatePointsY(std::vector<Point3D>& points, const double* angle, const Point3D* centre) {
    mkRotatePoints(0.0, AngleOrZero(angle), 0.0, centre, points);
}

void mkRotatePointsZ(std::vector<Point3D>& points, const double* angle, const Point3D* centre) {
    mkRotatePoints(0.0, 0.0, AngleOrZero(angle), centre, points);
}

void mkRotatePointsZY(std::vector<Point3D>& points, const double* zAngle, const double* yAngle,
                      const Point3D* centre) {
    mkRotatePoints(0.0, AngleOrZero(yAngle), AngleOrZero(zAngle), centre, points);
}
