/*
 * Keeps timers and posted tasks in one shared state, and runs them only while a caller is inside
 * RunLoopFor or, for tasks alone, RunPendingTasks. A step of the loop empties the task queue,
 * picks the earliest timer, sleeps until it is due, sets its next due time and then calls its
 * procedure. Because the procedure may start or stop timers, the loop copies what it needs
 * beforehand and searches the list afresh on the next step.
 */
#include "compat/ui/Timers.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "compat/clock/Clock.h"

namespace compat::ui {
namespace {

// Window and id together name a timer and occur once in the list, since SetTimer reuses a matching
// entry.
struct Timer {
    WindowHandle window;
    std::uintptr_t id;
    std::uint32_t period;
    std::uint64_t due;
    std::uint64_t serial; // stands in for a timer that was stopped and started again while it ran
    TimerProc proc;
};

struct LoopState {
    std::vector<Timer> timers;
    std::deque<std::function<void()>> tasks;
    std::uint64_t nextSerial = 1;
};

LoopState& State() {
    static LoopState state;
    return state;
}

} // namespace

std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, TimerProc proc) {
    if (id == 0) return 0;
    LoopState& s = State();
    // With a period of 0 the timer would fall due again at the same instant, and on a clock that
    // moves only by sleeping the loop would never reach its end.
    const std::uint32_t period = std::max<std::uint32_t>(periodMs, 1);
    const std::uint64_t due = compat::clock::SteadyMs() + period;
    for (Timer& t : s.timers) {
        if (t.window == window && t.id == id) {
            t.period = period;
            t.due = due;
            // A fresh serial puts a restarted timer behind the others that fall due at the same
            // time.
            t.serial = s.nextSerial++;
            t.proc = std::move(proc);
            return id;
        }
    }
    s.timers.push_back({window, id, period, due, s.nextSerial++, std::move(proc)});
    return id;
}

bool KillTimer(WindowHandle window, std::uintptr_t id) {
    auto& timers = State().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end()) return false;
    timers.erase(it);
    return true;
}

void KillWindowTimers(WindowHandle window) {
    auto& timers = State().timers;
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window; }),
        timers.end());
}

std::size_t TimerCount() {
    return State().timers.size();
}

void PostTask(std::function<void()> task) {
    State().tasks.push_back(std::move(task));
}

void RunPendingTasks() {
    // Only the work posted before this call: work that posts more waits for the next step.
    auto& tasks = State().tasks;
    // The count is fixed at entry; the test for empty covers a task that itself clears the queue
    // or runs pending tasks.
    for (std::size_t n = tasks.size(); n > 0 && !tasks.empty(); --n) {
        // Taken off the queue before it runs, so a task that runs the pending tasks itself does
        // not meet itself again.
        std::function<void()> task = std::move(tasks.front());
        tasks.pop_front();
        task();
    }
}

void RunLoopFor(std::uint32_t ms) {
    LoopState& s = State();
    const std::uint64_t end = compat::clock::SteadyMs() + ms;
    for (;;) {
        // Posted work goes before timers, including work that posted work posts.
        while (!s.tasks.empty())
            RunPendingTasks();
        const std::uint64_t now = compat::clock::SteadyMs();
        // The timer that falls due first (the one started first among equals).
        const Timer* next = nullptr;
        for (const Timer& t : s.timers)
            if (!next || t.due < next->due || (t.due == next->due && t.serial < next->serial)) next = &t;
        // The due time decides, not the current time: a timer due exactly at the end still fires,
        // and so does one due within the span when slow work has already carried the clock past
        // it.
        if (!next || next->due > end) {
            if (now < end) compat::clock::SleepMs(static_cast<std::uint32_t>(end - now));
            while (!s.tasks.empty())
                RunPendingTasks();
            return;
        }
        if (next->due > now) compat::clock::SleepMs(static_cast<std::uint32_t>(next->due - now));
        // `next` points into the vector, which the procedure may change, so its values are copied
        // out.
        const WindowHandle window = next->window;
        const std::uintptr_t id = next->id;
        const std::uint64_t serial = next->serial;
        TimerProc proc = next->proc; // the procedure may kill or restart its own timer
        // Done before the call, so a procedure that kills or restarts its own timer has the last
        // word. A 100 ms timer due at 100 but reached at 350 fires once and is next due at 450.
        for (Timer& t : s.timers)
            if (t.window == window && t.id == id && t.serial == serial)
                t.due = compat::clock::SteadyMs() + t.period;
        // A timer without a procedure is still rescheduled, but calls nothing.
        if (proc) proc(window, id);
    }
}

void ResetTimers() {
    State().timers.clear();
    State().tasks.clear();
}

} // namespace compat::ui
