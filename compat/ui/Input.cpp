/*
 * Holds one process-wide record of pressed keys and buttons, the cursor and the message target of
 * each window. SendMouse and SendKey first update that record, then tell the input hooks, and last
 * deliver the message, so hooks and target already see the new state. Messages go straight to the
 * target's OnMessage, with no queue between.
 */
#include "compat/ui/Input.h"

#include <bitset>
#include <map>

#include "compat/ui/InputHooks.h"
#include "compat/ui/Windows.h"

namespace compat::ui {
namespace {

struct InputState {
    // Indexed by virtual key, with mouse buttons among the keys.
    std::bitset<256> down;
    CursorPoint cursor;
    // Targets are not owned; one must be removed, by setting null, before it is destroyed.
    std::map<WindowHandle, MessageTarget*> targets;
};

InputState& State() {
    static InputState state;
    return state;
}

unsigned HeldFlags() {
    unsigned flags = 0;
    if (IsKeyDown(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (IsKeyDown(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (IsKeyDown(VK_MBUTTON)) flags |= MK_MBUTTON;
    if (IsKeyDown(VK_SHIFT)) flags |= MK_SHIFT;
    if (IsKeyDown(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

} // namespace

void SetMessageTarget(WindowHandle window, MessageTarget* target) {
    if (target)
        State().targets[window] = target;
    else
        State().targets.erase(window);
}

MessageTarget* GetMessageTarget(WindowHandle window) {
    // Uses find because indexing the map would add an empty entry for each window asked about.
    const auto it = State().targets.find(window);
    return it == State().targets.end() ? nullptr : it->second;
}

std::intptr_t SendMessage(WindowHandle window, unsigned message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
    MessageTarget* target = GetMessageTarget(window);
    return target ? target->OnMessage(message, wParam, lParam) : 0;
}

bool IsKeyDown(int virtualKey) {
    // The bitset's index is not range-checked, so codes outside 1 to 255 are turned away here and
    // read as up.
    return virtualKey > 0 && virtualKey < 256 && State().down[virtualKey];
}

void SetKeyDown(int virtualKey, bool down) {
    if (virtualKey > 0 && virtualKey < 256) State().down[virtualKey] = down;
}

CursorPoint GetCursorPos() {
    return State().cursor;
}

void SetCursorPos(int x, int y) {
    State().cursor = {x, y};
}

void ResetInput() {
    State() = InputState();
}

std::intptr_t SendMouse(WindowHandle window, unsigned message, int clientX, int clientY, int wheelDelta) {
    const std::optional<Rect> screen = Windows().ScreenRect(window);
    // For a window with no screen rectangle, the client point is used as the screen point.
    const int sx = clientX + (screen ? screen->left : 0), sy = clientY + (screen ? screen->top : 0);
    SetCursorPos(sx, sy);
    switch (message) {
    case WM_LBUTTONDOWN:
    // A double click replaces the second press, so it must mark the button as down too.
    case WM_LBUTTONDBLCLK:
        SetKeyDown(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        SetKeyDown(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
        SetKeyDown(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        SetKeyDown(VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
        SetKeyDown(VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        SetKeyDown(VK_MBUTTON, false);
        break;
    default:
        break;
    }
    NotifyInputHooks(message, HeldFlags(), sx, sy);
    // The delta goes through 16 bits to keep its sign: -120 becomes 0xFF88 in the high half, which
    // WheelDelta turns back into -120.
    if (message == WM_MOUSEWHEEL)
        return SendMessage(window, message,
                           HeldFlags() | static_cast<std::uintptr_t>(static_cast<std::uint16_t>(wheelDelta))
                                             << 16,
                           MakePointParam(sx, sy));
    return SendMessage(window, message, HeldFlags(), MakePointParam(clientX, clientY));
}

std::intptr_t SendKey(WindowHandle window, int virtualKey, bool down) {
    SetKeyDown(virtualKey, down);
    // When Alt itself is released its state is already up, so the key is compared as well;
    // otherwise its release would go out as WM_KEYUP.
    const bool system = virtualKey == VK_MENU || IsKeyDown(VK_MENU);
    const unsigned message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    const CursorPoint at = GetCursorPos();
    NotifyInputHooks(message, static_cast<std::uintptr_t>(virtualKey), at.x, at.y);
    return SendMessage(window, message, static_cast<std::uintptr_t>(virtualKey), 0);
}

} // namespace compat::ui
