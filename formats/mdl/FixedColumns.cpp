/*
 * Reads numbers from fixed columns by cutting the field out first and then gathering its digits
 * one by one, so that blanks and stray letters never stop a parse.
 */
#include "formats/mdl/FixedColumns.h"

#include <limits>

namespace {
// The field, or an empty view when it does not lie wholly inside the line.
bool Field(std::string_view line, std::size_t start, std::size_t count, std::string_view& field) {
    if (start >= line.size()) return false;
    // This comes before the width check because kRestOfLine, the largest size_t, would fail it.
    if (count == kRestOfLine) count = line.size() - start;
    if (count > line.size() - start) return false;
    field = line.substr(start, count);
    return true;
}
} // namespace

std::int32_t ParseFixedInt(std::string_view line, std::size_t start, std::size_t count) {
    std::string_view field;
    if (!Field(line, start, count, field)) return 0;
    // Once the value exceeds 2147483648, further digits are ignored. The 64-bit value therefore
    // cannot overflow, and it is already far enough out for the clamping below to give the right
    // end of the range.
    constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t value = 0;
    int sign = 1;
    for (char c : field) {
        if (c == '-' && value == 0)
            sign = -1;
        else if (c >= '0' && c <= '9' && value <= kLimit)
            value = value * 10 + (c - '0');
    }
    value *= sign;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

double ParseFixedReal(std::string_view line, std::size_t start, std::size_t count) {
    std::string_view field;
    if (!Field(line, start, count, field)) return 0.0;
    double value = 0.0;
    double divisor = 1.0;
    bool point = false;
    for (char c : field) {
        if (c == '-') {
            // The divisor carries the sign: "-1.25" ends as 125 / -100.
            divisor = -divisor;
        } else if (c == '.') {
            point = true;
        } else if (c >= '0' && c <= '9') {
            value = value * 10.0 + (c - '0');
            if (point) divisor *= 10.0;
        }
    }
    return value / divisor;
}
