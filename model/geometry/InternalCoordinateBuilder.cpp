/*
 * Gives atoms standard Z-matrix values where types, bonds or measurements define them, measured
 * values elsewhere, and then places the atoms from those values. A standard value is looked for
 * first among the measurement targets, then in the force field, then as an estimate from radii or
 * geometry types; kNone stands for no value. The Set and Update methods only write stored values,
 * so coordinates lag behind until PlaceAtom runs, and WillMoveAtom is called on the model before
 * that. Whole passes run in index order because an atom is built from references that should
 * already be in place. The third stored value is a dihedral when the dihedral kind is 0; otherwise
 * it is a second angle, and the sign of the kind tells the side.
 */
#include "model/geometry/InternalCoordinateBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <vector>

#include "model/building/BuiltAtomAngles.h"
#include "model/building/CalcSortBuilder.h"
#include "model/containers/ConnectionTable.h"
#include "model/containers/ConnectionTableRectification.h"
#include "model/geometry/PointGeometry.h"
#include "model/geometry/RingPerception.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/ParameterSet.h"

namespace {

// This marker is tested with plain equality, so it has to be passed on unchanged and kept out of
// arithmetic.
constexpr double kNone = InternalCoordinateBuilder::kNoValue;

// Null atoms and hidden bonds both give null, so a chain can be tested without separate checks.
const Bond* ShownBond(const Atom* a, const Atom* b) {
    const Bond* bond = a && b ? FindBondBetween(a, b) : nullptr;
    return bond && bond->IsShownBond() ? bond : nullptr;
}

bool IsDoubleOrDelocalised(const Bond* bond) {
    return bond && (bond->GetBondType() == kBondDouble || bond->GetBondType() == kBondDelocalized);
}

bool IsFinite(const Point3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The measurement on exactly these atoms, in either direction along the chain, or null.
const MeasurementRecord* FindMeasurement(const ConnectionTable* model, const Atom* a1, const Atom* a2,
                                         const Atom* a3, const Atom* a4) {
    if (!model || !a1 || !a2) return nullptr;
    // Nothing is changed through the cast here; the record goes out as const.
    return const_cast<ConnectionTable*>(model)->GetMeasurements().Find(a1, a2, a3, a4);
}

} // namespace

// A difference equal to the tolerance already counts as unequal, and so does a NaN.
bool NearlyEqual(double a, double b, double tolerance) {
    return std::fabs(a - b) < tolerance;
}

// Only the model's address is kept, so the model has to stay alive while the builder is used.
void InternalCoordinateBuilder::Init(ConnectionTable& model) {
    m_model = &model;
    m_option = 0;
    // The model's own options: a builder with options of its own would fill valences that the model's
    // automatic rectification left off.
    m_options = model.GetBuildingOptions();
}

double InternalCoordinateBuilder::GetMeasurementTarget(const Atom* a1, const Atom* a2, const Atom* a3,
                                                       const Atom* a4) const {
    const MeasurementRecord* record = FindMeasurement(m_model, a1, a2, a3, a4);
    if (!record) return kNone;
    // A distance measurement marks "no target" with a negative value; it never names a bond length.
    if (!a3 && record->target < 0.0) return kNone;
    // Angle and dihedral targets pass unfiltered, since a dihedral of -60 is a valid target; that
    // is why the negative test above is limited to distances.
    return record->target;
}

// Adds the covalent radii and shortens the sum by bond type: radii adding up to 1.50 give 1.29 for
// a double bond, 1.17 for a triple and 1.35 for a delocalised one. Unbonded pairs and other bond
// types keep the plain sum.
double InternalCoordinateBuilder::StandardBondLength(const Atom* a1, const Atom* a2) const {
    double length = ElementCovalentRadius(a1->GetSymbol()) + ElementCovalentRadius(a2->GetSymbol());
    if (const Bond* bond = FindBondBetween(a1, a2)) {
        switch (bond->GetBondType()) {
        case kBondDouble:
            length *= 0.86;
            break;
        case kBondTriple:
            length *= 0.78;
            break;
        case kBondDelocalized:
            length *= 0.9;
            break;
        default:
            break;
        }
    }
    return length;
}

// The number of atoms selects the quantity: two for a distance, three for an angle, four for a
// dihedral. The kind output is left untouched when a target or a missing bond ends the look-up
// early.
double InternalCoordinateBuilder::GetStandardValue(const Atom* a1, const Atom* a2, const Atom* a3,
                                                   const Atom* a4, bool useTarget, bool requireBonds,
                                                   double fallback, std::int16_t* kind) const {
    if (useTarget) {
        const double target = GetMeasurementTarget(a1, a2, a3, a4);
        if (target != kNone) return target;
    }
    // This stands ahead of the bond test, so a distance to a dummy gets the caller's fallback even
    // when bonds are required and none is shown.
    if (!a3 && (a1->IsDummy() || a2->IsDummy())) {
        if (kind) *kind = 1;
        return fallback;
    }
    if (requireBonds) {
        if (!ShownBond(a1, a2)) return kNone;
        if (a3 && !ShownBond(a2, a3)) return kNone;
        if (a3 && a4 && !ShownBond(a3, a4)) return kNone;
    }
    return ForceFieldIdealValue(m_model, a1, a2, a3, a4, fallback, kind);
}

// Only a shown double or delocalised middle bond fixes a dihedral, and both outer bonds must be
// shown too. Other chains give kNone, which tells the caller to keep what it has.
double InternalCoordinateBuilder::StandardDihedral(Atom* a1, Atom* a2, Atom* a3, Atom* a4,
                                                   double current) const {
    const double target = GetMeasurementTarget(a1, a2, a3, a4);
    if (target != kNone) return target;
    if (!ShownBond(a1, a2) || !ShownBond(a3, a4) || !IsDoubleOrDelocalised(ShownBond(a2, a3))) return kNone;
    // A ring holds its four atoms cis, so the current value is not consulted.
    if (m_model && AreFourAtomsInRing(*m_model, a1, a2, a3, a4, 8, nullptr)) return 0.0;
    if (current == kNone) return kNone;
    // Snaps to the nearer planar arrangement: 170 and -170 become 180, -35 becomes 0, and exactly
    // 90 goes to 0.
    return std::fabs(current) > 90.0 ? 180.0 : 0.0;
}

// A measurement record is enough by itself, whatever the types and bonds. Without one, all the
// given atoms need a type; a distance then needs a shown bond, and a dihedral three shown bonds
// with a double or delocalised one in the middle. An angle accepts real or shown bonds but depends
// on the geometry of the centre's type.
bool InternalCoordinateBuilder::HasStandardGeometry(const Atom* a1, const Atom* a2, const Atom* a3,
                                                    const Atom* a4, bool useTarget, bool allowPlanar) const {
    if (useTarget && FindMeasurement(m_model, a1, a2, a3, a4)) return true;
    if (!a1->GetAtomType() || !a2->GetAtomType()) return false;
    if (a3 && !a3->GetAtomType()) return false;
    if (a3 && a4 && !a4->GetAtomType()) return false;
    if (!a3) return ShownBond(a1, a2) != nullptr;
    if (a4) return ShownBond(a1, a2) && ShownBond(a3, a4) && IsDoubleOrDelocalised(ShownBond(a2, a3));
    auto realOrShown = [](const Atom* x, const Atom* y) {
        const Bond* bond = FindBondBetween(x, y);
        return bond && (bond->IsRealBond() || bond->IsShownBond());
    };
    if (!realOrShown(a1, a2) || !realOrShown(a2, a3)) return false;
    // The allowPlanar flag is what admits centres of polyhedral geometry; common geometries pass
    // without it.
    return (allowPlanar && a2->HasTypePolyhedralGeometry()) || a2->HasTypeCommonGeometry();
}

// A bond between the ends closes a three-membered ring only if both ends are also bonded to the
// centre, which StandardAngle checks before calling.
bool InternalCoordinateBuilder::IsInThreeRing(const Atom* a1, const Atom* a3) const {
    return a1 != a3 && FindBondBetween(a1, a3) != nullptr;
}

// Tries a measurement target first, then the rules and force-field value for a typed centre, then
// a guess from the bond orders for an untyped one, and 180 for atoms that are not bonded in a
// chain. With strict set, the guess, the 180 and a missing force-field value are replaced by the
// angle measured from the coordinates.
double InternalCoordinateBuilder::StandardAngle(Atom* a1, Atom* a2, Atom* a3, bool strict) const {
    const double target = GetMeasurementTarget(a1, a2, a3);
    if (target != kNone) return target;
    const bool bonded = FindBondBetween(a1, a2) && FindBondBetween(a2, a3);
    if (bonded && a2->GetAtomType()) {
        const bool threeRing = IsInThreeRing(a1, a3);
        const double base = threeRing ? 60.0 : a2->GetTypeIdealBondAngle();
        if (a2->HasTypePolyhedralGeometry()) {
            if (const MeasurementRecord* record = FindMeasurement(m_model, a1, a2, a3, nullptr))
                return record->target;
            if (threeRing) return 60.0;
            return IdealAngleAtCentre(*this, a1, a2, a3);
        }
        // The set's natural angles to the hydrogens of a tetrahedral centre are those of its bending terms,
        // which the centre's other terms open or close in the minimised structure: built all at once beside
        // the heavy atoms' angle they do not fit together (ethanol's H-C-O 106.7 and C-C-H 110.0 degrees
        // leave H-C-H at 116.8). The hydrogens stand at the tetrahedral angle.
        if (!threeRing && a2->GetTypeGeometry() == kGeometryTetrahedral &&
            (a1->IsHydrogen() || a3->IsHydrogen()))
            return base;
        // Between heavy atoms an sp3 carbon's angle is tetrahedral too, as the 2D-to-3D build places it: the
        // natural angle of a bending term is not the angle the terms about the centre settle at (a
        // sulphone's C-C-S term, 102 degrees, built CH2SO3H's C-C-S at 102 where MMFF94's minimum has 110).
        // Small rings keep their tables' angles.
        if (!threeRing && a2->IsCarbon() && a2->GetTypeGeometry() == kGeometryTetrahedral &&
            !(m_model && AreThreeAtomsInRing(*m_model, a1, a2, a3, 4, nullptr)))
            return base;
        // Targets and bonds were settled above, so neither is asked for again; base serves as the
        // fallback.
        double v = GetStandardValue(a1, a2, a3, nullptr, false, false, base, nullptr);
        if (v == 180.0 && m_model) {
            // A "linear" atom inside a small ring whose neighbouring ring angles are linear too is an
            // artefact of missing types: such a ring is flat, so 120 is the better guess.
            Atom* before = nullptr;
            Atom* after = nullptr;
            // The second call runs the chain backwards, so that it yields the ring atom beyond a3
            // where the first yields the one before a1.
            if (AreThreeAtomsInRing(*m_model, a1, a2, a3, 6, &before) &&
                AreThreeAtomsInRing(*m_model, a3, a2, a1, 6, &after) && before && after) {
                // An untyped neighbour gets 180 as its fallback, so a missing type speaks for a
                // linear angle here and not against it.
                const double left =
                    GetStandardValue(before, a1, a2, nullptr, false, false,
                                     a1->GetAtomType() ? a1->GetTypeIdealBondAngle() : 180.0, nullptr);
                const double right =
                    GetStandardValue(a2, a3, after, nullptr, false, false,
                                     a3->GetAtomType() ? a3->GetTypeIdealBondAngle() : 180.0, nullptr);
                if (left == 180.0 && right == 180.0) v = 120.0;
            }
        }
        // A caller that is not strict can receive kNone and has to handle it.
        if (v != kNone || !strict) return v;
        return AtomAngleDegrees(a1, a2, a3);
    }
    if (bonded) {
        if (IsInThreeRing(a1, a3)) return 60.0;
        if (a2->GetAtomType()) return a2->GetTypeIdealBondAngle();
        if (strict) return AtomAngleDegrees(a1, a2, a3);
        // The sum of the orders stands in for the missing type: 1 + 1 gives 109.5, 1 + 2 gives
        // 120, and other sums such as 1 + 3 or 2 + 2 give 180. Both bonds are known to exist at
        // this point.
        const std::int32_t orders =
            FindBondBetween(a1, a2)->GetStoredOrder() + FindBondBetween(a2, a3)->GetStoredOrder();
        if (orders == 2) return 109.5;
        if (orders == 3) return 120.0;
        return 180.0;
    }
    if (!strict) return 180.0;
    return AtomAngleDegrees(a1, a2, a3);
}

// Prefers the stored values to the coordinates, because an angle may have been set on an atom that
// has not been placed yet. Either end may be the one built from the vertex, so both directions are
// tried before measuring.
double InternalCoordinateBuilder::AngleFromZMatrix(const Atom* a, const Atom* b, const Atom* c) const {
    auto stored = [](const Atom* end, const Atom* vertex, const Atom* atom, double* out) {
        if (atom->GetDistanceAtom() != vertex) return false;
        if (atom->GetAngleAtom() == end) {
            *out = atom->GetZMatrixAngle();
            return true;
        }
        // With a non-zero kind the third value is an angle to the dihedral atom; with kind 0 it is
        // a torsion and must not be read as an angle.
        if (atom->GetDihedralKind() != 0 && atom->GetDihedralAtom() == end) {
            *out = atom->GetZMatrixDihedral();
            return true;
        }
        return false;
    };
    double value = 0.0;
    if (stored(a, b, c, &value) || stored(c, b, a, &value)) return value;
    return AtomAngleDegrees(a, b, c);
}

// Without a shown bond there is normally no standard value, and the flag then chooses between the
// current distance and the estimate from the radii. An atom without a distance reference gets 0.
void InternalCoordinateBuilder::SetStandardDistance(Atom* atom, bool useCurrentWhenNone) {
    Atom* r1 = atom->GetDistanceAtom();
    if (!r1) {
        atom->SetZMatrixDistance(0.0);
        return;
    }
    const double standard = StandardBondLength(atom, r1);
    const double d = GetStandardValue(atom, r1, nullptr, nullptr, true, true, standard, nullptr);
    if (d == kNone) {
        atom->SetZMatrixDistance(useCurrentWhenNone ? AtomDistance(atom, r1) : standard);
    } else {
        atom->SetZMatrixDistance(d);
    }
}

// Zero selects the angle to the angle atom. Other values select the second angle, which shares its
// slot with the dihedral and so suits only an atom with a non-zero dihedral kind.
void InternalCoordinateBuilder::SetStandardAngle(Atom* atom, int which) {
    Atom* r1 = atom->GetDistanceAtom();
    Atom* reference = which == 0 ? atom->GetAngleAtom() : atom->GetDihedralAtom();
    if (!r1 || !reference) return;
    const double angle = StandardAngle(atom, r1, reference, true);
    if (which == 0) {
        atom->SetZMatrixAngle(angle);
    } else {
        atom->SetZMatrixDihedral(angle);
    }
}

// The stored dihedral is passed as the current one and decides between cis and trans: outside a
// ring and without a target, a stored 165 becomes 180. When nothing fixes the dihedral the stored
// value stays.
void InternalCoordinateBuilder::SetStandardDihedral(Atom* atom) {
    Atom* r1 = atom->GetDistanceAtom();
    Atom* r2 = atom->GetAngleAtom();
    Atom* r3 = atom->GetDihedralAtom();
    if (!r1 || !r2 || !r3) return;
    const double dihedral = StandardDihedral(atom, r1, r2, r3, atom->GetZMatrixDihedral());
    if (dihedral != kNone) atom->SetZMatrixDihedral(dihedral);
}

// Fills the stored values as far as the atom's references reach and does not move the atom.
void InternalCoordinateBuilder::AssignStandardInternalCoordinates(Atom* atom) {
    Atom* r1 = atom->GetDistanceAtom();
    if (!r1) return;
    SetStandardDistance(atom, true);
    Atom* r2 = atom->GetAngleAtom();
    if (!r2) {
        atom->SetZMatrixAngle(0.0);
        atom->SetZMatrixDihedral(0.0);
        return;
    }
    // When the three atoms have no standard geometry, the type of r1 may still supply an angle by
    // itself. If it cannot, the stored angle and third value are both left as they are.
    const bool standard = HasStandardGeometry(atom, r1, r2);
    if (!standard && !r1->HasTypeCommonGeometry()) return;
    if (standard) {
        SetStandardAngle(atom, 0);
    } else {
        atom->SetZMatrixAngle(r1->GetTypeIdealBondAngle());
    }
    // The third value is handled by its kind: a torsion about r1-r2 for 0, otherwise a second
    // angle at r1, against r3.
    Atom* r3 = atom->GetDihedralAtom();
    if (!r3) {
        atom->SetZMatrixDihedral(0.0);
    } else if (atom->GetDihedralKind() == 0) {
        SetStandardDihedral(atom);
    } else if (HasStandardGeometry(atom, r1, r3)) {
        SetStandardAngle(atom, 1);
    } else if (r1->HasTypeCommonGeometry()) {
        atom->SetZMatrixDihedral(r1->GetTypeIdealBondAngle());
    }
}

// Values without a standard are measured again from the coordinates, while those with one are
// rewritten only when a marked atom takes part in them. The result is true only if a standard
// value was written, which is the sign that the atom no longer sits where its values say.
bool InternalCoordinateBuilder::UpdateInternalCoordinates(Atom* atom) {
    Atom* r1 = atom->GetDistanceAtom();
    if (!r1) return false;
    // Without a standard distance the whole set is taken from the present position, so there is
    // nothing to move.
    if (!HasStandardGeometry(atom, r1)) {
        atom->ComputeInternalCoordinates();
        return false;
    }
    bool changed = false;
    if (atom->selectedMark || r1->selectedMark) {
        SetStandardDistance(atom, true);
        changed = true;
    }
    Atom* r2 = atom->GetAngleAtom();
    if (r2) {
        if (!HasStandardGeometry(atom, r1, r2)) {
            atom->SetZMatrixAngle(AtomAngleDegrees(atom, r1, r2));
        } else if (atom->selectedMark || r1->selectedMark || r2->selectedMark) {
            SetStandardAngle(atom, 0);
            changed = true;
        }
    }
    Atom* r3 = atom->GetDihedralAtom();
    if (r3 && r2) {
        const bool anySelected =
            atom->selectedMark || r1->selectedMark || r2->selectedMark || r3->selectedMark;
        if (atom->GetDihedralKind() != 0) {
            if (HasStandardGeometry(atom, r1, r3)) {
                if (atom->selectedMark || r1->selectedMark || r3->selectedMark) {
                    SetStandardAngle(atom, 1);
                    changed = true;
                }
                if (anySelected) FlipHandednessIfCrowded(atom, nullptr);
            } else {
                atom->SetZMatrixDihedral(AtomAngleDegrees(atom, r1, r3));
                // Two angles fit two mirror-image positions about the plane of r1, r2 and r3, so
                // the side has to be measured together with the angle.
                atom->SetDihedralKind(static_cast<std::int16_t>(IsFourthAtomAbovePlane(atom, r1, r2, r3)));
            }
            if (changed && atom->rectificationFlag) BalanceAngles(atom);
        } else if (!HasStandardGeometry(atom, r1, r2, r3)) {
            atom->SetZMatrixDihedral(DihedralAngleDegrees(atom, r1, r2, r3));
        } else if (anySelected) {
            SetStandardDihedral(atom);
            changed = true;
        }
    }
    return changed;
}

// Around a planar centre the three angles must add up to 360. The angle between the two references
// is measured and held, and the atom's own two angles share the difference equally.
void InternalCoordinateBuilder::BalanceAngles(Atom* atom) {
    Atom* r1 = atom->GetDistanceAtom();
    Atom* r2 = atom->GetAngleAtom();
    Atom* r3 = atom->GetDihedralAtom();
    if (!r1 || !r2 || !r3 || !r1->HasTypePlanarGeometry()) return;
    if (!FindRealBondBetween(r1, r2) || !FindRealBondBetween(r1, r3)) return;
    const double a = AtomAngleDegrees(r2, r1, r3);
    // With 126 between the references and two stored angles of 120 the sum is 366, so delta is -3
    // and both angles become 117.
    const double delta = (360.0 - (a + atom->GetZMatrixAngle() + atom->GetZMatrixDihedral())) * 0.5;
    atom->SetZMatrixAngle(atom->GetZMatrixAngle() + delta);
    atom->SetZMatrixDihedral(atom->GetZMatrixDihedral() + delta);
}

// Turns the atom to the other side of the plane through r1, r2 and r3 when an earlier neighbour of
// r1 already occupies its side. Only the sign of the kind changes; placing the atom is left to the
// caller.
void InternalCoordinateBuilder::FlipHandednessIfCrowded(Atom* atom, const Atom* excluded) {
    Atom* r1 = atom->GetDistanceAtom();
    Atom* r2 = atom->GetAngleAtom();
    Atom* r3 = atom->GetDihedralAtom();
    const std::int16_t sign = atom->GetDihedralKind();
    if (!r1 || !r2 || !r3 || sign == 0) return;
    const bool polyhedral = r1->HasTypePolyhedralGeometry();
    if (polyhedral) {
        // At a polyhedral centre the sides matter only for an atom standing at right angles to
        // both references.
        if (!NearlyEqual(atom->GetZMatrixAngle(), 90.0, 0.1) ||
            !NearlyEqual(atom->GetZMatrixDihedral(), 90.0, 0.1))
            return;
    } else if (!HasStandardGeometry(atom, r1, r2) || !HasStandardGeometry(atom, r1, r3)) {
        return;
    }
    for (int i = 0; i < r1->GetNumBonds(); ++i) {
        if (!r1->GetBond(i)->IsRealBond()) continue;
        // Neighbours with a higher index are passed over, since they are built after this atom and
        // their present positions do not count yet.
        Atom* n = r1->GetNeighbour(i);
        if (!n || n == atom || n == r2 || n == r3 || n == excluded || n->GetIndex() >= atom->GetIndex())
            continue;
        if (IsFourthAtomAbovePlane(n, r1, r2, r3) != sign) continue;
        bool crowded;
        if (polyhedral) {
            crowded = NearlyEqual(AngleFromZMatrix(r2, r1, n), 90.0, 5.0) &&
                      NearlyEqual(AngleFromZMatrix(r3, r1, n), 90.0, 5.0);
        } else {
            // The sum of the three angles shows how far n stands out of the plane. Three
            // tetrahedral angles make 328.5, so n really occupies that side; three of 120 make
            // 360, so n lies in the plane and leaves the side free.
            crowded =
                AtomAngleDegrees(n, r1, r3) + AtomAngleDegrees(n, r1, r2) + AtomAngleDegrees(r2, r1, r3) <
                345.0;
        }
        if (crowded) {
            atom->SetDihedralKind(static_cast<std::int16_t>(-sign));
            return;
        }
    }
}

// Returns to the old position when the values and references give a point that is not finite, so
// that a bad result does not spread to atoms built on this one.
void InternalCoordinateBuilder::PlaceAtom(Atom* atom) {
    const Point3D old = atom->GetXYZ();
    atom->PlaceFromInternalCoordinates();
    if (!IsFinite(atom->GetXYZ())) atom->SetXYZ(old);
}

// Measured values describe the position the atom already has, so it is moved only after a standard
// value was written.
void InternalCoordinateBuilder::MoveAtomToInternalCoordinates(Atom* atom) {
    if (!UpdateInternalCoordinates(atom)) return;
    if (m_model) m_model->WillMoveAtom(atom);
    PlaceAtom(atom);
}

// Works in three passes: new values for all atoms from the first marked one on, then a refresh of
// values that no bond fixes, then the placing. Mixing them would measure some atoms against
// references that had already moved.
void InternalCoordinateBuilder::UpdateSelectionGeometry() {
    if (!m_model) return;
    const std::int32_t count = m_model->GetNumAtoms();
    std::int32_t start = 0;
    // Atoms ahead of the first marked one are skipped; with references ordered before the atoms
    // built from them, they do not depend on it.
    while (start < count && !m_model->GetAtom(start)->selectedMark)
        ++start;
    // Atom 0 is not updated even when it is marked; the work begins with atom 1.
    if (start == 0 && count > 0) start = 1;
    std::int32_t firstChanged = -1;
    for (std::int32_t i = start; i < count; ++i) {
        if (UpdateInternalCoordinates(m_model->GetAtom(i)) && firstChanged < 0) firstChanged = i;
    }
    if (firstChanged < 0) return;
    // Values that no bond fixes keep the current arrangement: measured before anything moves.
    for (std::int32_t i = firstChanged; i < count; ++i)
        RefreshUnbondedValues(m_model->GetAtom(i));
    // Atoms whose own values did not change are placed as well, because a reference of theirs may
    // have moved. Index order makes the moved references available first.
    for (std::int32_t i = firstChanged; i < count; ++i) {
        Atom* atom = m_model->GetAtom(i);
        if (!atom->GetDistanceAtom()) continue;
        m_model->WillMoveAtom(atom);
        PlaceAtom(atom);
    }
}

// Each value is kept only while bonds join all the atoms it spans. If the atom is bonded to r1 but
// r1 is not bonded to r2, the distance stays, and the angle is measured along with a true
// dihedral.
void InternalCoordinateBuilder::RefreshUnbondedValues(Atom* atom) {
    if (!atom) return;
    Atom* r1 = atom->GetDistanceAtom();
    if (!r1) return;
    Atom* r2 = atom->GetAngleAtom();
    Atom* r3 = atom->GetDihedralAtom();
    const bool bonded1 = FindBondBetween(atom, r1) != nullptr;
    if (!bonded1) atom->SetZMatrixDistance(AtomDistance(atom, r1));
    if (!r2) return;
    const bool bonded2 = bonded1 && FindBondBetween(r1, r2) != nullptr;
    if (!bonded2) atom->SetZMatrixAngle(AtomAngleDegrees(atom, r1, r2));
    if (!r3) return;
    // A dihedral spans the chain through r2 to r3, while a second angle needs only the bonds from
    // r1 to the atom and to r3.
    const bool bonded3 = atom->GetDihedralKind() == 0 ? bonded2 && FindBondBetween(r2, r3) != nullptr
                                                      : bonded1 && FindBondBetween(r1, r3) != nullptr;
    if (!bonded3) RecomputeThirdValue(r1, atom, r3, r2);
}

// Looks for an atom on the far side of w to measure the dihedral of n about atom-w. The present
// reference is kept if it qualifies; otherwise the qualifying neighbour with the lowest index
// wins, and null means there is none.
Atom* InternalCoordinateBuilder::ChooseDihedralReference(Atom* n, Atom* atom, Atom* w) const {
    // The index test makes sure the reference is built before n, and the collinearity test is
    // needed because a torsion has no defined value when its reference lies on the axis.
    auto qualifies = [&](const Atom* d) {
        return d && d != atom && d != n && d->IsHeavyAtom() && d->GetIndex() < n->GetIndex() &&
               FindRealBondBetween(w, d) && !AreAtomsNearlyCollinear(atom, w, d);
    };
    if (qualifies(n->GetDihedralAtom())) return n->GetDihedralAtom();
    Atom* best = nullptr;
    for (int i = 0; i < w->GetNumBonds(); ++i) {
        if (!w->GetBond(i)->IsRealBond()) continue;
        Atom* d = w->GetNeighbour(i);
        if (qualifies(d) && (!best || d->GetIndex() < best->GetIndex())) best = d;
    }
    return best;
}

// The model has to hear of the move while the old position still stands. Ordering comes last and
// may shift indices, so callers should hold on to atoms and not to index numbers.
void InternalCoordinateBuilder::MoveAndOrder(Atom* atom) {
    if (m_model) m_model->WillMoveAtom(atom);
    PlaceAtom(atom);
    if (m_model) m_model->OrderAtomAfterReferences(atom);
}

// Picks two neighbours, w and t, as a common reference frame around the atom, then rebuilds the
// light neighbours on that frame and spreads them over its two sides. With recompute set, angles
// along suitable bonds take standard values; otherwise they are measured.
void InternalCoordinateBuilder::RegularizeNeighbours(Atom* atom, bool recompute) {
    if (!m_model || !atom || !atom->GetRectificationType() || atom->CountRealBonds() <= 1) return;
    if (ModelGroupHierarchy* hierarchy = m_model->GetGroupHierarchy()) hierarchy->UpdateFragments();

    // Some pair of real neighbours must have a standard geometry with the atom between them.
    std::vector<Atom*> real;
    for (int i = 0; i < atom->GetNumBonds(); ++i)
        if (atom->GetBond(i)->IsRealBond() && atom->GetNeighbour(i) && atom->GetNeighbour(i) != atom)
            real.push_back(atom->GetNeighbour(i));
    bool pair = false;
    for (std::size_t i = 0; i < real.size() && !pair; ++i)
        for (std::size_t j = i + 1; j < real.size() && !pair; ++j)
            pair = HasStandardGeometry(real[i], atom, real[j]);
    if (!pair) return;

    // The choice of w and t below follows the bond order, so the sort has to come first.
    SortBondsForZMatrix(atom);
    m_busy = true;
    // The destructor lowers the flag on all the ways out below, early returns included.
    struct BusyReset {
        bool& busy;
        ~BusyReset() { busy = false; }
    } busyReset{m_busy};

    auto heavyOrDummy = [](const Atom* a) { return a->IsHeavyAtom() || a->IsDummy(); };
    // w is the first heavy or dummy neighbour, and t the next one that is not in line with w
    // through the atom. Three atoms in a line span no plane, and without a plane there are no
    // sides.
    Atom* w = nullptr;
    Atom* t = nullptr;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        if (!atom->GetBond(i)->IsRealBond()) continue;
        Atom* n = atom->GetNeighbour(i);
        if (!n || n == atom || !heavyOrDummy(n)) continue;
        if (!w) {
            w = n;
        } else if (!AreAtomsNearlyCollinear(w, atom, n)) {
            t = n;
            break;
        }
    }
    // With no heavy or dummy neighbour there is nothing to orient the light ones by.
    if (!w) return;

