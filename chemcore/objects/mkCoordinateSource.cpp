#include "chemcore/objects/mkCoordinateSource.h"

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"

namespace {

// Geometry objects built on geometry objects resolve by recursion; a chain deeper than this (only a
// damaged or hostile file has one) fails as a cycle does rather than exhaust the stack.
constexpr int kMaxGeometryDepth = 256;

// Marks one cache entry as being computed for the lifetime of the mark; a second mark on the same entry
// means the geometry objects refer to each other in a cycle.
class BusyMark {
public:
    BusyMark(std::vector<bool>& busy, int index, int& depth)
        : m_busy(busy), m_index(static_cast<std::size_t>(index)), m_depth(depth) {
        if (m_busy[m_index] || m_depth >= kMaxGeometryDepth)
            mkThrowErrorCode(kmkErrRecursing, "geometry object");
        m_busy[m_index] = true;
        ++m_depth;
    }
    ~BusyMark() {
        m_busy[m_index] = false;
        --m_depth;
    }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    std::vector<bool>& m_busy;
    std::size_t m_index;
    int& m_depth;
};

// The positions of the members of a set that have one.
std::vector<Point3D> PointsOf(const mkSet& atoms, mkCoordinateSource_Geom& source) {
    std::vector<Point3D> points;
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a))
        if (const Point3D* p = source.GetPoint(a)) points.push_back(*p);
    return points;
}

bool Centroid(const std::vector<Point3D>& points, Point3D& out) {
    if (points.empty()) return false;
    Point3D sum;
    for (const Point3D& p : points)
        sum += p;
    sum.DivideBy(static_cast<double>(points.size()));
    out = sum;
    return true;
}

Point3D PointOrOwn(int index, const mkGeom3d& object, mkCoordinateSource_Geom& source) {
    const Point3D* p = index >= 0 ? source.GetPoint(index) : nullptr;
    return p ? *p : object.GetXYZ();
}

// Two unit axes in the plane of the normal.
void PlaneAxes(const Point3D& normal, Point3D& u, Point3D& v) {
    const Point3D helper = std::abs(normal.x) < 0.9 ? Point3D(1, 0, 0) : Point3D(0, 1, 0);
    normal.Cross(helper, u);
    u.Normalize();
    normal.Cross(u, v);
    v.Normalize();
}

Point3D DefaultPosition(const mkGeom3d& object, mkCoordinateSource_Geom& source) {
    Point3D centre;
    if (object.m_type == kmkGeomCentroid)
        return Centroid(PointsOf(object.m_varAttach.m_asAtoms, source), centre) ? centre : object.GetXYZ();
    if (!object.m_asMisc.IsEmpty() && Centroid(PointsOf(object.m_asMisc, source), centre)) return centre;
    if (object.m_type == kmkGeomPointOnPlane && object.m_a_1 >= 0) {
        const Point3D p = PointOrOwn(object.m_a_0, object, source);
        if (const mkPlane* plane = source.GetPlane(object.m_a_1, nullptr)) {
            const double offset = (plane->point - p).Dot(plane->normal);
            Point3D step = plane->normal;
            step *= offset;
            return p + step;
        }
    }
    return object.GetXYZ();
}

mkLine DefaultLine(const mkGeom3d& object, mkCoordinateSource_Geom& source) {
    const Point3D own = object.GetXYZ();
    mkLine line{own, own};
    const std::vector<Point3D> points = PointsOf(object.m_asMisc, source);
    if (points.size() >= 2) {
        line.p0 = points.front();
        line.p1 = points.back();
    } else if (const Point3D* p = source.GetPoint(object.m_a_0)) {
        line.p0 = *p;
        if (const Point3D* q = source.GetPoint(object.m_a_1)) line.p1 = *q;
    }
    return line;
}

