// The model view window: the view the document makes for every control. It carries the OpenGL child window
// with its port, draws frames of the model and the "Loading ..." picture before them, answers redraw
// requests, turns the picture for the spin and rock demo and ends a demo as one undoable rotation, places the
// model in its window (layout, viewports, zoom, coordinate conversions), keeps the view focus, tracks the
// keyboard focus and hands a container a copy of the frame it presented last.
#pragma once

#include <cstdint>
#include <memory>

#include "compat/com/OleControl.h"
#include "control/docview/HVWView.h"
#include "hvutil/MatrixTemplate3D.h"


class PartModelView : public HVWView {
public:
    PartModelView();
    ~PartModelView() override;

    // --- the GL child window ---
    // Makes the GL window and its port (one retry without hardware acceleration when no OpenGL context
    // comes), the label font, the rotate tool, the view's centre and zoom, the layout and a fresh main
    // dynamic view. A control whose AutoRedraw is off keeps the GL window it has. 0 or an error code.
    ErrCode CreateGLWindow() override;
    // Replaces the GL window port's label font by one of the font number and point size; 0 or an error.
    ErrCode SetLabelFont(std::int16_t fontNumber, std::int16_t size);
    // Undo or redo put the model's settings back: the label font follows them.
    void DisplaySettingsRestored() override;
    void RenderFrame() override;
    using HVWView::RenderFrame;
    // How many frames the view presented.
    std::uint64_t FramesPresented() const { return framesPresented_; }

    // --- the redraw request ---
    // Asks for a frame at the message loop's next step: the frame-pending flag is set and the request
    // posted. Requests made before the frame comes are answered by one frame.
    void PostRedrawRequest();
    // The posted request: while the frame-pending flag is set, every dynamic view is rebuilt and one frame
    // drawn (which clears the flag). Answers 1.
    std::intptr_t OnRedrawRequest();
    bool IsFramePending() const { return framePending_; }

    // --- the demo's rotation ---
    void SaveDemoStartOrientation() override;
    void ApplyDemoRotation(double degrees) override;
    void FinishDemoRotation() override;
    const hv::MatrixTemplate3D<double>& GetDemoStartOrientation() const { return demoStart_; }

    // --- the container's picture ---
    bool CopyPresentedFrame(compat::com::MemoryImage& image, const compat::ui::Rect& target) override;

    // --- geometry: layout, viewports, conversions ---
    void UpdateLayout() override { UpdateLayout(true); }
    // Sizes the view to its window, splits the viewports, moves the GL window over the view and, with
    // rescaling, keeps the picture's size relative to the window's smaller side. Nothing for a window wider
    // or higher than 32762 pixels.
    void UpdateLayout(bool rescaleZoom);
    // The client rectangle (top, left, bottom, right).
    PortRect GetClientRect() const;
    // The first or second viewport of the view rectangle.
    PortRect GetViewport(bool second);
    void SplitViewports(const PortRect& rect);
    // 0 for a zero radius, else the smaller side of the rectangle over twice the radius.
    static double ZoomForRadius(double radius, const PortRect& rect);
    // Sets the zoom inside the undo command "Zoom" and redraws when it took; 0 or the zoom's error.
    ErrCode ZoomTo(std::int16_t zoom);
    // Empty without atoms; kind 2 the bounds of the view's port; otherwise the first viewport.
    PortRect GetPictureRect(std::int32_t kind);
    const PortRect& GetReferenceRect() const { return referenceRect_; }

    Point3D ViewToModelPoint(const Point3D& point);
    Point3D ClientToModelPoint(int x, int y) override { return WindowToModelPoint({x, y}, false); }
    compat::gdi::Point ViewToWindowPoint(const Point3D& point, bool secondImage);
    Point3D WindowToViewPoint(compat::gdi::Point point, bool secondImage);
    compat::gdi::Point ModelToWindowPoint(const Point3D& point, bool secondImage);
    Point3D WindowToModelPoint(compat::gdi::Point point, bool secondImage);
    // The model point shown at the view origin.
    Point3D GetViewOriginInModel();
    // Replaces the transform of every dynamic view by its product with the matrix.
    void TransformDynViews(const hv::MatrixTemplate3D<double>& matrix) { ApplyToAllDynViews(matrix); }

    // --- the view focus: the atoms the framing and centring commands use ---
    // The atoms that fail the predicate leave the focus (recorded for undo); then UpdateFocus.
    void SetFocusAtoms(const FilterTemplate<Atom>& predicate);
    void ResetFocus();
    void ExcludeFromFocus(Atom* atom);
    bool IsAtomInFocus(const Atom* atom) const override;
    bool IsWholeModelInFocus() const { return focusAtoms.empty(); }
    void SetEnclosingRadius(double radius) { focusRadius = radius; }
    // The cached radius about the view centre that encloses the atoms in focus, computed when it is 0.
    double GetEnclosingRadius();
    // The focus moves to the visible atoms in focus without moving the picture.
    void UpdateFocus() override;
    // The view centre becomes the centroid of the atoms that pass, the offset 0 (recorded for undo).
    void CenterOn(const FilterTemplate<Atom>& predicate);

    // --- keys and commands ---
    // The view's commands (33035 the model settings dialog, 33580 full screen on and off, 33581 its end),
    // then those of the view window.
    bool OnCommand(std::uint32_t id) override;
    // The container window's key-down message goes through the accelerators (OnKeyDown); the rest as the
    // view window takes them.
    bool OnWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // Modifier bits of a key message, as the accelerator table writes them.
    static constexpr std::uint32_t kShift = 4, kCtrl = 8, kAlt = 16;
    // A key pressed (WM_KEYDOWN) with the modifiers held: the first entry of accelerator table 128 with that
    // key and exactly those modifiers sends its command to the view. True when one did.
    bool OnKeyDown(std::uint32_t virtualKey, std::uint32_t modifiers);
    // The command of the accelerator entry for the key and modifiers; 0 for none.
    static std::uint32_t AcceleratorCommand(std::uint32_t virtualKey, std::uint32_t modifiers);

    // --- the stored view state and the keyboard focus ---
    ErrCode ReadViewData(const HVWViewData& views) override;
    void ResetViewTransform() override;
    ErrCode CenterModelOnOrigin(bool selectedOnly) override;
    // The view window gained or lost the keyboard focus: the focus frame follows, the picture is redrawn.
    void OnSetFocus() override;
    void OnKillFocus() override;

private:
    bool framePending_ = false;
    std::uint64_t framesPresented_ = 0;
    PortRect referenceRect_{-1, -1, -1, -1};
    hv::MatrixTemplate3D<double> demoStart_;
    // Lives as long as the view: a posted redraw request finds out through it whether the view is gone.
    std::shared_ptr<PartModelView*> alive_;
};

// The view class the document makes (start-up sets it).
std::unique_ptr<HVWView> MakePartModelView();
