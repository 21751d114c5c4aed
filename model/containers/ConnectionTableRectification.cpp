// The connection table's rectification slots: the terminal atoms (hydrogens or others of an atom type's
// rectification type) that fill open valences are trimmed, retyped and refilled in step with the atoms they
// complete; and the dihedral side of a newly added atom.
#include <algorithm>
#include <vector>

#include "model/building/CalcSortBuilder.h"
#include "model/containers/ConnectionTable.h"
#include "model/containers/ConnectionTableRectification.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "model/standins/ModelBuildingServices.h"
#include "parameters/ParameterSet.h"
#include "platform/ErrorCodes.h"

namespace {

// A neighbour over a real bond that has exactly one real bond and is of the atom's rectification type or
// carries the rectifying mark.
bool IsRectifyingNeighbour(const Atom* atom, const Bond* bond) {
    if (!bond->IsRealBond()) return false;
    const Atom* neighbour = bond->GetOtherAtom(atom);
    if (!neighbour || neighbour == atom || neighbour->CountRealBonds() != 1) return false;
    // The null check keeps an untyped neighbour from matching an atom that has no rectification
    // type, where both pointers would be null.
    return neighbour->rectifyingMark != 0 ||
           (neighbour->GetAtomType() && neighbour->GetAtomType() == atom->GetRectificationType());
}

// Removes a neighbour through slot 34, lowering the lowest index to the neighbour's. The central atom keeps
// its identity: removal moves atoms within the list, it never copies one atom into another, so the caller's
// atom stays valid wherever it now stands.
void RemoveNeighbour(ConnectionTable& model, Atom* neighbour, std::int32_t& lowestIndex) {
    // The index has to be read before the removal takes the neighbour out of the list. Callers use
    // the lowest one as the point from which the atoms are sorted again.
    lowestIndex = std::min(lowestIndex, neighbour->GetIndex());
    model.RemoveAtom(neighbour);
}

} // namespace

std::int32_t CountRectifyingNeighbours(const Atom* atom) {
    // Without a rectification type even neighbours with the rectifying mark are not counted, so
    // TrimRectifiers removes nothing from such an atom.
    if (!atom || !atom->GetRectificationType() || atom->GetNumBonds() == 0) return 0;
    std::int32_t count = 0;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        if (IsRectifyingNeighbour(atom, atom->GetBond(i))) ++count;
    }
    return count;
}

void ChooseDihedralSide(Atom* atom) {
    if (!atom || atom->GetDihedralKind() != 3) return;
    Atom* r1 = atom->GetDistanceAtom();
    Atom* r2 = atom->GetAngleAtom();
    Atom* r3 = atom->GetDihedralAtom();
    if (!r1 || !r2 || !r3) return;
    const bool lonePair = atom->IsLonePair();
    const Atom* chosen = nullptr;
    for (int i = 0; i < r1->GetNumBonds(); ++i) {
        const Bond* bond = r1->GetBond(i);
        const Atom* other = bond->GetOtherAtom(r1);
        // A lone pair also weighs the other lone pairs on its distance reference, which the
        // real-bond test alone would pass over.
        const bool usable = bond->IsRealBond() || (lonePair && other && other->IsLonePair());
        // The two other references are skipped because they help define the plane. A neighbour
        // whose own kind is still 3 has no settled side to compare with.
        if (!usable || !other || other == atom || other == r2 || other == r3 || other->GetDihedralKind() == 3)
            continue;
        if (!chosen || CompareAtomsForOutput(other, chosen) < 0) chosen = other;
    }
    // The negation puts the atom on the other side of the plane from the chosen neighbour: a
    // result of 1 is stored as -1. With no usable neighbour the kind stays 3.
    if (chosen) atom->SetDihedralKind(static_cast<std::int16_t>(-IsFourthAtomAbovePlane(chosen, r1, r2, r3)));
}

// Removes the rectification atoms whatever the number of ligands the type allows, whereas
// TrimRectifiers stops once the bonds fit.
void ConnectionTable::RemoveRectifiers(Atom*& atom, std::int32_t& lowestIndex) {
    if (!atom || !atom->CanBeRectified()) return;
    // Walking from the end keeps a removal from shifting bonds not yet visited. The bound is
    // tested again inside the loop in case a removal shortens the list by more than one entry.
    for (int i = atom->GetNumBonds() - 1; i >= 0; --i) {
        if (i >= atom->GetNumBonds()) continue;
        Bond* bond = atom->GetBond(i);
        Atom* neighbour = bond->GetOtherAtom(atom);
        if (!bond->IsRealBond() || !neighbour || neighbour == atom || !neighbour->IsRectificationAtom())
            continue;
        RemoveNeighbour(*this, neighbour, lowestIndex);
    }
}

