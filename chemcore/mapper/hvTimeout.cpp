/*
 * Polls a stopwatch against a limit: Check passes while time remains and hands expiry to
 * OnExpired, which throws or returns false.
 */
#include "chemcore/mapper/hvTimeout.h"

hvTimeout::hvTimeout(std::uint32_t limit, bool throwOnExpiry, unsigned clockFlags)
    : hvTimer(clockFlags), m_active(limit != 0), m_throwOnExpiry(throwOnExpiry), m_limit(limit) {}

bool hvTimeout::IsExpired() const {
    return m_limit != 0 && GetElapsed() >= m_limit;
}

bool hvTimeout::Check() {
    // Clearing m_active silences Check even when a limit is set; IsExpired does not look at that
    // flag.
    if (!m_active || m_limit == 0) return true;
    if (GetElapsed() < m_limit) return true;
    return OnExpired();
}

bool hvTimeout::OnExpired() {
    if (m_throwOnExpiry) throw Timeout();
    return false;
}

double hvTimeout::GetElapsedFraction() const {
    if (m_limit == 0) return 0.0;
    return static_cast<double>(GetElapsed()) / static_cast<double>(m_limit);
}
