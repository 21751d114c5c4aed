// The model view as the drawing layer gives it life: frames drawn through the OpenGL context of the GL
// child window's port (with stereo), the placeholder picture, the projection of atoms to screen points,
// fitting, hit tests, the zoom with its limits and undo, centring and aligning, and the dynamic views. The
// state lives in the model's ModelView; the control's view window derives from this class.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "hvutil/MatrixTemplate3D.h"
#include "model/containers/ModelView.h"
#include "model/objects/ModelObject.h"
#include "render/DrawingPort.h"

class Bond;
class HVWStorageRecord;
struct DibHeader;
class DrawingContext;
class ModelDynView;
class ModelDyn3DObjView;
class ModelObject;
class OGLContext;
class PartModel;
class ViewableModel;

// The GL child window: its window (image) and the port that keeps its device and GL contexts.
class GLWindow {
public:
    GLWindow();
    ~GLWindow();
    bool HasWindow() const { return window_ != nullptr; }
    // Creates the window and its port (kind 0, keeping its context for its life).
    void Create(int width, int height);
    void Destroy();
    PortWindow* GetWindow() const { return window_.get(); }
    DrawingPort* GetPort() const { return port_.get(); }
    void MoveWindow(const PortRect& rect);
    PortRect GetClientRect() const;

private:
    std::unique_ptr<PortWindow> window_;
    std::unique_ptr<DrawingPort> port_;
    PortRect rect_;
};

// Fills a rectangle with 255 bands from one colour to the other (0x00BBGGRR values).
void FillGradientRect(compat::gdi::DeviceContext& dc, std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom, std::uint32_t fromColor, std::uint32_t toColor, bool vertical);
// Whether the point lies on the bond drawn from P (radius r) to Q (radius s) with that half-width.
bool PointNearBond(compat::gdi::Point point, compat::gdi::Point P, compat::gdi::Point Q, std::int32_t r,
                   std::int32_t s, std::int32_t halfWidth);
compat::gdi::Point RotatePointAbout(compat::gdi::Point point, compat::gdi::Point centre, double angle);

// The atoms in the view's focus that are visible.
class VisibleInViewFocusF : public FilterTemplate<Atom> {
public:
    VisibleInViewFocusF(const IViewFocus& view, ViewableModel* model) : inFocus_(&view), visible_(model) {}
    bool Test(Atom* atom) const override { return inFocus_.Test(atom) && visible_.Test(atom); }

private:
    IsAtomInViewFocusF inFocus_;
    IsAtomVisibleF visible_;
};

class GLModelView : public ModelView, public IViewFocus {
public:
    explicit GLModelView(PartModel* model = nullptr);
    ~GLModelView() override;

    void SetModel(PartModel* model);
    PartModel* GetModel() const { return model_; }

    // --- ModelView operations given life here ---
    ErrCode SetZoom(double newZoom, bool reportLarge) override;
    void SetFocusRadius(double radius) override;
    void InvalidateDynViews() override;
    void InvalidateDisplayLists() override { InvalidateDynViews(); }
    void RenderFrame() override { RenderFrame(nullptr, nullptr, nullptr); }
    void FitToWindow() override { FitToWindowChanged(); }
    void CenterOnVisibleFocus() override;
    void UpdateFocus() override;
    ModelDyn3DObjView* GetDyn3DObjView() override;
    double GetScale(VrtPort* port) const override;
    VrtPort* GetPort() override { return &viewPort_; }
    hv::MatrixTemplate3D<double> GetViewRotation() const override;

    // --- Frames ---
    void RenderFrame(DrawingPort* port, const PortRect* rect, const Point3D* offset);
    void RebuildAndRender();
    void Redraw() { RenderFrame(nullptr, nullptr, nullptr); }
    void ShowRotationZone(bool show);
    // The placeholder picture while no GL child window exists, or a frame.
    void OnDraw(compat::gdi::DeviceContext& dc);
    void InvalidateScaledDynViews();
    void DrawDynViews(DrawingContext* context, std::int32_t image);
    void ProjectAtoms();
    void DrawDebugScreenCoordinates(bool secondImage);
    bool FitToWindowChanged();
    bool FitAtomsToWindow(const FilterTemplate<Atom>& predicate, bool withPointSets, bool recordUndo);
    double GetDeviceScale(const compat::gdi::DeviceContext* dc) const;
    void RememberClientRect() { clientRect = GetViewRect(); }
    DrawingPort* GetGLPort() const { return glWindow_.GetPort(); }
    GLWindow& GetGLWindow() { return glWindow_; }
    DrawingPort& GetViewPort() { return viewPort_; }
    std::int32_t WhichViewport(compat::gdi::Point point) const;
    ModelObject* HitTest(compat::gdi::Point point, bool flag);
    ModelObject* FindObjectAt(compat::gdi::Point point, bool flag, std::int32_t image);
    bool AtomTouchesRect(const Atom& atom, const PortRect& rect) const;
    PortRect GetAtomScreenRect(const Atom& atom, bool secondImage) const;
    PortRect GetBondScreenRect(const Bond& bond, bool secondImage) const;
    const AtomScreenRecord* GetAtomScreen(const Atom& atom) const;

