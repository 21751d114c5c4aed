// The van der Waals radius of an atom that has no force-field atom type, for the distance checks after a
// 2D-to-3D conversion: the first atom-type row of its element symbol, else 1.8 times the element's covalent
// radius, else 1.5. The force-field module registers how its tables are read; while nothing is registered
// every atom gets 1.5.
#pragma once

#include <string>

struct mkVdwTableHooks {
    // The "VDW" value of the first atom-type row whose "Symbol" equals the symbol exactly (same length, same
    // characters, case-sensitive); false when no row has that symbol. -1 stands for no value.
    bool (*firstAtomTypeVdw)(const std::string& symbol, double& vdw) = nullptr;
    // The "Cov_Rad" value of the element record of the symbol; false when there is no record.
    bool (*elementCovalentRadius)(const std::string& symbol, double& radius) = nullptr;
};

mkVdwTableHooks& mkGetVdwTableHooks();

double GetFallbackVdwRadius(const std::string& elementSymbol);
