// A plain message box for the utility library's own reports.
#pragma once

#include <string_view>

namespace hv {

// Shows `message` (8-bit text in the ANSI code page) in a modal system message box with only an OK
// button and no owner window.
void ShowMessageBox(std::string_view message, std::string_view caption);

} // namespace hv
