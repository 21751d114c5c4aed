#include "host/HostWindow.h"

#include <algorithm>

#include "compat/text/Text.h"
#include "compat/ui/Backend.h"
#include "compat/ui/Display.h"
#include "compat/ui/DragDrop.h"
#include "compat/ui/Timers.h"
#include "compat/ui/Toolkit.h"

namespace host {
namespace {

using compat::ui::MouseInput;

constexpr unsigned kMouseMove = 0x0200, kLeftDown = 0x0201, kLeftUp = 0x0202, kLeftDouble = 0x0203,
                   kRightDown = 0x0204, kRightUp = 0x0205, kWheel = 0x020A, kContextMenu = 0x007B,
                   kKeyDown = 0x0100;
constexpr int kTickMs = 30;

// The area shows the cursor the control chose last: one of its own resources, else the arrow.
void FollowCursor(compat::ui::DrawingArea* area) {
    const compat::ui::CursorHandle cursor = compat::ui::Screen().Cursor();
    area->SetModuleCursor((cursor & compat::ui::kModuleCursorBit) ? static_cast<int>(cursor & 0xFFFF) : 0);
}

std::intptr_t Pack(int x, int y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFF) |
                                      (static_cast<std::uint32_t>(y) & 0xFFFF) << 16);
}

} // namespace

HostWindow::HostWindow(const std::string& title, int width, int height, compat::com::IViewObject* view,
                       compat::com::IWindowMessages* input)
    : view_(view), input_(input), width_(width), height_(height) {
    compat::ui::Toolkit& kit = compat::ui::Tk();
    frame_ = kit.CreateFrame(nullptr, compat::text::FromUtf8(title), {80, 80, 80 + width, 80 + height},
                             compat::ui::FrameStyle::Window);
    area_ = kit.CreateDrawingArea(frame_, 1, {0, 0, width, height});
    frame_->onClose = [this] {
        closed_ = true;
        compat::ui::Tk().Quit(0);
        return false; // the window goes with the host's run, not at once
    };
    Attach(area_);
    frame_->Show(true);
    Refresh();
    timer_ = kit.CreateTimer();
    timer_->onTick = [this] { OnTick(); };
    timer_->Start(kTickMs);
}

HostWindow::~HostWindow() {
    if (area_) compat::ui::SetFileDropHandler(area_, {});
    if (timer_) timer_->Stop();
    timer_.reset();
    if (screenFrame_) screenFrame_->Destroy();
    if (frame_) frame_->Destroy();
}

void HostWindow::Attach(compat::ui::DrawingArea* area) {
    // Files and models from other views are dropped on the page's window; the full-screen window takes none.
    if (area == area_) {
        compat::ui::SetFileDropHandler(
            area,
            [this](compat::ui::Point client, const compat::ui::DataSource& data, bool drop) -> std::uint32_t {
                if (dropWindow_ == compat::ui::kNoWindow) return compat::ui::kDropEffectNone;
                if (!drop) return compat::ui::DragOverWindow(dropWindow_, client, data);
                const bool taken = compat::ui::DropOnWindow(dropWindow_, client, data);
                Refresh();
                return taken ? compat::ui::kDropEffectCopy : compat::ui::kDropEffectNone;
            });
    }
    area->onMouse = [this, area](const MouseInput& in) {
        if (!input_) return;
        unsigned message = kMouseMove;
        switch (in.kind) {
        case MouseInput::Kind::Move:
            message = kMouseMove;
            break;
        case MouseInput::Kind::LeftDown:
            message = kLeftDown;
            break;
        case MouseInput::Kind::LeftUp:
            message = kLeftUp;
            break;
        case MouseInput::Kind::LeftDouble:
            message = kLeftDouble;
            break;
        case MouseInput::Kind::RightDown:
            message = kRightDown;
            break;
        case MouseInput::Kind::RightUp:
            message = kRightUp;
            break;
        case MouseInput::Kind::Wheel:
            message = kWheel;
            break;
        }
        // A wheel's turn goes in the high word, the buttons and keys in the low one; the point is the client
        // point, as for the other mouse messages.
        const std::uintptr_t wParam =
            message == kWheel
                ? (static_cast<std::uint32_t>(in.wheelDelta) & 0xFFFF) << 16 | (in.flags & 0xFFFF)
                : in.flags;
        const compat::com::HRESULT taken =
            input_->OnWindowMessage(message, wParam, Pack(in.client.x, in.client.y));
        if (message == kRightUp && taken != compat::com::S_OK) {
            // As the window system does for a right click nobody took: the context-menu message.
            const compat::ui::Point screen = area->ClientToScreen(in.client);
            input_->OnWindowMessage(kContextMenu, 0, Pack(screen.x, screen.y));
        }
        FollowCursor(area);
        Refresh(); // a change of full-screen mode is followed at the next tick, outside this area's event
    };
    area->onKey = [this, area](int key, bool ctrl, bool shift, bool alt) {
        if (!input_) return false;
        const std::intptr_t modifiers = (shift ? 4 : 0) | (ctrl ? 8 : 0) | (alt ? 16 : 0);
        const bool taken = input_->OnWindowMessage(kKeyDown, static_cast<std::uintptr_t>(key), modifiers) ==
                           compat::com::S_OK;
        FollowCursor(area);
        Refresh();
        return taken;
    };
}

