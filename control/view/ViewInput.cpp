// The model view's mouse and keyboard: presses routed to the drag trackers or to selection, the wheel, the
// right button's selection, the view's own keys with their temporary tools, and the rotation axis that
// held keys and the rotation zones choose.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "compat/clock/Clock.h"
#include "compat/text/Text.h"
#include "compat/ui/Display.h"
#include "compat/ui/Input.h"
#include "compat/ui/Windows.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/view/HoverText.h"
#include "control/view/PartModelView.h"
#include "control/view/TextBuildingBox.h"
#include "control/view/ViewTrackers.h"
#include "model/containers/ModelObjectSet.h"
#include "model/containers/PartModel.h"
#include "model/containers/SelectionDeletion.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelSelectionState.h"
#include "model/undo/UndoViewActions.h"
#include "platform/PreferenceSettings.h"
#include "render/ModelDynView.h"
#include "render/OGLContext.h"
#include "render/ViewTransforms.h"

using compat::gdi::Point;
namespace ui = compat::ui;

namespace {

// The bits of press_.modifiers. HeldModifiers builds its value for the accelerators from kShift,
// kCtrl and kAlt instead, so each value has to be tested with the set that built it.
constexpr std::uint32_t kCtrlModifier = 256, kShiftModifier = 512, kAltModifier = 2048;
// Degrees in one radian (180 / pi), which turns the dihedral angle into degrees.
constexpr double kInputDegrees = 57.29577951308232;

bool Held(int key) {
    return ui::IsKeyDown(key);
}

// The squared distance past which a press becomes a drag of a tracker.
constexpr double kDragThresholdSquared = 3.0;

} // namespace

// 0 inside or on an edge, 1 left, 2 above, 3 right, 4 below. In a corner the side the point lies
// farther beyond wins, and a tie goes to the left or right side. With a rectangle from (10, 10) to
// (90, 90), the point (4, 2) is 6 out to the left and 8 out above, so the result is 2.
std::int32_t ClassifyPointAgainstRect(const PortRect& r, Point p) {
    const bool xIn = p.x >= r.left && p.x <= r.right, yIn = p.y >= r.top && p.y <= r.bottom;
    if (xIn && yIn) return 0;
    if (p.x < r.left && yIn) return 1;
    if (p.x > r.right && yIn) return 3;
    if (p.y < r.top && xIn) return 2;
    if (p.y > r.bottom && xIn) return 4;
    // Only points in a corner get this far, so exactly one horizontal and one vertical distance
    // are positive, and those two are compared.
    const int dl = r.left - p.x, dr = p.x - r.right, dt = r.top - p.y, db = p.y - r.bottom;
    if (p.y < r.top) return p.x < r.left ? (dl < dt ? 2 : 1) : (dr >= dt ? 3 : 2);
    return p.x < r.left ? (dl < db ? 4 : 1) : (dr < db ? 4 : 3);
}

// Adds the window's place on the screen. When the window has no screen rectangle the client
// coordinates come back unchanged. click_ is fed with these points.
Point PartModelView::ClientToScreenPoint(int x, int y) const {
    if (const std::optional<ui::Rect> r = ui::Windows().ScreenRect(GetWindow()))
        return {x + r->left, y + r->top};
    return {x, y};
}

std::uint32_t PartModelView::HeldModifiers() {
    std::uint32_t modifiers = 0;
    if (Held(ui::VK_SHIFT)) modifiers |= kShift;
    if (Held(ui::VK_CONTROL)) modifiers |= kCtrl;
    if (Held(ui::VK_MENU)) modifiers |= kAlt;
    return modifiers;
}

