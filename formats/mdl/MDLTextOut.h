// Number and text formatting shared by the MDL writers (locale-free).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mdltext {

// The decimal text of the value right-aligned in `width` (written whole when longer).
std::string Right(std::int64_t value, std::size_t width);
// The text right-aligned in `width` (written whole when longer).
std::string Right(std::string_view text, std::size_t width);
// The text left-aligned in `width`, cut to it.
std::string LeftCut(std::string_view text, std::size_t width);
// Fixed-point with `decimals` digits, right-aligned in `width` (0: no padding).
std::string Fixed(double value, int decimals, std::size_t width);
// A single character of a fixed-column line: a NUL (an unset field) is written as a blank.
inline char Column(char c) {
    return c == '\0' ? ' ' : c;
}
// The text with every line break (CR LF, CR or LF) replaced by `replacement`.
std::string ReplaceLineBreaks(std::string_view text, std::string_view replacement);

} // namespace mdltext
