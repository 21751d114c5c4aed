/*
 * Translates between attribute tags and their XML names, in both directions, through two maps
 * built once from the fixed row table. A lookup that finds no name falls back to a spelled-out
 * hexadecimal form, which a separate function parses. Since 0 is the answer for an unknown name, a
 * caller can try the table first and the generic form next.
 */
#include "exchange/xml/PLXMLAttributeNames.h"

#include <map>

namespace {

struct AttributeNameMaps {
    std::map<std::uint16_t, std::string> names;
    std::map<std::string, std::uint16_t, std::less<>> tags;
};

// Built on first use; the static's initialisation makes that safe from any thread.
const AttributeNameMaps& Maps() {
    static const AttributeNameMaps maps = [] {
        AttributeNameMaps built;
        // A tag listed twice keeps its first name, because emplace ignores a key that is already
        // present.
        for (const PLXMLAttributeNameRow& row : PLXMLAttributeNameRows())
            built.names.emplace(row.tag, row.name);
        // Filled from the tag-to-name map in ascending tag order: a name listed twice keeps its lowest tag.
        for (const auto& [tag, name] : built.names)
            built.tags.emplace(name, tag);
        return built;
    }();
    return maps;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

void BuildPLXMLAttributeNames() {
    Maps();
}

std::string PLXMLAttributeName(std::uint16_t tag) {
    const auto& names = Maps().names;
    if (auto it = names.find(tag); it != names.end()) return it->second;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "attrib";
    // Goes from the highest four bits to the lowest, so leading zeros stay: 0x0704 gives
    // "attrib0704".
    for (int shift = 12; shift >= 0; shift -= 4)
        name += kHex[(tag >> shift) & 0xF];
    return name;
}

std::uint16_t PLXMLAttributeTag(std::string_view name) {
    const auto& tags = Maps().tags;
    if (auto it = tags.find(name); it != tags.end()) return it->second;
    return 0;
}

std::uint16_t PLXMLGenericAttributeTag(std::string_view name) {
    constexpr std::string_view kPrefix = "attrib";
    // The exact length leaves four digits for the loop, so the value always fits 16 bits.
    if (name.size() != kPrefix.size() + 4 || name.substr(0, kPrefix.size()) != kPrefix) return 0;
    unsigned tag = 0;
    for (char c : name.substr(kPrefix.size())) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return 0;
        tag = tag << 4 | static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(tag);
}
