// Hydrogen selections and counts that the symmetry perception and the atom invariants read: the hydrogen
// atoms that carry no information, and per atom a hydrogen count that can be made blind to charge and to
// tautomerism.
#pragma once

#include <cstdint>
#include <vector>

class mkMolecule;
class mkPercep;
class mkSet;

// The selection options for a symmetry option word; the symmetry perception passes flag true and masks
// the result with 0x3B.
std::uint32_t mkSuppressibleHydrogenOptions(std::int32_t symmetryOptions, bool flag);
// The hydrogen atoms that carry no information; options: 0x1 one neighbour, 0x2 not bonded to a hydrogen,
// 0x8 neutral, 0x10 no radical, 0x20 no isotope.
mkSet mkSelectSuppressibleHydrogens(mkMolecule& molecule, std::uint32_t options);
// Per atom slot the implicit and the total hydrogen count; options: 0x1 start from 0, 0x2 keep the label
// counts, 0x8 every hydrogen-bearing end point of a tautomeric region loses one, 0x20 every end point gains
// one, 0x40 an anion gains as many as its negative charge. Returns the atoms that bear hydrogens.
mkSet mkGetHydrogenCounts(mkMolecule& molecule, std::vector<std::int32_t>& implicit,
                          std::vector<std::int32_t>& total, std::uint32_t options);
// The atoms with a negative charge of elements 1 to 111, boron excepted.
mkSet& mkGetAnionAtoms(mkPercep& percep, mkSet& out);
