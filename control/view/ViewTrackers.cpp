/*
 * Turns mouse drags into rotation, translation and zoom of the view, or into movement of the
 * atoms. A drag runs Start, Move for each cursor point and then Finish, and Start may refuse it.
 * The rotation trackers share Update, which puts a saved transform back and applies the whole
 * rotation so far, as given by the tracker's ApplyRotation; translation and zoom change the view
 * or the atoms directly. The end of a rotation or translation briefly restores the starting state
 * so that the undo record is made from it, while zoom opens its undo command at Start.
 */
#include "control/view/ViewTrackers.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "compat/ui/Input.h"
#include "control/view/PartModelView.h"
#include "model/containers/PartModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/undo/UndoChangeAtomPos.h"
#include "model/undo/UndoViewActions.h"
#include "render/BondWalks.h"
#include "render/ModelDynView.h"
#include "render/ViewTransforms.h"

namespace {

constexpr double kTrackerDegrees = 57.29577951308232;
constexpr double kTrackerPi = 3.14159265358979323846;

// The two-argument arc tangent, with x = 0 giving pi/2 for y > 0 and 3 pi/2 otherwise.
double ArcTan(double y, double x) {
    if (x == 0) return y > 0 ? kTrackerPi / 2 : 3 * kTrackerPi / 2;
    return std::atan2(y, x);
}

// Elements 12 to 14 hold the translation, and the code below that clears or reads a transform's
// shift relies on this layout.
hv::MatrixTemplate3D<double> Translation(const Point3D& t) {
    hv::MatrixTemplate3D<double> m;
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
    return m;
}

std::string Degrees(double radians) {
    char buffer[64];
    // The degree sign is the single Latin-1 byte 0xB0, so this text is not UTF-8; pi / 2 gives
    // 90.00 and the sign.
    std::snprintf(buffer, sizeof buffer, "%.2f\xB0", radians * kTrackerDegrees);
    return buffer;
}

bool IsZero(const Point3D& p) {
    return p.x == 0 && p.y == 0 && p.z == 0;
}

} // namespace

// Both points are offsets from the ball's centre, p the earlier and d the new one. Each is lifted
// onto a sphere of radius 1.1 r, and the angles are the differences between the two lifted
// directions. With r = 100, p = (0, 0) and d = (10, 0) the depths are 110 and 109, so aboutX is 0
// and aboutY is -atan(10 / 109), about -5.2 degrees. An earlier point outside r gives no rotation.
void TrackballAngles(compat::gdi::Point d, compat::gdi::Point p, std::int32_t r, double& aboutX,
                     double& aboutY) {
    aboutX = aboutY = 0;
    const double pLength = std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
    if (pLength > r) return;
    const double m = 1.1 * r;
    const double o = std::trunc(std::sqrt(m * m - pLength * pLength));
    double dx = d.x, dy = d.y;
    const double dLength = std::sqrt(dx * dx + dy * dy);
    double t = 0;
    if (dLength > m) {
        // A new point beyond the sphere is pulled back to its rim, where the depth t is 0; the
        // square root below would otherwise get a negative number.
        dx = std::trunc(dx * m / dLength);
        dy = std::trunc(dy * m / dLength);
    } else {
        t = std::trunc(std::sqrt(m * m - dLength * dLength));
    }
    aboutX = ArcTan(t, dy) - ArcTan(o, p.y);
    aboutY = ArcTan(p.x, o) - ArcTan(dx, t);
}

// Half a degree for each pixel from the press, in radians: in mode 1, 90 pixels to the right give
// 45 degrees, and in mode 3 they give -45. Modes 2, 4 and 5 follow the vertical distance.
double AxisAngle(compat::gdi::Point cursor, compat::gdi::Point press, std::int32_t mode) {
    double pixels = 0;
    switch (mode) {
    case 1:
        pixels = cursor.x - press.x;
        break;
    case 3:
        pixels = press.x - cursor.x;
        break;
    case 2:
    case 4:
    case 5:
        pixels = cursor.y - press.y;
        break;
    default:
        return 0;
    }
    return pixels * 0.5 / kTrackerDegrees;
}

bool IsIdentity(const hv::MatrixTemplate3D<double>& m) {
    // The translation in elements 12 to 14 is not compared, so a matrix that only shifts counts as
    // the identity.
    return m[0] == 1 && m[5] == 1 && m[10] == 1 && m[15] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 0 &&
           m[6] == 0 && m[7] == 0 && m[11] == 0;
}

