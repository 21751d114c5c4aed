/*
 * Works out where geometric objects lie (points, lines and planes) from the atoms and other
 * objects they refer to. The object's type selects the construction, and the coordinate source
 * supplies the current positions, lines and planes by index. Asking for the point of a line or
 * plane object goes through the line or plane computation and reduces its result to one point.
 * Outlines are laid out flat in the xy plane and then turned towards the plane's normal by two
 * rotations.
 */
#include "chemcore/molutil/mkGeom3dPositions.h"

#include <algorithm>
#include <cmath>

#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "hvutil/Superposition.h"

namespace {

constexpr double kTiny = 1e-10;

Point3D Scaled(Point3D p, double s) {
    p *= s;
    return p;
}

Point3D PositionOf(int index, const mkGeom3d& object, mkCoordinateSource_Geom& source) {
    // A negative index, or one for which the source has no point, falls back to the object's own
    // stored position.
    const Point3D* p = index >= 0 ? source.GetPoint(index) : nullptr;
    return p ? *p : object.GetXYZ();
}

std::vector<Point3D> PositionsOf(const mkSet& atoms, mkCoordinateSource_Geom& source) {
    std::vector<Point3D> points;
    // Atoms without a position are dropped, so the result can be shorter than the set or empty,
    // and its indices are not atom numbers.
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a))
        if (const Point3D* p = source.GetPoint(a)) points.push_back(*p);
    return points;
}

// Azimuth and polar angle of a direction.
void AnglesOf(Point3D n, double& phi, double& theta) {
    // TurnY by theta followed by TurnZ by phi carries the z axis onto n. The direction (1, 0, 0)
    // gives phi 0 and theta pi / 2; a zero vector gives 0 for both, which means no turn.
    if (n.Length() > kTiny) n.Normalize();
    phi = std::atan2(n.y, n.x);
    theta = std::atan2(std::sqrt(n.x * n.x + n.y * n.y), n.z);
}

void TurnY(Point3D& p, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double x = c * p.x + s * p.z, z = -s * p.x + c * p.z;
    p.x = x;
    p.z = z;
}

void TurnZ(Point3D& p, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double x = c * p.x - s * p.y, y = s * p.x + c * p.y;
    p.x = x;
    p.y = y;
}

} // namespace

Point3D mkLineMidpoint(const mkLine& line) {
    Point3D m = line.p0;
    m += line.p1;
    m.DivideBy(2);
    return m;
}

Point3D mkComputeGeom3dPoint(const mkGeom3d& object, mkCoordinateSource_Geom& source) {
    switch (object.m_type) {
    case kmkGeomPoint1: {
        const Point3D a = PositionOf(object.m_a_0, object, source);
        // The difference is deliberately not normalised: the value 0.7 gives the midpoint of A and
        // B, and 2.8 a point twice as far from A as B is.
        Point3D d = PositionOf(object.m_a_1, object, source) - a;
        // The value is a length in units in which the distance from A to B is 1.4.
        if (d.Length() > kTiny) d = Scaled(d, object.m_val / 1.4);
        return a + d;
    }
    case kmkGeomPoint2: {
        const Point3D a = PositionOf(object.m_a_0, object, source);
        // Here the value is a fraction of the way: 0 gives A, 0.25 a quarter of the distance and 1
        // gives B.
        return a + Scaled(PositionOf(object.m_a_1, object, source) - a, object.m_val);
    }
    case kmkGeomPointFromNormal: {
        const mkLine* line = source.GetLine(object.m_a_1);
        Point3D d = line ? line->p1 - line->p0 : Point3D();
        // With a unit direction the value becomes a plain distance from the first point along the
        // line.
        d.Normalize();
        return PositionOf(object.m_a_0, object, source) + Scaled(d, object.m_val);
    }
    case kmkGeomLineFromPoints:
        return mkLineMidpoint(mkComputeGeom3dLine(object, source));
    case kmkGeomPlaneFromPoints:
    case kmkGeomPlaneFromLine:
        return mkComputeGeom3dPlane(object, source, nullptr).point;
    case kmkGeomCentroid: {
        const std::vector<Point3D> points = PositionsOf(object.m_varAttach.m_asAtoms, source);
        Point3D sum;
        for (const Point3D& p : points)
            sum += p;
        // No atoms: the zero point.
        if (!points.empty()) sum.DivideBy(static_cast<double>(points.size()));
        return sum;
    }
    case kmkGeomPointOnPlane:
        // As a point, this type is just its first reference; mkComputeGeom3dLine gives the same
        // type a line from there along the plane's normal.
        return PositionOf(object.m_a_0, object, source);
    default:
        return object.GetXYZ();
    }
}

