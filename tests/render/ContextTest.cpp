// The OpenGL drawing context: pixel-format scores, the projection, the primitives' tessellation and mesh
// rules (recorded without a GL context), the state saver, the GL information file.
#include <filesystem>
#include <fstream>

#include "compat/gl/Wgl.h"
#include "platform/PreferenceSettings.h"
#include "render/GLDispatch.h"
#include "render/OGLContext.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::RenderTest;

// The base class records GL calls in gl, which lets most tests check arguments without a context.
// Tests that need answers from GL itself set gl.forward and create a context first.
class ContextTest : public rendertest::RecordingTest {
protected:
    // Returns the latest recorded call of that name, or null if there is none. The pointer leads
    // into gl.calls, so use it before more calls are recorded or the list is cleared.
    const GLCall* Last(const std::string& name) const {
        for (auto it = gl.calls.rbegin(); it != gl.calls.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
};

TEST_F(ContextTest, PixelFormatScoresPreferTheWishesAndTheLowestNumberOnTies) {
    compat::gdi::Bitmap bitmap(8, 8);
    compat::gdi::DeviceContext dc(&bitmap);
    // The wishes go in and come back changed: after the call they describe the format that was
    // chosen.
    PixelFormatWishes window;
    window.colorBits = 24;
    window.depthBits = 24;
    window.doubleBuffer = 1;
    window.swapCopy = 1;
    EXPECT_EQ(FindBestPixelFormat(&dc, window), 1); // double-buffered, 24-bit depth, swap by copy
    EXPECT_EQ(window.doubleBuffer, 1);
    EXPECT_EQ(window.swapCopy, 1);
    EXPECT_EQ(window.accelerated, 0); // generic software
    PixelFormatWishes noCopy = PixelFormatWishes();
    noCopy.colorBits = 24;
    noCopy.depthBits = 16;
    noCopy.doubleBuffer = 1;
    noCopy.swapCopy = 0;
    EXPECT_EQ(FindBestPixelFormat(&dc, noCopy), 2);
    PixelFormatWishes bitmapWish;
    bitmapWish.colorBits = 24;
    bitmapWish.doubleBuffer = 0;
    bitmapWish.accelerated = 0;
    bitmapWish.swapCopy = 0;
    bitmapWish.depthBits = 24;
    const int f = FindBestPixelFormat(&dc, bitmapWish);
    EXPECT_EQ(f, 3); // window and GL win 32768 over the bitmap-only formats; 3 comes before 4
}

TEST_F(ContextTest, ProjectionExtentsEyeDistanceAndPlanes) {
    OGLContext context;
    context.SetSceneDepth(10);
    context.SetPerspective(true);
    context.SetFieldOfView(M_PI / 2);
    // The port is given as top, left, bottom, right, so this one is 400 wide and 200 high.
    context.SetProjection(20.0f, 0.0, PortRect{0, 0, 200, 400});
    const GLCall* f = Last("Frustum");
    ASSERT_NE(f, nullptr);
    // hw = 10, hh = 5, D = 5 / tan(pi / 4) = 5; near = max(D - 10, 1) = 1; the extents shrink by near / D.
    EXPECT_NEAR(context.GetEyePoint().z, 5.0, 1e-9);
    // glFrustum takes left, right, bottom, top, near, far. The right edge is 10 x 1 / 5 = 2 and
    // the top edge 5 x 1 / 5 = 1.
    EXPECT_NEAR(f->args[1], 10.0 * 1 / 5, 1e-9);
    EXPECT_NEAR(f->args[3], 5.0 * 1 / 5, 1e-9);
    EXPECT_NEAR(f->args[4], 1.0, 1e-9);
    EXPECT_NEAR(f->args[5], 5 + 15, 1e-9);

    context.SetPerspective(false);
    context.SetProjection(20.0f, 0.0, PortRect{0, 0, 300, 300}); // square: the half width decides
    const GLCall* o = Last("Ortho");
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->args[1], 7.5, 1e-9);
    EXPECT_NEAR(o->args[4], 0.1, 1e-9); // the orthographic near plane is raised to 0.1
    // Both halves of the square are 10, and 10 / tan(pi / 4) puts the eye at 10. Less the scene
    // depth of 10 that leaves a near plane of 0, which is why it had to be raised.
    EXPECT_NEAR(context.GetEyePoint().z, 10.0, 1e-9);

    // Drops the earlier calls, so an empty list proves that this one call did nothing.
    gl.Clear();
    context.SetProjection(20.0f, 0.0, PortRect{0, 0, 0, 300}); // no height: nothing
    EXPECT_TRUE(gl.calls.empty());
}

// The tile's GL viewport is the tile divided by n, exactly: one pixel more would stretch every tile by a
// pixel against its neighbours.
TEST_F(ContextTest, TileInsideTheViewportGetsTheTilesViewport) {
    OGLContext context;
    context.SetSceneDepth(10);
    // The tile is 200 wide and 100 high; divided by 2 it gives the 100 by 50 viewport expected
    // below.
    context.SetTileMode(true, PortRect{100, 100, 200, 300}, 2);
    context.SetProjection(10.0f, 0.0, PortRect{0, 0, 400, 400});
    const GLCall* v = Last("Viewport");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->args, (std::vector<double>{0, 0, 100, 50}));
}

