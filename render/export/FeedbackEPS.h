// Encapsulated PostScript from an OpenGL feedback stream of type GL_3D_COLOR: the primitives (points, lines,
// polygons with window coordinates and colours) written far to near with a small prologue of drawing
// procedures, smooth-shaded lines and Gouraud-shaded triangles included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ErrorCodes.h"

// Feedback tokens (as the stream's floats hold them).
constexpr float kFeedbackPassThrough = 1792.0f;
constexpr float kFeedbackPoint = 1793.0f;
constexpr float kFeedbackLine = 1794.0f;
constexpr float kFeedbackPolygon = 1795.0f;
constexpr float kFeedbackBitmap = 1796.0f;
constexpr float kFeedbackDrawPixel = 1797.0f;
constexpr float kFeedbackCopyPixel = 1798.0f;
constexpr float kFeedbackLineReset = 1799.0f;

// The pass-through value the view writes after a frame's background: what comes before it is the
// background and is written first, in drawing order, whatever its depth.
constexpr float kBackgroundEndMark = 1.0f;

// What the file takes from the GL state besides the stream.
struct FeedbackPage {
    float viewport[4] = {0, 0, 0, 0}; // x, y, width, height
    float clearColour[3] = {1, 1, 1};
    float pointSize = 1.0f;
};

// The EPS text of `count` floats of the stream. With `sorted`, the primitives after the background mark (all
// of them when there is none) are written farthest first. A stream that does not walk (an unknown token, a
// primitive running past the end) gives the page without primitives; `walked` tells which.
std::string FeedbackEPSText(const FeedbackPage& page, const float* buffer, std::size_t count, bool sorted,
                            bool* walked = nullptr);

// Reads the page from the current GL context and writes the EPS file (the path as UTF-8 text, so that no
// name is lost to a narrow code page). A file that cannot be opened shows "Unable to open file for writing"
// and is an error, as is a stream that does not walk or a failed write.
ErrCode WriteFeedbackEPS(std::u16string_view path, const float* buffer, std::size_t count, bool sorted);
