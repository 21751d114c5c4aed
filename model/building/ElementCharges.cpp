/*
 * Works out an atom's charge from its bonds, and an element's bond count from its charged atom
 * types, with fixed rules for common elements and table lookups for the rest. The two symbol sets
 * decide which way a charge counts in both directions. A symbol in neither set is handled as
 * electropositive when a charge is guessed, but mostly gets no adjustment when bonds are counted.
 * Both lookups read a global table and fall back to a default when it is null.
 */
#include "model/building/ElementCharges.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "hvutil/PeriodicTable.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ParameterSet.h"

namespace {

// The comparison is exact and case-sensitive, so "CL" does not match "Cl".
template <std::size_t N> bool IsOneOf(const std::string& symbol, const std::array<std::string_view, N>& set) {
    for (std::string_view s : set)
        if (symbol == s) return true;
    return false;
}

} // namespace

bool IsElectronegativeSymbol(const std::string& symbol) {
    static constexpr std::array<std::string_view, 8> kSet{"C", "N", "O", "F", "I", "Cl", "Br", "At"};
    return IsOneOf(symbol, kSet);
}

bool IsElectropositiveSymbol(const std::string& symbol) {
    static constexpr std::array<std::string_view, 13> kSet{"H",  "B",  "K",  "Li", "Be", "Na", "Mg",
                                                           "Al", "Ca", "Ga", "Rb", "Cs", "Fr"};
    return IsOneOf(symbol, kSet);
}

int GuessFormalCharge(const std::string& symbol, int v) {
    if (symbol == "H") return v == 0 ? 1 : 0;
    if (symbol == "C") return v == 3 ? -1 : 0;
    if (symbol == "B") return v == 2 ? 1 : v == 4 ? -1 : 0;
    if (symbol == "N") return v == 2 ? -1 : v == 4 ? 1 : 0;
    if (symbol == "O") return v == 1 ? -1 : v == 3 ? 1 : 0;
    if (symbol == "P") return v == 2 || v == 6 ? -1 : v == 4 ? 1 : 0;
    if (symbol == "S") return v == 1 || v == 7 ? -1 : v == 3 || v == 5 ? 1 : 0;
    hv::hvPeriodicTable* table = hv::gPeriodicTable;
    if (!table || symbol.empty()) return 0;
    table->EnsureLoaded();
    const hv::hvElement* element = table->FindElement(symbol);
    // Only an element spelled exactly like the symbol is accepted; any other match counts as
    // unknown.
    if (!element || element->symbol != symbol) return 0;
    // Over the usual valences the charge of smallest size; the first wins a tie. The table lists 0 among a
    // metal's valences (it may stand unbonded in a metal); an unbonded sodium is still the ion Na+.
    const bool negative = IsElectronegativeSymbol(symbol);
    // 100 marks that no nonzero valence was seen. With a valence of 1 and no bonds, chlorine gives
    // 0 - 1 = -1 and sodium 1 - 0 = +1.
    int best = 100;
    for (int valence : hv::hvElement::GetValences(element, 0)) {
        if (valence == 0) continue;
        const int charge = negative ? v - valence : valence - v;
        if (std::abs(charge) < std::abs(best)) best = charge;
    }
    return best == 100 ? 0 : best;
}

int ChargeValenceAdjustment(const std::string& symbol, int q) {
    if (IsElectronegativeSymbol(symbol)) return q;
    if (IsElectropositiveSymbol(symbol)) return -q;
    if ((symbol == "S" && q == -2) || (symbol == "P" && q == 2)) return q;
    return 0;
}

int GetValenceUnits(const std::string& symbol, int lowerBound) {
    if (symbol == "H") return 2;
    if (symbol == "O") return 4;
    if (symbol == "N") return 6;
    if (symbol == "C") return 8;
    if (!gBuildingAtomTypeTable) return lowerBound;
    std::vector<const AtomTypeEntry*> types;
    LookupOrReport([&] { return gBuildingAtomTypeTable->FindAllBySymbol(symbol, types); }, 0);
    bool found = false;
    int best = 0;
    for (const AtomTypeEntry* type : types) {
        const int q = static_cast<int>(std::lround(2.0 * type->Charge));
        // Subtracting the adjustment undoes the effect of the charge: a Cl type with no ligands,
        // no pi weight and charge -1 has q = -2, giving 0 + 0 + 2 = 2 units, one single bond.
        const int units =
            2 * type->GetNumLigands() + type->GetPiBondWeight() - ChargeValenceAdjustment(symbol, q);
        // The bound is strict, so passing an element's present valence yields the next higher one.
        if (units > lowerBound && (!found || units < best)) {
            best = units;
            found = true;
        }
    }
    return found ? best : lowerBound;
}
