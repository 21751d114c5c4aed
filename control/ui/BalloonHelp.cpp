/*
 * Lays out, shows and closes balloon tips. Create opens a small window, has PositionWindow measure
 * the parts and PlaceBalloon fit them to the screen, then shows the finished picture_ through the
 * balloon host. Closing ends in HideBalloon, reached from the input hook, the timer, the close box
 * or the destructor. The hook and the timer only post a task, which asks Alive() whether the
 * balloon still exists before it touches it. Targets() owns the message targets of open balloons,
 * so a target is detached from its window before it is erased.
 */
#include "control/ui/BalloonHelp.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "compat/ui/Backend.h"
#include "compat/ui/Input.h"
#include "compat/ui/InputHooks.h"
#include "compat/ui/Timers.h"

namespace ui = compat::ui;
using namespace balloon;

namespace {

// The bits 0x0001 to 0x0080, which HideBalloon clears together when it swaps closing for a
// timeout.
constexpr unsigned kCloseOptions = kCloseOnMouse | kCloseOnKey;

// The option that closes the balloon on a mouse button message; 0 for other messages.
unsigned ButtonOption(unsigned message) {
    // A left double click counts as a left press, since the second press arrives as
    // WM_LBUTTONDBLCLK instead of WM_LBUTTONDOWN.
    switch (message) {
    case ui::WM_LBUTTONUP:
        return kCloseOnLeftUp;
    case ui::WM_MBUTTONUP:
        return kCloseOnMiddleUp;
    case ui::WM_RBUTTONUP:
        return kCloseOnRightUp;
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONDBLCLK:
        return kCloseOnLeftDown;
    case ui::WM_MBUTTONDOWN:
        return kCloseOnMiddleDown;
    case ui::WM_RBUTTONDOWN:
        return kCloseOnRightDown;
    default:
        return 0;
    }
}

// The right and bottom edges lie outside, so an empty rectangle contains no point.
bool Inside(const ui::Rect& r, ui::Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The balloon's window procedure: its own mouse messages go to the close box.
class BalloonTarget : public ui::MessageTarget {
public:
    explicit BalloonTarget(CBalloonHelp& balloon) : balloon_(balloon) {}
    std::intptr_t OnMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override {
        if (message >= ui::WM_MOUSEMOVE && message <= ui::WM_MBUTTONUP)
            balloon_.OnMouse(message, {ui::PointParamX(lParam), ui::PointParamY(lParam)});
        // No member may be used after OnMouse: a click on the close box can run HideBalloon, which
        // erases this target while the call is still on the stack.
        return 0;
    }

private:
    CBalloonHelp& balloon_;
};

// Balloons alive, so that posted closes and timers reach only live ones.
std::vector<const CBalloonHelp*>& Alive() {
    static std::vector<const CBalloonHelp*> alive;
    return alive;
}
// Compares addresses only, so a task may ask about a balloon that has already been deleted.
bool IsAlive(const CBalloonHelp* b) {
    return std::find(Alive().begin(), Alive().end(), b) != Alive().end();
}

// A window holds just a raw pointer to its target; this map keeps the target alive from Create
// until HideBalloon erases it.
std::map<const CBalloonHelp*, std::unique_ptr<BalloonTarget>>& Targets() {
    static std::map<const CBalloonHelp*, std::unique_ptr<BalloonTarget>> targets;
    return targets;
}

} // namespace

// For size 216x136, anchor (100,100) and area 0,0 to 1000,800 the anchor is upper left: q is 49,
// the tip is (49,1), and the window starts at (51,99), which puts the tip on the anchor.
BalloonPlacement PlaceBalloon(ui::Size size, ui::Point anchor, const ui::Rect& area) {
    const int W = size.width, H = size.height;
    const bool left = anchor.x < (area.left + area.right) / 2;
    const bool lower = anchor.y >= (area.top + area.bottom) / 2;
    const int q = (W - kTailHeight) / 4;
    BalloonPlacement p;
    if (!lower) {
        p.body = {0, kTailHeight, W, H};
        p.tail = left ? std::array<ui::Point, 3>{{{q + 20, 21}, {q, 1}, {q, 21}}}
                      : std::array<ui::Point, 3>{{{3 * q, 21}, {3 * q + 20, 1}, {3 * q + 20, 21}}};
    } else {
        p.body = {0, 0, W, H - kTailHeight};
        p.tail = left
                     ? std::array<ui::Point, 3>{{{q + 20, H - 22}, {q, H - 2}, {q, H - 22}}}
                     : std::array<ui::Point, 3>{{{3 * q, H - 22}, {3 * q + 20, H - 2}, {3 * q + 20, H - 22}}};
    }
    // The inner max keeps the upper bound from falling below kMargin on a very narrow balloon;
    // std::clamp is undefined when its bounds are reversed.
    for (ui::Point& t : p.tail)
        t.x = std::clamp(t.x, kMargin, std::max(kMargin, W - kMargin));
    int x = anchor.x - p.tail[1].x, y = anchor.y - p.tail[1].y;
    int dx = 0;
    // With anchor x 990, width 216 and an area ending at 1000, the tip starts at 167 and x at 823.
    // The right edge 1039 gives dx -39, so x becomes 784 and the tip 206, which is 990 again.
    if (x < area.left)
        dx = area.left - x;
    else if (x + W >= area.right)
        dx = area.right - (x + W);
    x += dx;
    p.tail[1].x -= dx; // the tip stays on the anchor
    // Both vertical limits leave out the tail's height, so the window may pass the area's top or
    // bottom by up to kTailHeight pixels.
    if (y + kTailHeight < area.top)
        y += area.top - (y + kTailHeight);
    else if (y + H - kTailHeight >= area.bottom)
        y -= y + H - kTailHeight - area.bottom;
    p.window = {x, y, x + W, y + H};
    return p;
}

CBalloonHelp::~CBalloonHelp() {
    if (window_ != ui::kNoWindow) {
        // Both options must go before HideBalloon runs: one would make it start a timeout and keep
        // the window, the other would post a second delete of this object.
        options_ &= ~kDeleteWhenDestroyed;
        options_ &= ~kCloseAfterTimeout;
        HideBalloon();
    }
    std::erase(Alive(), this);
}

bool CBalloonHelp::Create(const std::u16string& title, const std::u16string& content, ui::Point anchor,
                          unsigned options, ui::WindowHandle anchorWindow, bool icon,
                          std::uint32_t timeoutMs) {
    // One window at a time. HideBalloon resets window_, so a balloon that does not delete itself
    // can be created again.
    if (window_ != ui::kNoWindow) return false;
    // Owned by the anchor window's top-level window; one that is gone owns nothing.
    if (anchorWindow != ui::kNoWindow && !ui::Windows().Find(anchorWindow)) return false;
    picture_.titleText = title;
    picture_.contentText = content;
    options_ = options | kNoFade; // no window fading here
    timeout_ = timeoutMs;
    hasIcon_ = icon;
    anchor_ = anchor;
    anchorWindow_ = anchorWindow;
    ui::BalloonHost& host = ui::Balloons();
    picture_.background = host.TipBackground();
    picture_.foreground = host.TipText();
    picture_.bevel = (options_ & kBevel) != 0;
    picture_.topmost = (options_ & kTopmost) != 0;
    // The size is a placeholder; PositionWindow moves the window to its real rectangle before
    // anything is shown.
    window_ = ui::Windows().Create(ui::kNoWindow, ui::WindowClass::Window, 0, {0, 0, 10, 10}, title);
    // A closed balloon stays in the list until its destructor runs, so creating it again must not
    // add it twice.
    if (std::find(Alive().begin(), Alive().end(), this) == Alive().end()) Alive().push_back(this);
    Targets()[this] = std::make_unique<BalloonTarget>(*this);
    ui::SetMessageTarget(window_, Targets()[this].get());
    picture_.window = window_;
    PositionWindow();
    // The cursor's place now is what OnHook measures later movement from.
    if (options_ & kCloseOnMouse) {
        const ui::CursorPoint c = ui::GetCursorPos();
        start_ = {c.x, c.y};
    }
    if (options_ & (kCloseOnMouse | kCloseOnKey))
        hook_ = ui::AddInputHook([this](unsigned m, std::uintptr_t, int x, int y) { OnHook(m, x, y); });
    ShowBalloon();
    return true;
}

void CBalloonHelp::PositionWindow() {
    ui::BalloonHost& host = ui::Balloons();
    const ui::Rect area = ui::CurrentBackend().DesktopRect();
    // anchor_ itself stays relative to its window, so each new layout picks up where that window
    // is now.
    ui::Point anchor = anchor_;
    if (anchorWindow_ != ui::kNoWindow)
        if (const std::optional<ui::Rect> r = ui::Windows().ScreenRect(anchorWindow_))
            anchor = {anchor.x + r->left, anchor.y + r->top};
    // The header: icon, close box and title side by side; the content below it, wrapped at half the area.
    int hw = 0, hh = 0;
    // Parts left out of this layout must be empty, not keep the rectangles of an earlier one.
    picture_.icon = picture_.closeBox = picture_.title = picture_.content = {};
    ui::Size iconSize{};
    if (hasIcon_) {
        const ui::Size small = host.SmallIconSize(), caption = host.CaptionButtonSize();
        iconSize = {std::max(small.width, caption.width), std::max(small.height, caption.height)};
        hw += iconSize.width;
        hh = std::max(hh, iconSize.height);
    }
    const ui::Size box = host.CaptionButtonSize();
    // A margin goes in only when something precedes the part: an icon cell of 18, a box of 18 and
    // a title of 60 make 18+8+18+8+60 = 112.
    if (options_ & kCloseBox) {
        if (hw > 0) hw += kMargin;
        hw += box.width;
        hh = std::max(hh, box.height);
    }
    ui::Size titleSize{};
    if (!picture_.titleText.empty()) {
        if (hw > 0) hw += kMargin;
        titleSize = host.MeasureText(picture_.titleText, true, 0);
        hw += titleSize.width;
        hh = std::max(hh, titleSize.height);
    }
    const ui::Size contentSize = picture_.contentText.empty()
                                     ? ui::Size{}
                                     : host.MeasureText(picture_.contentText, false, (area.Width() + 1) / 2);
    const int cw = std::max(hw, contentSize.width), ch = hh + contentSize.height + kMargin;
    // 16 is a margin on either side; 36 is the two vertical margins plus the tail's 20.
    const BalloonPlacement p = PlaceBalloon({cw + 16, ch + 36}, anchor, area);
    picture_.rect = p.window;
    picture_.tail = p.tail;
    picture_.body = p.body;
    // Must split the area at the same height as PlaceBalloon, or the client rectangle would cover
    // the tail's strip instead of the body.
    const bool upper = anchor.y < (area.top + area.bottom) / 2;
    const int W = cw + 16, H = ch + 36;
    picture_.client = upper ? ui::Rect{kMargin, kMargin + kTailHeight, W - kMargin, H - kMargin}
                            : ui::Rect{kMargin, kMargin, W - kMargin, H - kMargin - kTailHeight};
    // From here on positions count from the content's own corner, without margins or tail.
    int left = 0, right = cw;
    if (hasIcon_) {
        picture_.icon = {0, 0, iconSize.width, iconSize.height};
        left = iconSize.width;
    }
    if (options_ & kCloseBox) {
        picture_.closeBox = {cw - box.width, 0, cw, box.height};
        right = picture_.closeBox.left;
    }
    if (!picture_.titleText.empty()) {
        // Centred in what is left of the header.
        const int x = left + std::max(0, (right - left - titleSize.width) / 2);
        picture_.title = {x, (hh - titleSize.height) / 2, x + titleSize.width, (hh + titleSize.height) / 2};
    }
    if (!picture_.contentText.empty())
        picture_.content = {0, hh + kMargin, contentSize.width, hh + kMargin + contentSize.height};
    ui::Windows().Move(window_, p.window, true);
}

void CBalloonHelp::SetTimeout(std::uint32_t milliseconds) {
    timeout_ = milliseconds;
    if (window_ == ui::kNoWindow) return;
    if (milliseconds == 0) {
        ui::KillTimer(window_, 1);
        return;
    }
    ui::SetTimer(window_, 1, milliseconds, [this](ui::WindowHandle, std::uintptr_t) {
        // Closed from the loop, not from inside the timer that closing stops.
        ui::PostTask([this] {
            // The balloon may have been closed or deleted since the timer fired; IsAlive comes
            // first because window_ can be read only from a live object.
            if (!IsAlive(this) || window_ == ui::kNoWindow) return;
            ui::KillTimer(window_, 1);
            HideBalloon();
        });
    });
}

void CBalloonHelp::SetAnchorPoint(ui::Point anchor, ui::WindowHandle window) {
    anchor_ = anchor;
    anchorWindow_ = window;
    if (window_ != ui::kNoWindow) {
        PositionWindow();
        ui::Balloons().Show(picture_);
    }
}

void CBalloonHelp::ShowBalloon() {
    if (window_ == ui::kNoWindow) return;
    ui::Balloons().Show(picture_);
    // With kCloseAfterTimeout the clock starts at the first HideBalloon instead.
    if (!(options_ & kCloseAfterTimeout)) SetTimeout(timeout_);
}

void CBalloonHelp::HideBalloon() {
    if (window_ == ui::kNoWindow) return;
    // The first call only drops the close options and starts the timer. The flag is cleared with
    // them, so the next call gets past this test and really closes.
    if (options_ & kCloseAfterTimeout) {
        options_ &= ~(kCloseOptions | kCloseAfterTimeout);
        SetTimeout(timeout_);
        return;
    }
    ui::Balloons().Hide(window_);
    // The hook, the timers and the message target all refer to this balloon, so they are released
    // before the window and the target are destroyed.
    if (hook_) ui::RemoveInputHook(hook_);
    hook_ = 0;
    ui::KillWindowTimers(window_);
    ui::SetMessageTarget(window_, nullptr);
    ui::Windows().Destroy(window_);
    window_ = ui::kNoWindow;
    Targets().erase(this);
    Destroyed();
}

void CBalloonHelp::Destroyed() {
    if (options_ & kDeleteWhenDestroyed) {
        // Leaves the list at once, so hook and timer tasks still queued skip this balloon. The
        // option requires an object made with new.
        std::erase(Alive(), this);
        // Deleted from the loop: the caller may still be inside one of its operations.
        ui::PostTask([this] { delete this; });
    }
}

void CBalloonHelp::OnHook(unsigned message, int x, int y) {
    bool close = false;
    if (const unsigned option = ButtonOption(message))
        close = (options_ & option) != 0;
    else if (message == ui::WM_MOUSEMOVE && (options_ & kCloseOnMove)) {
        // The distance must exceed the hover width in one direction: with a width of 4, moving 4
        // pixels keeps the balloon and 5 closes it.
        const int hover = ui::Balloons().HoverWidth();
        close = std::abs(x - start_.x) > hover || std::abs(y - start_.y) > hover;
    } else if (message == ui::WM_KEYDOWN || message == ui::WM_SYSKEYDOWN) {
        close = (options_ & kCloseOnKey) != 0;
    }
    if (!close) return;
    // As a posted WM_CLOSE: the event that closes it is handled first.
    ui::PostTask([this] {
        if (IsAlive(this)) HideBalloon();
    });
}

bool CBalloonHelp::OverCloseBox(ui::Point client) const {
    return (options_ & kCloseBox) && Inside(picture_.closeBox, client);
}

void CBalloonHelp::OnMouse(unsigned message, ui::Point client) {
    if (!(options_ & kCloseBox)) return;
    const bool over = OverCloseBox(client);
    switch (message) {
    case ui::WM_MOUSEMOVE:
        // Redraws only on a change. While the button is held, leaving the box releases its pushed
        // look and coming back restores it.
        if (picture_.closeBoxHot != over || picture_.closeBoxPushed != (over && pressed_)) {
            picture_.closeBoxHot = over;
            picture_.closeBoxPushed = over && pressed_;
            ui::Balloons().Show(picture_);
        }
        break;
    case ui::WM_LBUTTONDOWN:
        if (over) {
            pressed_ = true;
            picture_.closeBoxPushed = true;
            ui::Balloons().Show(picture_);
        }
        break;
    case ui::WM_LBUTTONUP:
        // Closes only when the press also began on the box; HideBalloon comes last because it
        // tears the window down.
        if (pressed_) {
            pressed_ = false;
            picture_.closeBoxPushed = false;
            if (over) HideBalloon();
        }
        break;
    default:
        break;
    }
}

void LaunchBalloon(const std::u16string& title, const std::u16string& content, ui::Point anchor, bool icon,
                   unsigned options, ui::WindowHandle anchorWindow, std::uint32_t timeoutMs) {
    // Nobody keeps the pointer: closing deletes the balloon through Destroyed. A failed Create
    // opened no window that could close, so it is deleted here.
    auto* balloon = new CBalloonHelp;
    if (!balloon->Create(title, content, anchor, options | kDeleteWhenDestroyed, anchorWindow, icon,
                         timeoutMs))
        delete balloon;
}
