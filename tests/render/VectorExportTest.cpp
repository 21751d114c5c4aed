// Vector exports of the view: the EPS text of feedback streams (primitives, smooth lines and polygons, the
// order far to near, the background first, streams that do not walk), the view's EPS file beside its frame
// (through ghostscript when installed), and the text 3D metafile's exact objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "compat/imaging/Image.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "grids/SurfaceMesh.h"
#include "platform/FileIO.h"
#include "render/export/FeedbackEPS.h"
#include "render/export/QD3DMetafilePort.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::DifferentPixels;
using rendertest::RenderTest;
using rendertest::Scene;

// A feedback vertex: window x, y, z and colour.
void Vertex(std::vector<float>& b, float x, float y, float z, float r, float g, float bl) {
    for (float v : {x, y, z, r, g, bl, 1.0f})
        b.push_back(v);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::size_t CountOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The primitives' part of a page: what follows the background rectangle.
std::string Body(const std::string& page) {
    const std::size_t at = page.find(" rectfill\n\n");
    const std::size_t end = page.rfind("\ngrestore\n");
    return at == std::string::npos || end == std::string::npos ? "" : page.substr(at + 11, end - at - 11);
}

FeedbackPage Page() {
    FeedbackPage page;
    page.viewport[2] = 200;
    page.viewport[3] = 100;
    page.clearColour[0] = 0;
    page.pointSize = 4;
    return page;
}

TEST(FeedbackEPS, AnEmptyStreamGivesHeaderPrologueBackgroundAndClosing) {
    const std::string page = FeedbackEPSText(Page(), nullptr, 0, true);
    const auto lines = Lines(page);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "%!PS-Adobe-2.0 EPSF-2.0");
    EXPECT_EQ(lines[1], "%%BoundingBox: 0 0 200 100");
    EXPECT_EQ(lines[2], "%%EndComments");
    EXPECT_NE(page.find("/threshold 0.05 def\n"), std::string::npos);
    for (const char* proc : {"/C {", "/P {", "/S {", "/T {", "/triangle {", "/computediff1 {",
                             "/computediff3 {", "/middlecolor {", "/gouraudtriangle {"})
        EXPECT_NE(page.find(proc), std::string::npos) << proc;
    EXPECT_NE(page.find("\n0.1 setlinewidth\n0 1 1 setrgbcolor\n0 0 200 100 rectfill\n\n"),
              std::string::npos);
    EXPECT_EQ(Body(page), "");
    EXPECT_EQ(page.substr(page.size() - 19), "\ngrestore\nshowpage\n");
}

TEST(FeedbackEPS, EachPrimitiveIsWrittenAsItsKindAsks) {
    struct Case {
        const char* what;
        std::vector<float> stream;
        std::string body; // exact, or empty to check by counts
        std::size_t segments, gouraud;
    };
    std::vector<Case> cases;
    {
        std::vector<float> b{kFeedbackPoint};
        Vertex(b, 10, 20, 0.5f, 1, 0, 0);
        cases.push_back({"a point", b, "10 20 2 0 360 1 0 0 P\n", 0, 0});
    }
    {
        std::vector<float> b{kFeedbackLine};
        Vertex(b, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f);
        Vertex(b, 300, 0, 0.5f, 0.5f, 0.5f, 0.5f);
        cases.push_back({"a line of one colour, however long", b, "300 0 0 0 0.5 0.5 0.5 S\n", 0, 0});
    }
    {
        // Length 100, black to white: 6 steps of 1/6, starting half a step before the black end.
        std::vector<float> b{kFeedbackLineReset};
        Vertex(b, 0, 0, 0.5f, 0, 0, 0);
        Vertex(b, 100, 0, 0.5f, 1, 1, 1);
        cases.push_back({"a smooth line", b, "", 6, 0});
    }
    {
        std::vector<float> b{kFeedbackPolygon, 3};
        Vertex(b, 1, 2, 0.5f, 0, 1, 0);
        Vertex(b, 3, 4, 0.5f, 0, 1, 0);
        Vertex(b, 5, 6, 0.5f, 0, 1, 0);
        cases.push_back({"a flat triangle, vertices reversed", b, "5 6 3 4 1 2 0 1 0 T\n", 0, 0});
    }
    {
        std::vector<float> b{kFeedbackPolygon, 4};
        for (int k = 0; k < 4; ++k)
            Vertex(b, static_cast<float>(k), static_cast<float>(k * k), 0.5f, 0, 0, 1);
        cases.push_back(
            {"a flat quadrilateral", b,
             "newpath\n0 0 1 setrgbcolor\n0 0 moveto\n1 1 lineto\n2 4 lineto\n3 9 lineto\nclosepath fill\n\n",
             0, 0});
    }
    {
        std::vector<float> b{kFeedbackPolygon, 5};
        for (int k = 0; k < 5; ++k)
            Vertex(b, static_cast<float>(k), 1, 0.5f, k * 0.25f, 0, 0);
        cases.push_back({"a smooth pentagon fans from its first vertex", b, "", 0, 3});
    }
    {
        std::vector<float> b{kFeedbackBitmap};
        Vertex(b, 1, 1, 0.5f, 0, 0, 0);
        b.push_back(kFeedbackDrawPixel);
        Vertex(b, 1, 1, 0.5f, 0, 0, 0);
        cases.push_back({"pixel operations have no vector form", b, "", 0, 0});
    }
    for (const Case& c : cases) {
        bool walked = false;
        const std::string body =
            Body(FeedbackEPSText(Page(), c.stream.data(), c.stream.size(), true, &walked));
        EXPECT_TRUE(walked) << c.what;
        if (!c.body.empty()) EXPECT_EQ(body, c.body) << c.what;
        EXPECT_EQ(CountOf(body, "lineto stroke"), c.segments ? c.segments + 1 : 0) << c.what;
        EXPECT_EQ(CountOf(body, "gouraudtriangle"), c.gouraud) << c.what;
    }
    // The smooth line's first step: half a sixth in, so its first coloured segment ends at 100/6 - 100/12.
    std::vector<float> line{kFeedbackLine};
    Vertex(line, 0, 0, 0.5f, 0, 0, 0);
    Vertex(line, 100, 0, 0.5f, 1, 1, 1);
    const auto lines = Lines(Body(FeedbackEPSText(Page(), line.data(), line.size(), true)));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "0 0 0 setrgbcolor");
    EXPECT_EQ(lines[1], "0 0 moveto");
    EXPECT_EQ(lines[2], "8.33333 0 lineto stroke");
    EXPECT_EQ(lines[3], "0.0833333 0.0833333 0.0833333 setrgbcolor");
    EXPECT_EQ(lines.back(), "100 0 lineto stroke");
}

