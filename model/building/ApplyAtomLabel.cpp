// The label-entry operation of the model: the label's atoms take the place of the selected atoms (or stand
// at the model's start when none is selected), typed and filled as the building options ask.
#include <algorithm>
#include <string>
#include <vector>

#include "model/building/LabelBuilder.h"
#include "model/building/ModelLabelParser.h"
#include "model/containers/ConnectionTable.h"
#include "model/geometry/InternalCoordinateBuilder.h"
#include "model/objects/Atom.h"
#include "platform/ErrorCodes.h"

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
    if (options.autoRectify) {
        // The open valences of the new atoms (the selection) and their fragments.
        InternalCoordinateBuilder builder(*this);
        if (ErrCode err = builder.FillAllOpenValences(false)) return err;
    }
    return 0;
}