mkPlane DefaultPlane(const mkGeom3d& object, mkCoordinateSource_Geom& source, std::vector<Point3D>* corners) {
    mkPlane plane{object.GetXYZ(), Point3D(0, 0, 1)};
    const std::vector<Point3D> points = PointsOf(object.m_asMisc, source);
    if (object.m_type == kmkGeomPlaneFromPoints && points.size() >= 3) {
        Centroid(points, plane.point);
        Point3D normal;
        (points[1] - points[0]).Cross(points[2] - points[0], normal);
        if (normal.Normalize() > 1e-10) plane.normal = normal;
    } else if (object.m_type == kmkGeomPlaneFromLine && object.m_a_1 >= 0) {
        const Point3D p = PointOrOwn(object.m_a_0, object, source);
        if (const mkLine* line = source.GetLine(object.m_a_1)) {
            plane.point = p;
            Point3D normal;
            (line->p1 - line->p0).Cross(p - line->p0, normal);
            if (normal.Normalize() > 1e-10) plane.normal = normal;
        }
    }
    if (corners != nullptr) {
        Point3D u, v;
        PlaneAxes(plane.normal, u, v);
        corners->clear();
        for (const auto& [a, b] :
             {std::pair{1.5, 1.5}, std::pair{-1.5, 1.5}, std::pair{-1.5, -1.5}, std::pair{1.5, -1.5}}) {
            Point3D du = u, dv = v;
            du *= a;
            dv *= b;
            corners->push_back(plane.point + du + dv);
        }
    }
    return plane;
}

} // namespace

mkCoordinateSource::~mkCoordinateSource() = default;
void mkCoordinateSource::SetCoords(int, const mkPoint2D&) {}
void mkCoordinateSource::SetPoint(int, const Point3D&) {}

mkAtom* mkCoordinateSource_Mol::AtomAt(int index) const {
    if (m_mol == nullptr || index < 0 || index >= m_mol->GetNA()) return nullptr;
    return m_mol->GetAtom(index);
}

mkPoint2D mkCoordinateSource_Mol::GetCoords(int index) {
    const mkAtom* atom = AtomAt(index);
    if (atom == nullptr) return {};
    return {atom->GetXYZ().x, atom->GetXYZ().y};
}

const Point3D* mkCoordinateSource_Mol::GetPoint(int index) {
    const mkAtom* atom = AtomAt(index);
    return atom ? &atom->GetXYZ() : nullptr;
}

void mkCoordinateSource_Mol::SetCoords(int index, const mkPoint2D& point) {
    if (mkAtom* atom = AtomAt(index)) {
        atom->XYZ().x = point.x;
        atom->XYZ().y = point.y;
    }
}

void mkCoordinateSource_Mol::SetPoint(int index, const Point3D& point) {
    if (AtomAt(index)) m_mol->SetAtomXYZ(index, point);
}

int mkCoordinateSource_Mol::GetCount() const {
    return m_mol ? m_mol->GetNA() : 0;
}

// ---------------------------------------------------------------------------------------------------------

mkCoordinateSource_Geom::mkCoordinateSource_Geom(mkCoordinateSource* source, int count)
    : m_count(count < 0 ? (source ? source->GetCount() : 0) : count), m_source(source) {
    for (int k = 0; k < kCacheCount; ++k) {
        m_cached[k].assign(static_cast<std::size_t>(m_count), false);
        m_busy[k].assign(static_cast<std::size_t>(m_count), false);
    }
}

mkCoordinateSource_Geom::~mkCoordinateSource_Geom() = default;

mkGeom3d* mkCoordinateSource_Geom::GeometryAt(int index) {
    mkAtom* atom = GetAtom(index);
    return (atom != nullptr && atom->GetObjectType() == kmkTypeGeom3d) ? static_cast<mkGeom3d*>(atom)
                                                                       : nullptr;
}