void ConnectionTable::RemoveLonePairs(Atom*& atom, std::int32_t& lowestIndex) {
    if (!atom) return;
    for (int i = atom->GetNumBonds() - 1; i >= 0; --i) {
        if (i >= atom->GetNumBonds()) continue;
        Atom* neighbour = atom->GetNeighbour(i);
        // There is no real-bond test here, so a lone pair is removed whatever kind of bond holds
        // it.
        if (!neighbour || neighbour == atom || !neighbour->IsLonePair()) continue;
        RemoveNeighbour(*this, neighbour, lowestIndex);
    }
}

void ConnectionTable::TrimRectifiers(Atom*& atom, std::int32_t& lowestIndex) {
    if (!atom) return;
    // The count taken before the loop limits the removals, so the loop ends even when other
    // ligands alone exceed the type's count.
    std::int32_t remaining = CountRectifyingNeighbours(atom);
    ModelBuildingServices& services = GetModelBuildingServices();
    // With 6 real bonds, a ligand count of 4 and 3 rectifying neighbours, two are removed and one
    // stays. With only 1 rectifying neighbour, one is removed and 5 bonds remain.
    while (remaining > 0 && atom->CountRealBonds() > atom->GetTypeLigandCount()) {
        Atom* victim = nullptr;
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            if (!IsRectifyingNeighbour(atom, atom->GetBond(i))) continue;
            Atom* neighbour = atom->GetNeighbour(i);
            // Each candidate replaces the one before it until a preferred one ends the scan. If
            // none is preferred, the last rectifying neighbour in the bond list is removed.
            victim = neighbour;
            if (services.PrefersRemoval(atom, neighbour)) break;
        }
        if (!victim) break;
        RemoveNeighbour(*this, victim, lowestIndex);
        --remaining;
    }
}

void ConnectionTable::RectifyAtom(Atom*& atom) {
    if (!atom) return;
    const AtomTypeEntry* rectification = atom->GetRectificationType();
    if (rectification) {
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            if (!atom->GetBond(i)->IsRealBond()) continue;
            Atom* neighbour = atom->GetNeighbour(i);
            // Terminal neighbours with the right symbol but another type are converted in place,
            // so they keep their identity and bonds instead of being removed and added again.
            if (!neighbour || neighbour == atom || neighbour->GetSymbol() != rectification->Symbol ||
                neighbour->CountRealBonds() != 1 || neighbour->GetAtomType() == rectification) {
                continue;
            }
            SetAtomTypeAndApply(neighbour, rectification);
            neighbour->GetDisplayProperties().visibility = ModelDisplayProperties::kAsParent;
            neighbour->GetDisplayProperties().NotifyOwner();
            neighbour->rectificationFlag = 1;
        }
        InternalCoordinateBuilder builder(*this);
        // The existing neighbours are retyped and regularised before the open valences are filled,
        // so that the filling starts from their updated state.
        builder.RegularizeNeighbours(atom, true);
        builder.FillOpenValences(atom);
    }
    // This applies even to an atom without a rectification type. It only raises a flag and runs no
    // perception here.
    if (atom->typePiWeight > 0) m_perceptionNeeded = true;
}

Atom* ConnectionTable::RectifyAndReorder(Atom*& atom) {
    if (!atom || !atom->CanBeRectified()) return nullptr;
    // Starting at the atom count, one past the last index, lets the first removal lower the value
    // whatever index it had.
    std::int32_t lowest = GetNumAtoms();
    const std::int32_t before = GetNumAtoms();
    TrimRectifiers(atom, lowest);
    if (GetNumAtoms() < before) {
        // Sorting is needed only after a removal. A returned atom is one the sort could not place,
        // and the central atom is then left unfilled. Null is returned both on success and for an
        // atom that cannot be rectified.
        if (Atom* unplaced = SortAtomsForZMatrixFrom(*this, lowest, 0)) return unplaced;
    }
    RectifyAtom(atom);
    return nullptr;
}