TEST_F(ContextTest, LightsFollowTheBackgroundBrightness) {
    // Grey 40 gets the same lights as black, so the brighter set isn't for pure black alone.
    // Against white, ambient grows by 1.5 (0.45 to 0.675), diffuse and specular by 1.375 (0.5 to
    // 0.6875, 0.4 to 0.55).
    struct Case {
        std::uint8_t grey;
        float ambient, diffuse, specular;
    };
    for (const Case& c :
         {Case{255, 0.45f, 0.5f, 0.4f}, Case{0, 0.675f, 0.6875f, 0.55f}, Case{40, 0.675f, 0.6875f, 0.55f}}) {
        OGLContext context;
        const std::uint8_t rgb[3] = {c.grey, c.grey, c.grey};
        context.SetBackgroundColor(rgb);
        EXPECT_NEAR(context.GetLightAmbient()[3], c.ambient, 1e-6); // alpha included
        EXPECT_NEAR(context.GetLightDiffuse()[0], c.diffuse, 1e-6);
        EXPECT_NEAR(context.GetLightSpecular()[2], c.specular, 1e-6);
        EXPECT_FLOAT_EQ(context.GetLightDiffuse()[3], 1.0f);
    }
}

TEST_F(ContextTest, SphereAndCylinderTessellation) {
    struct SphereCase {
        int detail;
        float radius;
        int density;
        int slices;
        bool fromList;
    };
    // Slices follow from detail and radius, or from the dot density when that is above 0. Detail 0
    // still gives 3 slices, the fewest that enclose a volume. The 512 slices of the densest case
    // are drawn directly, not from a prepared list.
    for (const SphereCase& c : {SphereCase{2, 1.0f, 0, 8, true}, SphereCase{10, 1.5f, 0, 32, true},
                                SphereCase{10, 1.0f, 400, 32, true}, SphereCase{10, 1.0f, 4000, 512, false},
                                SphereCase{0, 0.1f, 0, 3, true}}) {
        OGLContext context;
        context.InitSphereLists();
        context.SetDetail(c.detail);
        // Forgets what InitSphereLists recorded while preparing the lists, so the counts below
        // cover DrawSphere alone.
        gl.Clear();
        SphereRecord s;
        s.radius = c.radius;
        s.dotDensity = c.density;
        context.DrawSphere(s);
        const auto& lists = c.density > 0 ? context.GetDotSphereLists() : context.GetSolidSphereLists();
        if (c.fromList) {
            ASSERT_EQ(gl.Count("CallList"), 1u) << c.detail << " " << c.radius;
            EXPECT_EQ(Last("CallList")->args[0], lists.at(c.slices));
        } else {
            ASSERT_EQ(gl.Count("Sphere"), 1u);
            // gluSphere takes the quadric, the radius, then the slices, hence index 2. For
            // gluCylinder further down the slices are at index 4.
            EXPECT_EQ(Last("Sphere")->args[2], c.slices);
        }
    }
    OGLContext context;
    context.InitSphereLists();
    CylinderRecord cyl;
    cyl.to = Point3D(0, -2, 0);
    cyl.radius = 0.5f;
    context.SetDetail(2);
    gl.Clear();
    context.DrawCylinder(cyl, true);
    EXPECT_TRUE(gl.calls.empty()); // detail below 3 draws no cylinder
    context.SetDetail(10);
    context.DrawCylinder(cyl, true);
    ASSERT_EQ(gl.Count("Cylinder"), 1u);
    EXPECT_EQ(gl.Count("Disk"), 2u);
    EXPECT_EQ(Last("Cylinder")->args[4], 10); // slices = trunc(10 x 0.5 x 2)
    // Along -y: turned by 3 pi / 2 about z, tilted by pi / 2 about y.
    std::vector<double> angles;
    // Collects the rotation angles in call order, because the turn about z has to be issued before
    // the tilt about y. They are in degrees: 3 pi / 2 is 270.
    for (const GLCall& c : gl.calls)
        if (c.name == "Rotated") angles.push_back(c.args[0]);
    ASSERT_GE(angles.size(), 2u);
    EXPECT_NEAR(angles[0], 270.0, 1e-9);
    EXPECT_NEAR(angles[1], 90.0, 1e-9);
}