// wParam holds the button flags in its low 16 bits for mouse messages and the key code for key
// messages. Each mouse case updates click_ before it dispatches, since the handlers ask click_
// whether the press became a drag.
std::intptr_t PartModelView::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    const int x = ui::PointParamX(lParam), y = ui::PointParamY(lParam);
    const auto flags = static_cast<std::uint32_t>(wParam & 0xFFFF);
    switch (message) {
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONDBLCLK: {
        // The press gives the view the keyboard focus, and the view hears of it as from the window system.
        const ui::WindowHandle before = ui::Windows().Focus();
        ui::Windows().SetFocus(GetWindow());
        // The earlier focus has to be read before SetFocus changes it. The second test covers a
        // window that already holds the focus while the view has not yet recorded that.
        if (before != GetWindow() || !hasKeyboardFocus) OnSetFocus();
        const Point s = ClientToScreenPoint(x, y);
        // The system's double click counts only when the press before it stayed a click.
        doubleClick_ = message == ui::WM_LBUTTONDBLCLK && !click_.IsDrag();
        // The double-click test above asks click_ about the previous press, so the new press may
        // be started only after it.
        click_.Start(GetWindow(), s.x, s.y);
        DispatchButtonDown(flags, x, y, 0);
        // DoMouseDown reads the flag during the dispatch. It is cleared at once so that a later
        // middle press, which goes the same way, is not taken for a double click.
        doubleClick_ = false;
        return 0;
    }
    case ui::WM_MBUTTONDOWN:
        DispatchButtonDown(flags, x, y, 0);
        return 0;
    case ui::WM_RBUTTONDOWN:
        rightPress_ = Point{x, y};
        DispatchButtonDown(flags, x, y, 1);
        return 0;
    case ui::WM_LBUTTONUP: {
        const Point s = ClientToScreenPoint(x, y);
        click_.ReleasedAt(s.x, s.y);
        DispatchButtonUp(flags, x, y);
        return 0;
    }
    case ui::WM_MBUTTONUP:
        DispatchButtonUp(flags, x, y);
        return 0;
    case ui::WM_MOUSEMOVE: {
        const Point s = ClientToScreenPoint(x, y);
        click_.PointerAt(s.x, s.y);
        OnMouseMoveAt(flags, x, y);
        return 0;
    }
    case ui::WM_MOUSEWHEEL:
        // The wheel message carries screen coordinates, unlike the other mouse messages here, and
        // OnMouseWheel converts them itself.
        return OnMouseWheel(flags, ui::WheelDelta(wParam), x, y);
    case ui::WM_KEYDOWN: {
        if (!TranslateAccelerator(static_cast<std::uint32_t>(wParam), HeldModifiers()))
            OnKeyDown(static_cast<std::uint32_t>(wParam));
        return 0;
    }
    case ui::WM_KEYUP:
        OnKeyUp(static_cast<std::uint32_t>(wParam));
        return 0;
    // A key pressed with Alt comes as a system key: the accelerators with Alt (Shift+Alt+C, Ctrl+Alt+C)
    // take it first; any other reaches the view as Alt, and none gets default processing.
    case ui::WM_SYSKEYDOWN:
        // The Alt key itself is not offered to the accelerators. What they do not take reaches
        // OnKeyDown as code 18, which begins temporary tool 3.
        if (wParam == ui::VK_MENU ||
            !TranslateAccelerator(static_cast<std::uint32_t>(wParam), HeldModifiers()))
            OnKeyDown(ui::VK_MENU);
        return 0;
    case ui::WM_SYSKEYUP:
        // The release is reported under the code that OnKeyDown was given, because
        // EndTemporaryTool compares the two.
        OnKeyUp(ui::VK_MENU);
        return 0;
    default:
        return 0;
    }
}

// ---- presses ----

void PartModelView::DispatchButtonDown(std::uint32_t flags, int x, int y, int mode) {
    PartModel* model = GetModel();
    if (!model) return;
    // A right press only selects: it leaves press_ alone, so no drag or rectangle can follow from
    // it.
    if (mode == 1) {
        // The right button selects what lies under the cursor, so that the context menu applies to it.
        ModelObject* hit = HitTest({x, y}, false);
        const bool shift = (flags & ui::MK_SHIFT) != 0;
        // A bond that is already selected falls through to the atom test, fails it and returns.
        // Like the early return for a selected atom, this keeps a selection of several objects
        // whole when one of them is pressed.
        if (auto* bond = dynamic_cast<Bond*>(hit); bond && !model->IsBondSelected(bond, true)) {
            if (!shift) model->ClearSelection();
            model->ToggleBondSelection(bond);
        } else if (auto* atom = dynamic_cast<Atom*>(hit)) {
            if (model->IsAtomSelected(atom, true)) return;
            if (!shift) model->ClearSelection();
            model->ToggleAtomSelection(atom, false);
        } else {
            // Empty space also ends here, so a right press there does not clear the selection.
            return;
        }
        model->Redraw(true, false, false);
        return;
    }
    // The second of the two buttons starts no new press. The running one goes on, and StartTracker
    // looks at both buttons once the drag begins.
    if ((flags & ui::MK_LBUTTON) && (flags & ui::MK_MBUTTON)) return;
    std::uint32_t modifiers = 0;
    if (flags & ui::MK_CONTROL) modifiers |= kCtrlModifier;
    if (flags & ui::MK_SHIFT) modifiers |= kShiftModifier;
    // The mouse flags have no bit for Alt, so its state is read from the keyboard.
    if (Held(ui::VK_MENU)) modifiers |= kAltModifier;
    DoMouseDown(x, y, modifiers, (flags & ui::MK_MBUTTON) != 0);
}

