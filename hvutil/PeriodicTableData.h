// The built-in element text (kept in its own unit: it is large and never changes).
#pragma once

#include <string_view>

namespace hv::detail {

// 111 element lines, each followed by its isotope lines, joined by line feeds.
std::string_view BuiltInElementText();

} // namespace hv::detail
