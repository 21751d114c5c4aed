// Drawing ports, the port stack, regions, patterns, fonts and the 2D primitives.
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::RenderTest;

// The tests call the port layer's free functions directly and judge them by pixels of a window
// image, by the box around a region or by a returned code. PortRect lists top, left, bottom,
// right, while bitmap sizes and pixel positions give x first. The current port and the stack of
// saved ones are shared by all drawing calls, so a port is made current before something is drawn
// and must leave the stack before it is destroyed. PortSwitcher does this for a scope; the fixture
// resets the stack after each test.
TEST_F(RenderTest, SixteenNestedSwitchersLeaveTheSixteenthWithoutEffect) {
    std::vector<std::unique_ptr<DrawingPort>> ports;
    std::vector<std::unique_ptr<PortSwitcher>> scopes;
    for (int i = 0; i < 16; ++i) {
        ports.push_back(std::make_unique<DrawingPort>());
        ports.back()->SetBitmapSize(4, 4);
    }
    // Each scope saves the port that was current before it, so the first saves null and fifteen
    // scopes give a depth of 15.
    for (int i = 0; i < 15; ++i) {
        scopes.push_back(std::make_unique<PortSwitcher>(ports[i].get()));
        EXPECT_EQ(GetCurrentDrawingPort(), ports[i].get());
    }
    {
        PortSwitcher sixteenth(ports[15].get());
        EXPECT_FALSE(sixteenth.Pushed());
        EXPECT_EQ(GetCurrentDrawingPort(), ports[14].get());
    }
    // Leaving the ignored scope popped nothing: the fifteenth is still current.
    EXPECT_EQ(GetCurrentDrawingPort(), ports[14].get());
    EXPECT_EQ(GetPortStackDepth(), 15);
    // Scopes must end in reverse order, because each restores the port it saved. Popping from the
    // back guarantees this, while the order in which a vector destroys its elements is not
    // specified.
    while (!scopes.empty())
        scopes.pop_back();
    EXPECT_EQ(GetCurrentDrawingPort(), nullptr);
    EXPECT_EQ(GetCurrentPort(), nullptr); // the model's view of the current port follows
}

TEST_F(RenderTest, RemovingAPortDropsItFromTheStack) {
    DrawingPort a, b, c;
    a.SetBitmapSize(2, 2);
    b.SetBitmapSize(2, 2);
    c.SetBitmapSize(2, 2);
    PushPort(&a);
    PushPort(&b);
    PushPort(&a);
    PushPort(&c); // saved: null, a, b, a; current c
    // Both saved entries of a go, not just the nearest one, leaving null and b and so a depth of
    // 2. The current port c is untouched.
    RemovePort(&a);
    EXPECT_EQ(GetPortStackDepth(), 2);
    // Removing the current port makes the last saved one current, here b.
    RemovePort(&c);
    EXPECT_EQ(GetCurrentDrawingPort(), &b);
    // b is still current and dies at the end of this body, before the fixture's TearDown runs, so
    // the stack is emptied here.
    ResetPortStack();
}

TEST_F(RenderTest, PrimitivesDrawIntoTheCurrentPort) {
    PortWindow window(60, 40);
    DrawingPort port;
    port.Attach(&window);
    PortSwitcher scope(&port);
    const std::uint8_t white[3] = {255, 255, 255};
    PortSetBackColor(white);
    // The window is 60 wide and 40 high, so bottom is 40 and right is 60.
    PortEraseRect(PortRect{0, 0, 40, 60});
    EXPECT_EQ(window.image.GetPixel(30, 20), 0xFFFFFFu);
    PenState pen;
    // The state is read first so that changing the width keeps the other pen settings.
    PortGetPenState(pen);
    pen.width = 0;
    PortSetPenState(pen);
    PortMoveTo(0, 10);
    PortLineTo(59, 10); // pen width 0 only moves
    EXPECT_EQ(window.image.GetPixel(30, 10), 0xFFFFFFu);
    pen.width = 1;
    PortSetPenState(pen);
    // The invisible line still moved the pen to x 59, so without this move the second line would
    // start at its own end and miss x 30.
    PortMoveTo(0, 10);
    PortLineTo(59, 10);
    EXPECT_EQ(window.image.GetPixel(30, 10), 0x000000u);
    PortFrameRect(PortRect{20, 20, 30, 40});
    // x 20 is the left edge of the frame, and y 25 lies between its top 20 and bottom 30.
    EXPECT_EQ(window.image.GetPixel(20, 25), 0x000000u);
    EXPECT_EQ(window.image.GetPixel(30, 25), 0xFFFFFFu); // framed, not filled
    compat::gdi::Region recorded;
    port.SetRecordingRegion(&recorded);
    PortFrameRect(PortRect{1, 2, 3, 4});
    EXPECT_EQ(GetRgnBox(recorded), (PortRect{1, 2, 3, 4}));
    // The region is declared after the port and is destroyed first, so the port must let go of the
    // pointer.
    port.SetRecordingRegion(nullptr);
    EXPECT_GT(PortTextWidth(u"Hello", 0, 5), PortTextWidth(u"Hello", 0, 2));
}