// Decides what the press will become: a tracker drag, a double click, a selection rectangle, or a
// selection that may turn into a drag of the model out of the view. Moves and the release then act
// on press_. The model is used unchecked, so the caller must have made sure there is one.
void PartModelView::DoMouseDown(int x, int y, std::uint32_t modifiers, bool middle) {
    PartModel* model = GetModel();
    RememberClientRect();
    const bool shift = (modifiers & kShiftModifier) != 0;
    if (GetTextBox().IsVisible() && !shift) HideTextBox();
    ModelObject* hit = HitTest({x, y}, false);
    auto* atom = dynamic_cast<Atom*>(hit);
    auto* bond = dynamic_cast<Bond*>(hit);
    press_ = Press();
    press_.active = true;
    press_.middle = middle;
    press_.point = press_.last = {x, y};
    press_.modifiers = modifiers;
    press_.shiftFree = shift && !IsDemoRunning();
    const std::int32_t t = GetTool();
    const bool anySelected = model->GetNumAtomsSelected(true) > 0;
    // Tools 3 and 4 and the middle button go to the trackers. Tool 2 does too, unless Shift is
    // held with at least one atom selected and no demo running: then the press goes on below and
    // ends as a drag out.
    if (t == 3 || t == 4 || (t == 2 && !(press_.shiftFree && anySelected)) || middle) {
        // The trackers move or turn the marked atoms: the selection when the pressed object belongs to it,
        // else the pressed object alone.
        press_.trackerRoute = true;
        // This route returns before doubleClick_ is looked at, and it drops the saved selection so
        // that a later double click cannot bring back a stale one.
        preClickSelection_.reset();
        model->ClearSelectionMarks();
        if ((atom && model->IsAtomSelected(atom, true)) || (bond && model->IsBondSelected(bond, true)))
            model->SyncSelectionMarks(true);
        return;
    }
    // The first press of the pair has already changed the selection, so the one saved before it is
    // put back, provided the pointer moved at most 5 pixels each way: from (100, 100) to (105, 96)
    // restores, to (106, 100) does not. press_ is emptied first, so the release that follows does
    // nothing.
    if (doubleClick_) {
        press_ = Press();
        if (preClickSelection_ && std::abs(x - preClickPoint_.x) <= 5 && std::abs(y - preClickPoint_.y) <= 5)
            model->SetSelectionState(*preClickSelection_);
        preClickSelection_.reset();
        DoDoubleClick(hit, x, y, shift);
        return;
    }
    // Saved before SelectPressed changes the selection, for the double click that may follow.
    preClickSelection_ = std::make_unique<ModelSelectionState>(model->GetSelectionState());
    preClickPoint_ = {x, y};
    // The selection stays as it is until the release, when SelectRectangle clears or extends it.
    if (!hit && (t == 1 || t == 5 || t == 10)) {
        press_.rectangle = true;
        return;
    }
    if ((t >= 6 && t <= 9) || t == 11) return; // these tools do nothing on a press
    SelectPressed(hit, shift);
    if (t == kTextBuildingTool) ShowTextBoxAt(x, y);
    // The move tool, the text tool and Shift with the translation tool over a selection drag the model out.
    press_.dragOut = t == 5 || t == kTextBuildingTool || (t == 2 && press_.shiftFree && anySelected);
}

// A press on an object selects it: alone, or added to (Shift) or taken from the selection; a press on
// empty space clears the selection (unless Shift).
void PartModelView::SelectPressed(ModelObject* hit, bool shift) {
    PartModel* model = GetModel();
    if (auto* atom = dynamic_cast<Atom*>(hit)) {
        // After the clearing the toggle can only select. With Shift nothing is cleared, and the
        // same toggle takes out an atom that was already selected.
        if (!shift) model->ClearSelection();
        model->ToggleAtomSelection(atom, true);
    } else if (auto* bond = dynamic_cast<Bond*>(hit)) {
        if (!shift) model->ClearSelection();
        model->ToggleBondSelection(bond);
    } else if (!shift) {
        model->ClearSelection();
    }
    model->Redraw(true, false, false);
}

