// What a frame leaves on the screen: atoms picked at their projected centres (also in the second image of
// side-by-side stereo), bonds at their midpoints, nothing on the background; the size and colour of a
// space-filling atom; the background's colours.
#include <cmath>

#include "platform/PreferenceSettings.h"

#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::RenderTest;
using rendertest::Scene;

// Caffeine seen face on: its ring atoms lie nearly in the view plane.
class PickingTest : public RenderTest {
protected:
    // Stereo is set before Fit and Render, because the tests ask GetAtomScreen and HitTest about
    // the frame that Render leaves. A test that changes a setting after Prepare has to render
    // again before it picks.
    void Prepare(Scene& scene, int stereo) {
        scene.LoadCaffeine();
        scene.SetMode(1);
        scene.model->GetDisplaySettings().showStereoView = static_cast<std::uint8_t>(stereo);
        scene.Fit();
        scene.Render();
    }
};

TEST_F(PickingTest, EveryAtomIsPickedAtItsCentreInBothStereoImages) {
    for (int stereo : {0, 1, 2}) {
        Scene scene(400);
        Prepare(scene, stereo);
        GLModelView& view = *scene.view;
        for (Atom* atom : scene.model->GetAtoms()) {
            const auto* s = view.GetAtomScreen(*atom);
            ASSERT_NE(s, nullptr);
            // Without stereo just index 0 of the screen position is read; with it, both indices
            // are tried, and the same atom has to be picked in each image.
            for (int image = 0; image < (stereo ? 2 : 1); ++image) {
                ModelObject* hit = view.HitTest({s->x[image], s->y[image]}, false);
                // A direct hit settles the atom; the checks below run just when something else, or
                // nothing, was picked.
                if (hit == atom) continue;
                // Only something nearer the viewer may cover an atom's centre.
                double nearest = -1e300;
                // Greater depth means nearer the viewer. A null hit, or one that is neither atom
                // nor bond, leaves nearest at -1e300, so the comparison below fails.
                if (auto* other = dynamic_cast<Atom*>(hit)) nearest = view.GetAtomScreen(*other)->depth;
                // A bond is judged by the nearer of its two end atoms. If it is one of this atom's
                // own bonds, nearest is at least s->depth, and the strict comparison passes only
                // when the other end is nearer.
                if (auto* bond = dynamic_cast<Bond*>(hit))
                    nearest = std::max(view.GetAtomScreen(*bond->GetAtom1())->depth,
                                       view.GetAtomScreen(*bond->GetAtom2())->depth);
                EXPECT_GT(nearest, s->depth)
                    << "stereo " << stereo << " image " << image << " atom " << atom->GetSerialNumber();
                EXPECT_FALSE(atom->IsHeavyAtom()) << "a ring atom is never covered seen face on";
            }
        }
        if (stereo) {
            // The gap between the two images hits nothing.
            const PortRect& a = view.viewport1;
            // The images have to be apart with viewport1 on the left, or the midpoint would fall
            // inside one of them and could pick an atom there.
            const PortRect& b = view.viewport2;
            ASSERT_LT(a.right, b.left);
            EXPECT_EQ(view.HitTest({(a.right + b.left) / 2, (a.top + a.bottom) / 2}, false), nullptr);
        }
    }
}

TEST_F(PickingTest, RingBondsArePickedAtTheirMidpointsAndTheBackgroundPicksNothing) {
    Scene scene(400);
    Prepare(scene, 0);
    GLModelView& view = *scene.view;
    int tested = 0;
    for (Bond* bond : scene.model->GetBonds()) {
        // Both ends must be heavy atoms, so the bonds to hydrogens are left out.
        if (!bond->GetAtom1()->IsHeavyAtom() || !bond->GetAtom2()->IsHeavyAtom()) continue;
        const auto* a = view.GetAtomScreen(*bond->GetAtom1());
        const auto* b = view.GetAtomScreen(*bond->GetAtom2());
        // The midpoint is taken in whole screen pixels of image 0, the one drawn without stereo;
        // the division may drop half a pixel.
        const compat::gdi::Point mid{(a->x[0] + b->x[0]) / 2, (a->y[0] + b->y[0]) / 2};
        EXPECT_EQ(view.HitTest(mid, false), bond)
            << bond->GetAtom1()->GetSerialNumber() << "-" << bond->GetAtom2()->GetSerialNumber();
        ++tested;
    }
    // Caffeine has 14 heavy atoms in two fused rings: 13 bonds join them and two more close the
    // rings, making 15. The count also keeps the test from passing with each bond skipped.
    EXPECT_EQ(tested, 15);
    EXPECT_EQ(view.HitTest({2, 2}, false), nullptr);
    EXPECT_EQ(view.HitTest({397, 200}, false), nullptr);
}

