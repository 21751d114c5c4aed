/*
 * Builds a 512-entry colour table on first use and hands out entries as floats or bytes. An index
 * is multiplied by 68 and wrapped to the table size, so any 32-bit index is valid. As 68 and 512
 * share the factor 4, 128 different entries are reached, and index 128 gives the same colour as
 * index 0.
 */
#include "model/display/PaletteColor.h"

#include <array>

namespace {

constexpr std::size_t kPaletteSize = 512;

std::array<PaletteColor, kPaletteSize> BuildPalette() {
    std::array<PaletteColor, kPaletteSize> table{};
    for (std::size_t i = 0; i < kPaletteSize; ++i) {
        const float f = static_cast<float>(i);
        PaletteColor& c = table[i];
        // Neighbouring ramps meet in the same colour: entries 255 and 256 are both yellow, 383 and
        // 384 both green.
        if (i < 256) {
            c = {1.0f, f / 255.0f, 0.0f, 0.0f};
        } else if (i < 384) {
            c = {(383.0f - f) / 127.0f, 1.0f, 0.0f, 0.0f};
        } else {
            c = {0.0f, 1.0f - (f - 384.0f) / 127.0f, (f - 384.0f) / 127.0f, 0.0f};
        }
    }
    return table;
}

// A component in [0, 1] as a byte. The small margin keeps exact products (68 / 255 * 255) from falling just
// below their integer in float arithmetic.
std::uint8_t ColorByte(float component) {
    // Written as a negated comparison so that NaN also gives 0.
    if (!(component > 0.0f)) return 0;
    if (component >= 1.0f) return 255;
    return static_cast<std::uint8_t>(static_cast<double>(component) * 255.0 + 1e-4);
}

} // namespace

PaletteColor GetPaletteColor(std::uint32_t index) {
    static const std::array<PaletteColor, kPaletteSize> table = BuildPalette();
    const std::uint64_t entry = (68ULL * index) % kPaletteSize;
    return table[static_cast<std::size_t>(entry)];
}

std::array<std::uint8_t, 3> GetPaletteColorBytes(std::uint32_t index) {
    const PaletteColor c = GetPaletteColor(index);
    return {ColorByte(c.red), ColorByte(c.green), ColorByte(c.blue)};
}
