/*
 * Tests the stored form of surface meshes, the colours of a ramp and their stored record, and the
 * reader of Gaussian cube files. Mesh and colour records make a round trip through memory, and the
 * damaged ones are good records cut short or patched at a known offset. Cube texts are built in
 * place with values that spell out their own grid indices, so a mixed-up axis shows at once.
 * Psi4's files are also parsed independently and compared with the reader's grid. Failed reads
 * must report an error, and those of cube files must also leave no values behind.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "grids/ColorRamp.h"
#include "grids/CubeFileReader.h"
#include "grids/DensityCube.h"
#include "grids/SurfaceMesh.h"
#include "hvutil/MatrixTemplate3D.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"

namespace {

// Returns the mesh's record as bytes. The check inside is an EXPECT because gtest's ASSERT macros
// return without a value and cannot be used in a function that returns one.
std::string Written(const SurfaceMesh& mesh) {
    HVWMemIO io;
    io.BeginWrite();
    EXPECT_EQ(mesh.Write(*io.GetStorage()), 0);
    return io.buffer;
}

// Hands the error code back instead of checking it, so that the same helper serves round trips and
// records that must fail.
ErrCode ReadBack(const std::string& bytes, SurfaceMesh& mesh) {
    HVWMemIO io;
    io.BeginRead(bytes);
    return mesh.Read(*io.GetStorage());
}

TEST(SurfaceMeshTest, StoredFormRoundTripsAndACleanMeshTakes41Bytes) {
    SurfaceMesh empty;
    const std::string bytes = Written(empty);
    ASSERT_EQ(bytes.size(), 41u);
    // The length 5 has to be given: the literal holds zero bytes, and a string made from the
    // pointer alone would end after the first byte.
    EXPECT_EQ(bytes.substr(12, 5), std::string("\x01\x00\x00\x01\x00", 5));
    double reserved = 0;
    // The last field starts at byte 33 and takes 8, which makes the 41. It is copied out because
    // that offset need not be aligned for a double.
    std::memcpy(&reserved, bytes.data() + 33, 8);
    EXPECT_EQ(reserved, 0.4);

    // One triangle with a value and a colour for each vertex. The colours are marked in use and
    // not stale, the state in which they are written; the second half of the test changes only the
    // stale flag.
    SurfaceMesh m;
    m.AddTriangle({0, 0, 0}, {0, 0, 1}, 0.5, {1, 0, 0}, {0, 0, 1}, 1.5, {0, 1, 0}, {0, 0, 1}, 2.5);
    m.vertexColors.assign(3, ColorRGBAf{0.25f, 0.5f, 0.75f, 1});
    m.vertexColorsInUse = true;
    m.vertexColorsStale = false;
    SurfaceMesh back;
    ASSERT_EQ(ReadBack(Written(m), back), 0);
    EXPECT_EQ(back.vertices.size(), 3u);
    EXPECT_EQ(back.values, m.values);
    EXPECT_EQ(back.vertexColors, m.vertexColors);
    EXPECT_EQ(back.triangleCount, 1);
    // Colours in use but stale are not stored; the flags come back as they were.
    m.vertexColorsStale = true;
    SurfaceMesh stale;
    ASSERT_EQ(ReadBack(Written(m), stale), 0);
    EXPECT_TRUE(stale.vertexColorsInUse);
    EXPECT_TRUE(stale.vertexColorsStale);
    EXPECT_TRUE(stale.vertexColors.empty());
}

TEST(SurfaceMeshTest, DamagedRecordsFailWithoutAllocatingByTheirCounts) {
    SurfaceMesh m;
    m.AddVertex({0, 0, 0}, {0, 0, 1});
    m.AddVertex({1, 0, 0}, {0, 0, 1});
    m.AddVertex({0, 1, 0}, {0, 0, 1});
    // The triple gives the record an index block, which the last two patches below need.
    m.AddIndexTriple(0, 1, 2);
    const std::string good = Written(m);
    // Every cut fails.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        SurfaceMesh back;
        EXPECT_NE(ReadBack(good.substr(0, cut), back), 0) << cut;
    }
    // Overwrites four bytes in a copy, so each damaged record differs from the good one in a
    // single number.
    auto patched = [&](std::size_t at, std::int32_t value) {
        std::string b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    SurfaceMesh back;
    EXPECT_NE(ReadBack(patched(0, 1000000000), back), 0) << "a vertex count of 10^9";
    EXPECT_TRUE(back.vertices.empty());
    EXPECT_NE(ReadBack(patched(0, -5), back), 0) << "a negative count";
    // An index beyond the vertices: the index block follows 41 bytes and 2 x 3 x 12 bytes of points.
    EXPECT_NE(ReadBack(patched(41 + 72 + 4, 3), back), 0) << "index 3 of three vertices";
    // Offset 41 + 72 = 113 is the first index of the triple and 117, used above, the second. Valid
    // indices here are 0 to 2, so 3 and -1 are the nearest values outside on either side.
    EXPECT_NE(ReadBack(patched(41 + 72, -1), back), 0) << "index -1";
}

TEST(SurfaceMeshTest, ColourFlipAndTransform) {
    SurfaceMesh m;
    m.AddTriangle({1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1});
    m.vertexColorsInUse = true;
    m.vertexColors.assign(3, {1, 0, 0, 1});
    // A uniform colour switches the vertex colours off but keeps their array, as the next two
    // checks show.
    m.SetColor({0, 1, 0, 1});
    EXPECT_FALSE(m.vertexColorsInUse);
    EXPECT_EQ(m.vertexColors.size(), 3u);
    // The first flip returns false and the second true, and after the pair the normals point as
    // they did at the start.
    EXPECT_FALSE(m.FlipNormals());
    EXPECT_TRUE(m.FlipNormals());
    EXPECT_EQ(m.normals[0].x, 1.0);
    hv::MatrixTemplate3D<double> t;
    t[12] = 5; // a translation along x
    // The translation moves the vertex from x = 1 to 6 but leaves the normal at 1, since a normal
    // is a direction and has no place to move.
    m.TransformVertices(t);
    EXPECT_EQ(m.vertices[0].x, 6.0);
    EXPECT_EQ(m.normals[0].x, 1.0);
}

TEST(ColorRampTest, SpectraAndConversions) {
    ColorRamp ramp;
    struct Case {
        std::int32_t spectrum;
        double lo, hi, value;
        std::uint32_t colour;
    };
    // Spectrum 1 runs blue, white, red; over -1..1 the value 0.5 is half-way from white to red,
    // and 127.5 is cut to 127. Spectrum 2 has six stops 0.2 apart over 0..1, so 0.1 is half-way
    // from (128, 0, 255) to blue and gives 64. Values below the range take the first colour. In a
    // range of no width, a value equal to both ends gives white in spectrum 1 and yellow in
    // spectrum 2. Spectrum 7 gives grey.
    for (const Case& c :
         {Case{1, -1, 1, -1, RGBColorRef(0, 0, 255)}, Case{1, -1, 1, 0, RGBColorRef(255, 255, 255)},
          Case{1, -1, 1, 1, RGBColorRef(255, 0, 0)}, Case{1, -1, 1, 0.5, RGBColorRef(255, 127, 127)},
          Case{1, -1, 1, -7, RGBColorRef(0, 0, 255)}, Case{2, 0, 1, 0.2, RGBColorRef(0, 0, 255)},
          Case{2, 0, 1, 0.4, RGBColorRef(0, 255, 255)}, Case{2, 0, 1, 0.6, RGBColorRef(0, 255, 0)},
          Case{2, 0, 1, 0.8, RGBColorRef(255, 255, 0)}, Case{2, 0, 1, 1.0, RGBColorRef(255, 0, 0)},
          Case{2, 0, 1, 0.1, RGBColorRef(64, 0, 255)}, Case{2, 0, 1, -1, RGBColorRef(128, 0, 255)},
          Case{1, 0, 0, -1, RGBColorRef(0, 0, 255)}, Case{1, 0, 0, 0, RGBColorRef(255, 255, 255)},
          Case{2, 0, 0, -1, RGBColorRef(128, 0, 255)}, Case{2, 0, 0, 0, RGBColorRef(255, 255, 0)},
          Case{7, 0, 1, 0.5, RGBColorRef(128, 128, 128)}}) {
        ramp.spectrum = c.spectrum;
        ramp.minimum = c.lo;
        ramp.maximum = c.hi;
        EXPECT_EQ(ramp.GetColor(c.value), c.colour)
            << c.spectrum << " " << c.lo << ".." << c.hi << " at " << c.value;
    }
    // The reader must be given the same byte order as the writer. The channels are compared as
    // ints because gtest would print bytes as characters.
    for (std::uint32_t order : {kByteOrderLittleEndian, kByteOrderBigEndian}) {
        HVWMemIO io;
        io.BeginWrite();
        io.GetStorage()->byteOrderTag = order;
        ASSERT_EQ(WriteMacRGBColor(*io.GetStorage(), 12, 200, 255), 0);
        const std::string bytes = io.buffer;
        HVWMemIO in;
        in.BeginRead(bytes);
        in.GetStorage()->byteOrderTag = order;
        std::uint8_t r = 0, g = 0, b = 0;
        ASSERT_EQ(ReadMacRGBColor(*in.GetStorage(), r, g, b), 0);
        EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{12, 200, 255}));
    }
}

// A density cube of 2 x 3 x 4 points: value i*100 + j*10 + k at point (i, j, k).
std::string DensityText(const std::string& axisX = "2 0.5 0 0", int lastValues = 24) {
    // The third line gives the atom count and the origin, then come one line for each axis and one
    // for the atom. The caller can replace the x axis line to make it skewed or its count
    // negative.
    std::string t = " comment one\n comment two\n    1   -1.000000   -2.000000   -3.000000\n";
    t += "    " + axisX + "\n    3 0.0 0.6 0.0\n    4 0.0 0.0 0.25\n    8 8.0 0.0 0.0 0.0\n";
    int written = 0;
    // The last index runs fastest, as in a cube file. Values past lastValues are left out, so 23
    // drops just the final 123.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 4; ++k)
                if (written++ < lastValues) t += std::to_string(i * 100 + j * 10 + k) + ".0E+00 ";
    return t + "\n";
}

TEST(CubeFileReaderTest, ReadsDensityAndOrbitalFiles) {
    DensityCube cube;
    std::string error;
    ASSERT_TRUE(ReadGaussianCubeText(DensityText(), &cube, 1, &error)) << error;
    EXPECT_NEAR(cube.origin.x, -kBohrToAngstrom, 1e-12);
    EXPECT_NEAR(cube.origin.z, -3 * kBohrToAngstrom, 1e-12);
    EXPECT_NEAR(cube.step.x, 0.5 * kBohrToAngstrom, 1e-12);
    EXPECT_NEAR(cube.step.y, 0.6 * kBohrToAngstrom, 1e-12);
    // The value 123 can only come from point (1, 2, 3), so this check fails if two axes are
    // exchanged.
    EXPECT_EQ(cube.At(1, 2, 3), 123.0);
    EXPECT_EQ(cube.At(0, 1, 2), 12.0);
    // A negative count: that axis in angstrom, the count taken absolutely.
    ASSERT_TRUE(ReadGaussianCubeText(DensityText("-2 0.5 0 0"), &cube, 1, &error)) << error;
    EXPECT_EQ(cube.countX, 2);
    EXPECT_NEAR(cube.step.x, 0.5, 1e-12);

    // Two orbitals per point, values alternating; a third cube asked for fails; one cube takes the first.
    std::string orbital = "orbitals\nfile\n   -1 0 0 0\n 2 1 0 0\n 1 0 1 0\n 1 0 0 1\n 1 1.0 0 0 0\n 2 5 6\n";
    // The grid has 2 x 1 x 1 points with two orbitals each: the first point holds 1.5 and -1.5,
    // the second 2.5 and -2.5.
    orbital += " 1.5 -1.5 2.5 -2.5\n";
    DensityCube two[3];
    ASSERT_TRUE(ReadGaussianCubeText(orbital, two, 2, &error)) << error;
    EXPECT_EQ(two[0].At(1, 0, 0), 2.5);
    EXPECT_EQ(two[1].At(1, 0, 0), -2.5);
    EXPECT_FALSE(ReadGaussianCubeText(orbital, two, 3, &error));
    // Even when one cube is asked for, the reader has to step over two values a point; otherwise
    // the second point would get -1.5.
    ASSERT_TRUE(ReadGaussianCubeText(orbital, two, 1, &error)) << error;
    EXPECT_EQ(two[0].At(1, 0, 0), 2.5) << "the values of the other orbital are skipped";
    // The orbital numbers may go on over a second line: they are not grid values.
    std::string wrapped = orbital;
    // If the 6 on its own line were taken for a grid value, the first point would read 6 instead
    // of 1.5.
    wrapped.replace(wrapped.find(" 2 5 6\n"), 7, " 2 5\n 6\n");
    ASSERT_TRUE(ReadGaussianCubeText(wrapped, two, 2, &error)) << error;
    EXPECT_EQ(two[0].At(0, 0, 0), 1.5);
    EXPECT_EQ(two[1].At(1, 0, 0), -2.5);

    char text[] = "1,2\t3";
    // The text is changed in place, and the end pointer lies just before the terminating zero.
    BlankSeparators(text, text + 5);
    EXPECT_STREQ(text, "1 2 3");
}

TEST(CubeFileReaderTest, Psi4CubesReadWithTheirHeadersGeometryAndValueOrder) {
    // Psi4's cubeprop files (tests/data/calc, made by its script): the header read here on its own, in bohr,
    // and the values in the file's order, z fastest, which the grid holds with x fastest.
    for (const char* name : {"water_density", "water_homo", "water_lumo", "water_potential",
                             "benzene_density", "benzene_homo", "benzene_lumo", "benzene_potential"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(VERANTH_TEST_DATA) + "/calc/" + name + ".cube";
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        int atoms = 0, n[3] = {};
        double origin[3] = {}, axis[3][3] = {};
        in >> atoms >> origin[0] >> origin[1] >> origin[2];
        for (int a = 0; a < 3; ++a)
            in >> n[a] >> axis[a][0] >> axis[a][1] >> axis[a][2];
        // The extractions above stop before the end of the third axis line. This call takes the
        // rest of it; without it the last atom line would be read as grid values.
        std::getline(in, line);
        for (int a = 0; a < atoms; ++a)
            std::getline(in, line);
        std::vector<double> file;
        for (double v; in >> v;)
            file.push_back(v);
        // Also guards fileAt below, whose indices are valid only if the file holds every point.
        // The cast makes the whole product a size_t.
        ASSERT_EQ(file.size(), static_cast<std::size_t>(n[0]) * n[1] * n[2]);

        DensityCube cube;
        std::string error;
        ASSERT_TRUE(ReadGaussianCube(path, &cube, 1, &error)) << error;
        EXPECT_EQ(cube.countX, n[0]);
        EXPECT_EQ(cube.countY, n[1]);
        EXPECT_EQ(cube.countZ, n[2]);
        // The factor is written out instead of taken from kBohrToAngstrom, so a changed constant
        // fails here.
        EXPECT_NEAR(cube.origin.x, origin[0] * 0.52917715, 1e-12);
        EXPECT_NEAR(cube.origin.y, origin[1] * 0.52917715, 1e-12);
        EXPECT_NEAR(cube.origin.z, origin[2] * 0.52917715, 1e-12);
        EXPECT_NEAR(cube.step.x, axis[0][0] * 0.52917715, 1e-12);
        EXPECT_NEAR(cube.step.y, axis[1][1] * 0.52917715, 1e-12);
        EXPECT_NEAR(cube.step.z, axis[2][2] * 0.52917715, 1e-12);
        // Position in the file's order with z fastest: for 2 x 3 x 4 points, (1, 2, 3) is (1 * 3 +
        // 2) * 4 + 3 = 23, the last of 24.
        auto fileAt = [&](int i, int j, int k) {
            return file[(static_cast<std::size_t>(i) * n[1] + j) * n[2] + k];
        };
        // The first three points are one step along a single axis each, which tells the axes
        // apart; the last is the far corner.
        for (const auto& [i, j, k] : {std::array<int, 3>{0, 0, 1},
                                      {0, 1, 0},
                                      {1, 0, 0},
                                      {n[0] / 2, n[1] / 3, n[2] - 1},
                                      {n[0] - 1, n[1] - 1, n[2] - 1}})
            EXPECT_EQ(cube.At(i, j, k), fileAt(i, j, k)) << i << " " << j << " " << k;
    }
}

TEST(CubeFileReaderTest, DamagedAndHostileFilesFailWithAMessage) {
    DensityCube cube;
    std::string error;
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // The third line, where the atom count and origin belong, holds only a letter.
    const std::string sixBad = "a\nb\nc\nd\ne\nf\n 1 0 0 0\n";
    // Each case names a part of the message it must give. The axis without points makes the
    // product of the counts 0, so a limit on the total alone would let it through. The grid of 500
    // x 500 x 2 points is refused for its single value, with the message for a file that ends too
    // soon.
    for (const Case& c :
         {Case{"values end early", DensityText("2 0.5 0 0", 23), "end"},
          Case{"no values", DensityText("2 0.5 0 0", 0), "ends before"},
          Case{"six lines before the header", sixBad, "header"},
          Case{"a short axis line", " c\n c\n 1 0 0 0\n 2 1 0\n", "axis"},
          Case{"a skewed axis", DensityText("2 0.5 0.1 0"), "not along x, y and z"},
          Case{"atom lines missing", " c\n c\n 3 0 0 0\n 1 1 0 0\n 1 0 1 0\n 1 0 0 1\n 1 0 0 0 0\n", "atom"},
          Case{"a billion points",
               " c\n c\n 1 0 0 0\n 1000 1 0 0\n 1000 0 1 0\n 1000 0 0 1\n 1 0 0 0 0\n 1\n", "too large"},
          Case{"an axis without points beside huge ones",
               " c\n c\n 0 0 0 0\n -100000 1 0 0\n 1000000 0 1 0\n 0 0 0 1\n 1\n", "no points"},
          Case{"a grid the file cannot hold",
               " c\n c\n 1 0 0 0\n 500 1 0 0\n 500 0 1 0\n 2 0 0 1\n 1 0 0 0 0\n 1\n", "ends before"}}) {
        // Cleared so that the message of the case before cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(ReadGaussianCubeText(c.text, &cube, 1, &error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(cube.HasValues()) << c.name << ": nothing half-built";
    }
    // Every cut of a good file before its last value fails.
    const std::string good = DensityText();
    // The cuts stop where the last value begins, because a cut inside it could leave a shorter
    // number that still reads, such as 12, and the file would count as complete.
    const std::size_t lastValue = good.rfind("123.0E+00");
    for (std::size_t cut = 0; cut < lastValue; cut += 7)
        EXPECT_FALSE(ReadGaussianCubeText(good.substr(0, cut), &cube, 1)) << cut;
}

} // namespace
