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
struct ScriptedAnswer {
    int button = IDOK;
    bool checked = false;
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

    // Windows: a desktop of 1024 by 768 pixels unless set; windows are just rectangles.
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

private:
    std::vector<Rect> windows_;
    WindowHandle active_ = kNoWindow;
    Rect desktop_;
};

// The process's headless backend.
HeadlessBackend& Headless();

} // namespace compat::ui
