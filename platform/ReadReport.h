// How a reader of outside data reports what it did not take as the data says, in one form for every reader.
// A read error names its place: the file, the line and the line's text, after the reason in the system's own
// words ("the x coordinate of atom 2 cannot be read because it is not a number (the file "w.xyz"; Line
// Number 3; "O 0 0 x")"). A note is a read that went on without part of the file ("line 12: the bond 3-9 is
// left out: no atom has number 9"): the reader gathers its notes and the filter shows them together once
// the read succeeds (ShowReadNotes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where a read stopped.
struct ReadPlace {
    std::string file;      // the file's name; empty when unnamed or when the message names it
    std::int32_t line = 0; // 1-based; 0 or less when unknown
    std::optional<std::string>
        text; // the line as the data holds it (an empty line quoted as ""); none when unknown
};

// The most of a line's text a place quotes; a longer line is cut and ends in "...".
inline constexpr std::size_t kQuotedLineLength = 120;
// The line as a place quotes it.
std::string QuotedLineText(std::string_view text);

// The place of a read error in the system's words, the parts that are known: " (the file "x"; Line Number
// 12; "text")"; empty when none is.
std::string ReadPlaceText(const ReadPlace& place);
// The reason followed by its place.
std::string ReadErrorText(std::string_view reason, const ReadPlace& place);

// A note with its line: "line 12: " and the text; the text alone when the line is unknown (0 or less).
std::string ReadNote(std::int32_t line, std::string_view text);

// What a note says of a bond the read left out because no atom of the file has that `key` ("number",
// "serial", "id") and value: "the bond 3-9 is left out: no atom has number 9". `bond` names the bond as
// the file does ("bond 3-9", "CONECT bond 1-99").
std::string LeftOutBondText(std::string_view bond, std::string_view key, std::string_view missing);
