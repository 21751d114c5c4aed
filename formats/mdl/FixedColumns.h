// Numbers in fixed columns, read leniently: a field that does not lie wholly inside its line reads as 0,
// and every byte other than digits, "-" and (for reals) "." is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The width that means "to the end of the line".
inline constexpr std::size_t kRestOfLine = static_cast<std::size_t>(-1);

// A "-" counts only while the digits so far amount to zero. Values beyond the 32-bit range are held at
// its ends.
std::int32_t ParseFixedInt(std::string_view line, std::size_t start, std::size_t count);
// Every "-" flips the sign; the first "." marks the point; there is no exponent form.
double ParseFixedReal(std::string_view line, std::size_t start, std::size_t count);

// The character at `offset`, NUL at or beyond the end of the line.
inline char FixedChar(std::string_view line, std::size_t offset) {
    return offset < line.size() ? line[offset] : '\0';
}
// At most `count` characters from `offset`; empty at or beyond the end of the line.
inline std::string_view FixedText(std::string_view line, std::size_t offset, std::size_t count) {
    return offset < line.size() ? line.substr(offset, count) : std::string_view();
}
