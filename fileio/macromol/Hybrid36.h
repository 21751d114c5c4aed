// Numbers too wide for a PDB field: a field of w columns holds decimals up to 10^w - 1; larger values go on
// in base 36, first with upper-case digits ("A0000" follows 99999), then with lower-case ones. This is the
// convention large structures are written in and other readers take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The field text of `value` in `width` columns (right-aligned decimals when they fit); nothing when the value
// lies beyond both ranges (or is a negative number that needs more columns).
std::optional<std::string> Hybrid36Encode(long long value, int width);

// The value of a field that begins with a letter: the base-36 reading of all of it, every character a digit
// or a letter of the first one's case; nothing otherwise (decimal fields are read by the caller).
std::optional<long long> Hybrid36Decode(std::string_view field);
