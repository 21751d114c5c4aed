// The model view window: the view the document makes for every control. It carries the OpenGL child window
// with its port, draws frames of the model and the "Loading ..." picture before them, answers redraw
// requests, turns the picture for the spin and rock demo and ends a demo as one undoable rotation, places the
// model in its window (layout, viewports, zoom, coordinate conversions), keeps the view focus, tracks the
// keyboard focus and hands a container a copy of the frame it presented last.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compat/com/OleControl.h"
#include "compat/ui/DragDrop.h"
#include "control/docview/HVWView.h"
#include "hvutil/MatrixTemplate3D.h"
#include "surfaces/PointerUtilities.h"

class Bond;
class CguiColorPopupBtn;
class CguiSliderButton;
class IVeranthSurface;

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
    // A frame is drawn while the view's window and every window above it are shown; one asked for while
    // they are hidden is owed, and DrawOwedFrame draws it once they show. A container that keeps its window
    // hidden while it needs no picture (the host saving a page) so draws nothing and opens no GL library.
    void RenderFrame() override;
    using HVWView::RenderFrame;
    void DrawOwedFrame();
    bool IsFrameOwed() const { return frameOwed_; }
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
    bool DrawPicture(compat::com::MemoryImage& image, const compat::ui::Rect& target) override;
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
    // The container window's key-down message goes through the accelerators, then the view's own keys
    // (true when an accelerator took it); the rest as the view window takes them.
    bool OnWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // Modifier bits of a key message, as the accelerator table writes them.
    static constexpr std::uint32_t kShift = 4, kCtrl = 8, kAlt = 16;
    // The modifier bits of the keys held now.
    static std::uint32_t HeldModifiers();
    // A key pressed with the modifiers held: the first entry of accelerator table 128 with that key and
    // exactly those modifiers sends its command to the view. True when one did.
    bool TranslateAccelerator(std::uint32_t virtualKey, std::uint32_t modifiers);
    // The view's own keys (WM_KEYDOWN after the accelerators): Backspace and Delete clear, Space cycles the
    // display mode, Escape leaves full-screen mode, the arrows turn the view by 5 degrees, plus and minus
    // zoom, and the tool keys start a temporary tool while held. Every other key is ignored.
    void OnKeyDown(std::uint32_t virtualKey);
    // A key released: ends the temporary tool that it started.
    void OnKeyUp(std::uint32_t virtualKey);
    // The window's messages: mouse buttons, moves, the wheel and keys.
    std::intptr_t OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // --- the mouse ---
    // A left or middle press (mode 0) or the right button's select-at-point (mode 1), at a client point.
    void DispatchButtonDown(std::uint32_t flags, int x, int y, int mode);
    void DispatchButtonUp(std::uint32_t flags, int x, int y);
    void OnMouseMoveAt(std::uint32_t flags, int x, int y);
    // The wheel: with the rotate tool and an axis key held, delta / 120 degrees about that axis as one
    // "Rotate structure" step; otherwise a zoom of 5 % per whole notch. Answers 1.
    std::intptr_t OnMouseWheel(std::uint32_t flags, int delta, int screenX, int screenY);
    // 0 trackball, 1 about the view's y axis, 2 about x, 3 about z, 4 the selected pair, 5 a bond (held keys
    // first, then the rotation zones along the view's edges).
    std::int32_t GetRotationMode(compat::gdi::Point point);
    // The bond that a selection of two atoms and one bond, or of four atoms and three bonds, can be turned
    // about: its ends in view coordinates, and the dihedral of the chain (negated, 360 without chain ends).
    Bond* GetSelectedRotationBond(Point3D* first, Point3D* second, double* angle);
    // Starts a tool while its key is held; false while one is active or when the tool is current (unless 3).
    bool BeginTemporaryTool(std::int32_t newTool, std::uint32_t key);
    bool EndTemporaryTool(std::uint32_t key);
    // The tracker of the drag in progress, or null.
    class CRotationTracker* GetActiveTracker() const {
        return tracker_.get();
    }

    // --- drag and drop ---
    // The view's drop target on its window: a drop reads as a paste with dropped files accepted, refused
    // while the drag comes from this view.
    void RegisterDropTarget();
    void RevokeDropTarget();
    // Drags the model out of the view as an exchange document (the only format offered); true when it was
    // dropped somewhere. A drag back over this view is cancelled.
    bool DragModelOut();

    // --- the context menu and the cursor ---
    // The right button's context menu at a screen point: the per-object menu over an object, the view's
    // own menu elsewhere (without the editing items for a view-only document). False when the control shows
    // no context menu (switched off, full screen, no model).
    bool OnContextMenu(compat::ui::Point screen);
    compat::ui::MenuItem BuildViewMenu() const;
    // The state of a view command's menu item or button; nothing for an id the view does not take.
    std::optional<compat::ui::CommandState> UpdateCommandState(std::uint32_t id);
    // The cursor the pointer takes at a client point: a cursor resource number of the control (801 to 809,
    // 900 to 904) or the system arrow (32512), by the label box, the tool, held keys and rotation zones.
    std::int32_t CursorForPoint(compat::gdi::Point point);
    // Sets that cursor and the hover popup for the point (a move with no button down).
    void SetCursorForPoint(int x, int y);
    std::int32_t GetCursorId() const { return cursorId_; }

    // --- the hover popup ---
    // Names the atom or bond under the view point in the popup when it is not the one named last (nothing
    // while a button is down, the demo runs or the view lacks the keyboard focus).
    void UpdateHoverAtPoint(int x, int y);
    void UpdateHoverAtCursor() override;
    void HideHoverPopup();
    bool IsHoverPopupShown() const { return hoverShown_; }
    const std::string& GetHoverText() const { return hoverText_; }
    // The popup's anchor: its left and right ends and the object's vertical middle; right-aligned when the
    // box goes left of the object.
    const PortRect& GetHoverAnchor() const { return hoverAnchor_; }
    bool IsHoverRightAligned() const { return hoverRightAligned_; }

    // --- printing ---
    // Prints the model onto a page of W x H device pixels at dotsPerInch through dc (see ViewPrinting.h);
    // false when nothing could be drawn. Zoom, label size, selection and background are put back.
    bool PrintPage(compat::gdi::DeviceContext& dc, std::int32_t W, std::int32_t H, std::int32_t dotsPerInch);
    // The footer at the bottom left of the page: the model's name, date and time.
    void DrawFooter(compat::gdi::DeviceContext& dc, const PortRect& page, std::int32_t fontHeight);
    // Device pixels per angstrom of the last print.
    double GetLastPrintScale() const { return lastPrintScale_; }

    // --- the current surface and the orbital menu ---
    // The command id of the surface the surface commands act on (34049 to 34054), 0 for none.
    std::int32_t GetCurrentSurface() const { return currentSurface_; }
    // Choosing a surface makes it current; choosing the current one again leaves none.
    void ShowSurface(std::int32_t id);
    // The surface a surface command stands for: 34049 the model's solvent-accessible surface, 34050 its
    // Connolly surface, 34051 to 34054 the charge-density, spin-density, potential and orbital surfaces of
    // the current calculation result; null for another id or without a result.
    IVeranthSurface* GetSurfaceForCommand(std::int32_t id);
    // The orbital menu's entries for the current result, top first; empty unless the current surface is the
    // charge density (34051) or the orbital surface (34054). Sets the index the first entry shows.
    std::vector<struct OrbitalMenuEntry> BuildOrbitalMenu();
    // Shows orbital `index` on the current surface, as the step "Change Surface Orbital".
    void SelectSurfaceOrbital(std::int32_t index);
    // The Surfaces commands (show, hide, remove, slider and colour values, display modes, colour mappings
    // and their toolbar cycles); false for another id.
    bool OnSurfaceCommand(std::uint32_t id);
    // Hides every shown surface of the model and its results, computed data kept; no current surface.
    void RemoveAllSurfaces();
    // The enabled and checked state of a Surfaces command or orbital entry; nothing for another id.
    std::optional<compat::ui::CommandState> SurfaceCommandState(std::uint32_t id);
    // Puts the current surface's radius, resolution, contour or colours on the slider or colour button
    // of a context popup.
    void UpdateSurfaceSlider(CguiSliderButton& slider);
    void UpdateSurfaceColour(CguiColorPopupBtn& button);
    // The item text that follows the current surface (34071 to 34073); empty for another id.
    std::u16string SurfaceCommandText(std::uint32_t id) const;

    // --- the camera: focus, centring, fitting, alignment (ViewPositionCommands.cpp) ---
    // The view focus (33830, 33831), centring on the focus or the selection (33832, 33833), fitting the
    // model, the selection or all frames (33799 to 33801), aligning a view axis (33802 to 33804) or plane
    // (33805 to 33807) with the selection and resetting the view (33837); false for another id.
    bool OnViewPositionCommand(std::uint32_t id);
    std::optional<compat::ui::CommandState> ViewPositionCommandState(std::uint32_t id);
    // The view offset that puts the centroid of the selected, shown atoms at the centre of the window.
    Point3D SelectionOffset();

    // --- display commands and the undo system ---
    // The model operations of the display commands: each a named undo step holding a snapshot of the
    // settings; nothing (no step) when the value is already set.
    void SetModelType(std::int32_t mode);
    void CycleModelType();
    // Space: the cycle unless the label box is shown.
    bool CycleDisplayModeUnlessTyping();
    void SetStereoMode(std::uint8_t mode);
    void SetBackgroundShape(std::int32_t commandId);
    // Turns the view by degrees about its x (0), y (1) or z (2) axis, one merged "Rotate structure" step.
    void RotateViewBy(int axis, double degrees);
    void ZoomInStep();
    void ZoomOutStep();
    void ToggleDelocalizedBondStyle();
    // The menu text and state of the undo (57643) or redo (57644) item: "&Undo \"name\"\tCtrl+Z".
    std::u16string UndoItemText(bool redo, bool& enabled) const;
    // The check mark a display command's item carries.
    bool IsCommandChecked(std::uint32_t id) const;
    // The command of the accelerator entry for the key and modifiers; 0 for none.
    static std::uint32_t AcceleratorCommand(std::uint32_t virtualKey, std::uint32_t modifiers);

    // --- the stored view state and the keyboard focus ---
    ErrCode ReadViewData(const HVWViewData& views) override;
    void ResetViewTransform() override;
    void MakeShownSurfaces() override;
    ErrCode CenterModelOnOrigin(bool selectedOnly) override;
    // The view window gained or lost the keyboard focus: the focus frame follows, the picture is redrawn.
    void OnSetFocus() override;
    void OnKillFocus() override;

