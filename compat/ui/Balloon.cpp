/*
 * Estimates text sizes for balloon layout from fixed character metrics, and picks the host that
 * callers reach: the installed one, else one static recording host.
 */
#include "compat/ui/Balloon.h"

#include <algorithm>

namespace compat::ui {

namespace {
BalloonHost* gBalloonHost = nullptr;
} // namespace

// Headless metrics: 7 pixels a character, 14 a line; wrapping counts whole lines of characters.
Size BalloonHost::MeasureText(const std::u16string& text, bool, int wrapWidth) {
    if (text.empty()) return {0, 0};
    const int width = static_cast<int>(text.size()) * 7;
    if (wrapWidth <= 0 || width <= wrapWidth) return {width, 14};
    // A width under 7 still fits one character. 20 characters at width 70 go 10 a line: 2 lines,
    // 70 x 28.
    const int perLine = std::max(1, wrapWidth / 7);
    const int lines = (static_cast<int>(text.size()) + perLine - 1) / perLine;
    return {perLine * 7, lines * 14};
}

HeadlessBalloons& HeadlessBalloonHost() {
    static HeadlessBalloons host;
    return host;
}

BalloonHost& Balloons() {
    return gBalloonHost ? *gBalloonHost : HeadlessBalloonHost();
}

void SetBalloonHost(BalloonHost* host) {
    gBalloonHost = host;
}

} // namespace compat::ui
