// The thread's queue of posted messages: posted to a window, peeked at by message range without removing,
// taken, translated (key presses into the characters they type) and dispatched to the window's message
// target (compat/ui/Input.h). User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "compat/ui/Window.h"

namespace compat::ui {

constexpr unsigned WM_SYSCHAR = 0x0106;
constexpr unsigned WM_SYSCOMMAND = 0x0112;
constexpr unsigned WM_CAPTURECHANGED = 0x0215;

struct QueuedMessage {
    WindowHandle window = kNoWindow;
    unsigned message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

void PostMessage(WindowHandle window, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
// The first waiting message whose number lies in [first, last] (0 and 0: any message), taken out of the queue
// when `remove`; nothing when none waits.
std::optional<QueuedMessage> PeekMessage(unsigned first, unsigned last, bool remove);
std::size_t CountQueuedMessages();
// For a key press of a key that types a character (letters, digits, blank, Enter, Backspace, Tab, Escape),
// posts its WM_CHAR (WM_SYSCHAR for a system key press); false for other messages.
bool TranslateMessage(const QueuedMessage& message);
// Hands the message to its window's target; 0 when the window has none.
std::intptr_t DispatchMessage(const QueuedMessage& message);
void ClearMessageQueue();

} // namespace compat::ui
