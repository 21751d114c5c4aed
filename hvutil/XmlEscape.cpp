/*
 * Escapes text by copying each run of ordinary characters in one write and putting a reference
 * where a special character stood; XmlEscape does this into a string with a set chosen for text or
 * attributes.
 */
#include "hvutil/XmlEscape.h"

#include <ostream>
#include <sstream>

namespace hv {

namespace {

constexpr std::string_view kAllCharacters = "&<>'\"\n\r";

const char* Reference(char c) {
    switch (c) {
    case '\n':
        return "&#010;";
    case '\r':
        return "&#013;";
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

} // namespace

void XmlEscapeToStream(std::ostream& out, std::string_view text, std::string_view characters) {
    if (characters.empty()) characters = kAllCharacters;
    std::size_t pending = 0; // start of the run of characters written unchanged
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character in the set that has no reference is written unchanged.
        const char* ref = characters.find(text[i]) != std::string_view::npos ? Reference(text[i]) : nullptr;
        if (!ref) continue;
        out.write(text.data() + pending, static_cast<std::streamsize>(i - pending));
        out << ref;
        pending = i + 1;
    }
    out.write(text.data() + pending, static_cast<std::streamsize>(text.size() - pending));
}

std::string XmlEscape(std::string_view text, bool textOnly) {
    std::ostringstream out;
    // A parser turns a literal line break in an attribute value into a space, so only the
    // attribute set replaces LF and CR.
    XmlEscapeToStream(out, text, textOnly ? std::string_view("&<>") : kAllCharacters);
    return out.str();
}

} // namespace hv
