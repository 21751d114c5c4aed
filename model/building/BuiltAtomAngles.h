// The angle choices of atoms being built: ideal angles at square-planar, trigonal-bipyramidal,
// square-pyramidal and octahedral centres, caps on angles inside small rings, and the 360-degree sum at
// trigonal-planar centres.
#pragma once

#include <cstdint>

class Atom;
class InternalCoordinateBuilder;

// The angle X-C-R in degrees for a new definition of X at the polyhedral centre C (geometry codes 6, 8, 9,
// 11; any other polyhedral code: 90 below a measured 135, else 180).
double IdealAngleAtCentre(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* r);
double IdealAngleSquarePlanar(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* r);
double IdealAngleTrigonalBipyramidal(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* r);
double IdealAngleSquarePyramidal(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* r);
double IdealAngleOctahedral(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* r);

// Lowers X's angle (which 0) or second angle (which 1) at C with Y inside a ring of 3, 4 or 5 atoms to 60,
// 90, or 104 (111 at a planar centre).
void CapRingAngle(const InternalCoordinateBuilder& builder, Atom* x, Atom* c, Atom* y, std::int32_t which);
// Makes the three z-matrix angles at a trigonal-planar centre with three bonds add up to 360.
void BalancePlanarCentre(const InternalCoordinateBuilder& builder, Atom* centre);
// The same where only the pairs that contain X may change.
void BalancePlanarCentreFor(const InternalCoordinateBuilder& builder, Atom* centre, Atom* x);
// The ring caps and planar balance over the new atoms from list position `first` while their replaced mark
// is clear.
void AdjustLabelAngles(const InternalCoordinateBuilder& builder, std::int32_t first);
