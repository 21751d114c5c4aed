/*
 * Keeps measurements over two to four atoms, matched in either direction, and moves parts of the
 * model so that a measurement takes a requested value. A record is created with its atoms, current
 * value and, where the builder supplies one, a standard target. Applying a value picks the
 * distance, angle or dihedral move by atom count. Each move floods the connected atoms from one
 * end with another measured atom as the barrier, then shifts or rotates one side as a rigid body.
 * The stored value is measured afterwards from the resulting positions, so it reports what the
 * move achieved.
 */
#include "model/geometry/MeasurementList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "hvutil/MatrixTemplate3D.h"
#include "model/containers/ConnectionTable.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"
#include "model/objects/AtomSet.h"

namespace {

bool IsFinite(const Point3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The atoms in canonical order: reversed when the serial numbers say so (see NeedsReversal for tuples).
std::vector<const Atom*> Canonical(std::vector<const Atom*> atoms) {
    // Four atoms are ordered by their inner pair: serials 5,3,8,2 stay as they are because 8 is
    // not below 3, while 2,8,3,5 is reversed to 5,3,8,2, so both directions compare equal.
    auto serial = [&](std::size_t i) { return atoms[i]->GetSerialNumber(); };
    bool reverse = false;
    switch (atoms.size()) {
    case 2:
        reverse = serial(1) < serial(0);
        break;
    case 3:
        reverse = serial(2) < serial(0);
        break;
    case 4:
        reverse = serial(2) < serial(1);
        break;
    default:
        break;
    }
    if (reverse) std::reverse(atoms.begin(), atoms.end());
    return atoms;
}

std::vector<const Atom*> NonNull(const Atom* a1, const Atom* a2, const Atom* a3, const Atom* a4) {
    std::vector<const Atom*> out;
    for (const Atom* a : {a1, a2, a3, a4})
        if (a) out.push_back(a);
    return out;
}

// Every atom connected to `start` without crossing `boundary` (which is not a member afterwards).
AtomSet BarrierFlood(ConnectionTable& model, Atom* boundary, Atom* start) {
    // The boundary is a member during the flood so that it stops there, and is taken out
    // afterwards so that callers see it as outside the flooded side.
    AtomSet set(&model);
    set.SetMember(boundary, true);
    set.AddConnected(start);
    set.SetMember(boundary, false);
    return set;
}

// Applies the new positions (computed for every moving atom) only when all of them are finite.
void MoveAtoms(ConnectionTable& model, const std::vector<Atom*>& moving, const std::vector<Point3D>& to) {
    // All positions are checked before the first atom moves, so a bad result can't leave the model
    // half moved.
    for (const Point3D& p : to)
        if (!IsFinite(p)) return;
    for (std::size_t i = 0; i < moving.size(); ++i) {
        // The announcement comes before SetXYZ because undo needs the old position.
        model.WillMoveAtom(moving[i]);
        moving[i]->SetXYZ(to[i]);
    }
}

void RotateSet(ConnectionTable& model, const AtomSet& set, const hv::MatrixTemplate3D<double>& rotation) {
    std::vector<Atom*> moving;
    std::vector<Point3D> to;
    for (Atom* atom : model.GetAtoms()) {
        if (!set.Contains(atom)) continue;
        moving.push_back(atom);
        to.push_back(rotation.TransformPoint(atom->GetXYZ()));
    }
    MoveAtoms(model, moving, to);
}

} // namespace

bool MeasurementRecord::RefersTo(const Atom* atom) const {
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

void MeasurementRecord::SetAtoms(Atom* a1, Atom* a2, Atom* a3, Atom* a4) {
    // Nulls are dropped and later atoms close up, so the atom count decides the kind of
    // measurement. ClearTarget reads that count and must run after the list is filled.
    atoms.clear();
    for (Atom* a : {a1, a2, a3, a4})
        if (a) atoms.push_back(a);
    ClearTarget();
}

void MeasurementRecord::ClearTarget() {
    target = atoms.size() == 2 ? kNoDistanceTarget : kNoAngleTarget;
}

bool MeasurementRecord::Matches(const Atom* a1, const Atom* a2, const Atom* a3, const Atom* a4) const {
    std::vector<const Atom*> mine(atoms.begin(), atoms.end());
    std::vector<const Atom*> given = NonNull(a1, a2, a3, a4);
    // Differing counts never match, so a distance can't match an angle that shares two of its
    // atoms. A stored null is rejected here because Canonical dereferences the atoms.
    if (mine.size() != given.size() || std::find(mine.begin(), mine.end(), nullptr) != mine.end())
        return false;
    return Canonical(std::move(mine)) == Canonical(std::move(given));
}

bool MeasurementRecord::UpdateValue() {
    switch (atoms.size()) {
    case 2:
        value = AtomDistance(atoms[0], atoms[1]);
        return true;
    case 3:
        value = AtomAngleDegrees(atoms[0], atoms[1], atoms[2]);
        return true;
    case 4:
        value = DihedralAngleDegrees(atoms[0], atoms[1], atoms[2], atoms[3]);
        return true;
    default:
        return false;
    }
}

void MeasurementRecord::ApplyValue(ConnectionTable& model, double newValue) {
    const std::size_t n = atoms.size();
    if (n >= 2 && n <= 4) {
        if (n == 2) MoveToDistance(model, atoms[0], atoms[1], newValue);
        if (n == 3) MoveToAngle(model, atoms[0], atoms[1], atoms[2], newValue);
        if (n == 4) MoveToDihedral(model, atoms[0], atoms[1], atoms[2], atoms[3], newValue);
        // The refresh runs for two to four atoms even when the move itself declined to change
        // anything.
        model.InvalidateGeometryResults();
        model.Redraw(true, true, true);
        model.UpdateMeasurements(true);
        model.OnDataChanged(true);
        model.MarkDocumentModified();
    }
    // Measured again rather than copied from newValue, since a refused move leaves the old
    // geometry in place.
    UpdateValue();
}

// The result points into the records vector, so adding or removing records can invalidate it.
MeasurementRecord* MeasurementList::Find(const Atom* a1, const Atom* a2, const Atom* a3, const Atom* a4) {
    for (MeasurementRecord& record : records)
        if (record.Matches(a1, a2, a3, a4)) return &record;
    return nullptr;
}

bool MeasurementList::Add(ConnectionTable& model, Atom* a1, Atom* a2, Atom* a3, Atom* a4, bool visible) {
    if (!a1 || !a2 || Find(a1, a2, a3, a4)) return false;
    // A missing third atom before a fourth (an index of stored data that named no atom) would turn a
    // dihedral into a different angle: refused.
    if (!a3 && a4) return false;
    MeasurementRecord record;
    record.SetAtoms(a1, a2, a3, a4);
    InternalCoordinateBuilder builder(model);
    // An existing target is not consulted, and kNoValue is passed as the fallback so that a
    // missing standard value can be recognised.
    const double standard =
        builder.GetStandardValue(a1, a2, a3, a4, false, true, InternalCoordinateBuilder::kNoValue, nullptr);
    record.UpdateValue();
    // Without a standard value the target left by SetAtoms stays. For a distance that is -1.0;
    // storing 181.0 there would read as a real length.
    if (standard != InternalCoordinateBuilder::kNoValue) record.target = standard;
    record.visible = visible;
    records.push_back(std::move(record));
    return true;
}

void MeasurementList::UpdateAllValues() {
    for (MeasurementRecord& record : records)
        record.UpdateValue();
}

void MeasurementList::RemoveRecordsWith(const Atom* atom) {
    // Records hold plain pointers, so an atom's records must go before the atom is destroyed, or
    // later measuring would follow a dangling pointer.
    std::erase_if(records, [atom](const MeasurementRecord& record) { return record.RefersTo(atom); });
}

bool NeedsReversal(const Atom* a1, const Atom* a2, const Atom* a3, const Atom* a4) {
    if (!a1 || !a2) return false;
    if (!a3) return a2->GetSerialNumber() < a1->GetSerialNumber();
    if (!a4) return a3->GetSerialNumber() < a1->GetSerialNumber();
    // The inner pair decides first, and the outer pair only breaks a tie: serials 4,7,2,9 are
    // reversed because 2 is below 7.
    if (a3->GetSerialNumber() < a2->GetSerialNumber()) return true;
    return a2->GetSerialNumber() == a3->GetSerialNumber() && a4->GetSerialNumber() < a1->GetSerialNumber();
}

void MoveToDistance(ConnectionTable& model, Atom* a1, Atom* a2, double distance) {
    if (!a1 || !a2 || a1 == a2 || !std::isfinite(distance)) return;
    Point3D u = a2->GetXYZ() - a1->GetXYZ();
    const double a = u.Length();
    if (distance == a) return;
    Point3D shift;
    if (a == 0.0) {
        // Coincident atoms give no direction, so the X axis is used.
        shift = Point3D(distance, 0.0, 0.0);
    } else {
        if (a > 1e-10) u *= 1.0 / a;
        // With u at unit length, the shift is as long as the change: going from 1.0 to 1.5 moves
        // 0.5 away from A1, and a shorter distance gives a negative factor that pulls towards A1.
        shift = u;
        shift *= distance - a;
    }
    // What A1 reaches without passing A2 stays put. Everything else moves with A2, including
    // fragments not connected to A1.
    const AtomSet fixed = BarrierFlood(model, a2, a1);
    std::vector<Atom*> moving;
    std::vector<Point3D> to;
    for (Atom* atom : model.GetAtoms()) {
        if (fixed.Contains(atom)) continue;
        moving.push_back(atom);
        to.push_back(atom->GetXYZ() + shift);
    }
    MoveAtoms(model, moving, to);
}

void MoveToAngle(ConnectionTable& model, Atom* a1, Atom* a2, Atom* a3, double degrees) {
    if (!a1 || !a2 || !a3 || !std::isfinite(degrees)) return;
    const double a = AtomAngleDegrees(a1, a2, a3);
    if (degrees == a) return;
    const double delta = degrees - a;
    // A3's side turns while the vertex A2, being the barrier, stays in place.
    const AtomSet set = BarrierFlood(model, a2, a3);

    const Point3D vertex = a2->GetXYZ();
    Point3D n;
    (a1->GetXYZ() - vertex).Cross(a3->GetXYZ() - vertex, n);
    // Collinear atoms give no axis: nothing moves.
    if (!(n.SquaredLength() > 0.0) || !IsFinite(n)) return;
    // The axis runs through the vertex, perpendicular to the plane of the three atoms, so turning
    // about it changes the angle directly.
    const Point3D tip = vertex + n;
    hv::MatrixTemplate3D<double> plus;
    plus.RotateAboutLine(vertex, tip, delta / kDegreesPerRadian);
    hv::MatrixTemplate3D<double> minus;
    minus.RotateAboutLine(vertex, tip, -delta / kDegreesPerRadian);

    // Try both senses on A3 and keep the one that comes closer; A3 is put back afterwards.
    const Point3D start = a3->GetXYZ();
    // From 100 to 110 degrees the two trials give 110 and 90, so plus is kept. The trials skip
    // WillMoveAtom, hence A3 must be back at its start before RotateSet announces and transforms
    // it.
    a3->SetXYZ(plus.TransformPoint(start));
    const double withPlus = AtomAngleDegrees(a1, a2, a3);
    a3->SetXYZ(minus.TransformPoint(start));
    const double withMinus = AtomAngleDegrees(a1, a2, a3);
    a3->SetXYZ(start);
    const bool useMinus = std::fabs(withMinus - degrees) < std::fabs(withPlus - degrees);
    RotateSet(model, set, useMinus ? minus : plus);
}

void MoveToDihedral(ConnectionTable& model, Atom* a1, Atom* a2, Atom* a3, Atom* a4, double degrees) {
    if (!a1 || !a2 || !a3 || !a4 || !std::isfinite(degrees)) return;
    const double a = DihedralAngleDegrees(a1, a2, a3, a4);
    if (degrees == a) return;
    // The difference needs no wrapping: going from -170 to 170 gives 340, which ends in the same
    // place as a turn of -20.
    const double delta = degrees - a;
    const AtomSet set = BarrierFlood(model, a2, a3);
    hv::MatrixTemplate3D<double> rotation;
    const Point3D from = a3->GetXYZ(), to = a2->GetXYZ();
    // The matrix turns about +Z for any line on the Z axis; for a bond along -Z the same turn is given about
    // the reversed line, which points along +Z.
    if (from.x == to.x && from.y == to.y && to.z < from.z)
        rotation.RotateAboutLine(to, from, delta / kDegreesPerRadian);
    else
        rotation.RotateAboutLine(from, to, -delta / kDegreesPerRadian);
    RotateSet(model, set, rotation);
}
