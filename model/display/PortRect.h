// The rectangle of the drawing code: four signed 32-bit integers in the order top, left, bottom, right.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

struct PortRect {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool operator==(const PortRect&) const = default;

    // The intersection; an empty one has zero height or width, never a negative one.
    static PortRect Intersect(const PortRect& a, const PortRect& b) {
        PortRect r;
        r.top = std::max(a.top, b.top);
        r.left = std::max(a.left, b.left);
        r.bottom = std::max(std::min(a.bottom, b.bottom), r.top);
        r.right = std::max(std::min(a.right, b.right), r.left);
        return r;
    }
    // Replaces the rectangle by its intersection with other; true when that has positive width and height.
    bool Sect(const PortRect& other) {
        *this = Intersect(*this, other);
        return Width() > 0 && Height() > 0;
    }
    // Every edge differs by at most the tolerance.
    bool NearlyEquals(const PortRect& other, std::int32_t tolerance) const {
        return std::abs(top - other.top) <= tolerance && std::abs(left - other.left) <= tolerance &&
               std::abs(bottom - other.bottom) <= tolerance && std::abs(right - other.right) <= tolerance;
    }
    // The rectangle spanning two points: top and left the smaller, bottom and right the larger coordinates.
    static PortRect FromPoints(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
        return {std::min(y1, y2), std::min(x1, x2), std::max(y1, y2), std::max(x1, x2)};
    }
};