const Point3D* mkCoordinateSource_Geom::GetPoint(int index) {
    if (!Served(index)) return nullptr;
    const auto i = static_cast<std::size_t>(index);
    if (m_cached[kPoint][i]) return &m_points[i];
    Point3D value;
    if (const mkGeom3d* object = GeometryAt(index)) {
        BusyMark mark(m_busy[kPoint], index, m_depth);
        value = mkGeom3dPosition(*object, *this);
    } else {
        const Point3D* p = m_source ? m_source->GetPoint(index) : nullptr;
        if (p == nullptr) return nullptr;
        value = *p;
    }
    if (m_points.size() < static_cast<std::size_t>(m_count))
        m_points.resize(static_cast<std::size_t>(m_count));
    m_points[i] = value;
    m_cached[kPoint][i] = true;
    return &m_points[i];
}

const mkLine* mkCoordinateSource_Geom::GetLine(int index) {
    if (!Served(index)) return nullptr;
    const auto i = static_cast<std::size_t>(index);
    if (m_cached[kLine][i]) return &m_lines[i];
    const mkGeom3d* object = GeometryAt(index);
    if (object == nullptr) return nullptr;
    mkLine value;
    {
        BusyMark mark(m_busy[kLine], index, m_depth);
        value = mkGeom3dLine(*object, *this);
    }
    if (m_lines.size() < static_cast<std::size_t>(m_count)) m_lines.resize(static_cast<std::size_t>(m_count));
    m_lines[i] = value;
    m_cached[kLine][i] = true;
    return &m_lines[i];
}

const mkPlane* mkCoordinateSource_Geom::GetPlane(int index, std::vector<Point3D>* corners) {
    if (!Served(index)) return nullptr;
    const auto i = static_cast<std::size_t>(index);
    const bool needCorners = corners != nullptr && !m_cached[kCorners][i];
    if (!m_cached[kPlane][i] || needCorners) {
        const mkGeom3d* object = GeometryAt(index);
        if (object == nullptr) return nullptr;
        std::vector<Point3D> computedCorners;
        mkPlane value;
        {
            BusyMark mark(m_busy[kPlane], index, m_depth);
            value = mkGeom3dPlane(*object, *this, corners ? &computedCorners : nullptr);
        }
        if (m_planes.size() < static_cast<std::size_t>(m_count))
            m_planes.resize(static_cast<std::size_t>(m_count));
        m_planes[i] = value;
        m_cached[kPlane][i] = true;
        if (corners != nullptr) {
            if (m_corners.size() < static_cast<std::size_t>(m_count))
                m_corners.resize(static_cast<std::size_t>(m_count));
            m_corners[i] = std::move(computedCorners);
            m_cached[kCorners][i] = true;
        }
    }
    if (corners != nullptr) *corners = m_corners[i];
    return &m_planes[i];
}

mkCoordinateSource_Geom_Mol::mkCoordinateSource_Geom_Mol(mkMolecule* molecule)
    : mkCoordinateSource_Geom(nullptr, molecule ? molecule->GetNA() : 0), m_molSource(molecule) {
    m_source = &m_molSource;
}

mkAtom* mkCoordinateSource_Geom_Mol::GetAtom(int index) {
    mkMolecule* molecule = m_molSource.m_mol;
    if (molecule == nullptr || index < 0 || index >= molecule->GetNA()) return nullptr;
    return molecule->GetAtom(index);
}

// ---------------------------------------------------------------------------------------------------------

mkGeom3dRoutines& mkGetGeom3dRoutines() {
    static mkGeom3dRoutines routines;
    return routines;
}

Point3D mkGeom3dPosition(const mkGeom3d& object, mkCoordinateSource_Geom& source) {
    if (auto fn = mkGetGeom3dRoutines().position) return fn(object, source);
    return DefaultPosition(object, source);
}

mkLine mkGeom3dLine(const mkGeom3d& object, mkCoordinateSource_Geom& source) {
    if (auto fn = mkGetGeom3dRoutines().line) return fn(object, source);
    return DefaultLine(object, source);
}

mkPlane mkGeom3dPlane(const mkGeom3d& object, mkCoordinateSource_Geom& source,
                      std::vector<Point3D>* corners) {
    if (auto fn = mkGetGeom3dRoutines().plane) return fn(object, source, corners);
    return DefaultPlane(object, source, corners);
}
