/*
 * Keeps the model's atoms and the data derived from their positions consistent while atoms are
 * added, placed, removed, renumbered and imported. The output order is a pair of mutually inverse
 * index arrays, built on demand and emptied by edits that change positions. Serial numbers come
 * from a pool of free ranges that insertion draws from and removal refills. A new atom passes
 * through typing, bonding, grouping and the choice of reference atoms before it gets coordinates,
 * and each stage uses the results of the one before. Many of the virtual functions are empty or
 * answer a fixed value here; the Finish functions call them so that derived models can react to
 * edits.
 */
#include "model/containers/ConnectionTable.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "compat/text/Text.h"
#include "model/building/CalcSortBuilder.h"
#include "model/containers/ConnectionTableRectification.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/geometry/PointGeometry.h"
#include "model/geometry/RingPerception.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/AtomSet.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/standins/ModelConvertor.h"
#include "model/standins/ModelPerception.h"
#include "parameters/ParameterSet.h"

namespace {

// A stable merge sort by a three-way comparison. It stays memory-safe even when the comparison is not a
// strict weak order (the output order's rules are not transitive across fragments).
template <class Compare> void MergeSortAtoms(std::vector<Atom*>& atoms, Compare compare) {
    // Works bottom-up: runs of 1, 2, 4, ... atoms are merged pairwise into the buffer. With 5
    // atoms and width 2, the last pass position is lo = 4, where mid and hi are both clamped to 5,
    // so the lone atom is simply copied.
    const std::size_t n = atoms.size();
    std::vector<Atom*> buffer(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, out = lo;
            // The right run wins only when strictly smaller, so ties keep their earlier order.
            // Both indices are tested against their run's end whatever the comparison answers, so
            // contradictory answers can spoil the order but never the bounds.
            while (i < mid && j < hi)
                buffer[out++] = compare(atoms[j], atoms[i]) < 0 ? atoms[j++] : atoms[i++];
            while (i < mid)
                buffer[out++] = atoms[i++];
            while (j < hi)
                buffer[out++] = atoms[j++];
        }
        // The buffer now holds every atom once, so it becomes the input of the next, wider pass;
        // the old contents are overwritten in full.
        atoms.swap(buffer);
    }
}

// Indexed by bond type code, 0 to 17: code 5 gives 1.475 and code 14 gives 3.0. Codes 16 and 17
// give 0.0, the same answer GetBondOrderValue has for a null bond or a code outside the table.
constexpr double kBondOrderValues[18] = {1.0,  2.0, 1.9, 1.9, 1.5, 1.475, 1.45, 1.2, 1.8,
                                         1.15, 1.8, 1.1, 1.8, 2.0, 3.0,   1.5,  0.0, 0.0};

} // namespace

// Reads the type from the atom itself, so SetAtomType has to come first. An atom without a type
// keeps its symbol, charge and colour.
void ApplyAtomTypeProperties(Atom& atom) {
    const AtomTypeEntry* type = atom.GetAtomType();
    if (!type) {
        atom.typeNumber = 0;
        atom.typePiWeight = 0;
        return;
    }
    // The symbol is set before the element lookup below, which reads it back from the atom.
    atom.SetSymbol(type->Symbol);
    atom.typeNumber = type->TypeNumber;
    atom.SetPartialCharge(type->Charge);
    atom.typePiWeight = type->GetPiBondWeight();
    // The record packs red in the lowest byte: 0x102030 gives red 48, green 32, blue 16. A symbol
    // without a record leaves the colour as it was, whereas UpdateAtomTypeColors falls back to
    // grey.
    if (const CqvTblElement::Record* record = FindElementRecord(atom.GetSymbol())) {
        atom.elementColor.red = static_cast<std::uint8_t>(record->Color & 0xFF);
        atom.elementColor.green = static_cast<std::uint8_t>((record->Color >> 8) & 0xFF);
        atom.elementColor.blue = static_cast<std::uint8_t>((record->Color >> 16) & 0xFF);
    }
}

// Returns whatever the working slot holds at the moment. UpdateAtomTypeColors refills it from the
// atom's type, so a radius read before that pass, or after other code has used the slot, need not
// match the type.
double GetCachedAtomRadius(const Atom& atom) {
    return atom.workDoubles[0];
}

void SetCachedAtomRadius(Atom& atom, double radius) {
    atom.workDoubles[0] = radius;
}

ConnectionTable::ConnectionTable() = default;

ConnectionTable::~ConnectionTable() {
    ConnectionTable::ClearAtomOrder();
    m_freeSerials.clear();
}

// ---- Overrides of the object set ----

