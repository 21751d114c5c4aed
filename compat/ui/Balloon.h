// Balloon-shaped tip windows: the caller lays the balloon out (its window rectangle, tail and body, and
// where the icon, title, close box and content go) and the backend shows that picture in a shaped window
// without taking the focus. The backend also answers the metrics the layout needs. The headless backend
// records what was shown and hidden.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/ui/Widgets.h"

namespace compat::ui {

struct BalloonPicture {
    WindowHandle window = kNoWindow;
    Rect rect;                 // the window, in screen pixels
    std::array<Point, 3> tail; // window coordinates; the middle point is the tip
    Rect body;                 // window coordinates: a rounded rectangle with 24 x 24 corners
    Rect client;               // window coordinates
    // Client coordinates; empty when the balloon has none of it.
    Rect icon, title, closeBox, content;
    std::u16string titleText, contentText;
    std::uint32_t background = 0, foreground = 0; // 0x00BBGGRR
    bool bevel = false, topmost = false;
    bool closeBoxHot = false, closeBoxPushed = false;
};

class BalloonHost {
public:
    virtual ~BalloonHost() = default;
    // The text's extent in the tip font (bold for the title): one line without a wrap width, else wrapped
    // at word breaks within it.
    virtual Size MeasureText(const std::u16string& text, bool bold, int wrapWidth);
    // The caption buttons' size (the close box) and the system's small icon size.
    virtual Size CaptionButtonSize() { return {18, 18}; }
    virtual Size SmallIconSize() { return {16, 16}; }
    // The system's tool-tip colours (0x00BBGGRR).
    virtual std::uint32_t TipBackground() { return 0xE1FFFF; }
    virtual std::uint32_t TipText() { return 0x000000; }
    // How far the mouse may move before it counts as moved.
    virtual int HoverWidth() { return 3; }
    // Shows the balloon, or updates it when shown.
    virtual void Show(const BalloonPicture& picture) = 0;
    virtual void Hide(WindowHandle window) = 0;
};

class HeadlessBalloons : public BalloonHost {
public:
    void Show(const BalloonPicture& picture) override { shown.push_back(picture); }
    void Hide(WindowHandle window) override { hidden.push_back(window); }
    std::vector<BalloonPicture> shown;
    std::vector<WindowHandle> hidden;
    void Reset() {
        shown.clear();
        hidden.clear();
    }
};

BalloonHost& Balloons();
HeadlessBalloons& HeadlessBalloonHost();
// Installs a host (not owned); null restores the headless one.
void SetBalloonHost(BalloonHost* host);

} // namespace compat::ui
