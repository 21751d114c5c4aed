// Coordinate measures over a molecule's atoms: bond lengths, the mean nearest-neighbour distance and the
// bounding box. Positions come from a coordinate source when one is given, else from the atoms.
#pragma once

class mkCoordinateSource;
class mkCoordinateSource_Geom;
class mkMolecule;
class mkSet;

// The length that stands for "no length" (a molecule without bonds, a set without atoms).
inline constexpr double kmkNoLength = 1e-50;

// The squared distance between two atoms' positions, read through the source when one is given (a source
// that does not serve an atom falls back to the atom itself); its square root.
double mkAtomDistanceSquared(const mkMolecule& molecule, int i, int j, mkCoordinateSource* source);
double mkAtomDistance(const mkMolecule& molecule, int i, int j, mkCoordinateSource* source);
// The squared 3D distance between the bond's two atoms; the dimension flag is passed along and does not
// change the distance. The bond and both its atoms must be present.
double mkBondLengthSquared(const mkMolecule& molecule, int bond, bool threeD, mkCoordinateSource* source);
double mkBondLength(const mkMolecule& molecule, int bond, bool threeD, mkCoordinateSource* source);
// For more than one atom of the set (every atom when null): the sum, over every atom but the highest, of
// its distance to the nearest atom of higher number in the set, divided by the number of atoms - 1;
// otherwise kmkNoLength.
double mkMeanNeighborSpacing(const mkMolecule& molecule, const mkSet* atoms, bool threeD,
                             mkCoordinateSource* source);
// The box of the atoms of the set (every atom when null) as minimum y, minimum x, maximum y, maximum x,
// minimum z, maximum z; all 0 for an empty set. Delocalised-system dummies add nothing, geometry objects
// contribute their extent, superatoms the box of their inner molecule, and, for the whole molecule, each
// constraint of kind -16 the cube of half-side equal to its range low around its first basis atom.
void mkComputeBoundingBox(const mkMolecule& molecule, double box[6], mkCoordinateSource_Geom& source,
                          const mkSet* atoms);
