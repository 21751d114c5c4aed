// The annotation program on an X display (run under Xvfb): what it captures against the root window's
// image, drawing from XTest input, the temporary exit and its way back through Alt+1, and F12.
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include <unistd.h>

#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/desktop/Desktop.h"
#include "slatepen/Commands.h"
#include "slatepen/MainFrame.h"
#include "tests/support/WindowTestSupport.h"
// Xlib comes last: its macros (CursorShape, None, Bool) would clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace ui = compat::ui;
namespace desk = compat::ui::desktop;
using namespace slatepen;

namespace {

ui::HeadlessBackend& Boxes() {
    return dynamic_cast<ui::HeadlessBackend&>(ui::CurrentBackend());
}

// The root window's pixels as the program keeps colours (0x00BBGGRR).
compat::gdi::Bitmap RootImage(Display* d) {
    const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, w, h, AllPlanes, ZPixmap);
    compat::gdi::Bitmap out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out.SetPixel(x, y, compat::gdi::MakeColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    XDestroyImage(image);
    return out;
}

class SlatepenWindows : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // A desktop to capture: coloured blocks over the whole screen. Blocks that no window manager
        // manages would stand above every window it manages: with one, the desktop is the root's colour.
        if (rootOnly) {
            XSetWindowBackground(display, DefaultRootWindow(display), 0x336699);
            XClearWindow(display, DefaultRootWindow(display));
            XSync(display, False);
        } else {
            Block(0, 0, DisplayWidth(display, 0), DisplayHeight(display, 0), 0x336699);
            Block(40, 400, 300, 200, 0xFFCC00);
            Block(600, 500, 200, 150, 0x00AA44);
        }
        before = RootImage(display);
        std::string error;
        ASSERT_TRUE(services.Open(error)) << error;
        Boxes().answers.clear();
        Boxes().messageBoxes.clear();
        app = std::make_unique<CSlatepenApp>(services);
        ASSERT_TRUE(app->InitInstance());
        ASSERT_TRUE(WaitFor([&] { return app->Started(); }));
        Pump(300);
    }
    void TearDown() override {
        if (app && app->frame) app->frame->OnClose();
        app.reset();
        Pump(100);
        for (Window w : blocks)
            XDestroyWindow(display, w);
        XCloseDisplay(display);
    }
    Window Block(int x, int y, int w, int h, unsigned long rgb) {
        XSetWindowAttributes a{};
        a.background_pixel = rgb;
        a.override_redirect = True;
        const Window win = XCreateWindow(display, DefaultRootWindow(display), x, y, w, h, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
        XMapRaised(display, win);
        XSync(display, False);
        blocks.push_back(win);
        return win;
    }
    void Key(KeySym symbol, bool alt = false) {
        const KeyCode altKey = XKeysymToKeycode(display, XK_Alt_L), code = XKeysymToKeycode(display, symbol);
        if (alt) XTestFakeKeyEvent(display, altKey, True, 0);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        if (alt) XTestFakeKeyEvent(display, altKey, False, 0);
        XSync(display, False);
        Pump(150);
    }
    void MoveTo(int x, int y) {
        XTestFakeMotionEvent(display, 0, x, y, 0);
        XSync(display, False);
        Pump(30);
    }
    void Button(bool press) {
        XTestFakeButtonEvent(display, 1, press, 0);
        XSync(display, False);
        Pump(60);
    }
    void Click(int x, int y) {
        MoveTo(x, y);
        Button(true);
        Button(false);
    }
    // The centre of the drawing toolbar's button for a command, on the screen.
    ui::Point ToolButton(int id) {
        const ui::Rect bar = app->frame->drawBarWindow->GetRect();
        const ui::Point client = app->frame->drawBarArea->ClientToScreen({0, 0});
        for (std::size_t i = 0; i < kDrawingTools.size(); ++i)
            if (kDrawingTools[i].id == id) {
                const Rect r = app->frame->drawBar.EntryRect(i);
                return {client.x + (r.left + r.right) / 2, client.y + (r.top + r.bottom) / 2};
            }
        return {bar.left, bar.top};
    }
    bool Shown() { return app->frame->window->IsShown(); }
    void Drag(int toolId, ui::Point from, ui::Point to);
    void CtrlZ();
    void ExpectBarsFollowTheFrame();
    bool rootOnly = false; // the desktop is the root window's colour alone
    CCanvasWnd& Canvas() { return *app->frame->canvas; }

    Display* display = nullptr;
    std::vector<Window> blocks;
    compat::gdi::Bitmap before;
    X11Desktop services;
    std::unique_ptr<CSlatepenApp> app;
};

long Differences(const compat::gdi::Bitmap& a, const compat::gdi::Bitmap& b,
                 const std::vector<ui::Rect>& skip = {}) {
    long n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            bool skipped = false;
            for (const ui::Rect& r : skip)
                skipped |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            if (!skipped && a.GetPixel(x, y) != b.GetPixel(x, y)) ++n;
        }
    return n;
}

