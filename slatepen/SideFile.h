// The text side file of a record file: the strings of the text and font records, one a line in record order,
// each ended by CR LF, in the texts' code page. A string's own line breaks and backslashes are written as
// "\n", "\r" and "\\", so that every string stays on one line and the pairing with the records holds; a byte
// that is no whole character just before one of them is written as "\x" and two hexadecimal digits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace slatepen {

// At most this many lines are read: no table holds more strings.
constexpr std::size_t kMaxSideFileLines = 5000;

std::string EncodeSideFile(const std::vector<std::string>& texts);
// The lines of the file (ended by LF or CR LF, the last one also by the end of the data), unescaped.
std::vector<std::string> DecodeSideFile(std::string_view bytes);

// The side file of a record file: its path with the last three characters replaced by "xyp".
std::u16string SideFilePath(const std::u16string& recordPath);

} // namespace slatepen
