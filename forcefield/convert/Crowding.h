// Close contacts of a placed structure, shared by the turning of branches and the relaxation of crowded
// atoms: how many bonds part two atoms, the distance under which they crowd each other, and the crowded
// pairs of a whole structure.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "hvutil/Point3D.h"

class vrtAtom;

namespace crowding {

// The number of bonds between two atoms, counted up to 3; 4 stands for more.
int BondsApart(const vrtAtom* a, const vrtAtom* b);

// The distance under which two atoms crowd each other: `fraction` of `radiusSum`, the sum of their
// contact radii (Vrt2DStructureConverter::ContactRadius, the quality check's), shortened for a hydrogen on
// nitrogen or oxygen facing a nitrogen or oxygen (a hydrogen bond).
double Bound(const vrtAtom* a, const vrtAtom* b, double radiusSum, double fraction);

// The turning's bound for two atoms `apart` bonds apart (3, or 4 for more): three bonds apart the quality
// check's fraction with a small margin (one torsion sets that distance and an eclipsed pair is no
// contact), 0.75 for atoms farther apart.
double TurningBound(const vrtAtom* a, const vrtAtom* b, double radiusSum, int apart);

// The largest turning bound any two atoms of the radii can have: the width of the cells contacts are
// found in.
double LargestTurningBound(const std::vector<double>& radii);

// How many pairs of atoms within a search's reach of each other a structure may hold per atom: one that
// lies more densely lies on itself past what a turn or a relaxation parts, and its pairs would grow with the
// square of its size (a chain whose drawing folded it onto one point).
constexpr std::size_t kMostNearPairsPerAtom = 64;

// Calls visit(i, k) for every pair i > k of the points closer than `reach` to each other, found through a
// grid, and `tick` as the search goes; false, after only some of them, when more than
// kMostNearPairsPerAtom pairs per point lie within reach.
bool VisitNearPairs(const std::vector<Point3D>& points, double reach,
                    const std::function<void(std::size_t, std::size_t)>& visit,
                    const std::function<void()>& tick);

// The pairs of atoms three or more bonds apart closer than their turning bound, found through a grid;
// `radii` holds each atom's contact radius, `tick` is called as the search goes (the time limit's check).
// None, with `tooDense` set, when more than kMostNearPairsPerAtom pairs per atom lie within the search's
// reach.
std::vector<std::pair<std::size_t, std::size_t>> Contacts(const std::vector<vrtAtom*>& atoms,
                                                          const std::vector<double>& radii,
                                                          const std::function<void()>& tick, bool& tooDense);

} // namespace crowding
