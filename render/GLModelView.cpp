/*
 * Draws a model of atoms and bonds through OpenGL and finds which of them lies under a screen
 * point. A model point has the centre subtracted, is turned by the transform of the view that owns
 * its atom, has the translation subtracted, and is then scaled by the zoom into a viewport. A
 * frame lays out the viewports, draws one or two stereo images and, unless the user is tracking,
 * projects the atoms into screen records and depth-sorted pick lists. Hit tests read those
 * records, so they describe the last projected frame. Changes to position or zoom mark the
 * projection dirty.
 */
#include "render/GLModelView.h"

#include <algorithm>
#include <cmath>

#include "compat/gl/Wgl.h"
#include "compat/resources/Resources.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/undo/UndoViewActions.h"
#include "platform/PreferenceSettings.h"
#include "render/GLDispatch.h"
#include "render/ModelDynView.h"
#include "render/OGLContext.h"

namespace {

std::u16string StringOf(std::uint16_t id) {
    return compat::res::LoadString(id).value_or(u"");
}

// Screen positions use whole pixels per model unit: a zoom of 37.8 places atoms as if it were 37.
// Atom radii in ProjectAtoms use the full value.
double TruncZoom(double zoom) {
    return std::trunc(zoom);
}

const ModelDisplayProperties* RecordOf(Atom& atom) {
    const ModelDisplayProperties* e = atom.GetDisplayProperties().GetOverride();
    return e ? e : nullptr;
}

} // namespace

// ---- GLWindow ----

GLWindow::GLWindow() = default;

GLWindow::~GLWindow() {
    Destroy();
}

// Replaces any earlier window. The window is made before the port that attaches to it, and Destroy
// drops the port first. PortRect lists top, left, bottom, right, so 400 by 300 gives {0, 0, 300,
// 400}.
void GLWindow::Create(int width, int height) {
    Destroy();
    window_ = std::make_unique<PortWindow>(std::max(width, 1), std::max(height, 1));
    port_ = std::make_unique<DrawingPort>();
    port_->Attach(window_.get());
    port_->GetContext();
    port_->SetKeepsContext(true);
    rect_ = {0, 0, height, width};
}

void GLWindow::Destroy() {
    if (port_) RemovePort(port_.get());
    port_.reset();
    window_.reset();
}

// The rect is kept even without a window. The image is resized just when its size differs, so a
// pure move changes the screen position alone.
void GLWindow::MoveWindow(const PortRect& rect) {
    rect_ = rect;
    if (!window_) return;
    const int w = std::max(rect.right - rect.left, 1), h = std::max(rect.bottom - rect.top, 1);
    if (w != window_->image.Width() || h != window_->image.Height()) window_->Resize(w, h);
    window_->screenX = rect.left;
    window_->screenY = rect.top;
}

PortRect GLWindow::GetClientRect() const {
    if (!window_) return {};
    return {0, 0, window_->image.Height(), window_->image.Width()};
}

// ---- Free helpers ----

void FillGradientRect(compat::gdi::DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom, std::uint32_t from, std::uint32_t to, bool vertical) {
    const std::int32_t extent = vertical ? bottom - top : right - left;
    const float step = static_cast<float>(extent) / 255.0f;
    const std::int32_t start = vertical ? top : left;
    auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    // An extent of 510 gives a step of 2, so band 10 covers offsets 20 to 22. A band ends on the
    // expression the next one starts from, so there are no gaps; below 255 pixels some bands are
    // empty. The last index is 254, so a channel going from 0 to 255 stops at 254.
    for (int i = 0; i < 255; ++i) {
        const std::int32_t a = start + static_cast<std::int32_t>(i * step);
        const std::int32_t b = start + static_cast<std::int32_t>((i + 1) * step);
        std::uint8_t rgb[3];
        for (int k = 0; k < 3; ++k) {
            const int f = channel(from, 8 * k), t = channel(to, 8 * k);
            rgb[k] = static_cast<std::uint8_t>(std::trunc(i * (t - f) / 255.0 + f));
        }
        const compat::gdi::Color colour = compat::gdi::MakeColor(rgb[0], rgb[1], rgb[2]);
        if (vertical)
            dc.FillRect({left, a, right, b}, colour);
        else
            dc.FillRect({a, top, b, bottom}, colour);
    }
}

// Turns p about c by an angle in radians: (3, 0) about the origin by a quarter turn gives (0, 3).
// Truncation can leave a coordinate one pixel short.
compat::gdi::Point RotatePointAbout(compat::gdi::Point p, compat::gdi::Point c, double a) {
    const double x = (p.x - c.x) * std::cos(a) - std::sin(a) * (p.y - c.y) + c.x;
    const double y = (p.y - c.y) * std::cos(a) + std::sin(a) * (p.x - c.x) + c.y;
    return {static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y))};
}