    // The dihedral of `n` about atom-w from a reference chosen among w's heavy neighbours, measured.
    auto buildFromW = [&](Atom* n) {
        Atom* d = ChooseDihedralReference(n, atom, w);
        n->SetDihedralKind(0);
        n->SetDihedralAtom(d);
        n->SetZMatrixDihedral(d ? DihedralAngleDegrees(n, atom, w, d) : 0.0);
    };

    // No second heavy neighbour fits, as at a methyl carbon, so one of the remaining neighbours is
    // built from w and becomes t.
    if (!t) {
        for (int i = 0; i < atom->GetNumBonds() && !t; ++i) {
            if (!atom->GetBond(i)->IsRealBond()) continue;
            Atom* n = atom->GetNeighbour(i);
            // An angle or dihedral reference of w cannot serve: n is about to be built from w, and
            // the two would then depend on each other.
            if (!n || n == atom || n == w || n == w->GetAngleAtom() || n == w->GetDihedralAtom()) continue;
            if (AreAtomsNearlyCollinear(w, atom, n)) continue;
            if (n->GetDistanceAtom() != atom) {
                // The measured distance replaces the one stored for the former base atom, which
                // has no meaning for the new pair.
                n->SetDistanceAtom(atom);
                n->SetZMatrixDistance(AtomDistance(n, atom));
            }
            n->SetAngleAtom(w);
            if (recompute && FindRealBondBetween(atom, w))
                SetStandardAngle(n, 0);
            else
                n->SetZMatrixAngle(AtomAngleDegrees(n, atom, w));
            buildFromW(n);
            MoveAndOrder(n);
            t = n;
        }
        // This happens when the remaining neighbours are all in line with w or are excluded as its
        // references.
        if (!t) return;
    } else if (t->GetIndex() > w->GetIndex() && t->GetDistanceAtom() == atom) {
        // t already hangs on this atom and comes after w, so it can be referred to w. Its values
        // are measured, which changes its references but not its shape.
        t->SetAngleAtom(w);
        t->SetZMatrixAngle(AtomAngleDegrees(t, atom, w));
        buildFromW(t);
        MoveAndOrder(t);
    }

