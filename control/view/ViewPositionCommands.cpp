// The View menu's commands that move the camera rather than the model: the view focus, centring the view on
// the focus or on the selection, fitting the model, the selection or all frames into the window, resetting
// the view, and turning it so that a view axis runs along two selected atoms or a view plane lies in the
// plane of the selected atoms. Each is one named step on the model's undo system; none moves an atom.
#include "compat/ui/Frames.h"
#include "control/view/PartModelView.h"
#include "model/containers/PartModel.h"
#include "model/objects/Atom.h"
#include "model/undo/UndoRedoSystem.h"
#include "model/undo/UndoViewActions.h"
#include "render/ModelDynView.h"

namespace {

// The atoms that are both selected and shown.
class SelectedAndVisibleF : public FilterTemplate<Atom> {
public:
    explicit SelectedAndVisibleF(ViewableModel* model) : selected_(model, 1), visible_(model) {}
    bool Test(Atom* atom) const override { return selected_.Test(atom) && visible_.Test(atom); }

private:
    IsAtomSelectedF selected_;
    IsAtomVisibleF visible_;
};

} // namespace

Point3D PartModelView::SelectionOffset() {
    PartModel* model = GetModel();
    if (!model) return Point3D();
    // The centroid of the selected atoms that are shown (the origin when there are none), from the view's
    // centre, carried through the view's transform.
    const SelectedAndVisibleF selected(model);
    Point3D c;
    model->GetCentroid(c, &selected);
    const Point3D d = c - center;
    ModelDynView* main = GetMainDynView();
    return main ? main->GetTransform().TransformPoint(d) : d;
}

bool PartModelView::OnViewPositionCommand(std::uint32_t id) {
    PartModel* model = GetModel();
    const std::optional<compat::ui::CommandState> state = ViewPositionCommandState(id);
    if (!model || !state) return false;
    // A command sent while its item is disabled (nothing selected to fit, centre or align on) is taken and
    // does nothing, as its item offers.
    if (!state->enabled) return true;
    UndoRedoSystem& undo = model->GetUndoSystem();
    switch (id) {
    case 33830: {
        undo.BeginCommand("Set view focus");
        const IsAtomSelectedF selected(model, 1);
        SetFocusAtoms(selected);
        RenderFrame();
        undo.EndCommand(false);
        return true;
    }
    case 33831:
        undo.BeginCommand("Reset view focus");
        model->RecordUndo(std::make_unique<UndoSetFocusAtoms>(model));
        ResetFocus();
        RenderFrame();
        undo.EndCommand(false);
        return true;
    case 33832:
    case 33833:
        undo.BeginCommand(id == 33832 ? "Center view" : "Center view on selection");
        model->RecordUndo(std::make_unique<UndoViewPosition>(model));
        SetViewOffset(id == 33832 ? Point3D() : SelectionOffset());
        projectionDirty = true;
        undo.EndCommand(false);
        RenderFrame();
        return true;
    case 33799:
    case 33800: {
        undo.BeginCommand("Fit To Window");
        model->RecordUndo(std::make_unique<UndoViewPosition>(model));
        if (id == 33799) {
            SetViewOffset(Point3D());
            FitToWindow();
        } else {
            SetViewOffset(SelectionOffset());
            const IsAtomSelectedF selected(model, 1);
            FitAtomsToWindow(selected, false, false);
        }
        projectionDirty = true;
        RenderFrame();
        undo.EndCommand(false);
        return true;
    }
    case 33801:
        FitAllFrames();
        return true;
    case 33802:
    case 33803:
    case 33804:
        AlignView(*model, static_cast<std::int32_t>(id - 33801));
        projectionDirty = true;
        RenderFrame();
        return true;
    case 33805:
    case 33806:
    case 33807:
        // The X-Y plane has its normal along z, the X-Z plane along y, the Y-Z plane along x.
        AlignViewPlaneToSelection(*model, id == 33805 ? 18 : id == 33806 ? 17 : 16);
        projectionDirty = true;
        RenderFrame();
        return true;
    case 33837:
        undo.BeginCommand("Reset view");
        model->RecordUndo(std::make_unique<UndoViewPosition>(model));
        ResetView();
        projectionDirty = true;
        RenderFrame();
        undo.EndCommand(false);
        return true;
    default:
        return false;
    }
}

std::optional<compat::ui::CommandState> PartModelView::ViewPositionCommandState(std::uint32_t id) {
    PartModel* model = GetModel();
    compat::ui::CommandState state;
    const bool selection = model && model->GetNumObjectsSelected() > 0;
    switch (id) {
    case 33830:
    case 33833:
    case 33800:
        state.enabled = selection;
        return state;
    case 33831:
        state.enabled = !IsWholeModelInFocus();
        return state;
    case 33832:
        return state;
    case 33799:
    case 33801:
    case 33837:
        state.enabled = model && !model->GetAtoms().empty();
        return state;
    case 33802:
    case 33803:
    case 33804:
        state.enabled = model && model->GetNumAtomsSelected(true) == 2;
        return state;
    case 33805:
    case 33806:
    case 33807:
        state.enabled = model && CheckPlaneSelection(*model) == 0;
        return state;
    default:
        return std::nullopt;
    }
}