TEST_F(SlatepenWindows, CapturesWhatTheScreenShowedAndShowsItFrozen) {
    EXPECT_EQ(Canvas().firstPicture.Width(), before.Width());
    EXPECT_EQ(Differences(Canvas().firstPicture, before), 0) << "the capture is the root window's image";
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(app->frame->barsHidden);
    // The screen now shows the frozen picture under the floating bars.
    ASSERT_TRUE(WaitFor([&] {
        return Differences(RootImage(display), before,
                           {app->frame->drawBarWindow->GetRect(), app->frame->paletteWindow->GetRect()}) == 0;
    }));
}

TEST_F(SlatepenWindows, DrawsFromTheMouse) {
    const ui::Point pen = ToolButton(cmd::kPen);
    Click(pen.x, pen.y);
    ASSERT_EQ(Canvas().tool, cmd::kPen);
    MoveTo(420, 300);
    Button(true);
    for (int i = 1; i <= 10; ++i)
        MoveTo(420 + 10 * i, 300 + 5 * i);
    Button(false);
    Pump(200);
    EXPECT_GE(Canvas().count, 5u);
    EXPECT_EQ(Records()[0].kind, kind::kPenStroke);
    EXPECT_TRUE(app->frame->barsHidden) << "drawing hides the bars";
    ASSERT_TRUE(WaitFor([&] { return RootImage(display).GetPixel(470, 325) == 0; }))
        << "a black line on the screen";
    EXPECT_EQ(Canvas().workPicture.GetPixel(470, 325), 0u);
}

// A shape dragged with the mouse: its tool chosen (the bars hide while one draws), a press at one end, a
// few steps, the release at the other.
void SlatepenWindows::Drag(int toolId, ui::Point from, ui::Point to) {
    Canvas().OnCommand(toolId);
    ASSERT_EQ(Canvas().tool, toolId);
    MoveTo(from.x, from.y);
    Button(true);
    for (int i = 1; i <= 4; ++i)
        MoveTo(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
    Button(false);
    Pump(200);
}

void SlatepenWindows::CtrlZ() {
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L), z = XKeysymToKeycode(display, XK_z);
    XTestFakeKeyEvent(display, control, True, 0);
    XTestFakeKeyEvent(display, z, True, 0);
    XTestFakeKeyEvent(display, z, False, 0);
    XTestFakeKeyEvent(display, control, False, 0);
    XSync(display, False);
}

// The share of a row's pixels from x0 to x1 on the screen that have the colour.
double Coverage(const compat::gdi::Bitmap& screen, int y, int x0, int x1, Color colour) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
        n += screen.GetPixel(x, y) == colour || screen.GetPixel(x, y + 1) == colour;
    return static_cast<double>(n) / (x1 - x0);
}

// Undo redraws the records left from the start: an arrow drawn solid stays solid when a later dashed line
// is taken back.
TEST_F(SlatepenWindows, AnArrowKeepsItsSolidShaftThroughTheUndoOfALaterLine) {
    Drag(cmd::kArrow, {300, 300}, {700, 300});
    ASSERT_TRUE(WaitFor([&] { return Coverage(RootImage(display), 300, 320, 650, 0) > 0.95; }))
        << "no solid arrow on the screen";
    Current().penStyle = 1; // dashed, as the palette's style box sets it
    Current().penWidth = 1;
    Canvas().ApplyAndRecord(Apply::Pen);
    Drag(cmd::kLine, {300, 500}, {700, 500});
    ASSERT_EQ(Canvas().count, 3u);
    CtrlZ();
    ASSERT_TRUE(WaitFor([&] { return Canvas().count == 2; }));
    Pump(300);
    const compat::gdi::Bitmap screen = RootImage(display);
    EXPECT_GT(Coverage(screen, 300, 320, 650, 0), 0.95) << "the arrow's shaft came back dashed";
    EXPECT_LT(Coverage(screen, 500, 320, 650, 0), 0.05) << "the line is still there";
    Screenshot();
}

