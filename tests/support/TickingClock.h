// A fake clock for time-limit tests: the process time moves on by a fixed step at every reading, so a
// limit expires after a known number of readings however fast the code runs.
#pragma once

#include <cstdint>

#include "compat/clock/Clock.h"

class TickingCpuSource : public compat::clock::ManualSource {
public:
    explicit TickingCpuSource(std::uint32_t stepMs) : m_step(static_cast<std::uint64_t>(stepMs) * 10000) {}
    compat::clock::ProcessTimes ProcessCpu() override {
        cpu.user += m_step;
        return cpu;
    }

private:
    std::uint64_t m_step;
};
