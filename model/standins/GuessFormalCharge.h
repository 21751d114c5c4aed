// Formal charge from an element symbol and its bond valence sum. The building subsystem installs its rules;
// until then the charge is the signed difference of the valence sum to the nearest usual valence of the
// element in the periodic table (0 for an element the table lacks).
#pragma once

#include <string>

int GuessFormalCharge(const std::string& symbol, int valenceSum);

using GuessFormalChargeFunction = int (*)(const std::string& symbol, int valenceSum);
// Installs the rules (null restores the default).
void SetGuessFormalChargeFunction(GuessFormalChargeFunction function);
