// The program's work in order on its one thread. A pause in the middle of some work (the replay's waits
// between steps, the waits before a picture is rebuilt) becomes a timer step: the rest of the work runs once
// the pause has passed, and what arrives in the meantime (input, commands) waits until the work is done, in
// the order it came, as it would behind a pause that blocks the thread. Timer ticks that come during a pause
// are dropped, as the platform merges the timer messages a blocked thread does not take.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "compat/ui/Window.h"

namespace slatepen {

class Sequencer {
public:
    // `window` and `timerId` name the timer the pauses run on.
    Sequencer(compat::ui::WindowHandle window, std::uintptr_t timerId);
    ~Sequencer();
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    // Runs `work` now, unless a pause is going on: then after the pause and the work queued before it.
    void Run(std::function<void()> work);
    // A timer's tick: runs now, or is dropped during a pause.
    void Tick(const std::function<void()>& work);
    // Called by work: `rest` runs `ms` milliseconds later (at once for 0). Work that calls it must do
    // nothing more after the call, nor may its callers.
    void Pause(std::uint32_t ms, std::function<void()> rest);
    bool Pausing() const { return pausing_; }

private:
    void Execute(const std::function<void()>& work);
    compat::ui::WindowHandle window_;
    std::uintptr_t timerId_;
    bool pausing_ = false;
    std::deque<std::function<void()>> waiting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace slatepen