TEST_F(RenderTest, InvalidationActsOnWindowsOnly) {
    PortWindow window(50, 30);
    DrawingPort port;
    port.Attach(&window);
    // An empty rectangle stands for the whole port.
    port.InvalidateRect(PortRect{});
    EXPECT_EQ(GetRgnBox(window.updateRegion), (PortRect{0, 0, 30, 50}));
    // Validating the left half, columns 0 to 25, leaves columns 25 to 50 to be updated.
    port.ValidateRect(PortRect{0, 0, 30, 25});
    EXPECT_EQ(GetRgnBox(window.updateRegion), (PortRect{0, 25, 30, 50}));
    DrawingPort bitmap;
    bitmap.SetBitmapSize(5, 5);
    bitmap.InvalidateAll(); // ignored
    EXPECT_EQ(bitmap.GetPortRect(), (PortRect{0, 0, 5, 5}));
}

TEST_F(RenderTest, PrintPortRectangleIsInsetByHalfAnInchInPoints) {
    compat::gdi::Bitmap page(10, 10);
    compat::gdi::DeviceContext dc(&page);
    dc.SetResolution(600, 600);
    DrawTarget target;
    target.SetDC(&dc);
    // Here the order is left, top, right, bottom, in device pixels: 5100 / 600 = 8.5 and 6600 /
    // 600 = 11.
    target.SetRect(0, 0, 5100, 6600); // 8.5 x 11 inches
    std::unique_ptr<DrawingPort> port;
    ASSERT_EQ(HVWPrintPort::Create(port, target), 0);
    static_cast<HVWPrintPort*>(port.get())->BeginPrinting();
    // At 72 points to the inch the page is 612 wide and 792 high, and half an inch is 36 points on
    // each side.
    EXPECT_EQ(port->GetPortRect(), (PortRect{36, 36, 792 - 36, 612 - 36}));
}

TEST_F(RenderTest, RegionOperations) {
    compat::gdi::Region a = RegionFromRect(PortRect{0, 0, 10, 10});
    compat::gdi::Region b = RegionFromRect(PortRect{5, 5, 15, 15});
    compat::gdi::Region u;
    CombineRgn(u, &a, &b, RegionMode::Or);
    EXPECT_EQ(GetRgnBox(u), (PortRect{0, 0, 15, 15}));
    // The result replaces the first argument, so from here on a is the overlap, not the original
    // square.
    SectRgn(a, b);
    EXPECT_EQ(GetRgnBox(a), (PortRect{5, 5, 10, 10}));
    // u loses the overlap from 5 to 10, which puts (7, 7) outside it and keeps (1, 1) inside.
    DiffRgn(u, a);
    EXPECT_FALSE(PtInRgn(u, 7, 7));
    EXPECT_TRUE(PtInRgn(u, 1, 1));
    compat::gdi::Region empty;
    UnionRgnChecked(empty, b);
    EXPECT_EQ(empty, b);
    EXPECT_TRUE(IsEmptyAtOrigin(compat::gdi::Region()));
    OffsetRgn(b, -5, -5);
    EXPECT_EQ(GetRgnBox(b), (PortRect{0, 0, 10, 10}));
    // The larger top is 10 and the smaller bottom is 5. Disjoint rectangles give an empty
    // rectangle at 10, 10 and not one whose bottom lies above its top.
    EXPECT_EQ(PortRect::Intersect(PortRect{0, 0, 5, 5}, PortRect{10, 10, 20, 20}),
              (PortRect{10, 10, 10, 10}));
}

