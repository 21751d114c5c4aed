/*
 * Checks the positions that mkCoordinateSource_Geom_Mol derives for 3D geometry objects, and the
 * fitting of a line through points. Each geometry test starts from a Frame of four carbons,
 * appends mkGeom3d objects that refer to atoms by index, and then asks a source built over the
 * finished molecule for points, lines or planes. An object may rest on another object, so the base
 * has to be appended first for its index to be known.
 */
#include "chemcore/molutil/mkGeom3dPositions.h"

#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "mkMoleculeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectPoint(const Point3D& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
    EXPECT_NEAR(p.z, z, 1e-12);
}

// Atoms 0 (origin), 1 (2.8, 0, 0), 2 (0, 2.8, 0), 3 (0, 0, 2.8), then the objects the test appends.
struct Frame {
    Frame() {
        for (const Point3D& p :
             {Point3D(0, 0, 0), Point3D(2.8, 0, 0), Point3D(0, 2.8, 0), Point3D(0, 0, 2.8)})
            mol.AppendAtom(mkNewAtom(6, p.x, p.y, p.z));
    }
    int Add(mkGeom3d* object) { return mol.AppendAtom(object); }
    // An index of -1 names no atom. Kinds built from a set of atoms leave both indexes at -1 and
    // have their set filled in afterwards.
    mkGeom3d* Object(int kind, int a0, int a1, double value) {
        auto* g = new mkGeom3d(kind);
        g->m_a_0 = a0;
        g->m_a_1 = a1;
        g->m_val = value;
        return g;
    }
    mkMolecule mol;
};

TEST(mkGeom3dPositions, PointsFromTheirBasis) {
    Frame f;
    // For this kind 0.7 lands at x = 1.4 and 1.4 at x = 2.8, twice the value. The next kind takes
    // a fraction of the distance instead: 0.5 * 2.8 = 1.4.
    const int distance = f.Add(f.Object(kmkGeomPoint1, 0, 1, 0.7));
    const int whole = f.Add(f.Object(kmkGeomPoint1, 0, 1, 1.4));
    const int half = f.Add(f.Object(kmkGeomPoint2, 0, 1, 0.5));
    auto* line = f.Object(kmkGeomLineFromPoints, -1, -1, 0);
    line->m_asMisc = SetOf({0, 3});
    const int lineAtom = f.Add(line);
    // The point starts at atom 1 and moves 2 along the z line, unscaled, to (2.8, 0, 2).
    const int alongLine = f.Add(f.Object(kmkGeomPointFromNormal, 1, lineAtom, 2));
    auto* centroid = f.Object(kmkGeomCentroid, -1, -1, 0);
    // A centroid reads its atoms from m_varAttach, not from m_asMisc as the line does. With no
    // atoms set it falls at the origin.
    centroid->m_varAttach.m_asAtoms = SetOf({1, 2});
    const int mean = f.Add(centroid);
    const int empty = f.Add(f.Object(kmkGeomCentroid, -1, -1, 0));
    auto* stored = f.Object(-30, -1, -1, 0);
    // No position is computed for this kind, so the stored coordinates come back as they are.
    stored->XYZ() = Point3D(7, 8, 9);
    const int other = f.Add(stored);

    mkCoordinateSource_Geom_Mol source(&f.mol);
    ExpectPoint(*source.GetPoint(distance), 1.4, 0, 0);
    ExpectPoint(*source.GetPoint(whole), 2.8, 0, 0);
    ExpectPoint(*source.GetPoint(half), 1.4, 0, 0);
    ExpectPoint(*source.GetPoint(lineAtom), 0, 0, 1.4);
    ExpectPoint(*source.GetPoint(alongLine), 2.8, 0, 2);
    ExpectPoint(*source.GetPoint(mean), 1.4, 1.4, 0);
    ExpectPoint(*source.GetPoint(empty), 0, 0, 0);
    ExpectPoint(*source.GetPoint(other), 7, 8, 9);
    const mkLine* through = source.GetLine(lineAtom);
    ASSERT_NE(through, nullptr);
    ExpectPoint(through->p0, 0, 0, 0);
    ExpectPoint(through->p1, 0, 0, 2.8);
}