TEST(FeedbackEPS, PrimitivesGoFarToNearAfterTheBackground) {
    std::vector<float> b;
    const auto triangle = [&](float z, float colour) {
        b.insert(b.end(), {kFeedbackPolygon, 3});
        for (int k = 0; k < 3; ++k)
            Vertex(b, static_cast<float>(k), 0, z, colour, colour, colour);
    };
    triangle(0.1f, 0.9f); // the background: near, yet first
    b.insert(b.end(), {kFeedbackPassThrough, kBackgroundEndMark});
    triangle(0.2f, 0.2f);
    triangle(0.8f, 0.8f);
    triangle(0.5f, 0.5f);
    const std::string body = Body(FeedbackEPSText(Page(), b.data(), b.size(), true));
    const std::size_t bg = body.find(" 0.9 0.9 0.9 T"), far = body.find(" 0.8 0.8 0.8 T"),
                      mid = body.find(" 0.5 0.5 0.5 T"), near = body.find(" 0.2 0.2 0.2 T");
    ASSERT_NE(near, std::string::npos);
    EXPECT_LT(bg, far);
    EXPECT_LT(far, mid);
    EXPECT_LT(mid, near);
    // Unsorted, the drawing order stays.
    const std::string plain = Body(FeedbackEPSText(Page(), b.data(), b.size(), false));
    EXPECT_LT(plain.find(" 0.2 0.2 0.2 T"), plain.find(" 0.8 0.8 0.8 T"));
}

TEST(FeedbackEPS, AStreamThatDoesNotWalkGivesNoPrimitivesAndSaysSo) {
    std::vector<float> good{kFeedbackPolygon, 3};
    for (int k = 0; k < 3; ++k)
        Vertex(good, 1, 1, 0.5f, 0, 0, 0);
    struct Case {
        const char* what;
        std::vector<float> stream;
    } cases[] = {
        {"an unknown token", {good.begin(), good.end()}},
        {"a polygon count past the end", {kFeedbackPolygon, 1e9f, 0, 0}},
        {"a negative count", {kFeedbackPolygon, -3}},
        {"a count that is no number", {kFeedbackPolygon, std::nanf("")}},
        {"a line cut short", {kFeedbackLine, 1, 2, 3}},
    };
    cases[0].stream.push_back(4242.0f);
    for (const Case& c : cases) {
        bool walked = true;
        const std::string page = FeedbackEPSText(Page(), c.stream.data(), c.stream.size(), true, &walked);
        EXPECT_FALSE(walked) << c.what;
        EXPECT_EQ(Body(page), "") << c.what;
    }
}

// --- the text 3D metafile ---