std::int32_t ConnectionTable::ClearAll() {
    // The order arrays and the derived list are emptied as well, so that no index or pointer from
    // before the deletion stays in use.
    DeleteAllAtoms();
    ClearAtomOrder();
    m_derivedAtoms.clear();
    return 0;
}

void ConnectionTable::AddAtom(Atom* atom) {
    ModelObjectSet::AddAtom(atom);
    if (!atom) return;
    ClearAtomOrder();
    const std::int32_t serial = atom->GetSerialNumber();
    // The result is ignored on purpose of tolerance: a number outside the pool, such as one
    // another atom already carries, is kept on the atom and the pool stays as it is.
    if (serial >= 1) TakeSerialNumber(serial);
}

std::string ConnectionTable::GetAtomLabel(std::int32_t index) const {
    return GetAtomName(index);
}

bool ConnectionTable::OrderAfterReferences() {
    const bool moved = ModelObjectSet::OrderAfterReferences();
    // The order arrays refer to atoms by index, so they stay valid only when nothing was moved.
    if (moved) ClearAtomOrder();
    return moved;
}

void ConnectionTable::MoveAtom(Atom* atom, std::int32_t target, std::int32_t source) {
    ModelObjectSet::MoveAtom(atom, target, source);
    ClearAtomOrder();
}

void ConnectionTable::CheckConsistancy(std::string_view) {}

// ---- Slots ----

void ConnectionTable::InvalidateAtomOrder() {
    ClearAtomOrder();
}

double ConnectionTable::GetAtomRadius(const Atom* atom) const {
    return atom ? GetCachedAtomRadius(*atom) : 0.0;
}

void* ConnectionTable::ForwardToViewHolder() {
    return nullptr;
}

std::int32_t ConnectionTable::MarkDocumentModified() {
    return 0;
}

std::u16string ConnectionTable::GetDisplayName() const {
    return {};
}

// `group` is read and written: it can name the group for an unbonded atom, and on success it
// receives the group actually used. With `place` false the atom gets its references but no
// computed position.
std::int32_t ConnectionTable::AddBondedAtom(Atom* parent, const AtomTypeEntry* type, std::int32_t, bool place,
                                            std::int32_t mode, Atom** newAtom, ModelGroup** group) {
    ModelGroupHierarchy* hierarchy = GetGroupHierarchy();
    if (hierarchy) hierarchy->UpdateFragments();
    ClearAtomOrder();
    m_derivedAtoms.clear();

    Atom* atom = CreateAtom();
    atom->SetSerialNumber(NextSerialNumber());
    atom->SetRingState(0);
    atom->SetAtomType(type);
    if (type) {
        ApplyAtomTypeProperties(*atom);
        atom->GetDisplayProperties().visibility = ModelDisplayProperties::kAsParent;
        atom->GetDisplayProperties().NotifyOwner();
    }

    // A parent's group takes precedence over the one passed in. Without a parent the caller's
    // group is used, and only if there is none is a new fragment created. Without a hierarchy the
    // result may stay null.
    ModelGroup* target = group ? *group : nullptr;
    if (parent) {
        if (!CreateBond(parent, atom)) return 1;
        target = parent->GetParent();
    } else if (!target && hierarchy) {
        target = hierarchy->CreateFragment("", "", false);
    }
    if (target && hierarchy) hierarchy->AddObject(atom, target);
    if (group) *group = target;

    // When the flags of the whole model are stale they are all recomputed; otherwise only the new
    // atom and its parent, the two ends of the new bond, are refreshed.
    if (m_rectificationDirty) {
        UpdateRectificationFlags();
    } else {
        atom->rectificationFlag = atom->IsRectificationAtom() ? 1 : 0;
        if (parent) parent->rectificationFlag = parent->IsRectificationAtom() ? 1 : 0;
    }

    {
        // Every atom but the new one counts as placed while the new one gets its references (without
        // marking every atom of the model for each atom added).
        CalcSortNewAtomBuilder builder(*this, mode);
        // The search for references starts from the parent. An unbonded atom starts from atom 0
        // once the table counts at least four atoms, and from no atom in a smaller model.
        builder.AssignReferenceAtomsOfNewAtom(atom,
                                              parent ? parent : (GetNumAtoms() >= 4 ? GetAtom(0) : nullptr));
        // ChooseDihedralSide may replace kind 3 with another kind; if it does not, the second test
        // turns it into 1. Kind 3 therefore never reaches the placement step.
        if (atom->GetDihedralKind() == 3) ChooseDihedralSide(atom);
        if (atom->GetDihedralKind() == 3) atom->SetDihedralKind(1);
    }

    // Only a bond between two atoms with positive pi weight calls for new perception. The flag is
    // raised and never lowered here, so an earlier request survives.
    if (parent && parent->typePiWeight > 0 && atom->typePiWeight > 0) m_perceptionNeeded = true;
    if (place) PlaceNewAtom(atom);
    if (newAtom) *newAtom = atom;
    return 0;
}

