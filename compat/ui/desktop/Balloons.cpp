// Balloon tips as shaped popup windows that take no focus, painted from the caller's layout; and the input
// hooks fed from the program's real mouse and key events.
#include <wx/artprov.h>
#include <wx/eventfilter.h>
#include <wx/popupwin.h>

#include <map>

#include "compat/ui/Balloon.h"
#include "compat/ui/Input.h"
#include "compat/ui/InputHooks.h"
#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {

namespace {

wxColour Colour(std::uint32_t bgr) {
    return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// MeasureText and BalloonWindow::OnPaint both take their font from here, so the sizes reported to
// the caller match the text that is painted.
wxFont TipFont(bool bold) {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (bold) font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

// The text broken into lines at word breaks (and at its own line breaks) within the width; 0: one line.
std::vector<wxString> Wrap(wxDC& dc, const wxString& text, int width) {
    std::vector<wxString> lines;
    // The escape character 0 switches off wxSplit's escaping, so a backslash in the text stays as
    // it is.
    for (const wxString& paragraph : wxSplit(text, '\n', 0)) {
        if (width <= 0) {
            lines.push_back(paragraph);
            continue;
        }
        wxString line;
        for (const wxString& word : wxSplit(paragraph, ' ', 0)) {
            const wxString candidate = line.empty() ? word : line + " " + word;
            // A word is never split: one wider than the width still gets a line of its own and
            // overflows it. The test for an empty line also keeps such a word from leaving a blank
            // line above it.
            if (!line.empty() && dc.GetTextExtent(candidate).GetWidth() > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        // Pushed even when empty, so a blank paragraph between two others keeps its line height.
        lines.push_back(line);
    }
    return lines;
}

// One popup for one balloon, drawn from its own copy of the last picture. The body and tail are in
// window coordinates; the icon, title, content and close box are relative to the picture's client
// rectangle and must be shifted by its corner.
class BalloonWindow : public wxPopupWindow {
public:
    explicit BalloonWindow(const BalloonPicture& picture)
        : wxPopupWindow(wxTheApp->GetTopWindow(), wxBORDER_NONE | wxFRAME_SHAPED) {
        // With this style the system does not erase the window before painting, so OnPaint must
        // fill the whole background itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &BalloonWindow::OnPaint, this);
        for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION})
            Bind(type, &BalloonWindow::OnMouse, this);
        Take(picture);
    }
    // Serves both the first picture and later updates: it stores the copy, moves and sizes the
    // window, cuts its shape and asks for a repaint.
    void Take(const BalloonPicture& picture) {
        picture_ = picture;
        const Rect& r = picture.rect;
        SetSize(r.left, r.top, r.Width(), r.Height());
        wxBitmap mask(r.Width(), r.Height());
        {
            // The inner block ends the memory DC's life before the bitmap is read below; a bitmap
            // still selected into a DC must not be used elsewhere.
            wxMemoryDC dc(mask);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.SetPen(*wxWHITE_PEN);
            const Rect& b = picture.body;
            // The radius 12 must equal the one in OnPaint, or the painted frame and the window's
            // edge would part at the corners.
            dc.DrawRoundedRectangle(b.left, b.top, b.Width(), b.Height(), 12);
            const std::vector<wxPoint> tail = ToPoints(picture.tail);
            dc.DrawPolygon(static_cast<int>(tail.size()), tail.data());
        }
        // Black pixels fall outside the region, so the window consists of the white body and tail
        // only.
        SetShape(wxRegion(mask, *wxBLACK));
        Refresh();
    }

private:
    static std::vector<wxPoint> ToPoints(const std::array<Point, 3>& tail) {
        return {{tail[0].x, tail[0].y}, {tail[1].x, tail[1].y}, {tail[2].x, tail[2].y}};
    }
    void OnPaint(wxPaintEvent&) {
        wxPaintDC dc(this);
        const wxColour bg = Colour(picture_.background), fg = Colour(picture_.foreground);
        dc.SetBackground(wxBrush(bg));
        dc.Clear();
        // The outline: the body's rounded frame, the tail over it in the background colour, its two sides.
        const Rect& b = picture_.body;
        dc.SetPen(wxPen(fg));
        dc.SetBrush(wxBrush(bg));
        dc.DrawRoundedRectangle(b.left, b.top, b.Width(), b.Height(), 12);
        const std::vector<wxPoint> tail = ToPoints(picture_.tail);
        // Filling the tail without a pen wipes out the stretch of frame it covers, which opens the
        // body into the tail. Then just the two sides that meet at tail[1] are drawn; the base
        // from tail[2] to tail[0] stays open.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawPolygon(3, tail.data());
        dc.SetPen(wxPen(fg));
        dc.DrawLine(tail[0], tail[1]);
        dc.DrawLine(tail[1], tail[2]);
        // The client area.
        const wxPoint origin(picture_.client.left, picture_.client.top);
        auto at = [&](const Rect& r) {
            return wxRect(r.left + origin.x, r.top + origin.y, r.Width(), r.Height());
        };
        dc.SetTextForeground(fg);
        // A width of zero means the balloon has no such part; the same test guards the close box,
        // the title and the content.
        if (picture_.icon.Width() > 0) {
            const wxRect r = at(picture_.icon);
            dc.DrawBitmap(wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX, r.GetSize()),
                          r.GetPosition(), true);
        }
        if (picture_.closeBox.Width() > 0) {
            const wxRect r = at(picture_.closeBox).Deflate(3);
            if (picture_.closeBoxHot) dc.DrawRectangle(r);
            // A pushed box shifts its cross by one pixel right and down. A wx line leaves out its
            // end point, hence the uneven offsets: for an 18-pixel box at 0, r runs from 3 to 14,
            // and both strokes cover columns 6 to 11.
            const int push = picture_.closeBoxPushed ? 1 : 0;
            dc.DrawLine(r.GetLeft() + 3 + push, r.GetTop() + 3 + push, r.GetRight() - 2 + push,
                        r.GetBottom() - 2 + push);
            dc.DrawLine(r.GetRight() - 3 + push, r.GetTop() + 3 + push, r.GetLeft() + 2 + push,
                        r.GetBottom() - 2 + push);
        }
        if (picture_.title.Width() > 0) {
            dc.SetFont(TipFont(true));
            dc.DrawLabel(W(picture_.titleText), at(picture_.title), wxALIGN_CENTRE);
        }
        if (picture_.content.Width() > 0) {
            dc.SetFont(TipFont(false));
            const wxRect r = at(picture_.content);
            int y = r.y;
            // The font must be set before this call, because Wrap measures with the DC's current
            // font.
            for (const wxString& line : Wrap(dc, W(picture_.contentText), r.width)) {
                dc.DrawText(line, r.x, y);
                y += dc.GetCharHeight();
            }
        }
    }
    void OnMouse(wxMouseEvent& e) {
        const unsigned message = e.GetEventType() == wxEVT_LEFT_DOWN ? WM_LBUTTONDOWN
                                 : e.GetEventType() == wxEVT_LEFT_UP ? WM_LBUTTONUP
                                                                     : WM_MOUSEMOVE;
        // The balloon's own messages, in its client coordinates, as the window procedure gets them.
        SendMouse(picture_.window, message, e.GetX() - picture_.client.left, e.GetY() - picture_.client.top);
    }
    BalloonPicture picture_;
};

class WxBalloons : public BalloonHost {
public:
    // Gives the widest line and the line count times the character height, the same step OnPaint
    // uses between lines. Three lines at a height of 16 give 48. Empty text takes no room at all.
    Size MeasureText(const std::u16string& text, bool bold, int wrapWidth) override {
        if (text.empty()) return {0, 0};
        wxScreenDC dc;
        dc.SetFont(TipFont(bold));
        int width = 0, lines = 0;
        for (const wxString& line : Wrap(dc, W(text), wrapWidth)) {
            width = std::max(width, dc.GetTextExtent(line).GetWidth());
            ++lines;
        }
        return {width, lines * dc.GetCharHeight()};
    }
    Size CaptionButtonSize() override { return {18, 18}; }
    std::uint32_t TipBackground() override { return Bgr(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK)); }
    std::uint32_t TipText() override { return Bgr(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT)); }
    // There is one popup for each window handle. A repeated call updates the existing popup in
    // place rather than making a second one.
    void Show(const BalloonPicture& picture) override {
        auto it = windows_.find(picture.window);
        if (it == windows_.end()) {
            it = windows_.emplace(picture.window, new BalloonWindow(picture)).first;
            it->second->Show();
        } else {
            it->second->Take(picture);
        }
    }
    // A handle without a balloon is ignored. The map holds plain pointers, so the entry is erased
    // together with the window it points to.
    void Hide(WindowHandle window) override {
        const auto it = windows_.find(window);
        if (it == windows_.end()) return;
        it->second->Hide();
        it->second->Destroy();
        windows_.erase(it);
    }

private:
    // Packs red into the low byte, the reverse of Colour: red 255, green 128, blue 0 gives
    // 0x0080FF.
    static std::uint32_t Bgr(const wxColour& c) { return c.Red() | (c.Green() << 8) | (c.Blue() << 16); }
    std::map<WindowHandle, BalloonWindow*> windows_;
};

