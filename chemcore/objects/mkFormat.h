// printf-style formatting into a byte string, for the core's errors and output.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// The longest text the formatter makes; a longer one, or a format the C library cannot carry out, gives
// "<Unknown>".
inline constexpr std::size_t kmkMaxFormattedLength = 1u << 20;

// The text of a printf format and its arguments. A null format gives ""; with unknownWhenEmpty an empty
// result reads "<Unknown>".
std::string mkFormatV(const char* format, va_list arguments, bool unknownWhenEmpty = false);
std::string mkFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