// Works from rough to exact: a position near the references, then standard internal coordinates,
// then values for whatever is still unset, and last the Cartesian position computed from them.
void ConnectionTable::PlaceNewAtom(Atom* atom) {
    if (ModelGroupHierarchy* hierarchy = GetGroupHierarchy()) hierarchy->UpdateFragments();
    InternalCoordinateBuilder builder(*this);
    atom->PlaceNearReferences();
    builder.AssignStandardInternalCoordinates(atom);
    if (atom->GetDihedralAtom() && atom->GetDihedralKind() != 0) builder.SetStandardAngle(atom, 1);
    // An atom early in the model may lack some references. For each missing one the standard value
    // is filled in only if the coordinate still holds kNoValue, so a value that was already set is
    // kept.
    if (!atom->GetDistanceAtom() && atom->GetZMatrixDistance() == InternalCoordinateBuilder::kNoValue) {
        builder.SetStandardDistance(atom, false);
    }
    if (!atom->GetAngleAtom() && atom->GetZMatrixAngle() == InternalCoordinateBuilder::kNoValue) {
        builder.SetStandardAngle(atom, 0);
    }
    if (!atom->GetDihedralAtom() && atom->GetDihedralKind() != 0 &&
        atom->GetZMatrixDihedral() == InternalCoordinateBuilder::kNoValue) {
        builder.SetStandardAngle(atom, 1);
    }
    // A placement from degenerate references must not leave the atom at a position that is not a number.
    const Point3D before = atom->GetXYZ();
    // `before` is a copy and keeps the earlier position through this call. One coordinate that is
    // infinite or not a number restores all three.
    atom->PlaceFromInternalCoordinates();
    const Point3D& after = atom->GetXYZ();
    if (!std::isfinite(after.x) || !std::isfinite(after.y) || !std::isfinite(after.z)) atom->SetXYZ(before);
}

// Ignores null and any atom that is not found at its own index, such as one from another table.
// The last atom takes over the freed index: removing index 3 of 10 moves atom 9 to index 3 and
// leaves the other indices alone, so an index held across this call may name a different atom.
void ConnectionTable::RemoveAtom(Atom* atom) {
    if (!atom || !IsAtomAtItsIndex(atom)) return;
    Atom* last = m_atoms.back();
    ClearAtomOrder();
    m_derivedAtoms.clear();

    // Removing an atom with more than one bond may split its fragment, whether or not it is a ring atom.
    if (atom->GetNumBonds() > 1) {
        if (atom->GetRingSize() > 0) MarkRingsDirty(*this);
        if (ModelGroupHierarchy* hierarchy = GetGroupHierarchy()) hierarchy->MarkFragmentsDirty();
    }
    // Index 0 is used each time because the list shrinks with every removed bond. The tests on
    // bond count and ring size stand above this loop because it takes the bonds away.
    while (atom->GetNumBonds() > 0)
        RemoveBond(atom->GetBond(0));
    RemoveAtomMeasurements(atom);
    if (atom->selectedMark) --m_numAtomsSelected;

    // Other atoms may still use this one as a z-matrix reference. Only the matching references are
    // nulled, so an atom can be left with, say, a distance atom but no angle atom.
    for (Atom* other : m_atoms) {
        if (other->GetDistanceAtom() == atom) other->SetDistanceAtom(nullptr);
        if (other->GetAngleAtom() == atom) other->SetAngleAtom(nullptr);
        if (other->GetDihedralAtom() == atom) other->SetDihedralAtom(nullptr);
    }
    // Closes the gap so the remaining selected atoms keep their order: slots a, b, c, d become a,
    // c, d, null when b is removed.
    for (int slot = 0; slot < 4; ++slot) {
        if (m_firstSelectedAtoms[slot] != atom) continue;
        for (int k = slot; k < 3; ++k)
            m_firstSelectedAtoms[k] = m_firstSelectedAtoms[k + 1];
        m_firstSelectedAtoms[3] = nullptr;
        break;
    }

    // The number is read while the atom still exists and goes back to the pool only after the atom
    // has left the table.
    const std::int32_t serial = atom->GetSerialNumber();
    if (atom != last) SwapWithAtom(atom, last);
    RemoveLastAtom();
    if (serial >= 1) ReleaseSerialNumber(serial);
}

