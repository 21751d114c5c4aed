// How the model is seen rather than the model itself: centring, aligning the view to the selection, fitting
// frames, resetting; and the undo actions of view and surface transforms.
#include "render/ViewTransforms.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "compat/resources/Resources.h"
#include "hvutil/Superposition.h"
#include "model/building/CalcSortBuilder.h"
#include "model/containers/PartModel.h"
#include "model/geometry/ZMatrixMeasures.h"
#include "model/objects/Atom.h"
#include "model/records/ESCalcResults.h"
#include "model/undo/UndoRedoSystem.h"
#include "platform/ErrorCodes.h"
#include "render/GLModelView.h"
#include "render/ModelDynView.h"

// Takes a snapshot of the view's transform, so the action must be created before the view is
// changed. Without a view the matrix is default-constructed.
UndoModifyDynView::UndoModifyDynView(ViewableModel* model, ModelDynView* view)
    : model_(model), view_(view), transform_(view ? view->GetTransform() : hv::MatrixTemplate3D<double>()) {}

// The inverse is created before the stored transform is put back, because it captures whatever
// transform the view has at that moment. Created afterwards, it would hold the restored transform
// and redo would change nothing.
std::unique_ptr<ActionMeta> UndoModifyDynView::Execute() {
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    if (view_) {
        view_->SetTransform(transform_);
        view_->Invalidate();
    }
    return inverse;
}

// The constructor reads the view's current transform, so the result leads back to the present
// state and not to transform_.
std::unique_ptr<ActionMeta> UndoModifyDynView::CreateInverse() {
    return std::make_unique<UndoModifyDynView>(model_, view_);
}

// Changes the matrices in place and skips any surface without one. The transform of the current
// calculation and those of its surfaces are separate matrices, and each is multiplied.
void TransformSurfaces(ViewableModel& model, const hv::MatrixTemplate3D<double>& matrix) {
    auto apply = [&](hv::MatrixTemplate3D<double>* t) {
        if (t) t->Multiply(matrix);
    };
    apply(model.GetSolventSurface().GetTransform());
    apply(model.GetConnollySurface().GetTransform());
    if (ESCalcResults* current = model.GetCalculationResults().GetCurrent()) {
        apply(current->GetTransform());
        for (auto& surface : current->surfaces)
            if (surface) apply(surface->GetTransform());
    }
    model.InvalidateDynViews();
}

// transform_ is the matrix that was applied to the surfaces, so undoing applies its inverse. The
// matrix must therefore be invertible.
std::unique_ptr<ActionMeta> UndoTransformSurfaces::Execute() {
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    if (model_) TransformSurfaces(*model_, transform_.Inverse());
    return inverse;
}

// The new action stores the inverse and inverts it again when executed, which gives back the first
// matrix. For a shift of +2 along x, this action applies -2, and the action returned here holds -2
// and applies +2.
std::unique_ptr<ActionMeta> UndoTransformSurfaces::CreateInverse() {
    return std::make_unique<UndoTransformSurfaces>(model_, transform_.Inverse());
}

// A nonzero result means the change is refused; callers return it before touching the view.
ErrCode CheckViewChange(ViewableModel& model) {
    return model.CheckCommand(1);
}

void NotifyViewChanged(ViewableModel& model) {
    model.NotifyDataChanged();
    model.RefreshAttachedView();
}

// Without a model this reports success and changes nothing. A refused check also leaves the
// translation as it was.
ErrCode GLModelView::ResetView() {
    if (!model_) return 0;
    if (const ErrCode e = CheckViewChange(*model_)) return e;
    translation = Point3D();
    FitToWindow();
    return 0;
}

ErrCode GLModelView::FitAllFrames() {
    if (!model_) return 0;
    if (const ErrCode e = CheckViewChange(*model_)) return e;
    // The model has a single frame here: fitting all frames fits that one.
    model_->RefreshAfterChange();
    NotifyViewChanged(*model_);
    return 0;
}