// ---- the base ----

CRotationTracker::CRotationTracker(PartModelView& view, std::int32_t axisMode)
    : view_(view), model_(view.GetModel()), axisMode_(axisMode) {
    SaveTransforms();
}

bool CRotationTracker::Track(compat::gdi::Point press, const std::vector<compat::gdi::Point>& cursor) {
    // A refused Start ends here without Finish, so nothing is moved or recorded.
    if (!Start(press)) return false;
    for (const compat::gdi::Point& p : cursor)
        Move(p);
    Finish();
    return true;
}

void CRotationTracker::SaveTransforms() {
    if (ModelDynView* main = view_.GetMainDynView()) savedMain_ = main->GetTransform();
    if (moving_) savedMoving_ = moving_->GetTransform();
}

void CRotationTracker::RestoreTransforms() {
    if (ModelDynView* main = view_.GetMainDynView()) main->SetTransform(savedMain_);
    if (moving_) moving_->SetTransform(savedMoving_);
}

// Gives the moving atoms a view of their own. If the split fails, moving_ falls back to the main
// view and the drag turns that instead; callers tell the cases apart by comparing moving_ with the
// main view.
void CRotationTracker::SplitMoving(Bond* bond, Atom* atom) {
    main_ = view_.GetMainDynView();
    moving_ = main_ ? view_.SplitDynView(main_, bond, atom) : nullptr;
    if (moving_) {
        // The new view starts with the main view's transform, so its atoms do not jump, and the
        // transforms are saved again because the constructor's save came before this view existed.
        moving_->SetTransform(main_->GetTransform());
        SaveTransforms();
    } else {
        moving_ = main_;
    }
}

// The mean position, in model coordinates, of the visible atoms: those the given view owns, or the
// whole model's for null or the main view. Without such atoms it is the origin.
Point3D CRotationTracker::CentroidOf(ModelDynView* view) const {
    Point3D sum;
    std::int64_t n = 0;
    if (!model_) return sum;
    const bool main = view == nullptr || view == view_.GetMainDynView();
    for (Atom* atom : model_->GetAtoms()) {
        if (!atom) continue;
        if (!model_->IsAtomVisible(atom)) continue;
        if (!main && !view->Owns(atom)) continue;
        sum += atom->GetXYZ();
        ++n;
    }
    if (n > 0) sum.DivideBy(static_cast<double>(n));
    return sum;
}

void CRotationTracker::Report(const std::string& text) {
    status_ = text;
}

bool CRotationTracker::Begin() {
    // End needs this transform to record the undo step from the state before the drag.
    if (ModelDynView* main = view_.GetMainDynView()) start_ = main->GetTransform();
    if (!model_ || CheckViewChange(*model_) != 0) return false;
    view_.tracking = true;
    return true;
}

void CRotationTracker::Update() {
    // ApplyRotation gives the total since the press, so the saved transform must come back first;
    // otherwise a drag showing 10 and then 20 degrees would turn by 30. A split drag has changed
    // only the moving view, so only that one is put back.
    if (moving_ && moving_ != view_.GetMainDynView())
        moving_->SetTransform(savedMoving_);
    else
        RestoreTransforms();
    working_.SetIdentity();
    std::string text;
    ApplyRotation(working_, text);
    if (moving_)
        moving_->MultiplyTransform(working_);
    else
        view_.ApplyToAllDynViews(working_);
    Report(text);
    view_.projectionDirty = true;
    view_.RenderFrame();
}