std::string Metafile(const std::function<void(QD3DMetafilePort&)>& draw) {
    HVWMemIO memory;
    memory.BeginWrite();
    {
        QD3DMetafilePort port(*memory.GetStorage());
        draw(port);
    }
    return memory.buffer;
}

const std::string kHeader = "3DMetafile ( 1 0 Normal tableofcontents0> )\n";

TEST(Metafile3D, ObjectsAreWrittenWithTheirExactTokens) {
    EXPECT_EQ(Metafile([](QD3DMetafilePort&) {}), kHeader);

    const std::string line = Metafile([](QD3DMetafilePort& p) {
        p.DrawLine({0, 0, 0}, {1, 2, 3}, {1.0f, 0.5f, 0.0f, 1.0f});
    });
    EXPECT_EQ(line,
              kHeader +
                  "Container (\nLine (\n0.000 0.000 0.000 1.000 2.000 3.000 \nContainer (\nAttributeSet()\n"
                  "DiffuseColor(1.000 0.500 0.000 )\n)\n\n))\n");

    SphereRecord sphere;
    sphere.centre = {1, 2, 3};
    sphere.radius = 1.5f;
    sphere.color = {0.25f, 0.5f, 0.75f, 1};
    EXPECT_EQ(
        Metafile([&](QD3DMetafilePort& p) { p.DrawSphere(sphere); }),
        kHeader +
            "Container (\nEllipsoid (\n0.000 1.500 0.000 \n0.000 0.000 -1.500 \n-1.500 0.000 0.000 \n"
            "1.000 2.000 3.000 \n)\nContainer (\nAttributeSet()\nDiffuseColor(0.250 0.500 0.750 )\n)\n)\n");

    QuadRecord quad;
    for (int k = 0; k < 4; ++k)
        quad.corners[k].position = {static_cast<double>(k), 0, 0};
    quad.faceNormal = {0, 0, 1};
    quad.color[0] = 255;
    const std::string polygon = Metafile([&](QD3DMetafilePort& p) { p.DrawQuad(quad); });
    EXPECT_EQ(
        polygon.rfind(kHeader + "Container (\nPolygon (\n4 \n0.000 0.000 0.000 \n1.000 0.000 0.000 \n", 0),
        0u);
    EXPECT_NE(polygon.find("\n\nContainer (\nVertexAttributeSetList(4 Exclude 0 )\n"), std::string::npos);
    EXPECT_EQ(CountOf(polygon, "Normal(0.000 0.000 1.000 )\n"), 4u);
    EXPECT_EQ(CountOf(polygon, "DiffuseColor(1.000 0.000 0.000 )\n"), 4u);
}

TEST(Metafile3D, NumbersAndCylindersStayFinite) {
    EXPECT_EQ(Q3MFNumber(3e9), "0");
    EXPECT_EQ(Q3MFNumber(-0.0004), "-0.000");
    EXPECT_EQ(Q3MFNumber(std::nan("")), "0");
    EXPECT_EQ(Q3MFNumber(2.0005), "2.001");

    struct Case {
        const char* what;
        Point3D from, to;
        std::string major, minor;
    } cases[] = {
        {"along x", {0, 0, 0}, {2, 0, 0}, "-0.000 0.500 0.000 ", "0.000 0.000 -0.500 "},
        {"along z", {1, 1, 1}, {1, 1, 4}, "0.500 0.000 0.000 ", "0.000 -0.500 0.000 "},
        {"of no length", {1, 1, 1}, {1, 1, 1}, "0.500 0.000 0.000 ", "0.000 0.500 0.000 "},
    };
    for (const Case& c : cases) {
        CylinderRecord cylinder;
        cylinder.from = c.from;
        cylinder.to = c.to;
        cylinder.radius = 0.5f;
        const std::string text = Metafile([&](QD3DMetafilePort& p) { p.DrawCylinder(cylinder, true); });
        const auto lines = Lines(text);
        ASSERT_GE(lines.size(), 7u) << c.what;
        EXPECT_EQ(lines[2], "Cylinder (") << c.what;
        EXPECT_EQ(lines[4], c.major) << c.what;
        EXPECT_EQ(lines[5], c.minor) << c.what;
        EXPECT_EQ(text.find("nan"), std::string::npos) << c.what;
    }
}

