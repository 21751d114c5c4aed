/*
 * Runs the view's child window from creation to teardown: its text box, object menu, timer and the
 * turning demo. The window must be made first, then the document attached, which creates the
 * drawing port and starts the timer; rendering does nothing until the GL window is marked as made.
 * The timer re-arms itself, refreshes the toolbar and moves the demo on by one step. Commands pass
 * from the object menu through the view's own to the document. Teardown undoes all this while the
 * window handle is still valid.
 */
#include "control/docview/HVWView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "compat/text/Text.h"
#include "compat/ui/Backend.h"
#include "compat/ui/FileDialog.h"
#include "compat/ui/Timers.h"
#include "compat/ui/Windows.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/docview/ControlDocument.h"
#include "control/module/OrpluginApp.h"
#include "control/ui/FullScreen.h"
#include "control/view/TextBuildingBox.h"
#include "forcefield/typing/VrtFFAtomTypeSetter.h"
#include "model/containers/PartModel.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelSelectionState.h"
#include "render/ModelDynView.h"

namespace {

constexpr std::uint32_t kImportAtomTypeDefinitionsCommand = 32864;
// The tool commands: 32513 select, ..., 32522 text building, 32523 eraser.
constexpr std::uint32_t kFirstToolCommand = 32513;

} // namespace

HVWView::HVWView() = default;

HVWView::~HVWView() {
    DestroyViewWindow();
}

void HVWView::SetTool(std::int32_t newTool) {
    if (newTool != kTextBuildingTool) HideTextBox();
    GLModelView::SetTool(newTool);
}

// The box is a quarter of the client width and a text line plus 5 high, and is pushed back inside
// a margin of 2 at the edges. In a client area of 400 by 300 with a line height of 16, the point
// (350, 290) would give right 450 and bottom 311; the box becomes left 298, right 398, top 277,
// bottom 298, still 100 by 21.
compat::ui::Rect HVWView::TextBoxRectAt(int x, int y) const {
    const compat::ui::WindowState* state = compat::ui::Windows().Find(window_);
    const compat::ui::Rect c =
        state ? compat::ui::Rect{0, 0, state->rect.Width(), state->rect.Height()} : compat::ui::Rect{};
    const int h = TextLineHeight();
    const int w = c.Width() / 4;
    compat::ui::Rect r{x, y, x + w, y + h + 5};
    if (r.right > c.right - 2) {
        r.left = c.right - w - 2;
        r.right = c.right - 2;
    } else if (x < c.left + 2) {
        r.left = c.left + 2;
        r.right = c.left + 2 + w;
    }
    if (r.bottom > c.bottom - 2) {
        r.bottom = c.bottom - 2;
        r.top = c.bottom - h - 7;
    } else if (y < c.top + 2) {
        r.top = c.top + 2;
        r.bottom = c.top + h + 7;
    }
    return r;
}

// A box that is already visible stays where it is; it has to be hidden before it can appear at
// another point.
void HVWView::ShowTextBoxAt(int x, int y) {
    if (!textBox_ || textBox_->IsVisible()) return;
    const compat::ui::Rect rect = TextBoxRectAt(x, y);
    textBox_->ShowAt(true, &rect);
}

void HVWView::HideTextBox() {
    if (textBox_ && textBox_->IsVisible()) textBox_->ShowAt(false);
}

bool HVWView::PreTranslateMessage(compat::ui::WindowHandle target, unsigned message, std::uintptr_t wParam) {
    return textBox_ && target == textBox_->GetWindow() && textBox_->PreTranslateMessage(message, wParam);
}

// There is no projection here, so each client point gives a default point. The text box reaches
// this through the callback it was created with.
Point3D HVWView::ClientToModelPoint(int, int) {
    return Point3D();
}

bool HVWView::CreateViewWindow(compat::ui::WindowHandle parent, int width, int height) {
    compat::ui::WindowTree& tree = compat::ui::Windows();
    if (parent == compat::ui::kNoWindow || !tree.Find(parent)) return false;
    window_ = tree.Create(parent, compat::ui::WindowClass::Window, kChildId, {0, 0, width, height});
    if (compat::ui::WindowState* state = tree.Find(window_)) state->userData = this;
    if (window_ == compat::ui::kNoWindow) return false;
    // Messages for the window reach OnWindowMessage through this registration, which holds a plain
    // pointer to the view; DestroyViewWindow has to take it back.
    compat::ui::SetMessageTarget(window_, this);
    textBox_ = std::make_unique<TextBuildingBox>();
    return textBox_->Create(
        window_, [this]() -> ViewableModel* { return GetModel(); },
        [this](int x, int y) { return ClientToModelPoint(x, y); });
}