// Real mouse and key input reaches the input hooks as the synthetic input does.
class HookFeed : public wxEventFilter {
public:
    // wx calls this for events before their handlers run. Event_Skip lets normal handling go on,
    // so what the hooks do here does not stop the event.
    int FilterEvent(wxEvent& event) override {
        const wxEventType t = event.GetEventType();
        // Static, so the table is built once and not again for each event that passes.
        static const std::map<wxEventType, unsigned> mouse = {
            {wxEVT_LEFT_DOWN, WM_LBUTTONDOWN},     {wxEVT_LEFT_UP, WM_LBUTTONUP},
            {wxEVT_LEFT_DCLICK, WM_LBUTTONDBLCLK}, {wxEVT_RIGHT_DOWN, WM_RBUTTONDOWN},
            {wxEVT_RIGHT_UP, WM_RBUTTONUP},        {wxEVT_MIDDLE_DOWN, WM_MBUTTONDOWN},
            {wxEVT_MIDDLE_UP, WM_MBUTTONUP},       {wxEVT_MOTION, WM_MOUSEMOVE}};
        if (const auto it = mouse.find(t); it != mouse.end()) {
            // The mouse event's own coordinates are relative to its window; the hooks are given
            // the screen position instead.
            const wxPoint p = wxGetMousePosition();
            NotifyInputHooks(it->second, 0, p.x, p.y);
        } else if (t == wxEVT_KEY_DOWN) {
            const wxPoint p = wxGetMousePosition();
            NotifyInputHooks(WM_KEYDOWN,
                             static_cast<std::uintptr_t>(static_cast<wxKeyEvent&>(event).GetRawKeyCode()),
                             p.x, p.y);
        }
        return Event_Skip;
    }
};

// Both objects live as long as the program, since the balloon host and the wx filter list keep
// pointers to them.
WxBalloons gBalloons;
HookFeed gFeed;

} // namespace

// Calls should alternate, starting with on: wx links the filter object itself into its list, so it
// must not be added twice, nor removed when it is not there.
void InstallBalloons(bool on) {
    SetBalloonHost(on ? &gBalloons : nullptr);
    if (on)
        wxEvtHandler::AddFilter(&gFeed);
    else
        wxEvtHandler::RemoveFilter(&gFeed);
}

} // namespace compat::ui::desktop
