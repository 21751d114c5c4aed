/*
 * Gives a dynamic view its share of a model's atoms and draws the scene from compiled display
 * lists. An atom's owner is the view its link points to, so taking an atom removes it from its
 * former view. The marking methods follow bonds and leave their result in the atoms' mark bytes,
 * which TakeAtoms can read next. Draw calls Rebuild, which recompiles stale lists, then replays
 * them under the view's transform; labels and translucent triangles stay outside the lists and are
 * drawn anew per frame.
 */
#include "render/ModelDynView.h"

#include <algorithm>
#include <vector>

#include "compat/gl/Wgl.h"
#include "model/containers/PartModel.h"
#include "model/groups/BioChainManager.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "model/undo/UndoChangeAtomPos.h"
#include "platform/PreferenceSettings.h"
#include "render/GLDispatch.h"
#include "render/GLModelView.h"
#include "render/OGLContext.h"

namespace {

ModelDynView* OwnerOf(const Atom* atom) {
    return static_cast<ModelDynView*>(atom->GetViewLink());
}

void SetOwner(Atom* atom, ModelDynView* view) {
    atom->SetViewLink(view);
}

// The mark byte of the marking walks.
bool Marked(const Atom* atom) {
    return atom->spareMark != 0;
}

void SetMark(Atom* atom, bool on) {
    atom->spareMark = on ? 1 : 0;
}

} // namespace

// ---- ModelDynView ----

ModelDynView::ModelDynView(PartModel* m) : model(m) {}

// Frees the GL lists if their context is current; otherwise the ids are just dropped.
ModelDynView::~ModelDynView() {
    ModelDynView::DeleteLists();
}

bool ModelDynView::Owns(const Atom* atom) const {
    return atom && OwnerOf(atom) == this;
}

void ModelDynView::CopyFrom(const ModelDynView& other) {
    model = other.model;
    view = other.view;
}

void ModelDynView::AdoptCurrentContext() {
    compat::gl::RenderContext* current = compat::gl::GetCurrentContext();
    if (listContext_ && listContext_ != current) {
        // The ids belong to another context: forget them, never delete them here.
        modelList = wireList = surfaceList = 0;
        dirty = true;
    }
    if (current) listContext_ = current;
}

void ModelDynView::DeleteLists() {
    const bool ours = listContext_ && listContext_ == compat::gl::GetCurrentContext();
    if (ours) {
        if (modelList > 0) GL().DeleteLists(modelList, 1);
        if (surfaceList > 0) GL().DeleteLists(surfaceList, 1);
    }
    modelList = 0;
    surfaceList = 0;
    DeleteWireList();
    if (!ours) wireList = 0;
    // The ids are now zero, so the next Rebuild has to compile again before Draw can replay
    // anything.
    Invalidate();
}

void ModelDynView::DeleteWireList() {
    if (wireList > 0 && listContext_ && listContext_ == compat::gl::GetCurrentContext())
        GL().DeleteLists(wireList, 1);
    wireList = 0;
}

bool ModelDynView::IsWireFrameWhileTracking() const {
    return GetPreferenceSettings()->guiRotateInWireFrame;
}

bool ModelDynView::IsTracking() const {
    return view && view->tracking;
}

// Reserves an id on first use, with 0 standing for none. The id alone holds no drawing: the list
// has content once Rebuild has compiled it.
unsigned ModelDynView::GetModelList() {
    if (modelList == 0) modelList = GL().GenLists(1);
    return modelList;
}

unsigned ModelDynView::GetWireList() {
    if (wireList == 0) wireList = GL().GenLists(1);
    return wireList;
}

unsigned ModelDynView::GetSurfaceList() {
    if (surfaceList == 0) surfaceList = GL().GenLists(1);
    return surfaceList;
}

// Depth-first fill with an explicit stack. Atoms marked beforehand act as walls. Marks are tested
// again on popping because an atom can be pushed twice: in a ring A, B, C the start A pushes B and
// C, C pushes B again, and the second B is dropped, giving 3.
std::int32_t ModelDynView::MarkConnected(Atom* start) {
    std::int32_t count = 0;
    std::vector<Atom*> stack{start};
    while (!stack.empty()) {
        Atom* atom = stack.back();
        stack.pop_back();
        if (!atom || Marked(atom)) continue;
        SetMark(atom, true);
        ++count;
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            Atom* n = atom->GetNeighbour(i);
            if (n && Owns(n) && !Marked(n)) stack.push_back(n);
        }
    }
    return count;
}

// Marks the atoms on one side of a bond. In a chain A-B-C-D with bond B-C and atom B, C is the
// wall, A and B get marked, and the result is false. In a ring there is no separate side: the
// whole connected piece is marked, and the result tells whether that is everything this view owns.
bool ModelDynView::MarkBondSide(Bond* bond, Atom* atom) {
    SetAtomMarks(false);
    Atom* other = bond->GetOtherAtom(atom);
    if (!other) return false;
    SetMark(other, true);
    MarkConnected(atom);
    for (int i = 0; i < other->GetNumBonds(); ++i) {
        Atom* n = other->GetNeighbour(i);
        if (n && n != atom && Marked(n) && Owns(n)) {
            SetMark(other, false);
            return IsAllConnected(atom);
        }
    }
    SetMark(other, false);
    return false;
}

