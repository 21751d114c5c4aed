// The drop-down frames of popup items as borderless wx dialogs: the caption and value strips drawn as
// sunken frames with their texts, a trackbar between them. The frame runs until the thumb is let go (and
// the caller commits) or until the user dismisses it with Escape or a click elsewhere.
#include <wx/slider.h>

#include "compat/ui/DropDown.h"
#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {

namespace {

// Dark top and left edges with light bottom and right ones make the strip look pressed in. Right
// and bottom are exclusive: for a rectangle from 0,0 to 10,5 the light lines lie at y = 4 and x =
// 9.
void SunkenFrame(wxDC& dc, const Rect& r) {
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(r.left, r.top, r.right - 1, r.top);
    dc.DrawLine(r.left, r.top, r.left, r.bottom - 1);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(r.left, r.bottom - 1, r.right, r.bottom - 1);
    dc.DrawLine(r.right - 1, r.top, r.right - 1, r.bottom);
}

class WxDropDowns : public DropDownHost {
public:
    int MenuTextHeight() override {
        wxScreenDC dc;
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        return dc.GetCharHeight();
    }

    void Run(TrackDropDown& d, Point screen) override {
        const wxRect area = wxGetClientDisplayRect();
        // Keeps the whole frame on the display: with an area from 0 to 1919 and a width of 200, a
        // point at 1800 moves to 1719. The inner maximum matters when the frame is wider than the
        // area, since std::clamp needs its upper bound not to be below the lower one.
        const int x = std::clamp(screen.x, area.x, std::max(area.x, area.GetRight() - d.size.width));
        const int y = std::clamp(screen.y, area.y, std::max(area.y, area.GetBottom() - d.size.height));
        // The frame and the lambdas below live on this stack frame and capture by reference, which
        // holds because ShowModal returns only after the frame has ended.
        wxDialog frame(wxTheApp->GetTopWindow(), wxID_ANY, wxEmptyString, wxPoint(x, y), wxDefaultSize,
                       wxBORDER_SIMPLE | wxSTAY_ON_TOP);
        frame.SetClientSize(d.size.width, d.size.height);
        frame.SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        frame.Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
            wxPaintDC dc(&frame);
            dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
            if (d.caption.Width() > 0) {
                SunkenFrame(dc, d.caption);
                dc.DrawLabel(W(d.captionText), WxRect(d.caption).Deflate(1), wxALIGN_CENTRE);
            }
            if (d.value.Width() > 0) {
                SunkenFrame(dc, d.value);
                const wxRect inner = WxRect(d.value).Deflate(1);
                if (!d.minimumText.empty())
                    dc.DrawLabel(W(d.minimumText), inner, wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
                if (!d.maximumText.empty())
                    dc.DrawLabel(W(d.maximumText), inner, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL);
                if (!d.valueText.empty()) dc.DrawLabel(W(d.valueText), inner, wxALIGN_CENTRE);
            }
        });
        auto* slider =
            new wxSlider(&frame, 1, d.position, d.minimum, d.maximum, wxPoint(d.track.left, d.track.top),
                         wxSize(d.track.Width(), d.track.Height()), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
        slider->SetTickFreq(d.tickFrequency);
        bool held = false, ended = false;
        // The first code wins. Closing can itself deactivate the frame and call this again, and
        // EndModal must not run twice for one dialog.
        auto end = [&](int code) {
            if (ended) return;
            ended = true;
            frame.EndModal(code);
        };
        // A held key repeats its key-down event, so the flag makes one press a single Hold however
        // many events arrive.
        auto hold = [&] {
            if (held) return;
            held = true;
            d.Hold();
        };
        auto letGo = [&] {
            if (!held) return;
            held = false;
            d.LetGo();
            // LetGo decides whether the frame is finished: unless it leaves d.closed set, the
            // frame stays open for another move.
            if (d.closed) end(wxID_OK);
        };
        // The value is passed on before the repaint is requested, and only the value strip is
        // redrawn because the caption does not change with the thumb.
        auto follow = [&] {
            d.MoveThumb(slider->GetValue());
            frame.RefreshRect(WxRect(d.value));
        };
        slider->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& e) {
            hold();
            // Skipping passes the press on to the slider itself, which would otherwise not start
            // its drag.
            e.Skip();
        });
        slider->Bind(wxEVT_SLIDER, [&](wxCommandEvent&) { follow(); });
        slider->Bind(wxEVT_SCROLL_THUMBRELEASE, [&](wxScrollEvent&) {
            // letGo does nothing unless held, so a release that arrives without a noticed press
            // takes hold first and still runs Hold, MoveThumb and LetGo in that order.
            hold();
            follow();
            letGo();
        });
        slider->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& e) {
            e.Skip();
            follow();
            letGo();
        });
        slider->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) {
            // Escape leaves before hold, so it does not begin a move of its own. Other keys are
            // held here and let go in the key-up handler, after the slider has moved.
            if (e.GetKeyCode() == WXK_ESCAPE) return end(wxID_CANCEL);
            hold();
            e.Skip();
        });
        slider->Bind(wxEVT_KEY_UP, [&](wxKeyEvent& e) {
            e.Skip();
            follow();
            letGo();
        });
        // The wheel moves nothing.
        slider->Bind(wxEVT_MOUSEWHEEL, [](wxMouseEvent&) {});
        frame.Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent&) { end(wxID_CANCEL); });
        frame.Bind(wxEVT_ACTIVATE, [&](wxActivateEvent& e) {
            // A click in another window shows up here as the loss of activation.
            if (!e.GetActive()) end(wxID_CANCEL);
        });
        slider->SetFocus();
        // At the point, not centred over the owner as a modal dialog is when it shows.
        frame.CallAfter([&frame, x, y] { frame.Move(x, y); });
        // The returned code is not read; the outcome reaches the caller through d, which the
        // handlers have updated.
        frame.ShowModal();
    }
};

WxDropDowns gDropDowns;

} // namespace

// The host is a static object without state, so it can be installed again after a stop and nothing
// needs freeing.
void InstallDropDowns(bool on) {
    SetDropDownHost(on ? &gDropDowns : nullptr);
}

} // namespace compat::ui::desktop
