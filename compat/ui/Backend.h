// Serves the code written against window handles, dialog templates and message boxes (the platform layer,
// the control and the compat/ui services beneath them); programs that build their windows from widgets use
// compat/ui/Toolkit.h instead.
// The user-interface backend: what shows dialogs and message boxes and knows the windows. The headless
// backend (compat/ui/HeadlessBackend.h) is the default; a desktop backend can be installed in its place.
#pragma once

#include <optional>

#include "compat/ui/Dialog.h"
#include "compat/ui/Display.h"
#include "compat/ui/FileDialog.h"
#include "compat/ui/MessageBox.h"
#include "compat/ui/Window.h"
#include "compat/ui/Windows.h"

namespace compat::ui {

class ModelessDialog;

class Backend {
public:
    virtual ~Backend() = default;

    virtual WindowHandle ActiveWindow() = 0;
    virtual std::optional<Rect> WindowRect(WindowHandle window) = 0;
    virtual Rect DesktopRect() = 0;

    // Runs a built dialog: calls the handler's OnInit, then delivers commands until the dialog has ended.
    virtual void RunModal(Dialog& dialog, DialogHandler& handler) = 0;
    virtual MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) = 0;

    // Unless an activation message for `window` is waiting, waits until any message arrives.
    virtual void WaitForMessageUnlessActivationPending(WindowHandle window) = 0;

    virtual WindowTree& Windows() = 0;
    virtual Display& Screen() = 0;
    // Runs a file dialog: builds its window, calls OnInitDialog and OnPaint, and ends it with IDOK or
    // IDCANCEL.
    virtual int RunFileDialog(FileDialog& dialog) = 0;
    // The warning sound of a refused input (a value stepped out of its range); none by default.
    virtual void Beep() {}

    // Modeless dialogs (compat/ui/ModelessDialog.h). The headless backend keeps no window of them: it makes
    // them, and their changes and input are the dialog's own state.
    virtual bool OpenModeless(ModelessDialog&) { return true; }
    // The caption, texts, visibility or position changed.
    virtual void UpdateModeless(ModelessDialog&) {}
    virtual void PresentModeless(ModelessDialog&, const Rect&) {}
    virtual void TakeModelessInput(ModelessDialog&) {}
    virtual void CloseModeless(ModelessDialog&) {}
};

Backend& CurrentBackend();
// Installs a backend (not owned); null restores the headless one.
void SetBackend(Backend* backend);
// Sounds the current backend's warning.
void Beep();

} // namespace compat::ui
