// The stored form of a chemical name in a chemical-name cell: the name's leading prefixes (locants, stereo
// descriptors, short prefixes and those of string list 8000) are moved behind the rest of the name, so that
// names sort by their base; and the conversion back to the name as shown.
#pragma once

#include <string>
#include <string_view>

// The name's tail after its prefixes and the base name's first character, a zero byte, then that head; the
// name unchanged when the prefixes leave at most one character. Always succeeds.
std::string ChemicalNameToStored(std::string_view name);
// The name a stored form stands for: the part after the first zero byte followed by the part before it;
// a value without a zero byte unchanged.
std::string ChemicalNameToDisplay(std::string_view stored);
