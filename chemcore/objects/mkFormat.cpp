/*
 * Formats printf-style arguments into a string by trying a buffer and enlarging it until the text
 * fits; mkFormat only wraps its variable arguments for mkFormatV.
 */
#include "chemcore/objects/mkFormat.h"

#include <algorithm>
#include <cstdio>
#include <vector>

std::string mkFormatV(const char* format, va_list arguments, bool unknownWhenEmpty) {
    static const std::string unknown = "<Unknown>";
    if (!format) return unknownWhenEmpty ? unknown : std::string();
    // Start with 512 bytes and grow while the text does not fit, up to the limit.
    std::vector<char> buffer(512);
    for (;;) {
        va_list copy;
        // std::vsnprintf uses up the list it is given, so each try needs a fresh copy.
        va_copy(copy, arguments);
        const int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n < 0) return unknown; // an encoding error: nothing sensible to show
        const auto length = static_cast<std::size_t>(n);
        if (length < buffer.size()) {
            if (length == 0 && unknownWhenEmpty) return unknown;
            return std::string(buffer.data(), length);
        }
        if (length >= kmkMaxFormattedLength) return unknown;
        // A 600-character text fails at 512 bytes and gets max(601, 1024) = 1024; the extra byte
        // is for the terminating zero.
        buffer.resize(std::min(std::max(length + 1, buffer.size() * 2), kmkMaxFormattedLength));
    }
}

std::string mkFormat(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = mkFormatV(format, arguments);
    va_end(arguments);
    return text;
}
