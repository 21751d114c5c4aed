// Drop-down windows that open from an item of a popup: a small frame at a screen point hosting one
// trackbar between a caption strip and a value strip. The caller lays the frame out and answers the
// thumb's moves; the backend shows the frame and plays the user's part (the headless one runs scripts).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "compat/ui/Widgets.h"

namespace compat::ui {

struct TrackDropDown {
    Size size;                  // of the frame's client area
    Rect caption, track, value; // client rectangles; an empty strip is not drawn
    std::u16string captionText, valueText, minimumText, maximumText;
    int minimum = 0, maximum = 100, tickFrequency = 10;
    int position = 0;
    // The thumb moved; the user took hold of it (button or key down) and let go (button or key up).
    std::function<void(int position)> onPositionChanged;
    std::function<void()> onBeginTrack, onEndTrack;
    // The caller sets it when a let-go has committed the value: the frame closes.
    bool closed = false;

    // The user's moves, as the backends report them: hold, move the thumb, let go. The position is kept
    // in the range. The mouse wheel moves nothing.
    void Hold() {
        if (onBeginTrack) onBeginTrack();
    }
    void MoveThumb(int to);
    void LetGo() {
        if (onEndTrack) onEndTrack();
    }
};

class DropDownHost {
public:
    virtual ~DropDownHost() = default;
    // The text height of the menu font, in pixels.
    virtual int MenuTextHeight() { return 16; }
    // Shows the frame with its top-left corner at the screen point (kept on the screen) until it closes:
    // by a let-go that the caller commits, or by the user dismissing it (a click elsewhere, Escape).
    virtual void Run(TrackDropDown& dropDown, Point screen) = 0;
};

// Headless: each run takes the next script (none: dismissed at once) and is recorded as it opened and
// as it closed.
class HeadlessDropDowns : public DropDownHost {
public:
    struct Shown {
        TrackDropDown opened, closed;
        Point at;
    };
    void Run(TrackDropDown& dropDown, Point screen) override;
    std::deque<std::function<void(TrackDropDown&)>> scripts;
    std::vector<Shown> shown;
    void Reset() {
        scripts.clear();
        shown.clear();
    }
};

DropDownHost& DropDowns();
HeadlessDropDowns& HeadlessDropDownHost();
// Installs a host (not owned); null restores the headless one.
void SetDropDownHost(DropDownHost* host);

} // namespace compat::ui
