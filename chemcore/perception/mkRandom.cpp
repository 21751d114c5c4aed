#include "chemcore/perception/mkRandom.h"

int mkRandom::Next() {
    m_seed = m_seed * 214013u + 2531011u;
    return static_cast<int>((m_seed >> 16) & 0x7FFFu);
}

int mkRandom::NextInRange(int low, int high) {
    const double r = Next();
    const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
    // r is at most 32767, so the quotient stays below the span and the result never exceeds high.
    return low + static_cast<int>(r * span / 32768.0);
}
