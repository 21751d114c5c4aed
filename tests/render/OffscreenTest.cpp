// Off-screen rendering: pictures drawn tile by tile equal one render of the same view, with no seams at the
// tile edges; resolutions scale the bitmap; rectangles away from the origin are covered whole; the view's
// zoom, label size and selection come back.
#include <gtest/gtest.h>

#include "compat/imaging/Image.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/records/ESCalcResults.h"
#include "platform/PreferenceSettings.h"
#include "render/export/OffscreenPicture.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::DifferentPixels;
using rendertest::RenderTest;
using rendertest::Scene;

// The largest channel difference between the two pictures along a line of pixels across an edge: columns
// (or rows) from edge - 3 to edge + 2, every pixel of the other direction.
int ProfileDifference(const compat::gdi::Bitmap& a, const compat::gdi::Bitmap& b, int edge, bool vertical) {
    int worst = 0;
    const int along = vertical ? a.Height() : a.Width();
    for (int k = edge - 3; k <= edge + 2; ++k)
        for (int t = 0; t < along; ++t) {
            const auto p = vertical ? a.GetPixel(k, t) : a.GetPixel(t, k);
            const auto q = vertical ? b.GetPixel(k, t) : b.GetPixel(t, k);
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                                 static_cast<int>((q >> shift) & 0xFF)));
        }
    return worst;
}

class Offscreen : public RenderTest {};

TEST_F(Offscreen, TiledPictureEqualsOneRenderWithoutSeams) {
    // 1300 x 1100 pixels cross the tile edges at 1024 both ways.
    Scene scene;
    scene.view->SetViewSize(1300, 1100);
    scene.LoadCaffeine();
    scene.SetMode(1);
    scene.Fit();
    scene.Render();
    const compat::gdi::Bitmap once = scene.Picture();
    DibHeader header;
    std::unique_ptr<compat::gdi::Bitmap> tiled = scene.view->RenderToDIB(false, 96, &header, false);
    ASSERT_TRUE(tiled);
    ASSERT_EQ(tiled->Width(), 1300);
    ASSERT_EQ(tiled->Height(), 1100);
    EXPECT_EQ(header.xPelsPerMeter, 3786);
    const std::int64_t off = DifferentPixels(once, *tiled);
    EXPECT_LE(off * 100, 1300 * 1100) << off << " pixels differ";
    EXPECT_LE(ProfileDifference(once, *tiled, 1024, true), 8);
    EXPECT_LE(ProfileDifference(once, *tiled, 1024, false), 8);
}

TEST_F(Offscreen, ARectangleAwayFromTheOriginIsCoveredWhole) {
    // A page with margins: 1100 pixels a side starting at 1000 end past the second tile (2048) both ways.
    Scene scene(300);
    scene.view->SetViewSize(1100, 1100);
    scene.LoadCaffeine();
    scene.Fit();
    compat::gdi::Bitmap page(2150, 2150, 0x808080);
    compat::gdi::DeviceContext dc(&page);
    ASSERT_TRUE(scene.view->RenderTiles(dc, PortRect{1000, 1000, 2100, 2100}, 1));
    const std::uint32_t grey = page.GetPixel(5, 5);
    // The margins keep what the page held; the rectangle's last column and row are drawn (background).
    for (const compat::gdi::Point p : {compat::gdi::Point{990, 1500}, compat::gdi::Point{2110, 1500},
                                       compat::gdi::Point{1500, 990}, compat::gdi::Point{1500, 2110}})
        EXPECT_EQ(page.GetPixel(p.x, p.y), grey) << p.x << "," << p.y;
    for (const compat::gdi::Point p :
         {compat::gdi::Point{2099, 1500}, compat::gdi::Point{1500, 2099}, compat::gdi::Point{2099, 2099},
          compat::gdi::Point{1000, 1000}, compat::gdi::Point{2060, 2060}}) {
        // Drawn: neither the page's grey nor the white the rectangle is cleared with first.
        EXPECT_NE(page.GetPixel(p.x, p.y), grey) << p.x << "," << p.y;
        EXPECT_NE(page.GetPixel(p.x, p.y) & 0xFFFFFF, 0xFFFFFFu) << p.x << "," << p.y;
    }
}