TEST_F(SlatepenWindows, TextTypedIntoTheBoxWhileTheFontBarStaysInFront) {
    const ui::Point text = ToolButton(cmd::kText);
    Click(text.x, text.y);
    ASSERT_EQ(Canvas().tool, cmd::kText);
    const ui::Rect fontBar = app->frame->fontBar->GetRect();
    auto fontBarOnScreen = [&] {
        const compat::gdi::Bitmap screen = RootImage(display);
        return screen.GetPixel(fontBar.right - 3, fontBar.top + 3) !=
               before.GetPixel(fontBar.right - 3, fontBar.top + 3);
    };
    ASSERT_TRUE(WaitFor(fontBarOnScreen)) << "the font bar shows";
    MoveTo(200, 700);
    Button(true);
    MoveTo(300, 750);
    MoveTo(500, 800);
    Button(false);
    Pump(800);
    for (KeySym k : {XK_h, XK_i})
        Key(k);
    EXPECT_TRUE(app->frame->fontBar->IsShown());
    EXPECT_TRUE(WaitFor(fontBarOnScreen)) << "typing leaves the font bar in front";
    // A click beside the box commits the text as a record.
    Click(900, 900);
    ASSERT_TRUE(
        WaitFor([&] { return Canvas().count > 0 && Records()[Canvas().count - 1].kind == kind::kText; }));
    EXPECT_EQ(Canvas().texts.back(), "hi");
    EXPECT_TRUE(WaitFor(fontBarOnScreen)) << "and so does committing it";
}

TEST_F(SlatepenWindows, TheTextBoxShowsItsTextInThePenColour) {
    const ui::Point text = ToolButton(cmd::kText);
    Click(text.x, text.y);
    ASSERT_EQ(Canvas().tool, cmd::kText);
    const Color green = compat::gdi::MakeColor(0, 200, 0);
    Current().fgColor = green;
    Canvas().ApplyAndRecord(Apply::Pen);
    MoveTo(200, 650);
    Button(true);
    MoveTo(400, 700);
    MoveTo(700, 800);
    Button(false);
    Pump(800);
    for (KeySym k : {XK_w, XK_w, XK_w, XK_w, XK_w, XK_w})
        Key(k);
    Pump(300);
    ASSERT_EQ(app->frame->textEdit->GetText(), u"wwwwww");
    // The letters typed show in the pen colour before they are committed.
    EXPECT_TRUE(WaitFor([&] {
        const ui::Rect box = app->frame->textEdit->GetRect();
        const compat::gdi::Bitmap screen = RootImage(display);
        long inPen = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                const Color c = screen.GetPixel(x, y);
                inPen += (c & 0xFF) < 60 && ((c >> 8) & 0xFF) > 140 && ((c >> 16) & 0xFF) < 60; // 0x00BBGGRR
            }
        return inPen > 15; // six small letters make some 40
    })) << "typed text in the pen colour";
}

TEST_F(SlatepenWindows, TemporaryExitAndAltOne) {
    // "No": the picture is given up; Alt+1 captures the screen as it is then.
    Boxes().answers.push_back({ui::IDNO});
    const ui::Point exit = ToolButton(cmd::kTemporaryExit);
    Click(exit.x, exit.y);
    ASSERT_TRUE(WaitFor([&] { return !Shown(); }));
    EXPECT_EQ(Boxes().messageBoxes.back().request.caption, u"请按Alt+1激活");
    Block(100, 100, 200, 100, 0xCC0000);
    Key(XK_1, true);
    ASSERT_TRUE(WaitFor([&] { return Shown(); }));
    EXPECT_EQ(Canvas().firstPicture.GetPixel(150, 150), 0x0000CCu) << "the changed screen";

    // "Yes": the picture is kept; Alt+1 shows it again. (The bars come up just after the frame.)
    Pump(300);
    Boxes().answers.push_back({ui::IDYES});
    Click(exit.x, exit.y);
    ASSERT_TRUE(WaitFor([&] { return !Shown(); }));
    Block(500, 100, 100, 100, 0x00CC00);
    Key(XK_1, true);
    ASSERT_TRUE(WaitFor([&] { return Shown(); }));
    EXPECT_EQ(Canvas().firstPicture.GetPixel(550, 150), before.GetPixel(550, 150)) << "the old picture";
    ASSERT_TRUE(WaitFor([&] { return RootImage(display).GetPixel(550, 150) == before.GetPixel(550, 150); }));

    // Alt+1 while it is shown only brings it to the front.
    Key(XK_1, true);
    EXPECT_TRUE(Shown());
}

// True when most of a window's rectangle on the screen shows the window rather than the desktop under it.
bool OnScreen(Display* d, const ui::Rect& r, const compat::gdi::Bitmap& desktop) {
    const compat::gdi::Bitmap screen = RootImage(d);
    long inside = 0, changed = 0;
    for (int y = std::max(0, r.top); y < std::min(r.bottom, screen.Height()); ++y)
        for (int x = std::max(0, r.left); x < std::min(r.right, screen.Width()); ++x) {
            ++inside;
            changed += screen.GetPixel(x, y) != desktop.GetPixel(x, y);
        }
    return inside > 0 && changed * 2 > inside;
}

