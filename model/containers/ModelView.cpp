/*
 * Supplies the base view's operations on a model: bringing derived data up to date after edits,
 * turning selection marks into a selection and measuring the model's extent. Apart from the zoom
 * setter, these methods change the model passed in, not the view. A refresh runs in a fixed order:
 * group hierarchy, perception, type colours, then surfaces.
 */
#include "model/containers/ModelView.h"

#include <algorithm>
#include <cmath>

#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "platform/FourCC.h"

ErrCode ModelView::SetZoom(double newZoom, bool) {
    // Written as a negated range test so that NaN is refused too; the old zoom then stays.
    if (!(newZoom >= 1.0 && newZoom <= 1000.0)) return ErrInvalidData();
    zoom = newZoom;
    return 0;
}

void ModelView::RefreshModelState(ViewableModel& model) {
    if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy();
        hierarchy && hierarchy->AreFragmentsDirty()) {
        hierarchy->UpdateFragments();
        hierarchy->UpdateBondParents();
    }
    if (model.m_perceptionNeeded)
        if (const ErrCode err = model.PerceiveModel()) ReportOperationError(0, err);
    // Runs even when perception failed, since the error is only reported.
    model.UpdateAtomTypeColors(false);
    if (model.m_stateFlags & ViewableModel::kSurfacesDirtyFlag) {
        model.GetSolventSurface().MarkForRecompute(false);
        model.GetConnollySurface().MarkForRecompute(false);
        model.m_stateFlags &= static_cast<std::uint8_t>(~ViewableModel::kSurfacesDirtyFlag);
    }
}

std::int32_t ModelView::SyncSelectionMarks(ViewableModel& model, bool deep) {
    return model.WriteSelectionMarks(deep);
}

void ModelView::ApplySelectionMarks(ViewableModel& model) {
    // The marks are read after this call, so it must leave selectedMark alone.
    model.ClearSelection();
    for (Atom* atom : model.GetAtoms())
        if (atom->selectedMark) model.SelectAtom(atom, true);
    for (Bond* bond : model.GetBonds())
        if (bond->selectedMark) model.SelectBond(bond, true);
    model.UpdateSelectionOrder(nullptr);
}

void ModelView::UpdateModelExtent(ViewableModel& model) {
    double largest = 0.0;
    for (const Atom* atom : model.GetAtoms()) {
        const Point3D& p = atom->GetXYZ();
        // Atoms at (3,4,0) and (1,0,0) give 5, hence an extent of 10; no atoms give 0.
        largest = std::max(largest, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    }
    model.GetDisplaySettings().modelExtent = 2.0 * largest;
}

std::int32_t DisplayModeFromCode(std::uint32_t code) {
    static constexpr std::uint32_t kCodes[] = {MakeFourCC("Wire"), MakeFourCC("Bl&S"), MakeFourCC("Cyli"),
                                               MakeFourCC("Spac"), MakeFourCC("Stck"), MakeFourCC("Ribb"),
                                               MakeFourCC("Cart"), MakeFourCC("Cldr")};
    // The table position is the mode number, so the order of the codes matters and the bound must
    // match their count.
    for (std::int32_t i = 0; i < 8; ++i)
        if (kCodes[i] == code) return i;
    return -1;
}
