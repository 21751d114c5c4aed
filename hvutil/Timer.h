// A stopwatch over wall-clock milliseconds (the tick count) or the process's processor time, and the
// processor-time clock itself.
#pragma once

#include <cstdint>

namespace hv {

// Processor time (kernel plus user) of the whole process, rounded to the nearest millisecond; the low
// 32 bits.
std::uint32_t GetCPUTimeMs();

// Suspends the calling thread.
void SleepMs(std::uint32_t milliseconds);

} // namespace hv

class hvTimer {
public:
    // The exception a time limit throws on expiry; it is defined with the time limit.
    class Timeout;

    static constexpr std::uint8_t kTickCount = 1;   // measure wall time
    static constexpr std::uint8_t kProcessTime = 2; // measure processor time (wins over the tick count)

    explicit hvTimer(unsigned flags);
    hvTimer(const hvTimer&) = default;
    hvTimer& operator=(const hvTimer&) = default;
    virtual ~hvTimer() = default;

    // Records the start values of the selected clocks (0 for a clock not selected).
    void Start();

    // Milliseconds since the start: processor time when it is selected, else the tick count. Unsigned 32-bit
    // differences, so a wrap of the tick count still gives the true time.
    std::uint32_t GetElapsed() const;

    std::uint32_t m_startTicks = 0;
    std::uint32_t m_startCpuMs = 0;
    std::uint8_t m_flags = 0;
};
