// Dialogs built from templates (compat/ui/Dialog.h) as real modal dialogs: each control becomes a native
// control at its pixel rectangle, a tab control's pages panels of their own; a click, a new row or a typed
// text hands the dialog handler the control's command after the native state has been read into the dialog's
// controls, and the handler's changes are shown again afterwards.
#include <algorithm>
#include <wx/artprov.h>
#include <wx/colordlg.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

#include <dlfcn.h>

#include <map>

#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {
namespace {

using Kind = res::ControlKind;

// Picks the art for an icon static; Make asks only when the icon code is not zero, so any other
// code it passes ends up as the information sign.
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

// Template dialogs use the template font's size (8 points) and controls without the theme's extra
// padding, so that each control fits the rectangle its template gives it in dialog units. The style is
// the toolkit's own style sheet, reached through the GTK library that wxWidgets has loaded, and applies
// only to windows carrying the class "template-dialog".
void CompactStyle(wxWindow* window) {
    using NewProvider = void* (*)();
    using Load = int (*)(void*, const char*, long, void**);
    using Screen = void* (*)();
    using AddForScreen = void (*)(void*, void*, unsigned);
    using StyleContext = void* (*)(void*);
    using AddClass = void (*)(void*, const char*);
    // The style sheet belongs to the whole screen, so the static runs this once for the process,
    // and later dialogs reuse the result instead of adding a second copy. A failure is remembered
    // as well: a function not found, no screen, or a sheet that does not load leaves dialogs with
    // the theme's own look.
    static const bool installed = [] {
        auto make = reinterpret_cast<NewProvider>(dlsym(RTLD_DEFAULT, "gtk_css_provider_new"));
        auto load = reinterpret_cast<Load>(dlsym(RTLD_DEFAULT, "gtk_css_provider_load_from_data"));
        auto screen = reinterpret_cast<Screen>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
        auto add =
            reinterpret_cast<AddForScreen>(dlsym(RTLD_DEFAULT, "gtk_style_context_add_provider_for_screen"));
        if (!make || !load || !screen || !add || !screen()) return false;
        static const char kCss[] =
            ".template-dialog button, .template-dialog entry, .template-dialog combobox button {"
            " min-height: 0; padding-top: 1px; padding-bottom: 1px; }"
            ".template-dialog spinbutton button, .template-dialog button.up, .template-dialog button.down {"
            " min-width: 0; padding: 0 2px; }"
            ".template-dialog scale { min-height: 0; padding-top: 0; padding-bottom: 0; }"
            ".template-dialog scale slider { min-height: 12px; min-width: 12px; margin: -4px; }";
        void* provider = make();
        if (!provider || !load(provider, kCss, -1, nullptr)) return false;
        add(screen(), provider, 800); // above the theme and the application's own settings
        return true;
    }();
    // Only the top window gets the class. The sheet's rules are descendant selectors, so they
    // reach the buttons, entries and sliders inside it without each control being marked.
    auto context = reinterpret_cast<StyleContext>(dlsym(RTLD_DEFAULT, "gtk_widget_get_style_context"));
    auto addClass = reinterpret_cast<AddClass>(dlsym(RTLD_DEFAULT, "gtk_style_context_add_class"));
    if (installed && context && addClass && window->GetHandle())
        addClass(context(window->GetHandle()), "template-dialog");
}

// A tab control drawn as the platform draws fixed-width tabs in rows: the tabs in rows of at most three
// above the page frame, the chosen tab joined to the frame.
class TabStrip : public wxWindow {
public:
    TabStrip(wxWindow* parent, const wxPoint& at, const wxSize& size, std::function<void(int)> choose)
        : wxWindow(parent, wxID_ANY, at, size), choose_(std::move(choose)) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
        // A click changes nothing in the strip itself. The callback from Make stores the selection
        // in the dialog's control and runs the command, and the Push that follows brings the new
        // choice back through Set.
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            for (std::size_t i = 0; i < tabs_.size(); ++i)
                if (TabRect(i).Contains(e.GetPosition())) {
                    choose_(static_cast<int>(i));
                    // Leaves at once because the callback may have come back through Set and
                    // replaced tabs_, the list this loop walks.
                    return;
                }
        });
    }
    void Set(const std::vector<std::u16string>& tabs, int chosen) {
        std::vector<wxString> texts;
        for (const std::u16string& t : tabs)
            texts.push_back(PlainLabel(t));
        // Push calls this after every command and idle step, so an unchanged strip must return
        // here or it would be repainted each time.
        if (texts == tabs_ && chosen == chosen_) return;
        tabs_ = std::move(texts);
        chosen_ = chosen;
        Refresh();
    }
    static constexpr int kHeaderHeight = 40; // two rows of tabs, within the page's top margin of 42

    // Up to four tabs share one row; more are laid three to a row, and the rows divide the
    // header's height. With 5 tabs in a client width of 304 there are 2 rows, each tab is 100 wide
    // and 20 high, and tab 4 falls in row 1, column 1, at (102, 20). Painting and hit testing both
    // use this. The lower bounds of 1 keep an empty strip from dividing by zero.
    wxRect TabRect(std::size_t i) const {
        const int perRow = tabs_.size() > 4 ? 3 : std::max<int>(1, static_cast<int>(tabs_.size()));
        const int rows = (static_cast<int>(tabs_.size()) + perRow - 1) / perRow;
        const int width = (GetClientSize().x - 4) / perRow, height = kHeaderHeight / std::max(rows, 1);
        const int row = static_cast<int>(i) / perRow, column = static_cast<int>(i) % perRow;
        return {2 + column * width, row * height, width, height};
    }