TEST_F(Offscreen, ResolutionScalesTheBitmapAndTheViewComesBack) {
    Scene scene;
    scene.view->SetViewSize(301, 400);
    scene.LoadCaffeine();
    scene.Fit();
    Atom* selected = scene.model->GetAtoms().front();
    scene.model->SelectAtom(selected, true);
    const double zoom = scene.view->zoom;
    ModelDisplaySettings& settings = scene.model->GetDisplaySettings();
    const std::int16_t size = settings.labelFontSize;
    DibHeader header;
    std::unique_ptr<compat::gdi::Bitmap> screen = scene.view->RenderToDIB(false, 0, &header, false);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->Width(), 304); // rounded up to a multiple of 4
    EXPECT_EQ(screen->Height(), 400);
    EXPECT_EQ(header.xPelsPerMeter, 3786);
    EXPECT_EQ(header.imageSize, 304u * 3 * 400);
    std::unique_ptr<compat::gdi::Bitmap> print = scene.view->RenderToDIB(false, 300, &header, false);
    ASSERT_TRUE(print);
    EXPECT_EQ(print->Width(), 940); // 3.125 x 301
    EXPECT_EQ(print->Height(), 1250);
    EXPECT_EQ(header.xPelsPerMeter, 11833);
    EXPECT_EQ(scene.view->zoom, zoom);
    EXPECT_EQ(settings.labelFontSize, size);
    EXPECT_EQ(settings.outlineLabelThreshold, 40);
    EXPECT_TRUE(scene.model->IsAtomSelected(selected, false));
    // The 300 dpi picture, brought down to the screen's size, shows what the screen picture shows.
    compat::gdi::Bitmap reduced(304, 400);
    compat::gdi::DeviceContext from(print.get()), to(&reduced);
    to.StretchBlt({0, 0, 300, 400}, from, {0, 0, 938, 1250});
    compat::gdi::Bitmap cut(300, 400), screenCut(300, 400);
    compat::gdi::DeviceContext a(&cut), b(&screenCut), s(screen.get());
    a.BitBlt({0, 0, 300, 400}, to, {0, 0});
    b.BitBlt({0, 0, 300, 400}, s, {0, 0});
    EXPECT_LE(DifferentPixels(cut, screenCut) * 100, 300 * 400 * 3);
    // A hostile resolution asks for more pixels than a bitmap may hold: refused, the view unchanged.
    EXPECT_FALSE(scene.view->RenderToDIB(false, 40000, &header, false));
    EXPECT_EQ(scene.view->zoom, zoom);
}

TEST_F(Offscreen, ThePictureOfTheSelectionShowsOnlyTheSelectedAtoms) {
    Scene scene;
    scene.LoadCaffeine();
    scene.Fit();
    std::unique_ptr<compat::gdi::Bitmap> all = scene.view->RenderToDIB(false, 0, nullptr, false);
    EXPECT_TRUE(scene.view->NoAtomSelected());
    // Nothing selected: nothing of the model is drawn.
    std::unique_ptr<compat::gdi::Bitmap> none = scene.view->RenderToDIB(true, 0, nullptr, false);
    ASSERT_TRUE(all && none);
    scene.model->GetDisplaySettings().backgroundEffects = 0;
    std::unique_ptr<compat::gdi::Bitmap> plain = scene.view->RenderToDIB(true, 0, nullptr, false);
    const std::uint32_t background = plain->GetPixel(0, 0);
    std::int64_t drawn = 0;
    for (int y = 0; y < plain->Height(); ++y)
        for (int x = 0; x < plain->Width(); ++x)
            drawn += plain->GetPixel(x, y) != background;
    EXPECT_EQ(drawn, 0);
    scene.model->SelectAtom(scene.model->GetAtoms().front(), true);
    EXPECT_FALSE(scene.view->NoAtomSelected());
    std::unique_ptr<compat::gdi::Bitmap> one = scene.view->RenderToDIB(true, 0, nullptr, false);
    drawn = 0;
    for (int y = 0; y < one->Height(); ++y)
        for (int x = 0; x < one->Width(); ++x)
            drawn += one->GetPixel(x, y) != background;
    EXPECT_GT(drawn, 100);
    EXPECT_LT(drawn, 40000);
    // Every atom is shown again afterwards (the selection marks are not drawn).
    scene.model->GetDisplaySettings().backgroundEffects = 1;
    EXPECT_EQ(DifferentPixels(*scene.view->RenderToDIB(false, 0, nullptr, false), *all), 0);
}

