// The XML names of the exchange attribute tags. A tag without a name is written "attrib" and its four
// lower-case hexadecimal digits; the reader maps that form back to its tag.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct PLXMLAttributeNameRow {
    std::uint16_t tag;
    const char* name;
};

// The fixed table, in ascending tag order.
std::span<const PLXMLAttributeNameRow> PLXMLAttributeNameRows();

// Builds the tag-to-name and name-to-tag maps once; later calls return at once.
void BuildPLXMLAttributeNames();

// The name of the tag, or "attrib" + the tag as four lower-case hexadecimal digits.
std::string PLXMLAttributeName(std::uint16_t tag);

// The tag of a name in the table (exact, case-sensitive), otherwise 0.
std::uint16_t PLXMLAttributeTag(std::string_view name);

// The tag of an "attrib" + four hexadecimal digits name (either case), as PLXMLAttributeName writes it for
// tags without a name; 0 for any other text and for the tag 0.
std::uint16_t PLXMLGenericAttributeTag(std::string_view name);
