/*
 * Tests the sources that supply coordinates by atom index. mkCoordinateSource_Mol reads and writes
 * the molecule's atoms directly, while mkCoordinateSource_Geom_Mol also works out points, lines
 * and planes of geometry objects and caches what it has computed. Such objects can refer to other
 * geometry objects, so a request may recurse through the source; the last two tests check that
 * cycles and very long chains end in an mkErr2. Because of the cache, several tests start with a
 * new source for a new question.
 */
#include "chemcore/objects/mkCoordinateSource.h"

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Atoms 0..3 at (1,2,3), (3,2,1), (2,8,5), (10,0,0).
struct Fixture {
    Fixture() {
        mol.AppendAtom(mkNewAtom(6, 1, 2, 3));
        mol.AppendAtom(mkNewAtom(6, 3, 2, 1));
        mol.AppendAtom(mkNewAtom(6, 2, 8, 5));
        mol.AppendAtom(mkNewAtom(6, 10, 0, 0));
    }
    // Returns the new atom's index, which may itself be a member of a later centroid; the tests
    // build chains and cycles that way.
    int AddCentroid(std::initializer_list<int> atoms) {
        auto* geom = new mkGeom3d(kmkGeomCentroid);
        for (int a : atoms)
            geom->m_varAttach.m_asAtoms.SetMember(a);
        return mol.AppendAtom(geom);
    }
    // The cast is unchecked, so the index must be that of a geometry object.
    mkGeom3d* Geom(int i) { return static_cast<mkGeom3d*>(mol.GetAtom(i)); }
    mkMolecule mol;
};

void ExpectPoint(const Point3D* p, double x, double y, double z) {
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->x, x, 1e-12);
    EXPECT_NEAR(p->y, y, 1e-12);
    EXPECT_NEAR(p->z, z, 1e-12);
}

TEST(mkCoordinateSourceMol, ReadsAndWritesTheAtomsThemselves) {
    Fixture f;
    mkCoordinateSource_Mol source(&f.mol);
    EXPECT_EQ(source.GetCount(), 4);
    const mkPoint2D xy = source.GetCoords(2);
    EXPECT_EQ(xy.x, 2.0);
    EXPECT_EQ(xy.y, 8.0);
    // Compares addresses: this source hands out the atom's own position, not a copy.
    EXPECT_EQ(source.GetPoint(1), &f.mol.GetAtom(1)->GetXYZ());
    source.SetCoords(2, {7, 9});
    // A 2D write replaces x and y and leaves z at 5.
    ExpectPoint(&f.mol.GetAtom(2)->GetXYZ(), 7, 9, 5);
    source.SetPoint(0, Point3D(4, 5, 6));
    ExpectPoint(&f.mol.GetAtom(0)->GetXYZ(), 4, 5, 6);
    // Indices the molecule does not hold give nothing and change nothing.
    f.mol.DeleteAtom(3);
    // The source was made while atom 3 still existed, so it must check against the molecule's
    // present size.
    EXPECT_EQ(source.GetPoint(3), nullptr);
    EXPECT_EQ(source.GetPoint(-1), nullptr);
    EXPECT_EQ(source.GetPoint(4), nullptr);
    source.SetPoint(9, Point3D(1, 1, 1));
}

TEST(mkCoordinateSourceBase, WritingIsIgnoredByDefault) {
    // Implements only the reading functions, so both writes below end up in the base class.
    struct Fixed : mkCoordinateSource {
        Point3D p{1, 2, 3};
        mkPoint2D GetCoords(int) override { return {p.x, p.y}; }
        const Point3D* GetPoint(int) override { return &p; }
        int GetCount() const override { return 1; }
    } source;
    mkCoordinateSource& base = source;
    base.SetCoords(0, {9, 9});
    base.SetPoint(0, Point3D(9, 9, 9));
    ExpectPoint(base.GetPoint(0), 1, 2, 3);
}

TEST(mkCoordinateSourceGeom, CentroidIsComputedOnceAndCached) {
    Fixture f;
    const int g = f.AddCentroid({0, 1, 2});
    mkCoordinateSource_Geom_Mol source(&f.mol);
    EXPECT_EQ(source.GetCount(), 5);
    EXPECT_EQ(source.GetAtom(g), f.mol.GetAtom(g));
    const Point3D* first = source.GetPoint(g);
    // The mean of the three positions: x = (1+3+2)/3 = 2, y = (2+2+8)/3 = 4, z = (3+1+5)/3 = 3.
    ExpectPoint(first, 2, 4, 3);
    // Not computed again: a centroid of atoms 0 and 1 alone would lie at (2, 2, 2).
    f.Geom(g)->m_varAttach.m_asAtoms.SetMember(2, false);
    const Point3D* second = source.GetPoint(g);
    EXPECT_EQ(first, second);
    ExpectPoint(second, 2, 4, 3);
    // Plain atoms are copies of the underlying positions, also cached (stale after a move).
    const Point3D* atom = source.GetPoint(3);
    ExpectPoint(atom, 10, 0, 0);
    EXPECT_NE(atom, &f.mol.GetAtom(3)->GetXYZ());
    f.mol.AtomXYZ(3).x = 99;
    ExpectPoint(source.GetPoint(3), 10, 0, 0);
    // The molecule now has five atoms, so 5 is the first index past the end.
    EXPECT_EQ(source.GetPoint(5), nullptr);
    EXPECT_EQ(source.GetPoint(-2), nullptr);
}