TEST(Metafile3D, AMeshBecomesOnePolyhedronInAGroup) {
    SurfaceMesh mesh;
    for (int k = 0; k < 6; ++k)
        mesh.AddVertex({static_cast<double>(k), 0, 0}, {0, 0, 1});
    mesh.AddIndexTriple(0, 1, 2);
    mesh.AddIndexTriple(3, 4, 5);
    mesh.AddIndexTriple(0, 2, 4);
    mesh.SetColor({0.5f, 0.25f, 1.0f, 1.0f});
    const std::string text =
        Metafile([&](QD3DMetafilePort& p) { p.DrawMeshTwoSided(&mesh, MeshMaterial()); });
    EXPECT_EQ(
        text.rfind(kHeader +
                       "BeginGroup (DisplayGroup () )\nFillStyle ( Filled )\nBackfacingStyle ( Culled )\n"
                       "OrientationStyle ( CounterClockwise )\nContainer (\nPolyhedron (\n6 0 3 \n",
                   0),
        0u);
    EXPECT_EQ(CountOf(text, "  Edge01 | Edge12 | Edge20\n"), 3u);
    EXPECT_NE(text.find("\n0 2 4  Edge01"), std::string::npos);
    EXPECT_EQ(CountOf(text, "DiffuseColor(0.500 0.250 1.000 )"), 6u) << "the mesh colour in every vertex";
    EXPECT_TRUE(text.ends_with(")\n)\n\nEndGroup()\n"));
    EXPECT_EQ(Metafile([](QD3DMetafilePort& p) {
                  SurfaceMesh empty;
                  p.DrawMeshTwoSided(&empty, MeshMaterial());
              }),
              kHeader);
}

// --- the view's files ---

class VectorFiles : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        folder_ = std::filesystem::temp_directory_path() /
                  ("veranth-vectors-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        compat::ui::Headless().messageBoxes.clear();
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        RenderTest::TearDown();
    }
    std::filesystem::path folder_;
};

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(VectorFiles, TheViewsEPSDrawsTheFrame) {
    Scene scene(200);
    scene.LoadCaffeine();
    scene.SetMode(1);
    scene.Fit();
    scene.Render();
    const compat::gdi::Bitmap frame = scene.Picture();
    // A name no narrow code page holds.
    const std::filesystem::path path = folder_ / u8"caféine-分子.eps";
    ASSERT_EQ(scene.view->WriteEPS(compat::text::FromUtf8(path.string())), 0);
    const std::string eps = ReadAll(path);
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 200 200\n"), std::string::npos);
    const std::size_t drawn =
        CountOf(eps, " T\n") + CountOf(eps, "gouraudtriangle\n") + CountOf(eps, "closepath fill\n");
    EXPECT_GT(drawn, 100u) << "the spheres and cylinders arrive as polygons";
    scene.Render();
    EXPECT_EQ(DifferentPixels(scene.Picture(), frame), 0) << "the screen's frame is drawn as before";

    // Ghostscript renders it like the frame: within 5 % of pixels at a fuzz of 20 %.
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is not installed";
    const std::filesystem::path png = folder_ / "eps.png";
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -o '" +
                                png.string() + "' '" + path.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    compat::imaging::Image image;
    ASSERT_TRUE(image.Load(png.string(), compat::imaging::kFormatPng));
    compat::gdi::Bitmap rendered;
    image.ToBitmap(rendered);
    ASSERT_EQ(rendered.Width(), 200);
    const std::int64_t off = DifferentPixels(rendered, frame, 0.20);
    EXPECT_LE(off * 20, 200 * 200) << off << " pixels differ";
}

TEST_F(VectorFiles, AnEPSThatCannotBeWrittenIsAnErrorWithItsMessage) {
    Scene scene(100);
    scene.LoadCaffeine();
    scene.Fit();
    EXPECT_NE(scene.view->WriteEPS(compat::text::Widen((folder_ / "missing" / "x.eps").string())), 0);
    ASSERT_EQ(compat::ui::Headless().messageBoxes.size(), 1u);
    EXPECT_EQ(compat::ui::Headless().messageBoxes[0].request.text, u"Unable to open file for writing");
}

TEST_F(VectorFiles, TheViewsMetafileHoldsEveryAtomAndBond) {
    Scene scene(100);
    scene.LoadCaffeine();
    scene.SetMode(1);
    scene.Fit();
    scene.Render();
    const compat::gdi::Bitmap frame = scene.Picture();
    HVWMemIO memory;
    memory.BeginWrite();
    ASSERT_EQ(scene.view->Write3DMF(*memory.GetStorage()), 0);
    const std::string& text = memory.buffer;
    EXPECT_EQ(text.rfind(kHeader, 0), 0u);
    EXPECT_EQ(CountOf(text, "Ellipsoid ("), scene.model->GetAtoms().size());
    EXPECT_GE(CountOf(text, "Cylinder ("), 25u) << "caffeine's 25 bonds, double ones drawn twice";
    EXPECT_EQ(text.find("nan"), std::string::npos);
    scene.Render();
    EXPECT_EQ(DifferentPixels(scene.Picture(), frame), 0) << "the screen's lists are built again";
}

} // namespace
