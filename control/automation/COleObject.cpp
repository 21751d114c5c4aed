/*
 * Gives automation objects their shared life: reference counting, name lookup, calls, and the
 * tests of whether a target still belongs to the bound model. SetControl records a weak anchor to
 * the control, the model pointer and the model's epoch, and ModelBound later compares them with
 * the control's present state. The Holds tests pass through ModelBound first and then search the
 * model's own containers for an address, so a stale target is compared but not dereferenced. A
 * call enters at Invoke, goes through the dispatcher's checks and ends in the derived class's
 * InvokeMember.
 */
#include <algorithm>
#include <functional>

#include "control/automation/AutomationObjects.h"
#include "control/automation/SurfaceAccess.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/module/ModuleCounts.h"
#include "model/containers/PartModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"

using namespace compat::com;

namespace {

// Stays null until SetSurfaceLister is called; until then ListModelSurfaces answers an empty list.
SurfaceLister gSurfaceLister = nullptr;

// Whether the object is the root or lies below it; only live groups of the tree are looked into.
bool TreeHolds(const ModelGroup* root, const ModelObject* object) {
    if (!root) return false;
    if (static_cast<const ModelObject*>(root) == object) return true;
    // An explicit stack: group trees from files can be deep.
    std::vector<const ModelGroup*> stack{root};
    while (!stack.empty()) {
        const ModelGroup* g = stack.back();
        stack.pop_back();
        for (ModelObject* child : g->GetChildSet()) {
            if (child == object) return true;
            if (auto* sub = dynamic_cast<const ModelGroup*>(child)) stack.push_back(sub);
        }
    }
    return false;
}

} // namespace

void SetSurfaceLister(SurfaceLister lister) {
    gSurfaceLister = lister;
}

std::vector<AutomationSurface*> ListModelSurfaces(PartModel& model) {
    return gSurfaceLister ? gSurfaceLister(model) : std::vector<AutomationSurface*>();
}

COleObject::COleObject() {
    veranth::ObjectCreated();
}

COleObject::~COleObject() {
    veranth::ObjectDestroyed();
}

HRESULT COleObject::QueryInterface(const IID& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == Table().iid) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG COleObject::Release() {
    // The count is copied out because refs_ is destroyed with the object, so nothing after the
    // delete may read a member.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT COleObject::GetTypeInfoCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT COleObject::GetIDsOfNames(const std::u16string* names, std::uint32_t count, DISPID* ids) {
    return veranth::ResolveNames(Table(), AlsoNamedBy(), names, count, ids);
}

HRESULT COleObject::Invoke(DISPID id, std::uint16_t flags, DISPPARAMS& params, VARIANT* result,
                           EXCEPINFO* exception, std::uint32_t* argError) {
    // Holds a reference for the length of the call, so a member that leads to the caller's last
    // reference being released cannot destroy the object while InvokeMember is still running.
    ComPtr<IDispatch> keep(static_cast<IDispatch*>(this));
    // No second table is passed: names found through AlsoNamedBy already resolve to ids of
    // Table().
    return veranth::DispatchCall(Table(), nullptr, id, flags, params, result, exception, argError,
                                 [this](veranth::DispatchRequest& request) { return InvokeMember(request); });
}

void COleObject::SetControl(CVeranthCtrl* control) {
    control_ = control ? control->GetAnchor() : std::weak_ptr<CVeranthCtrl*>();
    model_ = control ? control->GetModel() : nullptr;
    epoch_ = control && control->GetDocument() ? control->GetDocument()->ModelEpoch() : 0;
}

CVeranthCtrl* COleObject::Control() const {
    const std::shared_ptr<CVeranthCtrl*> anchor = control_.lock();
    // Null comes back both when the anchor has expired and when it survives but holds a null
    // control.
    return anchor ? *anchor : nullptr;
}

// The epoch catches what the pointer cannot, a model cleared in place. An object bound at epoch 3
// fails here once the document reports 4, even if GetModel still returns the same address.
bool COleObject::ModelBound() const {
    CVeranthCtrl* control = Control();
    return control && model_ && control->GetModel() == model_ && control->GetDocument() &&
           control->GetDocument()->ModelEpoch() == epoch_;
}

void COleObject::AutoRedraw() {
    if (CVeranthCtrl* control = Control()) control->AutoRedrawIfNeeded();
}

bool COleObject::CanCreate(CVeranthCtrl* control) {
    return control && control->GetModel();
}

IDispatch* COleObject::HandOver(COleObject* object, CVeranthCtrl* control) {
    // Binding comes before the reference is counted; the count goes from 0 to 1, so the caller's
    // single Release deletes the object.
    object->SetControl(control);
    object->AddRef();
    return object;
}

HRESULT COleObject::Gone(const veranth::DispatchRequest& request) {
    return request.Fail(RPC_E_DISCONNECTED, veranth::kGoneObjectText);
}

bool COleObject::HoldsAtom(const Atom* atom) const {
    if (!atom || !ModelBound()) return false;
    const std::vector<Atom*>& atoms = model_->GetAtoms();
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

bool COleObject::HoldsBond(const Bond* bond) const {
    if (!bond || !ModelBound()) return false;
    const std::vector<Bond*>& bonds = model_->GetBonds();
    return std::find(bonds.begin(), bonds.end(), bond) != bonds.end();
}

bool COleObject::HoldsGroup(const ModelGroup* group) const {
    if (!group || !ModelBound()) return false;
    ModelGroupHierarchy* tree = model_->GetGroupHierarchy();
    return tree && TreeHolds(tree->GetRoot(), group);
}

// Each candidate from the model is converted to ModelObject before comparing, since the conversion
// may shift an address. The tree search counts the root itself as held.
bool COleObject::HoldsObject(const ModelObject* object) const {
    if (!object || !ModelBound()) return false;
    // Compared by address against the model's own lists before the object is looked at.
    for (const Atom* a : model_->GetAtoms())
        if (static_cast<const ModelObject*>(a) == object) return true;
    for (const Bond* b : model_->GetBonds())
        if (static_cast<const ModelObject*>(b) == object) return true;
    ModelGroupHierarchy* tree = model_->GetGroupHierarchy();
    return tree && TreeHolds(tree->GetRoot(), object);
}
