// Dialogs built from templates (compat/ui/Dialog.h) as real modal dialogs: each control becomes a native
// control at its pixel rectangle; a click, a new row or a typed text hands the dialog handler the control's
// command after the native state has been read into the dialog's controls, and the handler's changes are
// shown again afterwards.
#include <wx/artprov.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {
namespace {

using Kind = res::ControlKind;

wxString IconArt(int icon) {
    switch (icon) {
    case kIconHand:
        return wxART_ERROR;
    case kIconQuestion:
        return wxART_QUESTION;
    case kIconExclamation:
        return wxART_WARNING;
    default:
        return wxART_INFORMATION;
    }
}

// Labels keep "&&" as one "&" and drop the mnemonic mark of a single "&", as the platform draws them.
wxString PlainLabel(const std::u16string& text) {
    return wxControl::RemoveMnemonics(W(text));
}

class TemplateBox : public wxDialog {
public:
    TemplateBox(wxWindow* parent, Dialog& dialog, DialogHandler& handler)
        : wxDialog(parent, wxID_ANY, W(dialog.caption), wxDefaultPosition, wxDefaultSize,
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
          dialog_(dialog), handler_(handler) {
        SetClientSize(std::max(dialog.rect.Width(), 40), std::max(dialog.rect.Height(), 20));
        natives_.resize(dialog.controls.size(), nullptr);
        for (std::size_t i = 0; i < dialog.controls.size(); ++i)
            Make(i);
        Push();
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { Command(IDCANCEL, true); }, wxID_CANCEL);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Command(IDCANCEL, true); });
        Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
            if (!wantsIdle_ || dialog_.Ended()) return;
            Pull();
            wantsIdle_ = handler_.OnIdle(dialog_);
            Finish(false);
            if (wantsIdle_) e.RequestMore();
        });
        CentreOnParent();
    }

