// Small geometry and random-number helpers that the special atoms need from the layers above: angles in
// the xy plane, moving and turning atoms, the seeded generator, and the position of a new neighbour.
// Angles are radians.
#pragma once

#include <cstdint>

#include "hvutil/Point3D.h"

class mkMolecule;
class mkSet;

// The direction of the line from atom i to atom j in the xy plane, in [0, 2 pi).
double DirectionAngle2D(const mkMolecule& molecule, int i, int j);
// The angle brought into [0, 2 pi) (2 pi itself becomes 0).
double mkNormalizeAngle(double angle);
// a - b brought into [0, 2 pi) by adding 2 pi once when negative.
double mkAngleDifference(double a, double b);
// Adds the vector to the position of every atom of the set (every occupied slot when null); nothing
// happens when each component is at most 1e-10 in magnitude.
void mkTranslateAtoms(mkMolecule& molecule, const Point3D& vector, const mkSet* atoms);
// Turns the atoms of the set (every occupied slot when null) counterclockwise about the axis parallel to z
// through the centre; z stays. An angle of exactly 0 does nothing.
void mkRotateAtoms2D(mkMolecule& molecule, const Point3D& centre, double angle, const mkSet* atoms);

// The seeded pseudo-random generator with a 32-bit state.
class mkRandomRange {
public:
    explicit mkRandomRange(std::uint32_t seed) : m_state(seed) {}
    // One step: 0 to 32767.
    int Next();
    // An integer from lo to hi.
    int Range(int lo, int hi);
    std::uint32_t State() const { return m_state; }

private:
    std::uint32_t m_state;
};

// An x, y position for one new atom bonded to the atom, in a free direction around it. The placement
// routine of the layout code is used when it has been installed (mkFreeNeighborPositionHook); otherwise
// the new position lies one mean neighbour distance (1 without neighbours) away from the atom, opposite
// the mean direction of its neighbours (along +x when it has none or they cancel out).
using mkFreeNeighborPositionFn = Point3D (*)(const mkMolecule& molecule, int atom);
extern mkFreeNeighborPositionFn mkFreeNeighborPositionHook;
Point3D mkFreeNeighborPosition(const mkMolecule& molecule, int atom);
