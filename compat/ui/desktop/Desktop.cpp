/*
 * Starts and stops wxWidgets for the process and supplies the toolkit's basic services: pictures,
 * timers, the event loop, the cursor, and the lookup between widgets and native windows. Start
 * creates the one WxToolkit and the backend and installs them with the drop-down, balloon and
 * clipboard hooks; Stop takes them out again before deleting them. In between, gKit holds two maps
 * that Register and Unregister keep as mirror images, and WidgetOf and NativeOf read them in
 * opposite directions. Command numbers pass through WxId on the way to wxWidgets and through
 * CommandOf on the way back.
 */
#include "compat/ui/desktop/Desktop.h"

#include <wx/artprov.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/imaglist.h>

#include <algorithm>
#include <cstdio>

#include "compat/ui/desktop/Internal.h"

namespace compat::ui::desktop {

// ---- The toolkit ----

WxToolkit* gKit = nullptr;

namespace {
bool gRunning = false;
DesktopBackend* gBackend = nullptr;
} // namespace

// Dereferences gKit unchecked, so it may be called only between Start and Stop. Code that can run
// outside that span tests gKit itself, as Register does.
WxToolkit& Kit() {
    return *gKit;
}

std::unordered_map<int, int>& CommandOfId();

void Register(wxWindow* window, Widget* widget) {
    if (!gKit) return;
    gKit->windows[window] = widget;
    gKit->natives[widget] = window;
}

// Does nothing for an unknown window or once the kit is gone, so a window destroyed late can still
// call it. The widget's entry goes first because erasing from windows invalidates the iterator
// that names the widget.
void Unregister(wxWindow* window) {
    if (!gKit) return;
    auto it = gKit->windows.find(window);
    if (it == gKit->windows.end()) return;
    gKit->natives.erase(it->second);
    gKit->windows.erase(it);
}

// Climbs from the window to its nearest registered ancestor, so a native child with no widget of
// its own resolves to the widget around it. The result is null when no ancestor is registered.
Widget* WidgetOf(wxWindow* window) {
    for (wxWindow* w = window; w && gKit; w = w->GetParent()) {
        auto it = gKit->windows.find(w);
        if (it != gKit->windows.end()) return it->second;
    }
    return nullptr;
}

// Menu and tool ids of the toolkit stay below 0x7FFF; commands above get ids of the toolkit's own.
int WxId(int command) {
    // Commands 0 to 0x7FFE pass unchanged; 0x7FFF and above, and negative ones, get a new id on
    // first use. Both maps last for the whole process, so a command keeps its id, and the reverse
    // entry lets CommandOf turn an event's id back into the command.
    if (command >= 0 && command < 0x7FFF) return command;
    static std::unordered_map<int, int> ids;
    auto it = ids.find(command);
    if (it != ids.end()) return it->second;
    const int id = wxWindow::NewControlId();
    ids[command] = id;
    CommandOfId()[id] = command;
    return id;
}

std::unordered_map<int, int>& CommandOfId() {
    static std::unordered_map<int, int> commands;
    return commands;
}

int CommandOf(int id) {
    auto it = CommandOfId().find(id);
    return it == CommandOfId().end() ? id : it->second;
}

wxWindow* WxToolkit::NativeOf(Widget* widget) const {
    if (!widget) return nullptr;
    auto it = natives.find(widget);
    return it == natives.end() ? nullptr : it->second;
}

// ---- Pictures ----

wxBitmap ImageByName(const std::string& name, int size) {
    const wxSize s(size, size);
    for (const std::string& candidate : {name, name + "-symbolic"}) {
        wxBitmap b = wxArtProvider::GetBitmap(wxString::FromUTF8(candidate), wxART_OTHER, s);
        if (b.IsOk()) {
            if (b.GetWidth() != size) {
                wxImage img = b.ConvertToImage();
                img.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
                b = wxBitmap(img);
            }
            return b;
        }
    }
    // A drawn stand-in: a framed square with the name's first letter.
    wxBitmap b(size, size);
    wxMemoryDC dc(b);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // Integer division gives a pen of 2 at size 32 and 1 at size 16; below 16 it gives 0, which
    // the maximum raises to 1.
    dc.SetPen(wxPen(wxColour(60, 90, 160), std::max(1, size / 16)));
    dc.SetBrush(wxBrush(wxColour(220, 230, 250)));
    dc.DrawRoundedRectangle(1, 1, size - 2, size - 2, size / 6);
    dc.SetFont(wxFontInfo(std::max(6, size / 2)).Bold());
    dc.SetTextForeground(wxColour(40, 60, 120));
    const wxString letter = name.empty() ? wxString("?") : wxString::FromUTF8(name.substr(0, 1)).Upper();
    const wxSize t = dc.GetTextExtent(letter);
    dc.DrawText(letter, (size - t.x) / 2, (size - t.y) / 2);
    if (name == "markwell-logo") {
        dc.SetFont(wxFontInfo(std::max(8, size / 10)).Bold());
        const wxSize u = dc.GetTextExtent("MarkwellPro");
        dc.DrawText("MarkwellPro", (size - u.x) / 2, size - u.y - size / 12);
    }
    // The bitmap must leave the device context before it is returned, since wxWidgets does not
    // allow a selected bitmap to be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return b;
}

// Picture i belongs to names[i]: ImageByName draws a substitute for an unknown name, so a missing
// picture does not shift the later indices.
wxImageList* MakeImageList(const std::vector<std::string>& names, int size) {
    auto* list = new wxImageList(size, size, true, static_cast<int>(names.size()));
    for (const std::string& n : names)
        list->Add(ImageByName(n, size));
    return list;
}

// ---- Timers and sizes ----

namespace {

class WxTimer : public Timer {
public:
    WxTimer() {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (onTick) onTick();
        });
    }
    // The timer repeats until stopped. Clamping turns 0 into 1 and also keeps -1 from wxTimer,
    // which reads it as "use the previous interval".
    void Start(int ms) override { timer_.Start(std::max(1, ms)); }
    void Stop() override { timer_.Stop(); }
    bool Running() const override { return timer_.IsRunning(); }

private:
    wxTimer timer_;
};

} // namespace