TEST_F(PickingTest, ScreenRectanglesOfAtomsAndBonds) {
    Scene scene(400);
    Prepare(scene, 0);
    GLModelView& view = *scene.view;
    Atom* atom = scene.model->GetAtoms()[0];
    const auto* s = view.GetAtomScreen(*atom);
    const PortRect r = view.GetAtomScreenRect(*atom, false);
    // PortRect takes y before x: top, left, bottom, right. The rectangle is the square around
    // image 0's centre that reaches one radius each way.
    EXPECT_EQ(r,
              (PortRect{s->y[0] - s->radius, s->x[0] - s->radius, s->y[0] + s->radius, s->x[0] + s->radius}));
    EXPECT_TRUE(view.AtomTouchesRect(*atom, r));
    EXPECT_FALSE(view.AtomTouchesRect(*atom, PortRect{0, 0, 1, 1}));
    Bond* bond = scene.model->GetBonds()[0];
    const PortRect br = view.GetBondScreenRect(*bond, false);
    // The ends of a bond may lie either way round on the screen, so this checks that the rectangle
    // still comes out with its sides in order.
    EXPECT_LE(br.left, br.right);
    EXPECT_LE(br.top, br.bottom);
}

TEST_F(PickingTest, OneCarbonInSpaceFillingIsADiscOfItsRadiusInItsColour) {
    Scene scene(200);
    // C83C1E is red 200, green 60, blue 30; the ratios at the end of the test come from these
    // values.
    rendertest::InstallElements("#C83C1E");
    // The atom is off the origin so that the centroid check has something to find: at zoom 40 the
    // offsets 0.7 and 0.4 are 28 and 16 pixels, and a disc drawn in the middle of the view would
    // fail.
    Atom* carbon = scene.AddAtom("C", {0.7, -0.4, 0});
    scene.Finish();
    scene.SetMode(3);
    ModelDisplaySettings& s = scene.model->GetDisplaySettings();
    s.backgroundShape = 0;
    // With a flat black background, a pixel other than 0 belongs to the atom, which is how the
    // loop below counts the disc.
    s.backgroundColor = MakeColorRef(0, 0, 0);
    // The zoom is set by hand, not by Fit, so that the radius in pixels is known: r x 40. The disc
    // has to lie whole inside the 200 pixel view, or its area would fall short. A radius of 1.7,
    // for example, gives 68 pixels and an area of about 14527.
    scene.view->zoom = 40;
    scene.view->center = Point3D();
    scene.Render();
    const double r = scene.model->GetAtomRadius(carbon);
    const double expected = M_PI * (r * 40) * (r * 40);
    const compat::gdi::Bitmap& picture = scene.Picture();
    std::int64_t covered = 0;
    double sx = 0, sy = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.GetPixel(x, y) != 0) {
                ++covered;
                // The half pixel makes this the mean of pixel centres rather than of their
                // corners.
                sx += x + 0.5;
                sy += y + 0.5;
            }
    EXPECT_NEAR(covered, expected, expected * 0.02);
    const auto* screen = scene.view->GetAtomScreen(*carbon);
    EXPECT_NEAR(sx / covered, screen->x[0], 1.0);
    EXPECT_NEAR(sy / covered, screen->y[0], 1.0);
    // Lit, the disc keeps the colour's proportions at its centre.
    const compat::gdi::Color c = picture.GetPixel(screen->x[0], screen->y[0]);
    const double red = compat::gdi::RedOf(c);
    EXPECT_GT(red, 150);
    // Lighting may change the brightness but not the hue, so ratios are compared instead of
    // values: green over red is 0.3 and blue over red 0.15, each within 0.06. The check on red
    // above keeps the divisor well away from zero.
    EXPECT_NEAR(compat::gdi::GreenOf(c) / red, 60.0 / 200, 0.06);
    EXPECT_NEAR(compat::gdi::BlueOf(c) / red, 30.0 / 200, 0.06);
}

