// The time limit on the fake clock: the clock it measures, expiry exactly at the limit, throwing or
// answering false, restart, copies and the elapsed fraction.
#include "chemcore/mapper/hvTimeout.h"

#include <gtest/gtest.h>

#include "compat/clock/Clock.h"

namespace {

class hvTimeoutTest : public ::testing::Test {
protected:
    // Sets the process time to an absolute value rather than advancing it; a millisecond is 10000
    // units, so Cpu(99) stores 990000.
    void Cpu(std::uint64_t ms) { clock.cpu = {0, ms * 10000}; }

    // Must stay declared before the scope, which takes it by reference: members are built in this
    // order and destroyed in reverse.
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scope{clock};
};

TEST_F(hvTimeoutTest, LimitZeroNeverExpires) {
    // Built as a throwing limit, so a wrong expiry would surface as an exception from Check as
    // well.
    hvTimeout none(0, true, hvTimer::kTickCount);
    clock.steadyMs += 1000000;
    EXPECT_FALSE(none.m_active);
    EXPECT_FALSE(none.IsExpired());
    EXPECT_TRUE(none.Check());
    EXPECT_EQ(none.GetElapsedFraction(), 0.0);
}

TEST_F(hvTimeoutTest, ProcessTimeIgnoresWaitingAndTickCountDoesNot) {
    hvTimeout cpu(100, false, hvTimer::kProcessTime);
    hvTimeout wall(100, false, hvTimer::kTickCount);
    hv::SleepMs(500);
    EXPECT_TRUE(cpu.Check());
    EXPECT_FALSE(wall.Check());
    Cpu(99);
    EXPECT_TRUE(cpu.Check());
    EXPECT_DOUBLE_EQ(cpu.GetElapsedFraction(), 0.99);
    Cpu(100); // exactly the limit
    EXPECT_TRUE(cpu.IsExpired());
    EXPECT_FALSE(cpu.Check());
    EXPECT_FALSE(cpu.Check()); // stays expired
}

TEST_F(hvTimeoutTest, ThrowingLimitThrowsOnEveryCheckUntilRestarted) {
    hvTimeout limit(50, true, hvTimer::kTickCount);
    clock.steadyMs += 50;
    // The second pass shows that throwing does not rearm the limit.
    for (int i = 0; i < 2; ++i) {
        try {
            limit.Check();
            ADD_FAILURE() << "no exception";
        } catch (const hvTimer::Timeout& timeout) {
            EXPECT_STREQ(timeout.what(), "timeout");
        }
    }
    limit.Restart();
    EXPECT_TRUE(limit.Check());
    clock.steadyMs += 49;
    EXPECT_TRUE(limit.Check());
    clock.steadyMs += 1;
    EXPECT_THROW(limit.Check(), std::runtime_error);
}

TEST_F(hvTimeoutTest, CopyMeasuresFromTheSameStart) {
    // Starts at 0xFFFFFFFA, so ten milliseconds later the low 32 bits read 4; only an unsigned
    // 32-bit difference still gives 10.
    clock.steadyMs = 0xFFFFFFFFULL - 5; // the tick count wraps while the limit runs
    hvTimeout limit(20, false, hvTimer::kTickCount);
    clock.steadyMs += 10;
    // Differs from the source in limit, throwing and timer, so the assignment has to replace all
    // three for the checks below to hold.
    hvTimeout copy(1, true, hvTimer::kProcessTime);
    copy = limit;
    EXPECT_EQ(copy.GetElapsed(), 10u);
    EXPECT_FALSE(copy.m_throwOnExpiry);
    clock.steadyMs += 10;
    EXPECT_FALSE(copy.Check());
}

} // namespace

namespace {

TEST_F(hvTimeoutTest, TheTickCountWrappingDoesNotCutTheLimitShort) {
    clock.steadyMs = 0xFFFFFFFFULL - 30;
    hvTimeout limit(100, false, hvTimer::kTickCount);
    // The low 32 bits go from 0xFFFFFFE1 to 68, one millisecond short of the limit.
    clock.steadyMs += 99; // past the wrap
    EXPECT_EQ(limit.GetElapsed(), 99u);
    EXPECT_TRUE(limit.Check());
    clock.steadyMs += 1;
    EXPECT_FALSE(limit.Check());
}

} // namespace