mkLine mkComputeGeom3dLine(const mkGeom3d& object, mkCoordinateSource_Geom& source) {
    mkLine line;
    if (object.m_type == kmkGeomPointOnPlane) {
        line.p0 = PositionOf(object.m_a_0, object, source);
        const mkPlane* plane = source.GetPlane(object.m_a_1, nullptr);
        // Without a plane both ends coincide and the line has no length.
        line.p1 = line.p0 + (plane ? plane->normal : Point3D());
    } else if (object.m_type == kmkGeomLineFromPoints) {
        const std::vector<Point3D> points = PositionsOf(object.m_asMisc, source);
        mkFitLineThroughPoints(points.data(), static_cast<int>(points.size()), line, kmkErrDest_Report);
    }
    return line;
}

mkPlane mkComputeGeom3dPlane(const mkGeom3d& object, mkCoordinateSource_Geom& source,
                             std::vector<Point3D>* outline) {
    mkPlane plane;
    if (object.m_type == kmkGeomPlaneFromLine) {
        plane.point = PositionOf(object.m_a_0, object, source);
        const mkLine* line = source.GetLine(object.m_a_1);
        // The normal keeps the length of the line, so callers must not take it for a unit vector.
        plane.normal = line ? line->p1 - line->p0 : Point3D();
        if (outline) {
            double phi = 0, theta = 0;
            AnglesOf(plane.normal, phi, theta);
            outline->clear();
            // The corners of a square of side 3 are listed in order around its edge, so
            // neighbouring entries share a side. They are turned about the origin first and moved
            // to the plane's point afterwards.
            for (const auto& [x, y] : {std::pair{-1.5, -1.5}, {-1.5, 1.5}, {1.5, 1.5}, {1.5, -1.5}}) {
                Point3D corner(x, y, 0);
                TurnY(corner, theta);
                TurnZ(corner, phi);
                outline->push_back(corner + plane.point);
            }
        }
    } else if (object.m_type == kmkGeomPlaneFromPoints) {
        const std::vector<Point3D> points = PositionsOf(object.m_asMisc, source);
        mkFitPlaneThroughPoints(points, plane);
        if (outline && !points.empty()) mkPlaneOutlineOfPoints(*outline, points, plane);
    }
    return plane;
}

bool mkFitLineThroughPoints(const Point3D* points, int count, mkLine& line, mkErrDest errors) {
    if (count <= 1) return mkDeliverErrorText(errors, "Not enough points");
    if (count == 2) {
        // Two points are taken as the ends exactly as given, without a fit.
        line = {points[0], points[1]};
        return true;
    }
    const std::vector<Point3D> list(points, points + count);
    Point3D first, second;
    if (!hv::FitLine(list, first, second)) return mkDeliverErrorText(errors, "Degenerate pointset");
    line = {first, second};
    return true;
}

bool mkFitPlaneThroughPoints(const std::vector<Point3D>& points, mkPlane& plane) {
    if (points.empty()) {
        // An empty list resets the plane to its default and still counts as success.
        plane = {};
        return true;
    }
    hv::FitPlane(points, plane.point, plane.normal);
    return true;
}

void mkPlaneOutlineOfPoints(std::vector<Point3D>& outline, const std::vector<Point3D>& points,
                            const mkPlane& plane) {
    outline.clear();
    if (points.empty()) return;
    // The outline is centred on the mean of the points rather than on plane.point.
    Point3D c;
    for (const Point3D& p : points)
        c += p;
    c.DivideBy(static_cast<double>(points.size()));
    double phi = 0, theta = 0;
    AnglesOf(plane.normal, phi, theta);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (const Point3D& p : points) {
        Point3D q = p - c;
        // Undoes the two turns in reverse order, which brings the plane's normal onto the z axis.
        // Only x and y are read afterwards, so points off the plane are projected onto it.
        TurnZ(q, -phi);
        TurnY(q, -theta);
        if (first) {
            minX = maxX = q.x;
            minY = maxY = q.y;
            first = false;
        }
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    // The extents are turned back and moved to the mean. For normal (0, 0, 1) and the points (0,
    // 0), (4, 0), (4, 2) and (0, 2), the mean is (2, 1), the extents are -2 to 2 and -1 to 1, and
    // the corners match the points.
    for (const auto& [x, y] : {std::pair{minX, minY}, {minX, maxY}, {maxX, maxY}, {maxX, minY}}) {
        Point3D corner(x, y, 0);
        TurnY(corner, theta);
        TurnZ(corner, phi);
        outline.push_back(corner + c);
    }
}
