// The headless loop's timers and posted work on a hand-driven clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/clock/Clock.h"
#include "compat/ui/Timers.h"

using namespace compat::ui;

namespace {

class TimersTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTimers(); }
    void TearDown() override { ResetTimers(); }
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scoped{clock};
    std::vector<std::string> log;
    void Note(const std::string& what) { log.push_back(what + "@" + std::to_string(clock.steadyMs)); }
};

TEST_F(TimersTest, TimersFireInDueOrderOnTheClockAndStopWhenKilled) {
    SetTimer(7, 1, 50, [&](WindowHandle w, std::uintptr_t id) {
        Note("a" + std::to_string(w) + "." + std::to_string(id));
    });
    SetTimer(8, 1, 120, [&](WindowHandle, std::uintptr_t) { Note("b"); });
    RunLoopFor(130);
    EXPECT_EQ(log, (std::vector<std::string>{"a7.1@50", "a7.1@100", "b@120"}));
    EXPECT_EQ(clock.steadyMs, 130u) << "the loop runs for the whole time";
    EXPECT_TRUE(KillTimer(7, 1));
    EXPECT_FALSE(KillTimer(7, 1));
    log.clear();
    RunLoopFor(200);
    EXPECT_EQ(log, (std::vector<std::string>{"b@240"}));
}

TEST_F(TimersTest, AProcedureThatRestartsItsTimerDoesNotQueueTicks) {
    // As the view does: kill the timer at the start of a tick, set it again at the end; a tick that takes
    // 70 ms pushes the next one out instead of queueing one.
    SetTimer(1, 1, 50, [&](WindowHandle w, std::uintptr_t id) {
        KillTimer(w, id);
        Note("tick");
        clock.Sleep(70);
        SetTimer(w, id, 50, [&](WindowHandle, std::uintptr_t) { Note("again"); });
    });
    RunLoopFor(200);
    EXPECT_EQ(log, (std::vector<std::string>{"tick@50", "again@170"}));
}

TEST_F(TimersTest, PostedWorkRunsFirstAndInOrder) {
    PostTask([&] { Note("one"); });
    PostTask([&] {
        Note("two");
        PostTask([&] { Note("three"); }); // still before the timer
    });
    SetTimer(1, 5, 10, [&](WindowHandle, std::uintptr_t) { Note("timer"); });
    RunLoopFor(10);
    EXPECT_EQ(log, (std::vector<std::string>{"one@0", "two@0", "three@0", "timer@10"}));
    EXPECT_EQ(SetTimer(1, 0, 10, nullptr), 0u) << "id 0 is no timer";
    KillWindowTimers(1);
    EXPECT_EQ(TimerCount(), 0u);
}

} // namespace
