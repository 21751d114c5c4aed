// What an off-screen rendering of the view hands back besides its pixels: the 40-byte bitmap header of a
// device-independent bitmap, with the picture's resolution in pixels per metre.
#pragma once

#include <cstdint>
#include <vector>

// The off-screen bitmap's size: tiles of 1024 x 1024 pixels.
constexpr std::int32_t kTileSize = 1024;

struct DibHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;

    // The header as its 40 bytes, little-endian.
    std::vector<std::uint8_t> Bytes() const;
};

// Pixels per metre for a resolution: the truncation of dpi x 39.444444444444443 (the rendering's own
// factor, not 39.37).
std::int32_t PixelsPerMetre(std::int32_t dpi);
