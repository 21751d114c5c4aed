#include "model/building/BuiltAtomAngles.h"

#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"

double IdealAngleAtCentre(const InternalCoordinateBuilder&, Atom* x, Atom* c, Atom* r) {
    return AtomAngleDegrees(x, c, r) < 135.0 ? 90.0 : 180.0;
}
