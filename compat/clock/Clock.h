// Clocks: the millisecond tick count, the process's processor time, the current time as a FILETIME and a
// thread sleep. Every reading goes through one replaceable source so that tests can drive time by hand.
#pragma once

#include <cstdint>

namespace compat::clock {

// 100-nanosecond units between 1601-01-01 and 1970-01-01 (UTC).
constexpr std::uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;
constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000ULL;

// A FILETIME: UTC in 100-nanosecond units since 1601-01-01, as two 32-bit halves.
struct FileTime {
    std::uint32_t low = 0;
    std::uint32_t high = 0;

    static FileTime FromUnits(std::uint64_t units) {
        return {static_cast<std::uint32_t>(units), static_cast<std::uint32_t>(units >> 32)};
    }
    std::uint64_t Units() const { return (static_cast<std::uint64_t>(high) << 32) | low; }
};

// Processor time the process has used, in 100-nanosecond units.
struct ProcessTimes {
    std::uint64_t kernel = 0;
    std::uint64_t user = 0;
};

// Where the readings come from. The system source reads the Linux clocks.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t SteadyMs() = 0;      // monotonic milliseconds from an arbitrary start
    virtual ProcessTimes ProcessCpu() = 0;     // all threads of the process
    virtual std::uint64_t FileTimeUnits() = 0; // current UTC time, 100 ns units since 1601
    virtual void Sleep(std::uint32_t ms) = 0;  // suspends the calling thread
};

Source& SystemSource();

// Replaces the source of every reading; nullptr restores the system source. Not synchronised: set it before
// the threads that read the clocks start (tests do it in their set-up).
void SetSource(Source* source);
Source& CurrentSource();

// Readings through the current source.
std::uint64_t SteadyMs();
std::uint32_t TickCount(); // the low 32 bits of SteadyMs: wraps after about 49.7 days
ProcessTimes ProcessCpu();
FileTime CurrentFileTime();
void SleepMs(std::uint32_t ms);

// Installs a source for the lifetime of the object and restores the previous one afterwards.
class ScopedSource {
public:
    explicit ScopedSource(Source& source) : previous_(&CurrentSource()) { SetSource(&source); }
    ~ScopedSource() { SetSource(previous_); }
    ScopedSource(const ScopedSource&) = delete;
    ScopedSource& operator=(const ScopedSource&) = delete;

private:
    Source* previous_;
};

// A source whose readings the caller sets; Sleep advances the steady clock and the file time instead of
// waiting.
class ManualSource : public Source {
public:
    std::uint64_t steadyMs = 0;
    ProcessTimes cpu;
    std::uint64_t fileTime = kFileTimeUnixEpoch;

    std::uint64_t SteadyMs() override { return steadyMs; }
    ProcessTimes ProcessCpu() override { return cpu; }
    std::uint64_t FileTimeUnits() override { return fileTime; }
    void Sleep(std::uint32_t ms) override {
        steadyMs += ms;
        fileTime += static_cast<std::uint64_t>(ms) * 10000;
    }
};

} // namespace compat::clock
