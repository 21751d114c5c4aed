#include "chemcore/objects/mkFormat.h"

#include <cstdio>
#include <vector>

std::string mkFormatV(const char* format, va_list arguments) {
    if (!format) return {};
    // Start with 256 bytes and double while the text does not fit.
    std::vector<char> buffer(256);
    for (;;) {
        va_list copy;
        va_copy(copy, arguments);
        const int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n < 0) return {}; // an encoding error: nothing sensible to show
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(static_cast<std::size_t>(n) + 1 > buffer.size() * 2 ? static_cast<std::size_t>(n) + 1
                                                                          : buffer.size() * 2);
    }
}

std::string mkFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = mkFormatV(format, arguments);
    va_end(arguments);
    return text;
}