// The drawing toolbar and the palette above the frozen screen at start and after Alt+1, and hidden with the
// frame on the temporary exit that keeps the picture.
void SlatepenWindows::ExpectBarsFollowTheFrame() {
    Display* d = display;
    const compat::gdi::Bitmap& desktop = before;
    CMainFrame& f = *app->frame;
    auto barsOnScreen = [&] {
        return OnScreen(d, f.drawBarWindow->GetRect(), desktop) &&
               OnScreen(d, f.paletteWindow->GetRect(), desktop);
    };
    EXPECT_TRUE(WaitFor(barsOnScreen)) << "the bars are not in front at start";
    Boxes().answers.push_back({ui::IDYES});
    const ui::Rect bar = f.drawBarWindow->GetRect();
    const ui::Point exit = ToolButton(cmd::kTemporaryExit);
    Click(exit.x, exit.y);
    ASSERT_TRUE(WaitFor([&] { return !f.window->IsShown(); }));
    EXPECT_FALSE(f.drawBarWindow->IsShown());
    EXPECT_FALSE(f.paletteWindow->IsShown());
    EXPECT_TRUE(WaitFor([&] { return !OnScreen(d, bar, desktop); })) << "the toolbar floats over the desktop";
    Key(XK_1, true);
    ASSERT_TRUE(WaitFor([&] { return f.window->IsShown(); }));
    EXPECT_TRUE(WaitFor(barsOnScreen)) << "the bars are not in front after Alt+1";
}

TEST_F(SlatepenWindows, BarsStandAboveTheFrameAndHideWithIt) {
    ExpectBarsFollowTheFrame();
}

// The same under a window manager (openbox, started on the test's display; skipped without it).
class SlatepenUnderAWindowManager : public SlatepenWindows {
protected:
    void SetUp() override {
        manager = std::make_unique<WindowManager>();
        if (!manager->Running()) GTEST_SKIP() << manager->error;
        rootOnly = true;
        SlatepenWindows::SetUp();
    }
    void TearDown() override {
        if (display) SlatepenWindows::TearDown(); // not when skipped before the display was opened
        manager.reset();
    }
    std::unique_ptr<WindowManager> manager;
};

TEST_F(SlatepenUnderAWindowManager, BarsStandAboveTheFrameAndHideWithIt) {
    ExpectBarsFollowTheFrame();
}

// Under a window manager that frames the bars with captions, the palette floats below the drawing toolbar
// from the start: the toolbar's last row of buttons (redo, clear all, replay) stays in view and clickable.
TEST_F(SlatepenUnderAWindowManager, ThePaletteLeavesTheToolbarsLastRowInView) {
    CMainFrame& f = *app->frame;
    const auto lastRowFree = [&] {
        const ui::Rect palette = f.paletteWindow->GetRect();
        for (int id : {cmd::kRedo, cmd::kClearAll, cmd::kReplay}) {
            const ui::Point p = ToolButton(id);
            if (p.x >= palette.left && p.x < palette.right && p.y >= palette.top && p.y < palette.bottom)
                return false;
        }
        return palette.top >= f.drawBarWindow->GetRect().bottom - CWrapToolBar::kBorder;
    };
    EXPECT_TRUE(WaitFor(lastRowFree, 3000))
        << "the palette covers the toolbar's last row: its top at " << f.paletteWindow->GetRect().top
        << ", the toolbar's bottom at " << f.drawBarWindow->GetRect().bottom;
    Screenshot();
    // And so it stays when the bars are hidden and shown again.
    f.ToggleToolBars();
    f.ToggleToolBars();
    EXPECT_TRUE(WaitFor(lastRowFree, 3000));
}

// The temporary exit's question shows in the middle of the screen, clear of the toolbar whose button asked.
TEST_F(SlatepenUnderAWindowManager, TheTemporaryExitQuestionIsCentred) {
    ScreenRect box;
    wxTimer looker;
    looker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        box = ShownWindowTitled("请按Alt+1激活");
        if (box.width == 0) return;
        looker.Stop();
        Screenshot();
        Key(XK_Escape); // Cancel: the program stays as it was
    });
    looker.Start(300);
    const ui::Point exit = ToolButton(cmd::kTemporaryExit);
    Click(exit.x, exit.y);
    ASSERT_TRUE(WaitFor([&] { return box.width > 0; })) << "no question shown";
    looker.Stop();
    const int width = DisplayWidth(display, 0), height = DisplayHeight(display, 0);
    EXPECT_NEAR(box.x + box.width / 2, width / 2, 40) << "at " << box.x << "," << box.y;
    EXPECT_NEAR(box.y + box.height / 2, height / 2, 60) << "at " << box.x << "," << box.y;
    EXPECT_TRUE(Shown());
}

TEST_F(SlatepenWindows, F12Ends) {
    MoveTo(700, 300);
    Key(XK_F12);
    EXPECT_TRUE(WaitFor([&] { return app->frame->closed; }));
    EXPECT_FALSE(Shown());
}

} // namespace

int main(int argc, char** argv) {
    return RunWindowTests(argc, argv);
}