// Compares the number of owned atoms with the number reached from this one, and leaves the reached
// atoms marked for the caller.
bool ModelDynView::IsAllConnected(Atom* atom) {
    const std::int32_t owned = SetAtomMarks(false);
    return owned == MarkConnected(atom);
}

std::int32_t ModelDynView::SetAtomMarks(bool value) {
    std::int32_t n = 0;
    for (Atom* atom : model->GetAtoms())
        if (atom && Owns(atom)) {
            SetMark(atom, value);
            ++n;
        }
    return n;
}

std::int32_t ModelDynView::TakeAtoms(bool marked, bool selected, ModelDynView* from) {
    std::int32_t n = 0;
    for (Atom* atom : model->GetAtoms()) {
        if (!atom || (from && !from->Owns(atom))) continue;
        if ((marked && Marked(atom)) || (selected && model->IsAtomSelected(atom, true))) {
            SetOwner(atom, this);
            ++n;
        }
    }
    return n;
}

std::int32_t ModelDynView::TakeUnownedAtoms() {
    std::int32_t n = 0;
    for (Atom* atom : model->GetAtoms())
        if (atom && !OwnerOf(atom)) {
            SetOwner(atom, this);
            ++n;
        }
    return n;
}

// Combines the other view's transform with the inverse of this one and writes the result into the
// atoms' coordinates; equal transforms cancel out. Positions are taken relative to the view centre
// because PushSceneMatrix applies the transform about that point.
std::int32_t ModelDynView::ApplyTransformOf(ModelDynView& other, bool adopt) {
    const Point3D c = view ? view->center : Point3D();
    hv::MatrixTemplate3D<double> R = other.GetTransform();
    R.MultiplyByInverse(transform);
    std::int32_t moved = 0;
    for (Atom* atom : model->GetAtoms()) {
        if (!atom) break;
        if (!other.Owns(atom)) continue;
        // Recorded before SetXYZ, while the atom still has its old position.
        if (model->IsRecordingUndo()) model->RecordUndo(std::make_unique<UndoChangeAtomPos>(model, atom));
        const Point3D p = atom->GetXYZ() - c;
        atom->SetXYZ(R.TransformPoint(p) + c);
        if (adopt) SetOwner(atom, this);
        ++moved;
    }
    if (moved > 0) model->InvalidateSurfaces(false);
    return moved;
}

std::int32_t ModelDynView::CountAtoms() const {
    std::int32_t n = 0;
    for (const Atom* atom : model->GetAtoms())
        if (atom && Owns(atom)) ++n;
    return n;
}

// ---- ModelDyn3DObjView: construction, rebuild and draw ----

ModelDyn3DObjView::ModelDyn3DObjView(PartModel* m) : ModelDynView(m) {
    propertyStack.ZeroFrom(0);
}

ModelDyn3DObjView::~ModelDyn3DObjView() {
    translucentOrder.clear();
    translucentTriangles.clear();
    atomColours.clear();
    groupLabelAtoms.clear();
}

// Model labels last until the next rebuild, frame labels until the main view's next frame, so the
// flag must fit the moment at which the label is made.
void ModelDyn3DObjView::AddLabel(const std::string& text, const std::uint8_t colour[3], const Point3D& anchor,
                                 const Point3D& offset, bool frameLabel) {
    LabelRecord r;
    r.text = text;
    std::copy(colour, colour + 3, r.color);
    r.anchor = anchor;
    r.offset = offset;
    (frameLabel ? frameLabels : modelLabels).push_back(std::move(r));
}

