// A colour of four floats, red, green, blue and alpha, each 0 to 1.
#pragma once

#include <cstdint>

struct RGBAColor {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    // Four bytes, each divided by 255.
    static RGBAColor FromBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // A 0x00BBGGRR colour value with alpha 1.
    static RGBAColor FromColorRef(std::uint32_t c) {
        return FromBytes(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 255);
    }
    bool operator==(const RGBAColor&) const = default;
};
