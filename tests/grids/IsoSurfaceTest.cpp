/*
 * Checks how a grid of sampled values is cut into triangles at a contour, from the table of the
 * 256 corner patterns of a cell up to whole analytic shapes. A test fills a DensityCube through
 * SetGeometry and At, lets IsoSurface::Extract cut it, and reads the mesh back to compare single
 * vertices, measure area and volume, or hash its bits. Extract appends to what the surface already
 * holds, so a surface used again needs Reset first unless appending is wanted. Throughout,
 * triangles face the side with values below the contour, so a closed body has to be high inside.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "grids/DensityCube.h"
#include "grids/IsoSurface.h"

namespace {

// Corners are numbered 1 to 8 and edges 1 to 12; row 0 is a filler that lets an edge number serve
// as the index. Edges 1 to 4 run round the face z=0, 5 to 8 round z=1, and 9 to 12 join the two.
// The last two are not in corner order: edge 11 joins 4 and 8, edge 12 joins 3 and 7.
constexpr std::int32_t kEdgeCorners[13][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7},
                                              {7, 8}, {8, 5}, {1, 5}, {2, 6}, {4, 8}, {3, 7}};
// These are the eight rows counted under 10 triangles in the table test below; the test of face
// directions leaves them out.
constexpr bool IsTenTriangleRow(int c) {
    return c == 91 || c == 94 || c == 122 || c == 167 || c == 173 || c == 181 || c == 218 || c == 229;
}

// Bit n-1 of the case number stands for corner n, and an edge is cut when the bits of its two
// corners differ. Case 5 has corners 1 and 3 set, which cuts edges 1, 2, 3, 4, 9 and 12. The edges
// listed in the row and the edges its triangles use must both be that set; order and repeats do
// not matter.
TEST(IsoSurfaceCaseTable, EveryRowCutsExactlyTheSignChangeEdgesWithTheTableCounts) {
    std::map<int, int> rowsByTriangles;
    for (int c = 0; c < 256; ++c) {
        const IsoSurfaceCase& row = GetIsoSurfaceCase(c);
        std::set<int> want, listed, used;
        for (int e = 1; e <= 12; ++e)
            if (((c >> (kEdgeCorners[e][0] - 1)) & 1) != ((c >> (kEdgeCorners[e][1] - 1)) & 1))
                want.insert(e);
        for (int i = 0; i < row.edgeCount; ++i)
            listed.insert(row.edges[i]);
        for (int t = 0; t < row.triangleCount; ++t)
            for (int k = 0; k < 3; ++k)
                used.insert(row.triangles[t][k]);
        EXPECT_EQ(listed, want) << "case " << c;
        EXPECT_EQ(used, want) << "case " << c;
        ++rowsByTriangles[row.triangleCount];
    }
    // The counts add up to 256. The two rows without triangles are 0 and 255, where no edge has a
    // sign change.
    EXPECT_EQ(rowsByTriangles,
              (std::map<int, int>{{0, 2}, {1, 16}, {2, 50}, {3, 80}, {4, 76}, {5, 24}, {10, 8}}));
    // Rows the table is known by.
    const IsoSurfaceCase& r5 = GetIsoSurfaceCase(5);
    ASSERT_EQ(r5.triangleCount, 2);
    EXPECT_EQ((std::array<int, 3>{r5.triangles[0][0], r5.triangles[0][1], r5.triangles[0][2]}),
              (std::array<int, 3>{1, 9, 4}));
    EXPECT_EQ((std::array<int, 3>{r5.triangles[1][0], r5.triangles[1][1], r5.triangles[1][2]}),
              (std::array<int, 3>{3, 12, 2}));
    EXPECT_EQ(GetIsoSurfaceCase(250).triangleCount, 4);
    // Index 9 is the tenth triangle, which exists only in the ten-triangle rows.
    EXPECT_EQ(GetIsoSurfaceCase(91).triangles[9][0], 12);
}

// A 2x2x2 grid whose corners are below the contour as the case says.
DensityCube OneCell(int c) {
    DensityCube cube;
    // The step is the extent divided by the point count, so 2 over 2 points gives a cell with
    // sides of 1.
    cube.SetGeometry({0, 0, 0}, {2, 2, 2}, 2, 2, 2);
    // The order must follow the corner numbers used by kEdgeCorners, since the bit for corner n
    // picks row n-1 here.
    const int offsets[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int n = 0; n < 8; ++n)
        cube.At(offsets[n][0], offsets[n][1], offsets[n][2]) = (c >> n) & 1 ? 0.0 : 1.0;
    return cube;
}

TEST(IsoSurfaceCells, EachCaseFacesItsLowCornersAndSharedAlternatingFacesCutAlike) {
    // Cases 0 and 255 are left out because they give no triangles to look at.
    for (int c = 1; c < 255; ++c) {
        if (IsTenTriangleRow(c)) continue;
        IsoSurface iso;
        std::int32_t n = 0;
        ASSERT_EQ(iso.Extract(OneCell(c), nullptr, 0.5, true, false, n), 0);
        const SurfaceMesh& m = iso.GetMesh();
        // Vertices are not shared between triangles: three in a row make one triangle, and the
        // normals run in step with them.
        for (std::size_t t = 0; t < m.vertices.size(); t += 3) {
            Point3D a = m.vertices[t], b = m.vertices[t + 1], d = m.vertices[t + 2], face;
            (b - a).Cross(d - a, face);
            // The interpolated vertex normals point to low values; the face agrees with them.
            const Point3D sum = m.normals[t] + m.normals[t + 1] + m.normals[t + 2];
            // Only the sign matters, so neither the face vector nor the sum of the normals has to
            // be of unit length.
            EXPECT_GT(face.Dot(sum), 0) << "case " << c << " triangle " << t / 3;
        }
    }
    // Case 5 (corners 1 and 3 below) and case 10's mirror share face z=0 alternating; the neighbour cell
    // above in x of case 5's pattern cuts the face x=1 with the same segment.
    IsoSurface pair;
    DensityCube cube;
    // Three points along x and two along y and z make two cells that meet in the plane x=1.
    cube.SetGeometry({0, 0, 0}, {3, 1, 1}, 3, 2, 2);
    // Face x=1 alternates: (1,0,0) and (1,1,1) below, (1,1,0) and (1,0,1) above.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                cube.At(i, j, k) = (i == 1 && j == k) ? 0.0 : 1.0;
    std::int32_t n = 0;
    ASSERT_EQ(pair.Extract(cube, nullptr, 0.5, false, false, n), 0);
    // A closed cut: every edge of the two cells' triangles that lies inside the pair is used once each way.
    std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> uses;
    // Coordinates are rounded to a millionth, so that an edge computed by both cells gets one key
    // even if the last bits differ.
    auto key = [](const Point3D& p) {
        return std::array<long, 3>{std::lround(p.x * 1e6), std::lround(p.y * 1e6), std::lround(p.z * 1e6)};
    };
    const SurfaceMesh& m = pair.GetMesh();
    for (std::size_t t = 0; t < m.vertices.size(); t += 3)
        for (int k = 0; k < 3; ++k)
            ++uses[{key(m.vertices[t + k]), key(m.vertices[t + (k + 1) % 3])}];
    // Only edges lying in the plane x=1 are tested, which is 1000000 after the scaling. On an
    // alternating face the four cut points can be joined in two ways; if the two cells chose
    // differently, an edge here would have no partner running the other way and the surface would
    // have a hole.
    for (const auto& [edge, count] : uses)
        if (edge.first[0] == 1000000 && edge.second[0] == 1000000)
            EXPECT_EQ(uses.count({edge.second, edge.first}), 1u) << "the shared face is cut differently";
}

TEST(IsoSurfaceCells, EdgeCasesOfTheWalk) {
    struct Case {
        const char* name;
        std::int32_t nx;
        double value; // every grid value
        int triangles;
    };
    for (const Case& c : {Case{"one point along an axis", 1, 0.0, 0}, Case{"all below", 3, 0.0, 0},
                          Case{"all above", 3, 1.0, 0}, Case{"equal counts as not below", 3, 0.5, 0}}) {
        DensityCube cube;
        cube.SetGeometry({0, 0, 0}, {1, 1, 1}, c.nx, 3, 3);
        std::fill(cube.values.begin(), cube.values.end(), c.value);
        IsoSurface iso;
        // Starting at -1 shows that Extract writes the count even when it finds no triangles.
        std::int32_t n = -1;
        EXPECT_EQ(iso.Extract(cube, nullptr, 0.5, true, false, n), 0) << c.name;
        EXPECT_EQ(n, c.triangles) << c.name;
        // No vertex was added in these cases, and the radius is then 10000 times the square root
        // of 3, the length of a vector with 10000 on each axis.
        EXPECT_NEAR(iso.GetBoundingRadius(), 10000 * std::sqrt(3.0), 1e-6) << c.name;
    }
    // One cell, corner 1 alone below: one triangle on edges 1, 9 and 4; a second extraction appends.
    DensityCube one = OneCell(1);
    IsoSurface iso;
    std::int32_t n = 0;
    iso.Extract(one, nullptr, 0.5, false, false, n);
    EXPECT_EQ(n, 1);
    const SurfaceMesh& m = iso.GetMesh();
    EXPECT_NEAR(m.vertices[0].x, 0.5, 1e-12); // edge 1 (corners 1, 2) half-way along x
    EXPECT_NEAR(m.vertices[1].z, 0.5, 1e-12); // edge 9 (corners 1, 5)
    EXPECT_NEAR(m.vertices[2].y, 0.5, 1e-12); // edge 4 (corners 4, 1)
    iso.Extract(one, nullptr, 0.5, false, false, n);
    // The count is the total held by the surface, not the number the second call added.
    EXPECT_EQ(n, 2);
    // Logarithmic interpolation puts the vertex where the logarithm crosses, mapped values stay linear.
    DensityCube logCube = OneCell(1), mapped = OneCell(1);
    // With 1 and 100 at the ends of edge 1 and a contour of 10, the logarithms 0, 1 and 2 put the
    // vertex half-way. The mapped value takes the linear fraction instead, (10 - 1) / (100 - 1) =
    // 9/99.
    logCube.At(0, 0, 0) = 1.0;
    logCube.At(1, 0, 0) = 100.0;
    mapped.At(0, 0, 0) = 0;
    mapped.At(1, 0, 0) = 1;
    IsoSurface logIso;
    logIso.Extract(logCube, &mapped, 10.0, false, true, n);
    EXPECT_NEAR(logIso.GetMesh().vertices[0].x, 0.5, 1e-12);
    EXPECT_NEAR(logIso.GetMesh().values[0], 9.0 / 99.0, 1e-12);
    // A mapped cube of another grid is refused.
    DensityCube other;
    other.SetGeometry({0, 0, 0}, {1, 1, 1}, 3, 2, 2);
    IsoSurface refused;
    EXPECT_NE(refused.Extract(one, &other, 0.5, false, false, n), 0);
    // The count still held the result of the cut before, so a refusal has to set it to 0.
    EXPECT_EQ(n, 0);
}

// The vertex figure counts the raw list, three for each triangle, without merging. The closed flag
// starts true and can only be cleared, so an empty mesh counts as closed.
struct MeshFigures {
    std::size_t vertices = 0;
    double area = 0, volume = 0;
    bool closed = true;
};

// Area, enclosed volume (divergence theorem; the triangles face outwards to low values) and closedness: every
// edge used once each way.
MeshFigures Measure(const SurfaceMesh& m) {
    MeshFigures f;
    f.vertices = m.vertices.size();
    std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> uses;
    // Triangles carry their own copies of shared corners, so corners are matched by position,
    // rounded to 1e-7.
    auto key = [](const Point3D& p) {
        return std::array<long, 3>{std::lround(p.x * 1e7), std::lround(p.y * 1e7), std::lround(p.z * 1e7)};
    };
    for (std::size_t t = 0; t + 2 < m.vertices.size(); t += 3) {
        const Point3D &a = m.vertices[t], &b = m.vertices[t + 1], &c = m.vertices[t + 2];
        Point3D n;
        (b - a).Cross(c - a, n);
        // The cross product of two sides has twice the triangle's area as its length.
        f.area += std::sqrt(n.SquaredLength()) / 2;
        // This is the signed volume of the tetrahedron from the origin to the triangle. Over a
        // closed surface the parts outside the body cancel, so the origin may lie anywhere;
        // triangles facing inwards would make the sum negative.
        f.volume += a.Dot(n) / 6;
        for (int k = 0; k < 3; ++k)
            ++uses[{key(m.vertices[t + k]), key(m.vertices[t + (k + 1) % 3])}];
    }
    for (const auto& [edge, count] : uses) {
        const auto back = uses.find({edge.second, edge.first});
        // A hole leaves an edge without its reverse, and two neighbours wound in opposite senses
        // use an edge twice the same way; both clear the flag.
        if (count != 1 || back == uses.end() || back->second != 1) f.closed = false;
    }
    return f;
}

DensityCube Field(int n, double half, const std::function<double(double, double, double)>& f) {
    DensityCube cube;
    // SetGeometry divides the extent by the point count, not by the number of gaps. The factor n /
    // (n - 1) makes up for that, so the points run from -half to +half: with n = 61 and half = 2.6
    // the step is 5.2 / 60.
    cube.SetGeometry({-half, -half, -half},
                     {2 * half * n / (n - 1.0), 2 * half * n / (n - 1.0), 2 * half * n / (n - 1.0)}, n, n, n);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Point3D p = cube.PointAt(i, j, k);
                cube.At(i, j, k) = f(p.x, p.y, p.z);
            }
    return cube;
}

TEST(IsoSurfaceFields, AnalyticSurfacesAreClosedWithTheirAreaAndVolume) {
    const double pi = std::acos(-1.0);
    // The fields have the form 2 - q, where q is 1 on the surface and smaller inside, so a contour
    // of 1 cuts exactly there. The zeros given for the sphere are placeholders that the loop
    // replaces with the figures for a radius of 1.8.
    struct Shape {
        const char* name;
        std::function<double(double, double, double)> f; // high inside, 1 on the surface
        double area, volume;
    };
    // Ellipsoid semi-axes 2, 1.5, 1: area by Knud Thomsen's formula (1 % or better), which the 2 % bound
    // allows for.
    const double a = 2, b = 1.5, c = 1, p = 1.6075;
    const double ellipsoidArea =
        4 * pi * std::pow((std::pow(a * b, p) + std::pow(a * c, p) + std::pow(b * c, p)) / 3, 1 / p);
    const double R = 1.5, r = 0.6;
    const std::vector<Shape> shapes = {
        {"sphere",
         [](double x, double y, double z) { return 2 - std::sqrt(x * x + y * y + z * z) / 1.8 - 0.0; }, 0, 0},
        {"ellipsoid",
         [=](double x, double y, double z) {
             return 2 - (x * x / (a * a) + y * y / (b * b) + z * z / (c * c));
         },
         ellipsoidArea, 4.0 / 3 * pi * a * b * c},
        {"torus",
         [=](double x, double y, double z) {
             const double q = std::sqrt(x * x + y * y) - R;
             return 2 - (q * q + z * z) / (r * r);
         },
         4 * pi * pi * R * r, 2 * pi * pi * R * r * r},
    };
    for (const Shape& s : shapes) {
        double area = s.area, volume = s.volume;
        if (std::string(s.name) == "sphere") {
            area = 4 * pi * 1.8 * 1.8;
            volume = 4.0 / 3 * pi * 1.8 * 1.8 * 1.8;
        }
        IsoSurface iso;
        std::int32_t n = 0;
        // The grid reaches 2.6 on each side, beyond the widest shape (the torus, 1.5 + 0.6 = 2.1).
        // A shape that reached the border would be cut open there and fail the closedness check.
        ASSERT_EQ(iso.Extract(Field(61, 2.6, s.f), nullptr, 1.0, true, false, n), 0);
        const MeshFigures m = Measure(iso.GetMesh());
        EXPECT_TRUE(m.closed) << s.name;
        EXPECT_NEAR(m.area / area, 1.0, 0.02) << s.name;
        EXPECT_NEAR(m.volume / volume, 1.0, 0.02) << s.name;
    }
}

TEST(IsoSurfaceFields, ACutIntoAUsedSurfaceEqualsAFreshCut) {
    // One surface cut in turn from grids that leave more and then fewer triangles, first with mapped values:
    // nothing of the cut before may remain.
    const DensityCube big =
        Field(31, 2.6, [](double x, double y, double z) { return 2 - (x * x + y * y + z * z) / 2; });
    const DensityCube small =
        Field(21, 2.6, [](double x, double y, double) { return 1.5 - std::fabs(x) - y * y; });
    // Mapped and unmapped cuts take turns, so values left over from a mapped cut would show up in
    // the unmapped one after it.
    struct Cut {
        const DensityCube& cube;
        bool mapped;
        double contour;
    } cuts[] = {{big, true, 1.0}, {small, false, 1.0}, {big, false, 0.5}, {small, true, -0.2}};
    auto flat = [](const std::vector<Point3D>& points) {
        std::vector<double> d;
        for (const Point3D& p : points)
            d.insert(d.end(), {p.x, p.y, p.z});
        return d;
    };
    IsoSurface used;
    for (const Cut& c : cuts) {
        IsoSurface fresh;
        std::int32_t a = 0, b = 0;
        // Without this the new triangles would be appended to those of the previous cut.
        used.Reset();
        ASSERT_EQ(used.Extract(c.cube, c.mapped ? &c.cube : nullptr, c.contour, true, false, a), 0);
        ASSERT_EQ(fresh.Extract(c.cube, c.mapped ? &c.cube : nullptr, c.contour, true, false, b), 0);
        // Two empty meshes would be equal as well, so a cut without triangles must not pass.
        ASSERT_GT(a, 0);
        EXPECT_EQ(a, b);
        const SurfaceMesh &u = used.GetMesh(), &f = fresh.GetMesh();
        EXPECT_EQ(flat(u.vertices), flat(f.vertices));
        EXPECT_EQ(flat(u.normals), flat(f.normals));
        EXPECT_EQ(u.values, f.values);
        EXPECT_EQ(flat({used.GetBoxMin(), used.GetBoxMax()}), flat({fresh.GetBoxMin(), fresh.GetBoxMax()}));
        EXPECT_EQ(used.GetBoundingRadius(), fresh.GetBoundingRadius());
    }
}

// The fixture's scikit-image figures on the same grids (tests/data/surfaces/make_iso_fixtures.py): vertex
// count after merging shared vertices, area and enclosed volume.
TEST(IsoSurfaceFields, AgreesWithScikitImageOnTheSameGrids) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/surfaces/iso_peer.txt");
    ASSERT_TRUE(in) << "fixture missing";
    std::string name;
    int n = 0;
    double half = 0, level = 0, vertices = 0, area = 0, volume = 0;
    int rows = 0;
    while (in >> name >> n >> half >> level >> vertices >> area >> volume) {
        // The function stays empty for a name that matches none of the three, and the assertion
        // below then stops the test.
        std::function<double(double, double, double)> f;
        if (name == "sphere") f = [](double x, double y, double z) { return x * x + y * y + z * z; };
        if (name == "ellipsoid")
            f = [](double x, double y, double z) { return x * x / 4 + y * y / 2.25 + z * z; };
        if (name == "torus")
            f = [](double x, double y, double z) {
                const double q = std::sqrt(x * x + y * y) - 1.5;
                return q * q + z * z;
            };
        ASSERT_TRUE(f) << name;
        DensityCube cube;
        // The extent passed on is the step times n because SetGeometry divides by n again; the
        // points then span -half to +half.
        const double stepLength = 2 * half / (n - 1);
        cube.SetGeometry({-half, -half, -half}, {stepLength * n, stepLength * n, stepLength * n}, n, n, n);
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const Point3D p = cube.PointAt(i, j, k);
                    // Negated so that the inside is high, as the extraction expects.
                    cube.At(i, j, k) = -f(p.x, p.y, p.z);
                }
        IsoSurface iso;
        std::int32_t t = 0;
        // The level is negated along with the field: x*x + y*y + z*z < level inside the sphere
        // becomes a value above -level.
        ASSERT_EQ(iso.Extract(cube, nullptr, -level, false, false, t), 0);
        const MeshFigures m = Measure(iso.GetMesh());
        // The mesh repeats shared corners, so they are merged by rounded position before the count
        // is compared with the fixture's merged one.
        std::set<std::array<long, 3>> distinct;
        for (const Point3D& p : iso.GetMesh().vertices)
            distinct.insert({std::lround(p.x * 1e7), std::lround(p.y * 1e7), std::lround(p.z * 1e7)});
        EXPECT_NEAR(distinct.size() / vertices, 1.0, 0.01) << name;
        EXPECT_NEAR(m.area / area, 1.0, 0.01) << name;
        EXPECT_NEAR(m.volume / volume, 1.0, 0.01) << name;
        ++rows;
    }
    // A malformed row ends the reading loop without an error; the count makes that a failure.
    EXPECT_EQ(rows, 3);
}

// A fingerprint of everything a cut leaves: triangle count, every coordinate of every vertex and normal, the
// values, the box and the radius, as bit patterns.
std::uint64_t Fingerprint(const IsoSurface& iso) {
    // An FNV-1a hash: a byte is mixed in by xor and then multiplied, so the same numbers in
    // another order give another result.
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&](double d) {
        std::uint64_t bits = 0;
        // The bits are copied, not the value, so even 0.0 and -0.0 count as different.
        std::memcpy(&bits, &d, 8);
        // Bytes are taken by shifting, lowest first, which gives the same hash whatever the byte
        // order of the machine.
        for (int b = 0; b < 64; b += 8)
            h = (h ^ ((bits >> b) & 0xff)) * 1099511628211ull;
    };
    const SurfaceMesh& m = iso.GetMesh();
    mix(m.triangleCount);
    for (const std::vector<Point3D>* list : {&m.vertices, &m.normals})
        for (const Point3D& p : *list)
            mix(p.x), mix(p.y), mix(p.z);
    for (double v : m.values)
        mix(v);
    for (const Point3D& p : {iso.GetBoxMin(), iso.GetBoxMax()})
        mix(p.x), mix(p.y), mix(p.z);
    mix(iso.GetBoundingRadius());
    return h;
}

// The cuts as the walk gave them when its output was recorded: the walk may get faster, its meshes may not
// change by a bit (same triangles in the same order, same normals and values). The grids are of unequal
// counts and steps on the three axes.
TEST(IsoSurfaceFields, CutsAreTheRecordedMeshesBitForBit) {
    auto grid = [](const std::function<double(double, double, double)>& f) {
        DensityCube cube;
        // The steps are 8.4 / 35 = 0.24, 7.2 / 29 and 6.5 / 24, so mixing up two axes would change
        // the mesh. Along x the points run from -4 to 4.16 and are not symmetric about 0, so the
        // two lobes need not give equal triangle counts.
        cube.SetGeometry({-4.0, -3.5, -3.0}, {8.4, 7.2, 6.5}, 35, 29, 24);
        for (int k = 0; k < 24; ++k)
            for (int j = 0; j < 29; ++j)
                for (int i = 0; i < 35; ++i) {
                    const Point3D p = cube.PointAt(i, j, k);
                    cube.At(i, j, k) = f(p.x, p.y, p.z);
                }
        return cube;
    };
    // The sign follows x, so contours of 0.05 and -0.05 cut one lobe on each side of x = 0.
    const DensityCube orbital = grid([](double x, double y, double z) {
        const double q = 1 + x * x + y * y / 2 + z * z;
        return x / (q * q);
    });
    const DensityCube density =
        grid([](double x, double y, double z) { return 1 / (1 + x * x + y * y + z * z / 3); });
    struct Cut {
        const char* what;
        const DensityCube& cube;
        const DensityCube* mapped;
        double contour;
        bool normals, logarithmic;
        // Both density cuts expect 3182 triangles: logarithmic interpolation moves vertices along
        // their edges but does not change which corners are below the contour.
        std::int32_t triangles;
        std::uint64_t fingerprint;
    } cuts[] = {
        {"orbital lobe", orbital, nullptr, 0.05, true, false, 1568, 0x174898f524323bbeull},
        {"orbital's other lobe", orbital, nullptr, -0.05, true, false, 1584, 0x077d7ebc358af509ull},
        {"density mapped by the orbital", density, &orbital, 0.2, true, false, 3182, 0x7b0c82893be4209dull},
        {"logarithmic, no normals", density, &orbital, 0.2, false, true, 3182, 0xc5a4f5b10dacdfe1ull},
    };
    IsoSurface appended;
    for (const Cut& c : cuts) {
        IsoSurface iso;
        std::int32_t n = 0;
        ASSERT_EQ(iso.Extract(c.cube, c.mapped, c.contour, c.normals, c.logarithmic, n), 0) << c.what;
        EXPECT_EQ(n, c.triangles) << c.what;
        // A change in the order of arithmetic that alters one rounding is enough to break this,
        // even when the triangle count stays the same.
        EXPECT_EQ(Fingerprint(iso), c.fingerprint) << c.what;
        // Both lobes cut into one surface: the second is appended to the first.
        if (c.mapped == nullptr) ASSERT_EQ(appended.Extract(c.cube, nullptr, c.contour, true, false, n), 0);
    }
    EXPECT_EQ(appended.GetMesh().triangleCount, 1568 + 1584);
    EXPECT_EQ(Fingerprint(appended), 0x9a0fc3720f6802d4ull);
}

TEST(DensityCubeTest, GeometryStepsAndHostileSizes) {
    DensityCube cube;
    // An extent of 1 over 2 points gives a step of 0.5, so the point with index 1 lies at 1 + 0.5
    // = 1.5.
    EXPECT_TRUE(cube.SetGeometry({1, 1, 1}, {1, 1, 1}, 2, 2, 2));
    EXPECT_DOUBLE_EQ(cube.step.x, 0.5);
    EXPECT_DOUBLE_EQ(cube.PointAt(1, 1, 1).z, 1.5);
    EXPECT_TRUE(cube.HasValues());
    cube.Clear();
    EXPECT_FALSE(cube.HasValues());
    // Clear drops the values but keeps the point counts.
    EXPECT_EQ(cube.countX, 2);
    // A count of zero is accepted as geometry and simply leaves no values, whereas the billion
    // points and the negative count below are refused.
    EXPECT_TRUE(cube.SetGeometry({0, 0, 0}, {1, 1, 1}, 0, 5, 5));
    EXPECT_FALSE(cube.HasValues());
    EXPECT_FALSE(cube.SetGeometry({0, 0, 0}, {1, 1, 1}, 1000, 1000, 1000));
    EXPECT_FALSE(cube.HasValues());
    EXPECT_FALSE(cube.SetGeometry({0, 0, 0}, {1, 1, 1}, -2, 2, 2));
}

} // namespace
