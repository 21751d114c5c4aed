// Small operations shared by the stereo models and analyses: angle arithmetic in radians, the clockwise
// parity of an atom's neighbours, the parity of a permutation of four ligands, and element and bond-mark
// tests. None keeps state or reports an error.
#pragma once

class mkAtom;
class mkMolecule;

// The core's angle tolerance: 0.01 degree.
inline constexpr double kmkAngleEps = 0.00017453292519943296;
inline constexpr double kmkRadiansPerDegree = 0.017453292519943295;

struct mkAnglePair {
    double first = 0.0;
    double second = 0.0;
};

// Normalised -a.
double mkNegateAngle(double a);
// The turn from first to second, counterclockwise (a turn within the tolerance of 0 is a full turn); with
// full false the smaller of that turn and its complement.
double mkAngleTurn(const mkAnglePair& pair, bool full);
// The middle of the counterclockwise sweep from first to second (full), or of the smaller angle.
double mkAngleBisector(const mkAnglePair& pair, bool full);
// low <= angle <= high.
bool mkAngleInRange(double angle, double low, double high);
// The signed angle from p to q seen from the vertex c, in (-pi, pi].
double SignedVertexAngle2D(double px, double py, double cx, double cy, double qx, double qy);

// The clockwise order of the atom's neighbours: 1 when its parity bit equals (flag == 0), else 2.
int NeighborOrderParity(mkMolecule& molecule, int atom, int flag);
// The same order: true when its parity bit differs from (value == 1).
bool NeighborOrderParityMatches(mkMolecule& molecule, int atom, int value);
// True when sorting the four numbers ascending (-1 counting above every atom number) is an odd permutation.
bool PermutationParity4(int a, int b, int c, int d);
bool IsGroup14Element(int element);
// The element the atom resembles by its electrons: its type less its charge (the type alone for a query
// charge).
int EffectiveElement(const mkAtom& atom);
// The bond mark shows no direction: no mark, a schematic dash or a wavy cut.
bool IsNoStereoMark(int code);
// 1 when a double-bond end can carry cis/trans isomerism, 0 when it cannot, -1 when it is no double-bond
// end at all (total degree other than 2 or 3).
int GetDoubleBondEndCapability(mkMolecule& molecule, int atom);
// The atom's marked bonds are all rectangle marks (RectangHash, RectangSolid), at least one of them.
bool HasOnlyRectangleMarks(mkMolecule& molecule, int atom);
