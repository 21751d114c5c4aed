/*
 * Supplies neutral z-matrix ordering steps and the test for reference atoms. The variant for new
 * atoms accepts one extra dihedral case first and leaves all others to the base test, which
 * ignores the kind.
 */
#include "model/standins/CalcSortBuilder.h"

#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"

void CalcSortBuilder::AssignReferenceAtoms(Atom*, Atom*) {}

void CalcSortBuilder::AfterReferencesAssigned(Atom*) {}

bool CalcSortBuilder::IsReferenceCandidate(const Atom* candidate, const Atom* reference, const Atom* center,
                                           std::int32_t, bool& accepted) {
    // Stored on rejection too, so the caller's flag always agrees with the returned value.
    accepted = candidate && candidate != center && candidate != reference && candidate->IsRealAtom();
    return accepted;
}

bool CalcSortNewAtomBuilder::IsReferenceCandidate(const Atom* candidate, const Atom* reference, const Atom* center,
                                                  std::int32_t kind, bool& accepted) {
    if (kind == 3 && center && center->rectificationFlag && candidate && candidate->IsLonePair()) {
        accepted = true;
        return true;
    }
    return CalcSortBuilder::IsReferenceCandidate(candidate, reference, center, kind, accepted);
}

bool AreAtomsNearlyCollinear(const Atom* a, const Atom* b, const Atom* c) {
    if (!a || !b || !c) return false;
    const double angle = AtomAngleDegrees(a, b, c);
    // Both limits are strict: 0.05 and 179.95 degrees count as collinear, 1 and 179 do not.
    return angle < 0.1 || angle > 179.9;
}