TEST_F(ContextTest, MeshTrianglesIndicesExclusionsAndTranslucentLists) {
    OGLContext context;
    SurfaceMesh mesh;
    for (int i = 0; i < 5; ++i) {
        mesh.vertices.push_back({static_cast<double>(i), 0, 0});
        mesh.normals.push_back({0, 0, 1});
    }
    mesh.indices = {0, 1, 2, 1, 2, 3, 4}; // the seventh index is ignored
    context.DrawMesh(mesh, MeshMaterial{0.5, 1}, nullptr);
    // Two whole triangles, (0, 1, 2) and (1, 2, 3), make six vertices.
    EXPECT_EQ(gl.Count("Vertex3d"), 6u);
    gl.Clear();
    mesh.excludedVertices = {3};
    context.DrawMesh(mesh, MeshMaterial{0.5, 1}, nullptr);
    // Excluding vertex 3 drops the whole triangle that uses it, not just the one vertex.
    EXPECT_EQ(gl.Count("Vertex3d"), 3u);
    gl.Clear();
    context.DrawMeshDots(&mesh); // dots ignore the excluded vertices
    EXPECT_EQ(gl.Count("Vertex3d"), 6u);
    gl.Clear();
    std::vector<TranslucentTriangle> list;
    // With a list given, the triangles are collected and nothing is drawn. The calls above drew at
    // once with an alpha of 0.5, so it is the list that decides, not the alpha. The exclusion
    // still applies and leaves one triangle.
    context.DrawMesh(mesh, MeshMaterial{0.3, 0.7}, &list);
    EXPECT_TRUE(gl.calls.empty());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FLOAT_EQ(list[0].colors[0].alpha, 0.3f);
    EXPECT_DOUBLE_EQ(list[0].specular, 0.7);
    EXPECT_EQ(list[0].transform, nullptr);
}

TEST_F(ContextTest, StateSaverRestoresWhatItSaved) {
    gl.forward = true;
    compat::gdi::Bitmap bitmap(16, 16);
    compat::gdi::DeviceContext dc(&bitmap);
    OGLContext context;
    ASSERT_TRUE(context.Attach(&dc, 1));
    ASSERT_TRUE(context.CreateContext(nullptr));
    // Sets known values that differ from what the savers set next; otherwise a restore that does
    // nothing would go unnoticed.
    VERANTH_GL_FUNCTION(glDisable)(GL_BLEND);
    VERANTH_GL_FUNCTION(glDepthFunc)(GL_LESS);
    GLStateSaver blend, depth;
    blend.SaveAndEnable(GL_BLEND, true);
    depth.SaveAndSet(GL_DEPTH_FUNC, GL_ALWAYS);
    EXPECT_TRUE(VERANTH_GL_FUNCTION(glIsEnabled)(GL_BLEND));
    GLint f = 0;
    VERANTH_GL_FUNCTION(glGetIntegerv)(GL_DEPTH_FUNC, &f);
    EXPECT_EQ(f, GL_ALWAYS);
    // Each saver holds one piece of state, and they are undone in the reverse order of saving.
    depth.Restore();
    blend.Restore();
    EXPECT_FALSE(VERANTH_GL_FUNCTION(glIsEnabled)(GL_BLEND));
    VERANTH_GL_FUNCTION(glGetIntegerv)(GL_DEPTH_FUNC, &f);
    EXPECT_EQ(f, GL_LESS);
}

