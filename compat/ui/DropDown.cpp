/*
 * Moves the thumb of a drop-down's trackbar and chooses the host that shows drop-downs: the
 * installed one, or a shared headless host that plays queued scripts and records each run.
 */
#include "compat/ui/DropDown.h"

#include <algorithm>

namespace compat::ui {

namespace {
DropDownHost* gDropDownHost = nullptr;
} // namespace

void TrackDropDown::MoveThumb(int to) {
    // The ends may come in either order: with minimum 10 and maximum 0, a move to 15 gives 10.
    const int lo = std::min(minimum, maximum), hi = std::max(minimum, maximum);
    to = std::clamp(to, lo, hi);
    if (to == position) return;
    position = to;
    if (onPositionChanged) onPositionChanged(to);
}

void HeadlessDropDowns::Run(TrackDropDown& dropDown, Point screen) {
    Shown record{dropDown, {}, screen};
    if (!scripts.empty()) {
        std::function<void(TrackDropDown&)> script = std::move(scripts.front());
        // Removed before it runs, so a script that opens another drop-down gets the next script,
        // not itself.
        scripts.pop_front();
        script(dropDown);
    }
    record.closed = dropDown;
    shown.push_back(std::move(record));
}

HeadlessDropDowns& HeadlessDropDownHost() {
    static HeadlessDropDowns host;
    return host;
}

DropDownHost& DropDowns() {
    return gDropDownHost ? *gDropDownHost : HeadlessDropDownHost();
}

void SetDropDownHost(DropDownHost* host) {
    gDropDownHost = host;
}

} // namespace compat::ui
