// Coordinate sources: numbered positions for algorithms that must not care where the positions live. The
// molecule source serves the atoms of one molecule; the geometry-aware source serves another source's
// positions and computes (once, then caches) the points, lines and planes of 3D geometry objects from the
// positions of the atoms they are built on (mkGeom3dPositions.h).
#pragma once

#include <cstdint>
#include <vector>

#include "hvutil/Point3D.h"

class mkAtom;
class mkGeom3d;
class mkMolecule;

struct mkPoint2D {
    double x = 0.0;
    double y = 0.0;
};

// A line through two points.
struct mkLine {
    Point3D p0;
    Point3D p1;
};

// A plane: a point on it and its normal.
struct mkPlane {
    Point3D point;
    Point3D normal;
};

class mkCoordinateSource {
public:
    virtual ~mkCoordinateSource();
    virtual mkPoint2D GetCoords(int index) = 0;
    // The stored position (null for an index the source does not serve).
    virtual const Point3D* GetPoint(int index) = 0;
    // Writing is optional: the base ignores it.
    virtual void SetCoords(int index, const mkPoint2D& point);
    virtual void SetPoint(int index, const Point3D& point);
    virtual int GetCount() const = 0;
};

// The atoms of one molecule (not owned); index = atom number.
class mkCoordinateSource_Mol : public mkCoordinateSource {
public:
    explicit mkCoordinateSource_Mol(mkMolecule* molecule) : m_mol(molecule) {}
    mkPoint2D GetCoords(int index) override;
    // The address of the atom's position; stays valid while the atom exists.
    const Point3D* GetPoint(int index) override;
    // Writes x and y; z stays.
    void SetCoords(int index, const mkPoint2D& point) override;
    void SetPoint(int index, const Point3D& point) override;
    // The length of the atom list, empty slots included.
    int GetCount() const override;

    mkMolecule* m_mol;

private:
    mkAtom* AtomAt(int index) const;
};

// A caching, geometry-aware source over another source (not owned). It lives for one computation over an
// unchanging structure: cached entries are never recomputed, so positions read after atoms moved are stale.
class mkCoordinateSource_Geom {
public:
    // count -1: the source's count.
    mkCoordinateSource_Geom(mkCoordinateSource* source, int count);
    virtual ~mkCoordinateSource_Geom();
    mkCoordinateSource_Geom(const mkCoordinateSource_Geom&) = delete;
    mkCoordinateSource_Geom& operator=(const mkCoordinateSource_Geom&) = delete;

    // The object at an index (null when none).
    virtual mkAtom* GetAtom(int index) = 0;
    // The position: computed for a geometry object, else the underlying source's point. Null for an index
    // outside the served range or without a position.
    virtual const Point3D* GetPoint(int index);
    // The line and the plane of the geometry object at an index (null when it is none). With corners the
    // plane's corner points are cached and copied into the list on every call.
    const mkLine* GetLine(int index);
    const mkPlane* GetPlane(int index, std::vector<Point3D>* corners);

    int GetCount() const { return m_count; }

    // A geometry object whose position, line or plane depends on itself (directly or through others), or
    // that stands at the end of a chain of more than 256 geometry objects, cannot be resolved: such a
    // request throws mkErr2 with code 2020.

protected:
    std::int32_t m_count;
    mkCoordinateSource* m_source;

private:
    enum Cache { kPoint, kLine, kPlane, kCorners, kCacheCount };
    bool Served(int index) const { return index >= 0 && index < m_count; }
    mkGeom3d* GeometryAt(int index);

    std::vector<bool> m_cached[kCacheCount];
    // Marks of the entries being computed, so that a cycle of geometry objects is detected.
    std::vector<bool> m_busy[kCacheCount];
    // How many geometry objects are being computed, one inside the other.
    int m_depth = 0;
    std::vector<Point3D> m_points;
    std::vector<mkLine> m_lines;
    std::vector<mkPlane> m_planes;
    std::vector<std::vector<Point3D>> m_corners;
};

// The geometry-aware source over the atoms of a molecule.
class mkCoordinateSource_Geom_Mol : public mkCoordinateSource_Geom {
public:
    explicit mkCoordinateSource_Geom_Mol(mkMolecule* molecule);
    mkAtom* GetAtom(int index) override;

private:
    mkCoordinateSource_Mol m_molSource;
};
