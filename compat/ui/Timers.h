// Window timers and posted work, run by the headless message loop on the injectable clock
// (compat/clock/Clock.h), so that tests and the host drive time by hand.
//
// A timer fires at the loop's first step at or after it falls due and is then due one period after that
// step; a late timer fires once, not once per missed period, as the platform coalesces its timer messages.
#pragma once

#include <cstdint>
#include <functional>

#include "compat/ui/Window.h"

namespace compat::ui {

using TimerProc = std::function<void(WindowHandle window, std::uintptr_t id)>;

// Starts (or restarts, replacing the procedure) timer `id` of `window`, due `periodMs` (at least 1) from now.
// Answers `id`; 0 for id 0.
std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, TimerProc proc);
// False when the window has no such timer.
bool KillTimer(WindowHandle window, std::uintptr_t id);
void KillWindowTimers(WindowHandle window);
std::size_t TimerCount();

// Work to run at the loop's next step, after the work posted before it.
void PostTask(std::function<void()> task);

// Runs the loop for `ms` milliseconds of the current clock: posted work first (also what it posts), then the
// timers in the order they fall due, sleeping (through the clock) between them. A procedure may start and
// stop timers.
void RunLoopFor(std::uint32_t ms);
// Runs the work posted so far (not what it posts).
void RunPendingTasks();

// Drops every timer and posted task (tests, module unload).
void ResetTimers();

} // namespace compat::ui
