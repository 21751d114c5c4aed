// Mouse and keyboard input of the user-interface stand-in: the message numbers and flag bits of mouse and
// key messages, the asynchronous state of keys and buttons that the system reports (which keys are down,
// where the cursor is), message targets that take a window's messages, and synthetic input that changes the
// state as a real device would and delivers the message to a window. Both backends feed the same state.
#pragma once

#include <cstdint>

#include "compat/ui/Window.h"

namespace compat::ui {

constexpr unsigned WM_KEYUP = 0x0101;
constexpr unsigned WM_SYSKEYDOWN = 0x0104;
constexpr unsigned WM_SYSKEYUP = 0x0105;
constexpr unsigned WM_SETFOCUS = 0x0007;
constexpr unsigned WM_CONTEXTMENU = 0x007B;
constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;
constexpr unsigned WM_MBUTTONDOWN = 0x0207;
constexpr unsigned WM_MBUTTONUP = 0x0208;
constexpr unsigned WM_MOUSEWHEEL = 0x020A;

// Button and modifier bits of a mouse message's wParam.
constexpr unsigned MK_LBUTTON = 0x0001;
constexpr unsigned MK_RBUTTON = 0x0002;
constexpr unsigned MK_SHIFT = 0x0004;
constexpr unsigned MK_CONTROL = 0x0008;
constexpr unsigned MK_MBUTTON = 0x0010;

// Virtual keys the control tests by name.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int WHEEL_DELTA = 120;

// A mouse message's lParam: client x in the low and y in the high 16 bits, both signed.
inline std::intptr_t MakePointParam(int x, int y) {
    return static_cast<std::intptr_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
                                      static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
}
inline int PointParamX(std::intptr_t lParam) {
    return static_cast<std::int16_t>(lParam & 0xFFFF);
}
inline int PointParamY(std::intptr_t lParam) {
    return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
}
// The wheel's wParam: the modifier bits low, the signed delta in the high 16 bits.
inline int WheelDelta(std::uintptr_t wParam) {
    return static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
}

// What takes a window's messages (its window procedure).
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual std::intptr_t OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// Null removes the window's target.
void SetMessageTarget(WindowHandle window, MessageTarget* target);
MessageTarget* GetMessageTarget(WindowHandle window);
// Delivers the message to the window's target; 0 when it has none.
std::intptr_t SendMessage(WindowHandle window, unsigned message, std::uintptr_t wParam = 0,
                          std::intptr_t lParam = 0);

// The asynchronous state: whether a key or button (by virtual key) is down, and the cursor in screen pixels.
bool IsKeyDown(int virtualKey);
void SetKeyDown(int virtualKey, bool down);
struct CursorPoint {
    int x = 0, y = 0;
};
CursorPoint GetCursorPos();
void SetCursorPos(int x, int y);
// Every key and button up, the cursor at (0, 0), no message targets.
void ResetInput();

// Synthetic input to a window, at a point of its client area: the cursor moves there, the button's state
// changes (for a press or release), and the message goes to the window with the buttons and modifiers held
// in its wParam. A wheel message carries the delta and the screen point, as the system sends it.
std::intptr_t SendMouse(WindowHandle window, unsigned message, int clientX, int clientY, int wheelDelta = 0);
// A key pressed or released: its state changes and WM_KEYDOWN or WM_KEYUP goes to the window (WM_SYSKEYDOWN
// or WM_SYSKEYUP for Alt, and while Alt is held).
std::intptr_t SendKey(WindowHandle window, int virtualKey, bool down);

} // namespace compat::ui
