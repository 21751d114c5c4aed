/*
 * Answers charge guesses through an installed function if there is one, else by comparing the
 * valence sum with the periodic table.
 */
#include "model/standins/GuessFormalCharge.h"

#include <cstdlib>

#include "hvutil/PeriodicTable.h"

namespace {

int DefaultGuessFormalCharge(const std::string& symbol, int valenceSum) {
    hv::hvPeriodicTable* table = hv::gPeriodicTable;
    if (!table) return 0;
    table->EnsureLoaded();
    const hv::hvElement* element = table->FindElement(symbol);
    // An element found under a different symbol counts as unknown and gives charge 0.
    if (!element || element->symbol != symbol || element->valences.empty()) return 0;
    // The nearest usual valence; the lower one wins a tie.
    int best = element->valences.front();
    // The strict comparison keeps the earlier valence on a tie: with 2, 4, 6 listed and a sum of
    // 3, best stays 2 and the charge is +1.
    for (int v : element->valences)
        if (std::abs(valenceSum - v) < std::abs(valenceSum - best)) best = v;
    return valenceSum - best;
}

GuessFormalChargeFunction gFunction = nullptr;

} // namespace

int GuessFormalCharge(const std::string& symbol, int valenceSum) {
    return gFunction ? gFunction(symbol, valenceSum) : DefaultGuessFormalCharge(symbol, valenceSum);
}

void SetGuessFormalChargeFunction(GuessFormalChargeFunction function) {
    gFunction = function;
}
