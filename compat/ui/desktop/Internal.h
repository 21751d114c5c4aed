// Inside the desktop backend: the wxWidgets side of the widgets. Only the backend's sources include this.
#pragma once

#include <wx/cmndata.h>
#include <wx/wx.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/Toolkit.h"

namespace compat::ui::desktop {

inline wxString W(const std::u16string& s) {
    return wxString::FromUTF8(text::ToUtf8(s));
}
inline std::u16string U(const wxString& s) {
    return text::FromUtf8(std::string(s.ToUTF8().data()));
}
inline wxRect WxRect(const Rect& r) {
    return {r.left, r.top, r.Width(), r.Height()};
}
inline Rect OurRect(const wxRect& r) {
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// A picture by its icon name, at a size; a drawn stand-in when the theme has none.
wxBitmap ImageByName(const std::string& name, int size);
wxImageList* MakeImageList(const std::vector<std::string>& names, int size);

// The toolkit: the backend's sources each make some of its widgets and services.
class WxToolkit : public Toolkit {
public:
    ~WxToolkit() override = default;

    MdiParentFrame* CreateMdiParentFrame(const std::u16string& title, Size size) override;
    MdiChildFrame* CreateMdiChildFrame(MdiParentFrame* parent, const std::u16string& title) override;
    DialogWindow* CreateDialog(Widget* owner, const std::u16string& caption, Size clientSize,
                               bool resizable) override;
    FindReplaceDialog* CreateFindReplaceDialog(Widget* owner, bool replace) override;
    Panel* CreatePopupWindow(Widget* owner, Size size) override;
    Panel* CreatePanel(Widget* parent, int id, const Rect& rect) override;
    Label* CreateLabel(Widget* parent, int id, const std::u16string& text, const Rect& rect) override;
    ImageView* CreateImageView(Widget* parent, int id, const Rect& rect) override;
    Button* CreateButton(Widget* parent, int id, const std::u16string& text, const Rect& rect,
                         bool isDefault) override;
    CheckBox* CreateCheckBox(Widget* parent, int id, const std::u16string& text, const Rect& rect) override;
    TextEdit* CreateTextEdit(Widget* parent, int id, const Rect& rect, TextEditStyle style) override;
    ComboBox* CreateComboBox(Widget* parent, int id, const Rect& rect) override;
    TreeView* CreateTreeView(Widget* parent, int id, const Rect& rect, bool editLabels) override;
    ListView* CreateListView(Widget* parent, int id, const Rect& rect, bool editLabels,
                             bool singleSelection) override;
    WebView* CreateWebView(Widget* parent, int id, const Rect& rect) override;
    Notebook* CreateNotebook(Widget* parent, int id, const Rect& rect, bool tabsAtBottom) override;
    Splitter* CreateSplitter(Widget* parent, int id) override;
    ToolBar* CreateToolBar(Widget* parent, int id, const Rect& rect) override;
    std::unique_ptr<Timer> CreateTimer() override;
    Frame* CreateFrame(Widget* owner, const std::u16string& title, const Rect& rect,
                       FrameStyle style) override;
    DrawingArea* CreateDrawingArea(Widget* parent, int id, const Rect& rect) override;
    Slider* CreateSlider(Widget* parent, int id, const Rect& rect) override;
    PaintedComboBox* CreatePaintedComboBox(Widget* parent, int id, const Rect& rect) override;
    bool ChooseColour(Widget* owner, std::uint32_t& colour) override;
    Size ScreenSize() const override;
    ToolBar* CreateFrameToolBar(Frame* frame) override;
    StatusBar* CreateFrameStatusBar(Frame* frame, int panes) override;
    DockPane* CreateFrameDockPane(MdiParentFrame* frame, const std::u16string& title, Size size) override;
    Size DialogBaseUnits() const override;
    int Run() override;
    void Quit(int code) override;
    void PumpEvents() override;
    void Post(std::function<void()> action) override;
    Point CursorPosition() const override;
    void SetCursor(CursorShape shape) override;
    Widget* WidgetAt(Point screen) const override;
    Clipboard& SystemClipboard() override;
    std::optional<std::u16string> ChooseFile(Widget* owner, const FileChooserSpec& spec) override;
    bool ChooseFont(Widget* owner, FontSpec& font) override;
    int PopupMenu(Widget* owner, const MenuItem& popup, Point screen, const UpdateHandler& update) override;
    bool Print(Widget* owner, PrintJob& job, PrintMode mode, const std::u16string& title) override;
    void PrintSetup(Widget* owner) override;

    template <class T> T* Own(std::unique_ptr<T> w, Widget* parent) { return Adopt(std::move(w), parent); }
    // The native window that children of `widget` are made in (the desktop itself for null).
    wxWindow* NativeOf(Widget* widget) const;

    std::unordered_map<wxWindow*, Widget*> windows;
    std::unordered_map<Widget*, wxWindow*> natives;
    wxPrintData printData;
    int exitCode = 0;
    mutable Size baseUnits;
    // The hidden window of the web view that holds the local files' handler (Services.cpp), until the
    // toolkit stops.
    wxWindow* webHandlerKeeper = nullptr;
};

// Installs the drop-down frames of popup items (DropDowns.cpp), or restores the headless ones.
void InstallDropDowns(bool on);
// Installs the balloon windows and feeds the input hooks from real input (Balloons.cpp), or undoes it.
void InstallBalloons(bool on);
// Backs the program's clipboard with the system's (Clipboard.cpp), or keeps it in memory again.
void InstallClipboard(bool on);

// The toolkit while it runs, else null.
extern WxToolkit* gKit;
WxToolkit& Kit();

// The headless backend with real message boxes and dialogs (compat/ui/desktop/TemplateDialogs.cpp).
class DesktopBackend : public HeadlessBackend {
public:
    MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) override;
    // The primary display's work area, which dialogs are placed and centred on.
    Rect DesktopRect() override;
    // Modeless dialogs as real windows (Modeless.cpp).
    bool OpenModeless(ModelessDialog& dialog) override;
    void UpdateModeless(ModelessDialog& dialog) override;
    void PresentModeless(ModelessDialog& dialog, const Rect& area) override;
    void TakeModelessInput(ModelessDialog& dialog) override;
    void CloseModeless(ModelessDialog& dialog) override;
    // A dialog that works while it is shown (a progress dialog): a window of its own whose handler's idle
    // step runs between input (Modeless.cpp).
    void RunWorkingDialog(Dialog& dialog, DialogHandler& handler);
    // Template dialogs as real dialogs unless answers are queued (TemplateDialogs.cpp).
    void RunModal(Dialog& dialog, DialogHandler& handler) override;
};

// Menu and tool ids of the toolkit for commands, and back.
int WxId(int command);
int CommandOf(int id);
// The key of a key event as an accelerator names it; 0 for keys no accelerator takes.
int KeyOf(const wxKeyEvent& e);

// Window ids of the toolkit stay below 0x7FFF; a widget keeps its own id in any case.
inline int WinId(int id) {
    return id > 0 && id < 0x7FFF ? id : wxID_ANY;
}

inline wxPoint Pos(const Rect& r) {
    return {r.left, r.top};
}
inline wxSize Sz(const Rect& r) {
    return {std::max(1, r.Width()), std::max(1, r.Height())};
}

// The drawing area's native window whose mouse event is being handled, null outside one (a drag out of the
// program starts inside a mouse move and belongs to that window, wherever the pointer has gone since).
wxWindow* MouseEventWindow();

// Maps native windows to their widgets.
void Register(wxWindow* window, Widget* widget);
void Unregister(wxWindow* window);
Widget* WidgetOf(wxWindow* window);

// A native event handler that runs only while the widget it serves lives (native windows can outlive
// their widgets until the toolkit deletes them at its next idle time).
template <class Event, class F> auto WhileAlive(const Widget* widget, F f) {
    return [alive = std::weak_ptr<bool>(widget->Alive()), f = std::move(f)](Event& e) mutable {
        auto a = alive.lock();
        if (a && *a)
            f(e);
        else
            e.Skip();
    };
}

// The part every desktop widget shares: the native window, and the events of focus, size, context menu
// and the captured mouse.
template <class Base> class Wx : public Base {
public:
    template <class... A> explicit Wx(A&&... args) : Base(std::forward<A>(args)...) {}
    ~Wx() override {
        if (native_) Unregister(native_);
    }

    void Attach(wxWindow* window) {
        native_ = window;
        Register(window, this);
        std::weak_ptr<bool> alive = this->Alive();
        auto guard = [alive] {
            auto a = alive.lock();
            return a && *a;
        };
        window->Bind(wxEVT_SET_FOCUS, [this, guard](wxFocusEvent& e) {
            e.Skip();
            if (guard()) this->Kit().FocusChanged(this);
        });
        window->Bind(wxEVT_KILL_FOCUS, [this, guard](wxFocusEvent& e) {
            e.Skip();
            if (guard() && this->Kit().Focus() == this) this->Kit().FocusChanged(nullptr);
        });
        window->Bind(wxEVT_SIZE, [this, guard](wxSizeEvent& e) {
            e.Skip();
            if (guard() && this->onSize) this->onSize();
        });
        window->Bind(wxEVT_CONTEXT_MENU, [this, guard](wxContextMenuEvent& e) {
            if (!guard() || !this->onContextMenu) return e.Skip();
            wxPoint p = e.GetPosition();
            if (p == wxDefaultPosition) p = native_->ClientToScreen(wxPoint(0, 0));
            this->onContextMenu({p.x, p.y});
        });
        window->Bind(wxEVT_MOTION, [this, guard](wxMouseEvent& e) {
            e.Skip();
            if (guard() && this->Kit().Capture() == this && this->onMouseMove) {
                const wxPoint p = wxGetMousePosition();
                this->onMouseMove({p.x, p.y});
            }
        });
        window->Bind(wxEVT_LEFT_UP, [this, guard](wxMouseEvent& e) {
            e.Skip();
            if (guard() && this->Kit().Capture() == this && this->onLeftUp) {
                const wxPoint p = wxGetMousePosition();
                this->onLeftUp({p.x, p.y});
            }
        });
        window->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this, guard](wxMouseCaptureLostEvent&) {
            if (!guard()) return;
            this->Kit().SetCapture(nullptr);
            if (this->onCaptureLost) this->onCaptureLost();
        });
        // A native window destroyed with its parent is forgotten at once.
        window->Bind(wxEVT_DESTROY, [this, guard](wxWindowDestroyEvent& e) {
            e.Skip();
            if (guard() && e.GetEventObject() == native_) {
                Unregister(native_);
                native_ = nullptr;
            }
        });
    }
    wxWindow* Native() const { return native_; }

    void Show(bool show) override {
        Base::Show(show);
        if (native_) native_->Show(show);
    }
    bool IsShown() const override { return native_ ? native_->IsShown() : Base::IsShown(); }
    void Enable(bool enable) override {
        Base::Enable(enable);
        if (native_) native_->Enable(enable);
    }
    bool IsEnabled() const override { return native_ ? native_->IsEnabled() : Base::IsEnabled(); }
    void SetFocus() override {
        if (native_) native_->SetFocus();
    }
    Rect GetRect() const override {
        if (!native_) return Base::GetRect();
        if (native_->IsTopLevel()) return OurRect(native_->GetScreenRect());
        return OurRect(native_->GetRect());
    }
    void SetRect(const Rect& rect) override {
        if (native_) native_->SetSize(WxRect(rect));
    }
    Size ClientSize() const override {
        if (!native_) return Base::ClientSize();
        const wxSize s = native_->GetClientSize();
        return {s.x, s.y};
    }
    Point ClientToScreen(Point p) const override {
        if (!native_) return Base::ClientToScreen(p);
        const wxPoint s = native_->ClientToScreen(wxPoint(p.x, p.y));
        return {s.x, s.y};
    }
    void SetText(const std::u16string& text) override {
        Base::SetText(text);
        if (native_) native_->SetLabel(W(text));
    }
    std::u16string GetText() const override { return native_ ? U(native_->GetLabel()) : Base::GetText(); }
    void Refresh() override {
        if (native_) native_->Refresh();
    }
    void CaptureMouse() override {
        Base::CaptureMouse();
        if (native_ && !native_->HasCapture()) native_->CaptureMouse();
    }
    void ReleaseMouse() override {
        Base::ReleaseMouse();
        if (native_ && native_->HasCapture()) native_->ReleaseMouse();
    }
    bool IsMinimized() const override {
        auto* top = native_ ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(native_)) : nullptr;
        return top && top->IsIconized();
    }
    void DestroyNative() override {
        if (!native_) return;
        Unregister(native_);
        wxWindow* w = native_;
        native_ = nullptr;
        if (w->HasCapture()) w->ReleaseMouse();
        w->Destroy();
    }

protected:
    wxWindow* native_ = nullptr;
};

} // namespace compat::ui::desktop
