// Scope guards kept for callers that bracket number conversions with a "C" numeric locale.
#pragma once

namespace hv {

// Every conversion of hvutil/TextUtil.h is locale-free already, so these guards change nothing: they
// neither read nor set the process locale. Holding one costs nothing and documents the intent.
class hvPushLocale {
public:
    hvPushLocale(int category, const char* /*name*/) : m_category(category) {}
    hvPushLocale(const hvPushLocale&) = delete;
    hvPushLocale& operator=(const hvPushLocale&) = delete;
    virtual ~hvPushLocale() = default;

    int Category() const { return m_category; }

private:
    int m_category;
};

// The guard for the numeric category; callers pass "C".
class hvPushNumericLocale : public hvPushLocale {
public:
    explicit hvPushNumericLocale(const char* name = "C") : hvPushLocale(kNumericCategory, name) {}

private:
    static constexpr int kNumericCategory = 1; // LC_NUMERIC on Linux; recorded only, never applied
};

} // namespace hv
