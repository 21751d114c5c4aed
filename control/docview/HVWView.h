// The control's view window over its document's model: the framework's view (window, drawing port, the
// 50 ms view timer, activation) on the drawing layer's model view, the context-menu switch, the spin and
// rock demo record, and the hooks through which the model view window (PartModelView) makes its GL window,
// turns the picture and lays itself out. This base keeps the hooks' state without a GL window of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "compat/com/OleControl.h"
#include "compat/ui/Input.h"
#include "compat/ui/Window.h"
#include "control/ui/ContextMenu.h"
#include "hvutil/Point3D.h"
#include "render/GLModelView.h"

class ControlDocument;
class HVWViewData;
class PartModel;
class TextBuildingBox;

// The demo settings and the state of a running demo.
struct DemoRecord {
    bool running = false;
    Point3D axisStart;
    Point3D axisEnd;
    double speed = 1.0;            // degrees per tick
    double pendingSpeed = 0.0;     // chosen while running; 0 for none
    double amplitude = 30.0;       // degrees, rock only
    double pendingAmplitude = 0.0; // 0 for none
    bool spin = true;
    std::int32_t axisCommand = 0; // 0, or 33596 X, 33597 Y, 33598 Z, 33599 the two selected atoms
    std::uint32_t tick = 1;
};

class HVWView : public GLModelView, public compat::ui::MessageTarget {
public:
    static constexpr int kChildId = 1234;
    static constexpr std::uintptr_t kViewTimerId = 1;
    static constexpr std::uint32_t kViewTimerPeriodMs = 50;

    HVWView();
    ~HVWView() override;

    // Makes the view's window a visible child of `parent` over (0, 0) to (width, height), with the child id
    // 1234; false when it cannot be made.
    bool CreateViewWindow(compat::ui::WindowHandle parent, int width, int height);
    compat::ui::WindowHandle GetWindow() const { return window_; }
    // Joins the document, makes the drawing port and starts the view timer (id 1, 50 ms); false when the
    // port cannot be made (after its error alert) or the timer does not start.
    virtual bool AttachDocument(ControlDocument& document);
    // Stops the timer, forgets the model and destroys the window (the control's window is going).
    void DestroyViewWindow();

    HVWDocument* GetDocument() override;
    ControlDocument* GetControlDocument() const { return document_; }
    // Makes the model the view's (and the view the model's attached view); null detaches. The dynamic views
    // of the model shown before go; the model itself is its document's to free (before or after this call).
    void SetModel(PartModel* model);

    // The owner window remembered at creation, through which the control is found while full-screen mode
    // has moved the view out of it.
    compat::ui::WindowHandle ownerWindow = compat::ui::kNoWindow;
    // The view's context-menu switch (the control's ShowContextMenu).
    bool contextMenuEnabled = true;

    // The drawing port: the rendering module makes it (0 or an error code); the base has none to make.
    virtual ErrCode CreateDrawingPort() { return 0; }
    bool HasDrawingPort() const { return portAttached_; }
    // The OpenGL child window and its context: the model view window makes them; the base records the call.
    virtual ErrCode CreateGLWindow();
    bool IsGLWindowMade() const { return glWindowMade_; }
    // Frames are drawn only once the GL window is made; until then painting shows the "Loading ..." picture.
    void RenderFrame() override;
    using GLModelView::RenderFrame;
    // The view state a model stored with it: the model view window reads it; the base ignores it.
    virtual ErrCode ReadViewData(const HVWViewData& views) {
        (void)views;
        return 0;
    }
    // The framework's activation notice; code 3 shows the view.
    virtual void ActivationNotice(std::int32_t code);
    virtual void Show();
    bool IsActivated() const { return activated_; }

    // One view timer tick: the timer is killed at the start and set again at the end, so ticks never
    // overlap or queue; the toolbar refreshes on every fifth tick and a running demo advances.
    virtual void OnTimer(std::uintptr_t id);
    std::uint32_t TimerTicks() const { return timerTicks_; }
    // The window and every window above it are shown, and it lies on the screen.
    bool IsOnScreen() const;

    // The demo. StartDemo turns about the line from `axisStart` to `axisEnd` by `speed` degrees per tick;
    // amplitude 0 spins, any other amplitude rocks by that many degrees.
    void StartDemo(const Point3D& axisStart, const Point3D& axisEnd, double speed, std::uint32_t amplitude);
    // Starts the demo the settings describe: spin or rock, speed (1 when 0), amplitude and axis command
    // (33596 X, 33598 Z, 33599 the two selected atoms, else Y; a pair that is gone falls back to Y).
    void StartDemoFromSettings();
    // With exactly two atoms selected: their positions in the order of selection, less the view centre and
    // turned by the view rotation, and the first of them; null (points untouched) for any other count.
    Atom* ProjectSelectedAtomPair(Point3D* first, Point3D* second);
    void StopDemo();
    bool IsDemoRunning() const { return demo.running; }
    // Counts one tick and answers the demo's angle for it, in degrees, taking over pending speeds and
    // amplitudes as they fall due.
    double AdvanceDemo();
    DemoRecord demo;

