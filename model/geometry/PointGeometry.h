// Point arithmetic, angle and dihedral measurement, placement by internal coordinates (z-matrix) and the
// ideal bond lengths and angles of the force-field parameter tables. Angles are in degrees at every
// interface; the trigonometry runs in radians.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "hvutil/Point3D.h"

class Atom;
class Bond;
class ConnectionTable;

inline constexpr double kDegreesPerRadian = 57.29577951308232;

// out = p - q normalised when its length is not zero; (1, 0, 0) when p equals q exactly.
void UnitVector(Point3D& out, const Point3D& p, const Point3D& q);
// AngleBetweenVectors and DihedralAngle come with Point3D.
// -1 or +1: the side of p4 relative to the plane of p1, p2, p3.
int SideOfPlane(const Point3D& p1, const Point3D& p2, const Point3D& p3, const Point3D& p4);

double SquaredAtomDistance(const Atom* a, const Atom* b);
double AtomDistance(const Atom* a, const Atom* b);
// The angle at b between a and c, degrees.
double AtomAngleDegrees(const Atom* a, const Atom* b, const Atom* c);
double DihedralAngleDegrees(const Atom* a, const Atom* b, const Atom* c, const Atom* d);
int IsFourthAtomAbovePlane(const Atom* a, const Atom* b, const Atom* c, const Atom* d);

// The position at distance d from A, angle a1 (degrees) at A with B, and dihedral a2 about A-B with C
// (kind 0) or second angle a2 at A with C (kind != 0; the sign gives the side, |kind| 2 the alternative
// formula). Also stored in `out`.
Point3D PlaceByInternalCoordinates(Point3D& out, const Point3D& A, double d, const Point3D& B, double a1,
                                   const Point3D& C, double a2, int kind);
// Re-measures the atom's third internal coordinate against its references.
void RecomputeThirdValue(Atom* r1, Atom* atom, Atom* r3, Atom* r2);

// Re-measures, for every atom of the list in order, the internal coordinates that cross the boundary of
// the moved set; with `reposition`, moves the dependent rectification atoms and lone pairs whose distance
// atom is in the set through `moveToInternal` (the connection table's slot forwards here with the model's
// internal-coordinate builder).
void RemeasureAcrossSet(const std::vector<Atom*>& atoms, const std::set<Atom*>& moved, bool reposition,
                        const std::function<void(Atom*)>& moveToInternal);

// Force-field ideal values.
struct BondStretchRecord;
struct AngleBendRecord;
struct ElectronRecord;
struct ConjBondsRecord;

// 3 or 4 for a small ring closed by shown bonds, else 0 (see the .cpp).
int SmallRingSize(const Atom* a, const Atom* b, const Atom* c, const Atom* d = nullptr);
const BondStretchRecord* FindBondStretchParameters(const Atom* a, const Atom* b);
const AngleBendRecord* FindAngleBendParameters(const Atom* a, const Atom* b, const Atom* c);
const ElectronRecord* FindElectronegativityAdjustment(const Atom* a, const Atom* b, const Atom* c);
const ConjBondsRecord* FindConjugatedBondParameters(const Bond* bond);
// 0, 1 or 2: which of an angle record's values applies.
int HydrogenClassOfAngle(const Atom* a, const Atom* b, const Atom* c);
// Numeric bond order that the length corrections use; the connection table's GetBondOrderValue.
using BondOrderValueFunction = std::function<double(const Bond*)>;
// Ideal length (two atoms) or angle (three atoms); four atoms give the fallback. kindOut is 1, or the kind
// field of the record whose value was used.
double ForceFieldIdealValue(const BondOrderValueFunction& bondOrderValue, const Atom* a1, const Atom* a2,
                            const Atom* a3, const Atom* a4, double fallback, std::int16_t* kindOut);
// The same with the connection table's numeric bond orders.
double ForceFieldIdealValue(const ConnectionTable* model, const Atom* a1, const Atom* a2, const Atom* a3,
                            const Atom* a4, double fallback, std::int16_t* kindOut);
