// Small geometry helpers that the special atoms need: angles in the xy plane, moving and turning atoms,
// and the position of a new neighbour. Angles are radians.
#pragma once

#include "hvutil/Point3D.h"

class mkMolecule;
class mkSet;

// The direction of the line from atom i to atom j in the xy plane, in [0, 2 pi).
double DirectionAngle2D(const mkMolecule& molecule, int i, int j);
// The angle brought into [0, 2 pi) (2 pi itself becomes 0).
double mkNormalizeAngle(double angle);
// a - b brought into [0, 2 pi) by adding 2 pi once when negative.
double mkAngleDifference(double a, double b);
// a + b brought into [0, 2 pi) with mkNormalizeAngle.
double mkAngleSum(double a, double b);
// Adds the vector to the position of every atom of the set (every occupied slot when null); nothing
// happens when each component is at most 1e-10 in magnitude.
void mkTranslateAtoms(mkMolecule& molecule, const Point3D& vector, const mkSet* atoms);
// Turns the atoms of the set (every occupied slot when null) counterclockwise about the axis parallel to z
// through the centre; z stays. An angle of exactly 0 does nothing.
void mkRotateAtoms2D(mkMolecule& molecule, const Point3D& centre, double angle, const mkSet* atoms);

// An x, y position (z 0) for one new atom bonded to the atom, in a free direction around it: the first
// candidate position of the placement routine (mkNewSubstituentPosition).
Point3D mkFreeNeighborPosition(const mkMolecule& molecule, int atom);
