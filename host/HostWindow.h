// The control of a page in a top-level window of the desktop: the window shows the control's picture as it
// presents frames, hands the control its mouse and key input (IWindowMessages; a right click that the control
// does not take becomes its context-menu message at the screen point) and runs the control's timers and
// posted work while the window system's events are handled. While the control's view is full screen a
// borderless window over the whole screen shows it instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compat/com/OleControl.h"

namespace compat::ui {
class DrawingArea;
class Frame;
class Timer;
} // namespace compat::ui

namespace host {

class HostWindow {
public:
    // Makes and shows the window over the control's size; the control stays the caller's.
    HostWindow(const std::string& title, int width, int height, compat::com::IViewObject* view,
               compat::com::IWindowMessages* input);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Handles the window system's events and the control's timers for the time given.
    void Run(std::uint32_t ms);
    // Until the user closes the window.
    void RunUntilClosed();
    bool Closed() const { return closed_; }
    // Copies the control's last frame into the window.
    void Refresh();
    compat::ui::DrawingArea* Area() const { return area_; }
    // Files dropped on the window go to the drop targets of this window of the control's page.
    void SetDropWindow(compat::ui::WindowHandle window) { dropWindow_ = window; }
    compat::ui::Frame* GetFrame() const { return frame_; }
    // The window over the screen while the view is full screen, else null.
    compat::ui::Frame* GetScreenFrame() const { return screenFrame_; }

private:
    void OnTick();
    void Attach(compat::ui::DrawingArea* area);
    // Shows the screen window or the page window as the control's view is or is not full screen.
    void FollowFullScreen();

    compat::com::IViewObject* view_;
    compat::com::IWindowMessages* input_;
    compat::ui::WindowHandle dropWindow_ = compat::ui::kNoWindow;
    compat::ui::Frame* frame_ = nullptr;
    compat::ui::DrawingArea* area_ = nullptr;
    compat::ui::Frame* screenFrame_ = nullptr;
    compat::ui::DrawingArea* screenArea_ = nullptr;
    std::unique_ptr<compat::ui::Timer> timer_;
    int width_, height_;
    std::uint64_t drawnVersion_ = ~std::uint64_t{0}; // the control's picture the window shows
    bool closed_ = false;
};

} // namespace host
