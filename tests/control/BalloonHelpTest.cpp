// Balloon tips: where the window and its tail go, how the header and content are laid out, and what
// closes a balloon (timeout, key, button, close box, the timeout started by a close event).
#include <gtest/gtest.h>

#include "compat/clock/Clock.h"
#include "compat/ui/Backend.h"
#include "compat/ui/Balloon.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/Input.h"
#include "compat/ui/Timers.h"
#include "control/ui/BalloonHelp.h"

namespace ui = compat::ui;
using namespace balloon;

namespace {

// Places and shows balloons on a headless desktop of 1000 by 800, then reads the computed
// placement, the balloon's picture or the host's shown and hidden lists. Input is simulated and
// time comes from a manual clock, so a timeout of seconds passes when RunLoopFor is called.
// Timers, input state and the host's lists outlive a single test, so SetUp and TearDown both reset
// them.
class BalloonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Headless().Reset();
        ui::Headless().SetDesktopRect({0, 0, 1000, 800});
        ui::ResetTimers();
        ui::ResetInput();
        Shown().Reset();
    }
    void TearDown() override {
        ui::ResetTimers();
        ui::ResetInput();
        Shown().Reset();
        ui::Headless().Reset();
    }
    static ui::HeadlessBalloons& Shown() { return ui::HeadlessBalloonHost(); }
    // A window to send input to, as the user's clicks and keys go somewhere.
    ui::WindowHandle Elsewhere() { return ui::Headless().AddWindow({0, 0, 50, 50}); }
    // Must be declared before `scoped`, which refers to it: members are built in this order and
    // destroyed in reverse.
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scoped{clock};
};

TEST_F(BalloonTest, TheTailFollowsTheAnchorsQuarterAndTheTipStaysOnTheAnchor) {
    const ui::Rect area{0, 0, 1000, 800};
    const ui::Size size{220, 100}; // q = 50
    struct Case {
        ui::Point anchor;
        bool tailOnTop;
        int tipX; // in the window, before any push
    } cases[] = {
        {{100, 100}, true, 50},   // upper left: a quarter of the way along
        {{700, 100}, true, 170},  // upper right: three quarters
        {{100, 600}, false, 50},  // lower left
        {{700, 600}, false, 170}, // lower right
    };
    for (const Case& c : cases) {
        const BalloonPlacement p = PlaceBalloon(size, c.anchor, area);
        EXPECT_EQ(p.tail[1].x, c.tipX) << c.anchor.x << "," << c.anchor.y;
        // The tip lies one pixel inside the window: row 1 at the top, or row 98 of the rows 0 to
        // 99 at the bottom.
        EXPECT_EQ(p.tail[1].y, c.tailOnTop ? 1 : 98);
        // The tail takes 20 of the 100 pixels of height, which leaves a body 80 high on the side
        // away from it.
        EXPECT_EQ(p.body, c.tailOnTop ? (ui::Rect{0, 20, 220, 100}) : (ui::Rect{0, 0, 220, 80}));
        // Holds for every quarter: with the anchor at (700, 100) and the tip at (170, 1), the
        // window starts at (530, 99).
        EXPECT_EQ(p.window.left + p.tail[1].x, c.anchor.x);
        EXPECT_EQ(p.window.top + p.tail[1].y, c.anchor.y);
    }
    // Near the right edge the window is pushed left and the tip moves with the anchor.
    const BalloonPlacement p = PlaceBalloon(size, {990, 100}, area);
    // Unpushed, the window would start at 990 - 170 = 820 and end at 1040. It moves 40 to the
    // left, so the tip has to move from 170 to 210 to stay on the anchor. At the left edge, 2 - 50
    // = -48 becomes 0.
    EXPECT_EQ(p.window.right, 1000);
    EXPECT_EQ(p.window.left + p.tail[1].x, 990);
    // Near the left edge, pushed right.
    EXPECT_EQ(PlaceBalloon(size, {2, 100}, area).window.left, 0);
}

