/*
 * The free reading functions look up the current source at each call and forward to it, so a
 * replacement takes effect from the next reading. The system source converts Linux clock and
 * resource-usage values to the units its callers expect. The state they share is one plain
 * pointer, null while no replacement is set.
 */
#include "compat/clock/Clock.h"

#include <cerrno>
#include <ctime>
#include <sys/resource.h>

namespace compat::clock {
namespace {

std::uint64_t Units(const timeval& tv) {
    // A microsecond is ten units: 2 s and 5 us give 20,000,050.
    return static_cast<std::uint64_t>(tv.tv_sec) * kFileTimeUnitsPerSecond +
           static_cast<std::uint64_t>(tv.tv_usec) * 10;
}

class SystemClock final : public Source {
public:
    std::uint64_t SteadyMs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
               static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
    }

    ProcessTimes ProcessCpu() override {
        rusage ru{};
        // A failed query reports zero for both times.
        if (getrusage(RUSAGE_SELF, &ru) != 0) return {};
        return {Units(ru.ru_stime), Units(ru.ru_utime)};
    }

    std::uint64_t FileTimeUnits() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        // Seconds before 1970 are negative; the sum stays positive for any time after 1601.
        const std::int64_t units = static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 +
                                   static_cast<std::int64_t>(kFileTimeUnixEpoch);
        // A clock set before 1601 yields 0; a direct cast of the negative sum would wrap to a huge
        // time.
        return units > 0 ? static_cast<std::uint64_t>(units) : 0;
    }

    void Sleep(std::uint32_t ms) override {
        timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        // nanosleep writes the unslept time back into left, so a sleep interrupted by a signal
        // resumes with the remainder instead of starting over.
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
};

// Not owned: the installed object must outlive its use here.
Source* gSource = nullptr;

} // namespace

Source& SystemSource() {
    static SystemClock system;
    return system;
}

void SetSource(Source* source) {
    gSource = source;
}

Source& CurrentSource() {
    return gSource ? *gSource : SystemSource();
}

std::uint64_t SteadyMs() {
    return CurrentSource().SteadyMs();
}

std::uint32_t TickCount() {
    return static_cast<std::uint32_t>(SteadyMs());
}

ProcessTimes ProcessCpu() {
    return CurrentSource().ProcessCpu();
}

FileTime CurrentFileTime() {
    return FileTime::FromUnits(CurrentSource().FileTimeUnits());
}

void SleepMs(std::uint32_t ms) {
    CurrentSource().Sleep(ms);
}

} // namespace compat::clock
