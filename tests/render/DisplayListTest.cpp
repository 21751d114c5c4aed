// When the display lists are compiled: once for an unchanged scene, again after a large zoom change in the
// scale-dependent modes, on every frame when colouring by depth, and when a frame goes to another context.
#include "platform/PreferenceSettings.h"
#include "render/GLDispatch.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::RenderTest;
using rendertest::Scene;

class DisplayListTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        SetGLApi(&gl);
    }
    void TearDown() override {
        SetGLApi(nullptr);
        RenderTest::TearDown();
    }
    // The lists compiled by one frame.
    std::size_t Frame(Scene& scene) {
        gl.Clear();
        scene.Render();
        return gl.Count("NewList");
    }
    RecordingGLApi gl;
};

TEST_F(DisplayListTest, AnUnchangedSecondFrameCompilesNothing) {
    Scene scene;
    scene.LoadCaffeine();
    scene.SetMode(1);
    scene.Fit();
    EXPECT_EQ(Frame(scene), 2u + 12u); // the model and surface lists, and the unit spheres of the new context
    EXPECT_EQ(Frame(scene), 0u);
    EXPECT_EQ(gl.Count("CallList"), 2u);
}

TEST_F(DisplayListTest, ZoomChangesRebuildOnlyPastThirtyPercentInScaleDependentModes) {
    struct Case {
        int mode;
        double from, to;
        bool rebuild;
    };
    for (const Case& c : {Case{1, 60, 70, false}, Case{1, 60, 90, true}, Case{4, 60, 75, false},
                          Case{3, 60, 40, true}, Case{0, 60, 200, false}, Case{5, 60, 200, false}}) {
        Scene scene;
        scene.LoadCaffeine();
        scene.SetMode(c.mode);
        scene.model->GetDisplaySettings().ligandsModelType = 0;
        scene.view->zoom = c.from;
        Frame(scene);
        EXPECT_EQ(scene.view->builtZoom, c.from);
        scene.view->SetZoom(c.to, false);
        scene.view->SetZoom(c.to + 1, false); // a second step from the changed zoom
        EXPECT_EQ(Frame(scene) > 0, c.rebuild) << c.mode << ": " << c.from << " to " << c.to;
    }
}

TEST_F(DisplayListTest, DepthColouringRebuildsEveryFrame) {
    Scene scene;
    scene.LoadCaffeine();
    scene.SetMode(1);
    scene.model->GetDisplaySettings().colorByType = 5;
    Frame(scene);
    EXPECT_EQ(Frame(scene), 2u);
    EXPECT_EQ(Frame(scene), 2u);
}

TEST_F(DisplayListTest, AnotherContextInvalidatesAndListsAreDeletedOnlyInTheirOwnContext) {
    Scene scene;
    scene.LoadCaffeine();
    scene.SetMode(1);
    Frame(scene);
    auto* v = scene.view->GetDyn3DObjView();
    const unsigned firstList = v->modelList;
    ASSERT_NE(firstList, 0u);
    // A frame into a bitmap port of its own.
    DrawingPort bitmap;
    bitmap.SetBitmapSize(200, 200);
    gl.Clear();
    scene.view->RenderFrame(&bitmap, nullptr, nullptr);
    EXPECT_EQ(gl.Count("NewList"), 2u + 12u);
    EXPECT_EQ(gl.Count("DeleteLists"), 0u); // the window context's ids mean nothing here
    // Back in the window: rebuilt again, since the port changed.
    EXPECT_EQ(Frame(scene), 2u);
}

TEST_F(DisplayListTest, WireFrameWhileTrackingCompilesTheWireListOnce) {
    GetPreferenceSettings()->guiRotateInWireFrame = true;
    Scene scene;
    scene.LoadCaffeine();
    scene.SetMode(1);
    EXPECT_EQ(Frame(scene), 3u + 12u);
    scene.view->tracking = true;
    scene.view->SetZoom(scene.view->zoom * 2, false);
    EXPECT_EQ(Frame(scene), 0u);
    const unsigned wire = scene.view->GetDyn3DObjView()->wireList;
    bool calledWire = false;
    for (const GLCall& c : gl.calls)
        if (c.name == "CallList" && c.args[0] == wire) calledWire = true;
    EXPECT_TRUE(calledWire);
    GetPreferenceSettings()->guiRotateInWireFrame = false;
    scene.view->tracking = false;
    Frame(scene);
    EXPECT_EQ(scene.view->GetDyn3DObjView()->wireList, 0u);
    ResetPreferenceSettings();
}

} // namespace
