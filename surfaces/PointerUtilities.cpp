/*
 * Judges mouse presses and window positions from the clock, the message queue and the screen
 * metrics. A ClickTracker gathers the evidence of one press, and ClickOrDrag fills a tracker of
 * its own by polling the queue until the double-click time runs out or the pointer has moved too
 * far.
 */
#include "surfaces/PointerUtilities.h"

#include <cstdlib>

#include "compat/clock/Clock.h"
#include "compat/ui/Display.h"
#include "compat/ui/Input.h"
#include "compat/ui/Windows.h"
#include "render/DrawingPort.h"

namespace ui = compat::ui;

std::uint32_t TickCount() {
    // Dividing first drops the part below 100 ms: 1234 ms gives 12 * 6 = 72, not 74.
    return compat::clock::TickCount() / 100 * 6;
}

bool AnyMouseButtonDown() {
    return ui::IsKeyDown(ui::VK_LBUTTON) || ui::IsKeyDown(ui::VK_RBUTTON) || ui::IsKeyDown(ui::VK_MBUTTON);
}

void ClickTracker::Start(ui::WindowHandle view, int screenX, int screenY) {
    *this = ClickTracker{view, screenX, screenY};
    // The assignment above resets the start time to 0 as well, so it is set afterwards.
    startMs = compat::clock::SteadyMs();
}

void ClickTracker::PointerAt(int screenX, int screenY) {
    if (compat::clock::SteadyMs() - startMs > ui::Screen().doubleClickMs) return;
    if (std::abs(screenX - downX) > 5 || std::abs(screenY - downY) > 5) moved = true;
}

void ClickTracker::ReleasedAt(int screenX, int screenY) {
    releasedAtDown = screenX == downX && screenY == downY;
}

void ClickOrDrag(const ClickTracker& tracker, const MouseQueueLook& look, bool& doubleClick, bool& moved) {
    ClickTracker press;
    press.Start(tracker.window, tracker.downX, tracker.downY);
    const std::uint32_t limit = ui::Screen().doubleClickMs;
    // Queued messages carry client coordinates while the tracker compares screen points; without a
    // window rectangle the offset is 0.
    const auto origin = ui::Windows().ScreenRect(tracker.window);
    const int dx = origin ? origin->left : 0, dy = origin ? origin->top : 0;
    while (compat::clock::SteadyMs() - press.startMs <= limit) {
        if (auto move = look(tracker.window, ui::WM_MOUSEMOVE)) {
            press.PointerAt(move->clientX + dx, move->clientY + dy);
            if (press.moved) break;
        }
        compat::clock::SleepMs(1);
    }
    if (look(tracker.window, ui::WM_LBUTTONDBLCLK)) press.doubleClick = true;
    // With no release queued releasedAtDown stays false, and IsDrag reports a drag.
    if (const auto up = look(tracker.window, ui::WM_LBUTTONUP))
        press.ReleasedAt(up->clientX + dx, up->clientY + dy);
    doubleClick = press.doubleClick;
    moved = press.IsDrag();
}

int CaptionHeight() {
    return ui::Screen().sizingFrameHeight + ui::Screen().captionHeight;
}

bool IsTitleBarOnScreen(const PortRect& rect) {
    if (rect.bottom - rect.top < 64) return false;
    return RectInMainClient(PortRect{rect.top - CaptionHeight(), rect.left, rect.top, rect.right});
}
