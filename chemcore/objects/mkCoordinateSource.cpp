/*
 * Serves positions by index, either straight from a molecule's atoms or through a cache that also
 * resolves geometry objects. A request to the caching source checks the range, then the cache, and
 * only then computes; the compute functions receive the source itself, so an object built on
 * others asks it again and recurses. Busy marks and a shared depth counter bound that recursion.
 * Ordinary atoms take their point from the underlying source, and have no line or plane.
 */
#include "chemcore/objects/mkCoordinateSource.h"

#include "chemcore/molutil/mkGeom3dPositions.h"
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
    // Both tests run before anything is changed: if the constructor throws, its destructor never
    // runs, so the mark and depth of the outer computation stay intact until that one unwinds.
    // With 256 marks alive, the next one throws.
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
    // A missing atom reads as (0, 0), the same as an atom at the origin; GetPoint tells the two
    // apart by returning null.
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
    // The flags get their full size here, while the value lists stay empty until a first result is
    // stored.
    for (int k = 0; k < kCacheCount; ++k) {
        m_cached[k].assign(static_cast<std::size_t>(m_count), false);
        m_busy[k].assign(static_cast<std::size_t>(m_count), false);
    }
}

mkCoordinateSource_Geom::~mkCoordinateSource_Geom() = default;

mkGeom3d* mkCoordinateSource_Geom::GeometryAt(int index) {
    mkAtom* atom = GetAtom(index);
    // The type check is what makes the downcast valid.
    return (atom != nullptr && atom->GetObjectType() == kmkTypeGeom3d) ? static_cast<mkGeom3d*>(atom)
                                                                       : nullptr;
}

// The value is built in a local and stored only once complete, so a computation that throws leaves
// the entry uncached and a later call tries again.
const Point3D* mkCoordinateSource_Geom::GetPoint(int index) {
    if (!Served(index)) return nullptr;
    const auto i = static_cast<std::size_t>(index);
    if (m_cached[kPoint][i]) return &m_points[i];
    Point3D value;
    if (const mkGeom3d* object = GeometryAt(index)) {
        BusyMark mark(m_busy[kPoint], index, m_depth);
        value = mkComputeGeom3dPoint(*object, *this);
    } else {
        const Point3D* p = m_source ? m_source->GetPoint(index) : nullptr;
        // A missing point is not cached, so the next request asks the source again.
        if (p == nullptr) return nullptr;
        value = *p;
    }
    // The list grows once, straight to m_count, so addresses handed out earlier stay valid while
    // further entries are filled.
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
        // The inner scope ends the mark as soon as the line is computed. Lines have their own busy
        // flags, so an object's line may be computed while its point is in progress, but both
        // count towards the same depth.
        BusyMark mark(m_busy[kLine], index, m_depth);
        value = mkComputeGeom3dLine(*object, *this);
    }
    if (m_lines.size() < static_cast<std::size_t>(m_count)) m_lines.resize(static_cast<std::size_t>(m_count));
    m_lines[i] = value;
    m_cached[kLine][i] = true;
    return &m_lines[i];
}

const mkPlane* mkCoordinateSource_Geom::GetPlane(int index, std::vector<Point3D>* corners) {
    if (!Served(index)) return nullptr;
    const auto i = static_cast<std::size_t>(index);
    // A plane may be cached without its corners. GetPlane(5, nullptr) stores only the plane; a
    // later call with a list computes the plane again to obtain the corners, and a third call
    // copies them from m_corners.
    const bool needCorners = corners != nullptr && !m_cached[kCorners][i];
    if (!m_cached[kPlane][i] || needCorners) {
        const mkGeom3d* object = GeometryAt(index);
        if (object == nullptr) return nullptr;
        std::vector<Point3D> computedCorners;
        mkPlane value;
        {
            BusyMark mark(m_busy[kPlane], index, m_depth);
            value = mkComputeGeom3dPlane(*object, *this, corners ? &computedCorners : nullptr);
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
    // Reaching this line with a list means the corners are cached, by this call or an earlier one;
    // the caller's previous contents are replaced.
    if (corners != nullptr) *corners = m_corners[i];
    return &m_planes[i];
}

// The base is built before m_molSource, so it gets a null source and an explicit count; m_source
// is set in the body, once the member exists.
mkCoordinateSource_Geom_Mol::mkCoordinateSource_Geom_Mol(mkMolecule* molecule)
    : mkCoordinateSource_Geom(nullptr, molecule ? molecule->GetNA() : 0), m_molSource(molecule) {
    m_source = &m_molSource;
}

mkAtom* mkCoordinateSource_Geom_Mol::GetAtom(int index) {
    mkMolecule* molecule = m_molSource.m_mol;
    if (molecule == nullptr || index < 0 || index >= molecule->GetNA()) return nullptr;
    return molecule->GetAtom(index);
}
