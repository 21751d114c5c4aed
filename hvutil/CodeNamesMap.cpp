/*
 * Keeps the shared, non-template parts of the code-name tables. Row checking decides where a table
 * ends, and the placeholder builder supplies GetName's answer for a code without a row.
 * FlagsToNames relies on both, walking the map in ascending code order.
 */
#include "hvutil/CodeNamesMap.h"

#include <charconv>

#include "hvutil/TextUtil.h"

namespace hv {

namespace detail {

bool IsCodeNameText(const char* name) {
    if (!name) return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
    }
    return true;
}

namespace {
template <class I> std::string Missing(const std::string& mapName, I code) {
    std::string r = "<" + mapName;
    if (!mapName.empty() && mapName.back() != ' ' && mapName.back() != '_') r += ' ';
    // Twenty-four characters hold a sign and the longest 64-bit number, so to_chars cannot run out
    // of room.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, code);
    r.append(buf, res.ptr);
    r += '>';
    return r;
}
} // namespace

std::string MissingCodeName(const std::string& mapName, std::int64_t code) {
    return Missing(mapName, code);
}
std::string MissingCodeName(const std::string& mapName, std::uint64_t code) {
    return Missing(mapName, code);
}

} // namespace detail

template class hvCodeNamesMap<unsigned int>;
template class hvCodeNamesMap<unsigned long>;

std::string hvCodeNamesMapFlags::FlagsToNames(unsigned int value, const char* prefix) const {
    std::string text;
    if (value == 0) return text;
    const bool stripPrefix = prefix && *prefix;
    unsigned int remaining = value;
    for (const auto& [flag, name] : *this) {
        // Claimed bits are cleared, so with flags 1, 2 and 3 the value 3 yields the names of 1 and
        // 2, and a second name for the same flag is skipped.
        if (flag == 0 || (remaining & flag) != flag) continue;
        remaining &= ~flag;
        if (!text.empty()) text += ',';
        if (stripPrefix && StartsWith(name, prefix, false))
            text += name + std::char_traits<char>::length(prefix);
        else
            text += name;
    }
    // The rest never equals a listed flag, since the loop would have cleared it, so GetName
    // returns the placeholder.
    if (remaining != 0 && value != ~0u) {
        if (!text.empty()) text += ',';
        text += GetName(remaining);
    }
    return text;
}

} // namespace hv