private:
    void Paint() {
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        const wxColour shade = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
        dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
        dc.Clear();
        dc.SetPen(wxPen(shade));
        dc.SetBrush(wxBrush(face));
        dc.DrawRectangle(0, kHeaderHeight, size.x, size.y - kHeaderHeight);
        dc.SetFont(GetFont());
        for (std::size_t i = 0; i < tabs_.size(); ++i) {
            const wxRect r = TabRect(i);
            const bool chosen = static_cast<int>(i) == chosen_;
            dc.SetBrush(wxBrush(chosen ? face : face.ChangeLightness(90)));
            // The extra 2 pixels of height carry a tab past its cell, so that in a single row the
            // tabs overlap the frame's top edge at kHeaderHeight. Tabs not chosen start 2 pixels
            // lower, which makes the chosen one stand out.
            dc.DrawRoundedRectangle(r.x, r.y + (chosen ? 0 : 2), r.width - 1, r.height + 2, 3);
            if (chosen) { // joined to the page: no line below the chosen tab
                dc.SetPen(wxPen(face, 2));
                dc.DrawLine(r.x + 1, r.y + r.height + 1, r.x + r.width - 2, r.y + r.height + 1);
                // The outline pen has to come back here, since the next tab's rounded rectangle is
                // drawn with whatever pen is selected.
                dc.SetPen(wxPen(shade));
            }
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
            dc.DrawLabel(tabs_[i], r, wxALIGN_CENTRE);
        }
    }

    std::function<void(int)> choose_;
    std::vector<wxString> tabs_;
    int chosen_ = -1;
};

// The arrows beside an edit, drawn in the template's own small rectangle (the theme's spin button is
// taller than the rows of a template): a press on the upper half is delta -1, on the lower half 1.
class Arrows : public wxWindow {
public:
    Arrows(wxWindow* parent, const wxPoint& at, const wxSize& size, std::function<void(int)> press)
        : wxWindow(parent, wxID_ANY, at, size), press_(std::move(press)) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            const wxSize s = GetClientSize();
            dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
            dc.Clear();
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(0, 0, s.x, s.y / 2);
            dc.DrawRectangle(0, s.y / 2, s.x, s.y - s.y / 2);
            const wxColour ink =
                wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT);
            dc.SetPen(wxPen(ink));
            dc.SetBrush(wxBrush(ink));
            // q is half the width of an arrow's base and never falls below 2, so that the arrows
            // stay visible in tiny rectangles. In a 16 by 20 window cx is 8 and q is 2: the upper
            // arrow spans x 6 to 10 with its base at y 6 and tip at y 4, the lower one has its
            // base at y 14 and tip at y 16.
            const int cx = s.x / 2, q = std::max(2, std::min(s.x, s.y / 2) / 4);
            const wxPoint up[] = {
                {cx - q, s.y / 4 + q / 2}, {cx + q, s.y / 4 + q / 2}, {cx, s.y / 4 - q / 2}};
            const wxPoint down[] = {
                {cx - q, 3 * s.y / 4 - q / 2}, {cx + q, 3 * s.y / 4 - q / 2}, {cx, 3 * s.y / 4 + q / 2}};
            dc.DrawPolygon(3, up);
            dc.DrawPolygon(3, down);
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            // The split at half the height is the same one the two boxes are drawn with, so a
            // press matches the half the user sees. No value is kept here; only the direction is
            // passed on.
            if (IsEnabled()) press_(e.GetY() < GetClientSize().y / 2 ? -1 : 1);
        });
    }

