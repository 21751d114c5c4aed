// Element rules of the building code: the formal charge an atom's bonds imply, and how many bonds
// (counted in half-bond units) an element makes.
#pragma once

#include <string>

// C, N, O, F, I, Cl, Br, At.
bool IsElectronegativeSymbol(const std::string& symbol);
// H, B, K, Li, Be, Na, Mg, Al, Ca, Ga, Rb, Cs, Fr.
bool IsElectropositiveSymbol(const std::string& symbol);

// The formal charge of an atom of the element whose bond orders add up to `valenceSum` (0 for a symbol the
// periodic table lacks).
int GuessFormalCharge(const std::string& symbol, int valenceSum);

// The change, in half-bond units, that a charge of `twiceCharge` half units brings to the bonds an element
// makes: up for the electronegative elements, down for the electropositive ones, and the ions S- and P+.
int ChargeValenceAdjustment(const std::string& symbol, int twiceCharge);

// The valence of the element in half-bond units: fixed for H, O, N and C; for any other element the smallest
// value above `lowerBound` that its building atom types give, or `lowerBound` when none does.
int GetValenceUnits(const std::string& symbol, int lowerBound);
