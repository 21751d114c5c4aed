// Four-character codes: a 32-bit integer whose first character is the most significant byte ('TEXT' is
// 0x54455854). They name file types, chunk tags, table names, column types and some error codes.
#pragma once

#include <cstdint>

constexpr std::uint32_t MakeFourCC(const char (&s)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}