TEST_F(ContextTest, GLInformationGoesToTheUserStateFolderOnce) {
    gl.forward = true;
    // Points the user's state folder into the test's own directory, so the file can't land in the
    // real one.
    const std::string state = dir_ + "/state";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::string file = state + "/veranth/DebugOutput.txt";
    compat::gdi::Bitmap bitmap(16, 16);
    compat::gdi::DeviceContext dc(&bitmap);
    OGLContext context;
    ASSERT_TRUE(context.Attach(&dc, 1));
    ASSERT_TRUE(context.CreateContext(nullptr));
    OGLContext::SetWriteGLInfo(true);
    context.WriteGLInfo();
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("GL_VENDOR=", 0), 0u);
    // Removing the file makes a second write visible, since it would have to create the file
    // again.
    std::filesystem::remove(file);
    context.WriteGLInfo(); // only the first frame writes
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists("DebugOutput.txt"));
    ::unsetenv("XDG_STATE_HOME");
}

TEST_F(ContextTest, RotationZoneWidthIsForcedIntoItsRange) {
    PreferenceSettings& prefs = *GetPreferenceSettings();
    // The stored value is limited to 1 through 20 and written back into the preferences. For this
    // port the width is twice the kept value: 5 gives 10, while 35 is cut to 20 and gives 40.
    struct Case {
        int stored, width, kept;
    };
    for (const Case& c : {Case{4, 8, 4}, Case{5, 10, 5}, Case{0, 2, 1}, Case{35, 40, 20}}) {
        prefs.guiRotationZoneWidth = c.stored;
        EXPECT_EQ(GetRotationZoneWidth(PortRect{0, 0, 200, 300}), c.width);
        EXPECT_EQ(prefs.guiRotationZoneWidth, c.kept);
    }
    // The preferences are shared by the process. The checks above don't end the test when they
    // fail, so this reset is still reached.
    ResetPreferenceSettings();
}

TEST_F(ContextTest, FontListsAreBuiltOncePerWindowContextAndEveryTimeForBitmaps) {
    gl.forward = true;
    compat::gdi::Bitmap bitmap(16, 16);
    auto font = GetDefaultFont();
    // 0 stands for a window context, 1 for a bitmap.
    for (int bitmapPort : {0, 1}) {
        compat::gdi::DeviceContext dc(&bitmap);
        OGLContext context;
        ASSERT_TRUE(context.Attach(&dc, bitmapPort));
        ASSERT_TRUE(context.CreateContext(font.get()));
        EXPECT_TRUE(VERANTH_GL_FUNCTION(glIsList)(kBitmapFontLists + 'A' - kFirstFontChar));
        EXPECT_TRUE(VERANTH_GL_FUNCTION(glIsList)(kOutlineFontLists + 'A' - kFirstFontChar));
        EXPECT_GT(GetOutlineGlyphMetrics('A').blackBoxX, 0.3f);
        EXPECT_LT(GetOutlineGlyphMetrics('A').blackBoxX, 1.0f);
        // Made current again with the font: a window context keeps its lists, a bitmap one rebuilds them.
        compat::gl::MakeCurrent(nullptr, nullptr);
        VERANTH_GL_FUNCTION(glDeleteLists)(kBitmapFontLists, 1);
        ASSERT_TRUE(context.MakeCurrent(font.get()));
        // The first list was deleted just before, so finding it again means that MakeCurrent
        // rebuilt the lists. That is expected for the bitmap only.
        EXPECT_EQ(VERANTH_GL_FUNCTION(glIsList)(kBitmapFontLists) == GL_TRUE, bitmapPort == 1);
        // dc is destroyed at the end of the round and the next one may get the same address.
        // Without this call it could be taken for a context whose lists exist already.
        OGLContext::ForgetFontContext(&dc);
    }
}

} // namespace
