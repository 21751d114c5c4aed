// The headless backend: dialogs and message boxes answer from a script and are recorded, for tests and for
// runs without a desktop.
#pragma once

#include <deque>
#include <vector>

#include "compat/ui/Backend.h"

namespace compat::ui {

// One scripted answer, used by the next dialog or message box in the order they are shown. For a dialog,
// `button` is the control id pressed and `checked` ticks its check boxes first; for a message box, `button`
// is the result and `checked` the state of its check box.
// A dialog whose handler takes idle calls (a progress dialog) gets them until the answer's `afterIdle`
// calls have been made, or until it wants no more. For a file dialog, a non-empty `fileName` is typed into
// its file name box before the button is pressed.
// A non-empty `drag` drags the slider `button` of page `page` (-1: of the dialog itself) instead: its thumb
// held, it moves to each position in turn (kept in the slider's range) and is let go at the last.
struct ScriptedAnswer {
    int button = IDOK;
    bool checked = false;
    int afterIdle = 0;
    std::u16string fileName{};
    int page = -1;
    std::vector<int> drag{};
};

struct ShownDialog {
    int templateId = 0;
    WindowHandle owner = kNoWindow;
    std::u16string caption;
    Rect rect;
    std::vector<Control> controls; // as they were when the dialog ended
    int icon = 0;                  // the first icon shown in it, 0 for none
    int endCode = 0;
};

// A file dialog as it was when it ended: its form (open or save, default extension, flags), its caption, its
// controls and the control that had the focus.
struct ShownFileDialog {
    bool openDialog = true;
    std::u16string defaultExt;
    unsigned flags = 0;
    std::u16string caption;
    Rect rect;
    std::vector<WindowState> controls;
    int focusId = 0;
    int endCode = 0;
};

struct ShownMessageBox {
    MessageBoxRequest request;
    MessageBoxAnswer answer;
};

class HeadlessBackend : public Backend {
public:
    HeadlessBackend();

    // Script and record.
    std::deque<ScriptedAnswer> answers;
    std::vector<ShownDialog> dialogs;
    std::vector<ShownMessageBox> messageBoxes;
    std::vector<ShownFileDialog> fileDialogs;
    int beeps = 0;

    // Windows: a desktop of 1024 by 768 pixels unless set. AddWindow makes a top-level window.
    WindowTree windows;
    Display display;
    WindowHandle AddWindow(const Rect& rect);
    void SetActiveWindow(WindowHandle window) { active_ = window; }
    void SetDesktopRect(const Rect& rect) { desktop_ = rect; }
    void Reset(); // forgets script, record and windows

    WindowHandle ActiveWindow() override { return active_; }
    std::optional<Rect> WindowRect(WindowHandle window) override;
    Rect DesktopRect() override { return desktop_; }
    void RunModal(Dialog& dialog, DialogHandler& handler) override;
    MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) override;
    void WaitForMessageUnlessActivationPending(WindowHandle) override {}
    WindowTree& Windows() override { return windows; }
    Display& Screen() override { return display; }
    // The dialog starts at the desktop's top-left; the next scripted answer's button ends it (IDCANCEL
    // cancels, anything else is OK; OK when the script is empty).
    int RunFileDialog(FileDialog& dialog) override;
    void Beep() override { ++beeps; }

protected:
    // Adds the dialog as it ended to `dialogs`.
    void Record(const Dialog& dialog);

private:
    WindowHandle active_ = kNoWindow;
    Rect desktop_;
};

// The process's headless backend.
HeadlessBackend& Headless();

} // namespace compat::ui
