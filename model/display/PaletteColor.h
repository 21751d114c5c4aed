// The view's 512-entry colour table (red through yellow and green to blue), from which chains and groups
// take distinct colours by number.
#pragma once

#include <array>
#include <cstdint>

struct PaletteColor {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    bool operator==(const PaletteColor&) const = default;
};

// Entry (68 * index) mod 512 of the table. Neighbouring indexes land far apart in the table, so that
// consecutive chains get clearly different colours.
PaletteColor GetPaletteColor(std::uint32_t index);

// The same entry as red, green and blue bytes: each component times 255, cut to an integer.
std::array<std::uint8_t, 3> GetPaletteColorBytes(std::uint32_t index);