TEST(mkGeom3dPositions, LinesPlanesAndOutlines) {
    Frame f;
    auto* axis = f.Object(kmkGeomLineFromPoints, -1, -1, 0);
    axis->m_asMisc = SetOf({0, 3});
    const int lineAtom = f.Add(axis);
    f.mol.AppendAtom(mkNewAtom(6, 1, 2, 3));
    // The index lineAtom + 1 is the carbon appended just after the line. The plane passes through
    // it at right angles to the z axis, so it is z = 3.
    const int planeAtom = f.Add(f.Object(kmkGeomPlaneFromLine, lineAtom + 1, lineAtom, 0));
    const int normal = f.Add(f.Object(kmkGeomPointOnPlane, 1, planeAtom, 0));

    mkCoordinateSource_Geom_Mol source(&f.mol);
    std::vector<Point3D> corners;
    const mkPlane* plane = source.GetPlane(planeAtom, &corners);
    ASSERT_NE(plane, nullptr);
    ExpectPoint(plane->point, 1, 2, 3);
    ASSERT_EQ(corners.size(), 4u);
    // The outline is a square of side 3 around (1, 2, 3), so x runs from 1 - 1.5 to 1 + 1.5 and y
    // from 0.5 to 3.5, with the corners in order around the edge.
    ExpectPoint(corners[0], -0.5, 0.5, 3);
    ExpectPoint(corners[1], -0.5, 3.5, 3);
    ExpectPoint(corners[2], 2.5, 3.5, 3);
    ExpectPoint(corners[3], 2.5, 0.5, 3);
    const mkLine* normalLine = source.GetLine(normal);
    ExpectPoint(normalLine->p0, 2.8, 0, 0);
    ExpectPoint(normalLine->p1, 2.8, 0, 2.8);

    // Points on a tilted plane: the fitted plane and its outline lie in it.
    Frame tilted;
    auto* fit = tilted.Object(kmkGeomPlaneFromPoints, -1, -1, 0);
    // All four points satisfy z = x + 1, and their mean (0.5, 0.5, 1.5) is the point expected on
    // the plane.
    for (const Point3D& p : {Point3D(0, 0, 1), Point3D(1, 0, 2), Point3D(0, 1, 1), Point3D(1, 1, 2)})
        fit->m_asMisc.SetMember(tilted.mol.AppendAtom(mkNewAtom(6, p.x, p.y, p.z)));
    const int fitted = tilted.Add(fit);
    mkCoordinateSource_Geom_Mol tiltedSource(&tilted.mol);
    std::vector<Point3D> outline;
    const mkPlane* best = tiltedSource.GetPlane(fitted, &outline);
    ExpectPoint(best->point, 0.5, 0.5, 1.5);
    ASSERT_EQ(outline.size(), 4u);
    for (const Point3D& corner : outline) {
        const Point3D d = corner - best->point;
        EXPECT_NEAR(d.x * best->normal.x + d.y * best->normal.y + d.z * best->normal.z, 0, 1e-9);
    }
    // A plane through no points is the zero plane.
    Frame none;
    const int bare = none.Add(none.Object(kmkGeomPlaneFromPoints, -1, -1, 0));
    mkCoordinateSource_Geom_Mol noneSource(&none.mol);
    ExpectPoint(noneSource.GetPlane(bare, nullptr)->normal, 0, 0, 0);
}

TEST(mkGeom3dPositions, LineFitsNeedTwoPoints) {
    mkLine line;
    const Point3D one(1, 1, 1);
    mkErr* held = nullptr;
    EXPECT_FALSE(mkFitLineThroughPoints(&one, 1, line, mkHolderDest(held)));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->m_message, "Not enough points");
    mkDeleteError(&held);
    // A failed fit leaves the line at zero.
    ExpectPoint(line.p1, 0, 0, 0);
    const Point3D three[3] = {Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(3, 0, 0)};
    ASSERT_TRUE(mkFitLineThroughPoints(three, 3, line, kmkErrDest_Throw));
    // The fitted line spans the outermost points, 0 to 3. The absolute value allows for either
    // direction.
    EXPECT_NEAR(std::abs(line.p1.x - line.p0.x), 3, 1e-9);
    EXPECT_NEAR(line.p0.y, 0, 1e-9);
}

} // namespace
