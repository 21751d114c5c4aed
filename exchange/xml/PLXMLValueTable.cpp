/*
 * Translates enumerated codes to PLXML names and back by linear search over a table's rows, with
 * the flag forms built on the single-value lookups, so both share the same fallback to the default
 * code.
 */
#include "exchange/xml/PLXMLValueTable.h"

#include <algorithm>
#include <stdexcept>

std::string PLXMLValueTable::NameOf(std::int32_t code) const {
    for (const PLXMLValueRow& row : m_rows)
        if (row.code == code) return row.name;
    for (const PLXMLValueRow& row : m_rows)
        if (row.code == m_default) return row.name;
    throw std::runtime_error("Unknown value for attribute");
}

std::int32_t PLXMLValueTable::CodeOf(std::string_view name) const {
    for (const PLXMLValueRow& row : m_rows)
        if (name == row.name) return row.code;
    return m_default;
}

std::string PLXMLValueTable::FlagNamesOf(std::uint32_t value) const {
    const std::uint32_t bits = value & 0xFFFFu;
    if (bits == 0) {
        for (const PLXMLValueRow& row : m_rows)
            if (row.code == 0) return row.name;
        return {};
    }
    std::string names;
    // The counter is 32 bits wide so that shifting 0x8000 gives 0x10000 and ends the loop; in 16
    // bits it would wrap to 0 and never stop.
    for (std::uint32_t bit = 1; bit <= 0x8000u; bit <<= 1) {
        if (!(bits & bit)) continue;
        if (!names.empty()) names += ' ';
        names += NameOf(static_cast<std::int32_t>(bit));
    }
    return names;
}

std::int32_t PLXMLValueTable::FlagsOf(std::string_view text) const {
    std::int32_t flags = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        // The last word has no blank after it, so npos is clamped to the text's length.
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        flags |= CodeOf(text.substr(pos, end - pos));
        pos = end;
    }
    return flags;
}
