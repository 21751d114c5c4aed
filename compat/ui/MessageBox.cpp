/*
 * Turns the low four bits of a style into a row of button ids and bits 8 to 11 into the index of
 * the focused one, and leaves showing the box to the current backend.
 */
#include "compat/ui/MessageBox.h"

#include "compat/ui/Backend.h"

namespace compat::ui {
namespace {
// These tables have static storage, so the spans handed out stay valid after the call.
constexpr int kOk[] = {IDOK};
constexpr int kOkCancel[] = {IDOK, IDCANCEL};
constexpr int kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
constexpr int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
constexpr int kYesNo[] = {IDYES, IDNO};
constexpr int kRetryCancel[] = {IDRETRY, IDCANCEL};
constexpr int kCancelTryContinue[] = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
} // namespace

std::span<const int> MessageBoxButtons(unsigned style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return kOkCancel;
    case MB_ABORTRETRYIGNORE:
        return kAbortRetryIgnore;
    case MB_YESNOCANCEL:
        return kYesNoCancel;
    case MB_YESNO:
        return kYesNo;
    case MB_RETRYCANCEL:
        return kRetryCancel;
    case MB_CANCELTRYCONTINUE:
        return kCancelTryContinue;
    default:
        return kOk;
    }
}

int DefaultMessageBoxButton(unsigned style) {
    std::span<const int> buttons = MessageBoxButtons(style);
    // MB_DEFBUTTON2 (0x100) gives index 1, so with MB_YESNO the answer is IDNO. MB_DEFBUTTON4
    // gives 3, past the end of even the three-button sets, and falls back to the first button.
    std::size_t index = (style & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

MessageBoxAnswer RunMessageBox(const MessageBoxRequest& request) {
    return CurrentBackend().ShowMessageBox(request);
}

} // namespace compat::ui
