// The label-entry operation of the model: the label's atoms take the place of the selected atoms (or stand
// at the model's start when none is selected), typed and filled as the building options ask.
#include <algorithm>
#include <cmath>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "model/building/CalcSortBuilder.h"
#include "model/building/LabelBuilder.h"
#include "model/building/ModelLabelParser.h"
#include "model/containers/ConnectionTable.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "platform/ErrorCodes.h"

namespace {

// Places the label's atoms outward from the anchor, each from the atom it was reached from with the
// standard geometry of its references; a substructure's atoms keep their stored coordinates.
template <class Place>
void PlaceLabelAtoms(ConnectionTable& model, const LabelBuildResult& built, Place place) {
    if (!built.anchor) return;
    std::set<const Atom*> waiting(built.newAtoms.begin(), built.newAtoms.end());
    for (const auto& block : built.substructureBlocks)
        for (const Atom* atom : block) waiting.erase(atom);
    waiting.erase(built.anchor);
    std::vector<std::int32_t> marks;
    model.SaveAtomMarks(marks);
    std::deque<Atom*> queue{built.anchor};
    while (!queue.empty()) {
        Atom* from = queue.front();
        queue.pop_front();
        for (int i = 0; i < from->GetNumBonds(); ++i) {
            Atom* atom = from->GetBond(i)->GetOtherAtom(from);
            if (!waiting.erase(atom)) continue;
            for (Atom* other : model.GetAtoms()) other->workMark = waiting.count(other) || other == atom ? 0 : 1;
            CalcSortNewAtomBuilder builder(model, 0);
            builder.AssignReferenceAtoms(atom, from);
            if (atom->GetDihedralKind() == 3) atom->SetDihedralKind(1);
            place(atom);
            queue.push_back(atom);
        }
    }
    model.RestoreAtomMarks(marks);
    // A substructure moves as a whole, along the line of its first bond to the rest, to a bond's length.
    for (const auto& block : built.substructureBlocks) {
        const std::set<const Atom*> inBlock(block.begin(), block.end());
        for (Atom* atom : block) {
            const Bond* link = nullptr;
            for (int i = 0; i < atom->GetNumBonds() && !link; ++i)
                if (!inBlock.count(atom->GetBond(i)->GetOtherAtom(atom))) link = atom->GetBond(i);
            if (!link) continue;
            const Point3D from = link->GetOtherAtom(atom)->GetXYZ();
            const Point3D d = atom->GetXYZ() - from;
            const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (length < 1e-6) break;
            const double scale = 1.5 / length - 1.0;
            const Point3D shift(d.x * scale, d.y * scale, d.z * scale);
            if (atom == built.anchor) break; // the anchor stands where the label was typed
            for (Atom* member : block) member->SetXYZ(member->GetXYZ() + shift);
            break;
        }
    }
}

} // namespace

ErrCode ConnectionTable::ApplyAtomLabel(Atom* atom, std::string_view label) {
    const std::string text(label);
    if (!ModelLabelParser(*this).IsValidLabel(text)) return SetErrorText(kErrCodeCustomMessage, "Invalid Label");
    const BuildingOptions options = GetBuildingOptions();

    std::vector<Atom*> replaced;
    for (Atom* a : m_atoms)
        if (a->selectedMark) replaced.push_back(a);
    if (replaced.empty() && atom) replaced.push_back(atom);
    if (options.autoRectify)
        for (Atom*& a : replaced) {
            WillModifyAtom(a);
            std::int32_t lowest = GetNumAtoms();
            RemoveRectifiers(a, lowest);
            RemoveLonePairs(a, lowest);
        }
    Point3D position = replaced.empty() ? Point3D() : replaced.front()->GetXYZ();
    const std::int32_t firstSerial = replaced.empty() ? -1 : replaced.front()->GetSerialNumber();

    LabelBuildResult built;
    if (ErrCode err = BuildLabelAtoms(*this, replaced, text, position, built)) return err;

    // The replaced atoms leave with what bonds they still have; the anchor takes the first one's number.
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) RemoveAtom(*it);
    // Removing an atom moves the last one into its place: the new atoms start at the lowest of their indexes.
    std::int32_t firstNew = GetNumAtoms();
    for (const Atom* a : built.newAtoms) firstNew = std::min(firstNew, a->GetIndex());
    if (built.anchor && firstSerial >= 1 && built.anchor->GetSerialNumber() != firstSerial &&
        IsSerialNumberFree(firstSerial)) {
        const std::int32_t old = built.anchor->GetSerialNumber();
        TakeSerialNumber(firstSerial);
        built.anchor->SetSerialNumber(firstSerial);
        ReleaseSerialNumber(old);
    }
    ClearSelectionMarks();
    for (Atom* a : built.newAtoms) {
        a->selectedMark = 1;
        if (m_numAtomsSelected < 4) m_firstSelectedAtoms[m_numAtomsSelected] = a;
        ++m_numAtomsSelected;
    }
    m_ringsDirty = true;
    m_rectificationDirty = true;
    if (options.autoCleanup)
        if (ErrCode err = TypeAtomsFrom(firstNew)) return err;
    PlaceLabelAtoms(*this, built, [this](Atom* a) { PlaceNewAtom(a); });
    if (options.autoRectify) {
        // The open valences of the new atoms (the selection) and their fragments.
        InternalCoordinateBuilder builder(*this);
        if (ErrCode err = builder.FillAllOpenValences(false)) return err;
    }
    return 0;
}
