// The model's building operations: a typed label in place of the selected atoms (or at a point), the
// rebuild of atoms from an index on, and the routines they share.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "model/building/BuildingOperations.h"
#include "model/building/CalcSortBuilder.h"
#include "model/building/LabelExpansionContext.h"
#include "model/building/ModelLabelParser.h"
#include "model/containers/ConnectionTable.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/geometry/RingPerception.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "platform/ErrorCodes.h"

// Cuts the links an earlier operation left on the atoms. A stale sourceAtom would give an atom a
// wrong serial number in SetSerialsFromOrigins, and a stale secondLink would make HandOverBonds
// move bonds to the wrong atom.
void ResetLabelFields(ConnectionTable& model) {
    for (std::int32_t i = model.GetNumAtoms() - 1; i >= 0; --i) {
        Atom* atom = model.GetAtom(i);
        atom->SetSubstructure(nullptr);
        atom->sourceAtom = nullptr;
        atom->secondLink = nullptr;
        atom->secondCode = atom->GetIndex();
        atom->spareMark = 0;
    }
}

// Lists the atoms to be replaced, in index order, and the visible atoms outside that set which
// have real bonds to them. With nothing selected both lists stay empty and the call still
// succeeds.
ErrCode CollectReplacedAtoms(ConnectionTable& model, std::vector<std::int32_t>& replaced,
                             std::vector<std::int32_t>& attachments, bool rectify) {
    replaced.clear();
    attachments.clear();
    bool anySelected = false;
    for (const Atom* atom : model.GetAtoms())
        anySelected = anySelected || atom->selectedMark;
    if (!anySelected) {
        for (Atom* atom : model.GetAtoms())
            atom->buildingMark = 0;
        ResetLabelFields(model);
        return 0;
    }
    ResetLabelFields(model);
    for (Atom* atom : model.GetAtoms()) {
        const Atom* first = atom->GetNumBonds() > 0 ? atom->GetNeighbour(0) : nullptr;
        // An invisible rectification atom is replaced together with its selected first neighbour,
        // though it is not selected itself.
        const bool hiddenRectifier =
            rectify && atom->rectificationFlag && !model.IsAtomVisible(atom) && first && first->selectedMark;
        atom->buildingMark = atom->selectedMark || hiddenRectifier ? 1 : 0;
        if (atom->buildingMark) replaced.push_back(atom->GetIndex());
    }
    model.ClearAtomMarks();
    for (std::int32_t index : replaced) {
        const Atom* atom = model.GetAtom(index);
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            Atom* other = atom->GetNeighbour(i);
            if (!other || other->buildingMark || !atom->GetBond(i)->IsRealBond() ||
                !model.IsAtomVisible(other))
                continue;
            ++other->workMark;
        }
    }
    for (Atom* atom : model.GetAtoms()) {
        // An atom whose count is 2 is listed twice in a row, so the list keeps the number of
        // attachment bonds and not just the atoms.
        for (std::int32_t k = 0; k < atom->workMark; ++k)
            attachments.push_back(atom->GetIndex());
        atom->workMark = -1;
    }
    return 0;
}

// Atoms from index first on take the serial number of their source atom, or -1 when they have
// none. A negative first counts as 0.
void SetSerialsFromOrigins(ConnectionTable& model, std::int32_t first) {
    for (std::int32_t i = std::max(first, 0); i < model.GetNumAtoms(); ++i) {
        Atom* atom = model.GetAtom(i);
        atom->SetSerialNumber(atom->sourceAtom ? atom->sourceAtom->GetSerialNumber() : -1);
    }
}

namespace {

// The bonds a replaced atom still has go to the atom that took its place; a bond to another replaced atom
// (or one the replacement has already) goes away.
void HandOverBonds(ConnectionTable& model, Atom* replaced) {
    Atom* replacement = replaced->secondLink;
    if (!replacement) return;
    // A copy is walked because removing or redirecting a bond can change the atom's own list
    // during the loop.
    const std::vector<Bond*> bonds(replaced->GetBondList().begin(), replaced->GetBondList().end());
    for (Bond* bond : bonds) {
        Atom* other = bond->GetOtherAtom(replaced);
        // Redirecting the bond in these cases would tie the new atom to one that is being
        // replaced, to itself, or twice to the same neighbour.
        if (!other->IsBuildMarkClear() || other == replacement || FindBondBetween(replacement, other))
            model.RemoveBond(bond);
        else
            model.ReplaceBondAtom(bond, replaced, replacement);
    }
    while (replaced->GetNumBonds() > 0)
        replaced->RemoveBondFromList(replaced->GetBond(0));
}

} // namespace

