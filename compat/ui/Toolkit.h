// Serves the programs that build their windows from widgets (markwell and slatepen); code written against
// window handles and dialog templates uses compat/ui/Backend.h instead.
// The widget toolkit of the current backend: makes frames, dialogs and controls, and gives the services
// around them (timers, the event loop, the system clipboard, common dialogs, popup menus, printing, the
// cursor). The headless toolkit (compat/ui/HeadlessToolkit.h) is the default; the desktop backend installs
// its own (compat/ui/desktop/Desktop.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/ui/Frames.h"
#include "compat/ui/Widgets.h"

namespace compat::ui {

class Timer {
public:
    virtual ~Timer() = default;
    // Ticks every `milliseconds` until stopped.
    virtual void Start(int milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    std::function<void()> onTick;
};

// The system clipboard: open it, read or write text, close it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool HasText() = 0;
    virtual std::optional<std::u16string> GetText() = 0;  // while open
    virtual bool SetText(const std::u16string& text) = 0; // while open
};

// Keeps the clipboard open for a scope: it is closed on every way out.
class ClipboardLock {
public:
    explicit ClipboardLock(Clipboard& clipboard) : clipboard_(clipboard), open_(clipboard.Open()) {}
    ~ClipboardLock() {
        if (open_) clipboard_.Close();
    }
    ClipboardLock(const ClipboardLock&) = delete;
    ClipboardLock& operator=(const ClipboardLock&) = delete;
    bool IsOpen() const { return open_; }

private:
    Clipboard& clipboard_;
    bool open_;
};

struct FileFilter {
    std::u16string label;   // "XML File (*.xml)"
    std::u16string pattern; // "*.xml"
};

struct FileChooserSpec {
    bool save = false;
    std::u16string title;
    std::vector<FileFilter> filters;
    std::u16string defaultName;
    std::u16string folder;
    int filterIndex = 1; // the type selected at first, 1-based
};

// A printer's (or the preview's) page to draw on, in device units.
struct TextMetrics {
    int height = 0;
    int externalLeading = 0;
    int averageCharWidth = 0;
};

class PrintCanvas {
public:
    virtual ~PrintCanvas() = default;
    virtual int PageWidth() const = 0;  // printable width in device units
    virtual int PageHeight() const = 0; // printable height
    virtual int PixelsPerInchY() const = 0;
    virtual void SelectFont(const FontSpec& font) = 0;
    virtual TextMetrics Metrics() const = 0; // of the selected font
    virtual void DrawText(int x, int y, const std::u16string& text) = 0;
    virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;
};

// A print job's steps, as a view has them: begin (answers the number of pages), each page, end.
class PrintJob {
public:
    virtual ~PrintJob() = default;
    virtual int Begin(PrintCanvas& canvas) = 0;
    virtual void PrintPage(PrintCanvas& canvas, int page) = 0;
    virtual void End() = 0;
};

enum class PrintMode { Dialog, Direct, Preview };

class Toolkit {
public:
    virtual ~Toolkit();

    // ---- Windows and controls; each is owned by its parent (top-level windows by the toolkit) ----
    virtual MdiParentFrame* CreateMdiParentFrame(const std::u16string& title, Size size);
    virtual MdiChildFrame* CreateMdiChildFrame(MdiParentFrame* parent, const std::u16string& title);
    virtual DialogWindow* CreateDialog(Widget* owner, const std::u16string& caption, Size clientSize,
                                       bool resizable);
    virtual FindReplaceDialog* CreateFindReplaceDialog(Widget* owner, bool replace);
    // A borderless window over its owner (a splash screen), centred and shown.
    virtual Panel* CreatePopupWindow(Widget* owner, Size size);
    virtual Panel* CreatePanel(Widget* parent, int id, const Rect& rect);
    virtual Label* CreateLabel(Widget* parent, int id, const std::u16string& text, const Rect& rect);
    virtual ImageView* CreateImageView(Widget* parent, int id, const Rect& rect);
    virtual Button* CreateButton(Widget* parent, int id, const std::u16string& text, const Rect& rect,
                                 bool isDefault);
    virtual CheckBox* CreateCheckBox(Widget* parent, int id, const std::u16string& text, const Rect& rect);
    virtual TextEdit* CreateTextEdit(Widget* parent, int id, const Rect& rect, TextEditStyle style);
    virtual ComboBox* CreateComboBox(Widget* parent, int id, const Rect& rect);
    virtual TreeView* CreateTreeView(Widget* parent, int id, const Rect& rect, bool editLabels);
    virtual ListView* CreateListView(Widget* parent, int id, const Rect& rect, bool editLabels,
                                     bool singleSelection);
    virtual WebView* CreateWebView(Widget* parent, int id, const Rect& rect);
    virtual Notebook* CreateNotebook(Widget* parent, int id, const Rect& rect, bool tabsAtBottom);
    virtual Splitter* CreateSplitter(Widget* parent, int id);
    virtual ToolBar* CreateToolBar(Widget* parent, int id, const Rect& rect);
    virtual std::unique_ptr<Timer> CreateTimer();
    // A frame of a style of its own (Screen: `rect` is ignored, the frame covers the primary screen).
    virtual Frame* CreateFrame(Widget* owner, const std::u16string& title, const Rect& rect,
                               FrameStyle style);
    virtual DrawingArea* CreateDrawingArea(Widget* parent, int id, const Rect& rect);
    virtual Slider* CreateSlider(Widget* parent, int id, const Rect& rect);
    virtual PaintedComboBox* CreatePaintedComboBox(Widget* parent, int id, const Rect& rect);
    // The bars and panes of frames (Frame::CreateToolBar and the like call these).
    virtual ToolBar* CreateFrameToolBar(Frame* frame);
    virtual StatusBar* CreateFrameStatusBar(Frame* frame, int panes);
    virtual DockPane* CreateFrameDockPane(MdiParentFrame* frame, const std::u16string& title, Size size);
    // Runs the user's (the headless toolkit: a script's) part of a modal dialog after its onInit.
    virtual void ScriptDialog(DialogWindow&) {}