void ConnectionTable::ClearDerivedData() {
    ClearAtomOrder();
    m_derivedAtoms.clear();
}

std::int32_t ConnectionTable::FinishEdit(bool perceive) {
    // Set before OnDataChanged so that an override of that hook already sees the request. Passing
    // false does not cancel an earlier one.
    if (perceive) m_perceptionNeeded = true;
    OnDataChanged(false);
    return MarkDocumentModified();
}

std::int32_t ConnectionTable::FinishGeometryEdit() {
    return MarkDocumentModified();
}

std::int32_t ConnectionTable::FinishReorder() {
    // Sorting comes first so that OnDataChanged runs with the final atom indices. The autoRectify
    // option serves as the sort's mode.
    SortAtomsInBuildOrder(GetBuildingOptions().autoRectify);
    OnDataChanged(false);
    return MarkDocumentModified();
}

std::int32_t ConnectionTable::FinishViewEdit(bool) {
    // Centring the view on its focus atoms is the viewable model's (the connection table has no view).
    OnDataChanged(false);
    return MarkDocumentModified();
}

void ConnectionTable::RequestRecolour() {}

void ConnectionTable::SetAtomTypeAndApply(Atom* atom, const AtomTypeEntry* type) {
    if (!atom) return;
    // The type has to be stored before ApplyAtomTypeProperties reads it back. A null type is
    // allowed and resets the type number and pi weight.
    atom->SetAtomType(type);
    ApplyAtomTypeProperties(*atom);
}

void ConnectionTable::SetAtomVisible(Atom* atom, bool visible) {
    if (!atom) return;
    ModelDisplayProperties& properties = atom->GetDisplayProperties();
    // A shown atom gets kAsParent, the same value ShowAllAtoms writes. The field is written
    // directly, so the owner has to be notified afterwards.
    properties.visibility = visible ? ModelDisplayProperties::kAsParent : ModelDisplayProperties::kHidden;
    properties.NotifyOwner();
}

double ConnectionTable::GetBondOrderValue(const Bond* bond) const {
    if (!bond) return 0.0;
    const std::int32_t code = bond->GetBondType();
    if (code < 0 || code > 17) return 0.0;
    return kBondOrderValues[code];
}

Atom* ConnectionTable::Perceive(bool* changed) {
    try {
        return GetModelPerceptionBridge().Perceive(*this, changed);
    } catch (...) {
        // Raised again on every kind of exception, so that the model stays marked even if the flag
        // was cleared before the failure.
        m_perceptionNeeded = true;
        throw;
    }
}

// Returns 0 after a failure too; the perception-needed flag is what tells that the model is still
// unperceived. Exceptions not derived from std::exception pass through to the caller.
ErrCode ConnectionTable::PerceiveModel() {
    try {
        Perceive(nullptr);
    } catch (const std::exception& failure) {
        ReportTableFailure(failure);
    }
    return 0;
}

void ConnectionTable::ShowStatusText(std::u16string_view, Atom*, Atom*, Atom*, Atom*) {}

void ConnectionTable::ShowStatusString(std::string_view text, Atom* a1, Atom* a2, Atom* a3, Atom* a4) {
    // Goes through the virtual wide-text function, so a derived model that overrides
    // ShowStatusText receives these messages as well.
    ShowStatusText(compat::text::Widen(text), a1, a2, a3, a4);
}

std::int32_t ConnectionTable::FinishMeasurementEdit() {
    UpdateMeasurements(false);
    return OnDataChanged(false);
}

void ConnectionTable::RemeasureAcrossSet(AtomSet& set, bool repositionRectifiers) {
    ::RemeasureAcrossSet(m_atoms, set.GetMembers(), repositionRectifiers, [this](Atom* atom) {
        // Announced before the atom is placed, while it still has its old position.
        WillMoveAtom(atom);
        atom->PlaceFromInternalCoordinates();
    });
}

std::int32_t ConnectionTable::OnDataChanged(bool) {
    return 0;
}

void ConnectionTable::UpdateMeasurements(bool) {}

void ConnectionTable::OffsetAtoms(const Point3D& offset) {
    for (Atom* atom : m_atoms)
        atom->SetXYZ(atom->GetXYZ() - offset);
}

void ConnectionTable::RefreshRings(bool) {
    // Recentring the view belongs to the viewable model.
    PerceiveRingAtoms(*this);
}

ErrCode ConnectionTable::ReadModelData(Compound&, std::int32_t) {
    return 0;
}

void ConnectionTable::ReportBuildWarning(std::string_view text, Atom* a1, Atom* a2, Atom* a3, Atom* a4) {
    OnBuildWarning(compat::text::Widen(text), a1, a2, a3, a4);
}