// Turns the bond level about P so that nearness becomes a range check. With P (100, 100), Q (100,
// 140), r 10, s 5 and halfWidth 3, the angle is minus a quarter turn and Q lands on (140, 100).
// The point (102, 120) lands on (120, 98): it lies between 110 and 135 and is 2 pixels off the
// axis, so it hits.
bool PointNearBond(compat::gdi::Point point, compat::gdi::Point P, compat::gdi::Point Q, std::int32_t r,
                   std::int32_t s, std::int32_t halfWidth) {
    compat::gdi::Point pt = point, q = Q;
    if (P.y != Q.y) {
        const double angle = std::atan2(Q.x - P.x, Q.y - P.y) - M_PI / 2;
        pt = RotatePointAbout(point, P, angle);
        q = RotatePointAbout(Q, P, angle);
    }
    std::int32_t lo, hi;
    if (P.x < q.x) {
        lo = P.x + r;
        hi = q.x - s;
    } else {
        // A bond that was turned points to the right, so this branch serves a level bond whose Q
        // lies left of P.
        lo = q.x + s;
        hi = P.x - r;
    }
    // Atom discs that touch or overlap leave no stretch of bond between them to hit.
    if (lo >= hi) return false;
    return pt.x > lo && pt.x < hi && std::abs(pt.y - P.y) < halfWidth;
}

// Gives null for a null model, for a model without a view and for one shown by another kind of
// view.
GLModelView* GetGLView(ViewableModel* model) {
    return model ? dynamic_cast<GLModelView*>(model->GetAttachedView()) : nullptr;
}

// ---- GLModelView ----

GLModelView::GLModelView(PartModel* model) {
    viewPort_.Attach(&viewWindow_);
    viewPort_.GetContext();
    viewPort_.SetKeepsContext(true);
    SetModel(model);
}

GLModelView::~GLModelView() {
    // Lists are deleted with their own context current.
    if (DrawingPort* port = glWindow_.GetPort(); port && port->HasLiveDrawingContext())
        port->GetDrawingContext()->MakeCurrent(nullptr);
    for (ModelDynView* v : dynViews)
        delete v;
    dynViews.clear();
    mainDynView = activeDynView = nullptr;
    // The model may have been given another view since; that link must stay, so it is cleared only
    // if it still points here.
    if (model_ && model_->GetAttachedView() == this) model_->SetAttachedView(nullptr);
    RemovePort(&viewPort_);
}

// The link goes both ways: GetGLView finds this object through the model. The model is not owned
// and may be null, which most methods below test for.
void GLModelView::SetModel(PartModel* model) {
    model_ = model;
    if (model_) model_->SetAttachedView(this);
}

void GLModelView::SetViewSize(int width, int height) {
    viewWindow_.Resize(std::max(width, 1), std::max(height, 1));
    viewRect = {0, 0, height, width};
    clientRect = viewRect;
    SetViewLayout(viewRect);
}

void GLModelView::CreateGLWindow() {
    const PortRect r = GetViewRect();
    glWindow_.Create(r.Width(), r.Height());
    glWindow_.MoveWindow(r);
    // From here on OnDraw redraws the model instead of painting the loading screen.
    glWindowCreated_ = true;
}

// Swaps crossed edges so that callers get a width and height that are not negative.
PortRect GLModelView::GetViewRect() const {
    PortRect r = viewRect;
    if (r.right < r.left) std::swap(r.right, r.left);
    if (r.bottom < r.top) std::swap(r.bottom, r.top);
    return r;
}

void GLModelView::SetViewLayout(const PortRect& rect) {
    viewport1 = viewport2 = rect;
    const std::uint8_t mode = model_ ? model_->GetDisplaySettings().showStereoView : 0;
    if (mode == 1 || mode == 2) {
        const double g = model_->GetDisplaySettings().stereoSeparation / 100.0;
        // The gap d is g times the width of one image: two images and the gap fill the rect, so an
        // image is width / (g + 2). For a rect from 0 to 500 and a separation of 50, g is 0.5 and
        // d is 100; the images cover 0 to 200 and 300 to 500.
        const auto d = static_cast<std::int32_t>(std::trunc(g * (rect.right - rect.left) / (g + 2)));
        viewport1.right = (rect.left + rect.right - d) / 2;
        viewport2.left = (rect.left + rect.right + d) / 2;
    }
}

PortRect GLModelView::GetViewport(bool second) {
    // Lays the viewports out afresh from the window, which also undoes a layout made for another
    // rect.
    SetViewLayout(GetViewRect());
    return second ? viewport2 : viewport1;
}

// Uses the main view's transform. ProjectAtoms repeats these steps with the transform of the view
// that owns the atom, so change both together.
Point3D GLModelView::ModelToViewPoint(const Point3D& point) {
    ModelDynView* main = GetMainDynView();
    const Point3D p = point - center;
    const Point3D r = main ? main->GetTransform().TransformPoint(p) : p;
    return r - translation;
}

double GLModelView::GetEyeDistance() const {
    DrawingPort* port = glWindow_.GetPort();
    if (!port || !port->HasLiveDrawingContext()) return 0.0;
    return port->GetDrawingContext()->GetEyePoint().z;
}

