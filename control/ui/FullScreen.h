// Full-screen mode: the model view's window is lifted out of its control into a borderless top-level window
// over the primary screen, with a small title bar (Close, Pin) hanging from the screen's top edge, and put
// back where it was. One view at most is full screen in the process. The title bar is made afresh on every
// entry, owned by the view entering, and a view whose window goes while full screen leaves full screen
// first, so that no window is left behind without its control.
#pragma once

#include <cstdint>
#include <memory>

#include "compat/ui/Window.h"

class HVWView;

class CTitleBar {
public:
    static constexpr int kClose = 10, kPin = 40;
    // The bar window of class "FSTITLEBAR": 500 by 20 pixels at the middle of the screen's top edge, only
    // its bottom row on the screen until it slides down; owned by the target window.
    explicit CTitleBar(compat::ui::WindowHandle target);
    ~CTitleBar();
    CTitleBar(const CTitleBar&) = delete;
    CTitleBar& operator=(const CTitleBar&) = delete;
    // Slides the bar down (show) or up and hides it once it is up.
    void Show(bool show);
    // One step of the slide timer (20 ms): 1 pixel down to y 0, or up to y -19.
    void Slide();
    // A click on Close or Pin, or a double click on the bar (leaves full screen like Close).
    void Click(int control);
    compat::ui::WindowHandle Window() const { return window_; }
    compat::ui::WindowHandle Target() const { return target_; }
    bool AutoHide() const { return autoHide_; }
    bool SlidingDown() const { return slidingDown_; }

private:
    compat::ui::WindowHandle target_;
    compat::ui::WindowHandle window_ = compat::ui::kNoWindow;
    bool slidingDown_ = true;
    bool autoHide_ = false;
    bool hideAfterSlide_ = false;
};

class CFullScreen {
public:
    bool Enter(HVWView* view);
    bool Leave();
    bool IsFullScreen() const { return inFullScreen_; }
    HVWView* View() const { return view_; }
    CTitleBar* TitleBar() const { return titleBar_.get(); }

private:
    HVWView* view_ = nullptr;
    compat::ui::WindowHandle savedParent_ = compat::ui::kNoWindow;
    compat::ui::Rect savedRect_;
    unsigned savedStyle_ = 0;
    bool inFullScreen_ = false;
    std::unique_ptr<CTitleBar> titleBar_;
};

CFullScreen& FullScreen();
bool EnterFullScreen(HVWView* view);
bool LeaveFullScreen();
bool IsFullScreen();
// The title bar's leave command, and the view's toggle (F11).
constexpr std::uint32_t kFullScreenCommand = 33580, kLeaveFullScreenCommand = 33581;