TEST_F(RenderTest, ScreenBoundsAndTheMainClientArea) {
    SetDesktopSize(1280, 1024);
    EXPECT_EQ(GetScreenBounds(false), (PortRect{10, 10, 1014, 1270})); // no main window: the desktop
    const PortRect window{100, 100, 700, 900}, client{120, 104, 696, 896};
    SetMainWindowBounds(&window, &client, false);
    // Only the size of the window counts, not its place: 600 by 800, inset by 10 on each side.
    EXPECT_EQ(GetScreenBounds(false), (PortRect{10, 10, 590, 790}));
    // The client area loses 29 rows at the top (120 to 149) and 21 at the bottom (696 to 675),
    // while its left and right stay.
    EXPECT_EQ(GetMainClientBounds(), (PortRect{149, 104, 675, 896}));
    EXPECT_TRUE(RectInMainClient(PortRect{200, 200, 300, 300}));
    EXPECT_FALSE(RectInMainClient(PortRect{130, 200, 300, 300})); // above the strip kept for bars
    const PortRect moved{0, 0, 10, 10};
    SetMainWindowBounds(&moved, &moved, true); // minimised: the last rectangles stay
    EXPECT_EQ(GetMainClientBounds(), (PortRect{149, 104, 675, 896}));
    SetMainWindowBounds(nullptr, nullptr, false);
    PortWindow w(20, 20);
    w.screenX = 50;
    w.screenY = 60;
    DrawingPort port;
    port.Attach(&w);
    PortSwitcher scope(&port);
    compat::gdi::Region r;
    // The conversion uses the current port's window: rows move by screenY (1 + 60 = 61) and
    // columns by screenX (2 + 50 = 52).
    RectToScreenRgn(PortRect{1, 2, 3, 4}, r);
    EXPECT_EQ(GetRgnBox(r), (PortRect{61, 52, 63, 54}));
}

TEST_F(RenderTest, PatternsComeFromTheirResources) {
    EXPECT_EQ(LoadAllPatterns(), 38);
    const HVWPattern* pattern = nullptr;
    ASSERT_EQ(GetPattern(pattern, 7), 0);
    // The highest bit of the first byte is the top left pixel, and a set bit is black.
    EXPECT_EQ(pattern->bitmap.GetPixel(0, 0), (pattern->bytes[0] & 0x80) ? 0u : 0xFFFFFFu);
    EXPECT_NE(GetPattern(pattern, 39), 0);
}

TEST_F(RenderTest, FontTablesNamesAndRecords) {
    EXPECT_EQ(GetInstalledFontName(0), compat::gdi::SystemFontName());
    EXPECT_GT(IsFontAvailable(u"DejaVu Serif"), 0);
    EXPECT_EQ(IsFontAvailable(u"No Such Face"), 0);
    int names = 0;
    // The position in the list is kept between the calls, and an empty name marks the end.
    for (std::u16string n = FirstFontName(); !n.empty(); n = NextFontName())
        ++names;
    EXPECT_GT(names, 1);
    EXPECT_TRUE(GetInstalledFontName(static_cast<std::int16_t>(names + 5)).empty());
    std::unique_ptr<FontRecord> plain, styled;
    CreateFontRecord(plain, 0, 12, 0);
    CreateFontRecord(styled, 0, 12, kStyleItalic | kStyleUnderline);
    EXPECT_EQ(compat::gdi::GetLogFont(plain->font).weight, 400);
    EXPECT_EQ(compat::gdi::GetLogFont(styled->font).weight, 0); // weight left unset
    EXPECT_TRUE(compat::gdi::GetLogFont(styled->font).italic);
    EXPECT_EQ(compat::gdi::GetLogFont(plain->font).height, 16); // 12 points at 96 dpi
    EXPECT_GT(plain->GetHeight(), 10);
    compat::gdi::DeviceContext dc;
    dc.SelectFont(plain->font);
    compat::gdi::Size tabbed, plainExtent;
    // Both strings have three characters and differ only in the middle one, so the extra width
    // comes from the tab.
    GetTextExtent(dc, u"a\tb", 3, tabbed);
    GetTextExtent(dc, u"a b", 3, plainExtent);
    EXPECT_GT(tabbed.cx, plainExtent.cx);
}

TEST_F(RenderTest, FontNamesRoundTripThroughStorage) {
    const std::int16_t serif = IsFontAvailable(u"DejaVu Serif");
    ASSERT_GT(serif, 0);
    HVWMemIO io;
    io.BeginWrite();
    ASSERT_EQ(WriteFontName(*io.GetStorage(), serif), 0);
    // The same object is used for reading next, so the written bytes are copied out first.
    const std::string bytes = io.buffer;
    io.BeginRead(bytes);
    // The start value differs from serif, which is above 0, so a read that leaves id alone fails
    // the test.
    std::int16_t id = -1;
    ASSERT_EQ(ReadFontName(*io.GetStorage(), id), 0);
    EXPECT_EQ(id, serif);
}

} // namespace