TEST_F(PickingTest, BackgroundColourAndGradientCorners) {
    const compat::gdi::Color A = MakeColorRef(0, 128, 255), B = MakeColorRef(255, 255, 0);
    // The gradient is lit by the frame's light: factor ambient + diffuse x n.l for the view-facing normal.
    const double m = std::max((0 + 128 / 255.0 + 1) / 3, 0.25);
    // Here m is the mean of A's channels, at least 0.25: (0 + 0.502 + 1) / 3 = 0.501. That gives
    // ambient 0.600 and diffuse 0.625 x 0.711, a factor of about 1.044.
    const double lit = ((1 - m) * 0.3 + 0.45) + ((1 - m) * 0.25 + 0.5) * (1.0 / std::sqrt(0.49 + 0.49 + 1.0));
    auto litColour = [&](compat::gdi::Color c) {
        // The factor is above 1, so channels are capped at 255. A's green goes from 128 to 134 and
        // its blue stays 255; B does not change.
        auto ch = [&](int v) { return std::min(255, static_cast<int>(std::lround(v * lit))); };
        return MakeColorRef(ch(compat::gdi::RedOf(c)), ch(compat::gdi::GreenOf(c)),
                            ch(compat::gdi::BlueOf(c)));
    };
    // Four steps a channel leave room for rounding and for corner pixels lying slightly inside the
    // gradient, yet still tell A's lit green of 134 from the unlit 128.
    auto close = [](compat::gdi::Color got, compat::gdi::Color want) {
        return std::abs(compat::gdi::RedOf(got) - compat::gdi::RedOf(want)) <= 4 &&
               std::abs(compat::gdi::GreenOf(got) - compat::gdi::GreenOf(want)) <= 4 &&
               std::abs(compat::gdi::BlueOf(got) - compat::gdi::BlueOf(want)) <= 4;
    };
    struct Case {
        int shape;
        compat::gdi::Color topLeft, topRight, bottomLeft, bottomRight;
        bool lightingApplies;
    };
    // Shapes 1 and 2 run between top and bottom in opposite directions, 12 has equal colours at
    // opposite corners, and 0 and 23 expect plain, unlit A in all four.
    for (const Case& c : {Case{0, A, A, A, A, false}, Case{1, A, A, B, B, true}, Case{2, B, B, A, A, true},
                          Case{12, A, B, B, A, true}, Case{23, A, A, A, A, false}}) {
        Scene scene(100);
        scene.AddAtom("C", {100, 100, 100}); // out of sight
        scene.Finish();
        ModelDisplaySettings& s = scene.model->GetDisplaySettings();
        s.backgroundShape = c.shape;
        s.backgroundColor = A;
        s.backgroundShapeColor = B;
        // At this zoom the atom lies about 1000 pixels from the middle of a 100 pixel view. Fit
        // would bring it into the picture and could cover a corner.
        scene.view->zoom = 10;
        scene.Render();
        const compat::gdi::Bitmap& p = scene.Picture();
        auto want = [&](compat::gdi::Color v) { return c.lightingApplies ? litColour(v) : v; };
        EXPECT_TRUE(close(p.GetPixel(0, 0), want(c.topLeft)))
            << c.shape << " " << std::hex << p.GetPixel(0, 0);
        EXPECT_TRUE(close(p.GetPixel(99, 0), want(c.topRight))) << c.shape;
        EXPECT_TRUE(close(p.GetPixel(0, 99), want(c.bottomLeft))) << c.shape;
        EXPECT_TRUE(close(p.GetPixel(99, 99), want(c.bottomRight))) << c.shape;
    }
}