// Depends on the viewports of the latest layout. Screen y grows downwards, hence the minus: with a
// viewport 400 wide and 300 high at the origin, zoom 20.7 and no perspective, the point (1.5, 1)
// lands on (230, 130).
compat::gdi::Point GLModelView::ViewToScreen(const Point3D& point, bool second) const {
    const PortRect& vp = second ? viewport2 : viewport1;
    double x = point.x, y = point.y;
    if (model_ && model_->GetDisplaySettings().perspective) {
        const double D = GetEyeDistance();
        // Nearer points spread out from the middle: with the eye at 10, a point at depth 5 has x
        // and y doubled. A point level with the eye would divide by zero and is left unscaled.
        if (D - point.z != 0) {
            x *= D / (D - point.z);
            y *= D / (D - point.z);
        }
    }
    const double zi = TruncZoom(zoom);
    const std::int32_t cx = (vp.left + vp.right) / 2, cy = (vp.top + vp.bottom) / 2;
    return {cx + static_cast<std::int32_t>(std::trunc(x * zi)),
            cy - static_cast<std::int32_t>(std::trunc(y * zi))};
}

compat::gdi::Point GLModelView::ModelToScreen(const Point3D& point, bool second) {
    return ViewToScreen(ModelToViewPoint(point), second);
}

Point3D GLModelView::GetFocusCentre() {
    ModelDynView* main = GetMainDynView();
    // Subtracting the image of the origin removes the transform's own shift, so the view offset is
    // turned back into model axes as a direction.
    const Point3D o = main ? main->GetTransform().Inverse().TransformPoint(translation) -
                                 main->GetTransform().Inverse().TransformPoint(Point3D())
                           : translation;
    return o + center;
}

// A value of 0 or less means not measured yet. The result is kept until UpdateFocus or
// FitAtomsToWindow replaces it.
double GLModelView::GetFocusRadius() {
    if (focusRadius <= 0 && model_) {
        IsAtomInViewFocusF inFocus(this);
        focusRadius = model_->GetEnclosingRadius(center, &inFocus);
    }
    return focusRadius;
}

// Sets sceneRadius, the drawing depth, and not focusRadius. A negative radius asks for a
// measurement over the visible atoms, which also moves focusPoint. The minimum of 1 keeps the
// depth above zero for a single atom.
void GLModelView::SetFocusRadius(double radius) {
    if (!model_) return;
    if (radius < 0) {
        model_->GetCentroid(focusPoint, nullptr);
        IsAtomVisibleF visible(model_);
        radius = model_->GetEnclosingRadius(focusPoint, &visible);
    }
    sceneRadius = std::max(radius, 1.0);
}

void GLModelView::CenterOnVisibleFocus() {
    if (!model_) return;
    // Recorded before the centre and offset change, so that the undo step can hold the old
    // position.
    model_->RecordUndo(std::make_unique<UndoViewPosition>(model_));
    VisibleInViewFocusF both(*this, model_);
    model_->GetCentroid(center, &both);
    translation = Point3D();
    projectionDirty = true;
}

void GLModelView::UpdateFocus() {
    if (!model_) return;
    model_->RecordUndo(std::make_unique<UndoViewPosition>(model_));
    VisibleInViewFocusF both(*this, model_);
    Point3D newCentre;
    model_->GetCentroid(newCentre, &both);
    // Keep the picture in place: the view offset takes up the move of the centre.
    ModelDynView* main = GetMainDynView();
    // A point's offset from the new centre is its old offset plus this shift, so the translation
    // must grow by the turned shift. Unturned, moving the centre from 0 to 1 on x makes the
    // translation -1; an atom at 3 gives 2 - (-1), still 3.
    const Point3D shift = center - newCentre;
    const Point3D turned =
        main ? main->GetTransform().TransformPoint(shift) - main->GetTransform().TransformPoint(Point3D())
             : shift;
    translation = translation + turned;
    center = newCentre;
    // The old radius was measured from the former centre, so it has to be taken again.
    focusRadius = model_->GetEnclosingRadius(center, &both);
}

// Made on first use, with the model's atoms linked to it; without a model the result is null.
// Const methods read mainDynView directly, as they cannot create it.
ModelDynView* GLModelView::GetMainDynView() {
    if (!mainDynView && model_) {
        ModelDyn3DObjView* v = CreateDynView();
        dynViews.push_back(v);
        mainDynView = v;
        for (Atom* atom : model_->GetAtoms())
            if (atom) atom->SetViewLink(static_cast<ModelDynView*>(v));
    }
    return mainDynView;
}

// The caller must put the result into dynViews, whose entries the destructor deletes.
ModelDyn3DObjView* GLModelView::CreateDynView() {
    auto* v = new ModelDyn3DObjView(model_);
    v->SetView(this);
    return v;
}

ModelDyn3DObjView* GLModelView::GetDyn3DObjView() {
    return dynamic_cast<ModelDyn3DObjView*>(GetMainDynView());
}

