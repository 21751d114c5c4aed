// Message boxes: the system's flag and result numbering, and the call that shows one through the current
// backend.
#pragma once

#include <span>
#include <string>

#include "compat/ui/Window.h"

namespace compat::ui {

// Buttons (style & MB_TYPEMASK).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_CANCELTRYCONTINUE = 0x6;
constexpr unsigned MB_TYPEMASK = 0xF;
// Icons (style & MB_ICONMASK).
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONERROR = MB_ICONHAND;
constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned MB_ICONASTERISK = 0x40;
constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr unsigned MB_ICONMASK = 0xF0;
// Default button (style & MB_DEFMASK).
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFBUTTON4 = 0x300;
constexpr unsigned MB_DEFMASK = 0xF00;
// Modality and extras.
constexpr unsigned MB_APPLMODAL = 0x0000;
constexpr unsigned MB_SYSTEMMODAL = 0x1000;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr unsigned MB_HELP = 0x4000;

// Results: the id of the button pressed.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// System icon resource ids.
constexpr int kIconHand = 32513;
constexpr int kIconQuestion = 32514;
constexpr int kIconExclamation = 32515;
constexpr int kIconAsterisk = 32516;

// The button ids of a style's button set, in display order (MB_OK when the set is unknown).
std::span<const int> MessageBoxButtons(unsigned style);
// The button the box starts with focused (its MB_DEFBUTTONn, the first when out of range).
int DefaultMessageBoxButton(unsigned style);

struct MessageBoxRequest {
    WindowHandle owner = kNoWindow;
    std::u16string text;
    std::u16string caption;
    unsigned style = MB_OK;
    std::u16string checkBoxText; // empty: no check box
    unsigned helpId = 0;
};

struct MessageBoxAnswer {
    int button = IDOK;
    bool checked = false; // the check box was ticked (false when there is none)
};

// Shows the box modally through the current backend.
MessageBoxAnswer RunMessageBox(const MessageBoxRequest& request);

} // namespace compat::ui