TEST_F(PickingTest, RotationZoneLightensTheEdgesOnlyWhenAllowed) {
    Scene scene(300);
    scene.AddAtom("C", {2, 2, 0});
    scene.Finish();
    ModelDisplaySettings& s = scene.model->GetDisplaySettings();
    s.backgroundShape = 0;
    s.backgroundColor = 0;
    scene.view->zoom = 20;
    scene.Render();
    EXPECT_EQ(scene.Picture().GetPixel(150, 5), 0u);
    // Focus is given before both calls, so the preference is the one thing that differs between
    // them.
    scene.view->hasKeyboardFocus = true;
    scene.view->ShowRotationZone(true); // "GUI Show Rotation Zone" is off: nothing
    EXPECT_EQ(scene.Picture().GetPixel(150, 5), 0u);
    GetPreferenceSettings()->guiShowRotationZone = true;
    scene.view->ShowRotationZone(true);
    EXPECT_TRUE(scene.view->rotationZoneShown);
    const compat::gdi::Color band = scene.Picture().GetPixel(80, 10);
    EXPECT_GT(compat::gdi::RedOf(band), 60); // lit white at half alpha over black
    EXPECT_EQ(compat::gdi::RedOf(band), compat::gdi::BlueOf(band));
    EXPECT_EQ(scene.Picture().GetPixel(150, 150), 0u);
    // The preferences are shared beyond this scene, so the changed one is put back for later
    // tests. The checks above are EXPECTs, which let the test run on to this line even when they
    // fail.
    ResetPreferenceSettings();
}

TEST_F(PickingTest, PlaceholderGradientHas255BandsAndLoadingText) {
    compat::gdi::Bitmap bitmap(100, 300);
    compat::gdi::DeviceContext dc(&bitmap);
    // Colours hold blue in the high byte, so 0xff8000 is blue 255, green 128, red 0. The gradient
    // runs down the 300 rows, and its first band is exactly the start colour.
    FillGradientRect(dc, 0, 0, 100, 300, 0x000000, 0xff8000, true);
    EXPECT_EQ(bitmap.GetPixel(50, 0), 0x000000u);
    // The last band holds 254/255 of the way: blue trunc(254 x 255 / 255) = 254, green trunc(254 x 128 /
    // 255).
    EXPECT_EQ(bitmap.GetPixel(50, 299), MakeColorRef(0, 127, 254));
    Scene scene(120);
    compat::gdi::Bitmap screen(120, 120);
    compat::gdi::DeviceContext sdc(&screen);
    // No Render comes before this, so OnDraw has no finished frame to show and draws the
    // placeholder.
    scene.view->OnDraw(sdc);
    int white = 0;
    // Only the middle third of the rows is searched, and a pixel counts when red and green are
    // both above 200.
    for (int y = 40; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            if (compat::gdi::RedOf(screen.GetPixel(x, y)) > 200 &&
                compat::gdi::GreenOf(screen.GetPixel(x, y)) > 200)
                ++white;
    EXPECT_GT(white, 20); // "Loading ..." in white across the centre
}

} // namespace

namespace {

TEST_F(PickingTest, AResizedViewRendersAtItsNewSize) {
    Scene scene(200);
    scene.AddAtom("C", {0, 0, 0});
    scene.Finish();
    scene.SetMode(3);
    scene.model->GetDisplaySettings().backgroundShape = 0;
    scene.model->GetDisplaySettings().backgroundColor = 0;
    scene.view->zoom = 20;
    // This first frame at 200 x 200 matters: without it the test would not show that a view which
    // has already rendered takes on a new size.
    scene.Render();
    scene.view->SetViewSize(300, 260);
    scene.Render();
    const compat::gdi::Bitmap& p = scene.Picture();
    ASSERT_EQ(p.Width(), 300);
    ASSERT_EQ(p.Height(), 260);
    EXPECT_NE(p.GetPixel(150, 130), 0u); // the atom at the new centre
    // The last pixel lies outside the old 200 x 200 area and far from the atom, so it has to hold
    // the black background.
    EXPECT_EQ(p.GetPixel(299, 259), 0u);
}

} // namespace