bool ModelDyn3DObjView::Rebuild(DrawingContext* ctx) {
    AdoptCurrentContext();
    propertyStack.Clear();
    atomColours.clear();
    propertyStack.PushBack(ModelDisplayProperties());
    context = ctx;
    const ModelDisplaySettings& settings = model->GetDisplaySettings();
    const bool wireTracking = IsWireFrameWhileTracking();
    // Colour type 5 uses the depth range under the current transform, so turning the view makes
    // its lists stale without setting dirty. Wire-frame drags are exempt, unless the wire list is
    // missing.
    const bool forced =
        (settings.colorByType == 5 && !(wireTracking && IsTracking())) || (wireTracking && wireList == 0);
    if (!wireTracking) DeleteWireList();
    if (builtResultsChange != model->GetCalculationResults().GetChangeCount()) dirty = true;
    if (!dirty && !forced) return true;
    modelLabels.clear();
    groupLabelAtoms.clear();
    if (view) {
        view->pendingRedraw = false;
        view->builtZoom = view->zoom;
    }
    const bool tracking = IsTracking();
    if (!tracking && view) view->BeginWait();
    // Zeroes the ids, so the getters below reserve new ones, and sets dirty, which stays set until
    // the build reaches its end.
    DeleteLists();
    if (settings.colorByType == 5) {
        depthMin = 1.7e308;
        depthMax = -1.7e308;
        for (Atom* atom : model->GetAtoms()) {
            if (!atom) continue;
            const double z = transform.TransformPoint(atom->GetXYZ()).z;
            if (z < depthMin) depthMin = z;
            if (z > depthMax) depthMax = z;
        }
    }
    ModelGroup* root = model->GetGroupHierarchy() ? model->GetGroupHierarchy()->GetRoot() : nullptr;
    if (BioChainManager* chains = model->GetBioChainManager();
        chains && root && (settings.colorByType == 4 || HasBackboneGroup(*root)))
        chains->BuildBiopolymers();
    if (ctx) ctx->SetDetail(static_cast<std::int32_t>(view ? view->zoom : 1.0));
    GLApi& gl = GL();
    if (wireTracking) {
        gl.NewList(GetWireList(), GL_COMPILE);
        wireFramePass = true;
        if (root) root->Accept(*this);
        wireFramePass = false;
        gl.EndList();
    }
    gl.NewList(GetModelList(), GL_COMPILE);
    if (root) root->Accept(*this);
    if (!view || !view->activeDynView) DrawHydrogenBonds();
    gl.EndList();
    gl.NewList(GetSurfaceList(), GL_COMPILE);
    // Emptied before the test, so a build that leaves the surfaces out keeps no triangles of an
    // earlier one.
    translucentTriangles.clear();
    translucentOrder.clear();
    if (!model->GetHideSurfaces() && !(view && view->activeDynView == this)) DrawSurfaces(ctx);
    gl.EndList();
    // Read after the build, so a change the build itself causes does not trigger another.
    builtResultsChange = model->GetCalculationResults().GetChangeCount();
    if (!tracking && view) view->EndWait();
    dirty = false;
    return true;
}

void ModelDynView::PushSceneMatrix(DrawingContext* ctx, const Point3D& offset, const Point3D& centre) const {
    hv::MatrixTemplate3D<double> T1, T2;
    T1[12] = -offset.x;
    T1[13] = -offset.y;
    T1[14] = -offset.z;
    T2[12] = -centre.x;
    T2[13] = -centre.y;
    T2[14] = -centre.z;
    ctx->PushMatrix();
    // The factor multiplied last acts on a point first: minus centre, then the transform, then
    // minus offset. With centre (5, 0, 0), zero offset and a pure rotation, an atom at (5, 0, 0)
    // stays at the origin however the view is turned.
    ctx->MultMatrix(T1);
    ctx->MultMatrix(transform);
    ctx->MultMatrix(T2);
}

void ModelDyn3DObjView::Draw(DrawingContext* ctx, bool isActive) {
    translucent = isActive;
    const bool main = view && view->mainDynView == this;
    if (model->GetAtoms().empty()) return;
    Rebuild(ctx);
    auto* ogl = dynamic_cast<OGLContext*>(ctx);
    const bool tile = ogl && ogl->IsTileMode();
    PushSceneMatrix(ctx, view ? view->translation : Point3D(), view ? view->center : Point3D());
    GLApi& gl = GL();
    if (!model->GetHideModel()) {
        gl.CallList(IsTracking() && IsWireFrameWhileTracking() ? GetWireList() : GetModelList());
        if (main) {
            UpdateLabelMatrix();
            frameLabels.clear();
            const ModelDisplaySettings& settings = model->GetDisplaySettings();
            if (settings.modelAxes)
                DrawAxes(Point3D(0, 0, 0), view->sceneRadius, RGBAColor::FromColorRef(0x00FF00));
            if (settings.viewAxes) {
                auto* glView = dynamic_cast<GLModelView*>(view);
                const double radius = glView ? glView->GetFocusRadius() : view->focusRadius;
                DrawAxes(view->center, radius, RGBAColor::FromColorRef(0xFF00FF));
            }
            if (!view->activeDynView) DrawMeasurements();
            DrawLabels(modelLabels, tile, true);
            DrawLabels(frameLabels, tile, false);
        }
    }
    if (!model->GetHideSurfaces()) {
        // Surfaces follow the model, since blending needs what lies behind to be in the frame
        // already.
        gl.CallList(GetSurfaceList());
        DrawTranslucentSurfaces(ctx);
    }
    ctx->PopMatrix();
}

void ModelDyn3DObjView::DrawTranslucentSurfaces(DrawingContext* ctx) {
    if (translucentOrder.empty()) return;
    for (TranslucentTriangle* t : translucentOrder) {
        double depth = 1.7e308;
        for (const Point3D& p : t->positions) {
            Point3D q = t->transform ? t->transform->TransformPoint(p) : p;
            q = transform.TransformPoint(q);
            depth = std::min(depth, q.z);
        }
        // The key is the farthest corner, the one with the smallest z: corners at -3, -1 and 2
        // give -3, which is drawn before a triangle with key 0. Keys change with the transform,
        // hence the sort per frame.
        t->depthKey = depth;
    }
    std::sort(
        translucentOrder.begin(), translucentOrder.end(),
        [](const TranslucentTriangle* a, const TranslucentTriangle* b) { return a->depthKey < b->depthKey; });
    ctx->DrawTranslucentTriangles(translucentOrder);
}
