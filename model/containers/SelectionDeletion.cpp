#include "model/containers/SelectionDeletion.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/building/AtomTypeSetter.h"
#include "model/building/CalcSortBuilder.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/RingPerception.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/standins/ModelBuildingServices.h"

namespace {

constexpr std::uint32_t kDeleteCommandFlags = 0x2301;
constexpr std::uint32_t kAtomsSelectedFlag = 0x2;

bool HasSelectedMark(const ViewableModel& model) {
    for (const Atom* atom : model.GetAtoms())
        if (atom->selectedMark) return true;
    return false;
}

// Step over the bonds of one selected atom (last to first): selects the completing neighbours, cuts the
// bonds to the others and marks those neighbours for the repair passes.
void CutBondsOfSelectedAtom(ViewableModel& model, Atom* atom, bool autoRectify) {
    std::int32_t realCut = 0;
    Atom* lastRealNeighbour = nullptr;
    for (std::int32_t k = atom->GetNumBonds() - 1; k >= 0; --k) {
        if (k >= atom->GetNumBonds()) continue;
        Bond* bond = atom->GetBond(k);
        Atom* other = bond->GetOtherAtom(atom);
        if (!other || other == atom || other->selectedMark) continue;
        const bool real = bond->IsRealBond();
        if (autoRectify && !atom->IsDummy() &&
            ((real && other->rectificationFlag) || other->IsLonePair() || other->IsHydrogen())) {
            other->selectedMark = 1; // goes with its atom
            continue;
        }
        other->workMark = (atom->IsRealAtom() && real) ? 1 : 0;
        if (bond->ringFlag) MarkRingsDirty(model);
        model.RemoveBond(bond);
        if (real) {
            ++realCut;
            lastRealNeighbour = other;
        }
    }
    if (realCut == 1 && lastRealNeighbour->GetPartialCharge() >= 1.0) {
        model.WillModifyAtom(lastRealNeighbour);
        lastRealNeighbour->SetPartialCharge(lastRealNeighbour->GetPartialCharge() - 1.0);
        lastRealNeighbour->SetAtomType(nullptr);
    }
}

} // namespace

ErrCode RemoveStructure(ViewableModel& model) {
    UndoRedoSys3D& undo = model.GetUndoSystem();
    undo.BeginCommand("Remove structure");
    model.SyncSelectionMarks(true);
    const ErrCode result = DeleteSelection(model);
    undo.EndCommand(false);
    return result;
}

ErrCode DeleteSelection(ViewableModel& model) {
    model.ClearDerivedData();
    if (ErrCode err = model.CheckCommand(kDeleteCommandFlags)) return err;
    // With nothing marked there is nothing to delete: report it instead of running the repair passes.
    if (!HasSelectedMark(model))
        if (ErrCode err = model.CheckCommand(kAtomsSelectedFlag)) return err;
    if (!HasSelectedMark(model)) return 0;
    return DeleteSelectedAtoms(model);
}

ErrCode DeleteSelectedAtoms(ViewableModel& model) {
    const BuildingOptions& o = model.GetBuildingOptions();
    const bool autoRectify = o.autoRectify != 0;
    const bool autoCleanup = o.autoCleanup != 0;
    const bool autoStandards = o.autoApplyStandards != 0;
    const std::vector<Atom*>& atoms = model.GetAtoms();

    // (The rectification hook that runs when only rectifying atoms are selected does nothing in the model.)
    if (autoRectify || autoCleanup) {
        for (Atom* atom : atoms)
            atom->workMark = 0;
        // Index loop: neighbours selected on the way are visited when the walk reaches them.
        for (std::size_t i = 0; i < atoms.size(); ++i)
            if (atoms[i]->selectedMark) CutBondsOfSelectedAtom(model, atoms[i], autoRectify);
    } else {
        for (std::size_t i = atoms.size(); i-- > 0;) {
            Atom* atom = atoms[i];
            if (!atom->selectedMark) continue;
            for (std::int32_t k = atom->GetNumBonds() - 1; k >= 0; --k) {
                if (k >= atom->GetNumBonds()) continue;
                Bond* bond = atom->GetBond(k);
                Atom* other = bond->GetOtherAtom(atom);
                if (bond->IsRealBond() && other && !other->selectedMark && other->rectificationFlag)
                    model.RemoveBond(bond);
            }
        }
    }

    std::int32_t firstSelected = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i]->selectedMark) {
            firstSelected = static_cast<std::int32_t>(i);
            break;
        }

    const std::vector<Bond*>& bonds = model.GetBonds();
    for (std::size_t i = bonds.size(); i-- > 0;) {
        const Bond* bond = bonds[i];
        const Atom* a = bond->GetAtom1();
        const Atom* b = bond->GetAtom2();
        if (a && b && (a->selectedMark != 0) != (b->selectedMark != 0) && bond->IsMultipleBond()) {
            model.m_perceptionNeeded = true;
            break;
        }
    }

    // RemoveAtom swaps the last atom into the freed place, so the same index is examined again.
    for (std::size_t i = 0; i < atoms.size();) {
        if (atoms[i]->selectedMark)
            model.RemoveAtom(atoms[i]);
        else
            ++i;
    }

    if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) {
        hierarchy->MarkFragmentsDirty();
        hierarchy->UpdateFragments();
        hierarchy->UpdateBondParents();
    }

    for (Atom* atom : atoms)
        atom->selectedMark = atom->workMark ? 1 : 0;
    PerceiveRingAtoms(model);

    // The types before re-typing, so that the atoms whose type the rectifier changed can be selected.
    // (Kept per atom: the z-matrix sort may reorder the list.)
    std::vector<std::pair<Atom*, const AtomTypeEntry*>> previousTypes;
    previousTypes.reserve(atoms.size());
    for (Atom* atom : atoms)
        previousTypes.emplace_back(atom, atom->GetAtomType());

    if (autoCleanup) {
        AtomTypeRectifier rectifier(model);
        std::uint8_t changed = 0;
        if (ErrCode err = rectifier.RectifyAtomTypes(3, true, autoStandards, true, false, changed))
            return err;
    }
    // The z-matrix sort answers the atom it could not place.
    if (SortAtomsForZMatrixFrom(model, firstSelected, autoRectify ? 1 : 0)) return kErrCodeNotFound;

    if (autoRectify) {
        if (autoCleanup)
            for (auto [atom, type] : previousTypes)
                if (atom->GetAtomType() != type) atom->selectedMark = 1;
        if (ErrCode err = model.RectifySelectedAtoms()) return err;
        model.UpdateMeasurements(false);
    }

    model.ClearSelectionMarks();
    model.FinishEdit(false);
    return 0;
}
