// Hooks on the input of the user-interface thread: every mouse and key message, wherever it goes, is shown
// to the hooks first (as the platform's thread hooks see it). Synthetic input (compat/ui/Input.h) and the
// desktop backend's real input both report here.
#pragma once

#include <cstdint>
#include <functional>

namespace compat::ui {

// A mouse message (WM_MOUSEMOVE to WM_MBUTTONUP) or a key message (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN,
// WM_SYSKEYUP; wParam the virtual key) with the cursor's screen position.
using InputHook = std::function<void(unsigned message, std::uintptr_t wParam, int screenX, int screenY)>;

// Answers the hook's id (never 0).
int AddInputHook(InputHook hook);
void RemoveInputHook(int id);
// Shows the message to every hook installed (a hook may remove hooks).
void NotifyInputHooks(unsigned message, std::uintptr_t wParam, int screenX, int screenY);

} // namespace compat::ui
