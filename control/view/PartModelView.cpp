#include "control/view/PartModelView.h"
#include "control/view/ViewTrackers.h"

#include <algorithm>
#include <cmath>

#include "compat/resources/Resources.h"
#include "compat/ui/Backend.h"
#include "compat/ui/Input.h"
#include "compat/ui/Timers.h"
#include "compat/ui/Windows.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/module/OrpluginApp.h"
#include "control/ui/FullScreen.h"
#include "control/ui/SettingsDialog.h"
#include "fileio/ModelCompound.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelSelectionState.h"
#include "model/undo/UndoViewActions.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/PreferenceSettings.h"
#include "platform/StorageRecord.h"
#include "render/DrawingPort.h"
#include "render/ModelDynView.h"
#include "render/PortFonts.h"
#include "render/ViewTransforms.h"
#include "render/export/OffscreenPicture.h"
#include "surfaces/IVeranthSurface.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr std::int32_t kLargestLayout = 32762;

// The transform's rotation alone: the translation column cleared.
hv::MatrixTemplate3D<double> WithoutTranslation(hv::MatrixTemplate3D<double> m) {
    m[12] = m[13] = m[14] = 0;
    return m;
}

} // namespace

std::unique_ptr<HVWView> MakePartModelView() {
    return std::make_unique<PartModelView>();
}

PartModelView::PartModelView() : alive_(std::make_shared<PartModelView*>(this)) {
    // The zoom is set on the first GL window, by the model's stored view or by fitting the model.
    zoom = 0;
}

PartModelView::~PartModelView() {
    *alive_ = nullptr;
    RevokeDropTarget();
}

// --- the GL child window -------------------------------------------------------------------------------

ErrCode PartModelView::CreateGLWindow() {
    PartModel* model = GetModel();
    // A model that shows a surface (read from its file) makes that surface the current one.
    currentSurface_ = model ? GetShownSurfaceCommand(*model) : 0;
    RegisterDropTarget();
    const PortRect client = GetClientRect();
    SetViewSize(std::max(client.Width(), 1), std::max(client.Height(), 1));
    GLWindow& gl = GetGLWindow();
    bool keep = false;
    if (gl.HasWindow()) {
        const CVeranthCtrl* control = FindControl(*this);
        keep = control && !control->autoRedraw;
        if (!keep) gl.Destroy();
    }
    if (!keep) {
        GLModelView::CreateGLWindow();
        // The drawing context itself is made by the first frame, so that a view that is never drawn (a page
        // saved) opens no GL library.
        if (!gl.GetPort() || !gl.GetPort()->CanMakeDrawingContext()) {
            // One more try without hardware acceleration, for the rest of the process; the frame code meets
            // a context that still is missing in its own make-current step.
            GetPreferenceSettings()->hardwareAcceleration = false;
            gl.Destroy();
            GLModelView::CreateGLWindow();
            if (gl.GetPort()) gl.GetPort()->CanMakeDrawingContext();
        }
    }
    if (model) {
        const ModelDisplaySettings& s = model->GetDisplaySettings();
        SetLabelFont(s.labelFont, s.labelFontSize);
    }
    if (const ErrCode err = HVWView::CreateGLWindow()) return err;
    SetTool(3);
    // A view stored with the model (by an XML model document) gives the zoom, the window it was saved in,
    // the focus centre and offset, the atoms outside the focus and, below, the rotation; without one the view
    // turns about the centroid of all atoms and the zoom comes from fitting.
    const StoredView* stored = model ? dynamic_cast<const StoredView*>(model->GetViewDataRecord()) : nullptr;
    if (stored) {
        if (stored->scale > 0) SetZoom(std::min(stored->scale, 1000.0), false);
        if (stored->firstSize > 0 && stored->secondSize > 0)
            referenceRect_ = PortRect{0, 0, static_cast<std::int32_t>(std::min(stored->firstSize, 32767.0)),
                                      static_cast<std::int32_t>(std::min(stored->secondSize, 32767.0))};
        center = stored->hasCentre ? stored->centre : Point3D();
        translation = stored->hasCentre ? stored->offset : Point3D();
        focusAtoms = stored->outOfFocus;
    } else {
        if (model) model->GetCentroid(center, nullptr);
        translation = Point3D();
    }
    UpdateLayout(true);
    if (model) model->GetUndoSystem().DiscardHistory(); // stored steps may point at the views that go
    DeleteDynViews();
    if (ModelDynView* main = GetMainDynView()) {
        main->SetView(this);
        if (stored) main->SetTransform(stored->rotation);
        main->Invalidate();
    }
    SetFocusRadiusValue(0);
    sceneRadius = 0;
    GetViewport(false);
    if (zoom == 0 && model) {
        UpdateLayout(true);
        if (!model->GetAtoms().empty()) {
            model->UpdateAtomTypeColors(true);
            // The surfaces the file shows are made first, so that the fit takes them in as it does the atoms.
            MakeShownSurfaces();
            GLModelView::FitToWindow();
        } else {
            zoom = 72.0;
        }
    } else if (stored && model) {
        // The stored zoom needs no fitting; the atoms' colours are refreshed as a fitted view's are.
        model->UpdateAtomTypeColors(true);
    }
    if (model) {
        if (ModelGroupHierarchy* hierarchy = model->GetGroupHierarchy()) {
            hierarchy->UpdateFragments();
            hierarchy->UpdateBondParents();
        }
        RefreshModelState(*model);
    }
    return 0;
}

