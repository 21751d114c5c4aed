/*
 * Converts both ways between numbers and fixed-width fields. Encoding uses decimals while they
 * fit, then an upper-case and then a lower-case base-36 range, and decoding undoes the two letter
 * ranges by the same offsets, so both functions must change together. With width 5, 100000 is
 * "A0000", 43770015 is "ZZZZZ" and 43770016 is "a0000". Both functions stop at width 8, which
 * keeps the powers of 36 well inside 64 bits.
 */
#include "fileio/macromol/Hybrid36.h"

namespace {

long long Power(long long base, int exponent) {
    long long p = 1;
    while (exponent-- > 0)
        p *= base;
    return p;
}

int DigitValue(char c, bool upper) {
    if (c >= '0' && c <= '9') return c - '0';
    if (upper && c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (!upper && c >= 'a' && c <= 'z') return c - 'a' + 10;
    return -1;
}

} // namespace

std::optional<std::string> Hybrid36Encode(long long value, int width) {
    if (width < 1 || width > 8) return std::nullopt;
    const long long decimal = Power(10, width);
    if (value < 0) {
        // The minus sign takes one column: width 4 holds -999 but refuses -1000. Without this test
        // the padding count below would wrap around.
        if (value <= -Power(10, width - 1)) return std::nullopt;
        std::string text = std::to_string(value);
        return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
    }
    if (value < decimal) {
        std::string text = std::to_string(value);
        return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
    }
    // Each letter range holds 26 * 36^(w-1) values; its first number is "A000..." = 10 * 36^(w-1).
    const long long span = 26 * Power(36, width - 1);
    long long rest = value - decimal;
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (rest >= span) {
        rest -= span;
        digits = "0123456789abcdefghijklmnopqrstuvwxyz";
        if (rest >= span) return std::nullopt;
    }
    // Shifts the offset so that the first digit is at least 10, a letter, which tells the field
    // from a decimal one.
    rest += 10 * Power(36, width - 1);
    std::string text(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i, rest /= 36)
        text[static_cast<std::size_t>(i)] = digits[rest % 36];
    return text;
}

std::optional<long long> Hybrid36Decode(std::string_view field) {
    if (field.empty() || field.size() > 8) return std::nullopt;
    const char first = field[0];
    const bool upper = first >= 'A' && first <= 'Z';
    if (!upper && !(first >= 'a' && first <= 'z')) return std::nullopt;
    long long value = 0;
    for (const char c : field) {
        const int d = DigitValue(c, upper);
        if (d < 0) return std::nullopt;
        value = value * 36 + d;
    }
    const int width = static_cast<int>(field.size());
    const long long span = 26 * Power(36, width - 1);
    return value - 10 * Power(36, width - 1) + Power(10, width) + (upper ? 0 : span);
}