// Needs the window from CreateViewWindow, since the timer is set on it. The document is kept as a
// plain pointer and stays set even when the port or the timer fails.
bool HVWView::AttachDocument(ControlDocument& document) {
    document_ = &document;
    if (const ErrCode err = CreateDrawingPort()) {
        ReportErrorCode(err);
        return false;
    }
    portAttached_ = true;
    return compat::ui::SetTimer(window_, kViewTimerId, kViewTimerPeriodMs,
                                [this](compat::ui::WindowHandle, std::uintptr_t id) { OnTimer(id); }) != 0;
}

// Does nothing without a window, so the destructor may call it after an earlier teardown. The
// handle is cleared last because the steps before need it, and the timers and the message target
// go before the window because both lead back to this object.
void HVWView::DestroyViewWindow() {
    if (window_ == compat::ui::kNoWindow) return;
    contextMenu_.End();
    // A view that goes while full screen is put back first, so that no top-level window outlives it.
    if (FullScreen().View() == this) LeaveFullScreen();
    if (textBox_) textBox_->Destroy();
    compat::ui::KillWindowTimers(window_);
    compat::ui::SetMessageTarget(window_, nullptr);
    if (compat::ui::WindowState* state = compat::ui::Windows().Find(window_)) state->userData = nullptr;
    compat::ui::Windows().Destroy(window_);
    window_ = compat::ui::kNoWindow;
    portAttached_ = false;
}

HVWDocument* HVWView::GetDocument() {
    return document_;
}

// Setting the same model again keeps the dynamic views and pick lists; only a different model
// drops them. The clean-up comes before the base class takes the new model, while GetModel still
// answers the old one.
void HVWView::SetModel(PartModel* model) {
    if (model != GetModel()) {
        // A context of the object menu points into the model shown before.
        contextMenu_.End();
        // The dynamic views and the projected points belong to the model shown before.
        DeleteDynViews();
        atomScreen.clear();
        pickList1.clear();
        pickList2.clear();
    }
    GLModelView::SetModel(model);
}

void HVWView::DeleteDynViews() {
    for (ModelDynView* v : dynViews)
        delete v;
    dynViews.clear();
    // Both pointers are cleared with the list so that neither is left pointing at a deleted view.
    mainDynView = activeDynView = nullptr;
}

ErrCode HVWView::CreateGLWindow() {
    glWindowMade_ = true;
    return 0;
}

void HVWView::RenderFrame() {
    if (glWindowMade_) GLModelView::RenderFrame();
}

void HVWView::ActivationNotice(std::int32_t code) {
    activated_ = true;
    if (code == 3) Show();
}

void HVWView::Show() {
    if (window_ != compat::ui::kNoWindow) compat::ui::Windows().Show(window_, true);
}

bool HVWView::DrawPicture(compat::com::MemoryImage&, const compat::ui::Rect&) {
    return false;
}

// Works as a one-shot timer: it is killed on entry and set again at the end, so the period counts
// from the end of the work and a slow step does not overlap the next.
void HVWView::OnTimer(std::uintptr_t id) {
    if (id != kViewTimerId) return;
    compat::ui::KillTimer(window_, id);
    ++timerTicks_;
    if (timerTicks_ % 5 == 0)
        if (CVeranthCtrl* control = FindControl(*this)) control->RefreshToolbar();
    // A hidden view, or one on no screen, leaves the demo where it is.
    if (demo.running && IsOnScreen()) ApplyDemoRotation(AdvanceDemo());
    // Set again only while the view still has a window, so that a torn-down view gets no further
    // ticks.
    if (window_ != compat::ui::kNoWindow)
        compat::ui::SetTimer(window_, kViewTimerId, kViewTimerPeriodMs,
                             [this](compat::ui::WindowHandle, std::uintptr_t timer) { OnTimer(timer); });
}

// The window and all its ancestors must be visible, and its rectangle must overlap the desktop.
// Touching an edge is not enough: with the desktop's right edge at 1920, a view whose left is 1920
// is off screen.
bool HVWView::IsOnScreen() const {
    const compat::ui::WindowTree& tree = compat::ui::Windows();
    for (compat::ui::WindowHandle w = window_; w != compat::ui::kNoWindow;) {
        const compat::ui::WindowState* state = tree.Find(w);
        if (!state || !state->visible) return false;
        w = state->parent;
    }
    const std::optional<compat::ui::Rect> rect = tree.ScreenRect(window_);
    const compat::ui::Rect desktop = compat::ui::CurrentBackend().DesktopRect();
    return rect && rect->left < desktop.right && rect->right > desktop.left && rect->top < desktop.bottom &&
           rect->bottom > desktop.top;
}

