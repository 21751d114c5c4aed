// View transforms and the view's state: zoom limits, messages and undo, fitting, layout and projection,
// alignment, the plane fit, and the dynamic views' ownership walks.
#include "platform/ErrorCodes.h"
#include "render/BondWalks.h"
#include "render/ViewTransforms.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::RenderTest;
using rendertest::Scene;

TEST_F(RenderTest, ZoomLimitsMessagesAndUndo) {
    Scene scene;
    scene.LoadCaffeine();
    GLModelView& view = *scene.view;
    view.zoom = 30;
    struct Case {
        double value;
        bool report;
        double result;
        ErrCode code;
        const char* message;
    };
    for (const Case& c :
         {Case{0.5, false, 1, 1000, "\"Model\" is as small as it can be"}, Case{1500, false, 1500, 0, ""},
          Case{1500, true, 1000, 1000, "\"Model\" is as large as it can be"}}) {
        view.zoom = 30;
        ResetStoredError();
        EXPECT_EQ(view.SetZoom(c.value, c.report), c.code) << c.value;
        EXPECT_EQ(view.zoom, c.result);
        if (c.code) EXPECT_EQ(GetStoredError().text, c.message);
    }
    view.zoom = 37.8;
    EXPECT_EQ(view.SetZoom(37.8, false), 0); // the same value records nothing
    auto& undo = scene.model->GetUndoSystem();
    undo.BeginCommand("Zoom");
    view.SetZoom(50, false);
    undo.EndCommand(false);
    undo.Undo(1);
    EXPECT_EQ(view.zoom, 37); // the recorded zoom is an integer
}

TEST_F(RenderTest, FitToWindowAndSideBySideLayout) {
    Scene scene(400);
    Atom* atom = scene.AddAtom("C", {0, 0, 0});
    scene.Finish();
    scene.SetMode(0);
    GLModelView& view = *scene.view;
    view.zoom = 30;
    EXPECT_TRUE(view.FitToWindowChanged());
    // One atom: the enclosing radius is its surface plus 0.1 (the model's rule).
    const double R = scene.model->GetAtomRadius(atom) + 0.1;
    EXPECT_NEAR(view.zoom, std::min(1000.0, 400 / (2 * R)), 1e-9);
    scene.model->GetDisplaySettings().showStereoView = 1;
    scene.model->GetDisplaySettings().stereoSeparation = 10;
    const PortRect second = view.GetViewport(true);
    const PortRect first = view.GetViewport(false);
    // g = 0.1, d = trunc(0.1 x 400 / 2.1) = 19.
    EXPECT_EQ(first.right, (400 - 19) / 2);
    EXPECT_EQ(second.left, (400 + 19) / 2);
    EXPECT_EQ(view.WhichViewport({10, 10}), 1);
    EXPECT_EQ(view.WhichViewport({390, 10}), -1);
    EXPECT_EQ(view.WhichViewport({200, 10}), 0);
}

TEST_F(RenderTest, ModelToScreenUsesTheIntegerZoomAndPerspective) {
    Scene scene(200);
    scene.AddAtom("C", {0, 0, 0});
    scene.Finish();
    GLModelView& view = *scene.view;
    view.zoom = 20.7;
    view.SetViewLayout(view.GetViewRect());
    const compat::gdi::Point p = view.ModelToScreen({1, 1, 0}, false);
    EXPECT_EQ(p.x, 100 + 20);
    EXPECT_EQ(p.y, 100 - 20);
}

TEST_F(RenderTest, FitPlaneKeepsSmallNegativeCoefficientsOnlyAboveTheThreshold) {
    Scene scene;
    // Points on c = -0.5 u + 0.00005 v + 2 in the view's (x, y, z) = (u, v, c) frame.
    for (double u : {-2.0, 0.0, 2.0})
        for (double v : {-1.0, 1.0}) {
            Atom* a = scene.AddAtom("C", {u, v, -0.5 * u + 0.00005 * v + 2});
            a->selectedMark = 1;
        }
    scene.Finish();
    double gamma = 0, alpha = 0, beta = 0;
    FitPlane(*scene.model, 3, gamma, alpha, beta);
    EXPECT_NEAR(alpha, -0.5, 1e-3); // a negative coefficient keeps its sign
    EXPECT_EQ(beta, 0.0);           // |beta| < 1e-4 vanishes
    EXPECT_NEAR(gamma, 2.0, 1e-3);
}

