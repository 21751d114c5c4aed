/*
 * Plays the user's part from one queue of scripted answers, which dialogs, message boxes and file
 * dialogs share and take from the front as they run. RunModal loops over idle calls, slider drags
 * and button presses until the handler ends the dialog, while the other two use up at most one
 * answer. What was shown is copied into the record lists, and Reset empties script, records and
 * windows together. The free functions at the end choose between this backend and one installed
 * through SetBackend.
 */
#include "compat/ui/HeadlessBackend.h"

#include <algorithm>

namespace compat::ui {
namespace {

// Null means the headless backend serves. The pointer is not owned, so an installed backend must
// stay alive until it is replaced.
Backend* gBackend = nullptr;

// The user's drag of a slider: each move while the thumb is held, then the let-go. A slider the dialog
// does not have is left alone.
void Drag(Dialog& dialog, DialogHandler& handler, const ScriptedAnswer& answer) {
    const bool own = answer.page < 0;
    if (!own && static_cast<std::size_t>(answer.page) >= dialog.pages.size()) return;
    Dialog& holder = own ? dialog : *dialog.pages[static_cast<std::size_t>(answer.page)];
    Control* slider = holder.FindControl(answer.button);
    if (!slider) return;
    for (int to : answer.drag) {
        // The bounds are sorted first because std::clamp needs low <= high and a slider may run
        // backwards. With minimum 10 and maximum 0, a move to 15 stops at 10.
        slider->position = std::clamp(to, std::min(slider->minimum, slider->maximum),
                                      std::max(slider->minimum, slider->maximum));
        handler.OnTrack(dialog, answer.page, answer.button);
        // A handler may end the dialog in the middle of a drag; the remaining moves and the let-go
        // are then dropped.
        if (dialog.Ended()) return;
    }
    if (own)
        handler.OnCommand(dialog, answer.button);
    else
        handler.OnPageCommand(dialog, answer.page, answer.button);
}

// Looks at the dialog's own controls only, not at those of its pages.
int DefaultDialogButton(const Dialog& dialog) {
    for (const Control& c : dialog.controls)
        if (c.kind == res::ControlKind::DefButton) return c.id;
    return IDOK;
}

} // namespace

HeadlessBackend::HeadlessBackend() {
    Reset();
}

WindowHandle HeadlessBackend::AddWindow(const Rect& rect) {
    return windows.Create(kNoWindow, WindowClass::Window, 0, rect);
}

// The constructor relies on this too: it is where the desktop gets its starting size.
void HeadlessBackend::Reset() {
    answers.clear();
    dialogs.clear();
    messageBoxes.clear();
    fileDialogs.clear();
    beeps = 0;
    windows.Clear();
    display.Reset();
    active_ = kNoWindow;
    desktop_ = {0, 0, 1024, 768};
}

std::optional<Rect> HeadlessBackend::WindowRect(WindowHandle window) {
    return windows.ScreenRect(window);
}

int HeadlessBackend::RunFileDialog(FileDialog& dialog) {
    dialog.CreateWindow();
    const WindowHandle w = dialog.Window();
    // Focus is cleared first so that the recorded focusId comes from this dialog and not from a
    // window that had the focus before.
    windows.SetFocus(kNoWindow);
    // Answering true leaves the focus to the dialog manager: the first control that takes it.
    if (dialog.OnInitDialog()) windows.SetFocus(windows.Child(w, kFileNameEditId));
    dialog.OnPaint();
    int code = IDOK;
    if (!answers.empty()) {
        code = answers.front().button == IDCANCEL ? IDCANCEL : IDOK;
        if (!answers.front().fileName.empty())
            windows.SetText(windows.Child(w, kFileNameEditId), answers.front().fileName);
        answers.pop_front();
    }
    // The snapshot is taken while the window still exists, since caption, controls and focus are
    // read from the window tree and DestroyWindow follows.
    ShownFileDialog shown;
    shown.openDialog = dialog.openDialog;
    shown.defaultExt = dialog.defaultExt;
    shown.flags = dialog.flags;
    shown.caption = windows.Text(w);
    shown.rect = windows.Find(w)->rect;
    for (WindowHandle c : windows.Children(w))
        shown.controls.push_back(*windows.Find(c));
    if (const WindowState* f = windows.Find(windows.Focus())) shown.focusId = f->id;
    shown.endCode = code;
    fileDialogs.push_back(std::move(shown));
    dialog.DestroyWindow(code);
    return code;
}

// Each scripted answer presses one button; when the script runs out the default button is pressed once,
// and a dialog still open after that is closed with IDCANCEL, as closing its window would.
void HeadlessBackend::RunModal(Dialog& dialog, DialogHandler& handler) {
    handler.OnInit(dialog);
    bool pressedDefault = false;
    bool wantsIdle = true;
    int idleCalls = 0;
    while (!dialog.Ended()) {
        // The user waits while the dialog works: idle calls come before the next answer is due.
        if (wantsIdle && (answers.empty() ? !pressedDefault : answers.front().afterIdle > idleCalls)) {
            wantsIdle = handler.OnIdle(dialog);
            ++idleCalls;
            if (wantsIdle || dialog.Ended()) continue;
        }
        ScriptedAnswer answer;
        if (!answers.empty()) {
            // The answer is copied and removed before the handler runs, so a message box opened by
            // the handler takes the next answer and not this one again.
            answer = answers.front();
            answers.pop_front();
        } else if (!pressedDefault) {
            answer.button = DefaultDialogButton(dialog);
            pressedDefault = true;
        } else {
            dialog.End(IDCANCEL);
            break;
        }
        if (!answer.drag.empty()) {
            Drag(dialog, handler, answer);
            continue;
        }
        if (answer.checked)
            for (Control& c : dialog.controls)
                if (c.kind == res::ControlKind::CheckBox) c.checked = true;
        handler.OnCommand(dialog, answer.button);
    }
    // Recording happens at the end, so a dialog opened from within this one appears before it in
    // the list.
    Record(dialog);
}

void HeadlessBackend::Record(const Dialog& dialog) {
    ShownDialog shown;
    shown.templateId = dialog.TemplateId();
    shown.owner = dialog.Owner();
    shown.caption = dialog.caption;
    shown.rect = dialog.rect;
    shown.controls = dialog.controls;
    for (const Control& c : dialog.controls)
        if (c.icon != 0) {
            shown.icon = c.icon;
            break;
        }
    shown.endCode = dialog.EndCode();
    dialogs.push_back(std::move(shown));
}

MessageBoxAnswer HeadlessBackend::ShowMessageBox(const MessageBoxRequest& request) {
    MessageBoxAnswer answer{DefaultMessageBoxButton(request.style), false};
    if (!answers.empty()) {
        answer.button = answers.front().button;
        answer.checked = answers.front().checked;
        answers.pop_front();
    }
    // Without a check box text there is no box to tick, whatever the script says.
    if (request.checkBoxText.empty()) answer.checked = false;
    messageBoxes.push_back({request, answer});
    return answer;
}

HeadlessBackend& Headless() {
    static HeadlessBackend backend;
    return backend;
}

Backend& CurrentBackend() {
    return gBackend ? *gBackend : Headless();
}
void SetBackend(Backend* backend) {
    gBackend = backend;
}
void Beep() {
    CurrentBackend().Beep();
}

} // namespace compat::ui
