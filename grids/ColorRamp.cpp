/*
 * Turns a value into a packed colour by finding the stretch of the spectrum it falls in and mixing
 * the colours at that stretch's two ends. GetColor chooses the stretch and InterpolateColor does
 * the clamping and mixing. Separately, the Mac routines store a colour as three 16-bit components
 * and read it back.
 */
#include "grids/ColorRamp.h"

#include <algorithm>

#include "platform/StorageRecord.h"

ColorRGBAf ColorRGBAf::FromColorRef(std::uint32_t c) {
    return {ColorRefRed(c) / 255.0f, ColorRefGreen(c) / 255.0f, ColorRefBlue(c) / 255.0f, 1.0f};
}

std::uint32_t InterpolateColor(double x, double lo, double hi, std::uint32_t c1, std::uint32_t c2) {
    // Equal ends would make the share below zero divided by zero.
    if (lo == hi) return c1;
    // A value that is no number takes the first colour, as the low end does.
    if (!(x >= lo)) x = lo;
    // With finite ends given in reverse, lo above hi, both clamps together always bring x to hi,
    // so the result is c2.
    if (x > hi) x = hi;
    const double t = (x - lo) / (hi - lo);
    // A range end that is no finite number (typed in, or read from a file) gives no share: the first colour,
    // never a colour component converted from a value that is no number.
    if (!(t >= 0.0 && t <= 1.0)) return c1;
    // Works in double because the components are unsigned and b - a would wrap when the colour
    // falls. From 255 to 0 at t = 0.25 the sum is 191.25, cut to 191.
    auto mix = [t](std::uint32_t a, std::uint32_t b) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(double(a) + t * (double(b) - double(a))));
    };
    return RGBColorRef(mix(ColorRefRed(c1), ColorRefRed(c2)), mix(ColorRefGreen(c1), ColorRefGreen(c2)),
                       mix(ColorRefBlue(c1), ColorRefBlue(c2)));
}

namespace {

constexpr std::uint32_t kBlue = RGBColorRef(0, 0, 255);
constexpr std::uint32_t kWhite = RGBColorRef(255, 255, 255);
constexpr std::uint32_t kRed = RGBColorRef(255, 0, 0);
constexpr std::uint32_t kViolet = RGBColorRef(128, 0, 255);
constexpr std::uint32_t kCyan = RGBColorRef(0, 255, 255);
constexpr std::uint32_t kGreen = RGBColorRef(0, 255, 0);
constexpr std::uint32_t kYellow = RGBColorRef(255, 255, 0);
constexpr std::uint32_t kGrey = RGBColorRef(128, 128, 128);

} // namespace

std::uint32_t ColorRamp::GetColor(double value) const {
    const double f = maximum - minimum;
    if (spectrum == kBlueWhiteRed) {
        const double mid = minimum + f / 2;
        // The middle itself goes to the upper half and is white. Over 0 to 10, the value 2.5 lies
        // halfway from blue to white and gives (127, 127, 255).
        if (value < mid) return InterpolateColor(value, minimum, mid, kBlue, kWhite);
        return InterpolateColor(value, mid, maximum, kWhite, kRed);
    }
    if (spectrum == kSixColour) {
        static constexpr std::uint32_t stops[6] = {kViolet, kBlue, kCyan, kGreen, kYellow, kRed};
        // Six stops make five equal bands; the loop tries the first four and the return after it
        // takes the last. Over 0 to 10, the value 3 is below 4 but not below 2, so it mixes blue
        // and cyan equally into (0, 127, 255). Values under the minimum stop at the first band and
        // are clamped to violet.
        for (int k = 1; k <= 4; ++k) {
            const double hi = minimum + k * f / 5;
            if (hi > value)
                return InterpolateColor(value, minimum + (k - 1) * f / 5, hi, stops[k - 1], stops[k]);
        }
        return InterpolateColor(value, minimum + 4 * f / 5, maximum, kYellow, kRed);
    }
    return kGrey;
}

std::int32_t ReadMacRGBColor(HVWStorageRecord& record, std::uint8_t& red, std::uint8_t& green,
                             std::uint8_t& blue) {
    // All three components are read before an output is set, so a failed read leaves the caller's
    // colour untouched.
    std::int16_t c[3] = {};
    for (std::int16_t& v : c)
        if (ErrCode err = ReadShort(v, record)) return err;
    // The high byte is the 8-bit component and the low byte is dropped: 0x80FF gives 128.
    red = static_cast<std::uint8_t>(static_cast<std::uint16_t>(c[0]) >> 8);
    green = static_cast<std::uint8_t>(static_cast<std::uint16_t>(c[1]) >> 8);
    blue = static_cast<std::uint8_t>(static_cast<std::uint16_t>(c[2]) >> 8);
    return 0;
}

std::int32_t WriteMacRGBColor(HVWStorageRecord& record, std::uint8_t red, std::uint8_t green,
                              std::uint8_t blue) {
    // Each component goes into the high byte, so 255 is stored as 0xFF00 and reads back as 255. An
    // error stops the loop with the earlier components already written.
    for (std::uint8_t v : {red, green, blue})
        if (ErrCode err = WriteShort(static_cast<std::int16_t>(static_cast<std::uint16_t>(v << 8)), record))
            return err;
    return 0;
}