// Moves part of a view's atoms into a new active view that can be turned by itself. A bond and an
// atom select one side of the bond, and a true answer from MarkBondSide refuses the split.
// Otherwise the selected atoms and what is connected to them move, or the whole view when nothing
// is selected.
ModelDynView* GLModelView::SplitDynView(ModelDynView* view, Bond* bond, Atom* atom) {
    if (!view || !model_) return nullptr;
    if (bond && atom) {
        if (view->MarkBondSide(bond, atom)) return nullptr;
    } else {
        bool any = false;
        for (Atom* a : model_->GetAtoms())
            if (a && model_->IsAtomSelected(a, true)) {
                any = true;
                // Atoms already marked through a connected neighbour are skipped, so a fragment is
                // not walked again for its other selected atoms.
                if (!a->spareMark) view->MarkConnected(a);
            }
        if (!any) view->SetAtomMarks(true);
    }
    ModelDyn3DObjView* split = CreateDynView();
    dynViews.push_back(split);
    activeDynView = split;
    // The copy comes before the atoms are taken over. Both views then hold changed atom sets, so
    // both are invalidated.
    split->CopyFrom(*view);
    split->TakeAtoms(true, false, view);
    split->Invalidate();
    view->Invalidate();
    return split;
}

void GLModelView::MergeMovingDynView() {
    if (!activeDynView) return;
    // The main view takes over the transform while the active view still exists; it is deleted
    // below.
    if (ModelDynView* main = GetMainDynView(); main && main != activeDynView)
        main->ApplyTransformOf(*activeDynView, true);
    // Fills the gap with the last entry, so the order of dynViews is not kept.
    auto it = std::find(dynViews.begin(), dynViews.end(), activeDynView);
    if (it != dynViews.end()) {
        *it = dynViews.back();
        dynViews.pop_back();
    }
    delete activeDynView;
    activeDynView = nullptr;
    InvalidateDynViews();
}

// Applies the same matrix to the split-off parts as to the main view, so they move together.
void GLModelView::ApplyToAllDynViews(const hv::MatrixTemplate3D<double>& matrix) {
    for (ModelDynView* v : dynViews)
        v->MultiplyTransform(matrix);
}

void GLModelView::InvalidateDynViews() {
    dynViewsDirty = true;
    for (ModelDynView* v : dynViews)
        v->Invalidate();
}

void GLModelView::InvalidateScaledDynViews() {
    // During wireframe rotation the drawn views are kept, so dragging does not rebuild them.
    if (GetPreferenceSettings()->guiRotateInWireFrame && tracking) return;
    if (!model_) return;
    auto scaleDependent = [](std::int32_t mode) { return mode >= 1 && mode <= 4; };
    const ModelDisplayProperties* root = model_->GetDisplayProperties();
    const ModelDisplaySettings& s = model_->GetDisplaySettings();
    if ((root && scaleDependent(static_cast<std::uint8_t>(root->displayMode))) ||
        scaleDependent(s.solventModelType) || scaleDependent(s.ligandsModelType))
        InvalidateDynViews();
}

double GLModelView::GetScale(VrtPort* port) const {
    (void)port;
    return zoom;
}

double GLModelView::GetDeviceScale(const compat::gdi::DeviceContext* dc) const {
    if (!dc) return 1.0;
    // The ratio of dots per inch to those of the screen: a device at 600 against 96 gives 6.25.
    return static_cast<double>(dc->LogPixelsX()) / viewWindow_.dc.LogPixelsX();
}

void GLModelView::PrepareContext(OGLContext& context, const DrawingPort* drawing) {
    // A drawing port without a font falls back to that of the OpenGL window. The model must not be
    // null here; RenderFrame has checked it.
    const DrawingPort* port = drawing && drawing->GetFont() ? drawing : glWindow_.GetPort();
    context.MakeCurrent(port ? port->GetFont() : nullptr);
    context.BeginFrameState();
    GL().RenderMode(GL_RENDER);
    ModelDynView* main = GetMainDynView();
    const Point3D image = main ? main->GetTransform().TransformPoint(focusPoint) : focusPoint;
    // The depth must reach the focus point after turning as well. If (3, 0, 0) is turned to (-3,
    // 0, 0), the distance is 6, and a scene radius of 10 makes the depth 16.
    context.SetSceneDepth(std::sqrt(focusPoint.SquaredDistanceTo(image)) + sceneRadius);
    const ModelDisplaySettings& s = model_->GetDisplaySettings();
    if (s.depthFading)
        context.EnableFog();
    else
        context.DisableFog();
    context.SetPerspective(s.perspective != 0);
    context.SetFieldOfView(s.fieldOfView);
    // Red and blue stereo is drawn on black whatever the background colour: a coloured background would take
    // the contrast out of the eye whose channel it fills.
    const std::uint32_t background = s.showStereoView == 3 ? 0 : s.backgroundColor;
    const std::uint8_t bg[3] = {static_cast<std::uint8_t>(background & 0xFF),
                                static_cast<std::uint8_t>((background >> 8) & 0xFF),
                                static_cast<std::uint8_t>((background >> 16) & 0xFF)};
    context.SetBackgroundColor(bg);
    context.Clear(true);
    context.WriteGLInfo();
}

