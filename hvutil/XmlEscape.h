// Escaping of text for XML element content and attribute values.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace hv {

// Writes `text` with each character of `characters` replaced by its reference; an empty set means all seven
// of & < > ' " LF CR. LF and CR become "&#010;" and "&#013;".
void XmlEscapeToStream(std::ostream& out, std::string_view text, std::string_view characters = {});

// With `textOnly` only & < > are replaced (element text); otherwise all seven (attribute values).
std::string XmlEscape(std::string_view text, bool textOnly);

} // namespace hv
