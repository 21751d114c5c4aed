// Windows of the user-interface stand-in: opaque handles, points and rectangles in screen pixels.
#pragma once

#include <cstdint>

namespace compat::ui {

using WindowHandle = std::uint32_t;
constexpr WindowHandle kNoWindow = 0;

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

} // namespace compat::ui
