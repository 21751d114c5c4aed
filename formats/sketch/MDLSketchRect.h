// A rectangle of a sketch: four 32-bit sketch coordinates (tenths of a point) in the order top, left,
// bottom, right.
#pragma once

#include <array>
#include <cstdint>

struct MDLSketchRect {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;

    // The four coordinates in the order kept, each as a 16.16 exchange coordinate: value * 65536 / 10,
    // truncated toward zero and held to the 32-bit range.
    std::array<std::int32_t, 4> ToFixedRect() const;
};
