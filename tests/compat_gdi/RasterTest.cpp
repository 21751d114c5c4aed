// The drawing stand-in's raster operations: inverting figures, pens, flood fill, blits and pattern
// inversion, and the fonts that stand in for Chinese faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "compat/gdi/Gdi.h"
#include "compat/text/Text.h"

using namespace compat::gdi;

namespace {

// Draws through a DeviceContext into a small in-memory bitmap, then reads the bitmap's own pixels
// back and compares them with computed values or an untouched copy. The context is given a pointer
// to the bitmap, so drawing shows there at once. The image built here varies in both directions,
// so a shifted copy or a stray colour shows up in the comparison. The font tests measure text or
// look for ink instead, and one of them is skipped when the font it needs is not installed.
Bitmap Pattern(int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, MakeColor(x * 7 & 0xFF, y * 5 & 0xFF, (x + y) & 0xFF));
    return b;
}

// The loop runs over the size of `a`, so `b` must be at least as large. The test gets the pixel of
// `a` first.
long Count(const Bitmap& a, const Bitmap& b, const std::function<bool(Color, Color)>& test) {
    long n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (test(a.GetPixel(x, y), b.GetPixel(x, y))) ++n;
    return n;
}

TEST(Raster, InvertedFiguresInvertEachPixelOnceAndVanishWhenDrawnTwice) {
    // The edges of this star cross one another. Polygon also joins the last point back to the
    // first, while Polyline leaves that side open.
    const Point star[] = {{30, 10}, {50, 70}, {10, 30}, {60, 30}, {15, 70}};
    const std::function<void(DeviceContext&)> figures[] = {
        [](DeviceContext& dc) {
            // LineTo moves the current position to its end, so without this the second drawing
            // would start at (70, 60) and not retrace the line.
            dc.MoveTo({5, 5});
            dc.LineTo({70, 60});
        },
        [](DeviceContext& dc) {
            dc.Rectangle({10, 10, 60, 50});
        },
        [](DeviceContext& dc) {
            dc.Ellipse({10, 10, 70, 50});
        },
        [](DeviceContext& dc) {
            dc.RoundRect({5, 5, 70, 70}, 30, 30);
        },
        [&](DeviceContext& dc) { dc.Polygon(star, 5); },
        [&](DeviceContext& dc) { dc.Polyline(star, 5); },
    };
    // A thin, a wide and a broken pen. The wide one is red, a colour that must not reach the
    // bitmap under R2_NOT.
    for (const Pen& pen :
         {Pen{PenStyle::Solid, 1, 0}, Pen{PenStyle::Solid, 5, 0xFF}, Pen{PenStyle::DashDot, 1, 0}})
        for (std::size_t i = 0; i < std::size(figures); ++i) {
            SCOPED_TRACE(testing::Message() << "figure " << i << " width " << pen.width);
            const Bitmap original = Pattern(80, 80);
            Bitmap b = original;
            DeviceContext dc(&b);
            // R2_NOT complements what is already in the bitmap and ignores the colours of pen and
            // brush.
            dc.SetROP2(R2_NOT);
            dc.SelectPen(pen);
            dc.SelectBrush({BrushStyle::Solid, 0x00FF00, 0});
            figures[i](dc);
            // The pixel (1, 0) starts as 0x010007 and must become 0xFEFFF8. A changed pixel with
            // any other value makes the two counts differ.
            const long inverted = Count(b, original, [](Color x, Color y) { return x == (y ^ 0xFFFFFF); });
            const long changed = Count(b, original, [](Color x, Color y) { return x != y; });
            // Without this lower bound a figure that draws nothing would pass, since both counts
            // would be 0.
            EXPECT_GT(changed, 20);
            EXPECT_EQ(inverted, changed) << "every pixel touched is inverted, none twice";
            // Complementing is its own inverse, so the same figure drawn again must bring back the
            // original.
            figures[i](dc);
            EXPECT_EQ(Count(b, original, [](Color x, Color y) { return x != y; }), 0);
        }
}