// Centres the model on the selected or the visible atoms and then adjusts the GL view if there is
// one. The model is centred even without a view.
ErrCode MoveToCenter(ViewableModel& model, bool selectedOnly) {
    if (const ErrCode e = model.CheckCommand(0x301)) return e;
    GLModelView* view = GetGLView(&model);
    // Opened after the check, so that a refused call leaves no command open. Each path from here
    // must reach EndCommand.
    model.GetUndoSystem().BeginCommand("Move To Center");
    Point3D centre;
    if (selectedOnly) {
        IsAtomSelectedF selected(&model, 1);
        model.CenterModel(centre, &selected);
        if (view) {
            view->UpdateFocus();
            ModelDynView* main = view->GetMainDynView();
            // The view's centre is negated and, when there is a main view, carried through its
            // transform into the translation. With a centre of (1, 2, 3) and no main view the
            // translation becomes (-1, -2, -3).
            const Point3D minus(-view->center.x, -view->center.y, -view->center.z);
            view->translation = main ? main->GetTransform().TransformPoint(minus) : minus;
        }
    } else {
        IsAtomVisibleF visible(&model);
        model.CenterModel(centre, &visible);
        if (view) {
            view->UpdateFocus();
            view->CenterOnVisibleFocus();
        }
    }
    if (view) view->FitToWindow();
    model.GetUndoSystem().EndCommand(false);
    model.NotifyDataChanged();
    model.Redraw(true, true, true);
    return 0;
}

// Returns 1, 2 or 3 for the x, y or z axis along which the marked atoms spread least, measured in
// view coordinates if there is a GL view. It reads selectedMark, so the marks must be up to date.
std::int32_t SmallestSpreadAxis(ViewableModel& model) {
    GLModelView* view = GetGLView(&model);
    // The limits start reversed and far out, so the first marked atom replaces them all. With no
    // marked atom the three extents stay equal and the result is 1.
    double lo[3] = {2147483647, 2147483647, 2147483647}, hi[3] = {-2147483647, -2147483647, -2147483647};
    for (Atom* atom : model.GetAtoms()) {
        if (!atom || !atom->selectedMark) continue;
        const Point3D p = view ? view->ModelToViewPoint(atom->GetXYZ()) : atom->GetXYZ();
        const double v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v[i]);
            hi[i] = std::max(hi[i], v[i]);
        }
    }
    const double ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
    // z must be strictly smaller to win, and x wins a tie with y. Extents 4, 1 and 2 give 2; three
    // equal extents give 1.
    if (ez < std::min(ex, ey)) return 3;
    return ex <= ey ? 1 : 2;
}