ErrCode PartModelView::SetLabelFont(std::int16_t fontNumber, std::int16_t size) {
    DrawingPort* port = GetGLPort();
    if (!port) return 0;
    std::unique_ptr<FontRecord> font;
    if (const ErrCode err = CreateFontRecord(font, fontNumber, size, 0)) return err;
    port->SetFont(std::move(font));
    return 0;
}

void PartModelView::DisplaySettingsRestored() {
    if (PartModel* model = GetModel())
        SetLabelFont(model->GetDisplaySettings().labelFont, model->GetDisplaySettings().labelFontSize);
}

namespace {

bool Shown(compat::ui::WindowHandle window) {
    const compat::ui::WindowTree& tree = compat::ui::Windows();
    for (const compat::ui::WindowState* state = tree.Find(window); state; state = tree.Find(state->parent))
        if (!state->visible) return false;
    return true;
}

} // namespace

void PartModelView::RenderFrame() {
    if (!IsGLWindowMade()) return;
    if (!Shown(GetWindow())) {
        // The owed frame answers the requests made until it comes.
        frameOwed_ = true;
        framePending_ = false;
        return;
    }
    frameOwed_ = false;
    HVWView::RenderFrame();
    // Rebuilding the display lists answers every request made before.
    framePending_ = false;
    ++framesPresented_;
}

void PartModelView::DrawOwedFrame() {
    if (frameOwed_) RenderFrame();
}

// --- the redraw request --------------------------------------------------------------------------------

void PartModelView::PostRedrawRequest() {
    // Requests queued behind the first find the flag cleared by its frame, and draw nothing more.
    framePending_ = true;
    std::weak_ptr<PartModelView*> alive = alive_;
    compat::ui::PostTask([alive] {
        if (const std::shared_ptr<PartModelView*> view = alive.lock(); view && *view)
            (*view)->OnRedrawRequest();
    });
}

std::intptr_t PartModelView::OnRedrawRequest() {
    if (framePending_) {
        InvalidateDynViews();
        projectionDirty = true;
        RenderFrame();
        framePending_ = false;
    }
    return 1;
}

// --- the demo's rotation -------------------------------------------------------------------------------

void PartModelView::SaveDemoStartOrientation() {
    ModelDynView* main = GetMainDynView();
    demoStart_ = main ? main->GetTransform() : hv::MatrixTemplate3D<double>();
}

void PartModelView::ApplyDemoRotation(double degrees) {
    HVWView::ApplyDemoRotation(degrees);
    ModelDynView* main = GetMainDynView();
    PartModel* model = GetModel();
    if (!main || !model) return;
    hv::MatrixTemplate3D<double> turned = demoStart_;
    turned.RotateAboutLine(demo.axisStart, demo.axisEnd, degrees / kDegreesPerRadian);
    main->SetTransform(turned);
    projectionDirty = true;
    // Only the rotation changes: the display lists are kept.
    model->Redraw(false, false, false);
}

void PartModelView::FinishDemoRotation() {
    ModelDynView* main = GetMainDynView();
    PartModel* model = GetModel();
    if (!main || !model) return;
    UndoRedoSystem& undo = model->GetUndoSystem();
    undo.BeginCommand("Rotate structure");
    const hv::MatrixTemplate3D<double> current = main->GetTransform();
    const Point3D shift(current[12], current[13], current[14]);
    // Undo returns the picture to where it stood before the demo began.
    main->SetTransform(demoStart_);
    model->RecordUndo(std::make_unique<UndoModifyDynView>(model, main));
    main->SetTransform(WithoutTranslation(current));
    if (shift.x != 0 || shift.y != 0 || shift.z != 0) {
        model->RecordUndo(std::make_unique<UndoViewPosition>(model));
        translation = translation - shift;
    }
    undo.EndCommand(false);
    projectionDirty = true;
}