    // Pixels of one dialog unit of the dialog font, times 4 (horizontal) and 8 (vertical).
    virtual Size DialogBaseUnits() const;
    Rect DialogUnitsToPixels(const Rect& units) const;

    // ---- The event loop ----
    // Runs until Quit; answers its exit code.
    virtual int Run();
    virtual void Quit(int code);
    // Delivers the events that are waiting (timers and window updates, not the user's input), so that long
    // work on the loop's thread keeps the windows alive.
    virtual void PumpEvents();
    // Runs `action` on the loop after the current event.
    virtual void Post(std::function<void()> action);

    // ---- The mouse and the keyboard focus ----
    virtual Point CursorPosition() const;
    virtual void SetCursor(CursorShape shape);
    // The widget under a screen point; null over windows of no widget or none.
    virtual Widget* WidgetAt(Point screen) const;
    virtual Widget* Focus() const { return focus_; }
    // For widgets: the keyboard focus moves.
    void FocusChanged(Widget* widget);
    // For widgets: a widget goes away.
    void Forget(Widget* widget);
    // The widget that holds the mouse capture, or null.
    Widget* Capture() const { return capture_; }
    void SetCapture(Widget* widget) { capture_ = widget; }

    // ---- Services ----
    virtual Clipboard& SystemClipboard();
    // Answers the chosen file, or nothing when cancelled; the type chosen with it (1-based) is left in
    // lastFileFilterIndex.
    virtual std::optional<std::u16string> ChooseFile(Widget* owner, const FileChooserSpec& spec);
    int lastFileFilterIndex = 0;
    virtual bool ChooseFont(Widget* owner, FontSpec& font);
    // The colour dialog, fully open: true with the choice in `colour` (0x00BBGGRR), false when cancelled.
    virtual bool ChooseColour(Widget* owner, std::uint32_t& colour);
    // The primary screen's size in pixels.
    virtual Size ScreenSize() const;
    // Shows a popup menu at a screen point, items enabled by `update`; answers the command chosen, 0 none.
    virtual int PopupMenu(Widget* owner, const MenuItem& popup, Point screen, const UpdateHandler& update);
    virtual bool Print(Widget* owner, PrintJob& job, PrintMode mode, const std::u16string& title);
    virtual void PrintSetup(Widget* owner);

    // Top-level windows made by this toolkit and still alive.
    std::vector<Widget*> TopLevels() const;

protected:
    // Takes ownership of a widget; a parent owns its children, the toolkit the top-level windows.
    template <class T> T* Adopt(std::unique_ptr<T> widget, Widget* parent) {
        T* raw = widget.get();
        Attach(std::move(widget), parent);
        return raw;
    }
    void Attach(std::unique_ptr<Widget> widget, Widget* parent);
    void Remove(Widget* widget);

private:
    friend class Widget;
    std::vector<std::unique_ptr<Widget>> topLevels_;
    Widget* focus_ = nullptr;
    Widget* capture_ = nullptr;
};

// The current backend's toolkit.
Toolkit& Tk();
// Installs a toolkit (not owned); null restores the headless one.
void SetToolkit(Toolkit* toolkit);

} // namespace compat::ui