// Fits a plane through the marked atoms, with the coordinate named by axis expressed through the
// other two. Ordinary least squares supplies a start, which is then refined to minimise the
// distances perpendicular to the plane. Note that gamma comes first among the outputs. With no
// marked atoms all three are zero.
void FitPlane(ViewableModel& model, std::int32_t axis, double& gammaOut, double& alphaOut, double& betaOut) {
    GLModelView* view = GetGLView(&model);
    float n = 0, Su = 0, Sv = 0, Sc = 0, Suu = 0, Svv = 0, Scc = 0, Suv = 0, Suc = 0, Svc = 0;
    for (Atom* atom : model.GetAtoms()) {
        if (!atom || !atom->selectedMark) continue;
        const Point3D p = view ? view->ModelToViewPoint(atom->GetXYZ()) : atom->GetXYZ();
        float u, v, c;
        // The axes are relabelled in cyclic order so that one set of formulas serves all three
        // cases. SelectionDirection must undo this same mapping when it builds the normal.
        if (axis == 1) {
            u = static_cast<float>(p.y);
            v = static_cast<float>(p.z);
            c = static_cast<float>(p.x);
        } else if (axis == 2) {
            u = static_cast<float>(p.z);
            v = static_cast<float>(p.x);
            c = static_cast<float>(p.y);
        } else {
            u = static_cast<float>(p.x);
            v = static_cast<float>(p.y);
            c = static_cast<float>(p.z);
        }
        n += 1;
        Su += u;
        Sv += v;
        Sc += c;
        Suu += u * u;
        Svv += v * v;
        Scc += c * c;
        Suv += u * v;
        Suc += u * c;
        Svc += v * c;
    }
    float alpha = 0, beta = 0, gamma = 0;
    if (n > 0) {
        // Ordinary least squares for c = alpha u + beta v + gamma (Cramer's rule on the normal equations).
        const float a[3][3] = {{Suu, Suv, Su}, {Suv, Svv, Sv}, {Su, Sv, n}};
        const float b[3] = {Suc, Svc, Sc};
        auto det = [](const float m[3][3]) {
            return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        const float d = det(a);
        // A zero determinant means that the points do not fix a plane of this form, for example
        // when they share one u and v. The refinement then starts from zero slopes.
        if (d != 0) {
            float m[3][3];
            float sol[3];
            for (int k = 0; k < 3; ++k) {
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        m[i][j] = j == k ? b[i] : a[i][j];
                sol[k] = det(m) / d;
            }
            alpha = sol[0];
            beta = sol[1];
        }
        // These are n times the sums about the mean, which removes gamma from the refinement. The
        // points (0,0,0), (1,0,1) and (0,1,0) in u, v, c give Muu = 3*1 - 1*1 = 2, Muc = 2 and Muv
        // = -1.
        const float Muu = n * Suu - Su * Su, Mvv = n * Svv - Sv * Sv, Mcc = n * Scc - Sc * Sc;
        const float Muv = n * Suv - Su * Sv, Muc = n * Suc - Su * Sc, Mvc = n * Svc - Sv * Sc;
        // Each round solves one quadratic for alpha with beta held and one for beta with the old
        // alpha held, so both use the previous pair. It ends after 15 rounds, or sooner once alpha
        // moves by at most 0.00001.
        for (int iteration = 0; iteration < 15; ++iteration) {
            const float a0 = alpha;
            const float P = Muc - beta * Muv;
            const float S = 2 * beta * Mvc + (Muu - Mcc) + beta * beta * (Muu - Mvv);
            const float Y = beta * Muv - Muc - beta * beta * Muc + beta * beta * beta * Muv;
            // The root with the plus sign is where the error has its minimum; the other is a
            // maximum. Y equals -P(1 + beta*beta), so for P = 0 the equation shrinks to S*alpha =
            // 0 and zero is its root. The max guards the square root against rounding below zero.
            const float na = P == 0 ? 0.0f : (-S + std::sqrt(std::max(0.0f, S * S - 4 * P * Y))) / (2 * P);
            const float Q = Mvc - a0 * Muv;
            const float s = 2 * a0 * Muc + (Mvv - Mcc) - a0 * a0 * (Muu - Mvv);
            const float y = a0 * Muv - Mvc - a0 * a0 * Mvc + a0 * a0 * a0 * Muv;
            const float nb = Q == 0 ? 0.0f : (-s + std::sqrt(std::max(0.0f, s * s - 4 * Q * y))) / (2 * Q);
            alpha = na;
            beta = nb;
            if (std::fabs(alpha - a0) <= 0.00001f) break;
        }
        // Makes the plane pass through the centroid of the points.
        gamma = (Sc - alpha * Su - beta * Sv) / n;
    }
    // Only coefficients of magnitude below 1e-4 vanish; negative ones keep their sign.
    auto clean = [](float x) { return std::fabs(x) < 0.0001f ? 0.0 : static_cast<double>(x); };
    alphaOut = clean(alpha);
    betaOut = clean(beta);
    gammaOut = clean(gamma);
}

// Finds the direction in view space that the selection defines and the unit axis it should be
// turned to. Two atoms give the line between them, three the normal of their plane, and more the
// normal of a fitted plane. It expects at least two atoms.
bool SelectionDirection(ViewableModel& model, std::int32_t axis, const hv::MatrixTemplate3D<double>& T,
                        const std::vector<Atom*>& atoms, Point3D& direction, Point3D& target) {
    auto sign = [](double v) { return v >= 0 ? 1.0 : -1.0; };
    auto view = [&](const Atom* a) { return T.TransformPoint(a->GetXYZ()); };
    // A normal is turned to an axis perpendicular to the requested one, so that the requested axis
    // lies in the plane. The sign picks the nearer end: for axis 1 the normal (0.2, 0, -0.9) gets
    // the target (0, 0, -1), and the turn stays within 90 degrees.
    auto targetFromNormal = [&](const Point3D& n) {
        if (axis == 1)
            target = Point3D(0, 0, sign(n.z));
        else if (axis == 2)
            target = Point3D(sign(n.x), 0, 0);
        else
            target = Point3D(0, sign(n.y), 0);
    };
    // A pair is laid along the requested axis itself, again towards the nearer end. For axis 1 the
    // direction (-3, 1, 0) gets the target (-1, 0, 0).
    if (atoms.size() == 2) {
        direction = view(atoms[1]) - view(atoms[0]);
        const double c = axis == 1 ? direction.x : axis == 2 ? direction.y : direction.z;
        target = axis == 1   ? Point3D(sign(c), 0, 0)
                 : axis == 2 ? Point3D(0, sign(c), 0)
                             : Point3D(0, 0, sign(c));
        return true;
    }
    if (atoms.size() == 3) {
        const Point3D p1 = view(atoms[0]), p2 = view(atoms[1]), p3 = view(atoms[2]);
        (p2 - p1).Cross(p3 - p1, direction);
        targetFromNormal(direction);
        return true;
    }
    std::int32_t a = SmallestSpreadAxis(model);
    double gamma = 0, alpha = 0, beta = 0;
    FitPlane(model, a, gamma, alpha, beta);
    // Very large slopes mean that the plane runs almost parallel to the axis used as c, where this
    // form fits badly. Another axis is then tried, at most twice: starting from 1 the order is 3,
    // then 2.
    for (int retry = 0; retry < 2 && (std::fabs(alpha) > 256 || std::fabs(beta) > 256); ++retry) {
        a = a == 3 ? 2 : 3;
        FitPlane(model, a, gamma, alpha, beta);
    }
    // In u, v, c the plane has the normal (alpha, beta, -1); here it is put back into x, y, z. For
    // axis 2, where u is z, v is x and c is y, that gives (beta, -1, alpha).
    if (a == 1)
        direction = Point3D(-1, alpha, beta);
    else if (a == 2)
        direction = Point3D(beta, -1, alpha);
    else
        direction = Point3D(alpha, beta, -1);
    targetFromNormal(direction);
    return true;
}

// Turns the main view so that the atoms picked in order line up with axis 1, 2 or 3. The command,
// selection and axis tests come before BeginCommand, so their early returns leave no command open.
ErrCode AlignView(ViewableModel& model, std::int32_t axis) {
    std::vector<Atom*> atoms;
    for (std::int32_t i = 0; i < model.GetSelectionOrderCount(); ++i)
        if (Atom* a = model.GetSelectedAtom(i)) atoms.push_back(a);
    if (const ErrCode e = model.CheckCommand(0x301)) return e;
    if (atoms.size() < 2) return SetErrorTextFromList(kErrCodeCustomMessage, 514, 17);
    if (atoms.size() == 3 && AreAtomsNearlyCollinear(atoms[0], atoms[1], atoms[2]))
        return SetErrorTextFromList(kErrCodeCustomMessage, 514, 22);
    if (axis < 1 || axis > 3)
        return SetErrorTextW(kErrCodeCustomMessage, compat::res::LoadString(7479).value_or(u""));
    GLModelView* view = GetGLView(&model);
    ModelDynView* main = view ? view->GetMainDynView() : nullptr;
    model.GetUndoSystem().BeginCommand("Align view");
    // Must come before SelectionDirection, whose fit for four or more atoms reads selectedMark
    // rather than the atoms vector.
    model.SyncSelectionMarks(true);
    const hv::MatrixTemplate3D<double> T = main ? main->GetTransform() : hv::MatrixTemplate3D<double>();
    Point3D direction, target;
    SelectionDirection(model, axis, T, atoms, direction, target);
    hv::MatrixTemplate3D<double> R;
    if (main && R.AlignDirection(target, direction, Point3D())) {
        // The undo action records the transform on construction, so it has to be made before
        // MultiplyTransform.
        if (model.IsRecordingUndo()) model.RecordUndo(std::make_unique<UndoModifyDynView>(&model, main));
        main->MultiplyTransform(R);
        model.InvalidateDisplayLists();
        view->InvalidateDynViews();
    }
    model.GetUndoSystem().EndCommand(false);
    return 0;
}

namespace {

// The selected atoms: those picked in order first, then the rest of the selection.
std::vector<Atom*> SelectedAtomsInOrder(ViewableModel& model) {
    std::vector<Atom*> all;
    model.GetSelectionState().GetSelectedAtoms(all, true);
    std::vector<Atom*> out;
    // An atom that occurs twice in the picking order keeps its first place only.
    for (std::int32_t i = 0; i < model.GetSelectionOrderCount(); ++i)
        if (Atom* a = model.GetSelectedAtom(i); a && std::find(out.begin(), out.end(), a) == out.end())
            out.push_back(a);
    const std::set<Atom*> ordered(out.begin(), out.end());
    for (Atom* a : all)
        if (!ordered.count(a)) out.push_back(a);
    return out;
}

// Whether the points lie on one line within 0.1 degree: every point is seen from the first at the angle of
// the point farthest from it, so that one pass over the points decides.
bool AllNearlyCollinear(const std::vector<Point3D>& points) {
    if (points.size() < 3) return true;
    // The farthest point gives the longest baseline and so the steadiest angle. Points that
    // coincide with either end are passed over below, since they define no angle.
    std::size_t far = 1;
    for (std::size_t k = 2; k < points.size(); ++k)
        if (points[0].SquaredDistanceTo(points[k]) > points[0].SquaredDistanceTo(points[far])) far = k;
    // If even the farthest point is at distance zero, all the points coincide and no plane can be
    // laid through them.
    if (points[0].SquaredDistanceTo(points[far]) == 0) return true;
    for (std::size_t k = 1; k < points.size(); ++k)
        if (k != far && points[k].SquaredDistanceTo(points[0]) > 0 &&
            points[k].SquaredDistanceTo(points[far]) > 0 &&
            !ArePointsNearlyCollinear(points[0], points[k], points[far], 0.1))
            return false;
    return true;
}

} // namespace

// Reports whether the selection can define a plane, without changing the model's view. The value
// 769 is the 0x301 that MoveToCenter and AlignView pass.
ErrCode CheckPlaneSelection(ViewableModel& model) {
    if (const ErrCode e = model.CheckCommand(769)) return e;
    const std::vector<Atom*> atoms = SelectedAtomsInOrder(model);
    if (atoms.size() < 3) return SetErrorTextFromList(kErrCodeCustomMessage, 514, 17);
    std::vector<Point3D> points;
    for (const Atom* a : atoms)
        points.push_back(a->GetXYZ());
    if (AllNearlyCollinear(points)) return SetErrorTextFromList(kErrCodeCustomMessage, 514, 22);
    return 0;
}

ErrCode AlignViewPlaneToSelection(ViewableModel& model, std::int32_t axis) {
    const std::vector<Atom*> atoms = SelectedAtomsInOrder(model);
    if (atoms.size() < 3) return SetErrorTextFromList(kErrCodeCustomMessage, 514, 17);
    if (axis < 16 || axis > 18)
        return SetErrorTextW(kErrCodeCustomMessage, compat::res::LoadString(7479).value_or(u""));
    // Axis 16, 17 or 18 names the direction the plane's normal is turned to: x, y or z.
    const Point3D target = axis == 16 ? Point3D(1, 0, 0) : axis == 17 ? Point3D(0, 1, 0) : Point3D(0, 0, 1);
    GLModelView* view = GetGLView(&model);
    ModelDynView* main = view ? view->GetMainDynView() : nullptr;
    const hv::MatrixTemplate3D<double> T = main ? main->GetTransform() : hv::MatrixTemplate3D<double>();
    // The plane as the viewer sees it: the positions carried through the view's transform.
    std::vector<Point3D> points;
    for (const Atom* a : atoms)
        points.push_back(T.TransformPoint(a->GetXYZ()));
    if (points.size() == 3 && ArePointsNearlyCollinear(points[0], points[1], points[2], 0.1))
        return SetErrorTextFromList(kErrCodeCustomMessage, 514, 22);
    Point3D centroid, normal;
    // This is the helper in hv, which works on the points given, not the FitPlane above that reads
    // marked atoms from the model.
    hv::FitPlane(points, centroid, normal);
    // Either face of the plane may turn to the target: the nearer one does, by the smaller turn.
    if (normal.x * target.x + normal.y * target.y + normal.z * target.z < 0) normal *= -1.0;
    // The plane already faces the target, so the function returns before opening a command and no
    // undo step is recorded.
    if (normal.x == target.x && normal.y == target.y && normal.z == target.z) return 0;
    hv::MatrixTemplate3D<double> R;
    R.AlignDirection(target, normal, Point3D());
    model.GetUndoSystem().BeginCommand("Align Model");
    if (main) {
        if (model.IsRecordingUndo()) model.RecordUndo(std::make_unique<UndoModifyDynView>(&model, main));
        main->MultiplyTransform(R);
    }
    model.InvalidateDisplayLists();
    if (view) view->InvalidateDynViews();
    model.GetUndoSystem().EndCommand(false);
    model.Redraw(true, true, true);
    return 0;
}