// Chooses the tracker from the buttons held now, not those at the press. The middle button alone
// translates and both together rotate, whatever the tool; otherwise the tool decides. The tracker
// starts from the press point, so the distance covered before the threshold is not lost.
void PartModelView::StartTracker() {
    PartModel* model = GetModel();
    const bool left = Held(ui::VK_LBUTTON), middle = Held(ui::VK_MBUTTON);
    const std::int32_t t = GetTool();
    std::unique_ptr<CRotationTracker> tracker;
    if (middle && !left) {
        tracker = std::make_unique<TranslationTracker>(*this, press_.shiftFree, press_.middle);
    } else if (t == 3 || (left && middle)) {
        // The axis is chosen once, from the keys held now and the zone of the press point. 0 means
        // free rotation with the track ball.
        const std::int32_t axis = GetRotationMode(press_.point);
        if (axis == 0)
            tracker = std::make_unique<CRotationTrackBall>(*this, press_.shiftFree);
        else
            tracker = std::make_unique<CRotationTrackAxis>(*this, axis, press_.shiftFree, Held('N'));
    } else if (t == 4) {
        tracker = std::make_unique<CZoomTracker>(*this);
    } else if (t == 2) {
        tracker = std::make_unique<TranslationTracker>(*this, press_.shiftFree, press_.middle);
    }
    // No row applies (a middle press released as the drag began, with another tool): the press ends here.
    if (!tracker || !model || !tracker->Start(press_.point)) {
        press_ = Press();
        return;
    }
    // Stored only after Start has succeeded, so a tracker in tracker_ is a running one.
    // FinishPress takes it out again.
    tracker_ = std::move(tracker);
}

void PartModelView::OnMouseMoveAt(std::uint32_t flags, int x, int y) {
    if (!press_.active) {
        if ((flags & (ui::MK_LBUTTON | ui::MK_MBUTTON | ui::MK_RBUTTON)) == 0) SetCursorForPoint(x, y);
        return;
    }
    const Point p{x, y};
    if (press_.dragOut) {
        const double dx = x - press_.point.x, dy = y - press_.point.y;
        // The distance must exceed the square root of 3: a move of (1, 1) gives 2 and stays a
        // press, a move of (2, 0) gives 4 and starts the drag.
        if (dx * dx + dy * dy <= kDragThresholdSquared) return;
        // The press ends before the drag begins. DragModelOut returns only when the drag is over,
        // and a button release that arrives afterwards then finds no active press.
        press_ = Press();
        DragModelOut();
        return;
    }
    // The tracker is made by the first move past the threshold, and that same move is then passed
    // on to it.
    if (press_.trackerRoute && !tracker_) {
        const double dx = x - press_.point.x, dy = y - press_.point.y;
        if (dx * dx + dy * dy <= kDragThresholdSquared) return;
        StartTracker();
    }
    if (tracker_) tracker_->Move(p);
    press_.last = p;
}

void PartModelView::DispatchButtonUp(std::uint32_t flags, int x, int y) {
    if (!press_.active) return;
    press_.last = {x, y};
    // The flags tell which buttons are still down. The press ends only when the button that began
    // it is up: with a left press running, letting go of an added middle button changes nothing.
    if (press_.middle ? (flags & ui::MK_MBUTTON) != 0 : (flags & ui::MK_LBUTTON) != 0) return;
    FinishPress();
}

// Ends the press as a tracker drag, as a rectangle, or as a click made with a tracker tool. A
// press that could have become a drag out but never passed the threshold needs nothing more, since
// its selection was made on the press.
void PartModelView::FinishPress() {
    if (tracker_) {
        // Taken out of the member first, so tracker_ is already empty while Finish runs.
        std::unique_ptr<CRotationTracker> tracker = std::move(tracker_);
        tracker->Finish();
    } else if (press_.rectangle) {
        SelectRectangle(press_.point, press_.last, (press_.modifiers & kShiftModifier) != 0);
    } else if (press_.trackerRoute && !press_.middle && !click_.IsDrag() &&
               compat::clock::SteadyMs() - click_.startMs <= ui::Screen().doubleClickMs) {
        // The left button of the rotate, zoom or translate tool let go where it went down, within the
        // double-click time: a click, which selects as the other tools' presses do, not a drag.
        SelectPressed(HitTest(press_.point, false), (press_.modifiers & kShiftModifier) != 0);
    }
    press_ = Press();
}

