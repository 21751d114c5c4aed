// Small utilities of the view and of the file code beside the surfaces: a coarse tick clock, the test that
// tells a click from a drag, a test for pressed mouse buttons, the caption height and the test that a window
// rectangle stored in a file would show its title bar on screen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "compat/ui/Window.h"
#include "model/display/PortRect.h"

// The millisecond tick count divided by 100 and multiplied by 6: sixtieths of a second in steps of 6.
std::uint32_t TickCount();

// Whether the left, right or middle mouse button is down now.
bool AnyMouseButtonDown();

// A message of the view's window that is waiting in its queue, as ClickOrDrag looks at it.
struct QueuedMouseMessage {
    unsigned message = 0;
    int clientX = 0, clientY = 0;
};
// Looks (without removing anything) for the first queued message of the kind for the window.
using MouseQueueLook =
    std::function<std::optional<QueuedMouseMessage>(compat::ui::WindowHandle window, unsigned message)>;

// The view's window and the mouse-down point in screen pixels, and what the press has shown since. The
// event-driven view feeds it each message as it arrives; ClickOrDrag feeds it what the queue holds.
struct ClickTracker {
    compat::ui::WindowHandle window = compat::ui::kNoWindow;
    int downX = 0, downY = 0;
    bool doubleClick = false;    // a double click followed the press
    bool moved = false;          // the pointer left the down point by more than 5 pixels in time
    bool releasedAtDown = false; // the button came up exactly at the down point
    std::uint64_t startMs = 0;

    // A new press of the window at a screen point, now: the flags are cleared.
    void Start(compat::ui::WindowHandle view, int screenX, int screenY);
    // The pointer at a screen point: more than 5 pixels from the down point in x or in y, within the
    // double-click time of the press, makes the press a drag.
    void PointerAt(int screenX, int screenY);
    // The button's release at a screen point.
    void ReleasedAt(int screenX, int screenY);
    // A drag: the pointer moved, or the button did not come up at the down point.
    bool IsDrag() const { return moved || !releasedAtDown; }
};

// Tells a click from a drag after a press: within the double-click time a pointer move more than 5 pixels
// from the down point is a drag; a queued double click sets `doubleClick`; unless a button release at the
// down point is queued, the press is a drag too.
void ClickOrDrag(const ClickTracker& tracker, const MouseQueueLook& look, bool& doubleClick, bool& moved);

// The sizing frame's height plus the caption's.
int CaptionHeight();

// False for a rectangle under 64 pixels high; otherwise whether the strip of caption height above its top
// (the same left and right) lies on screen, inside the main window's client area.
bool IsTitleBarOnScreen(const PortRect& rect);
