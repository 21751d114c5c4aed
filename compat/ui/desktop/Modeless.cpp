// Modeless dialogs, and modal dialogs that work while they are shown, as real windows: the template's
// controls as native ones, the owner's picture of the client area drawn beneath them. While such a window is
// up the program's other windows take no input, and the owner lets the window take its own input by a call.
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <functional>
#include <map>

#include "compat/ui/ModelessDialog.h"
#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {
namespace {

// The events a busy owner lets through: painting and the user's input, not timers or posted work (those
// would run the program's own code in the middle of the owner's operation).
constexpr long kOwnerEvents = wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT;

class TemplateWindow : public wxDialog {
public:
    TemplateWindow(const std::u16string& caption, const Rect& rect, const std::vector<Control>& controls,
                   std::function<void(int)> press)
        : wxDialog(nullptr, wxID_ANY, W(caption), wxPoint(rect.left, rect.top), wxDefaultSize,
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
          press_(std::move(press)) {
        SetClientSize(std::max(1, rect.Width()), std::max(1, rect.Height()));
        for (const Control& c : controls) {
            const wxPoint pos(c.rect.left, c.rect.top);
            const wxSize size(std::max(1, c.rect.Width()), std::max(1, c.rect.Height()));
            switch (c.kind) {
            case res::ControlKind::Static:
                statics_[c.id] = MakeStatic(c);
                break;
            case res::ControlKind::Button:
            case res::ControlKind::DefButton: {
                auto* button = new wxButton(this, wxID_ANY, W(c.text), pos, size);
                if (c.kind == res::ControlKind::DefButton) button->SetDefault();
                const int id = c.id;
                button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { press_(id); });
                buttons_[c.id] = button;
                break;
            }
            case res::ControlKind::Progress:
                gauges_[c.id] = new wxGauge(this, wxID_ANY, std::max(1, c.maximum - c.minimum), pos, size);
                break;
            default:
                break;
            }
        }
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
            if (e.CanVeto()) e.Veto();
            press_(IDCANCEL);
        });
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            if (!picture_.IsOk()) return;
            dc.DrawBitmap(wxBitmap(picture_), 0, 0, false);
        });
    }

    void Sync(const std::u16string& caption, const Rect& rect, const std::vector<Control>& controls) {
        if (U(GetTitle()) != caption) SetTitle(W(caption));
        const wxPoint at(rect.left, rect.top);
        if (GetPosition() != at) Move(at);
        for (const Control& c : controls) {
            if (auto it = statics_.find(c.id); it != statics_.end()) {
                // The toolkit takes a text's alignment only when it makes the control.
                if (it->second->HasFlag(wxALIGN_CENTRE_HORIZONTAL) != c.centred) {
                    it->second->Destroy();
                    it->second = MakeStatic(c);
                }
                if (U(it->second->GetLabel()) != c.text) it->second->SetLabel(W(c.text));
            }
            if (auto it = buttons_.find(c.id); it != buttons_.end() && it->second->IsEnabled() != c.enabled)
                it->second->Enable(c.enabled);
            if (auto it = gauges_.find(c.id);
                it != gauges_.end() && it->second->GetValue() != c.position - c.minimum)
                it->second->SetValue(std::clamp(c.position - c.minimum, 0, it->second->GetRange()));
        }
    }

    // The owner's picture (0xAARRGGBB, alpha 0 where unpainted) becomes what the window draws.
    void SetPicture(const std::vector<std::uint32_t>& pixels, int width, int height) {
        if (width <= 0 || height <= 0) return;
        wxImage image(width, height, false);
        image.InitAlpha();
        unsigned char* rgb = image.GetData();
        unsigned char* alpha = image.GetAlpha();
        for (std::size_t i = 0; i < pixels.size() && i < static_cast<std::size_t>(width) * height; ++i) {
            const std::uint32_t p = pixels[i];
            rgb[3 * i] = (p >> 16) & 0xFF;
            rgb[3 * i + 1] = (p >> 8) & 0xFF;
            rgb[3 * i + 2] = p & 0xFF;
            alpha[i] = (p >> 24) & 0xFF;
        }
        picture_ = std::move(image);
    }

    // While the window is shown, the other windows take no input.
    void ShowAlone(bool show) {
        if (show == IsShown()) return;
        if (show) {
            Show(true);
            Raise();
            disabler_ = std::make_unique<wxWindowDisabler>(this);
        } else {
            disabler_.reset();
            Show(false);
        }
    }

    // Paints what is due and delivers the user's input to this window.
    static void TakeInput() {
        wxEventLoopGuarantor loop;
        if (wxEventLoopBase* active = wxEventLoopBase::GetActive()) active->YieldFor(kOwnerEvents);
    }

