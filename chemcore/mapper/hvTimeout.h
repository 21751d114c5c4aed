// The time limit the chemistry core hands to its long searches: a stopwatch with a limit that either makes
// Check answer false (the search stops and keeps its best result) or throws hvTimer::Timeout, as its owner
// chose when building it.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "hvutil/Timer.h"

class hvTimer::Timeout : public std::runtime_error {
public:
    Timeout() : std::runtime_error("timeout") {}
};

class hvTimeout : public hvTimer {
public:
    // A limit in milliseconds (0: never expires) measured on the selected clock: processor time when
    // kProcessTime is among the flags, else the tick count. The clock starts now.
    explicit hvTimeout(std::uint32_t limit = 0, bool throwOnExpiry = false,
                       unsigned clockFlags = kProcessTime);
    hvTimeout(const hvTimeout&) = default;
    hvTimeout& operator=(const hvTimeout&) = default;

    // Starts the clocks again; limit and flags stay.
    void Restart() { Start(); }
    // False without a limit, else whether the elapsed time has reached it.
    bool IsExpired() const;
    // True while the search may go on; on expiry OnExpired decides.
    bool Check();
    // Throws hvTimer::Timeout when the limit was made to throw; otherwise false.
    bool OnExpired();
    // Elapsed time over the limit (0.0 without a limit).
    double GetElapsedFraction() const;

    bool m_active = false;
    bool m_throwOnExpiry = false;
    std::uint32_t m_limit = 0;
};
