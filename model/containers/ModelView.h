// The view attached to a model, as far as the model and its undo actions use it: the camera state they
// save and restore, the state of the frame (zoom, viewports, dynamic views, picking), and the refreshes the
// model asks for after edits. The drawing layer's view derives from it and draws; this base only keeps the
// state and records which refreshes were asked for.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "hvutil/MatrixTemplate3D.h"
#include "hvutil/Point3D.h"
#include "model/display/PortRect.h"
#include "platform/ErrorCodes.h"

class Atom;
class HVWDocument;
class ModelDynView;
class ModelDyn3DObjView;
class ViewableModel;
class VrtPort;

class ModelView {
public:
    ModelView() = default;
    ModelView(const ModelView&) = delete;
    ModelView& operator=(const ModelView&) = delete;
    virtual ~ModelView() = default;

    // Where a frame put an atom: its screen point in the first and the second image (client coordinates of
    // the view), its screen radius in pixels and its view z (larger is nearer).
    struct AtomScreenRecord {
        std::int32_t x[2] = {0, 0};
        std::int32_t y[2] = {0, 0};
        std::int32_t radius = 0;
        double depth = 0.0;
    };

    // Camera state. A view point is rotation x (model point - center) - translation.
    Point3D center;      // the focus centre, in model coordinates
    Point3D translation; // the view offset, in view coordinates
    double focusRadius = 0.0;
    std::set<Atom*> focusAtoms;
    double zoom = 100.0;      // pixels per angstrom, 1 to 1000
    double builtZoom = 0.0;   // the zoom of the last display-list build
    double sceneRadius = 0.0; // 0 or less: not computed
    Point3D focusPoint;       // the centre of the scene radius

    // Frame state.
    PortRect viewRect;   // the view window's rectangle in its parent
    PortRect clientRect; // the client rectangle remembered for the mouse handling
    PortRect viewport1;  // the first image of a frame
    PortRect viewport2;  // the second image (side-by-side stereo), else equal to the first
    VrtPort* lastPort = nullptr;
    bool projectionDirty = true;
    bool tracking = false;
    bool rotationZoneShown = false;
    bool animatedRotationRunning = false;
    bool pendingRedraw = false;
    bool hasKeyboardFocus = false;
    std::vector<Atom*> pickList1; // nearest first
    std::vector<Atom*> pickList2;
    std::unordered_map<const Atom*, AtomScreenRecord> atomScreen;
    // The dynamic views, owned by the drawing layer's view, which deletes them.
    std::vector<ModelDynView*> dynViews;
    ModelDynView* mainDynView = nullptr;
    ModelDynView* activeDynView = nullptr;
    // The current mouse tool number.
    std::int32_t tool = 1;
    bool active = false;
    bool dynViewsDirty = false;
    bool displayListsDirty = false;

    // Zoom from 1 to 1000; outside that range an error (the real view shows a message when `message`).
    virtual ErrCode SetZoom(double newZoom, bool message);
    // A negative radius recomputes the focus centre and radius from all atoms.
    virtual void SetFocusRadius(double radius) { focusRadius = radius; }
    virtual void InvalidateDynViews() { dynViewsDirty = true; }
    virtual void InvalidateDisplayLists() { displayListsDirty = true; }
    // Draws one frame.
    virtual void RenderFrame() {}
    // The model's display settings were put back (undo or redo of a settings change): a view with a label
    // font of its own takes the font the settings hold.
    virtual void DisplaySettingsRestored() {}
    virtual void FitToWindow() {}
    virtual void CenterOnVisibleFocus() {}
    virtual void UpdateFocus() {}
    virtual bool HasFocus() const { return !focusAtoms.empty(); }
    virtual ModelDyn3DObjView* GetDyn3DObjView() { return nullptr; }
    virtual void SetTool(std::int32_t newTool) { tool = newTool; }
    virtual std::int32_t GetTool() const { return tool; }
    virtual bool IsActive() const { return active; }
    // Pixels per model unit on the port's device context.
    virtual double GetScale(VrtPort* port) const {
        (void)port;
        return 1.0;
    }
    virtual VrtPort* GetPort() { return nullptr; }
    // The rotation of the view's scene (no translation); the identity for a view that draws nothing.
    virtual hv::MatrixTemplate3D<double> GetViewRotation() const { return {}; }
    // The document the view shows, or null.
    virtual HVWDocument* GetDocument() { return nullptr; }
    // Shows the wait cursor for the lifetime of the guard.
    virtual void BeginWait() {}
    virtual void EndWait() {}
    // After a change of the model: hierarchy, rings, colours and surfaces of the view's model state.
    virtual void RefreshModelState(ViewableModel& model);
    // After undo and redo: takes a copy of the view's own state record before the model refreshes.
    virtual void CopyStateRecord() {}
    // Tells the view that the model's data changed and fires the control's data-changed event.
    virtual void NotifyDataChanged() {}

    // The view-layer bodies of model operations.
    // Every atom's selected mark becomes the model's deep selection test; answers the number of marked
    // atoms and bonds.
    virtual std::int32_t SyncSelectionMarks(ViewableModel& model, bool deep);
    // Rebuilds the model's selection from the atoms' selected marks.
    virtual void ApplySelectionMarks(ViewableModel& model);
    virtual void RefreshViewModel(ViewableModel& model) { (void)model; }
    virtual void RestoreQualityDefault(ViewableModel& model) { (void)model; }
    virtual void UpdateRibbons(ViewableModel& model) { (void)model; }
    // Twice the largest distance of an atom from the origin, into the model's display settings.
    virtual void UpdateModelExtent(ViewableModel& model);
};

// The display-mode number of a four-character code ('Wire' 0, 'Bl&S' 1, 'Cyli' 2, 'Spac' 3, 'Stck' 4,
// 'Ribb' 5, 'Cart' 6, 'Cldr' 7); -1 for any other code.
std::int32_t DisplayModeFromCode(std::uint32_t code);

// Shows the view's wait cursor for its lifetime.
class ViewWaitGuard {
public:
    explicit ViewWaitGuard(ModelView& view) : view_(view) { view_.BeginWait(); }
    ~ViewWaitGuard() { view_.EndWait(); }
    ViewWaitGuard(const ViewWaitGuard&) = delete;
    ViewWaitGuard& operator=(const ViewWaitGuard&) = delete;

private:
    ModelView& view_;
};