void CRotationTracker::End() {
    view_.tracking = false;
    ModelDynView* main = view_.GetMainDynView();
    const bool split = moving_ && moving_ != main;
    if (!model_) return;
    if (HasMoved()) {
        UndoRedoSystem& undo = model_->GetUndoSystem();
        undo.BeginCommand("Rotate structure");
        if (split) {
            // The moved atoms take their new positions (recorded for undo) and rejoin the main view.
            view_.MergeMovingDynView();
            // The merge ends the separate view, so the pointer is dropped at once.
            moving_ = nullptr;
            view_.InvalidateDynViews();
            model_->NotifyDataChanged();
            view_.UpdateFocus();
            model_->DiscardDerivedResults();
            model_->InvalidateSurfaces(false);
        } else if (main && model_->IsRecordingUndo()) {
            const hv::MatrixTemplate3D<double> T = main->GetTransform();
            // The shift that the drag left in the transform is moved into the view's own
            // translation, with its sign turned: a shift of 2 along x lowers translation.x by 2.
            // The transform then holds rotation only.
            const Point3D t(T[12], T[13], T[14]);
            // The starting transform is put back while the record is made, so that undo returns to
            // it and not to the dragged one.
            main->SetTransform(start_);
            model_->RecordUndo(std::make_unique<UndoModifyDynView>(model_, main));
            hv::MatrixTemplate3D<double> rotation = T;
            rotation[12] = rotation[13] = rotation[14] = 0;
            main->SetTransform(rotation);
            if (!IsZero(t)) {
                model_->RecordUndo(std::make_unique<UndoViewPosition>(model_));
                view_.translation = view_.translation - t;
            }
        }
        undo.EndCommand(false);
        view_.projectionDirty = true;
        model_->Redraw(false, true, IsBondRotation());
    } else if (split) {
        // Even a drag that moved nothing has split the view, so the parts must be joined again.
        view_.MergeMovingDynView();
        moving_ = nullptr;
        model_->Redraw(true, true, false);
    } else {
        view_.ShowRotationZone(false);
    }
}

// ---- the trackball ----

CRotationTrackBall::CRotationTrackBall(PartModelView& view, bool moveAtoms) : CRotationTracker(view, 0) {
    if (moveAtoms) SplitMoving(nullptr, nullptr);
    if (!moving_ || moving_ == view_.GetMainDynView()) {
        // Points are taken relative to the view's centre before the transform, so turning about
        // that centre means turning about the origin. Split atoms turn about their own centroid,
        // carried into the same space.
        trackballCentre_ = view_.center;
        rotationCentre_ = Point3D();
    } else {
        trackballCentre_ = CentroidOf(moving_);
        rotationCentre_ = moving_->GetTransform().TransformPoint(trackballCentre_ - view_.center);
    }
}

bool CRotationTrackBall::Start(compat::gdi::Point press) {
    if (!Begin()) return false;
    press_ = press;
    ballCentre_ = view_.ModelToScreen(trackballCentre_, false);
    const PortRect r = view_.GetViewRect();
    // The radius is the distance from the ball's centre to the farther of the top left and bottom
    // right corners: 500 for a centre at (400, 300) in a view of 800 x 600.
    const double d1 = std::hypot(double(ballCentre_.x - r.left), double(ballCentre_.y - r.top));
    const double d2 = std::hypot(double(ballCentre_.x - r.right), double(ballCentre_.y - r.bottom));
    radius_ = static_cast<std::int32_t>(std::trunc(std::max(d1, d2)));
    previous_ = {ballCentre_.x - press.x, ballCentre_.y - press.y};
    return true;
}

void CRotationTrackBall::Move(compat::gdi::Point cursor) {
    const compat::gdi::Point d{ballCentre_.x - cursor.x, ballCentre_.y - cursor.y};
    // Each step is measured from the previous cursor position, not from the press, so previous_
    // moves on even when the step gives no rotation.
    if (d == previous_) return;
    aboutX_ = aboutY_ = 0;
    TrackballAngles(d, previous_, radius_, aboutX_, aboutY_);
    if (aboutX_ != 0 || aboutY_ != 0) {
        // The factor makes the ball turn faster than the cursor: a step of 5 degrees turns the
        // model by 30.
        aboutX_ *= 6;
        aboutY_ *= 6;
        Update();
    }
    previous_ = d;
}

void CRotationTrackBall::ApplyRotation(hv::MatrixTemplate3D<double>& matrix, std::string& text) {
    // Moves the rotation centre to the origin, turns, and moves it back. The steps build up in
    // accumulated_, because Update starts again from the saved transform each time; the text shows
    // the latest step alone.
    accumulated_.Multiply(Translation(Point3D() - rotationCentre_));
    accumulated_.RotateX(aboutX_);
    accumulated_.RotateY(aboutY_);
    accumulated_.Multiply(Translation(rotationCentre_));
    matrix = accumulated_;
    text = "Around X: " + Degrees(aboutX_) + ", around Y: " + Degrees(aboutY_);
}

// ---- rotation about an axis ----

