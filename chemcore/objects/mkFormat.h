// printf-style formatting into a byte string of any length, for the core's errors and output.
#pragma once

#include <cstdarg>
#include <string>

// The text of a printf format and its arguments (no length limit). A null format gives "".
std::string mkFormatV(const char* format, va_list arguments);
std::string mkFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