void GLModelView::DrawDynViews(DrawingContext* context, std::int32_t) {
    for (ModelDynView* v : dynViews)
        v->Draw(context, v == activeDynView);
}

void GLModelView::RenderFrame(DrawingPort* port, const PortRect* rect, const Point3D* offset) {
    // A new frame paints over the rotation zone, so ShowRotationZone has to know that it is gone.
    rotationZoneShown = false;
    if (!model_) return;
    if (!port) {
        if (!glWindow_.HasWindow()) CreateGLWindow();
        port = glWindow_.GetPort();
        const PortRect view = GetViewRect();
        const PortRect client = glWindow_.GetClientRect();
        if (client.Width() != view.Width() || client.Height() != view.Height()) glWindow_.MoveWindow(view);
    }
    if (!port) return;
    PortSwitcher switcher(port);
    // Display lists belong to the context they were compiled in, so another port needs them built
    // again.
    if (port != lastPort) {
        InvalidateDynViews();
        lastPort = port;
    }
    projectionDirty = true;
    if (sceneRadius <= 0) SetFocusRadius(-1.0);
    if (rect)
        SetViewLayout(*rect);
    else
        SetViewLayout(GetViewRect());
    PortRect vp = viewport1;
    // The OpenGL window has its own origin, so its viewport starts at 0, 0 whatever the place of
    // the view. A caller's rect keeps its coordinates.
    if (!rect) vp = {0, 0, viewport1.bottom - viewport1.top, viewport1.right - viewport1.left};
    OGLContext* context = port->GetDrawingContext();
    if (!context) return;
    GetMainDynView();
    PrepareContext(*context, port);
    context->DrawBackground(rect ? *rect : GetViewRect(), model_->GetDisplaySettings());
    if (offset) {
        hv::MatrixTemplate3D<double> t;
        // Elements 12 to 14 hold the translation, as in OpenGL's column order.
        t[12] = offset->x;
        t[13] = offset->y;
        t[14] = offset->z;
        context->MultMatrix(t);
    }
    const ModelDisplaySettings& s = model_->GetDisplaySettings();
    const std::uint8_t m = s.showStereoView;
    const bool hardware = context->IsHardwareStereo();
    const bool stereo = m != 0 || hardware;
    bool anaglyph = m == 3, sideBySide = m == 1 || m == 2;
    // Hardware stereo has a buffer for each eye, so the methods that share one buffer are switched
    // off.
    if (hardware) anaglyph = sideBySide = false;
    double e = s.stereoOffset / 2000.0;
    // Exchanges the eyes: with a stereoOffset of 100, mode 1 draws its first image at -0.05 and
    // its second at 0.05, and mode 2 the other way round.
    if (m == 2) e = -e;
    GLApi& gl = GL();
    context->SetProjection(static_cast<float>(zoom), stereo ? -e : 0.0, vp);
    if (anaglyph) gl.ColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (hardware) gl.DrawBuffer(GL_BACK_LEFT);
    DrawDynViews(context, 0);
    if (stereo) {
        if (sideBySide) {
            // The distance is added to vp, not taken from viewport2, because vp may have been
            // moved to the window's origin.
            const std::int32_t shift = viewport2.left - viewport1.left;
            vp.left += shift;
            vp.right += shift;
        }
        context->SetProjection(static_cast<float>(zoom), e, vp);
        if (anaglyph) {
            // The mask goes before the clear because a colour clear obeys it: red keeps the first
            // image while blue is wiped. Depth is cleared too, or the first image would hide parts
            // of the second.
            gl.ColorMask(GL_FALSE, GL_FALSE, GL_TRUE, GL_TRUE);
            gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        if (hardware) {
            // Both eyes share the depth buffer, so it is emptied between the images.
            gl.Clear(GL_DEPTH_BUFFER_BIT);
            gl.DrawBuffer(GL_BACK_RIGHT);
        }
        DrawDynViews(context, 1);
    }
    // Restored before the frame ends, since the mask would also limit the next frame's clear.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    context->Swap();
    // GL_BACK stands for both back buffers, so later clears reach the two eyes again.
    if (hardware) gl.DrawBuffer(GL_BACK);
    if (rect) SetViewLayout(*rect);
    // While tracking, the projection stays dirty and hit tests see the older positions; the first
    // frame afterwards brings them up to date.
    if (!tracking) {
        ProjectAtoms();
        DrawDebugScreenCoordinates(false);
    }
    if (rect)
        GetViewport(false);
    else
        DrawFocusRect();
}

void GLModelView::RebuildAndRender() {
    PortSwitcher switcher(&viewPort_);
    InvalidateDynViews();
    RenderFrame(nullptr, nullptr, nullptr);
}

void GLModelView::DrawFocusRect() {
    if (animatedRotationRunning || !hasKeyboardFocus) return;
    compat::gdi::DeviceContext& dc = viewWindow_.dc;
    const PortRect r = GetViewRect();
    const compat::gdi::Pen saved = dc.SelectPen({compat::gdi::PenStyle::Dot, 1, 0});
    // The null brush leaves the inside unfilled, so just the dotted frame is drawn over the
    // picture.
    const compat::gdi::Brush brush = dc.SelectBrush({compat::gdi::BrushStyle::Null, 0, 0});
    dc.Rectangle({r.left, r.top, r.right, r.bottom});
    dc.SelectPen(saved);
    dc.SelectBrush(brush);
}

void GLModelView::ShowRotationZone(bool show) {
    DrawingPort* port = glWindow_.GetPort();
    if (port && port->HasLiveDrawingContext()) {
        if (!GetPreferenceSettings()->guiShowRotationZone || !hasKeyboardFocus || animatedRotationRunning)
            show = false;
        if (show != rotationZoneShown) {
            rotationZoneShown = show;
            // The zone is painted over the finished picture, so hiding it takes a whole new frame,
            // while showing it needs just the extra drawing.
            if (!show) {
                RenderFrame(nullptr, nullptr, nullptr);
                return;
            }
            PortSwitcher switcher(port);
            OGLContext* context = port->GetDrawingContext();
            context->MakeCurrent(port->GetFont());
            context->DrawRotationZone(GetViewRect());
            context->Swap();
            DrawFocusRect();
        }
        return;
    }
    RenderFrame(nullptr, nullptr, nullptr);
}

void GLModelView::OnDraw(compat::gdi::DeviceContext& dc) {
    if (glWindowCreated_) {
        Redraw();
        return;
    }
    const PortRect r = GetViewRect();
    // The low byte is red, so 0xff8000 has red 0, green 128 and blue 255: black at the top runs to
    // blue at the bottom.
    FillGradientRect(dc, r.left, r.top, r.right, r.bottom, 0x000000, 0xff8000, true);
    const compat::gdi::BackgroundMode mode = dc.SetBkMode(compat::gdi::BackgroundMode::Transparent);
    const unsigned align = dc.SetTextAlign(compat::gdi::kAlignCenter);
    const compat::gdi::Color colour = dc.SetTextColor(0xffffff);
    dc.TextOut({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, u"Loading ...");
    dc.SetTextColor(colour);
    dc.SetTextAlign(align);
    dc.SetBkMode(mode);
}

void GLModelView::RebuildPickList(std::vector<Atom*>& list) {
    list.clear();
    if (!model_) return;
    for (Atom* atom : model_->GetAtoms())
        if (atom && (model_->IsAtomVisible(atom) || model_->IsAtomSelected(atom, true))) list.push_back(atom);
    // A greater depth is nearer to the eye, so front atoms come first and win a hit. Atoms without
    // a screen record count as depth 0, and equal depths keep the model's order.
    std::stable_sort(list.begin(), list.end(), [this](const Atom* a, const Atom* b) {
        auto ia = atomScreen.find(a), ib = atomScreen.find(b);
        const double da = ia == atomScreen.end() ? 0 : ia->second.depth;
        const double db = ib == atomScreen.end() ? 0 : ib->second.depth;
        return da > db;
    });
}

void GLModelView::ProjectAtoms() {
    if (!projectionDirty || !model_) return;
    projectionDirty = false;
    const double D = GetEyeDistance();
    const bool perspective = model_->GetDisplaySettings().perspective != 0;
    // Goes view by view because a split-off part has its own transform; Owns picks out the atoms
    // that belong to it.
    for (ModelDynView* v : dynViews) {
        for (Atom* atom : model_->GetAtoms()) {
            if (!atom || !v->Owns(atom)) continue;
            if (!model_->IsAtomVisible(atom) && !model_->IsAtomSelected(atom, true)) continue;
            Point3D p = atom->GetXYZ() - center;
            p = v->GetTransform().TransformPoint(p) - translation;
            AtomScreenRecord& rec = atomScreen[atom];
            rec.depth = p.z;
            // Both images are projected, so that picking in the second one uses this frame's points too.
            for (int image = 0; image < 2; ++image) {
                const compat::gdi::Point s = ViewToScreen(p, image == 1);
                rec.x[image] = s.x;
                rec.y[image] = s.y;
            }
            const ModelDisplayProperties* record = RecordOf(*atom);
            double r = 0;
            if (record) {
                r = model_->GetAtomDisplayRadius(atom, *record);
                const std::uint8_t mode = static_cast<std::uint8_t>(record->displayMode);
                // In these modes an atom without a size gets a small radius, so that it can still
                // be picked.
                if (r == 0 && (mode == 0 || mode == 4)) r = 0.25;
            }
            if (perspective && D - rec.depth != 0) r *= D / (D - rec.depth);
            // A radius of 0.25 at zoom 40 gives 10 pixels. With the eye at 50 and depth 10 it
            // first grows by 50/40, giving 12.5, cut to 12. A zero product becomes 0.1 and is cut
            // to 0, which FindObjectAt skips.
            const double product = r * zoom;
            rec.radius = static_cast<std::int32_t>(std::trunc(product == 0 ? 0.1 : product));
        }
    }
    RebuildPickList(pickList1);
    RebuildPickList(pickList2);
}

const ModelView::AtomScreenRecord* GLModelView::GetAtomScreen(const Atom& atom) const {
    auto it = atomScreen.find(&atom);
    return it == atomScreen.end() ? nullptr : &it->second;
}

void GLModelView::DrawDebugScreenCoordinates(bool secondImage) {
    if (!GetGlobalDisplaySwitches().debugScreenCoordinates || !model_) return;
    DrawingPort* port = GetCurrentDrawingPort();
    compat::gdi::DeviceContext* dc = port ? port->GetContext() : nullptr;
    if (!dc) return;
    const int image = secondImage ? 1 : 0;
    // Screen records include the viewport's position in the view, while the drawing here starts
    // from its corner.
    const int dx = -viewport1.left, dy = -viewport1.top;
    const compat::gdi::Brush brush = dc->SelectBrush({compat::gdi::BrushStyle::Null, 0, 0});
    for (Atom* atom : model_->GetAtoms()) {
        if (!atom || !model_->IsAtomVisible(atom)) continue;
        const AtomScreenRecord* s = GetAtomScreen(*atom);
        if (!s) continue;
        const int x = s->x[image] + dx, y = s->y[image] + dy, r = s->radius;
        dc->Ellipse({x - r, y - r, x + r, y + r});
    }
    for (Bond* bond : model_->GetBonds()) {
        if (!bond || !model_->IsAtomVisible(bond->GetAtom1()) || !model_->IsAtomVisible(bond->GetAtom2()))
            continue;
        const AtomScreenRecord* a = GetAtomScreen(*bond->GetAtom1());
        const AtomScreenRecord* b = GetAtomScreen(*bond->GetAtom2());
        if (!a || !b) continue;
        dc->MoveTo({a->x[image] + dx, a->y[image] + dy});
        dc->LineTo({b->x[image] + dx, b->y[image] + dy});
    }
    dc->SelectBrush(brush);
}

// Right and bottom edges lie outside. Without side-by-side stereo the two viewports are equal, so
// the answer is 1 or 0 and -1 does not occur.
std::int32_t GLModelView::WhichViewport(compat::gdi::Point p) const {
    auto inside = [&](const PortRect& r) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    };
    if (inside(viewport1)) return 1;
    if (inside(viewport2)) return -1;
    return 0;
}

ModelObject* GLModelView::HitTest(compat::gdi::Point point, bool flag) {
    const std::int32_t which = WhichViewport(point);
    if (which == 0) return nullptr;
    return FindObjectAt(point, flag, which == 1 ? 0 : 1);
}

ModelObject* GLModelView::FindObjectAt(compat::gdi::Point point, bool, std::int32_t image) {
    if (!model_) return nullptr;
    const ModelDisplaySettings& s = model_->GetDisplaySettings();
    // The default half width of a bond in pixels: a widthMultiple of 100 at zoom 50 gives 12.5,
    // cut to 12.
    const auto w = static_cast<std::int32_t>(std::trunc(s.widthMultiple * 0.0025 * zoom));
    std::vector<Atom*>& list = image == 1 ? pickList2 : pickList1;
    std::int64_t real = 0;
    for (const Atom* a : model_->GetAtoms())
        if (a && a->IsRealAtom()) ++real;
    // A length that differs from the number of real atoms has the list built again. Atoms hidden
    // since are skipped by the test inside the loop.
    if (static_cast<std::int64_t>(list.size()) != real) RebuildPickList(list);
    const double D = GetEyeDistance();
    for (Atom* atom : list) {
        if (!model_->IsAtomVisible(atom) && !model_->IsAtomSelected(atom, true)) continue;
        const AtomScreenRecord* P = GetAtomScreen(*atom);
        if (!P || P->radius == 0) continue;
        const compat::gdi::Point pp{P->x[image], P->y[image]};
        const double dx = point.x - pp.x, dy = point.y - pp.y;
        // The atom's disc is tested before its bonds, and both before atoms further back, so the
        // front object is returned.
        if (std::sqrt(dx * dx + dy * dy) < P->radius) return atom;
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            Bond* bond = atom->GetBond(i);
            Atom* other = bond ? bond->GetOtherAtom(atom) : nullptr;
            if (!other || !model_->IsAtomVisible(other)) continue;
            const AtomScreenRecord* Q = GetAtomScreen(*other);
            if (!Q) continue;
            const ModelDisplayProperties* record = bond->GetDisplayProperties().GetOverride();
            double half = (record && record->bondSizeApplied)
                              ? static_cast<std::int16_t>(record->bondSize) * 0.0025 * zoom
                              : w;
            if (s.perspective) {
                // The bond is scaled at the mean depth of its ends: with the eye at 50 and depths
                // 5 and 15, a half width of 8 becomes 8 * 50 / 40, which is 10.
                const double denominator = D - (P->depth + Q->depth) / 2;
                if (denominator != 0) half *= D / denominator;
            }
            if (PointNearBond(point, pp, {Q->x[image], Q->y[image]}, P->radius, Q->radius,
                              static_cast<std::int32_t>(std::trunc(half))))
                return bond;
        }
    }
    return nullptr;
}

