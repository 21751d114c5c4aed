/*
 * Turns loosely written UTF-16 text into booleans, integers, positions, modes, colours and demo
 * settings. The parsers keep no state between calls: results go out through return values or
 * reference parameters, and text that cannot be read gives a default or false. ParseBool falls
 * back on ParseCInteger, and ParseRotation calls ParseNumber twice, passing the position where the
 * first number ended. Case folding covers ASCII letters only, so results do not depend on the
 * locale.
 */
#include "control/ctrl/ValueParsers.h"

#include <cmath>
#include <limits>

#include "hvutil/TextUtil.h"

namespace {

char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}
char16_t Upper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

std::u16string Lowered(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = Lower(c);
    return out;
}

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// The result is a view into the caller's characters, so it must not outlive them.
std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Takes lower-case digits only; ParseColor lowers its text first. Gives -1 for any other
// character.
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsOrigin(const Point3D& p) {
    return p.x == 0 && p.y == 0 && p.z == 0;
}

} // namespace

bool ControlValueParsers::ParseCInteger(std::u16string_view text, std::int64_t& value) {
    value = 0;
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i >= text.size() || !IsDigit(text[i])) return false;
    std::int64_t v = 0;
    // The limit is 2147483648, one above the largest 32-bit value, because that is the magnitude
    // of the smallest negative one.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        v = v * 10 + (text[i] - u'0');
        // Clamping at each digit keeps the next multiplication by ten far inside 64 bits, however
        // long the text is.
        if (v > kLimit) v = kLimit;
    }
    // "-9999999999" gives -2147483648, while "9999999999" gives 2147483647.
    value = negative ? -v : std::min<std::int64_t>(v, kLimit - 1);
    return true;
}

bool ControlValueParsers::ParseBool(std::u16string_view text) {
    const std::u16string lower = Lowered(text);
    if (lower.starts_with(u"true")) return true;
    std::int64_t value = 0;
    // The result can be ignored because a text without digits leaves the value 0, which reads as
    // false. Leading blanks are skipped here but not before "true", so " 1" is true and " true" is
    // false.
    ParseCInteger(text, value);
    return value != 0;
}

std::u16string ControlValueParsers::BoolToText(bool value) {
    return value ? u"true" : u"false";
}

std::int32_t ControlValueParsers::ParseToolbarPosition(std::u16string_view text) {
    struct Word {
        std::u16string_view word;
        std::int32_t position;
    };
    // The order decides when several words occur: "top left" gives 2, since "top" is tried before
    // "left".
    static constexpr Word kWords[] = {{u"bottom", 4}, {u"true", 4},  {u"top", 2},   {u"left", 1},
                                      {u"right", 3},  {u"false", 0}, {u"hidden", 0}};
    const std::u16string lower = Lowered(text);
    for (const Word& w : kWords)
        if (lower.find(w.word) != std::u16string::npos) return w.position;
    return 4;
}

std::u16string ControlValueParsers::ToolbarPositionToText(std::int32_t position) {
    switch (position) {
    case 1:
        return u"left";
    case 2:
        return u"top";
    case 3:
        return u"right";
    case 4:
        return u"botton";
    default:
        return u"hidden";
    }
}

std::int32_t ControlValueParsers::ParseDisplayMode(std::u16string_view text) {
    static constexpr std::u16string_view kShort[] = {u"WF", u"ST", u"BS", u"CB", u"SF", u"RI", u"CA"};
    static constexpr std::u16string_view kLong[] = {
        u"WireFrame", u"Sticks", u"BallStick", u"CylindricalBonds", u"SpaceFilling", u"Ribbons", u"Cartoons"};
    if (text.size() == 1) return (text[0] >= u'0' && text[0] <= u'6') ? text[0] - u'0' : kNoDisplayMode;
    // The length picks the table, and blanks are not trimmed. An empty text searches the long
    // names and matches none.
    const auto& names = text.size() == 2 ? kShort : kLong;
    for (std::int32_t i = 0; i < 7; ++i)
        if (EqualsNoCase(text, names[i])) return i;
    return kNoDisplayMode;
}