// --- the container's picture ---------------------------------------------------------------------------

bool PartModelView::CopyPresentedFrame(compat::com::MemoryImage& image, const compat::ui::Rect& target) {
    const PortWindow* window = GetGLWindow().GetWindow();
    if (!IsGLWindowMade() || framesPresented_ == 0 || !window) return false;
    const compat::gdi::Bitmap& frame = window->image;
    const int fw = frame.Width(), fh = frame.Height();
    const int tw = target.Width(), th = target.Height();
    if (fw <= 0 || fh <= 0 || tw <= 0 || th <= 0) return false;
    if (image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return false;
    for (int y = std::max(target.top, 0); y < std::min(target.bottom, image.height); ++y) {
        const int sy = static_cast<int>(static_cast<std::int64_t>(y - target.top) * fh / th);
        const std::uint32_t* row = frame.Row(sy);
        std::uint32_t* out = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        for (int x = std::max(target.left, 0); x < std::min(target.right, image.width); ++x)
            out[x] = row[static_cast<std::int64_t>(x - target.left) * fw / tw] | 0xFF000000u;
    }
    return true;
}

bool PartModelView::DrawPicture(compat::com::MemoryImage& image, const compat::ui::Rect& target) {
    if (!GetModel() || target.Width() <= 0 || target.Height() <= 0 || image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return false;
    const PortRect view = GetViewRect();
    if (view.Width() <= 0 || view.Height() <= 0) return false;
    // A picture of its own, rendered at the rectangle's size whatever the screen last showed: the model keeps
    // the size it has in the view's window, scaled as the window's smaller side is, and the rotation zone
    // shows when the screen shows it.
    const double f = std::min(static_cast<double>(target.Width()) / view.Width(),
                              static_cast<double>(target.Height()) / view.Height());
    compat::gdi::Bitmap canvas(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.pixels.data() + static_cast<std::size_t>(y) * image.width, image.width,
                    canvas.Row(y));
    ModelDisplaySettings& settings = GetModel()->GetDisplaySettings();
    const std::uint8_t effects = settings.backgroundEffects;
    settings.backgroundEffects = 1;
    bool drawn;
    {
        compat::gdi::DeviceContext dc(&canvas);
        PictureRun run(*this, f, false);
        drawn = run.DrawInto(dc, {target.top, target.left, target.bottom, target.right}, true);
    }
    settings.backgroundEffects = effects;
    if (!drawn) return false;
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* row = canvas.Row(y);
        std::uint32_t* out = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x)
            out[x] = row[x] | 0xFF000000u;
    }
    return true;
}

// --- geometry ------------------------------------------------------------------------------------------

PortRect PartModelView::GetClientRect() const {
    const compat::ui::WindowState* state = compat::ui::Windows().Find(GetWindow());
    if (!state) return {};
    return {0, 0, state->rect.Height(), state->rect.Width()};
}

void PartModelView::SplitViewports(const PortRect& rect) {
    SetViewLayout(rect);
}

PortRect PartModelView::GetViewport(bool second) {
    return GLModelView::GetViewport(second);
}

void PartModelView::UpdateLayout(bool rescaleZoom) {
    const PortRect client = GetClientRect();
    if (client.Width() > kLargestLayout || client.Height() > kLargestLayout) return;
    // The screen geometry the drawing layer places popups by.
    const compat::ui::Rect desktop = compat::ui::CurrentBackend().DesktopRect();
    SetDesktopSize(desktop.Width(), desktop.Height());
    const compat::ui::WindowHandle main = GetModuleState().mainWindow;
    if (const std::optional<compat::ui::Rect> r =
            main != compat::ui::kNoWindow ? compat::ui::Windows().ScreenRect(main) : std::nullopt) {
        const PortRect window{r->top, r->left, r->bottom, r->right};
        SetMainWindowBounds(&window, &window, false);
    } else {
        SetMainWindowBounds(nullptr, nullptr, false);
    }
    {
        PortSwitcher switcher(&GetViewPort());
        SetViewSize(std::max(client.Width(), 1), std::max(client.Height(), 1));
        if (GetGLWindow().HasWindow()) GetGLWindow().MoveWindow(GetViewRect());
        projectionDirty = true;
    }
    const PortRect view = GetViewRect();
    if (referenceRect_.top == -1) referenceRect_ = view;
    if (rescaleZoom) {
        const std::int32_t d = std::min(referenceRect_.Height(), referenceRect_.Width());
        const std::int32_t e = std::min(viewport1.Height(), viewport1.Width());
        if (d > 10 && e > 10) {
            SetZoom(static_cast<double>(e) / d * zoom, true);
            referenceRect_ = view;
        }
    }
    if (IsGLWindowMade()) PostRedrawRequest();
}