// Checks the label before the model is altered, strips the selected atoms, builds the new ones,
// moves the bonds over, and then renumbers, types and places the result. The steps share marks and
// links on the atoms, so their order matters.
ErrCode ConnectionTable::ApplyAtomLabel(std::string_view label, const Point3D& point) {
    const std::string text(label);
    ModelLabelParser parser(*this);
    if (!parser.IsValidLabel(text)) return SetErrorText(kErrCodeCustomMessage, "Invalid Label");
    const BuildingOptions options = GetBuildingOptions();
    const bool hadAtoms = GetNumAtoms() > 0;
    LabelExpansionContext context(*this);

    // The selected atoms' rectification atoms and lone pairs go first: the label brings its own.
    if (options.autoRectify) {
        // The selection is gathered first because the removals below can change m_atoms while it
        // would still be iterated.
        std::vector<Atom*> selected;
        for (Atom* atom : m_atoms)
            if (atom->selectedMark) selected.push_back(atom);
        for (Atom* atom : selected) {
            WillModifyAtom(atom);
            std::int32_t lowest = GetNumAtoms();
            RemoveRectifiers(atom, lowest);
            RemoveLonePairs(atom, lowest);
        }
        if (!selected.empty())
            if (Atom* failed = SortAtomsForZMatrixFrom(*this, 0, options.autoRectify); failed) return 1;
    }

    // Counted after the removals, as all atoms from index n on are treated as new later. With 10
    // atoms of which 2 were removed, n is 8 and the first added atom has index 8.
    const std::int32_t n = GetNumAtoms();
    std::vector<std::int32_t> replacedIndices, attachments;
    if (ErrCode err = CollectReplacedAtoms(*this, replacedIndices, attachments, options.autoRectify != 0))
        return err;
    std::vector<Atom*> replaced;
    for (std::int32_t index : replacedIndices) {
        Atom* atom = GetAtom(index);
        WillModifyAtom(atom);
        atom->SetAtomType(nullptr);
        replaced.push_back(atom);
    }
    // The first replaced atom decides the position; the given point matters only when nothing is
    // replaced, and the origin stands in when that point means no insertion point.
    Point3D position = replaced.empty() ? point : replaced.front()->GetXYZ();
    if (replaced.empty() && IsNoInsertionPoint(point)) position = Point3D(0, 0, 0);
    const std::int32_t firstSerial = replaced.empty() ? 1 : replaced.front()->GetSerialNumber();

    if (ErrCode err = parser.BuildFromLabel(replaced, text, position)) return err;
    if (ModelGroupHierarchy* hierarchy = GetGroupHierarchy()) hierarchy->MarkFragmentsDirty();
    MarkAtomsFrom(n);
    // This must follow the building step: CollectReplacedAtoms cleared secondLink, and
    // HandOverBonds passes over an atom that has none.
    for (Atom* atom : replaced)
        HandOverBonds(*this, atom);
    context.MarkReplacedAtoms(replacedIndices, attachments);
    const bool added = GetNumAtoms() > n;
    if (added) {
        // Serial numbers are copied from the source atoms before the renumbering, which starts
        // from the first replaced atom's number, or 1.
        SetSerialsFromOrigins(*this, n);
        context.RenumberNewAtoms(n, firstSerial);
    }
    MarkRingsDirty(*this);
    PerceiveRingAtoms(*this);
    m_rectificationDirty = true;
    UpdateRectificationFlags();
    if (options.autoCleanup)
        if (ErrCode err = TypeAtomsFrom(n)) return err;
    // Raised again because UpdateRectificationFlags ran before the atoms were typed.
    m_rectificationDirty = true;
    if (options.autoCleanup) {
        m_perceptionNeeded = true;
        if (ErrCode err = PerceiveModel()) return err;
    }
    if (added) {
        // Building starts at the lowest older atom that still carries a build mark. With n at 8
        // and atoms 3 and 5 marked, start is 3; with none marked it stays 8.
        std::int32_t start = n;
        for (std::int32_t i = 0; i < n; ++i)
            if (!GetAtom(i)->IsBuildMarkClear()) {
                start = i;
                break;
            }
        if (ErrCode err = context.BuildNewAtoms(n, start, true, false, true, false, false)) return err;
    }
    RebuildFreeSerialNumbers();
    {
        InternalCoordinateBuilder filler(*this);
        if (ErrCode err = filler.FillAllOpenValences(false)) return err;
    }
    m_derivedAtoms.clear();
    // The first argument is true only for a model that began empty with automatic centring off;
    // the second is true for one that began empty or has centring on.
    UpdateViewAfterBuild(!hadAtoms && !options.autoCenter, !hadAtoms || options.autoCenter);
    return 0;
}

ErrCode ConnectionTable::RebuildAtomsFrom(Atom* atom, std::int32_t count) {
    // A null atom, or one that is not at its own index, counts as nothing to do and gives success.
    if (!atom || !IsAtomAtItsIndex(atom)) return 0;
    const std::int32_t first = GetNumAtoms();
    LabelExpansionContext context(*this);
    ClearSelectionMarks();
    const std::int32_t from = atom->GetIndex();
    // The sum is made in 64 bits so that a huge count cannot overflow: from 5 with 2147483647 is
    // simply cut to the number of atoms.
    for (std::int32_t i = from; i < std::min<std::int64_t>(static_cast<std::int64_t>(from) + count, first);
         ++i) {
        WillModifyAtom(GetAtom(i));
        GetAtom(i)->SetAtomType(nullptr);
    }
    SetSerialsFromOrigins(*this, first);
    if (ModelGroupHierarchy* hierarchy = GetGroupHierarchy()) hierarchy->MarkFragmentsDirty();
    std::vector<std::int32_t> replaced, attachments;
    context.MarkReplacedAtoms(replaced, attachments);
    context.RenumberNewAtoms(first, 1);
    MarkRingsDirty(*this);
    PerceiveRingAtoms(*this);
    if (GetBuildingOptions().autoCleanup) {
        if (ErrCode err = TypeAtomsFrom(first)) return err;
        m_perceptionNeeded = true;
        if (ErrCode err = PerceiveModel()) return err;
    }
    m_numAtomsSelected = GetNumAtoms() - first;
    // A bond becomes selected only when both of its atoms are.
    for (Bond* bond : m_bonds)
        if (bond->GetAtom1()->selectedMark && bond->GetAtom2()->selectedMark) {
            bond->selectedMark = 1;
            ++m_numBondsSelected;
        }
    for (std::int32_t i = first; i < GetNumAtoms(); ++i)
        ApplyAtomTypeProperties(*GetAtom(i));
    PlaceBesideExisting(*this, first);
    return 0;
}