private:
    bool framePending_ = false;
    bool frameOwed_ = false;
    std::uint64_t framesPresented_ = 0;
    PortRect referenceRect_{-1, -1, -1, -1};
    hv::MatrixTemplate3D<double> demoStart_;
    // Lives as long as the view: a posted redraw request finds out through it whether the view is gone.
    std::shared_ptr<PartModelView*> alive_;

    // The press in progress.
    struct Press {
        bool active = false;
        bool middle = false;
        bool trackerRoute = false;
        bool rectangle = false; // a rubber-band selection
        bool shiftFree = false;
        bool dragOut = false; // a move past the threshold drags the model out of the view
        compat::gdi::Point point{0, 0};
        compat::gdi::Point last{0, 0};
        std::uint32_t modifiers = 0;
    };
    Press press_;
    std::int32_t currentSurface_ = 0;
    double lastPrintScale_ = 0;
    std::int32_t orbitalMenuFirst_ = 0;
    template <class F> void SurfaceStep(const char* name, F change);
    void SetSurfaceDisplayMode(std::int32_t mode);
    void SetSurfaceMapping(std::int32_t mapping);
    // The mapping command the toolbar's cycle goes to from the current surface's mapping.
    std::uint32_t NextMappingCommand();
    const void* hoverObject_ = nullptr;
    bool hoverShown_ = false;
    bool hoverRightAligned_ = false;
    std::string hoverText_;
    PortRect hoverAnchor_;
    void ShowHoverInfo(class ModelObject* object, bool secondImage);
    // Draws the popup over the presented frame, which the next frame replaces.
    void DrawHoverText(const compat::gdi::Font& font);
    std::unique_ptr<class CRotationTracker> tracker_;
    std::int32_t savedTool_ = 0;
    std::uint32_t temporaryKey_ = 0;
    // The background colour saved when red and blue stereo was switched on, and the model it belongs to.
    bool hasSavedBackground_ = false;
    std::uint32_t savedBackground_ = 0;
    const void* savedBackgroundModel_ = nullptr;

    std::int32_t cursorId_ = 32512;
    // Where the right button went down last (client point): the context menu that follows picks there,
    // whatever screen the container measures its point on.
    std::optional<compat::gdi::Point> rightPress_;
    std::unique_ptr<compat::ui::DropTarget> dropTarget_;
    // The press being dispatched came as a double click after a press that stayed a click.
    bool doubleClick_ = false;
    // The last left press: whether it stayed a click or became a drag.
    ClickTracker click_;
    compat::gdi::Point ClientToScreenPoint(int x, int y) const;
    // The selection before the last single press: a double click is one gesture, so the selection its
    // first click made is taken back before the double click acts.
    std::unique_ptr<class ModelSelectionState> preClickSelection_;
    compat::gdi::Point preClickPoint_{0, 0};
    void DoMouseDown(int x, int y, std::uint32_t modifiers, bool middle);
    // A double click: the enclosing group with the selecting tools, else the label box.
    void DoDoubleClick(class ModelObject* hit, int x, int y, bool shift);
    void StartTracker();
    void FinishPress();
    void SelectPressed(ModelObject* hit, bool shift);
    void SelectRectangle(compat::gdi::Point a, compat::gdi::Point b, bool shift);
    // Opens the named step with a snapshot of the settings; false when the model is missing.
    bool BeginSettingStep(const char* name);
    void EndSettingStep(bool redrawFirst, bool rebuild, bool attached);
    bool SetDisplayByte(std::uint8_t& field, std::uint8_t value, const char* name, bool redrawFirst,
                        bool attached);
};

// The surface command (34049 to 34054) of the first surface the model shows, 0 when it shows none.
std::int32_t GetShownSurfaceCommand(PartModel& model);

// The view class the document makes (start-up sets it).
std::unique_ptr<HVWView> MakePartModelView();