TEST_F(BalloonTest, TheHeaderAndContentAreLaidOutInTheClientArea) {
    CBalloonHelp plain;
    ASSERT_TRUE(plain.Create(u"", u"Some words", {100, 100}, 0));
    const ui::BalloonPicture& a = plain.Picture();
    EXPECT_EQ(a.title, ui::Rect{}) << "no title, icon or close box: an empty header";
    EXPECT_EQ(a.content, (ui::Rect{0, 8, 70, 22})) << "the content 8 below the client top";
    // A margin of 8 on each side of the client area.
    EXPECT_EQ(a.rect.Width(), 70 + 16);
    // The client's 22, plus 16 for the margins and 20 for the tail.
    EXPECT_EQ(a.rect.Height(), 22 + 36);
    EXPECT_EQ(a.client, (ui::Rect{8, 28, 78, 50})) << "the tail's 20 pixels above the client";

    CBalloonHelp full;
    ASSERT_TRUE(full.Create(u"Title", u"x", {100, 700}, kCloseBox, ui::kNoWindow, true));
    const ui::BalloonPicture& b = full.Picture();
    // Icon 18 + 8 + close box 18 + 8 + title 35 wide; 18 high.
    EXPECT_EQ(b.icon, (ui::Rect{0, 0, 18, 18}));
    EXPECT_EQ(b.closeBox, (ui::Rect{87 - 18, 0, 87, 18}));
    EXPECT_EQ(b.title.Width(), 35);
    EXPECT_EQ(b.content.top, 18 + 8);
    // The right edge is the margin of 8 plus the header's 87. The 28 taken off the height are the
    // lower margin of 8 and the tail's 20.
    EXPECT_EQ(b.client, (ui::Rect{8, 8, 95, b.rect.Height() - 28})) << "lower half: the tail below";
    // Content wider than half the screen area wraps.
    CBalloonHelp wide;
    ASSERT_TRUE(wide.Create(u"", std::u16string(100, u'w'), {100, 100}, 0));
    EXPECT_LE(wide.Picture().content.Width(), 500);
    // Two lines of 14. The ten letters of "Some words" took 70 pixels, so a hundred would need
    // 700, more than the 500 allowed.
    EXPECT_EQ(wide.Picture().content.Height(), 28);
}

TEST_F(BalloonTest, WhatClosesABalloon) {
    const ui::WindowHandle other = Elsewhere();
    // Each row creates a balloon with its options and timeout, performs one act and says whether
    // the balloon must be gone afterwards.
    struct Case {
        const char* name;
        unsigned options;
        std::uint32_t timeout;
        std::function<void()> act;
        bool closed;
    } cases[] = {
        {"the timeout", 0, 2000, [] { ui::RunLoopFor(2100); }, true},
        {"timeout 0 waits", 0, 0, [] { ui::RunLoopFor(60000); }, false},
        {"a key", kCloseOnKey, 0, [&] { ui::SendKey(other, 'A', true); }, true},
        {"a key not asked for", kCloseOnLeftDown, 0, [&] { ui::SendKey(other, 'A', true); }, false},
        {"a left press", kCloseOnLeftDown, 0, [&] { ui::SendMouse(other, ui::WM_LBUTTONDOWN, 5, 5); }, true},
        {"a right release", kCloseOnRightUp, 0, [&] { ui::SendMouse(other, ui::WM_RBUTTONUP, 5, 5); }, true},
        {"a small move", kCloseOnMove, 0, [&] { ui::SendMouse(other, ui::WM_MOUSEMOVE, 3, 3); }, false},
        {"a move away", kCloseOnMove, 0, [&] { ui::SendMouse(other, ui::WM_MOUSEMOVE, 4, 0); }, true},
        {"a key starts the timeout", kCloseOnKey | kCloseAfterTimeout, 500,
         [&] {
             // With kCloseAfterTimeout the 500 do not run from the moment of showing, so the
             // balloon must outlast 1000 here. The key then starts the timeout instead of closing
             // the balloon.
             ui::RunLoopFor(1000); // no timeout from showing
             ui::SendKey(other, 'A', true);
             ui::RunLoopFor(0);
         },
         false},
        {"which then expires", kCloseOnKey | kCloseAfterTimeout, 500,
         [&] {
             // The key starts the 500, and 600 is enough for them to run out.
             ui::SendKey(other, 'A', true);
             ui::RunLoopFor(600);
         },
         true},
    };
    for (const Case& c : cases) {
        ui::ResetInput();
        ui::ResetTimers();
        // The cursor is put at the origin before the balloon is created, because the move rows
        // depend on the distance from there: (3, 3) is still too small, (4, 0) closes.
        ui::SetCursorPos(0, 0);
        CBalloonHelp b;
        ASSERT_TRUE(b.Create(u"T", u"C", {300, 300}, c.options, ui::kNoWindow, false, c.timeout)) << c.name;
        // Kept before the act, since Window() answers kNoWindow once the balloon has closed.
        const ui::WindowHandle window = b.Window();
        c.act();
        ui::RunLoopFor(0);
        EXPECT_EQ(b.Window() == ui::kNoWindow, c.closed) << c.name;
        // The hidden list grows from row to row, so only its last entry is compared, and with this
        // row's own window.
        EXPECT_EQ(!Shown().hidden.empty() && Shown().hidden.back() == window, c.closed) << c.name;
        if (std::string(c.name) == "a key starts the timeout")
            EXPECT_EQ(b.Options() & (kCloseOnKey | kCloseAfterTimeout), 0u)
                << "the close options are dropped";
    }
}