double PartModelView::ZoomForRadius(double radius, const PortRect& rect) {
    if (radius == 0) return 0;
    return std::min(rect.Height(), rect.Width()) / (2 * radius);
}

ErrCode PartModelView::ZoomTo(std::int16_t value) {
    PartModel* model = GetModel();
    if (!model) return 0;
    model->GetUndoSystem().BeginCommand("Zoom");
    const ErrCode err = SetZoom(value, true);
    model->GetUndoSystem().EndCommand(false);
    if (err) return err;
    PortSwitcher switcher(&GetViewPort());
    InvalidateDynViews();
    RenderFrame();
    return 0;
}

PortRect PartModelView::GetPictureRect(std::int32_t kind) {
    PartModel* model = GetModel();
    if (!model || model->GetAtoms().empty()) return {};
    if (kind == 2) return GetViewPort().GetPortRect();
    return GetViewport(false);
}

Point3D PartModelView::ViewToModelPoint(const Point3D& point) {
    ModelDynView* main = GetMainDynView();
    const Point3D p = point + translation;
    return (main ? main->GetTransform().Inverse().TransformPoint(p) : p) + center;
}

compat::gdi::Point PartModelView::ViewToWindowPoint(const Point3D& point, bool secondImage) {
    GetViewport(secondImage);
    return ViewToScreen(point, secondImage);
}

Point3D PartModelView::WindowToViewPoint(compat::gdi::Point point, bool secondImage) {
    const PortRect vp = GetViewport(secondImage);
    const std::int32_t cx = (vp.left + vp.right) / 2, cy = (vp.top + vp.bottom) / 2;
    if (zoom == 0) return Point3D();
    return Point3D((point.x - cx) / zoom, -(point.y - cy) / zoom, 0);
}

compat::gdi::Point PartModelView::ModelToWindowPoint(const Point3D& point, bool secondImage) {
    return ViewToWindowPoint(ModelToViewPoint(point), secondImage);
}

Point3D PartModelView::WindowToModelPoint(compat::gdi::Point point, bool secondImage) {
    return ViewToModelPoint(WindowToViewPoint(point, secondImage));
}

Point3D PartModelView::GetViewOriginInModel() {
    return ViewToModelPoint(Point3D());
}

// --- the view focus ------------------------------------------------------------------------------------

bool PartModelView::IsAtomInFocus(const Atom* atom) const {
    // The set holds the atoms that are not in focus.
    return focusAtoms.empty() || !focusAtoms.count(const_cast<Atom*>(atom));
}

void PartModelView::SetFocusAtoms(const FilterTemplate<Atom>& predicate) {
    PartModel* model = GetModel();
    if (!model) return;
    model->RecordUndo(std::make_unique<UndoSetFocusAtoms>(model));
    focusAtoms.clear();
    for (Atom* atom : model->GetAtoms())
        if (atom && !predicate.Test(atom)) focusAtoms.insert(atom);
    UpdateFocus();
}

void PartModelView::ResetFocus() {
    focusAtoms.clear();
    UpdateFocus();
}

void PartModelView::ExcludeFromFocus(Atom* atom) {
    if (atom) focusAtoms.insert(atom);
}

double PartModelView::GetEnclosingRadius() {
    return GetFocusRadius();
}

void PartModelView::UpdateFocus() {
    PartModel* model = GetModel();
    if (!model) return;
    VisibleInViewFocusF both(*this, model);
    Point3D c;
    model->GetCentroid(c, &both);
    const double r = model->GetEnclosingRadius(c, &both);
    model->RecordUndo(std::make_unique<UndoSetFocusRadius>(model));
    SetEnclosingRadius(r);
    const Point3D origin = GetViewOriginInModel();
    model->RecordUndo(std::make_unique<UndoViewPosition>(model));
    center = c;
    // The offset takes up the move of the centre, so that the picture stays where it was.
    ModelDynView* main = GetMainDynView();
    translation = main ? WithoutTranslation(main->GetTransform()).TransformPoint(origin - c) : origin - c;
    projectionDirty = true;
}

void PartModelView::CenterOn(const FilterTemplate<Atom>& predicate) {
    PartModel* model = GetModel();
    if (!model) return;
    model->RecordUndo(std::make_unique<UndoViewPosition>(model));
    model->GetCentroid(center, &predicate);
    translation = Point3D();
    projectionDirty = true;
}

// --- keys and commands ---------------------------------------------------------------------------------