TEST(mkCoordinateSourceGeom, GeometryBuiltOnGeometryResolvesThroughTheSource) {
    Fixture f;
    const int c1 = f.AddCentroid({0, 1});  // (2, 2, 2)
    // Takes the mean of (2, 2, 2), itself a computed point, and atom 3 at (10, 0, 0).
    const int c2 = f.AddCentroid({c1, 3}); // (6, 1, 1)
    auto* line = new mkGeom3d(kmkGeomLineFromPoints);
    line->m_asMisc.SetMember(c1);
    line->m_asMisc.SetMember(c2);
    const int l = f.mol.AppendAtom(line);
    auto* plane = new mkGeom3d(kmkGeomPlaneFromPoints);
    // These three atoms do not lie on one line, so they determine a plane.
    for (int a : {0, 1, 3})
        plane->m_asMisc.SetMember(a);
    const int p = f.mol.AppendAtom(plane);
    mkCoordinateSource_Geom_Mol source(&f.mol);
    ExpectPoint(source.GetPoint(c2), 6, 1, 1);
    const mkLine* ln = source.GetLine(l);
    ASSERT_NE(ln, nullptr);
    ExpectPoint(&ln->p0, 2, 2, 2);
    ExpectPoint(&ln->p1, 6, 1, 1);
    EXPECT_EQ(source.GetLine(l), ln);
    EXPECT_EQ(source.GetLine(0), nullptr); // not a geometry object

    std::vector<Point3D> corners;
    const mkPlane* pl = source.GetPlane(p, &corners);
    ASSERT_NE(pl, nullptr);
    ASSERT_EQ(corners.size(), 4u);
    // Every corner lies in the plane.
    for (const Point3D& corner : corners)
        EXPECT_NEAR((corner - pl->point).Dot(pl->normal), 0.0, 1e-9);
    std::vector<Point3D> again;
    // The cached plane is returned, yet a new corner list must still be filled.
    EXPECT_EQ(source.GetPlane(p, &again), pl);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[2].x, corners[2].x);
}

TEST(mkCoordinateSourceGeom, CycleOfGeometryObjectsFailsInsteadOfRecursing) {
    Fixture f;
    const int a = f.AddCentroid({0});
    const int b = f.AddCentroid({a, 1});
    // The cycle can only be closed afterwards, since b needs the index of a when it is created.
    f.Geom(a)->m_varAttach.m_asAtoms.SetMember(b); // a needs b, b needs a
    const int self = f.AddCentroid({2});
    f.Geom(self)->m_varAttach.m_asAtoms.SetMember(self);
    mkCoordinateSource_Geom_Mol source(&f.mol);
    for (int index : {a, b, self}) {
        // Caught by hand instead of with EXPECT_THROW, because the error code has to be examined.
        try {
            source.GetPoint(index);
            ADD_FAILURE() << "no error for " << index;
        } catch (const mkErr2& e) {
            ASSERT_NE(e.GetError(), nullptr);
            EXPECT_EQ(e.GetError()->m_code, kmkErrRecursing);
        }
    }
    // The failed requests leave nothing marked: objects outside the cycle still resolve.
    const int ok = f.AddCentroid({0, 1});
    mkCoordinateSource_Geom_Mol fresh(&f.mol);
    EXPECT_THROW(fresh.GetPoint(a), mkErr2);
    ExpectPoint(fresh.GetPoint(ok), 2, 2, 2);
}

TEST(mkCoordinateSourceGeom, LongChainOfGeometryObjectsFailsInsteadOfExhaustingTheStack) {
    Fixture f;
    // Every link is the centroid of the one before it, and the first is that of atom 0 alone, so
    // each would resolve to (1, 2, 3).
    std::vector<int> chain{f.AddCentroid({0})};
    for (int k = 1; k < 5000; ++k)
        chain.push_back(f.AddCentroid({chain.back()}));
    mkCoordinateSource_Geom_Mol source(&f.mol);
    // This request goes through 201 nested objects, so the depth limit must lie above that and
    // below 5000.
    ExpectPoint(source.GetPoint(chain[200]), 1, 2, 3); // within the depth: resolves
    // A new source, so that points cached by the request above cannot shorten the chain.
    mkCoordinateSource_Geom_Mol fresh(&f.mol);
    try {
        fresh.GetPoint(chain.back());
        ADD_FAILURE() << "no error for a chain of " << chain.size();
    } catch (const mkErr2& e) {
        ASSERT_NE(e.GetError(), nullptr);
        EXPECT_EQ(e.GetError()->m_code, kmkErrRecursing);
    }
    // Nothing stays marked: a shallow object still resolves in the same source.
    ExpectPoint(fresh.GetPoint(chain[10]), 1, 2, 3);
}

} // namespace
