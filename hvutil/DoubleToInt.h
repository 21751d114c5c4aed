// Float-to-integer conversions with the results of the x86 conversion instruction made explicit.
#pragma once

#include <cstdint>

namespace hv {

// Truncates toward zero. NaN and values outside the 32-bit range give INT32_MIN (the x86 "integer
// indefinite" value), so stored data converted this way keeps the values it always had.
constexpr std::int32_t DoubleToIntX86(double value) noexcept {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// The same for 64-bit results: NaN and values outside the 64-bit range give INT64_MIN.
constexpr std::int64_t DoubleToInt64X86(double value) noexcept {
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

} // namespace hv
