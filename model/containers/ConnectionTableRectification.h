// Helpers of the connection table's rectification and atom-adding slots.
#pragma once

#include <cstdint>

class Atom;

// 0 unless the atom's type names a rectification type and the atom has a bond; else the number of its
// neighbours over real bonds that have one real bond and are of that type or carry the rectifying mark.
std::int32_t CountRectifyingNeighbours(const Atom* atom);
// For an atom whose dihedral kind is 3 (side still to be chosen): the side opposite the first (in output
// order) other neighbour of its distance reference.
void ChooseDihedralSide(Atom* atom);
// Sorts the atom's bond list by the model-building comparison of (bond, neighbour) pairs.
void SortBondsForZMatrix(Atom* atom);
