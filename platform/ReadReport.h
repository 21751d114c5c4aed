// How a reader of outside data reports what it did not take as the data says. A note is a read that went on
// without part of the file ("line 12: the bond 3-9 is left out: no atom has number 9"): the reader gathers
// its notes and the filter shows them together once the read succeeds (ShowReadNotes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A note with its line: "line 12: " and the text; the text alone when the line is unknown (0 or less).
std::string ReadNote(std::int32_t line, std::string_view text);

// What a note says of a bond the read left out because no atom of the file has that `key` ("number",
// "serial", "id") and value: "the bond 3-9 is left out: no atom has number 9". `bond` names the bond as
// the file does ("bond 3-9", "CONECT bond 1-99").
std::string LeftOutBondText(std::string_view bond, std::string_view key, std::string_view missing);