    // Turns the picture to the demo angle from the orientation saved at the start; the rendering view sets
    // the main dynamic view's rotation and redraws. The base records the angle.
    virtual void ApplyDemoRotation(double degrees) { lastDemoAngle = degrees; }
    // Saves the orientation a demo starts from, and ends a demo as one undoable rotation: the rendering view.
    virtual void SaveDemoStartOrientation() {}
    virtual void FinishDemoRotation() {}
    double lastDemoAngle = 0.0;
    // Puts the view's transform back to the identity (clearing the model): the rendering view.
    virtual void ResetViewTransform() {}
    // Makes the surfaces the model shows, so that a fit takes them in as it takes the atoms: the rendering
    // view.
    virtual void MakeShownSurfaces() {}
    // The view's picture rendered for a container that asks for one in a foreign context, stretched over the
    // target rectangle of the image; false when there is nothing to draw: the rendering view.
    virtual bool DrawPicture(compat::com::MemoryImage& image, const compat::ui::Rect& target);
    // The frame the view last presented, stretched over the target rectangle (nearest pixels): what a window
    // of the container shows while the view is live; false before the first frame: the rendering view.
    virtual bool CopyPresentedFrame(compat::com::MemoryImage& image, const compat::ui::Rect& target) {
        (void)image, (void)target;
        return false;
    }
    // Moves the visible (or selected) atoms so that their centre lies at the origin, as the undoable command
    // "Move To Center", refocuses and fits the view: the rendering view. 0 or an error code.
    virtual ErrCode CenterModelOnOrigin(bool selectedOnly) {
        (void)selectedOnly;
        return 0;
    }
    // Lays the view out for its new client size: the rendering view.
    virtual void UpdateLayout() {}

    // A command sent to the view: the object context menu's, the view's own commands (the tools 32513 to
    // 32523 choose tools 1 to 11), then its document's. True when one took it.
    virtual bool OnCommand(std::uint32_t id);
    // The enable and check state of a command of the object context menu; nothing for other commands.
    std::optional<compat::ui::CommandState> OnUpdateCommand(std::uint32_t id);
    // The context menu of the selected model objects at a screen point (the view's right click over an
    // object); nothing while the control's ShowContextMenu is off or nothing is selected.
    void ShowObjectContextMenu(compat::ui::Point screen);
    ContextMenuImpl& GetContextMenu() { return contextMenu_; }
    // A window message of the container's window (IWindowMessages): the context-menu message shows the
    // object context menu at its screen point; true when taken.
    virtual bool OnWindowMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // Command 32864, offered by no menu: an open dialog for an exchange drawing (".plxml") whose table of
    // atom-type definitions an environment typer imports; the typer lasts as long as the command.
    void ImportAtomTypeDefinitions();

    // The view window gained or lost the keyboard focus; the model view window redraws its focus frame.
    virtual void OnSetFocus() { hasKeyboardFocus = true; }
    virtual void OnKillFocus() { hasKeyboardFocus = false; }

    // The cursor's update over the view: the arrow, and the process-wide hover region becomes the view's
    // rectangle on the screen.
    virtual void UpdateCursor();
    // A mouse move at a screen point: inside the hover region the hover popup follows the cursor.
    void OnMouseMove(int x, int y);
    // The hover popup under the cursor: the rendering view's; the base shows none.
    virtual void UpdateHoverAtCursor() {}

    // A message to the view's window (mouse, keys): the model view window takes them; the base none.
    std::intptr_t OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        (void)message, (void)wParam, (void)lParam;
        return 0;
    }

    // The model's data changed: the owning control fires DataChanged.
    void NotifyDataChanged() override;

    // --- the label box, in which the user types atom labels (made hidden with the view's window) ---
    // The text-building tool.
    static constexpr std::int32_t kTextBuildingTool = 10;
    // Leaving the text-building tool hides the label box.
    void SetTool(std::int32_t newTool) override;
    // The box's rectangle for a view point: one text line plus 5 pixels high and a quarter of the view
    // wide, kept 2 pixels inside the view.
    compat::ui::Rect TextBoxRectAt(int x, int y) const;
    // Shows the box over TextBoxRectAt of the point unless it is shown already.
    void ShowTextBoxAt(int x, int y);
    void HideTextBox();
    TextBuildingBox& GetTextBox() { return *textBox_; }
    // A message the framework is about to deliver to `target`: the label box's keys go to the box first.
    // True when it took the message.
    bool PreTranslateMessage(compat::ui::WindowHandle target, unsigned message, std::uintptr_t wParam);
    // A point of the view's window as a model position: the model view window converts; the base has no
    // projection and answers the origin.
    virtual Point3D ClientToModelPoint(int x, int y);
    // The height of one line of text in the view.
    virtual int TextLineHeight() const { return 13; }

protected:
    // Deletes every dynamic view, the main and the moving-part one included.
    void DeleteDynViews();

private:
    ControlDocument* document_ = nullptr;
    compat::ui::WindowHandle window_ = compat::ui::kNoWindow;
    std::unique_ptr<TextBuildingBox> textBox_;
    ContextMenuImpl contextMenu_;
    bool portAttached_ = false;
    bool glWindowMade_ = false;
    bool activated_ = false;
    std::uint32_t timerTicks_ = 0;
};
