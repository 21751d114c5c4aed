/*
 * Reads the platform clocks for a stopwatch: Start stores a baseline for the selected clocks and
 * GetElapsed subtracts it from a fresh reading, so calling Start again restarts the measurement.
 */
#include "hvutil/Timer.h"

#include "compat/clock/Clock.h"

namespace hv {

std::uint32_t GetCPUTimeMs() {
    // Linux always keeps per-process times, so there is no fallback to the tick count.
    const compat::clock::ProcessTimes times = compat::clock::ProcessCpu();
    const std::uint64_t units = times.kernel + times.user;
    // Adding half the divisor rounds to nearest, since the division truncates: 14999 units give 1,
    // 15000 give 2.
    return static_cast<std::uint32_t>((units + 5000) / 10000);
}

void SleepMs(std::uint32_t milliseconds) {
    compat::clock::SleepMs(milliseconds);
}

} // namespace hv

hvTimer::hvTimer(unsigned flags) : m_flags(static_cast<std::uint8_t>(flags)) {
    Start();
}

void hvTimer::Start() {
    m_startTicks = (m_flags & kTickCount) ? compat::clock::TickCount() : 0;
    m_startCpuMs = (m_flags & kProcessTime) ? hv::GetCPUTimeMs() : 0;
}

std::uint32_t hvTimer::GetElapsed() const {
    if (m_flags & kProcessTime) return hv::GetCPUTimeMs() - m_startCpuMs;
    return compat::clock::TickCount() - m_startTicks;
}