void PartModelView::SelectRectangle(Point a, Point b, bool shift) {
    PartModel* model = GetModel();
    const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    // A rectangle of at most 2 pixels each way with nothing selected is ignored. With a selection
    // it goes on, which is how a plain click on empty space clears it.
    if (right - left <= 2 && bottom - top <= 2 && model->GetNumObjectsSelected() == 0) return;
    if (!shift) model->ClearSelection();
    for (Atom* atom : model->GetAtoms()) {
        if (!atom || !model->IsAtomVisible(atom)) continue;
        const Point p = ModelToScreen(atom->GetXYZ(), false);
        // The right and bottom edges are excluded, so a rectangle of no width takes no atom. With
        // Shift, atoms inside that were already selected are toggled off.
        if (p.x >= left && p.x < right && p.y >= top && p.y < bottom) model->ToggleAtomSelection(atom, false);
    }
    const std::int32_t n = model->GetNumAtomsSelected(true);
    // The atoms were toggled in the order of GetAtoms, which need not follow the bonds. The count
    // includes atoms that Shift kept from before.
    if (n == 3 || n == 4) model->OrderSelectedAtomsAsChain();
    model->Redraw(true, false, false);
    model->NotifyDataChanged();
    if (GetTool() == kTextBuildingTool) ShowTextBoxAt(a.x, a.y);
}

// ---- the wheel ----

std::intptr_t PartModelView::OnMouseWheel(std::uint32_t flags, int delta, int screenX, int screenY) {
    (void)flags;
    PartModel* model = GetModel();
    if (!model) return 1;
    Point client{screenX, screenY};
    if (const std::optional<ui::Rect> r = ui::Windows().ScreenRect(GetWindow()))
        client = {screenX - r->left, screenY - r->top};
    // In tool 3 an axis of 1 to 3 makes the wheel rotate. Free rotation (0), the atom pair (4) and
    // the bond (5) fall through to the zoom.
    const std::int32_t axis = GetRotationMode(client);
    if (GetTool() == 3 && axis >= 1 && axis <= 3) {
        // The division is exact: a partial notch turns by a fraction of a degree.
        const double degrees = delta / 120.0;
        // RotateViewBy numbers the axes differently: mode 2 becomes 0, mode 1 stays 1 and mode 3
        // becomes 2. Mode 1 also turns the other way. A delta of 60 in mode 2 turns by half a
        // degree.
        RotateViewBy(axis == 2 ? 0 : axis == 3 ? 2 : 1, axis == 1 ? -degrees : degrees);
        return 1;
    }
    // Here the division drops partial notches: a delta of 240 gives 2 and a zoom 1.10 times as
    // large, -120 gives 0.95 times, and 60 leaves the zoom as it is.
    const int n = delta / 120;
    SetZoom((1 + 0.05 * n) * zoom, true);
    projectionDirty = true;
    RenderFrame();
    return 1;
}

// ---- the rotation axis ----

std::int32_t PartModelView::GetRotationMode(Point point) {
    // Results: 0 free, 1 to 3 for the axes of the Y, X and Z keys, 4 the selected atom pair, 5 the
    // selected bond. Held keys come before the zones and count with any tool; the zones count only
    // with tool 3 and when the preferences show them.
    if (Held('X')) return 2;
    if (Held('Y')) return 1;
    if (Held('Z')) return 3;
    if (Held('V')) return ProjectSelectedAtomPair(nullptr, nullptr) ? 4 : 0;
    const bool bn = Held('B') || Held('N');
    if (Held(ui::VK_SHIFT) && bn) return GetSelectedRotationBond(nullptr, nullptr, nullptr) ? 5 : 0;
    if (GetTool() != 3 || !GetModel() || !GetPreferenceSettings()->guiShowRotationZone) return 0;
    PortRect r = GetViewRect();
    // The zones are the margin outside the inset rectangle. In a view 400 by 300 with a width of
    // 30, the point (380, 150) lies beyond the inset's right edge at 370, which gives mode 2.
    const std::int32_t width = GetRotationZoneWidth(r);
    r.left += width;
    r.right -= width;
    r.top += width;
    r.bottom -= width;
    switch (ClassifyPointAgainstRect(r, point)) {
    case 1:
        // The left zone serves the selection: the bond when B or N is held and there is one, else
        // the atom pair, else free rotation.
        if (bn && GetSelectedRotationBond(nullptr, nullptr, nullptr)) return 5;
        return ProjectSelectedAtomPair(nullptr, nullptr) ? 4 : 0;
    case 2:
        return 3;
    case 3:
        return 2;
    case 4:
        return 1;
    default:
        return 0;
    }
}