private:
    std::function<void(int)> press_;
};

// An owner-drawn static: the picture its owner made for it, else its text centred on the window colour
// (grey text while disabled); a left click reports the point.
class DrawnStatic : public wxWindow {
public:
    DrawnStatic(wxWindow* parent, const wxPoint& at, const wxSize& size, std::function<void(Point)> click)
        : wxWindow(parent, wxID_ANY, at, size), click_(std::move(click)) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { click_({e.GetX(), e.GetY()}); });
    }
    void Set(const Control& c) {
        // Push hands over the control after every handler call, so the bitmap is rebuilt only when
        // the picture, its width or the text differs from what was last taken.
        if (c.picture == picture_ && c.pictureWidth == width_ && c.text == text_) return;
        picture_ = c.picture;
        width_ = c.pictureWidth;
        text_ = c.text;
        // Dropping the old bitmap first matters when a picture is taken away: Paint then finds
        // none and falls back to the text.
        bitmap_ = wxBitmap();
        if (width_ > 0 && !picture_.empty()) {
            // The height is not stored with the picture but follows from its length: 12 values at
            // a width of 4 make 3 rows. Values left over after the last full row are not drawn.
            const int h = static_cast<int>(picture_.size() / static_cast<std::size_t>(width_));
            wxImage image(width_, h);
            unsigned char* rgb = image.GetData();
            for (std::size_t i = 0; i < static_cast<std::size_t>(width_) * h; ++i) {
                // Picture values hold red in bits 16 to 23 and blue in the lowest byte, so
                // 0xFF8000 becomes 255, 128, 0. This is the reverse of the colour button's value,
                // which has red lowest.
                rgb[3 * i] = (picture_[i] >> 16) & 0xFF;
                rgb[3 * i + 1] = (picture_[i] >> 8) & 0xFF;
                rgb[3 * i + 2] = picture_[i] & 0xFF;
            }
            bitmap_ = wxBitmap(image);
        }
        Refresh();
    }
    // The text's colour depends on the enabled state, so a real change needs a repaint; Push calls
    // this each time, mostly without a change.
    bool Enable(bool on = true) override {
        const bool changed = wxWindow::Enable(on);
        if (changed) Refresh();
        return changed;
    }

private:
    void Paint() {
        wxPaintDC dc(this);
        if (bitmap_.IsOk()) {
            dc.DrawBitmap(bitmap_, 0, 0);
            return;
        }
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
        dc.Clear();
        dc.SetFont(GetFont());
        dc.SetTextForeground(
            wxSystemSettings::GetColour(IsThisEnabled() ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_GRAYTEXT));
        dc.DrawLabel(PlainLabel(text_), wxRect(GetClientSize()), wxALIGN_CENTRE);
    }

    std::function<void(Point)> click_;
    std::vector<std::uint32_t> picture_;
    // Starts at -1 so that the first Set does not match a control of width 0 with no picture and
    // no text.
    int width_ = -1;
    std::u16string text_;
    wxBitmap bitmap_;
};

// Draws the colour as a framed bitmap that leaves room for the button's border: a 50 by 20 button
// gets a 36 by 10 swatch, and neither side goes below 4. The colour has red in its lowest byte.
wxBitmap Swatch(std::uint32_t colour, const wxSize& size) {
    wxBitmap bitmap(std::max(size.x - 14, 4), std::max(size.y - 10, 4));
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, bitmap.GetWidth(), bitmap.GetHeight());
    // The bitmap must be released from the drawing context before it is handed to a button.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Shows a Dialog as native controls and keeps the two in step. An event runs one cycle: Pull reads