private:
    void Make(std::size_t i) {
        Control& c = dialog_.controls[i];
        const wxPoint at = Pos(c.rect);
        const wxSize size = Sz(c.rect);
        const int id = c.id;
        wxWindow* w = nullptr;
        switch (c.kind) {
        case Kind::Static:
            if (c.icon != 0)
                w = new wxStaticBitmap(this, wxID_ANY,
                                       wxArtProvider::GetBitmap(IconArt(c.icon), wxART_MESSAGE_BOX), at);
            else
                w = new wxStaticText(this, wxID_ANY, PlainLabel(c.text), at, size, wxST_NO_AUTORESIZE);
            break;
        case Kind::GroupBox:
            w = new wxStaticBox(this, wxID_ANY, PlainLabel(c.text), at, size);
            break;
        case Kind::Button:
        case Kind::DefButton: {
            auto* b = new wxButton(this, wxID_ANY, W(c.text), at, size);
            if (c.kind == Kind::DefButton) b->SetDefault();
            b->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { Command(id, false); });
            w = b;
            break;
        }
        case Kind::CheckBox: {
            auto* b = new wxCheckBox(this, wxID_ANY, W(c.text), at, size);
            b->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent&) { Command(id, false); });
            w = b;
            break;
        }
        case Kind::Radio: {
            // A group runs from the first radio button after the dialog's start or after a group box.
            bool first = true;
            for (std::size_t j = i; j-- > 0 && dialog_.controls[j].kind != Kind::GroupBox;)
                if (dialog_.controls[j].kind == Kind::Radio) first = false;
            auto* b = new wxRadioButton(this, wxID_ANY, W(c.text), at, size, first ? wxRB_GROUP : 0);
            b->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { Command(id, false); });
            w = b;
            break;
        }
        case Kind::Edit: {
            auto* t = new wxTextCtrl(this, wxID_ANY, W(c.text), at, size);
            t->Bind(wxEVT_TEXT, [this, id](wxCommandEvent&) { Command(id, false); });
            w = t;
            break;
        }
        case Kind::ComboBox: {
            // The template's height is the dropped list's; the closed box takes its natural height.
            auto* list = new wxChoice(this, wxID_ANY, at, wxSize(size.x, -1));
            list->Bind(wxEVT_CHOICE, [this, id](wxCommandEvent&) { Command(id, false); });
            w = list;
            break;
        }
        case Kind::TrackBar: {
            auto* s = new wxSlider(this, wxID_ANY, c.position, c.minimum, std::max(c.maximum, c.minimum + 1),
                                   at, size);
            s->Bind(wxEVT_SCROLL_THUMBRELEASE, [this, id](wxScrollEvent&) { Command(id, false); });
            s->Bind(wxEVT_SCROLL_CHANGED, [this, id](wxScrollEvent&) { Command(id, false); });
            w = s;
            break;
        }
        case Kind::Progress:
            w = new wxGauge(this, wxID_ANY, std::max(c.maximum - c.minimum, 1), at, size);
            break;
        case Kind::UpDown:
            w = new wxSpinButton(this, wxID_ANY, at, size, wxSP_VERTICAL);
            break;
        }
        // The theme's check boxes and radio buttons cannot be made smaller than their mark and text need.
        if (w && (c.kind == Kind::CheckBox || c.kind == Kind::Radio)) {
            const wxSize best = w->GetBestSize();
            w->SetSize(std::max(size.x, best.x), std::max(w->GetSize().y, best.y));
        }
        natives_[i] = w;
    }

    // The dialog's controls onto the native ones.
    void Push() {
        pushing_ = true;
        for (std::size_t i = 0; i < natives_.size(); ++i) {
            const Control& c = dialog_.controls[i];
            wxWindow* w = natives_[i];
            if (!w) continue;
            w->Enable(c.enabled);
            w->Show(c.visible);
            if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
                if (U(t->GetValue()) != c.text) t->ChangeValue(W(c.text));
            } else if (auto* b = dynamic_cast<wxCheckBox*>(w)) {
                b->SetValue(c.checked);
            } else if (auto* r = dynamic_cast<wxRadioButton*>(w)) {
                if (c.checked) r->SetValue(true);
            } else if (auto* list = dynamic_cast<wxChoice*>(w)) {
                wxArrayString items;
                for (const std::u16string& item : c.items)
                    items.Add(W(item));
                if (list->GetStrings() != items) list->Set(items);
                list->SetSelection(c.selection >= 0 && c.selection < static_cast<int>(c.items.size())
                                       ? c.selection
                                       : wxNOT_FOUND);
            } else if (auto* s = dynamic_cast<wxSlider*>(w)) {
                s->SetRange(c.minimum, std::max(c.maximum, c.minimum + 1));
                s->SetValue(c.position);
            } else if (auto* g = dynamic_cast<wxGauge*>(w)) {
                g->SetRange(std::max(c.maximum - c.minimum, 1));
                g->SetValue(std::clamp(c.position - c.minimum, 0, std::max(c.maximum - c.minimum, 1)));
            } else if (auto* l = dynamic_cast<wxStaticText*>(w)) {
                if (l->GetLabelText() != PlainLabel(c.text)) l->SetLabelText(PlainLabel(c.text));
            }
        }
        pushing_ = false;
    }

    // The native controls' state into the dialog's controls.
    void Pull() {
        for (std::size_t i = 0; i < natives_.size(); ++i) {
            Control& c = dialog_.controls[i];
            wxWindow* w = natives_[i];
            if (auto* t = dynamic_cast<wxTextCtrl*>(w))
                c.text = U(t->GetValue());
            else if (auto* b = dynamic_cast<wxCheckBox*>(w))
                c.checked = b->GetValue();
            else if (auto* r = dynamic_cast<wxRadioButton*>(w))
                c.checked = r->GetValue();
            else if (auto* list = dynamic_cast<wxChoice*>(w))
                c.selection = list->GetSelection();
            else if (auto* s = dynamic_cast<wxSlider*>(w))
                c.position = s->GetValue();
        }
    }

    void Command(int id, bool closing) {
        if (pushing_ || dialog_.Ended()) return;
        Pull();
        handler_.OnCommand(dialog_, id);
        Finish(closing);
    }

    // Ends the native dialog with the handler's code, or shows what the handler changed. Closing the window
    // cancels, as its close box does, when the handler keeps the dialog open.
    void Finish(bool closing) {
        if (closing && !dialog_.Ended()) dialog_.End(IDCANCEL);
        if (dialog_.Ended()) {
            if (IsModal()) EndModal(dialog_.EndCode());
            return;
        }
        Push();
    }

    Dialog& dialog_;
    DialogHandler& handler_;
    std::vector<wxWindow*> natives_;
    bool pushing_ = false;
    bool wantsIdle_ = true;
};

} // namespace

void DesktopBackend::RunModal(Dialog& dialog, DialogHandler& handler) {
    // Answers given beforehand (a test's) stand for the user's, as the headless backend takes them.
    if (!answers.empty() || !gKit) {
        HeadlessBackend::RunModal(dialog, handler);
        return;
    }
    if (handler.WorksWhileShown()) {
        RunWorkingDialog(dialog, handler);
        return;
    }
    handler.OnInit(dialog);
    if (!dialog.Ended()) {
        wxWindow* parent = wxGetActiveWindow();
        if (!parent) parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        TemplateBox box(parent, dialog, handler);
        box.ShowModal();
        if (!dialog.Ended()) dialog.End(IDCANCEL);
    }
    Record(dialog);
}

} // namespace compat::ui::desktop