std::int32_t ControlValueParsers::MapLigandMode(std::int32_t code) {
    static constexpr std::int32_t kModes[] = {0, 4, 1, 2, 3, 5, 6};
    // The range test also turns kNoDisplayMode into -1.
    return code >= 0 && code <= 6 ? kModes[code] : -1;
}

bool ControlValueParsers::ParseColor(std::u16string_view text, std::uint32_t& color) {
    color = 0;
    if (FindNamedColor(text, color)) return true;
    const std::u16string lower = Lowered(Trimmed(text));
    if (lower.size() != 7 || lower[0] != u'#') return false;
    std::uint32_t bytes[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = HexDigit(lower[1 + 2 * i]), lo = HexDigit(lower[2 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<std::uint32_t>(hi * 16 + lo);
    }
    // "#FF8000" gives the bytes 255, 128 and 0, hence 0x0080FF. The colour is written only once
    // all six digits have proved valid.
    color = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
    return true;
}

std::int32_t ControlValueParsers::ParseNumber(std::u16string_view text, std::int32_t start, double& value) {
    value = 0;
    std::size_t i = start < 0 ? 0 : static_cast<std::size_t>(start);
    bool point = false;
    while (i < text.size() && !IsDigit(text[i])) {
        if (text[i] == u'.') point = true;
        ++i;
    }
    // The digits as text, so that the value is read exactly and locale-free.
    std::string digits = point ? "0." : "";
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsDigit(c)) {
            // Digits beyond the cap are still consumed, so the returned position lies after the
            // whole number.
            if (digits.size() < 400) digits += static_cast<char>(c);
        } else if (c == u'.' && !point) {
            point = true;
            digits += '.';
        } else {
            break;
        }
    }
    double parsed = 0;
    // A text without digits, or a number too large for a double, leaves the value 0.
    if (!digits.empty() && digits != "0." && hv::ScanStrict(digits, parsed) && std::isfinite(parsed))
        value = parsed;
    return i >= text.size() ? -1 : static_cast<std::int32_t>(i);
}

bool ControlValueParsers::ParseRotation(std::u16string_view text, Point3D& axis, double& speed,
                                        double& amplitude) {
    amplitude = 0;
    std::u16string upper(Trimmed(text));
    for (char16_t& c : upper)
        c = Upper(c);
    if (upper.empty()) return false;
    auto has = [&](std::u16string_view word) { return upper.find(word) != std::u16string::npos; };
    // Whole words are tested before the axis letters and numbers, which are then ignored.
    if (has(u"TRUE") || has(u"ROCK") || has(u"SWING")) {
        axis = Point3D(0, 1, 0);
        speed = 1;
        amplitude = 30;
    } else if (has(u"SPIN")) {
        axis = Point3D(0, 1, 0);
        speed = 1;
    } else {
        speed = 0;
        axis = Point3D(0, 0, 0);
        if (has(u"X")) axis.x = 1;
        if (has(u"Y")) axis.y = 1;
        if (has(u"Z")) axis.z = 1;
        const std::int32_t next = ParseNumber(upper, 0, speed);
        // "Y 2.5 30" reads speed 2.5, stops at position 5 and reads amplitude 30 from there. A
        // minus sign is skipped like any other non-digit.
        if (next >= 0) ParseNumber(upper, next, amplitude);
    }
    // Either half may be missing: "30" turns about Y at speed 30, and "X" turns about X at speed
    // 1. With neither, as in "false", the result is false.
    if (IsOrigin(axis) && speed != 0) axis = Point3D(0, 1, 0);
    if (!IsOrigin(axis) && speed == 0) speed = 1;
    return !IsOrigin(axis) && speed != 0;
}

bool ControlValueParsers::SplitParameter(std::u16string_view text, std::u16string& name,
                                         std::u16string& value) {
    // Splitting at the first "=" lets the value contain more of them: "a=b=c" gives "a" and "b=c".
    const std::size_t eq = text.find(u'=');
    if (eq == std::u16string_view::npos || eq == 0) return false;
    name = std::u16string(Trimmed(text.substr(0, eq)));
    value = std::u16string(Trimmed(text.substr(eq + 1)));
    return !name.empty() && !value.empty();
}