CRotationTrackAxis::CRotationTrackAxis(PartModelView& view, std::int32_t axisMode, bool moveAtoms,
                                       bool otherSide)
    : CRotationTracker(view, axisMode) {
    Bond* bond = nullptr;
    if (axisMode == 4)
        view_.ProjectSelectedAtomPair(&axis1_, &axis2_);
    else if (axisMode == 5)
        bond = view_.GetSelectedRotationBond(&axis1_, &axis2_, nullptr);
    if (moveAtoms) {
        // With a selected rotation bond only the atoms on one side of it move, and otherSide has a
        // say in which; the other cases split without a bond.
        if (axisMode == 5 && bond && model_)
            SplitMoving(bond, ChooseMovingAtom(*model_, bond, otherSide));
        else
            SplitMoving(nullptr, nullptr);
    }
    // This comes after the split, since the axis runs through the centroid of whatever moves. The
    // direction is fixed in view space: y for mode 1, x for mode 2 and z for mode 3.
    if (axisMode >= 1 && axisMode <= 3) {
        ModelDynView* v = moving_ ? moving_ : view_.GetMainDynView();
        const hv::MatrixTemplate3D<double> m = v ? v->GetTransform() : hv::MatrixTemplate3D<double>();
        axis1_ = m.TransformPoint(CentroidOf(v) - view_.center);
        axis2_ = axis1_ + (axisMode == 2   ? Point3D(1, 0, 0)
                           : axisMode == 1 ? Point3D(0, 1, 0)
                                           : Point3D(0, 0, 1));
    }
}

bool CRotationTrackAxis::Start(compat::gdi::Point press) {
    if (!Begin()) return false;
    press_ = last_ = press;
    return true;
}

void CRotationTrackAxis::Move(compat::gdi::Point cursor) {
    const bool byX = axisMode_ == 1 || axisMode_ == 3;
    // Movement across the direction the mode reads cannot change the angle, so it causes no
    // redraw.
    if (byX ? cursor.x == last_.x : cursor.y == last_.y) return;
    last_ = cursor;
    angle_ = AxisAngle(cursor, press_, axisMode_);
    Update();
}

void CRotationTrackAxis::ApplyRotation(hv::MatrixTemplate3D<double>& matrix, std::string& text) {
    const bool same = axis1_.x == axis2_.x && axis1_.y == axis2_.y && axis1_.z == axis2_.z;
    // Two equal points give no axis direction; the matrix then stays the identity that Update set.
    if (!same && angle_ != 0) matrix.RotateAboutLine(axis1_, axis2_, angle_);
    text = Degrees(angle_);
}

// ---- translation ----

TranslationTracker::TranslationTracker(PartModelView& view, bool moveAtoms, bool middle)
    : CRotationTracker(view, 0), middle_(middle), moveAtoms_(moveAtoms) {}

bool TranslationTracker::Start(compat::gdi::Point press) {
    zoom_ = view_.zoom;
    if (ModelDynView* main = view_.GetMainDynView()) startTransform_ = main->GetTransform();
    if (!model_ || CheckViewChange(*model_) != 0 || !Begin()) return false;
    press_ = last_ = press;
    // End needs the old positions to record undo, as Update overwrites them during the drag.
    if (moveAtoms_)
        for (Atom* atom : model_->GetAtoms())
            if (atom) startPositions_.emplace_back(atom, atom->GetXYZ());
    return true;
}

void TranslationTracker::Move(compat::gdi::Point cursor) {
    if (cursor == last_) return;
    last_ = cursor;
    // Pixels become angstroms, with the sign opposite to the model's motion. At zoom 20, a cursor
    // 40 pixels right and 20 down of the press gives (-2, 1, 0).
    drag_ = Point3D((press_.x - cursor.x) / zoom_, (cursor.y - press_.y) / zoom_, 0);
    if (moveAtoms_) {
        hv::MatrixTemplate3D<double> rotation = startTransform_;
        // The drag is a direction and not a position, so the shift is cleared before the inverse
        // turns it into model coordinates.
        rotation[12] = rotation[13] = rotation[14] = 0;
        Point3D mapped;
        rotation.InverseTransformPoint(drag_, mapped);
        drag_ = mapped;
    }
    Update();
}

void TranslationTracker::Update() {
    // drag_ is the total since the press, so only the part not yet applied is used: after 2 and
    // then 3 angstroms the second step is 1.
    const Point3D step = drag_ - applied_;
    if (moveAtoms_) {
        for (Atom* atom : model_->GetAtoms())
            if (atom) atom->SetXYZ(atom->GetXYZ() - step);
        view_.UpdateFocus();
    } else {
        view_.translation += step;
    }
    applied_ = drag_;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "Translate model: dx = %.2f A, dy = %.2f A", drag_.x, drag_.y);
    Report(buffer);
    view_.projectionDirty = true;
    model_->Redraw(moveAtoms_, moveAtoms_, moveAtoms_);
}

