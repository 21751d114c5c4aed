// Close contacts of a placed structure, shared by the turning of branches and the relaxation of crowded
// atoms: how many bonds part two atoms, the distance under which they crowd each other, and the crowded
// pairs of a whole structure.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class vrtAtom;

namespace crowding {

// The number of bonds between two atoms, counted up to 3; 4 stands for more.
int BondsApart(const vrtAtom* a, const vrtAtom* b);

// The distance under which two atoms `apart` bonds apart (3, or 4 for more) crowd each other: `fraction`
// of their van der Waals radius sum, shortened for a hydrogen on nitrogen or oxygen facing a nitrogen or
// oxygen (a hydrogen bond), a fixed bound for an atom without a type.
double Bound(const vrtAtom* a, const vrtAtom* b, double fraction);

// The turning's bound: three bonds apart the quality check's fraction with a small margin (one torsion
// sets that distance and an eclipsed pair is no contact), 0.75 for atoms farther apart.
double TurningBound(const vrtAtom* a, const vrtAtom* b, int apart);

// The largest turning bound any two of the atoms can have: the width of the cells contacts are found in.
double LargestTurningBound(const std::vector<vrtAtom*>& atoms);

// The pairs of atoms three or more bonds apart closer than their turning bound, found through a grid.
std::vector<std::pair<std::size_t, std::size_t>> Contacts(const std::vector<vrtAtom*>& atoms);

} // namespace crowding