// The bytes of a PNG file of `size` x `size` pixels, red with a blue square of `square` pixels at the centre.
std::string SquarePicture(int size, int square, int bpp = 24) {
    compat::imaging::Image image;
    EXPECT_TRUE(image.Create(size, size, bpp));
    if (bpp == 24)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const bool inside =
                    std::abs(2 * x + 1 - size) < square && std::abs(2 * y + 1 - size) < square;
                image.SetPixelColor(x, y,
                                    inside ? compat::imaging::RGBQuad{255, 0, 0, 0}
                                           : compat::imaging::RGBQuad{0, 0, 255, 0});
            }
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(image.Encode(bytes, compat::imaging::kFormatPng));
    return std::string(bytes.begin(), bytes.end());
}

// A background picture larger than the view shows the part the view holds (centred, its middle), drawn from a
// corner inside the view; one of more pixels than a view can show is not decoded, and its bytes stay for a
// save.
TEST_F(Offscreen, ABackgroundPictureShowsWhatTheViewHoldsOfIt) {
    Scene scene;
    ModelDisplaySettings& s = scene.model->GetDisplaySettings();
    s.backgroundShape = 0;
    s.backgroundColor = MakeColorRef(0, 255, 0);
    ASSERT_TRUE(s.backgroundPicture.LoadBytes(SquarePicture(1000, 100)));
    scene.Render();
    const compat::gdi::Bitmap& shown = scene.Picture();
    auto colour = [&](int x, int y) { return shown.GetPixel(x, y) & 0xFFFFFF; };
    const int mid = shown.Width() / 2;
    EXPECT_EQ(colour(mid, mid), 0xFF0000u) << "the middle of the picture at the middle of the view";
    EXPECT_EQ(colour(mid - 40, mid + 40), 0xFF0000u);
    EXPECT_EQ(colour(10, 10), 0x0000FFu) << "the rest of the view is covered by the picture";
    EXPECT_EQ(colour(mid - 60, mid), 0x0000FFu);

    const std::string bomb = SquarePicture(4097, 0, 8); // a few kilobytes for 16.8 million pixels
    ASSERT_TRUE(s.backgroundPicture.LoadBytes(bomb));
    scene.Render();
    EXPECT_FALSE(s.backgroundPicture.IsValid());
    EXPECT_EQ(scene.Picture().GetPixel(mid, mid) & 0xFFFFFF, 0x00FF00u) << "the plain background";
    EXPECT_TRUE(s.backgroundPicture.FileBytes() == bomb);
}

// A surface that says it is shown in a display mode.
class ShownSurface : public DrawnSurface {
public:
    explicit ShownSurface(std::int32_t mode) : mode_(mode) {}
    bool HasData() const override { return true; }
    bool IsShown() const override { return true; }
    std::int32_t GetDisplayMode() const override { return mode_; }

private:
    std::int32_t mode_;
};

TEST_F(Offscreen, TranslucentSurfacesAreThoseShownInModeFive) {
    // The result lists its surfaces without owning them; these outlive the scene.
    ShownSurface solid(2), translucent(5);
    Scene scene;
    EXPECT_FALSE(scene.view->HasTranslucentSurface());
    auto result = std::make_unique<ESCalcResults>(scene.model);
    result->surfaces[1] = &solid;
    ESCalcResults* kept = result.get();
    scene.model->GetCalculationResults().Insert(0, std::move(result));
    EXPECT_FALSE(scene.view->HasTranslucentSurface());
    kept->surfaces[3] = &translucent;
    EXPECT_TRUE(scene.view->HasTranslucentSurface());
}

} // namespace