void TranslationTracker::End() {
    view_.tracking = false;
    if (!model_ || !HasMoved()) return;
    UndoRedoSystem& undo = model_->GetUndoSystem();
    undo.BeginCommand(moveAtoms_ ? "Translate" : "Translate View");
    if (moveAtoms_) {
        for (const auto& [atom, start] : startPositions_) {
            const Point3D final = atom->GetXYZ();
            // Each atom goes back to its start while its undo record is made, then returns to
            // where the drag left it.
            atom->SetXYZ(start);
            model_->RecordUndo(std::make_unique<UndoChangeAtomPos>(model_, atom));
            atom->SetXYZ(final);
        }
    } else {
        // The same for the view: the drag is taken off, the position recorded, and the drag added
        // again.
        view_.translation = view_.translation - applied_;
        model_->RecordUndo(std::make_unique<UndoViewPosition>(model_));
        view_.translation += applied_;
    }
    undo.EndCommand(false);
    model_->Redraw(true, true, false);
    if (moveAtoms_) {
        model_->NotifyDataChanged();
        model_->DiscardDerivedResults();
        model_->InvalidateSurfaces(false);
    }
}

// ---- zoom ----

bool CZoomTracker::Start(compat::gdi::Point press) {
    press_ = last_ = press;
    startOffset_ = view_.translation;
    startZoom_ = view_.zoom;
    cx_ = cy_ = 0;
    // Chooses the point the zoom works about: the window centre while A is held, the selected
    // atoms' centroid in view coordinates while W is held, otherwise a point taken from the
    // translation.
    if (compat::ui::IsKeyDown('A')) {
        // The window centre: the view origin.
    } else if (compat::ui::IsKeyDown('W') && model_ && model_->GetNumAtomsSelected(true) > 0) {
        Point3D sum;
        std::int64_t n = 0;
        for (Atom* atom : model_->GetAtoms())
            if (atom && model_->IsAtomSelected(atom, true)) {
                sum += view_.ModelToViewPoint(atom->GetXYZ());
                ++n;
            }
        if (n > 0) {
            cx_ = sum.x / static_cast<double>(n);
            cy_ = sum.y / static_cast<double>(n);
        }
    } else {
        // With this choice Move scales the translation by old over new zoom, so the shift in
        // pixels stays the same: 3 angstroms become 1.5 when the zoom doubles.
        cx_ = -view_.translation.x;
        cy_ = -view_.translation.y;
    }
    if (!model_ || CheckViewChange(*model_) != 0) return false;
    // The command stays open during the whole drag and Finish closes it; started_ tells both Move
    // and Finish that it is open.
    model_->GetUndoSystem().BeginCommand("Zoom");
    started_ = true;
    view_.tracking = true;
    // Move changes the translation under this same condition, so a zoom about the window centre
    // needs no position record.
    if (cx_ != 0 || cy_ != 0) model_->RecordUndo(std::make_unique<UndoViewPosition>(model_));
    return true;
}

void CZoomTracker::Move(compat::gdi::Point cursor) {
    if (!started_ || cursor == last_) return;
    last_ = cursor;
    // The zoom grows by a factor of e for 100 pixels upwards, about double for 69, and is taken
    // from the press, so going back to it restores the old zoom.
    const double f = startZoom_ * std::exp(0.01 * (press_.y - cursor.y));
    view_.SetZoom(f, true);
    if (cx_ != 0 || cy_ != 0) {
        // When the zoom doubles, D is 0.5, so a cx_ of 4 adds 2 to the starting offset.
        const double D = 1 - startZoom_ / f;
        view_.translation = Point3D(startOffset_.x + D * cx_, startOffset_.y + D * cy_, startOffset_.z);
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, " scale: %.2f", view_.zoom);
    Report(buffer);
    view_.projectionDirty = true;
    view_.RenderFrame();
}

void CZoomTracker::Finish() {
    // After a refused Start no command is open, so there is none to end.
    if (!started_) return;
    view_.tracking = false;
    model_->GetUndoSystem().EndCommand(false);
    view_.projectionDirty = true;
    view_.RenderFrame();
    if (view_.GetTool() == 4) view_.SetTool(3);
}