private:
    wxStaticText* MakeStatic(const Control& c) {
        return new wxStaticText(this, wxID_ANY, W(c.text), wxPoint(c.rect.left, c.rect.top),
                                wxSize(std::max(1, c.rect.Width()), std::max(1, c.rect.Height())),
                                wxST_NO_AUTORESIZE | (c.centred ? wxALIGN_CENTRE_HORIZONTAL : 0));
    }

    std::function<void(int)> press_;
    std::map<int, wxStaticText*> statics_;
    std::map<int, wxButton*> buttons_;
    std::map<int, wxGauge*> gauges_;
    wxImage picture_;
    std::unique_ptr<wxWindowDisabler> disabler_;
};

TemplateWindow* WindowOf(ModelessDialog& dialog) {
    return static_cast<TemplateWindow*>(dialog.native);
}

} // namespace

Rect DesktopBackend::DesktopRect() {
    return OurRect(wxGetClientDisplayRect());
}

bool DesktopBackend::OpenModeless(ModelessDialog& dialog) {
    dialog.native = new TemplateWindow(dialog.Caption(), dialog.WindowRect(), dialog.Controls(),
                                       [&dialog](int id) { dialog.Press(id); });
    return true;
}

void DesktopBackend::UpdateModeless(ModelessDialog& dialog) {
    TemplateWindow* window = WindowOf(dialog);
    if (!window) return;
    window->Sync(dialog.Caption(), dialog.WindowRect(), dialog.Controls());
    window->ShowAlone(dialog.IsVisible());
}

void DesktopBackend::PresentModeless(ModelessDialog& dialog, const Rect& area) {
    TemplateWindow* window = WindowOf(dialog);
    if (!window || !window->IsShown()) return;
    window->SetPicture(dialog.Picture(), dialog.ClientWidth(), dialog.ClientHeight());
    const wxRect dirty = WxRect(area);
    window->RefreshRect(dirty, false);
    window->Update();
}

void DesktopBackend::TakeModelessInput(ModelessDialog& dialog) {
    if (WindowOf(dialog)) TemplateWindow::TakeInput();
}

void DesktopBackend::CloseModeless(ModelessDialog& dialog) {
    TemplateWindow* window = WindowOf(dialog);
    if (!window) return;
    dialog.native = nullptr;
    window->ShowAlone(false);
    window->Destroy();
}

void DesktopBackend::RunWorkingDialog(Dialog& dialog, DialogHandler& handler) {
    handler.OnInit(dialog);
    auto* window = new TemplateWindow(dialog.caption, dialog.rect, dialog.controls,
                                      [&](int id) { handler.OnCommand(dialog, id); });
    window->Sync(dialog.caption, dialog.rect, dialog.controls);
    window->ShowAlone(true);
    while (!dialog.Ended()) {
        TemplateWindow::TakeInput();
        // The handler's idle step does the dialog's work (a progress dialog waits there for its task).
        if (!handler.OnIdle(dialog) && !dialog.Ended()) wxMilliSleep(20);
        window->Sync(dialog.caption, dialog.rect, dialog.controls);
    }
    window->ShowAlone(false);
    window->Destroy();
    Record(dialog);
}

} // namespace compat::ui::desktop
