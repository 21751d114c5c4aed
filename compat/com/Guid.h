// Globally unique identifiers of classes, interfaces and type libraries, with their registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace compat::com {

struct GUID {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};

    friend bool operator==(const GUID&, const GUID&) = default;
    friend auto operator<=>(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;

// The GUID of the 36-character form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"; evaluated at compile time, so a
// malformed literal fails the build.
consteval GUID MakeGuid(const char (&text)[37]) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw "not a hexadecimal digit";
    };
    auto bytes = [&](int pos, int count) -> std::uint64_t {
        std::uint64_t v = 0;
        for (int i = 0; i < count * 2; ++i)
            v = (v << 4) | static_cast<std::uint64_t>(hex(text[pos + i]));
        return v;
    };
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') throw "misplaced dash";
    GUID g;
    g.data1 = static_cast<std::uint32_t>(bytes(0, 4));
    g.data2 = static_cast<std::uint16_t>(bytes(9, 2));
    g.data3 = static_cast<std::uint16_t>(bytes(14, 2));
    g.data4[0] = static_cast<std::uint8_t>(bytes(19, 1));
    g.data4[1] = static_cast<std::uint8_t>(bytes(21, 1));
    for (int i = 0; i < 6; ++i)
        g.data4[2 + i] = static_cast<std::uint8_t>(bytes(24 + 2 * i, 1));
    return g;
}

// "{6A579D9C-E142-4C22-8C52-6A519A11547A}", upper-case digits.
std::u16string GuidToString(const GUID& guid);
// Reads the braced form (digits of either case); the braces may be left out. False for anything else.
bool GuidFromString(std::u16string_view text, GUID& guid);

} // namespace compat::com