    // Atoms that w or t are built from must not be rebuilt on w and t, or the references would run
    // in a circle.
    auto isReference = [&](const Atom* a) {
        for (const Atom* r : {w, t})
            if (a == r || a == r->GetDistanceAtom() || a == r->GetAngleAtom() || a == r->GetDihedralAtom())
                return true;
        return false;
    };

    // t's bond goes in front of the first earlier bond to a light atom built from this atom.
    {
        Atom::BondList& bonds = atom->GetBondList();
        int ti = -1;
        for (int i = 0; i < bonds.Size(); ++i)
            if (bonds.At(i)->GetOtherAtom(atom) == t) ti = i;
        for (int k = 0; k < ti; ++k) {
            Bond* bond = bonds.At(k);
            const Atom* n = bond->GetOtherAtom(atom);
            if (!n || n->IsHeavyAtom() || n->GetDistanceAtom() != atom || !bond->IsRealBond() ||
                isReference(n))
                continue;
            // The bond is saved first because the shift overwrites its slot. For bonds w, H1, H2,
            // t with H1 eligible, k is 1 and ti is 3, and the order becomes w, t, H1, H2.
            Bond* moved = bonds.At(ti);
            for (int j = ti; j > k; --j)
                bonds.At(j) = bonds.At(j - 1);
            bonds.At(k) = moved;
            break;
        }
    }