// Tests the square around the atom, so a rect may touch a corner the disc does not reach. Without
// a record, or with radius 0, the square is empty and the answer is false.
bool GLModelView::AtomTouchesRect(const Atom& atom, const PortRect& rect) const {
    const PortRect square = GetAtomScreenRect(atom, false);
    const PortRect cut = PortRect::Intersect(square, rect);
    return cut.Width() > 0 && cut.Height() > 0;
}

PortRect GLModelView::GetAtomScreenRect(const Atom& atom, bool secondImage) const {
    const AtomScreenRecord* s = GetAtomScreen(atom);
    if (!s) return {};
    const int i = secondImage ? 1 : 0;
    return {s->y[i] - s->radius, s->x[i] - s->radius, s->y[i] + s->radius, s->x[i] + s->radius};
}

PortRect GLModelView::GetBondScreenRect(const Bond& bond, bool secondImage) const {
    const AtomScreenRecord* a = GetAtomScreen(*bond.GetAtom1());
    const AtomScreenRecord* b = GetAtomScreen(*bond.GetAtom2());
    if (!a || !b) return {};
    const int i = secondImage ? 1 : 0;
    // The box spans the two atom centres and leaves out their radii. Both ends of the bond must
    // exist.
    return PortRect::FromPoints(a->x[i], a->y[i], b->x[i], b->y[i]);
}

