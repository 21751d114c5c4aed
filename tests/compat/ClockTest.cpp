/*
 * Checks the conversion between a 64-bit count of 100-nanosecond units and its two 32-bit halves,
 * the replacement of the time source, and the system clocks. The free functions read through the
 * current source, so a scoped replacement changes their results until its scope ends. System
 * readings are compared by order, since their exact values can't be known beforehand.
 */
#include "compat/clock/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace compat::clock;

std::uint64_t SystemClockUnits() {
    using namespace std::chrono;
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<std::uint64_t>(since1970 / 100) + kFileTimeUnixEpoch;
}

TEST(ClockTest, FileTimeHalvesAndEpoch) {
    const FileTime t = FileTime::FromUnits(0x01D9ABCD12345678ULL);
    EXPECT_EQ(0x12345678u, t.low);
    EXPECT_EQ(0x01D9ABCDu, t.high);
    EXPECT_EQ(0x01D9ABCD12345678ULL, t.Units());

    // The system's current FILETIME lies between two readings of the standard clock converted independently.
    const std::uint64_t before = SystemClockUnits();
    const std::uint64_t now = CurrentFileTime().Units();
    const std::uint64_t after = SystemClockUnits();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    // 2000-01-01 is 125911584000000000 units after 1601.
    EXPECT_GT(now, 125911584000000000ULL);
}

TEST(ClockTest, InjectedSourceAndRestore) {
    Source& system = CurrentSource();
    EXPECT_EQ(&SystemSource(), &system);
    {
        ManualSource manual;
        // Declared after the manual source, so it is destroyed first and the system source is back
        // while the manual one still exists.
        ScopedSource scope(manual);
        manual.steadyMs = 0x100000000ULL + 42;
        EXPECT_EQ(0x100000000ULL + 42, SteadyMs());
        // The tick count holds the low 32 bits of the steady clock, so 2^32 + 42 reads as 42.
        EXPECT_EQ(42u, TickCount());
        manual.cpu = {3, 4};
        EXPECT_EQ(3u, ProcessCpu().kernel);
        EXPECT_EQ(4u, ProcessCpu().user);
        SleepMs(1500); // advances the manual clocks instead of waiting
        EXPECT_EQ(0x100000000ULL + 1542, SteadyMs());
        // 1500 ms are 15,000,000 units of 100 ns, added to a manual clock that starts at the Unix
        // epoch.
        EXPECT_EQ(kFileTimeUnixEpoch + 15000000, CurrentFileTime().Units());
    }
    EXPECT_EQ(&SystemSource(), &CurrentSource());
}

TEST(ClockTest, SystemClocksMoveForward) {
    const std::uint64_t steady = SteadyMs();
    const ProcessTimes cpu = ProcessCpu();
    volatile double sink = 0;
    for (int i = 0; i < 200000; ++i)
        sink = sink + i * 0.5;
    EXPECT_LE(steady, SteadyMs());
    const ProcessTimes later = ProcessCpu();
    EXPECT_LE(cpu.kernel + cpu.user, later.kernel + later.user);
    SleepMs(0);
}

} // namespace
