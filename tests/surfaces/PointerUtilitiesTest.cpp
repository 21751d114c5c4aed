// The pointer and window utilities: the coarse tick clock, pressed buttons, a click told from a drag by
// what the window's queue holds, and whether a saved window's title bar would be on screen.
#include "surfaces/PointerUtilities.h"

#include <gtest/gtest.h>

#include <map>

#include "compat/clock/Clock.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/Input.h"
#include "render/DrawingPort.h"

namespace ui = compat::ui;

namespace {

// Only whole tenths of a second count, and each adds six ticks: 1099 ms holds ten tenths and gives
// 60, 1100 ms holds eleven and gives 66. The rest is dropped, so 99 ms still gives 0.
TEST(PointerUtilitiesTest, TickCountStepsInSixtiethsEveryTenthOfASecond) {
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scoped(clock);
    for (auto [ms, ticks] : {std::pair{0u, 0u}, {99u, 0u}, {1099u, 60u}, {1100u, 66u}}) {
        clock.steadyMs = ms;
        EXPECT_EQ(TickCount(), ticks) << ms;
    }
}

TEST(PointerUtilitiesTest, AnyButtonDown) {
    ui::ResetInput();
    EXPECT_FALSE(AnyMouseButtonDown());
    // Each button is released before the next is pressed, so a true answer can come only from the
    // button under test.
    for (int key : {ui::VK_LBUTTON, ui::VK_RBUTTON, ui::VK_MBUTTON}) {
        ui::SetKeyDown(key, true);
        EXPECT_TRUE(AnyMouseButtonDown()) << key;
        ui::SetKeyDown(key, false);
    }
    ui::SetKeyDown(ui::VK_SHIFT, true);
    EXPECT_FALSE(AnyMouseButtonDown()) << "a key is no button";
    ui::ResetInput();
}

TEST(PointerUtilitiesTest, ClickOrDragByWhatTheQueueHolds) {
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scoped(clock);
    ui::Headless().Reset();
    // The window's corner at (100, 50) ties the two kinds of coordinates together: client point
    // (20, 30) in the queue is screen point (120, 80) in the tracker.
    const ui::WindowHandle view = ui::Headless().AddWindow({100, 50, 500, 450});
    // The press was at client (20, 30), screen (120, 80).
    const ClickTracker tracker{view, 120, 80};
    // The drag limit is taken along each axis, not as a distance: (25, 25) is 5 off in both x and
    // y and is no drag, while (14, 30) is 6 off in x alone and is one.
    struct Case {
        const char* what;
        std::map<unsigned, QueuedMouseMessage> queue;
        bool doubleClick, moved;
    } cases[] = {
        {"a release at the down point", {{ui::WM_LBUTTONUP, {ui::WM_LBUTTONUP, 20, 30}}}, false, false},
        {"a move of 5 pixels is no drag",
         {{ui::WM_MOUSEMOVE, {ui::WM_MOUSEMOVE, 25, 25}}, {ui::WM_LBUTTONUP, {ui::WM_LBUTTONUP, 20, 30}}},
         false,
         false},
        {"a move of 6 pixels is a drag",
         {{ui::WM_MOUSEMOVE, {ui::WM_MOUSEMOVE, 14, 30}}, {ui::WM_LBUTTONUP, {ui::WM_LBUTTONUP, 20, 30}}},
         false,
         true},
        {"a double click",
         {{ui::WM_LBUTTONDBLCLK, {}}, {ui::WM_LBUTTONUP, {ui::WM_LBUTTONUP, 20, 30}}},
         true,
         false},
        {"no release yet", {}, false, true},
        {"a release elsewhere", {{ui::WM_LBUTTONUP, {ui::WM_LBUTTONUP, 21, 30}}}, false, true},
    };
    for (const Case& c : cases) {
        int looks = 0;
        // Plays the window's queue. A message found is not removed, so repeated looks for it get
        // the same answer.
        const MouseQueueLook look = [&](ui::WindowHandle window,
                                        unsigned message) -> std::optional<QueuedMouseMessage> {
            ++looks;
            EXPECT_EQ(window, view);
            auto it = c.queue.find(message);
            if (it == c.queue.end()) return std::nullopt;
            return it->second;
        };
        // Both start as true, so an expected false shows that the call wrote the result.
        bool doubleClick = true, moved = true;
        const std::uint64_t start = clock.steadyMs;
        ClickOrDrag(tracker, look, doubleClick, moved);
        EXPECT_EQ(doubleClick, c.doubleClick) << c.what;
        EXPECT_EQ(moved, c.moved) << c.what;
        // A drag ends the wait early; otherwise it lasts the double-click time.
        const bool early = c.moved && c.queue.count(ui::WM_MOUSEMOVE);
        // A result of moved does not by itself mean an early end: with no release, or one
        // elsewhere, the full double-click time still passes.
        EXPECT_EQ(clock.steadyMs - start > ui::Screen().doubleClickMs, !early) << c.what;
        EXPECT_GT(looks, 0);
    }
    ui::Headless().Reset();
}

TEST(PointerUtilitiesTest, TitleBarOnScreen) {
    ui::Headless().Reset();
    EXPECT_EQ(CaptionHeight(), ui::Screen().sizingFrameHeight + ui::Screen().captionHeight);
    SetDesktopSize(1280, 1024);
    const PortRect window{100, 100, 700, 900}, client{120, 104, 696, 896};
    SetMainWindowBounds(&window, &client, false);
    // The main client area without its bars spans rows 149 to 675.
    const int caption = CaptionHeight();
    // The rectangles are top, left, bottom, right, and the title bar lies above the top by the
    // caption height. A top of 149 + caption therefore puts the bar's upper edge exactly on row
    // 149, the highest place that passes.
    struct Case {
        PortRect rect;
        bool onScreen;
    } cases[] = {
        {{149 + caption, 200, 149 + caption + 64, 600}, true},
        {{149 + caption, 200, 149 + caption + 63, 600}, false},      // 63 pixels high never passes
        {{149 + caption - 1, 200, 149 + caption + 200, 600}, false}, // the title bar reaches above the area
        {{300, 50, 500, 600}, false},                                // left of the area
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTitleBarOnScreen(c.rect), c.onScreen)
            << c.rect.top << "," << c.rect.left << "," << c.rect.bottom;
}

} // namespace