void ConnectionTable::OnBuildWarning(std::u16string_view, Atom*, Atom*, Atom*, Atom*) {}

ErrCode ConnectionTable::RefreshAfterBuild() {
    return 0;
}

std::int32_t ConnectionTable::ClearSelectionHook() {
    return 0;
}

std::int32_t ConnectionTable::InvalidateSurfacesHook(std::int32_t) {
    return 0;
}

void ConnectionTable::Redraw(bool, bool, bool) {}

void ConnectionTable::InvalidateDynViews() {}

void ConnectionTable::InvalidateGeometryResults() {}

VrtPort* ConnectionTable::GetViewPort() {
    return nullptr;
}

std::int32_t ConnectionTable::RefreshAllInternalCoordinates() {
    for (auto it = m_atoms.rbegin(); it != m_atoms.rend(); ++it)
        (*it)->ComputeInternalCoordinates();
    OnDataChanged(true);
    UpdateMeasurements(true);
    return MarkDocumentModified();
}

// No symbol is examined at this level: the model is marked for new perception of bonds and rings,
// and null reports no atom.
Atom* ConnectionTable::ValidateAtomSymbols(void*, std::int32_t, std::int32_t, std::int32_t) {
    m_perceptionNeeded = true;
    MarkRingsDirty(*this);
    return nullptr;
}

void ConnectionTable::ShowAllAtoms() {
    for (auto it = m_atoms.rbegin(); it != m_atoms.rend(); ++it) {
        ModelDisplayProperties& properties = (*it)->GetDisplayProperties();
        properties.visibility = ModelDisplayProperties::kAsParent;
        properties.NotifyOwner();
    }
}

ErrCode ConnectionTable::WriteModelData(Compound&, std::int32_t) {
    return 0;
}

ErrCode ConnectionTable::WriteModelDataExtra(Compound&, std::int32_t) {
    return 0;
}

// Unlike the model data hooks, which answer 0, the table functions return an error here, so a
// caller can tell that nothing was written or read.
ErrCode ConnectionTable::WriteTables(Compound&) {
    return ErrNotImplemented();
}

ErrCode ConnectionTable::ReadTables(Compound&) {
    return ErrNotImplemented();
}

// ---- Non-virtual members ----

std::string ConnectionTable::GetAtomName(std::int32_t index) const {
    // The index must name an existing atom, because the pointer is used without a test.
    const Atom* atom = GetAtom(index);
    // Only the number comes from the source atom; the symbol stays the atom's own. A nitrogen made
    // from atom 12 is named "N(12)".
    const Atom* numbered = atom->sourceAtom ? atom->sourceAtom : atom;
    return atom->GetSymbol() + "(" + std::to_string(numbered->GetSerialNumber()) + ")";
}