Size WxToolkit::ScreenSize() const {
    const wxSize s = wxGetDisplaySize();
    return {s.x, s.y};
}

std::unique_ptr<Timer> WxToolkit::CreateTimer() {
    return std::make_unique<WxTimer>();
}

Size WxToolkit::DialogBaseUnits() const {
    if (baseUnits.width == 0) {
        wxScreenDC dc;
        dc.SetFont(*wxNORMAL_FONT);
        const wxSize letters = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The string has 52 letters, so dividing by 26 gives twice the average width, and adding 1
        // before halving rounds it. At 390 pixels that is 15, then 16 / 2 = 8. The minimum of 4
        // also keeps the width from staying 0, the mark for "not measured yet", so the measuring
        // happens once.
        baseUnits = {std::max(4, (letters.x / 26 + 1) / 2), std::max(8, dc.GetCharHeight())};
    }
    return baseUnits;
}

// ---- The loop and the mouse ----

int WxToolkit::Run() {
    // Cleared before the loop starts, so a code left by an earlier Quit is not returned for this
    // run.
    exitCode = 0;
    wxTheApp->MainLoop();
    return exitCode;
}

void WxToolkit::Quit(int code) {
    exitCode = code;
    if (wxTheApp) wxTheApp->ExitMainLoop();
}

void WxToolkit::PumpEvents() {
    if (!wxTheApp) return;
    // Timers and window updates only: the user's input waits, so nothing starts in the middle of the work.
    wxEventLoopGuarantor loop;
    // The guarantor above makes a loop active when none is, so this also works before Run has
    // started the main loop.
    if (wxEventLoopBase* active = wxEventLoopBase::GetActive())
        active->YieldFor(wxEVT_CATEGORY_TIMER | wxEVT_CATEGORY_UI);
}

// The action is queued and runs later from event processing, not inside this call. Without an
// application it is dropped.
void WxToolkit::Post(std::function<void()> action) {
    if (wxTheApp) wxTheApp->CallAfter(std::move(action));
}

Point WxToolkit::CursorPosition() const {
    const wxPoint p = wxGetMousePosition();
    return {p.x, p.y};
}

void WxToolkit::SetCursor(CursorShape shape) {
    const wxStockCursor c = shape == CursorShape::No     ? wxCURSOR_NO_ENTRY
                            : shape == CursorShape::Wait ? wxCURSOR_WAIT
                                                         : wxCURSOR_ARROW;
    wxSetCursor(wxCursor(c));
}

Widget* WxToolkit::WidgetAt(Point screen) const {
    return WidgetOf(wxFindWindowAtPoint(wxPoint(screen.x, screen.y)));
}

// ---- Start and stop ----

namespace {
// The program parses its own command line.
class DesktopApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
} // namespace

bool Start(int& argc, char** argv) {
    if (gRunning) return true;
    wxApp::SetInstance(new DesktopApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The windows cannot be shown: no display could be opened.\n");
        return false;
    }
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    // Otherwise wxWidgets would leave the main loop when the last top-level window closes; here
    // ending it is left to Quit.
    wxTheApp->SetExitOnFrameDelete(false);
    gKit = new WxToolkit;
    gBackend = new DesktopBackend;
    SetToolkit(gKit);
    SetBackend(gBackend);
    InstallDropDowns(true);
    InstallBalloons(true);
    InstallClipboard(true);
    gRunning = true;
    return true;
}

void Stop() {
    if (!gRunning) return;
    for (Widget* w : gKit->TopLevels())
        w->Destroy();
    if (gKit->webHandlerKeeper) gKit->webHandlerKeeper->Destroy();
    // wxWidgets puts off deleting top-level windows. These two calls let the queued work and
    // deletions happen while gKit and the installed hooks still exist.
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    InstallDropDowns(false);
    InstallBalloons(false);
    InstallClipboard(false);
    // Both are uninstalled before the objects are deleted, so the current toolkit and backend
    // never point to freed memory.
    SetToolkit(nullptr);
    SetBackend(nullptr);
    delete gKit;
    gKit = nullptr;
    delete gBackend;
    gBackend = nullptr;
    wxTheApp->OnExit();
    wxEntryCleanup();
    gRunning = false;
}

bool Running() {
    return gRunning;
}

} // namespace compat::ui::desktop