TEST_F(BalloonTest, TheCloseBoxClosesOnAReleaseOverIt) {
    CBalloonHelp b;
    ASSERT_TRUE(b.Create(u"T", u"Content", {300, 300}, kCloseBox));
    const ui::Rect box = b.Picture().closeBox;
    const ui::WindowHandle w = b.Window();
    // Sent straight to the balloon's window, with points in the same coordinates as the picture's
    // closeBox.
    auto send = [&](unsigned m, int x, int y) { ui::SendMessage(w, m, 0, ui::MakePointParam(x, y)); };
    send(ui::WM_MOUSEMOVE, box.left + 2, box.top + 2);
    EXPECT_TRUE(Shown().shown.back().closeBoxHot);
    send(ui::WM_LBUTTONDOWN, box.left + 2, box.top + 2);
    EXPECT_TRUE(Shown().shown.back().closeBoxPushed);
    // The press alone must not close anything: a release below the box calls it off, and a new
    // press and release over the box are needed.
    send(ui::WM_LBUTTONUP, 0, box.bottom + 5); // let go elsewhere: stays
    EXPECT_NE(b.Window(), ui::kNoWindow);
    send(ui::WM_LBUTTONDOWN, box.left + 2, box.top + 2);
    send(ui::WM_LBUTTONUP, box.left + 2, box.top + 2);
    EXPECT_EQ(b.Window(), ui::kNoWindow);
}

TEST_F(BalloonTest, ALaunchedBalloonClosesAndGoesAwayByItself) {
    // The caller gets no object to hold, so the test follows this balloon through the host's lists
    // alone.
    LaunchBalloon(u"Choose", u"Please choose.", {300, 300}, true, kCloseOnKey | kNoFadeOut, ui::kNoWindow,
                  2000);
    ASSERT_EQ(Shown().shown.size(), 1u);
    EXPECT_TRUE(Shown().shown[0].icon.Width() > 0);
    // Lets the timeout of 2000 run out; the second, empty run gives remaining work a turn before
    // the window is looked up.
    ui::RunLoopFor(2100);
    ui::RunLoopFor(0);
    ASSERT_EQ(Shown().hidden.size(), 1u);
    EXPECT_EQ(Shown().hidden[0], Shown().shown[0].window);
    EXPECT_EQ(ui::Windows().Find(Shown().hidden[0]), nullptr) << "its window is destroyed";
    // A gone anchor window owns nothing: nothing shown.
    LaunchBalloon(u"x", u"y", {0, 0}, false, 0, 999999, 100);
    EXPECT_EQ(Shown().shown.size(), 1u);
}

} // namespace