TEST(Raster, PensOfWidthOneDrawTheirDashesAndLinesLeaveTheirEndPoint) {
    auto row = [](PenStyle style, int width) {
        Bitmap b(100, 10, 0xFFFFFF);
        DeviceContext dc(&b);
        dc.SelectPen({style, width, 0});
        dc.MoveTo({0, 5});
        dc.LineTo({60, 5});
        std::string s;
        // Samples two pixels beyond the line's end at x = 60, to show that the end point stays
        // unpainted.
        for (int x = 0; x < 62; ++x)
            s += b.GetPixel(x, 5) == 0 ? '#' : '.';
        return s;
    };
    EXPECT_EQ(row(PenStyle::Solid, 1), std::string(60, '#') + "..");
    // The dash pattern repeats every 24 pixels: 18 on, 6 off. Thirty pixels therefore end with the
    // first 6 of the next dash.
    EXPECT_EQ(row(PenStyle::Dash, 1).substr(0, 30), std::string(18, '#') + "......" + "######");
    EXPECT_EQ(row(PenStyle::Dot, 1).substr(0, 12), "###...###...");
    // One period is 9 on, 6 off, 3 on, 6 off, again 24 pixels.
    EXPECT_EQ(row(PenStyle::DashDot, 1).substr(0, 30), std::string(9, '#') + "......###......" + "######");
    EXPECT_EQ(row(PenStyle::Dash, 2).substr(0, 60), std::string(60, '#')) << "wider pens are solid";
    Bitmap b(10, 10, 0xFFFFFF);
    DeviceContext dc(&b);
    dc.SelectPen({PenStyle::Solid, 4, 0});
    dc.MoveTo({5, 5});
    dc.LineTo({5, 5});
    EXPECT_EQ(b.GetPixel(5, 5), 0xFFFFFFu) << "a line of no length draws nothing";
}

TEST(Raster, SurfaceFloodFillTakesTheFourConnectedAreaOfOneColour) {
    // Two white squares that touch only at a corner, in a black field.
    Bitmap b(20, 20, 0);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x)
            b.SetPixel(x, y, 0xFFFFFF);
    for (int y = 8; y < 14; ++y)
        for (int x = 8; x < 14; ++x)
            b.SetPixel(x, y, 0xFFFFFF);
    DeviceContext dc(&b);
    dc.SelectBrush({BrushStyle::Solid, 0x0000FF, 0});
    EXPECT_FALSE(dc.ExtFloodFill({4, 4}, 0x123456, FloodFill::Surface)) << "the seed is not of that colour";
    EXPECT_TRUE(dc.ExtFloodFill({4, 4}, 0xFFFFFF, FloodFill::Surface));
    // (7, 7) is the last pixel of the first square and (8, 8) the first of the second.
    EXPECT_EQ(b.GetPixel(7, 7), 0x0000FFu);
    EXPECT_EQ(b.GetPixel(8, 8), 0xFFFFFFu) << "diagonal neighbours are not connected";
    EXPECT_EQ(b.GetPixel(1, 1), 0u);
    // The clip region bounds it; a border fill stops at the border colour.
    const Region clip(Rect{8, 8, 11, 14});
    dc.SelectClipRegion(&clip);
    EXPECT_TRUE(dc.ExtFloodFill({9, 9}, 0xFFFFFF, FloodFill::Surface));
    // The clip must go before the border fill, which has to reach the whole field.
    dc.SelectClipRegion(nullptr);
    EXPECT_EQ(b.GetPixel(10, 13), 0x0000FFu);
    EXPECT_EQ(b.GetPixel(11, 13), 0xFFFFFFu);
    dc.SelectBrush({BrushStyle::Solid, 0x00FF00, 0});
    // Starts in the bottom left corner and paints over black and blue alike. Only the white
    // columns 11 to 13 left in the second square stop it.
    EXPECT_TRUE(dc.ExtFloodFill({0, 19}, 0xFFFFFF, FloodFill::Border));
    EXPECT_EQ(b.GetPixel(19, 0), 0x00FF00u);
    EXPECT_EQ(b.GetPixel(7, 7), 0x00FF00u) << "the blue square is no border";
    EXPECT_EQ(b.GetPixel(12, 12), 0xFFFFFFu);
    // The bitmap is 20 wide, so column 20 is the first one outside.
    EXPECT_EQ(dc.GetPixel({20, 0}), CLR_INVALID);
}