// Finds the bond to rotate about from a selection of two atoms and one bond, or of four atoms and
// three bonds in a chain, whose middle bond it is. Each output may be null, and none is written
// when the result is null.
Bond* PartModelView::GetSelectedRotationBond(Point3D* first, Point3D* second, double* angle) {
    PartModel* model = GetModel();
    if (!model) return nullptr;
    const std::int32_t atoms = model->GetNumAtomsSelected(true), bonds = model->GetNumBondsSelected(true);
    Bond* found = nullptr;
    Atom* end1 = nullptr;
    Atom* end2 = nullptr;
    if (atoms == 2 && bonds == 1) {
        Atom* a = model->GetSelectedAtom(0);
        for (int i = 0; a && i < a->GetNumBonds() && !found; ++i)
            if (Bond* b = a->GetBond(i); b && model->IsBondSelected(b, true)) found = b;
    } else if (atoms == 4 && bonds == 3) {
        Atom* a[4];
        for (int i = 0; i < 4; ++i)
            a[i] = model->GetSelectedAtom(i);
        int xi = 0;
        // Finds an atom bonded to the first one. 0 can stand for "none" because the search starts
        // at 1.
        for (int i = 1; i < 4 && !xi; ++i)
            if (a[i] && FindBondBetween(a[0], a[i])) xi = i;
        if (!xi) return nullptr;
        Atom* x = a[xi];
        Atom* m[2];
        for (int i = 1, k = 0; i < 4; ++i)
            if (i != xi) m[k++] = a[i];
        Bond* ax = FindBondBetween(a[0], x);
        Atom* ends[2] = {ax->GetAtom1(), ax->GetAtom2()};
        // If the other two atoms are bonded as well, the middle bond joins the two pairs: chain
        // 1-2-3-4 selected in that order has pairs 1-2 and 3-4, and the bond 2-3 is found with
        // ends 1 and 4. Otherwise the first pair must itself be the middle, with one remaining
        // atom on each side, tried both ways round. Three atoms around one centre match neither
        // case and give null.
        if (FindBondBetween(m[0], m[1])) {
            for (int e = 0; e < 2 && !found; ++e)
                for (int k = 0; k < 2 && !found; ++k)
                    if (Bond* b = FindBondBetween(ends[e], m[k])) {
                        found = b;
                        end1 = ends[1 - e];
                        end2 = m[1 - k];
                    }
        } else if (FindBondBetween(ends[0], m[0]) && FindBondBetween(ends[1], m[1])) {
            found = ax;
            end1 = m[0];
            end2 = m[1];
        } else if (FindBondBetween(ends[0], m[1]) && FindBondBetween(ends[1], m[0])) {
            found = ax;
            end1 = m[1];
            end2 = m[0];
        }
    }
    if (!found) return nullptr;
    Atom* b1 = found->GetAtom1();
    Atom* b2 = found->GetAtom2();
    // The ends are given relative to the view's centre and turned by its rotation; zoom is not
    // applied.
    const hv::MatrixTemplate3D<double> rotation = GetViewRotation();
    if (first) *first = rotation.TransformPoint(b1->GetXYZ() - center);
    if (second) *second = rotation.TransformPoint(b2->GetXYZ() - center);
    // The negated dihedral angle in degrees for a chain of four. For two atoms there is no such
    // angle, and 360 marks that.
    if (angle) {
        if (end1 && end2) {
            // The chain's ends lie next to the bond's atoms: put each next to its own atom.
            if (!FindBondBetween(end1, b1)) std::swap(end1, end2);
            *angle =
                -DihedralAngle(end1->GetXYZ(), b1->GetXYZ(), b2->GetXYZ(), end2->GetXYZ()) * kInputDegrees;
        } else {
            *angle = 360;
        }
    }
    return found;
}

// ---- keys ----

bool PartModelView::BeginTemporaryTool(std::int32_t newTool, std::uint32_t key) {
    // savedTool_ is 0 when no temporary tool is active. The first key wins: its own repeats and
    // further keys end here, so the saved tool is not overwritten by a temporary one.
    if (savedTool_ != 0) return false;
    // Tool 3 is let through even when it is already current, so a held axis key still goes through
    // SetTool.
    if (newTool == GetTool() && newTool != 3) return false;
    temporaryKey_ = key;
    savedTool_ = GetTool();
    SetTool(newTool);
    return true;
}

bool PartModelView::EndTemporaryTool(std::uint32_t key) {
    // Only the key that began the temporary tool ends it; letting go of Ctrl while X holds the
    // tool changes nothing.
    if (savedTool_ == 0 || key != temporaryKey_) return false;
    if (GetTool() == savedTool_ && savedTool_ != 3) return false;
    SetTool(savedTool_);
    savedTool_ = 0;
    temporaryKey_ = 0;
    return true;
}

