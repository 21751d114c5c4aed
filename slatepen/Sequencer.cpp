/*
 * Runs work at once, or queues it while a timer-based pause is on and empties the queue when the
 * paused work has finished.
 */
#include "slatepen/Sequencer.h"

#include "compat/ui/Timers.h"

namespace slatepen {

Sequencer::Sequencer(compat::ui::WindowHandle window, std::uintptr_t timerId)
    : window_(window), timerId_(timerId) {}

Sequencer::~Sequencer() {
    *alive_ = false;
    compat::ui::KillTimer(window_, timerId_);
}

void Sequencer::Run(std::function<void()> work) {
    if (pausing_) {
        waiting_.push_back(std::move(work));
        return;
    }
    Execute(work);
}

void Sequencer::Tick(const std::function<void()>& work) {
    if (!pausing_) Execute(work);
}

void Sequencer::Execute(const std::function<void()>& work) {
    // The work may itself start a pause; the queue then stays as it is until the rest runs through
    // Execute and reaches this loop.
    work();
    while (!pausing_ && !waiting_.empty()) {
        std::function<void()> next = std::move(waiting_.front());
        // Taken out before it runs, since next may call Run and come back to this loop.
        waiting_.pop_front();
        next();
    }
}

void Sequencer::Pause(std::uint32_t ms, std::function<void()> rest) {
    if (ms == 0) {
        rest();
        return;
    }
    pausing_ = true;
    std::weak_ptr<bool> alive = alive_;
    compat::ui::SetTimer(window_, timerId_, ms,
                         [this, alive, rest = std::move(rest)](compat::ui::WindowHandle, std::uintptr_t) {
                             if (alive.expired()) return;
                             compat::ui::KillTimer(window_, timerId_);
                             // Cleared before the rest runs, so that the rest may pause again.
                             pausing_ = false;
                             Execute(rest);
                         });
}

} // namespace slatepen
