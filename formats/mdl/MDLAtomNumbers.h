// MDL atom numbers: the element numbers 1 to 103 and special numbers for the symbols that are no
// elements (D, T, R, X, the amino-acid codes, H+, H2, Pol, Q and A).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The symbol of a number; empty for a number without one (0, negative numbers, gaps of the table).
std::string AtomSymbolFromNumber(std::int32_t number);
// The number of a symbol: the special symbols first (exactly), then the element table; 0 when unknown.
std::int32_t AtomNumberFromSymbol(std::string_view symbol);
// An element symbol written in another case ("BR", "cL") in the element table's form ("Br", "Cl"); any
// other text unchanged.
std::string UsualAtomSymbol(const std::string& symbol);
