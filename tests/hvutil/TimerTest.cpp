/*
 * Checks the millisecond timing helpers against a clock moved by hand, so no result depends on
 * real elapsed time. The fixture puts a manual source in place, a test sets its wall and processor
 * times, and hvTimer and the hv functions then read those values. Expected numbers follow from 100
 * ns processor units, rounding to the nearest millisecond and 32-bit counts.
 */
#include "hvutil/Timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "compat/clock/Clock.h"

namespace {

using compat::clock::ManualSource;
using compat::clock::ScopedSource;

constexpr std::uint64_t kMsUnits = 10000; // 100 ns units per millisecond

class TimerTest : public ::testing::Test {
protected:
    // Declared before scope because scope is built from it; destruction in reverse order ends the
    // scope while the source still exists.
    ManualSource clock;
    ScopedSource scope{clock};

    void SetCpuMs(std::uint64_t ms) { clock.cpu = {0, ms * kMsUnits}; }
};

TEST_F(TimerTest, CpuTimeIsKernelPlusUserRoundedToMilliseconds) {
    struct Case {
        std::uint64_t kernel, user;
        std::uint32_t ms;
    };
    // Half a millisecond rounds up: 14999 units give 1 and 15000 give 2.
    const std::vector<Case> cases = {
        {0, 0, 0},
        {0, 4999, 0},
        {0, 5000, 1},
        {0, 14999, 1},
        {0, 15000, 2},
        {10000, 4999, 1},
        {7500, 7500, 2},
        {0, 123456789, 12346},
        // Only the low 32 bits of the millisecond count remain.
        {0, (0x100000000ULL + 7) * kMsUnits, 7},
    };
    for (const Case& c : cases) {
        clock.cpu = {c.kernel, c.user};
        EXPECT_EQ(c.ms, hv::GetCPUTimeMs()) << c.kernel << "+" << c.user;
    }
}

TEST_F(TimerTest, FlagsChooseTheClock) {
    clock.steadyMs = 1000;
    SetCpuMs(50);
    struct Case {
        unsigned flags;
        std::uint32_t startTicks, startCpu, elapsed;
    };
    // After the start the wall clock advances by 300 ms and the processor time by 20 ms.
    const std::vector<Case> cases = {{1, 1000, 0, 300}, {2, 0, 50, 20}, {3, 1000, 50, 20}};
    // With both flag bits set, both starts are recorded, but the processor clock decides the
    // elapsed time: 70 - 50 = 20, not 300.
    for (const Case& c : cases) {
        clock.steadyMs = 1000;
        SetCpuMs(50);
        hvTimer timer(c.flags);
        EXPECT_EQ(c.startTicks, timer.m_startTicks) << c.flags;
        EXPECT_EQ(c.startCpu, timer.m_startCpuMs) << c.flags;
        clock.steadyMs += 300;
        SetCpuMs(70);
        EXPECT_EQ(c.elapsed, timer.GetElapsed()) << c.flags;
    }
}

TEST_F(TimerTest, ElapsedSurvivesTickCountWrapAndRestart) {
    clock.steadyMs = 0xFFFFFFFFULL - 9; // 10 ms before the 32-bit tick count wraps
    hvTimer timer(hvTimer::kTickCount);
    EXPECT_EQ(0xFFFFFFF6u, timer.m_startTicks);
    // The low 32 bits are now 15, and 15 - 0xFFFFFFF6 in unsigned arithmetic is 25.
    clock.steadyMs += 25;
    EXPECT_EQ(25u, timer.GetElapsed());

    const hvTimer copy = timer; // measures from the same start
    timer.Start();
    EXPECT_EQ(0u, timer.GetElapsed());
    clock.steadyMs += 5;
    EXPECT_EQ(5u, timer.GetElapsed());
    EXPECT_EQ(30u, copy.GetElapsed());
}

TEST_F(TimerTest, SleepGoesThroughTheClockSource) {
    hvTimer timer(hvTimer::kTickCount);
    hv::SleepMs(200);
    EXPECT_EQ(200u, timer.GetElapsed());
    hvTimer cpu(hvTimer::kProcessTime);
    hv::SleepMs(200);
    EXPECT_EQ(0u, cpu.GetElapsed()); // waiting uses no processor time
}

} // namespace