bool GLModelView::FitAtomsToWindow(const FilterTemplate<Atom>& predicate, bool, bool recordUndo) {
    // The model's enclosing radius always takes the attached point sets into account.
    if (!model_) return false;
    PortSwitcher switcher(&viewPort_);
    SetFocusRadius(-1.0);
    // Measured about the point now in the middle of the picture, since the zoom changes without
    // moving the centre.
    const Point3D c = GetFocusCentre();
    double R = model_->GetEnclosingRadius(c, &predicate);
    if (recordUndo) {
        // The undo step is taken before focusRadius is overwritten.
        model_->RecordUndo(std::make_unique<UndoSetFocusRadius>(model_));
        focusRadius = R;
    }
    const PortRect vp = GetViewport(false);
    // The circle of radius R must fit the shorter side: a viewport of 400 by 300 and R 5 give 300
    // / 10, a zoom of 30. For R 0 the division gives infinity, which the cap below turns into
    // 1000.
    double z = std::min(vp.Width(), vp.Height()) / (2 * R);
    // A first viewport without width or height leaves the zoom as it is (at 60 when there is none yet).
    if (z == 0) {
        if (zoom != 0) return false;
        z = 60;
    }
    if (z > 1000) z = 1000;
    if (z == zoom) return false;
    SetZoom(z, true);
    return true;
}