void PartModelView::OnKeyDown(std::uint32_t key) {
    PartModel* model = GetModel();
    switch (key) {
    case 8:
    case 46:
        OnCommand(57632);
        return;
    case 32:
        CycleDisplayModeUnlessTyping();
        return;
    case 27:
        if (CVeranthCtrl* control = FindControl(*this); control && control->IsFullScreen()) OnCommand(33580);
        return;
    case 37:
    case 39:
        // The left arrow turns by -5 and the right one by 5 about axis 1, or about axis 2 while Z
        // is held. The up and down arrows do the same with axis 0.
        RotateViewBy(Held('Z') ? 2 : 1, key == 37 ? -5 : 5);
        return;
    case 38:
    case 40:
        RotateViewBy(Held('Z') ? 2 : 0, key == 38 ? -5 : 5);
        return;
    case 187:
        ZoomInStep();
        return;
    case 189:
        ZoomOutStep();
        return;
    case 'S':
    case 115:
        BeginTemporaryTool(1, key);
        return;
    case 17:
        BeginTemporaryTool(2, key);
        return;
    case 18:
    case 'X':
    case 'Y':
    case 'Z':
    case 120:
    case 121:
    case 122:
        BeginTemporaryTool(3, key);
        return;
    case 'B':
    case 'N':
    case 98:
    case 110:
        // B and N need Shift, as in GetRotationMode, and then share the test for V.
        if (!Held(ui::VK_SHIFT)) return;
        [[fallthrough]];
    case 'V':
    case 118:
        // The tool changes only when the selection offers a pair or a bond to turn about.
        if (ProjectSelectedAtomPair(nullptr, nullptr) || GetSelectedRotationBond(nullptr, nullptr, nullptr))
            BeginTemporaryTool(3, key);
        return;
    case 'A':
    case 'Q':
    case 'W':
    case 97:
    case 113:
    case 119:
        BeginTemporaryTool(4, key);
        return;
    case 'K':
    case 107:
        if (Held(ui::VK_CONTROL) && model) ToggleDelocalizedBondStyle();
        return;
    default:
        return;
    }
}

void PartModelView::OnKeyUp(std::uint32_t key) {
    EndTemporaryTool(key);
}

// ---- the hover popup ----

void PartModelView::UpdateHoverAtCursor() {
    const ui::CursorPoint c = ui::GetCursorPos();
    Point client{c.x, c.y};
    if (const std::optional<ui::Rect> r = ui::Windows().ScreenRect(GetWindow()))
        client = {c.x - r->left, c.y - r->top};
    UpdateHoverAtPoint(client.x, client.y);
}

void PartModelView::UpdateHoverAtPoint(int x, int y) {
    if (press_.active || Held(ui::VK_LBUTTON) || Held(ui::VK_MBUTTON) || Held(ui::VK_RBUTTON)) return;
    if (ui::Windows().Focus() != GetWindow() || !GetModel()) return;
    const PortRect r = GetViewRect();
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return;
    if (IsDemoRunning()) return;
    ModelObject* hit = HitTest({x, y}, false);
    // Moving on to empty space gives a null object that differs from the last one, so
    // ShowHoverInfo is called and takes the popup away.
    if (hit == hoverObject_) return;
    ShowHoverInfo(hit, WhichViewport({x, y}) == 2);
}

// hoverObject_ keeps its value, so UpdateHoverAtPoint does not bring the popup back while the
// pointer stays on the same object.
void PartModelView::HideHoverPopup() {
    if (!hoverShown_) return;
    hoverShown_ = false;
    RenderFrame();
}