TEST_F(RenderTest, AlignViewChecksItsSelectionFirst) {
    Scene scene;
    Atom* a = scene.AddAtom("C", {0, 0, 0});
    Atom* b = scene.AddAtom("C", {1, 1, 0});
    scene.Finish();
    scene.model->SelectAtom(a, true);
    scene.model->UpdateSelectionOrder(a);
    ResetStoredError();
    EXPECT_EQ(AlignView(*scene.model, 1), 1000);
    EXPECT_EQ(GetStoredError().text, "fewer than two atoms are selected");
    EXPECT_FALSE(scene.model->GetUndoSystem().IsRecording());
    scene.model->SelectAtom(b, true);
    scene.model->UpdateSelectionOrder(b);
    EXPECT_EQ(AlignView(*scene.model, 1), 0) << GetStoredError().text;
    // The two atoms now lie along the view's x axis.
    const Point3D pa = scene.view->ModelToViewPoint(a->GetXYZ()),
                  pb = scene.view->ModelToViewPoint(b->GetXYZ());
    EXPECT_NEAR(pa.y, pb.y, 1e-9);
    EXPECT_NEAR(pa.z, pb.z, 1e-9);
    EXPECT_GT(pb.x, pa.x);
    EXPECT_EQ(AlignView(*scene.model, 4), 1000);
}

TEST_F(RenderTest, DynamicViewsSplitAtABondAndMergeBack) {
    Scene scene;
    Atom* a = scene.AddAtom("C", {0, 0, 0});
    Atom* b = scene.AddAtom("C", {1.5, 0, 0});
    Atom* c = scene.AddAtom("C", {2.5, 1, 0});
    scene.AddBond(a, b, 1);
    Bond* bc = scene.AddBond(b, c, 1);
    scene.Finish();
    GLModelView& view = *scene.view;
    ModelDynView* main = view.GetMainDynView();
    EXPECT_EQ(main->CountAtoms(), 3);
    ModelDynView* moving = view.SplitDynView(main, bc, c);
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(moving->CountAtoms(), 1);
    EXPECT_TRUE(moving->Owns(c));
    hv::MatrixTemplate3D<double> shift;
    shift[12] = 1.0;
    moving->MultiplyTransform(shift);
    view.MergeMovingDynView();
    EXPECT_EQ(view.activeDynView, nullptr);
    EXPECT_EQ(main->CountAtoms(), 3);
    EXPECT_NEAR(c->GetXYZ().x, 3.5, 1e-9);
    // A bond in a ring splits nothing.
    scene.AddBond(c, a, 1);
    EXPECT_EQ(view.SplitDynView(main, bc, c), nullptr);
}

TEST_F(RenderTest, BondSideWalksAndNeighbourTests) {
    Scene scene;
    Atom* o = scene.AddAtom("O", {0, 0, 0});
    Atom* c1 = scene.AddAtom("C", {1, 0, 0});
    Atom* c2 = scene.AddAtom("C", {2, 0, 0});
    Atom* h = scene.AddAtom("H", {3, 0, 0});
    Atom* n = scene.AddAtom("N", {2, 1, 0});
    scene.AddBond(o, c1, 1);
    scene.AddBond(c1, c2, 1);
    scene.AddBond(c2, h, 1);
    scene.AddBond(c2, n, 1);
    scene.Finish();
    BondSideWalk walk;
    ASSERT_TRUE(walk.Walk(*scene.model, c1, c2, nullptr, nullptr));
    EXPECT_EQ(walk.referenceA, o);
    EXPECT_EQ(walk.referenceB, n); // nitrogen outweighs hydrogen
    EXPECT_EQ(walk.side, (std::vector<Atom*>{h, n}));
    EXPECT_FALSE(walk.Walk(*scene.model, c2, h, nullptr, nullptr)); // a terminal atom has no reference
    EXPECT_EQ(HeaviestNeighbour(h, c2), nullptr);
    EXPECT_EQ(RelationToCentre(c1, c2, nullptr, nullptr), 3);
    EXPECT_EQ(RelationToCentre(o, c2, nullptr, nullptr), 4);
    EXPECT_EQ(RelationToCentre(h, o, nullptr, nullptr), 0);
    scene.AddBond(n, c1, 1); // now a ring: no side turns
    EXPECT_FALSE(walk.Walk(*scene.model, c1, c2, nullptr, nullptr));
    for (Atom* atom : scene.model->GetAtoms())
        EXPECT_EQ(atom->secondMark, 0);
    EXPECT_TRUE(InThreeRing(c2));
    EXPECT_EQ(RecordBondFlag(1), 1);
    EXPECT_EQ(RecordBondFlag(4), 4);
    EXPECT_EQ(RecordBondFlag(2), 0);
}

} // namespace