// Sorts a copy, so the atoms keep their indices. If the sorted atoms have indices 2, 0, 1,
// m_orderToIndex becomes 2, 0, 1 and its inverse m_indexToOrder becomes 1, 2, 0.
void ConnectionTable::BuildAtomOrder() {
    std::vector<Atom*> sorted = m_atoms;
    MergeSortAtoms(sorted, CompareAtomsForOutput);
    m_orderToIndex.assign(sorted.size(), 0);
    m_indexToOrder.assign(sorted.size(), 0);
    for (std::size_t p = 0; p < sorted.size(); ++p) {
        const std::int32_t i = sorted[p]->GetIndex();
        m_orderToIndex[p] = i;
        if (i >= 0 && static_cast<std::size_t>(i) < m_indexToOrder.size())
            m_indexToOrder[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(p);
    }
}

void ConnectionTable::EnsureAtomOrder() {
    // Only the sizes are compared. A change that keeps the atom count, such as a swap, goes
    // unnoticed, so code that moves atoms must call ClearAtomOrder itself.
    if (m_orderToIndex.size() != m_atoms.size() || m_indexToOrder.size() != m_atoms.size()) BuildAtomOrder();
}

void ConnectionTable::ClearAtomOrder() {
    m_orderToIndex.clear();
    m_indexToOrder.clear();
}

std::int32_t ConnectionTable::GetBondOrderCode(const Bond* bond) const {
    if (!bond) return 0;
    // With the display of delocalised systems switched off, a delocalised bond is reported by its
    // stored order instead, for example 2.
    if (bond->IsDelocalized() && m_displaySettings.displayDelocalizedSystems) return 4;
    switch (bond->GetOrder()) {
    // Order 0 is reported as a single bond; orders outside 0 to 3 give 0.
    case 0:
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 3;
    default:
        return 0;
    }
}

void ConnectionTable::UpdateRectificationFlags() {
    if (!m_rectificationDirty) return;
    for (Atom* atom : m_atoms)
        atom->rectificationFlag = atom->IsRectificationAtom() ? 1 : 0;
    m_rectificationDirty = false;
}

void ConnectionTable::UpdateAtomTypeColors(bool force) {
    if (!force && !(m_stateFlags & kRecolourFlag)) return;
    // Clears just the recolour bit, also on a forced call: flags 0x05 become 0x04.
    m_stateFlags = static_cast<std::uint8_t>(m_stateFlags & ~kRecolourFlag);
    for (Atom* atom : m_atoms) {
        SetCachedAtomRadius(*atom, atom->GetTypeRadius());
        if (const CqvTblElement::Record* record = FindElementRecord(atom->GetSymbol())) {
            atom->elementColor.red = static_cast<std::uint8_t>(record->Color & 0xFF);
            atom->elementColor.green = static_cast<std::uint8_t>((record->Color >> 8) & 0xFF);
            atom->elementColor.blue = static_cast<std::uint8_t>((record->Color >> 16) & 0xFF);
        } else {
            atom->elementColor = RGBBytes{127, 127, 127};
        }
    }
}

// Places atoms in rounds. An atom is ready once its distance, angle and dihedral atoms were placed
// in earlier rounds, and the ready atoms of a round follow the output order. If B is built from A
// and C from B, the rounds are A, B, C.
void ConnectionTable::SortAtomsInBuildOrder(std::int32_t mode) {
    if (ModelGroupHierarchy* hierarchy = GetGroupHierarchy()) hierarchy->UpdateFragments();
    UpdateRectificationFlags();

    // A copy is needed because SetAtomAt overwrites the table's slots while the loop is still
    // reading the old order.
    std::vector<Atom*> pending = m_atoms;
    ClearAtomMarks();
    CalcSortNewAtomBuilder builder(*this, mode);
    std::int32_t position = 0;

    auto place = [&](Atom* atom) {
        SetAtomAt(position++, atom);
        Atom* distance = atom->GetDistanceAtom();
        Atom* dihedral = atom->GetDihedralAtom();
        // The first four atoms keep their references. Later ones that have a distance atom get new
        // references, unless their present distance, angle and dihedral atoms are nearly in line.
        // The internal coordinates are then recomputed to match the new references.
        if (atom->GetIndex() >= 4 && distance &&
            (!dihedral || !AreAtomsNearlyCollinear(distance, atom->GetAngleAtom(), dihedral))) {
            builder.AssignReferenceAtoms(atom, distance);
            atom->ComputeInternalCoordinates();
        }
    };
    // A missing reference counts as placed, which lets atoms without references start the first
    // round.
    auto isPlaced = [](const Atom* reference) { return !reference || reference->workMark != 0; };

    for (;;) {
        std::vector<Atom*> ready;
        std::vector<Atom*> still;
        for (Atom* atom : pending) {
            if (isPlaced(atom->GetDistanceAtom()) && isPlaced(atom->GetAngleAtom()) &&
                isPlaced(atom->GetDihedralAtom()))
                ready.push_back(atom);
            else
                still.push_back(atom);
        }
        // Leaves before the swap, so `pending` still holds the atoms that could not be placed; it
        // is empty when all were.
        if (ready.empty()) break;
        pending.swap(still);
        MergeSortAtoms(ready, CompareAtomsForOutput);
        for (Atom* atom : ready) {
            place(atom);
            // Marked only after placing, so the atom does not count as placed while its own
            // references are being chosen. The split into ready and waiting atoms is already
            // finished, so these marks take effect in the next round.
            atom->workMark = 1;
        }
    }
    // Atoms whose references form a cycle follow in their previous order.
    for (Atom* atom : pending)
        place(atom);
    // The count has not changed, so EnsureAtomOrder could not detect that the order arrays are
    // stale.
    ClearAtomOrder();
}

// Rebuilds the pool from the numbers in use. Serials 2, 3 and 7 give an upper bound of 8, the free
// ranges 1-1 and 4-6, and a count of 4. Numbers below 1 count as not assigned.
void ConnectionTable::RebuildFreeSerialNumbers() {
    std::vector<std::int32_t> used;
    used.reserve(m_atoms.size());
    // An exclusive bound, at least the atom count plus one: three atoms without numbers leave 1 to
    // 3 free. It is 64 bits wide so that adding 1 to the largest 32-bit serial cannot overflow.
    std::int64_t upper = static_cast<std::int64_t>(m_atoms.size()) + 1;
    for (const Atom* atom : m_atoms) {
        const std::int32_t serial = atom->GetSerialNumber();
        if (serial < 1) continue;
        used.push_back(serial);
        upper = std::max<std::int64_t>(upper, static_cast<std::int64_t>(serial) + 1);
    }
    m_freeSerials.clear();
    m_freeSerialCount = 0;
    std::int64_t next = 1; // the lowest number not yet known to be used
    auto addRange = [this](std::int64_t first, std::int64_t last) {
        if (first > last) return;
        // Ranges are produced in ascending order, which makes the end of the map the right
        // insertion hint.
        m_freeSerials.emplace_hint(m_freeSerials.end(), static_cast<std::int32_t>(first),
                                   static_cast<std::int32_t>(last));
        m_freeSerialCount += last - first + 1;
    };
    // Limits the table's size by the number of serials: with 10 in use, a bound up to 104 takes
    // this path, while a single serial of 1000000 sends the work to the sort.
    if (upper <= 4 * static_cast<std::int64_t>(used.size()) + 64) {
        // Numbers in a narrow range (the usual case; the models of one file repeat theirs): marked in a table
        // of the range instead of sorted.
        std::vector<std::uint8_t> taken(static_cast<std::size_t>(upper), 0);
        for (std::int32_t serial : used)
            taken[static_cast<std::size_t>(serial)] = 1;
        for (std::int64_t serial = 1; serial < upper; ++serial) {
            if (!taken[static_cast<std::size_t>(serial)]) continue;
            addRange(next, serial - 1);
            next = serial + 1;
        }
    } else {
        std::sort(used.begin(), used.end());
        for (std::int32_t serial : used) {
            addRange(next, static_cast<std::int64_t>(serial) - 1);
            // The maximum matters for duplicates: a repeated serial yields an empty range and
            // leaves `next` where it was.
            next = std::max<std::int64_t>(next, static_cast<std::int64_t>(serial) + 1);
        }
    }
    // Adds the numbers above the highest one in use. Three atoms that all carry serial 1 give a
    // bound of 4, so 2-3 is added here.
    addRange(next, upper - 1);
    m_serialUpperBound = static_cast<std::int32_t>(std::min<std::int64_t>(upper, INT32_MAX));
}

bool ConnectionTable::IsSerialNumberFree(std::int32_t number) const {
    // upper_bound finds the first range that starts after the number; since ranges are disjoint,
    // only the one before it can contain the number.
    auto it = m_freeSerials.upper_bound(number);
    if (it == m_freeSerials.begin()) return false;
    --it;
    return number >= it->first && number <= it->second;
}

bool ConnectionTable::TakeSerialNumber(std::int32_t number) {
    auto it = m_freeSerials.upper_bound(number);
    if (it == m_freeSerials.begin()) return false;
    --it;
    const std::int32_t first = it->first;
    const std::int32_t last = it->second;
    if (number < first || number > last) return false;
    // The old range goes first because the left remainder reuses its key and could not be inserted
    // beside it. Taking 5 out of 4-9 leaves 4-4 and 6-9.
    m_freeSerials.erase(it);
    if (first < number) m_freeSerials.emplace(first, number - 1);
    if (number < last) m_freeSerials.emplace(number + 1, last);
    --m_freeSerialCount;
    return true;
}

// Joins the number with its neighbours so that ranges never touch: releasing 4 between 1-3 and 5-8
// leaves the single range 1-8. A number that is already free is ignored, which keeps the count
// right.
void ConnectionTable::ReleaseSerialNumber(std::int32_t number) {
    if (number < 1 || IsSerialNumberFree(number)) return;
    std::int32_t first = number;
    std::int32_t last = number;
    auto next = m_freeSerials.upper_bound(number);
    // The INT32_MAX test keeps number + 1 from overflowing.
    if (next != m_freeSerials.end() && number < INT32_MAX && next->first == number + 1) {
        last = next->second;
        next = m_freeSerials.erase(next);
    }
    // `next` is the first range after the number, also when a merge has just erased one, so the
    // range before it is the only possible left neighbour.
    if (next != m_freeSerials.begin()) {
        auto previous = std::prev(next);
        if (previous->second == number - 1) {
            first = previous->first;
            m_freeSerials.erase(previous);
        }
    }
    m_freeSerials.emplace(first, last);
    ++m_freeSerialCount;
    if (number >= m_serialUpperBound && number < INT32_MAX) m_serialUpperBound = number + 1;
}

std::int32_t ConnectionTable::NextSerialNumber() {
    if (!m_freeSerials.empty()) {
        const std::int32_t smallest = m_freeSerials.begin()->first;
        TakeSerialNumber(smallest);
        return smallest;
    }
    // With an empty pool the answer is the atom count at the time of the call, and the pool is
    // left untouched.
    return GetNumAtoms();
}

bool ConnectionTable::ImportMkMolecule(mkMolecule* molecule, std::int32_t convertMode, std::int32_t addMode,
                                       bool redraw, const MoleculeImportOptions& source) {
    // Cleared first, so a false result with an empty reason means that there was no molecule or it
    // had no atoms.
    m_importFailure.clear();
    if (!molecule) return false;
    // Without the structure builder's bridge no core molecule can reach a model: say so rather than
    // answer as if the molecule were empty.
    if (!MoleculeImportBridgeInstalled()) {
        m_importFailure =
            "no structure converter is installed: a core molecule cannot be taken into the model";
        return false;
    }
    MoleculeImportBridge& bridge = GetMoleculeImportBridge();
    // A conversion that fails (a spent time limit, a missing data file, rings that cannot be perceived)
    // writes nothing: the model stays as it was and the reason is kept.
    try {
        if (bridge.CountAtoms(*molecule) <= 0) return false;
        // Mode 1 always builds 3D coordinates, mode 0 only when the molecule has none, and any
        // other mode takes the molecule as it stands.
        const bool build = convertMode == 1 || (convertMode == 0 && !bridge.Has3DCoordinates(*molecule));
        std::unique_ptr<ModelConvertor> convertor = bridge.MakeConvertor(*molecule, !build, source);
        if (!convertor) {
            m_importFailure = "the structure converter made no convertor";
            return false;
        }
        // Each step runs only while no reason has been recorded, so the first failure is the one
        // reported. The table is not handed to any of these steps, which is why a failure here
        // leaves the model alone.
        std::string reason = convertor->GetFailureReason();
        if (reason.empty() && build && !convertor->Convert2DTo3D()) {
            reason = convertor->GetFailureReason();
            if (reason.empty()) reason = "the 2D-to-3D conversion failed";
        }
        if (reason.empty() && GetBuildingOptions().autoRectify) {
            convertor->PrepareRectification();
            reason = convertor->GetFailureReason();
        }
        if (!reason.empty()) {
            m_importFailure = std::move(reason);
            return false;
        }
        if (build) {
            // The name is taken over only when coordinates were built, and an empty one does not
            // replace the model's current name.
            std::string name = convertor->GetMoleculeName();
            if (!name.empty()) SetName(std::move(name));
        }
        convertor->TransferToModel(*this, addMode);
    } catch (const std::exception& e) {
        m_importFailure = e.what();
        return false;
    }
    // Stands outside the try block, so an exception from this hook reaches the caller instead of
    // being recorded as an import failure.
    OnDataChanged(true);
    if (redraw) Redraw(true, false, true);
    return true;
}

bool ConnectionTable::IsAtomAtItsIndex(const Atom* atom) const {
    if (!atom) return false;
    const std::int32_t index = atom->GetIndex();
    // The pointer comparison catches an atom whose index is in range but whose slot holds a
    // different atom.
    return index >= 0 && index < GetNumAtoms() && m_atoms[static_cast<std::size_t>(index)] == atom;
}

void ConnectionTable::SwapWithAtom(Atom* atom, Atom* other) {
    if (!atom || !other || atom == other) return;
    SwapAtoms(atom->GetIndex(), other->GetIndex());
    ClearAtomOrder();
}

void ConnectionTable::RemoveAtomMeasurements(const Atom* atom) {
    m_measurements.RemoveRecordsWith(atom);
}

// Null, an unset index and an index past the end all give 0, which a caller cannot tell from a
// stored 0.
std::int32_t AtomIndexedValue(const std::vector<std::int32_t>& values, const Atom* atom) {
    const std::int32_t index = atom ? atom->GetIndex() : -1;
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return 0;
    return values[static_cast<std::size_t>(index)];
}

std::uint32_t FloatColorToColorRef(float red, float green, float blue) {
    auto component = [](float value) {
        const float scaled = value * 255.0f;
        // Written as a negated comparison so that NaN also gives 0. Both limits are applied before
        // the cast, which is undefined for values an unsigned cannot hold. Fractions are cut off:
        // (1.0, 0.5, 0.0) gives 255, 127, 0, packed as 0x007FFF.
        if (!(scaled > 0.0f)) return 0u;
        if (scaled >= 255.0f) return 255u;
        return static_cast<unsigned>(scaled);
    };
    return component(red) | (component(green) << 8) | (component(blue) << 16);
}
