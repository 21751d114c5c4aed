// The filters of the outside formats that have a class of their own, made by the filter list at start-up
// in the list's order (the list's row names the class).
#pragma once

#include <string_view>

class HVWFilter;

// A new filter of the named row ("MDLFilter(1)", "SMILESFilter", ...); null for a row without a class of
// its own.
HVWFilter* MakeFormatFilter(std::string_view rowName);