ErrCode ConnectionTable::RectifySelectedAtoms() {
    UpdateRectificationFlags();
    std::int32_t lowest = GetNumAtoms();
    const std::int32_t before = GetNumAtoms();
    // All selected atoms are trimmed first, so one sort from the lowest removed index serves them
    // together. Removals shorten the list during the walk, hence the second bound test.
    for (std::int32_t i = GetNumAtoms() - 1; i >= 0; --i) {
        if (i >= GetNumAtoms()) continue;
        Atom* atom = GetAtom(i);
        if (atom->selectedMark) TrimRectifiers(atom, lowest);
    }
    ModelBuildingServices& services = GetModelBuildingServices();
    if (GetNumAtoms() < before && SortAtomsForZMatrixFrom(*this, lowest, 0)) return ErrInvalidData();
    if (const ErrCode err = services.CheckBuildOrder(*this)) return err;
    // The pointers are gathered only after trimming, so they cannot refer to atoms removed by it.
    // Pointers are used rather than indices because rectifying can change the positions in the
    // list.
    std::vector<Atom*> selected;
    for (Atom* atom : m_atoms) {
        if (atom->selectedMark) selected.push_back(atom);
    }
    std::sort(selected.begin(), selected.end(),
              [](const Atom* a, const Atom* b) { return CompareAtomsForOutput(a, b) < 0; });
    // The selected atoms are completed from last to first in output order. The first one that
    // leaves an unplaced atom ends the work, with the atoms already completed left as they are.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        Atom* atom = *it;
        if (RectifyAndReorder(atom)) return ErrInvalidData();
    }
    return 0;
}

std::int32_t ConnectionTable::AddRectifiersToSelected() {
    // Nothing is trimmed or sorted here. The count is read again on each pass because filling
    // valences can lengthen the list.
    for (std::int32_t i = 0; i < GetNumAtoms(); ++i) {
        Atom* atom = GetAtom(i);
        if (atom->selectedMark && atom->CanBeRectified()) RectifyAtom(atom);
    }
    return 0;
}

void ConnectionTable::RegularizeAroundAtom(Atom* atom, bool recompute) {
    if (!atom) return;
    const ModelFragment* fragment = atom->GetFragment();
    std::int32_t first = -1;
    for (std::int32_t i = 0; i < GetNumAtoms(); ++i) {
        if (GetAtom(i)->GetFragment() == fragment) {
            first = i;
            break;
        }
    }
    // An atom that is not yet the first of its fragment is moved there. A failure is reported but
    // does not stop the method.
    if (first >= 0 && GetAtom(first) != atom) {
        if (const ErrCode err = GetModelBuildingServices().MakeFirstOfFragment(*this, atom, first))
            ReportOperationError(0, err);
        // Without recompute the work ends after the move. An atom that was already first skips
        // this branch, so its heavy neighbours are regularised even when recompute is false.
        if (!recompute) return;
    }
    InternalCoordinateBuilder builder(*this);
    for (int i = atom->GetNumBonds() - 1; i >= 0; --i) {
        if (i >= atom->GetNumBonds()) continue;
        Bond* bond = atom->GetBond(i);
        Atom* neighbour = bond->GetOtherAtom(atom);
        if (!bond->IsRealBond() || !neighbour || neighbour == atom || !neighbour->IsHeavyAtom()) continue;
        builder.RegularizeNeighbours(neighbour, recompute);
    }
}

void SortBondsForZMatrix(Atom* atom) {
    if (!atom) return;
    Atom::BondList& bonds = atom->GetBondList();
    std::vector<Bond*> sorted;
    for (int i = 0; i < bonds.Size(); ++i)
        sorted.push_back(bonds.At(i));
    ModelBuildingServices& services = GetModelBuildingServices();
    // Bonds that compare equal keep their present order. The sort works on a copy of the pointers,
    // so the bonds themselves stay where they are and only their slots change.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Bond* a, const Bond* b) {
        return services.CompareBondsForZMatrix(atom, a, a->GetOtherAtom(atom), b, b->GetOtherAtom(atom)) < 0;
    });
    for (int i = 0; i < bonds.Size(); ++i)
        bonds.At(i) = sorted[static_cast<std::size_t>(i)];
}
