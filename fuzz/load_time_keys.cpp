// The lenient parsers of the control's load-time keys over arbitrary text.
#include <cmath>
#include <cstdint>
#include <string>

#include "compat/text/Text.h"
#include "control/ctrl/ValueParsers.h"

// Converts the input from UTF-8 to UTF-16 once and gives that one text to each parser in turn,
// trapping as soon as a result breaks its range or round trip.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using P = ControlValueParsers;
    const std::u16string text =
        compat::text::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    P::ParseBool(text);
    const std::int32_t position = P::ParseToolbarPosition(text);
    if (position < 0 || position > 4) __builtin_trap();
    // Position to text and back must be the identity for 0 to 4, whatever the input was.
    if (P::ParseToolbarPosition(P::ToolbarPositionToText(position)) != position) __builtin_trap();
    const std::int32_t mode = P::ParseDisplayMode(text);
    if (mode != P::kNoDisplayMode && (mode < 0 || mode > 6)) __builtin_trap();
    std::uint32_t color = 0;
    if (P::ParseColor(text, color) && color > 0xFFFFFF) __builtin_trap();
    double value = 0;
    std::int32_t at = 0;
    // Each call resumes where the last one stopped: a return of 4 makes the next start at 4, and a
    // negative return ends the scan. The guard caps long inputs at 1000 calls.
    for (int guard = 0; at >= 0 && guard < 1000; ++guard) {
        const std::int32_t next = P::ParseNumber(text, at, value);
        if (!std::isfinite(value) || value < 0) __builtin_trap();
        if (next >= 0 && next <= at) break;
        at = next;
    }
    Point3D axis;
    double speed = 0, amplitude = 0;
    if (P::ParseRotation(text, axis, speed, amplitude) &&
        (!std::isfinite(speed) || !std::isfinite(amplitude) || speed == 0))
        __builtin_trap();
    std::int64_t number = 0;
    P::ParseCInteger(text, number);
    // The result is held in 64 bits, so a value such as 2147483648, one past the 32-bit maximum,
    // shows up here instead of wrapping.
    if (number > 2147483647 || number < -2147483648LL) __builtin_trap();
    std::u16string name, v;
    if (P::SplitParameter(text, name, v) && (name.empty() || v.empty())) __builtin_trap();
    return 0;
}