    // --- Layout and projection (view state of the control's view) ---
    PortRect GetViewRect() const;
    void SetViewLayout(const PortRect& rect);
    PortRect GetViewport(bool second);
    Point3D ModelToViewPoint(const Point3D& point);
    compat::gdi::Point ViewToScreen(const Point3D& point, bool second) const;
    compat::gdi::Point ModelToScreen(const Point3D& point, bool second);
    Point3D GetFocusCentre();
    double GetFocusRadius();
    void SetFocusRadiusValue(double radius) { focusRadius = radius; }
    bool IsAtomInFocus(const Atom* atom) const override {
        return focusAtoms.empty() || focusAtoms.count(const_cast<Atom*>(atom));
    }
    bool IsFocusAll() const { return focusAtoms.empty(); }
    // Makes the context current with the port's label font (the GL window's when the port has none) and
    // prepares it for a frame.
    void PrepareContext(OGLContext& context, const DrawingPort* port = nullptr);
    void DrawFocusRect();

    // --- Dynamic views ---
    ModelDynView* GetMainDynView();
    ModelDyn3DObjView* CreateDynView();
    ModelDynView* SplitDynView(ModelDynView* view, Bond* bond, Atom* atom);
    void MergeMovingDynView();
    void ApplyToAllDynViews(const hv::MatrixTemplate3D<double>& matrix);

    // --- View transforms ---
    ErrCode ResetView();
    void SetViewOffset(const Point3D& offset) { translation = offset; }
    ErrCode FitAllFrames();

    // The eye distance of the GL port's context (0 without one).
    double GetEyeDistance() const;

    // --- Off-screen rendering (render/export/OffscreenRender.cpp) ---
    // Renders the picture for `rect` (coordinates of dc) into dc through a 1024 x 1024 bitmap port, tile by
    // tile, each bitmap pixel covering n x n pixels of dc. False when nothing could be rendered.
    // With `rotationZone` the rotation zone's frame is drawn over the picture, as the screen shows it.
    bool RenderTiles(compat::gdi::DeviceContext& dc, const PortRect& rect, std::int32_t n,
                     bool rotationZone = false);
    // Renders the picture at dpi dots per inch (0 or less: the screen's) into a new bitmap, the selection
    // hidden (with selectionOnly, every atom not selected hidden too); `header` receives the bitmap's
    // 40-byte header. Null when the picture cannot be made (no model, or a size beyond the bitmaps' limits).
    std::unique_ptr<compat::gdi::Bitmap> RenderToDIB(bool selectionOnly, std::int32_t dpi, DibHeader* header,
                                                     bool withAlpha);
    // Writes the frame as Encapsulated PostScript to the path (render/export/EPSExport.cpp): 0, or an error
    // when the file cannot be written or the frame has more primitives than the largest feedback buffer.
    ErrCode WriteEPS(std::u16string_view path);
    // The dynamic views drawn without display lists (a feedback pass; render/export/EPSExport.cpp).
    void DrawDynViewsImmediately(OGLContext& context);
    // Writes the scene as a text 3D metafile into the storage, in model coordinates.
    ErrCode Write3DMF(HVWStorageRecord& storage);
    // Whether a shown surface of the model (its own two, and the four of its current calculation) is drawn
    // translucent.
    bool HasTranslucentSurface() const;
    virtual bool NoAtomSelected() const;

protected:
    void RebuildPickList(std::vector<Atom*>& list);

    PartModel* model_ = nullptr;
    GLWindow glWindow_;
    PortWindow viewWindow_;
    DrawingPort viewPort_;
    bool glWindowCreated_ = false;

public:
    // The GL child window is created on the first update (the control calls this).
    void CreateGLWindow();
    bool IsGLWindowCreated() const { return glWindowCreated_; }
    // The view window's size (its image).
    void SetViewSize(int width, int height);
};

// The model's view as the drawing layer's view, or null.
GLModelView* GetGLView(ViewableModel* model);

// The view operations on the model.
ErrCode MoveToCenter(ViewableModel& model, bool selectedOnly);
ErrCode AlignView(ViewableModel& model, std::int32_t axis);
// 0 when at least three atoms are selected and they do not all lie on one line (within 0.1 degree), else
// the error of the model's command check or of the selection.
ErrCode CheckPlaneSelection(ViewableModel& model);
// Turns the view (never the atoms) so that the plane fitted through the selected atoms, as the viewer sees
// it, has its normal along x (axis code 16), y (17) or z (18): the step "Align Model". 0 or an error code.
ErrCode AlignViewPlaneToSelection(ViewableModel& model, std::int32_t axis);
std::int32_t SmallestSpreadAxis(ViewableModel& model);
void FitPlane(ViewableModel& model, std::int32_t axis, double& gamma, double& alpha, double& beta);
bool SelectionDirection(ViewableModel& model, std::int32_t axis,
                        const hv::MatrixTemplate3D<double>& transform, const std::vector<Atom*>& atoms,
                        Point3D& direction, Point3D& target);
void NotifyViewChanged(ViewableModel& model);
ErrCode CheckViewChange(ViewableModel& model);
