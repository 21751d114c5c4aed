// The element names of the exchange dialect and the object tags they stand for.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

struct PLXMLElementTagRow {
    const char* name;
    std::uint16_t tag;
};

// The fixed table of the dialect.
std::span<const PLXMLElementTagRow> PLXMLElementTagRows();

// Element name to object tag, built on first use. "s", "fonttable", "colortable" and "represent" are not in
// it: the reader handles them itself.
using PLXMLElementTagMap = std::map<std::string, std::uint16_t, std::less<>>;
const PLXMLElementTagMap& PLXMLElementTags();