TEST(Raster, BlitsCopyAndStretchByDroppingOrRepeatingPixels) {
    const Bitmap source = Pattern(8, 4);
    // The context takes a non-const bitmap, but here it serves only as the source of a blit.
    DeviceContext from(const_cast<Bitmap*>(&source));
    Bitmap big(16, 8);
    DeviceContext to(&big);
    ASSERT_TRUE(to.StretchBlt({0, 0, 16, 8}, from, {0, 0, 8, 4}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(big.GetPixel(x, y), source.GetPixel(x / 2, y / 2));
    Bitmap small(4, 2);
    DeviceContext half(&small);
    ASSERT_TRUE(half.StretchBlt({0, 0, 4, 2}, to, {0, 0, 16, 8}));
    // Shrinking by four makes (3, 1) read (12, 4) of the big bitmap, which itself came from (6, 2)
    // of the source.
    EXPECT_EQ(small.GetPixel(3, 1), source.GetPixel(6, 2));
    // A copy onto itself that overlaps reads the pixels before writing any.
    Bitmap self = source;
    DeviceContext dc(&self);
    // Shifts seven columns right by one. Writing from left to right while reading would smear
    // column 0 along each row.
    ASSERT_TRUE(dc.BitBlt({1, 0, 8, 4}, dc, {0, 0}));
    EXPECT_EQ(self.GetPixel(7, 3), source.GetPixel(6, 3));
}

TEST(Raster, PatternInversionTwiceRestores) {
    const Bitmap original = Pattern(30, 30);
    Bitmap b = original;
    DeviceContext dc(&b);
    dc.SelectBrush({BrushStyle::Solid, 0x808080, 0});
    // PATINVERT combines brush and bitmap by exclusive or, so 0x808080 flips the top bit of each
    // channel.
    ASSERT_TRUE(dc.PatBlt({5, 5, 25, 25}, PATINVERT));
    EXPECT_EQ(b.GetPixel(10, 10), original.GetPixel(10, 10) ^ 0x808080u);
    EXPECT_EQ(b.GetPixel(2, 2), original.GetPixel(2, 2));
    ASSERT_TRUE(dc.PatBlt({5, 5, 25, 25}, PATINVERT));
    EXPECT_EQ(Count(b, original, [](Color x, Color y) { return x != y; }), 0);
    // SRCCOPY needs a source bitmap, which a pattern blit does not have.
    EXPECT_FALSE(dc.PatBlt({0, 0, 5, 5}, SRCCOPY));
}

TEST(Fonts, ChineseFaceHasAStandInAndWidthsScaleTheGlyphs) {
    const auto families = EnumerateFontFamilies();
    if (std::find(families.begin(), families.end(), u"WenQuanYi Zen Hei") == families.end())
        GTEST_SKIP() << "fonts-wqy-zenhei is not installed";
    EXPECT_EQ(SubstituteFace(u"宋体"), u"WenQuanYi Zen Hei");
    EXPECT_EQ(SubstituteFace(u"DejaVu Sans"), u"DejaVu Sans");
    EXPECT_NE(std::find(families.begin(), families.end(), u"宋体"), families.end());
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end(), [](const auto& a, const auto& b) {
        return compat::text::ToUtf8(a) < compat::text::ToUtf8(b);
    }));
    LogFont song;
    song.faceName = u"宋体";
    song.height = 21;
    // No bitmap is attached, as the text is only measured.
    DeviceContext dc;
    dc.SelectFont(CreateFont(song));
    const int natural = dc.GetTextExtent(u"abcdefghij").cx;
    song.width = 20;
    dc.SelectFont(CreateFont(song));
    // The 52 letters at an average width of 20 come to 1040; the tolerance accepts 1010 to 1070.
    EXPECT_NEAR(dc.GetTextExtent(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").cx, 52 * 20, 30);
    EXPECT_GT(dc.GetTextExtent(u"abcdefghij").cx, natural);
    EXPECT_EQ(dc.GetTextMetrics().averageCharWidth, 20);
}

TEST(Fonts, TextIsOneLineWhateverItHolds) {
    Bitmap one(300, 80, 0xFFFFFF), broken(300, 80, 0xFFFFFF);
    DeviceContext a(&one), b(&broken);
    for (DeviceContext* dc : {&a, &b})
        dc->SetBkMode(BackgroundMode::Transparent);
    a.TextOut({0, 0}, u"top bottom");
    b.TextOut({0, 0}, u"top\r\nbottom");
    int lowest = 0;
    // Rows are scanned downwards, so the last assignment leaves the lowest row with ink.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 300; ++x)
            if (broken.GetPixel(x, y) != 0xFFFFFFu) lowest = y;
    // A second line would lie between one and two line heights down, so its letters would pass the
    // limit of one and a half.
    EXPECT_LT(lowest, a.GetTextMetrics().height * 3 / 2) << "the line break is not followed";
}

} // namespace
