// Balloon tips: a rounded balloon whose tail points at an anchor, with an optional icon, a bold title, an
// optional close box and wrapped content. It closes on a timeout, on the mouse or key events its options
// name, or on its close box; LaunchBalloon makes one that deletes itself once closed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "compat/ui/Balloon.h"

namespace balloon {
constexpr unsigned kCloseOnLeftUp = 0x0001, kCloseOnMiddleUp = 0x0002, kCloseOnRightUp = 0x0004,
                   kCloseOnLeftDown = 0x0008, kCloseOnMiddleDown = 0x0010, kCloseOnRightDown = 0x0020,
                   kCloseOnMove = 0x0040, kCloseOnMouse = 0x007F, kCloseOnKey = 0x0080,
                   kCloseAfterTimeout = 0x0100, kDeleteWhenDestroyed = 0x0200, kCloseBox = 0x0400,
                   kBevel = 0x0800, kTopmost = 0x1000, kNoDropShadow = 0x2000, kNoFadeIn = 0x4000,
                   kNoFadeOut = 0x8000, kNoFade = 0xC000;
constexpr int kTailHeight = 20, kMargin = 8;
} // namespace balloon

// Where the window goes for a balloon of `size` pointing at `anchor` (screen pixels) on `area`: the tail by
// the anchor's quarter of the area, the window kept on the area with the tip still on the anchor.
struct BalloonPlacement {
    compat::ui::Rect window;
    std::array<compat::ui::Point, 3> tail;
    compat::ui::Rect body;
};
BalloonPlacement PlaceBalloon(compat::ui::Size size, compat::ui::Point anchor, const compat::ui::Rect& area);

class CBalloonHelp {
public:
    CBalloonHelp() = default;
    virtual ~CBalloonHelp();
    CBalloonHelp(const CBalloonHelp&) = delete;
    CBalloonHelp& operator=(const CBalloonHelp&) = delete;

    // Lays the balloon out at the anchor (client coordinates of the anchor window, or screen coordinates
    // without one) and shows it. False, nothing shown, when no window can own it.
    bool Create(const std::u16string& title, const std::u16string& content, compat::ui::Point anchor,
                unsigned options, compat::ui::WindowHandle anchorWindow = compat::ui::kNoWindow,
                bool icon = false, std::uint32_t timeoutMs = 0);
    void SetTimeout(std::uint32_t milliseconds);
    void SetAnchorPoint(compat::ui::Point anchor, compat::ui::WindowHandle window);
    void ShowBalloon();
    // Closes it; with kCloseAfterTimeout the close-on options are dropped and the timeout starts instead.
    void HideBalloon();

    compat::ui::WindowHandle Window() const { return window_; }
    unsigned Options() const { return options_; }
    const compat::ui::BalloonPicture& Picture() const { return picture_; }

    // The balloon's own window messages (its close box).
    void OnMouse(unsigned message, compat::ui::Point client);

private:
    void PositionWindow();
    void OnHook(unsigned message, int screenX, int screenY);
    void Destroyed();
    bool OverCloseBox(compat::ui::Point client) const;

    compat::ui::WindowHandle window_ = compat::ui::kNoWindow;
    compat::ui::WindowHandle anchorWindow_ = compat::ui::kNoWindow;
    compat::ui::Point anchor_;
    unsigned options_ = 0;
    std::uint32_t timeout_ = 0;
    int hook_ = 0;
    compat::ui::Point start_;
    bool pressed_ = false;
    bool hasIcon_ = false;
    compat::ui::BalloonPicture picture_;
};

// A balloon that deletes itself when closed; the information icon when `icon` is set.
void LaunchBalloon(const std::u16string& title, const std::u16string& content, compat::ui::Point anchor,
                   bool icon, unsigned options, compat::ui::WindowHandle anchorWindow,
                   std::uint32_t timeoutMs);