// An amplitude of 0 asks for a continuous spin and leaves the stored swing amplitude alone; any
// other value asks for a swing. The sign of the speed is dropped.
void HVWView::StartDemo(const Point3D& axisStart, const Point3D& axisEnd, double speed,
                        std::uint32_t amplitude) {
    if (demo.running) {
        StopDemo();
        if (demo.running) return;
    }
    demo.axisStart = axisStart;
    demo.axisEnd = axisEnd;
    demo.speed = std::fabs(speed);
    demo.spin = amplitude == 0;
    if (amplitude != 0) demo.amplitude = amplitude;
    if (demo.amplitude == 0) demo.amplitude = 90.0;
    demo.pendingSpeed = 0;
    demo.pendingAmplitude = 0;
    demo.tick = 0;
    // The start orientation is saved before the demo is marked as running, so that it is recorded
    // before any step turns the model.
    SaveDemoStartOrientation();
    demo.running = true;
}

// Gives the two selected atoms' positions relative to the view's centre, turned by the main
// dynamic view when there is one. Returns the first atom, or null with the outputs untouched
// unless exactly two atoms are selected; either output may be null.
Atom* HVWView::ProjectSelectedAtomPair(Point3D* first, Point3D* second) {
    PartModel* model = GetModel();
    if (!model) return nullptr;
    const ModelSelectionState& selection = model->GetSelectionState();
    if (selection.GetNumAtomsSelected(true) != 2) return nullptr;
    // In the order they were picked; atoms selected otherwise go in the model's order.
    std::vector<Atom*> pair(selection.order.begin(), selection.order.end());
    if (pair.size() != 2) {
        pair.clear();
        for (Atom* atom : model->GetAtoms())
            if (model->IsAtomSelected(atom, true)) pair.push_back(atom);
    }
    if (pair.size() != 2) return nullptr;
    Atom* a = pair[0];
    Atom* b = pair[1];
    ModelDynView* main = GetMainDynView();
    auto turned = [&](const Atom* atom) {
        const Point3D p = atom->GetXYZ() - center;
        return main ? main->GetTransform().TransformPoint(p) : p;
    };
    if (first) *first = turned(a);
    if (second) *second = turned(b);
    return a;
}

void HVWView::StartDemoFromSettings() {
    Point3D a, b;
    const bool pair = demo.axisCommand == 33599 && ProjectSelectedAtomPair(&a, &b);
    // Without a usable atom pair the stored choice itself changes to 33597, the y axis, so later
    // starts use that too.
    if (demo.axisCommand == 33599 && !pair) demo.axisCommand = 33597;
    Point3D start, end(0, 1, 0);
    if (demo.axisCommand == 33596) end = Point3D(1, 0, 0);
    if (demo.axisCommand == 33598) end = Point3D(0, 0, 1);
    if (pair) {
        start = a;
        end = b;
    }
    // The amplitude is cut to whole numbers and limited before the cast, as converting an
    // out-of-range double to an integer is undefined. Zero, negative, NaN or a fraction such as
    // 0.5 gives 0 and therefore a spin; 45.7 gives 45.
    const double whole = std::trunc(demo.amplitude);
    const std::uint32_t amplitude = demo.spin || !(whole > 0) ? 0u
                                    : whole >= 4294967295.0   ? 4294967295u
                                                              : static_cast<std::uint32_t>(whole);
    StartDemo(start, end, demo.speed == 0 ? 1.0 : demo.speed, amplitude);
}

void HVWView::StopDemo() {
    if (!demo.running) return;
    demo.running = false;
    FinishDemoRotation();
}