void HostWindow::FollowFullScreen() {
    bool on = false;
    if (!input_ || compat::com::Failed(input_->GetFullScreen(on))) return;
    if (on == (screenFrame_ != nullptr)) return;
    compat::ui::Toolkit& kit = compat::ui::Tk();
    if (on) {
        const compat::ui::Size screen = kit.ScreenSize();
        screenFrame_ = kit.CreateFrame(nullptr, frame_->GetText(), {0, 0, screen.width, screen.height},
                                       compat::ui::FrameStyle::Screen);
        screenArea_ = kit.CreateDrawingArea(screenFrame_, 1, {0, 0, screen.width, screen.height});
        Attach(screenArea_);
        screenFrame_->onClose = [] { return false; };
        frame_->Show(false);
        screenFrame_->Show(true);
        screenArea_->SetFocus();
    } else {
        screenFrame_->Destroy();
        screenFrame_ = nullptr;
        screenArea_ = nullptr;
        frame_->Show(true);
        area_->SetFocus();
    }
}

// The control's timers and posted work run at each tick; the window draws again only when the control's
// picture changed meanwhile (input redraws at once), so an idle window costs next to nothing.
void HostWindow::OnTick() {
    compat::ui::RunLoopFor(0);
    FollowFullScreen();
    std::uint64_t version = 0;
    if (input_ && compat::com::Succeeded(input_->GetPictureVersion(version)) && version == drawnVersion_)
        return;
    Refresh();
}

void HostWindow::Refresh() {
    compat::ui::DrawingArea* area = screenArea_ ? screenArea_ : area_;
    if (!view_ || !area) return;
    const compat::ui::Size size =
        screenArea_ ? compat::ui::Tk().ScreenSize() : compat::ui::Size{width_, height_};
    compat::com::MemoryImage image{size.width, size.height, {}};
    image.pixels.assign(static_cast<std::size_t>(size.width) * size.height, 0xFFFFFFFFu);
    // The window's own picture, which keeps the view full screen; a control without one is drawn as for a
    // container.
    std::uint64_t version = 0;
    if (input_) input_->GetPictureVersion(version);
    const compat::com::HRESULT drawn = input_ ? input_->PaintWindow(image) : view_->Draw(image);
    if (compat::com::Failed(drawn)) return; // no frame yet: the window keeps what it shows
    drawnVersion_ = version;
    area->SetPicture(size.width, size.height, image.pixels.data());
}

void HostWindow::Run(std::uint32_t ms) {
    if (closed_) return;
    // The toolkit's loop, with the user's input, until the time is up or the window is closed.
    std::unique_ptr<compat::ui::Timer> stop = compat::ui::Tk().CreateTimer();
    stop->onTick = [&stop] {
        stop->Stop();
        compat::ui::Tk().Quit(0);
    };
    stop->Start(static_cast<int>(std::max<std::uint32_t>(ms, 1)));
    compat::ui::Tk().Run();
    stop->Stop();
    Refresh();
}

void HostWindow::RunUntilClosed() {
    while (!closed_)
        Run(1000);
}

} // namespace host