// Takes the old popup away, then builds, places and draws the new one. A null object leaves the
// text empty and so only removes. For an atom or bond a model must be present.
void PartModelView::ShowHoverInfo(ModelObject* object, bool secondImage) {
    hoverObject_ = object;
    if (hoverShown_) {
        hoverShown_ = false;
        // Taking the rotation zone away presents the frame again, which removes the earlier popup; without a
        // zone shown nothing is presented, so the frame is rendered here.
        const bool zoneShown = rotationZoneShown;
        ShowRotationZone(false);
        if (!zoneShown) RenderFrame();
    }
    PartModel* model = GetModel();
    std::int32_t widest = 0;
    hoverText_.clear();
    PortRect O;
    // Lines are measured in the popup's font.
    const PreferenceSettings& p = *GetPreferenceSettings();
    // Points become pixels at 96 per inch: size 9 gives 12. The lower bound of 1 covers a size of
    // zero.
    const compat::gdi::Font font =
        compat::gdi::CreateFont({p.popupFontName, std::max(1, p.popupFontSize * 96 / 72)});
    compat::gdi::DeviceContext measuring;
    measuring.SelectFont(font);
    const HoverTextMeasure measure = [&](const std::string& line) {
        return static_cast<std::int32_t>(measuring.GetTextExtent(compat::text::FromUtf8(line)).cx);
    };
    if (auto* atom = dynamic_cast<Atom*>(object)) {
        hoverText_ = BuildAtomHoverText(*model, *atom, widest, measure);
        O = GetAtomScreenRect(*atom, secondImage);
    } else if (auto* bond = dynamic_cast<Bond*>(object)) {
        hoverText_ = BuildBondHoverText(*model, *bond, widest, measure);
        O = GetBondScreenRect(*bond, secondImage);
    }
    if (hoverText_.empty()) return;
    const PortRect V = GetViewport(secondImage);
    // The popup goes to the side with more room, and to the right on a tie. In a viewport from 0
    // to 400 an object from 300 to 320 has 80 pixels on its right and 300 on its left, so the text
    // ends at its left edge.
    hoverRightAligned_ = V.right - O.right < O.left - V.left;
    const std::int32_t middle = (O.top + O.bottom) / 2;
    if (hoverRightAligned_)
        hoverAnchor_ = PortRect{middle, O.left - (widest + 1) - 6, middle, O.left};
    else
        hoverAnchor_ = PortRect{middle, O.right, middle, O.right + (widest + 1) + 6};
    DrawHoverText(font);
    hoverShown_ = true;
}

void PartModelView::DrawHoverText(const compat::gdi::Font& font) {
    PortWindow* window = GetGLWindow().GetWindow();
    if (!window) return;
    const PreferenceSettings& p = *GetPreferenceSettings();
    // Paints straight onto the window's finished image, which is why rendering the frame again
    // removes the popup.
    compat::gdi::DeviceContext dc(&window->image);
    dc.SelectFont(font);
    dc.SetTextColor(p.popupFontColor);
    std::vector<std::u16string> lines;
    // The bound includes the text's size, so a text that ends in a line break yields a last empty
    // line: "a\r\nb" gives two lines and "a\n" gives "a" and an empty one.
    for (std::size_t at = 0; at <= hoverText_.size();) {
        std::size_t end = hoverText_.find('\n', at);
        if (end == std::string::npos) end = hoverText_.size();
        std::string line = hoverText_.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(compat::text::FromUtf8(line));
        at = end + 1;
    }
    int width = 0;
    const int lineHeight = dc.GetTextMetrics().height;
    for (const std::u16string& line : lines)
        width = std::max(width, static_cast<int>(dc.GetTextExtent(line).cx));
    const int height = lineHeight * static_cast<int>(lines.size());
    // The box sits on the anchor's middle, left-aligned from its left end or right-aligned to its right end,
    // kept 3 pixels inside the view.
    const PortRect view = GetViewRect();
    int left = hoverRightAligned_ ? hoverAnchor_.right - width : hoverAnchor_.left;
    left = std::max(left, view.left + 3);
    // Applied last, so the right edge wins when the text is too wide: in a view from 0 to 400 a
    // width of 500 moves left from 3 to -103.
    left = std::min(left, view.right - 3 - width);
    // Centred on the anchor but not bounded; the clip region cuts off what passes the view's top
    // or bottom.
    const int top = hoverAnchor_.top - height / 2;
    compat::gdi::Rect box{left - 3, top - 3, left + width + 3, top + height + 3};
    compat::gdi::Region clip(compat::gdi::Rect{view.left, view.top, view.right, view.bottom});
    dc.SelectClipRegion(&clip);
    dc.SelectPen({compat::gdi::PenStyle::Solid, 1, p.popupFontColor});
    dc.SelectBrush({compat::gdi::BrushStyle::Null});
    // This outline, one pixel to the right and down, is drawn before the fill covers all but its
    // right and bottom edges, which remain as a thin shadow.
    dc.Rectangle({box.left + 1, box.top + 1, box.right + 1, box.bottom + 1});
    dc.FillRect(box, p.popupBackgroundColor);
    dc.Rectangle(box);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int x =
            hoverRightAligned_ ? left + width - static_cast<int>(dc.GetTextExtent(lines[i]).cx) : left;
        dc.TextOut({x, top + lineHeight * static_cast<int>(i)}, lines[i]);
    }
    // The context was given a pointer to clip, which is destroyed before dc, so it is taken out
    // first.
    dc.SelectClipRegion(nullptr);
}
