#include "surfaces/PointerUtilities.h"

#include <cstdlib>

#include "compat/clock/Clock.h"
#include "compat/ui/Display.h"
#include "compat/ui/Input.h"
#include "compat/ui/Windows.h"
#include "render/DrawingPort.h"

namespace ui = compat::ui;

std::uint32_t TickCount() {
    return compat::clock::TickCount() / 100 * 6;
}

bool AnyMouseButtonDown() {
    return ui::IsKeyDown(ui::VK_LBUTTON) || ui::IsKeyDown(ui::VK_RBUTTON) || ui::IsKeyDown(ui::VK_MBUTTON);
}

void ClickOrDrag(const ClickTracker& tracker, const MouseQueueLook& look, bool& doubleClick, bool& moved) {
    doubleClick = false;
    moved = false;
    const std::uint64_t start = compat::clock::SteadyMs();
    const std::uint32_t limit = ui::Screen().doubleClickMs;
    const auto origin = ui::Windows().ScreenRect(tracker.window);
    const int dx = origin ? origin->left : 0, dy = origin ? origin->top : 0;
    auto atDownPoint = [&](const QueuedMouseMessage& m, int slack) {
        return std::abs(m.clientX + dx - tracker.downX) <= slack && std::abs(m.clientY + dy - tracker.downY) <= slack;
    };
    while (compat::clock::SteadyMs() - start <= limit) {
        if (auto move = look(tracker.window, ui::WM_MOUSEMOVE); move && !atDownPoint(*move, 5)) {
            moved = true;
            break;
        }
        compat::clock::SleepMs(1);
    }
    if (look(tracker.window, ui::WM_LBUTTONDBLCLK)) doubleClick = true;
    const auto up = look(tracker.window, ui::WM_LBUTTONUP);
    if (up && atDownPoint(*up, 0)) return;
    moved = true;
}

int CaptionHeight() {
    return ui::Screen().sizingFrameHeight + ui::Screen().captionHeight;
}

bool IsTitleBarOnScreen(const PortRect& rect) {
    if (rect.bottom - rect.top < 64) return false;
    return RectInMainClient(PortRect{rect.top - CaptionHeight(), rect.left, rect.top, rect.right});
}
