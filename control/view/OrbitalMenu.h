// The orbital menu of the model view: the molecular orbitals of a calculation result with their energies,
// around the LUMO, as entries of consecutive command ids from 37377 (256 ids), and the orbital before a given
// one, wrapping to the last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ESCalcSurfaces;

struct OrbitalMenuEntry {
    std::uint32_t id = 0;
    std::string text;
};

constexpr std::uint32_t kFirstOrbitalCommand = 37377;
constexpr std::int32_t kOrbitalCommandCount = 256;

// "HOMO     (N = 12)  [-0.346 Hartrees]": the label padded to 9 characters, the orbital's number from 1,
// its energy with 3 decimals and the unit (unit code 0 "eV", 1 "Hartrees", else "Unknown").
std::string OrbitalMenuText(const std::string& label, std::int32_t index, double energy,
                            std::int32_t unitCode);
// The entries, highest index first as the menu shows them: up to 50 orbitals either side of the first LUMO,
// or, without a LUMO, the orbitals from the first on, never more than the 256 ids the menu has. `firstIndex`
// receives the orbital index of the entry with id 37377.
std::vector<OrbitalMenuEntry> BuildOrbitalMenuEntries(const ESCalcSurfaces& orbitals, std::int32_t unitCode,
                                                      std::int32_t& firstIndex);
// The orbital before `current` of `count`: the last one from the first, or when none is chosen (-1).
std::int32_t PreviousOrbitalIndex(std::int32_t current, std::int32_t count);