    // The light neighbours built from this atom take w and t as references.
    const bool polyhedral = atom->HasTypePolyhedralGeometry();
    std::vector<Atom*> light;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        Bond* bond = atom->GetBond(i);
        Atom* v = bond->GetOtherAtom(atom);
        if (!v || v == atom || v->IsHeavyAtom() || v->IsDummy() || v->GetDistanceAtom() != atom) continue;
        if (!bond->IsRealOrLonePairBond() || isReference(v)) continue;
        // A neighbour already built on w and t with a side keeps that side at this step; for
        // others it is measured from the position they still have.
        const bool same = v->GetAngleAtom() == w && v->GetDihedralAtom() == t && v->GetDihedralKind() != 0;
        v->SetAngleAtom(w);
        v->SetDihedralAtom(t);
        if (!same) v->SetDihedralKind(static_cast<std::int16_t>(IsFourthAtomAbovePlane(v, atom, w, t)));
        const Bond* toW = FindBondBetween(atom, w);
        const Bond* toT = FindBondBetween(atom, t);
        if (recompute && toW && toW->IsRealOrLonePairBond())
            SetStandardAngle(v, 0);
        else
            v->SetZMatrixAngle(AtomAngleDegrees(v, atom, w));
        if (recompute && toT && toT->IsRealOrLonePairBond())
            SetStandardAngle(v, 1);
        else
            v->SetZMatrixDihedral(AtomAngleDegrees(v, atom, t));
        // The collinearity tests further down read coordinates, so at a polyhedral centre the new
        // angles have to be placed before the sides are settled.
        if (polyhedral) {
            m_model->WillMoveAtom(v);
            PlaceAtom(v);
        }
        light.push_back(v);
    }

    // Sides: two light neighbours do not share a side while the other one is free.
    const int geometry = atom->GetTypeGeometry();
    const bool sided = geometry == 3 || geometry == 5 || geometry == 7;
    // A neighbour in line with w or t lies in their plane and occupies neither side.
    auto collinearWithReference = [&](const Atom* v) {
        return AreAtomsNearlyCollinear(v, atom, w) || AreAtomsNearlyCollinear(v, atom, t);
    };
    // Starts with the sides of neighbours that are not rebuilt here, so that the light ones give
    // way to them.
    std::set<int> taken;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        Bond* bond = atom->GetBond(i);
        Atom* n = bond->GetOtherAtom(atom);
        if (!n || n == atom || n == w || n == t || !bond->IsRealOrLonePairBond()) continue;
        if (std::find(light.begin(), light.end(), n) != light.end() || collinearWithReference(n)) continue;
        taken.insert(IsFourthAtomAbovePlane(n, atom, w, t));
    }
    for (Atom* v : light) {
        bool sideChanged = false;
        if ((sided || polyhedral) && !(polyhedral && collinearWithReference(v))) {
            const int side = v->GetDihedralKind() < 0 ? -1 : 1;
            // If two light neighbours both start at +1 and nothing is taken, the first keeps +1
            // and the second goes to -1. A third stays where it is, because both sides are then in
            // use.
            if (taken.count(side) && !taken.count(-side)) {
                v->SetDihedralKind(static_cast<std::int16_t>(-side));
                sideChanged = true;
            }
            taken.insert(v->GetDihedralKind() < 0 ? -1 : 1);
        }
        // At other centres this is the first placing of v; at a polyhedral one it is repeated only
        // because the side changed.
        if (!polyhedral || sideChanged) {
            // The marker must not reach the placing as if it were a length. Passing false selects
            // the radius estimate over the current distance when no standard exists.
            if (v->GetZMatrixDistance() == kNone) SetStandardDistance(v, false);
            m_model->WillMoveAtom(v);
            PlaceAtom(v);
        }
        m_model->OrderAtomAfterReferences(v);
    }
}
