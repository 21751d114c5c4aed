/*
 * Converts a sketch rectangle to 16.16 fixed point by passing the four edges through one
 * saturating helper.
 */
#include "formats/sketch/MDLSketchRect.h"

#include <limits>

namespace {
std::int32_t ToFixed(std::int32_t value) {
    // 64-bit product: a sketch coordinate above 32767 tenths would overflow 32 bits.
    const std::int64_t scaled = static_cast<std::int64_t>(value) * 65536 / 10;
    // A coordinate of 327680 gives 2147483648, one past the maximum, and is held to 2147483647.
    if (scaled > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (scaled < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(scaled);
}
} // namespace

std::array<std::int32_t, 4> MDLSketchRect::ToFixedRect() const {
    return {ToFixed(top), ToFixed(left), ToFixed(bottom), ToFixed(right)};
}