// the native state into the dialog's controls, the handler works on those, and Finish either ends
// the box or calls Push to show the changes. The dialog and the handler are held by reference and
// must outlive the box. Native controls are tied to the dialog's by page and index, so a handler
// may change a control's values but must not remove or reorder controls while the box is up.
class TemplateBox : public wxDialog {
public:
    TemplateBox(wxWindow* parent, Dialog& dialog, DialogHandler& handler)
        : wxDialog(parent, wxID_ANY, W(dialog.caption), wxDefaultPosition, wxDefaultSize,
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
          dialog_(dialog), handler_(handler) {
        CompactStyle(this);
        wxFont font = GetFont();
        font.SetPointSize(8);
        // Set before any control is made, because children take over their parent's font when they
        // are created.
        SetFont(font);
        SetClientSize(std::max(dialog.rect.Width(), 40), std::max(dialog.rect.Height(), 20));
        for (std::size_t i = 0; i < dialog.controls.size(); ++i)
            Make(this, -1, i);
        // Make sets only part of each control's state; this first Push fills in list rows, check
        // marks, visibility, enabling and the chosen page.
        Push();
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { Command(-1, IDCANCEL, true); }, wxID_CANCEL);
        // The event is neither skipped nor left to the default handling: the handler hears
        // IDCANCEL first and may end the dialog with a code of its own, and otherwise Finish ends
        // it with IDCANCEL.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Command(-1, IDCANCEL, true); });
        // Gives the handler work to do between events. wantsIdle_ starts true, so OnIdle is asked
        // at least once if the box goes idle before ending; once it answers false, it is not asked
        // again for this box. RequestMore keeps the calls coming without the user having to move
        // the mouse.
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
    struct Native {
        int page; // -1 for the dialog's own controls
        std::size_t index;
        wxWindow* window;
    };
    Dialog& Owner(int page) { return page < 0 ? dialog_ : *dialog_.pages[static_cast<std::size_t>(page)]; }
    Control& Of(const Native& n) { return Owner(n.page).controls[n.index]; }

    // Creates the native control for control i of the given page, or of the dialog itself when
    // page is -1, and enters it in natives_. The callbacks capture page, index or id rather than a
    // reference to the control, and look it up when they fire. Where a callback stores a value of
    // its own, it calls Pull first and then Command with pull off, so that the native state is
    // read just once.
    void Make(wxWindow* parent, int page, std::size_t i) {
        Dialog& owner = Owner(page);
        Control& c = owner.controls[i];
        const wxPoint at = Pos(c.rect);
        const wxSize size = Sz(c.rect);
        const int id = c.id;
        wxWindow* w = nullptr;
        switch (c.kind) {
        case Kind::Static:
            if (c.ownerDrawn) {
                w = new DrawnStatic(parent, at, size, [this, page, i](Point point) {
                    Pull();
                    Owner(page).controls[i].clicked = point;
                    Command(page, Owner(page).controls[i].id, false, false);
                });
            } else if (c.pictureWidth > 0 && !c.picture.empty()) {
                // This bitmap is made once: Push does nothing to a wxStaticBitmap beyond enabling
                // and showing it, so a picture that changes while the box is up needs an
                // owner-drawn static.
                const int pw = c.pictureWidth,
                          ph = static_cast<int>(c.picture.size() / static_cast<std::size_t>(pw));
                wxImage image(pw, ph);
                for (int y = 0; y < ph; ++y)
                    for (int x = 0; x < pw; ++x) {
                        const std::uint32_t p = c.picture[static_cast<std::size_t>(y) * pw + x];
                        image.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
                    }
                w = new wxStaticBitmap(parent, wxID_ANY, wxBitmap(image), at, size);
            } else if (c.icon != 0) {
                // The theme's message-box icon is drawn at the size of its slot, so that it stays clear of
                // the text beside it.
                wxBitmap art = wxArtProvider::GetBitmap(IconArt(c.icon), wxART_MESSAGE_BOX);
                // The icon is square, so the slot's shorter side decides: a 32 by 40 slot gives
                // 32. A slot without area skips the scaling, which needs a positive size.
                const int side = std::min(size.x, size.y);
                if (side > 0 && art.IsOk() && art.GetHeight() != side)
                    art = wxBitmap(art.ConvertToImage().Scale(side, side, wxIMAGE_QUALITY_HIGH));
                w = new wxStaticBitmap(parent, wxID_ANY, art, at);
            } else
                w = new wxStaticText(parent, wxID_ANY, PlainLabel(c.text), at, size,
                                     wxST_NO_AUTORESIZE | (c.centred ? wxALIGN_CENTRE_HORIZONTAL : 0));
            break;
        case Kind::GroupBox:
            w = new wxStaticBox(parent, wxID_ANY, PlainLabel(c.text), at, size);
            break;
        case Kind::Button:
        case Kind::DefButton: {
            // The text goes in with its "&" marks, since a button uses them for its mnemonic;
            // statics and group boxes have theirs removed.
            auto* b = new wxButton(parent, wxID_ANY, W(c.text), at, size);
            if (c.kind == Kind::DefButton) b->SetDefault();
            b->Bind(wxEVT_BUTTON, [this, page, id](wxCommandEvent&) { Command(page, id, false); });
            w = b;
            break;
        }
        case Kind::ColourButton: {
            auto* b = new wxButton(parent, wxID_ANY, wxEmptyString, at, size);
            b->Bind(wxEVT_BUTTON, [this, page, i, b](wxCommandEvent&) {
                Control& colour = Owner(page).controls[i];
                wxColourData data;
                data.SetChooseFull(true);
                const auto rgb = static_cast<std::uint32_t>(colour.position);
                data.SetColour(wxColour(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
                wxColourDialog chooser(this, &data);
                if (chooser.ShowModal() != wxID_OK) return;
                const wxColour chosen = chooser.GetColourData().GetColour();
                Pull();
                // Packed with red lowest, as the chooser was filled above: red 255, green 128,
                // blue 0 gives 255 + 128 * 256 = 33023.
                colour.position =
                    static_cast<int>(chosen.Red() | (chosen.Green() << 8) | (chosen.Blue() << 16));
                // No packed colour is -1, so the next Push redraws the swatch even when the same
                // colour was chosen again.
                shownColours_[b] = -1;
                Command(page, colour.id, false, false);
            });
            w = b;
            break;
        }
        case Kind::CheckBox: {
            auto* b = new wxCheckBox(parent, wxID_ANY, W(c.text), at, size);
            b->Bind(wxEVT_CHECKBOX, [this, page, id](wxCommandEvent&) { Command(page, id, false); });
            w = b;
            break;
        }
        case Kind::Radio: {
            // A group runs from the first radio button after the dialog's start or after a group box.
            bool first = true;
            // Walks back from the control before this one and stops at a group box. For group box,
            // radio, radio, group box, radio, the controls at 1 and 4 count as first and the one
            // at 2 does not. The index is lowered before it is used, so a radio button at 0 looks
            // at nothing and is first.
            for (std::size_t j = i; j-- > 0 && owner.controls[j].kind != Kind::GroupBox;)
                if (owner.controls[j].kind == Kind::Radio) first = false;
            // wxRB_GROUP opens a new group, and the radio buttons made after it join in order of
            // creation; this is why controls must be made in template order.
            auto* b = new wxRadioButton(parent, wxID_ANY, W(c.text), at, size, first ? wxRB_GROUP : 0);
            b->Bind(wxEVT_RADIOBUTTON, [this, page, id](wxCommandEvent&) { Command(page, id, false); });
            w = b;
            break;
        }
        case Kind::Edit: {
            auto* t = new wxTextCtrl(parent, wxID_ANY, W(c.text), at, size);
            t->Bind(wxEVT_TEXT, [this, page, id](wxCommandEvent&) { Command(page, id, false); });
            w = t;
            break;
        }
        case Kind::ComboBox: {
            // The template's height is the dropped list's; the closed box takes its natural height.
            auto* list = new wxChoice(parent, wxID_ANY, at, wxSize(size.x, -1));
            // The list is still empty here; its rows and selection come from Push.
            list->Bind(wxEVT_CHOICE, [this, page, id](wxCommandEvent&) { Command(page, id, false); });
            w = list;
            break;
        }
        case Kind::TrackBar: {
            // The range is kept at least 1 wide, as a slider needs its maximum above its minimum.
            auto* s = new wxSlider(parent, wxID_ANY, c.position, c.minimum,
                                   std::max(c.maximum, c.minimum + 1), at, size);
            // Moves while the thumb is held reach the handler as they happen, the let-go as a command.
            s->Bind(wxEVT_SCROLL_THUMBTRACK, [this, page, id](wxScrollEvent&) { Track(page, id); });
            s->Bind(wxEVT_SCROLL_THUMBRELEASE,
                    [this, page, id](wxScrollEvent&) { Command(page, id, false); });
            // This also covers moves made without dragging the thumb, such as by keyboard, which
            // have no release.
            s->Bind(wxEVT_SCROLL_CHANGED, [this, page, id](wxScrollEvent&) { Command(page, id, false); });
            w = s;
            break;
        }
        case Kind::Progress:
            w = new wxGauge(parent, wxID_ANY, std::max(c.maximum - c.minimum, 1), at, size);
            break;
        case Kind::UpDown: {
            // Each press reaches the page as its delta; the page keeps the value.
            w = new Arrows(parent, at, size, [this, page, i](int delta) {
                Pull();
                Owner(page).controls[i].position = delta;
                Command(page, Owner(page).controls[i].id, false, false);
            });
            break;
        }
        case Kind::Tabs: {
            // The tab control has to be one of the dialog's own controls: this callback looks it
            // up in dialog_.controls, and one placed on a page would make all the pages again from
            // within a page.
            auto* strip = new TabStrip(parent, at, size, [this, i](int tab) {
                Pull();
                dialog_.controls[i].selection = tab;
                Command(-1, dialog_.controls[i].id, false, false);
            });
            strips_.push_back({strip, i});
            const Rect pageRect = Dialog::PageRect(c.rect);
            // Panels are added in page order, so an index into panels_ is also the page number,
            // which Push compares with the tab's selection. Each page's controls are children of
            // its panel, and their rectangles count from the panel's corner.
            for (std::size_t p = 0; p < dialog_.pages.size(); ++p) {
                auto* panel = new wxPanel(parent, wxID_ANY, Pos(pageRect), Sz(pageRect));
                panel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
                panels_.push_back(panel);
                for (std::size_t k = 0; k < dialog_.pages[p]->controls.size(); ++k)
                    Make(panel, static_cast<int>(p), k);
            }
            w = strip;
            break;
        }
        }
        // The theme's check boxes and radio buttons cannot be made smaller than their mark and text need.
        if (w && (c.kind == Kind::CheckBox || c.kind == Kind::Radio)) {
            // Grows the control where needed and never shrinks it below its template width: a 60
            // by 10 rectangle with a best size of 72 by 17 becomes 72 by 17.
            const wxSize best = w->GetBestSize();
            w->SetSize(std::max(size.x, best.x), std::max(w->GetSize().y, best.y));
        }
        if (w) natives_.push_back({page, i, w});
    }

    // The dialog's controls onto the native ones.
    void Push() {
        // Some native setters send the same events as a user would. While this is set, Command and
        // Track return at once, so showing the handler's changes does not call the handler again.
        pushing_ = true;
        for (const Native& n : natives_) {
            const Control& c = Of(n);
            wxWindow* w = n.window;
            w->Enable(c.enabled);
            w->Show(c.visible);
            if (c.kind == Kind::ColourButton) {
                auto* b = static_cast<wxButton*>(w);
                // Redraws a swatch only when the colour differs from the one last drawn on this
                // button.
                if (auto shown = shownColours_.find(b);
                    shown == shownColours_.end() || shown->second != c.position) {
                    b->SetBitmap(Swatch(static_cast<std::uint32_t>(c.position), b->GetSize()));
                    shownColours_[b] = c.position;
                }
            } else if (c.kind == Kind::Tabs) {
                static_cast<TabStrip*>(w)->Set(c.items, c.selection);
            } else if (auto* drawn = dynamic_cast<DrawnStatic*>(w)) {
                drawn->Set(c);
            } else if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
                // Text is written only when it differs, since rewriting it would disturb the caret
                // while the user types, and ChangeValue is used because, unlike SetValue, it sends
                // no text event.
                if (U(t->GetValue()) != c.text) t->ChangeValue(W(c.text));
            } else if (auto* b = dynamic_cast<wxCheckBox*>(w)) {
                b->SetValue(c.checked);
            } else if (auto* r = dynamic_cast<wxRadioButton*>(w)) {
                // A radio button is only ever switched on here; the toolkit switches off the
                // others in its group.
                if (c.checked) r->SetValue(true);
            } else if (auto* list = dynamic_cast<wxChoice*>(w)) {
                wxArrayString items;
                for (const std::u16string& item : c.items)
                    items.Add(W(item));
                // Replacing the rows loses the selection, so they are replaced only when they
                // differ and the selection is set afterwards. A selection outside the rows shows
                // as none.
                if (list->GetStrings() != items) list->Set(items);
                list->SetSelection(c.selection >= 0 && c.selection < static_cast<int>(c.items.size())
                                       ? c.selection
                                       : wxNOT_FOUND);
            } else if (auto* s = dynamic_cast<wxSlider*>(w)) {
                // The range goes first, so that the new position is not limited by the old range.
                s->SetRange(c.minimum, std::max(c.maximum, c.minimum + 1));
                s->SetValue(c.position);
            } else if (auto* g = dynamic_cast<wxGauge*>(w)) {
                g->SetRange(std::max(c.maximum - c.minimum, 1));
                // A gauge counts from 0, so the minimum is subtracted: minimum 20, maximum 70 and
                // position 45 give a range of 50 and a value of 25. Positions outside the range
                // are drawn as empty or full.
                g->SetValue(std::clamp(c.position - c.minimum, 0, std::max(c.maximum - c.minimum, 1)));
            } else if (auto* l = dynamic_cast<wxStaticText*>(w)) {
                // Both sides are compared without mnemonic marks. SetLabelText shows each "&"
                // literally, so "A&&B", reduced to "A&B", still appears as "A&B".
                if (l->GetLabelText() != PlainLabel(c.text)) l->SetLabelText(PlainLabel(c.text));
            }
        }
        // Only the page of the chosen tab shows.
        for (const auto& [strip, index] : strips_) {
            const int chosen = dialog_.controls[index].selection;
            // A selection that matches no page, such as -1, hides all the panels.
            for (std::size_t p = 0; p < panels_.size(); ++p)
                panels_[p]->Show(static_cast<int>(p) == chosen);
        }
        pushing_ = false;
    }

    // The native controls' state into the dialog's controls.
    void Pull() {
        for (const Native& n : natives_) {
            Control& c = Of(n);
            wxWindow* w = n.window;
            // A colour button and a tab strip hold no value to read back: the dialog's own control
            // has the current one, written by their callbacks.
            if (c.kind == Kind::ColourButton || c.kind == Kind::Tabs) continue;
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

    void Command(int page, int id, bool closing, bool pull = true) {
        // Besides events caused by Push, this drops those still arriving after the handler has
        // ended the dialog, so it is not called for a finished one.
        if (pushing_ || dialog_.Ended()) return;
        if (pull) Pull();
        if (page < 0)
            handler_.OnCommand(dialog_, id);
        else
            handler_.OnPageCommand(dialog_, page, id);
        Finish(closing);
    }

    // The same cycle as Command for a thumb still being dragged. OnTrack serves both cases and
    // gets page -1 for the dialog's own controls.
    void Track(int page, int id) {
        if (pushing_ || dialog_.Ended()) return;
        Pull();
        handler_.OnTrack(dialog_, page, id);
        Finish(false);
    }

    // Ends the native dialog with the handler's code, or shows what the handler changed. Closing the window
    // cancels, as its close box does, when the handler keeps the dialog open.
    void Finish(bool closing) {
        // A code the handler has already set is kept; IDCANCEL is used only when it left the
        // dialog open.
        if (closing && !dialog_.Ended()) dialog_.End(IDCANCEL);
        if (dialog_.Ended()) {
            // EndModal is valid only while ShowModal is running. Either way Push is skipped, as
            // nothing more is to be shown.
            if (IsModal()) EndModal(dialog_.EndCode());
            return;
        }
        Push();
    }

    Dialog& dialog_;
    DialogHandler& handler_;
    std::vector<Native> natives_;
    std::vector<std::pair<TabStrip*, std::size_t>> strips_;
    std::vector<wxPanel*> panels_;
    // The colour last drawn on each button, or -1 when it must be drawn again.
    std::map<wxButton*, int> shownColours_;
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
    // A handler that works while its dialog is shown is passed on whole, before OnInit is called
    // here and without the Record below.
    if (handler.WorksWhileShown()) {
        RunWorkingDialog(dialog, handler);
        return;
    }
    // Runs before the box exists, since Make reads the controls and pages just once: whatever the
    // handler fills in or adds has to be there by then. A handler that ends the dialog here shows
    // no window at all.
    handler.OnInit(dialog);
    if (!dialog.Ended()) {
        wxWindow* parent = wxGetActiveWindow();
        if (!parent) parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        TemplateBox box(parent, dialog, handler);
        box.ShowModal();
        // Makes sure the dialog has an end code by the time it is recorded, even if the modal loop
        // stopped without the handler giving one.
        if (!dialog.Ended()) dialog.End(IDCANCEL);
    }
    Record(dialog);
}

} // namespace compat::ui::desktop
