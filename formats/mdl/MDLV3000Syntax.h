// The syntax of V3000 text: tokens and KEY=value pairs of a logical line, and the splitting of a logical
// line into "M  V30 " lines with continuation marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

// Skips blanks from the cursor and returns the following run of non-blank characters.
std::string_view ReadV3000Token(std::string_view text, std::size_t& cursor);
// The next KEY=value pair: the key in upper case; a value in brackets or double quotes without them.
// False at the end of the pairs (no "=", or an unenclosed empty value).
bool ReadV3000KeyValue(std::string_view text, std::size_t& cursor, std::string& key, std::string& value);

// Appends the logical line as "M  V30 " lines of at most 72 characters of text, each continued line ending
// in "-".
void AppendV30Line(std::string& out, std::string_view logical);
// " KEYWORD=(n m1 m2 ...)" for a non-empty set.
void AppendV30IntSet(std::string& line, const char* keyword, const std::set<std::int32_t>& set);
void AppendV30StringSet(std::string& line, const char* keyword, const std::set<std::string>& set);
// A value as V3000 text: in double quotes when it is empty or holds a blank.
std::string V30Quoted(const std::string& value);