namespace {

struct AcceleratorEntry {
    std::uint16_t flags = 0;
    std::uint16_t key = 0;
    std::uint16_t command = 0;
};

// Accelerator table 128, read from the module's resources once for the process.
const std::vector<AcceleratorEntry>& Accelerators() {
    static const std::vector<AcceleratorEntry> table = [] {
        std::vector<AcceleratorEntry> entries;
        const compat::res::ResourceEntry* resource = compat::res::FindByTypeName("ACCELERATOR", 128);
        if (!resource || !resource->data) return entries;
        for (std::size_t at = 0; at + 8 <= resource->size; at += 8) {
            const std::uint8_t* b = resource->data + at;
            AcceleratorEntry e;
            e.flags = static_cast<std::uint16_t>(b[0] | b[1] << 8);
            e.key = static_cast<std::uint16_t>(b[2] | b[3] << 8);
            e.command = static_cast<std::uint16_t>(b[4] | b[5] << 8);
            entries.push_back(e);
            if (e.flags & 0x80) break;
        }
        return entries;
    }();
    return table;
}

} // namespace

std::uint32_t PartModelView::AcceleratorCommand(std::uint32_t virtualKey, std::uint32_t modifiers) {
    constexpr std::uint32_t kModifierBits = kShift | kCtrl | kAlt;
    for (const AcceleratorEntry& e : Accelerators())
        if (e.key == virtualKey && (e.flags & kModifierBits) == (modifiers & kModifierBits)) return e.command;
    return 0;
}

bool PartModelView::OnWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == compat::ui::WM_KEYDOWN) {
        const auto key = static_cast<std::uint32_t>(wParam);
        if (TranslateAccelerator(key, static_cast<std::uint32_t>(lParam) & (kShift | kCtrl | kAlt)))
            return true;
        OnKeyDown(key);
        return false;
    }
    if (message == compat::ui::WM_CONTEXTMENU) {
        // The point is signed: a screen left of or above the primary one has negative coordinates.
        return OnContextMenu({compat::ui::PointParamX(lParam), compat::ui::PointParamY(lParam)});
    }
    return HVWView::OnWindowMessage(message, wParam, lParam);
}

bool PartModelView::TranslateAccelerator(std::uint32_t virtualKey, std::uint32_t modifiers) {
    const std::uint32_t command = AcceleratorCommand(virtualKey, modifiers);
    if (command == 0) return false;
    OnCommand(command);
    return true;
}

// --- the stored view state and the keyboard focus ------------------------------------------------------

ErrCode PartModelView::ReadViewData(const HVWViewData& views) {
    HVWMemIO io;
    if (views.Find(MakeFourCC("pVma"), io) == 0) {
        hv::MatrixTemplate3D<double> m;
        for (int i = 0; i < 16; ++i) {
            double value = 0;
            if (const ErrCode err = ReadRaw(*io.GetStorage(), &value, 8)) return err;
            m[static_cast<std::size_t>(i)] = std::isfinite(value) ? value : 0.0;
        }
        // A stored translation or projective part is dropped: the view keeps a pure rotation.
        m[12] = m[13] = m[14] = 0;
        m[15] = 1;
        if (ModelDynView* main = GetMainDynView()) {
            main->SetTransform(m);
            main->Invalidate();
        }
    }
    if (views.Find(MakeFourCC("pScl"), io) == 0) {
        std::int32_t scale = 0;
        if (const ErrCode err = ReadLong(scale, *io.GetStorage())) return err;
        SetZoom(scale, true);
    }
    // The compatibility items ('RBVs' ... 'MsHt') carry fixed values: nothing to read from them. The model
    // keeps no view extent, so the picture is centred and fitted.
    CenterOnVisibleFocus();
    FitToWindow();
    return 0;
}

void PartModelView::ResetViewTransform() {
    if (ModelDynView* main = GetMainDynView()) {
        main->SetTransform(hv::MatrixTemplate3D<double>());
        main->Invalidate();
    }
    projectionDirty = true;
}

void PartModelView::MakeShownSurfaces() {
    for (std::int32_t id = 34049; id <= 34054; ++id)
        if (IVeranthSurface* surface = GetSurfaceForCommand(id)) surface->RecomputeIfShown();
}

ErrCode PartModelView::CenterModelOnOrigin(bool selectedOnly) {
    PartModel* model = GetModel();
    return model ? MoveToCenter(*model, selectedOnly) : 0;
}

void PartModelView::OnSetFocus() {
    hasKeyboardFocus = true;
    if (GetGLWindow().HasWindow()) RenderFrame();
}

void PartModelView::OnKillFocus() {
    hasKeyboardFocus = false;
    RenderFrame();
}
