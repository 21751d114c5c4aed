#include "compat/ui/HeadlessBackend.h"

namespace compat::ui {
namespace {

Backend* gBackend = nullptr;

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
    windows_.push_back(rect);
    return static_cast<WindowHandle>(windows_.size());
}

void HeadlessBackend::Reset() {
    answers.clear();
    dialogs.clear();
    messageBoxes.clear();
    windows_.clear();
    active_ = kNoWindow;
    desktop_ = {0, 0, 1024, 768};
}

std::optional<Rect> HeadlessBackend::WindowRect(WindowHandle window) {
    if (window == kNoWindow || window > windows_.size()) return std::nullopt;
    return windows_[window - 1];
}

// Each scripted answer presses one button; when the script runs out the default button is pressed once,
// and a dialog still open after that is closed with IDCANCEL, as closing its window would.
void HeadlessBackend::RunModal(Dialog& dialog, DialogHandler& handler) {
    handler.OnInit(dialog);
    bool pressedDefault = false;
    while (!dialog.Ended()) {
        ScriptedAnswer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        } else if (!pressedDefault) {
            answer.button = DefaultDialogButton(dialog);
            pressedDefault = true;
        } else {
            dialog.End(IDCANCEL);
            break;
        }
        if (answer.checked)
            for (Control& c : dialog.controls)
                if (c.kind == res::ControlKind::CheckBox) c.checked = true;
        handler.OnCommand(dialog, answer.button);
    }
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

} // namespace compat::ui