bool GLModelView::FitToWindowChanged() {
    if (!model_) return false;
    VisibleInViewFocusF both(*this, model_);
    return FitAtomsToWindow(both, IsFocusAll(), true);
}

// ---- Zoom ----

ErrCode GLModelView::SetZoom(double newZoom, bool reportLarge) {
    if (newZoom == zoom) return 0;
    if (!model_) return ModelView::SetZoom(newZoom, reportLarge);
    // A refusal of the command leaves the zoom untouched and returns its error with a readable
    // text.
    if (const ErrCode e = model_->CheckCommand(1)) {
        const std::u16string text = StringOf(7542) + GetErrorMessage(e);
        return SetErrorTextW(e, text);
    }
    ErrCode result = 0;
    double value = newZoom;
    const std::u16string name = model_->GetDisplayName();
    // A value out of range still takes effect after clamping: 0.7 sets a zoom of 1 and returns the
    // error. Above 1000 this happens only with reportLarge; otherwise the large value is used as
    // it is.
    if (std::trunc(value) < 1) {
        result = SetErrorTextW(ErrCustomMessage(), StringOf(7517) + name + StringOf(7518));
        value = 1;
    } else if (value > 1000 && reportLarge) {
        result = SetErrorTextW(ErrCustomMessage(), StringOf(7517) + name + StringOf(7543));
        value = 1000;
    }
    if (value == zoom) return result;
    // Scale-dependent drawings are kept for small changes. With builtZoom 100, a current zoom of
    // 131 differs by more than 30 and has them built again.
    if (builtZoom <= 0 || std::fabs(zoom - builtZoom) > 0.3 * builtZoom) InvalidateScaledDynViews();
    // The undo step must be made while zoom still holds the old value.
    if (model_->IsRecordingUndo()) model_->RecordUndo(std::make_unique<UndoZoom>(model_));
    zoom = value;
    model_->RefreshAttachedView();
    projectionDirty = true;
    return result;
}

hv::MatrixTemplate3D<double> GLModelView::GetViewRotation() const {
    hv::MatrixTemplate3D<double> rotation;
    if (!mainDynView) return rotation;
    rotation = mainDynView->transform;
    // Clearing the translation leaves just the turning part. Without a main view the matrix stays
    // as constructed.
    rotation[12] = rotation[13] = rotation[14] = 0.0;
    return rotation;
}
