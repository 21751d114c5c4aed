/*
 * Two builder steps here do nothing; the collinearity test accepts angles within 0.1 degree of 0
 * or 180, and a null atom gives false.
 */
#include "model/CalcSortBuilder.h"

#include "model/PointGeometry.h"

void CalcSortBuilder::AssignReferenceAtoms(Atom*, Atom*) {}

void CalcSortBuilder::AfterReferencesAssigned(Atom*) {}

bool AreAtomsNearlyCollinear(const Atom* a, const Atom* b, const Atom* c) {
    if (!a || !b || !c) return false;
    const double angle = AtomAngleDegrees(a, b, c);
    return angle < 0.1 || angle > 179.9;
}
