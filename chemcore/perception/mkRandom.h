// A seeded linear congruential sequence with inclusive bounds (the molecule code scatters the atoms of an
// expanded superatom with it). Plain value; lives on the caller's stack.
#pragma once

#include <cstdint>

struct mkRandom {
    // The next raw value, 0 to 32767: seed := seed * 214013 + 2531011 (mod 2^32), bits 16 to 30.
    int Next();
    // A value from low to high inclusive.
    int NextInRange(int low, int high);
    // NextInRange(m_low, m_high).
    int Draw() { return NextInRange(m_low, m_high); }

    std::uint32_t m_seed = 0;
    std::int32_t m_low = 0;
    std::int32_t m_high = 0;
};
