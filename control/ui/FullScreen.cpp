/*
 * Switches one view between its place in a parent window and a borderless top-level window over
 * the desktop. Enter first records the window's parent, rectangle and style, then overwrites them
 * in the window tree and creates the title bar; Leave puts the three back and destroys the bar. A
 * single static CFullScreen holds this state, so a second Enter is refused until Leave has run.
 * The bar's Close click goes back through LeaveFullScreen to that same object.
 */
#include "control/ui/FullScreen.h"

#include "compat/ui/Backend.h"
#include "compat/ui/Timers.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/docview/HVWView.h"

namespace {

constexpr unsigned kStyleMask =
    0x9E33FFFF; // without child, minimised, maximised, caption, system menu, frame
constexpr std::uintptr_t kSlideTimer = 1;

} // namespace

CTitleBar::CTitleBar(compat::ui::WindowHandle target) : target_(target) {
    compat::ui::WindowTree& tree = compat::ui::Windows();
    const int width = compat::ui::CurrentBackend().DesktopRect().Width();
    window_ = tree.Create(compat::ui::kNoWindow, compat::ui::WindowClass::Window, 0,
                          {width / 2 - 250, -19, width / 2 + 250, 1}, u"FSTITLEBAR");
    tree.Create(window_, compat::ui::WindowClass::Static, kClose, {464, 3, 480, 17}, u"Close");
    tree.Create(window_, compat::ui::WindowClass::Static, kPin, {20, 3, 36, 17}, u"Pin");
    Show(true);
}

CTitleBar::~CTitleBar() {
    if (window_ == compat::ui::kNoWindow) return;
    compat::ui::KillWindowTimers(window_);
    compat::ui::Windows().Destroy(window_);
}

// Both directions share one timer id and Slide reads the direction at each tick, so a call during
// a slide turns the bar round from where it stands.
void CTitleBar::Show(bool show) {
    if (show) {
        hideAfterSlide_ = false;
        slidingDown_ = true;
        compat::ui::Windows().Show(window_, true);
    } else {
        hideAfterSlide_ = true;
        slidingDown_ = false;
    }
    compat::ui::SetTimer(window_, kSlideTimer, 20,
                         [this](compat::ui::WindowHandle, std::uintptr_t) { Slide(); });
}

void CTitleBar::Slide() {
    compat::ui::WindowTree& tree = compat::ui::Windows();
    compat::ui::WindowState* state = tree.Find(window_);
    if (!state) return;
    compat::ui::Rect r = state->rect;
    // The next top is tested before it is applied, so the bar rests at exactly 0 or -19: from -19
    // down, 19 ticks move it and the twentieth stops the timer.
    const int top = r.top + (slidingDown_ ? 1 : -1);
    if ((slidingDown_ && top > 0) || (!slidingDown_ && top < -19)) {
        compat::ui::KillTimer(window_, kSlideTimer);
        if (!slidingDown_ && hideAfterSlide_) tree.Show(window_, false);
        return;
    }
    // The bottom takes the same step and must be changed before the old top is overwritten, or the
    // bar's height would change.
    r.bottom += top - r.top;
    r.top = top;
    tree.Move(window_, r, true);
}

void CTitleBar::Click(int control) {
    if (control == kPin) {
        autoHide_ = !autoHide_;
        return;
    }
    // Leaving full screen destroys the bar, so no member may be touched after this call.
    if (control == kClose) LeaveFullScreen();
}

CFullScreen& FullScreen() {
    static CFullScreen instance;
    return instance;
}

bool CFullScreen::Enter(HVWView* view) {
    if (inFullScreen_ || !view || !FindControl(*view)) return false;
    compat::ui::WindowTree& tree = compat::ui::Windows();
    compat::ui::WindowState* state = tree.Find(view->GetWindow());
    if (!state) return false;
    view_ = view;
    savedParent_ = state->parent;
    savedRect_ = state->rect;
    savedStyle_ = state->style;
    state->parent = compat::ui::kNoWindow;
    state->style &= kStyleMask;
    const compat::ui::Rect screen = compat::ui::CurrentBackend().DesktopRect();
    tree.Move(view->GetWindow(), {-2, -2, screen.Width() + 4, screen.Height() + 4}, true);
    // A bar of its own for every entry: the one of an earlier view went with that view's leaving.
    titleBar_ = std::make_unique<CTitleBar>(view->GetWindow());
    view->UpdateLayout();
    inFullScreen_ = true;
    tree.SetFocus(view->GetWindow());
    return true;
}

bool CFullScreen::Leave() {
    if (!inFullScreen_ || !view_) return false;
    compat::ui::WindowTree& tree = compat::ui::Windows();
    // Kept in a local because view_ is cleared before the layout and focus calls that still need
    // the view.
    HVWView* view = view_;
    if (compat::ui::WindowState* state = tree.Find(view->GetWindow())) {
        state->parent = savedParent_;
        state->style = savedStyle_;
        tree.Move(view->GetWindow(), savedRect_, true);
    }
    view_ = nullptr;
    titleBar_.reset();
    inFullScreen_ = false;
    view->UpdateLayout();
    tree.SetFocus(view->GetWindow());
    return true;
}

bool EnterFullScreen(HVWView* view) {
    return FullScreen().Enter(view);
}
bool LeaveFullScreen() {
    return FullScreen().Leave();
}
bool IsFullScreen() {
    return FullScreen().IsFullScreen();
}
