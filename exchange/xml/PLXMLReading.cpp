/*
 * Converts attribute text to numbers, coordinates, flags and bytes. The numeric readers are
 * lenient: they take the number at the start, ignore what follows, and give 0 when there is none.
 * Two scanners do the parsing and move the caller's position only on success, which lets the
 * point, rectangle and pair readers call them repeatedly on one string. Results outside the target
 * type are clamped rather than wrapped, except that negative IDs are converted to unsigned. Only
 * the hexadecimal reader throws.
 */
#include "exchange/xml/PLXMLReading.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "hvutil/TextUtil.h"

namespace {

// The leading blanks that a leading number may have.
std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    return pos;
}

// Reads an optional sign and decimal digits at `pos`; false without digits. Saturates to the 64-bit range.
bool ScanLeadingInteger(std::string_view text, std::size_t& pos, std::int64_t& value) {
    std::size_t p = SkipBlanks(text, pos);
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    const std::size_t digits = p;
    // Below this limit one more digit cannot overflow 64 bits. Beyond it the digits are still
    // consumed but no longer counted, which leaves a value far outside the 32-bit ranges the
    // callers clamp to.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10 - 10;
    std::int64_t magnitude = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        if (magnitude < kLimit) magnitude = magnitude * 10 + (text[p] - '0');
        ++p;
    }
    // A sign alone is not a number; the caller's position stays where it was, before any blanks.
    if (p == digits) return false;
    value = negative ? -magnitude : magnitude;
    pos = p;
    return true;
}

// Reads a decimal number (sign, digits, fraction, exponent) at `pos`; false without digits.
bool ScanLeadingNumber(std::string_view text, std::size_t& pos, double& value) {
    std::size_t p = SkipBlanks(text, pos);
    const std::size_t start = p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    // Counts digits on both sides of the point, so ".5" has enough of them while "." and "-" do
    // not.
    std::size_t digits = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9')
        ++p, ++digits;
    if (p < text.size() && text[p] == '.') {
        ++p;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9')
            ++p, ++digits;
    }
    if (digits == 0) return false;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        // The exponent is scanned ahead and accepted only if it has digits: in "2em" the number is
        // 2 and the "e" is left over.
        std::size_t q = p + 1;
        if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
        const std::size_t expDigits = q;
        while (q < text.size() && text[q] >= '0' && text[q] <= '9')
            ++q;
        if (q > expDigits) p = q;
    }
    double number = 0;
    if (!hv::ScanStrict(text.substr(start, p - start), number)) return false;
    value = number;
    pos = p;
    return true;
}

// Unlike a strict digit reader, this one counts any other character as 0, so "4g" yields the byte
// 0x40.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

} // namespace

std::int32_t PLXMLLeadingInt(std::string_view text) {
    std::size_t pos = 0;
    std::int64_t value = 0;
    // "12pt" gives 12, "abc" gives 0 and "99999999999" gives 2147483647.
    if (!ScanLeadingInteger(text, pos, value)) return 0;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::uint32_t PLXMLLeadingID(std::string_view text) {
    std::size_t pos = 0;
    std::int64_t value = 0;
    if (!ScanLeadingInteger(text, pos, value)) return 0;
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
    // Negative values wrap in the cast below, so "-1" becomes 4294967295; the clamp first keeps
    // them within 32 bits.
    if (value < std::numeric_limits<std::int32_t>::min()) value = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::uint32_t>(value);
}

double PLXMLLeadingNumber(std::string_view text) {
    std::size_t pos = 0;
    double value = 0;
    return ScanLeadingNumber(text, pos, value) ? value : 0.0;
}

std::int32_t PLXMLSaturateInt32(double value) {
    // NaN and out-of-range values must be handled before the cast, which is undefined for them.
    // The fraction is cut off towards zero.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::uint16_t PLXMLSaturateUInt16(double value) {
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= 65535.0) return 65535;
    return static_cast<std::uint16_t>(value);
}

std::int32_t PLXMLScaledInt(double value, double scale) {
    return PLXMLSaturateInt32(value * scale);
}

// The result is 16.16 fixed point: "1.5" becomes 98304.
std::int32_t ParseCoordinate(std::string_view text) {
    return PLXMLScaledInt(PLXMLLeadingNumber(text), 65536.0);
}

namespace {
// Blank-separated numbers times 65536, one per value; values whose number is missing are 0.
template <std::size_t N> void ParseCoordinates(std::string_view text, std::int32_t (&values)[N]) {
    // The position carries over from one value to the next. For three values "10 20" gives 655360,
    // 1310720 and 0. A comma stops the scan, so "10,20" leaves every value after the first at 0.
    std::size_t pos = 0;
    for (std::int32_t& value : values) {
        double number = 0;
        value = ScanLeadingNumber(text, pos, number) ? PLXMLScaledInt(number, 65536.0) : 0;
    }
}
} // namespace

PLXPoint2D ParsePoint2D(std::string_view text) {
    std::int32_t v[2] = {};
    ParseCoordinates(text, v);
    return {v[0], v[1]};
}

PLXPoint3D ParsePoint3D(std::string_view text) {
    std::int32_t v[3] = {};
    ParseCoordinates(text, v);
    return {v[0], v[1], v[2]};
}

PLXRect ParseRectangle(std::string_view text) {
    std::int32_t v[4] = {}; // left, top, right, bottom
    ParseCoordinates(text, v);
    PLXRect rect;
    rect.left = v[0];
    rect.top = v[1];
    rect.right = v[2];
    rect.bottom = v[3];
    return rect;
}

void ParseIntPair(std::string_view text, std::int32_t& x, std::int32_t& y) {
    std::size_t pos = 0;
    std::int32_t* targets[2] = {&x, &y};
    for (std::int32_t* target : targets) {
        std::int64_t value = 0;
        // A failed scan does not move the position, so "5" gives x = 5 and y = 0.
        if (!ScanLeadingInteger(text, pos, value)) value = 0;
        *target = value > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                  : value < std::numeric_limits<std::int32_t>::min()
                      ? std::numeric_limits<std::int32_t>::min()
                      : static_cast<std::int32_t>(value);
    }
}

// The match is exact and case-sensitive; "Yes" and "1" are false.
bool ParseXMLBool(std::string_view text) {
    return text == "yes" || text == "true";
}

std::string PLXMLHexToBytes(std::string_view hex) {
    if (hex.size() % 2 != 0) throw std::runtime_error("hex strings must have an even number of characters");
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    // The first digit of each pair is the high half: "4A" becomes 0x4A.
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(HexValue(hex[i]) << 4 | HexValue(hex[i + 1]));
    return bytes;
}

std::string PLXMLRawValueBytes(std::string_view value) {
    // "|x|4142" gives the two bytes "AB", while a value without the prefix is taken literally. An
    // odd number of digits after the prefix throws.
    if (value.substr(0, 3) == "|x|") return PLXMLHexToBytes(value.substr(3));
    return std::string(value);
}
