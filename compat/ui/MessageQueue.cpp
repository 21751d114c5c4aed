/*
 * Holds posted messages in one shared queue and serves them in posting order. A message loop takes
 * a message out, translates it, which may post a character message behind it, and then dispatches
 * it straight to the window's target through SendMessage.
 */
#include "compat/ui/MessageQueue.h"

#include <algorithm>
#include <deque>

#include "compat/ui/Input.h"
#include "compat/ui/Windows.h"

namespace compat::ui {
namespace {

std::deque<QueuedMessage>& Queue() {
    static std::deque<QueuedMessage> queue;
    return queue;
}

bool InRange(unsigned message, unsigned first, unsigned last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

} // namespace

void PostMessage(WindowHandle window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    Queue().push_back({window, message, wParam, lParam});
}

std::optional<QueuedMessage> PeekMessage(unsigned first, unsigned last, bool remove) {
    std::deque<QueuedMessage>& queue = Queue();
    const auto it = std::find_if(queue.begin(), queue.end(),
                                 [&](const QueuedMessage& m) { return InRange(m.message, first, last); });
    if (it == queue.end()) return std::nullopt;
    // Copied first, because the erase destroys the element.
    const QueuedMessage message = *it;
    if (remove) queue.erase(it);
    return message;
}

std::size_t CountQueuedMessages() {
    return Queue().size();
}

bool TranslateMessage(const QueuedMessage& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    // Virtual keys of letters and digits equal their ASCII capitals and digits: 'A' (0x41) without
    // Shift becomes 0x41 - 0x41 + 0x61, which is 'a'. Shift is read now, at translation, not when
    // the key message was posted, and does not alter digits.
    const auto key = static_cast<int>(m.wParam);
    char16_t c = 0;
    if (key >= 'A' && key <= 'Z')
        c = static_cast<char16_t>(IsKeyDown(VK_SHIFT) ? key : key - 'A' + 'a');
    else if ((key >= '0' && key <= '9') || key == ' ' || key == 0x0D || key == 0x08 || key == 0x09 ||
             key == 0x1B)
        c = static_cast<char16_t>(key);
    if (c == 0) return false;
    // The character joins the back of the queue, so messages already waiting are taken before it.
    PostMessage(m.window, m.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, c, m.lParam);
    return true;
}

std::intptr_t DispatchMessage(const QueuedMessage& m) {
    return SendMessage(m.window, m.message, m.wParam, m.lParam);
}

void ClearMessageQueue() {
    Queue().clear();
}

} // namespace compat::ui