// Moves the demo on by one tick and returns the angle for the whole tick count, not the step since
// the last call: a spin at speed 2 gives 20 at tick 10.
double HVWView::AdvanceDemo() {
    DemoRecord& d = demo;
    ++d.tick;
    if (d.spin) {
        // A spin takes a new speed at once, while the swing below waits until its angle is back at
        // zero.
        if (d.pendingSpeed != 0) {
            d.speed = d.pendingSpeed;
            d.pendingSpeed = 0;
        }
        double angle = d.speed * d.tick;
        if (angle > 360)
            angle -= 360;
        else if (angle < -360)
            angle += 360;
        if (std::fabs(angle) < 0.0001) d.tick = 0;
        return angle;
    }
    if (d.speed == 0) d.speed = 1;
    // q ticks make a quarter period, at least 1; kept in 64 bits, so that 2q and the tick products hold.
    auto quarter = [](double amplitude, double speed) -> std::uint64_t {
        // An amplitude smaller than the speed would give 0 and a division by zero later, so the
        // quarter is at least 1: amplitude 5 at speed 10 swings 5, 0, -5, 0.
        const double q = std::trunc(amplitude / speed);
        return q >= 1 && q < 1e12 ? static_cast<std::uint64_t>(q) : 1u;
    };
    const std::uint64_t q = quarter(d.amplitude, d.speed);
    std::uint64_t tick = d.tick;
    // Four quarters make a full swing. With amplitude 90 and speed 1, q is 90: the angle is 90 at
    // tick 90, 0 at 180, -90 at 270, and tick 360 starts again from 0.
    if (tick / q == 4) tick = 0;
    const double angle =
        d.amplitude * std::sin(static_cast<double>(tick) * 1.5707963267948966 / static_cast<double>(q));
    // Ticks 0 and 2q are where the sine crosses zero, so changing the amplitude or speed there
    // causes no jump.
    if ((d.pendingAmplitude != 0 || d.pendingSpeed != 0) && tick % (2 * q) == 0) {
        if (d.pendingAmplitude != 0) d.amplitude = d.pendingAmplitude;
        if (d.pendingSpeed != 0) d.speed = d.pendingSpeed;
        d.pendingAmplitude = 0;
        d.pendingSpeed = 0;
        // The tick is rescaled to the new quarter so that the swing goes on in the same direction:
        // tick 180 with q 90 is quarter 2, and with a new q of 30 it becomes tick 60, again at
        // angle zero.
        tick = (tick / q) * quarter(d.amplitude, d.speed);
    }
    d.tick = static_cast<std::uint32_t>(std::min<std::uint64_t>(tick, 0xFFFFFFFFu));
    return angle;
}

bool HVWView::OnCommand(std::uint32_t id) {
    // A menu opened for another model is ended before the command is offered to it, so the command
    // cannot act on a model no longer shown.
    if (contextMenu_.IsActive() && contextMenu_.GetModel() != GetModel()) contextMenu_.End();
    if (contextMenu_.OnCommand(id, GetModel())) return true;
    if (id == kImportAtomTypeDefinitionsCommand) {
        ImportAtomTypeDefinitions();
        return true;
    }
    if (id >= kFirstToolCommand && id < kFirstToolCommand + 11) {
        // Tool numbers start at 1: command 32513 sets tool 1 and 32523 sets tool 11. This SetTool
        // also hides the text box when another tool is chosen.
        SetTool(static_cast<std::int32_t>(id - kFirstToolCommand) + 1);
        return true;
    }
    return document_ && document_->OnCommand(id);
}

std::optional<compat::ui::CommandState> HVWView::OnUpdateCommand(std::uint32_t id) {
    if (contextMenu_.IsActive() && contextMenu_.GetModel() != GetModel()) contextMenu_.End();
    return contextMenu_.OnUpdateCommand(id);
}

void HVWView::ShowObjectContextMenu(compat::ui::Point screen) {
    if (!contextMenuEnabled || !GetModel()) return;
    // Commands chosen in the menu come back through OnCommand, so the menu may also offer tool and
    // document commands.
    contextMenu_.Show(window_, GetModel(), screen, [this](std::uint32_t id) { return OnCommand(id); });
}

// Handles only the context menu message, whose lParam carries x in the low word and y in the next.
// It counts as handled even when the menu is disabled or there is no model.
bool HVWView::OnWindowMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) {
    constexpr unsigned kContextMenu = 0x007B;
    if (message != kContextMenu) return false;
    // The point is signed: a screen left of or above the primary one has negative coordinates.
    const compat::ui::Point screen{static_cast<std::int16_t>(lParam & 0xFFFF),
                                   static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
    ShowObjectContextMenu(screen);
    return true;
}

void HVWView::ImportAtomTypeDefinitions() {
    compat::ui::FileDialog dialog(
        true, u".plxml", u"", compat::ui::kFileDialogHideReadOnly | compat::ui::kFileDialogOverwritePrompt,
        u"", window_);
    if (dialog.DoModal() != compat::ui::IDOK) return;
    // The typer takes the path in the system code page; it types nothing here (no typer key), and what it
    // builds goes with it.
    VrtFFAtomTypeSetter typer(nullptr);
    typer.ImportDefinitions(compat::text::Narrow(dialog.PathName()));
}

// Stores the view's screen rectangle in the module's shared hover region, which OnMouseMove tests.
// If the window has no screen rectangle, the previous region stays.
void HVWView::UpdateCursor() {
    if (const std::optional<compat::ui::Rect> rect = compat::ui::Windows().ScreenRect(window_))
        GetModuleState().hoverRegion.rect = *rect;
}

void HVWView::OnMouseMove(int x, int y) {
    if (GetModuleState().hoverRegion.Contains(x, y)) UpdateHoverAtCursor();
}

void HVWView::NotifyDataChanged() {
    if (CVeranthCtrl* control = FindControl(*this)) control->FireDataChanged();
}
