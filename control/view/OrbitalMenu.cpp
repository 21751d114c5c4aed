/*
 * Turns the orbitals of a calculation result into menu entries and steps backwards through orbital
 * indices. BuildOrbitalMenuEntries passes over the result twice, first to find the LUMO, then to
 * write the chosen range through OrbitalMenuText. Its `firstIndex` is needed to turn a command id
 * back into an orbital: index = id - 37377 + firstIndex.
 */
#include "control/view/OrbitalMenu.h"

#include <algorithm>
#include <cstdio>

#include "model/records/ESCalcResults.h"

std::string OrbitalMenuText(const std::string& label, std::int32_t index, double energy,
                            std::int32_t unitCode) {
    std::string text = label;
    // "HOMO" gets five spaces; a label of 9 or more characters gets none.
    if (text.size() <= 8) text.append(9 - text.size(), ' ');
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(N = %d)  [%.3f %s]", index + 1, energy,
                  unitCode == 0   ? "eV"
                  : unitCode == 1 ? "Hartrees"
                                  : "Unknown");
    return text + buffer;
}

std::vector<OrbitalMenuEntry> BuildOrbitalMenuEntries(const ESCalcSurfaces& orbitals, std::int32_t unitCode,
                                                      std::int32_t& firstIndex) {
    const std::int32_t n = std::max(orbitals.CountOrbitals(), 0);
    std::int32_t lumo = -1;
    for (std::int32_t i = 0; i < n && lumo < 0; ++i) {
        std::string label;
        std::int32_t type = 0;
        double energy = 0;
        if (orbitals.GetOrbitalEntry(i, label, type, energy) && type == 2) lumo = i;
    }
    std::int32_t first = 0, last = n - 1;
    // A LUMO at index 60 of 200 lists 10 to 109; one at index 10 lists 0 to 59.
    if (lumo >= 0) {
        first = std::max(0, lumo - 50);
        last = std::min(n, lumo + 50) - 1;
    }
    // Without a LUMO every orbital would be listed, past the ids the menu has: the list stops at 256.
    last = std::min(last, first + kOrbitalCommandCount - 1);
    firstIndex = first;
    std::vector<OrbitalMenuEntry> entries;
    // Without orbitals `last` is -1 and the list stays empty.
    for (std::int32_t t = last; t >= first; --t) {
        std::string label;
        std::int32_t type = 0;
        double energy = 0;
        orbitals.GetOrbitalEntry(t, label, type, energy);
        entries.push_back({kFirstOrbitalCommand + static_cast<std::uint32_t>(t - first),
                           OrbitalMenuText(label, t, energy, unitCode)});
    }
    return entries;
}

std::int32_t PreviousOrbitalIndex(std::int32_t current, std::int32_t count) {
    if (count <= 0) return -1;
    // An index beyond the count also leads to the last orbital.
    return current <= 0 || current > count ? count - 1 : current - 1;
}
