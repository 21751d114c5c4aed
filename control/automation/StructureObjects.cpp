// Display records, points, atoms, bonds, groups, the selection and their list collections.
#include <cmath>

#include "compat/text/Text.h"
#include "control/automation/AutomationObjects.h"
#include "control/automation/AutomationValues.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/ctrl/TypeLibrary.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"

using namespace compat::com;
using veranth::Access;
using veranth::DispatchRequest;
namespace values = automation_values;

namespace {

// Red goes into the lowest byte: red 0x10, green 0x20 and blue 0x30 give 0x302010. The colour
// member of COleDisplayOption unpacks a written number in the same order, so both must change
// together.
std::uint32_t ColorOf(const RGBBytes& c) {
    return c.red | static_cast<std::uint32_t>(c.green) << 8 | static_cast<std::uint32_t>(c.blue) << 16;
}

// The effective colour of an object: its own when its record sets one, else its parent's; -1 when no
// ancestor sets one.
std::int32_t EffectiveColor(ModelObject* object) {
    // The walk starts at the object itself and stops at the first record with a colour, so the
    // nearest one wins. A packed colour is at most 0xFFFFFF, so -1 can't be mistaken for one.
    for (ModelObject* o = object; o; o = o->GetParent()) {
        const ModelDisplayProperties& record = o->GetDisplayProperties();
        if (record.colorApplied) return static_cast<std::int32_t>(ColorOf(record.color));
    }
    return -1;
}

// A tri-state write: a boolean shows (true) or hides (false) the item, where true taken as a number (-1)
// would mean "as the parent"; any other value by the `Visibility` table.
std::uint8_t TriStateWritten(const DispatchRequest& r, const VARIANT& converted) {
    // The converted value no longer tells a boolean from a number, so the type is taken from the
    // raw argument. CopyIndirect resolves a by-reference argument first, which lets a boolean
    // variable passed by reference count as a boolean too.
    VARIANT given;
    if (const VARIANT* raw = r.args.PutValue();
        raw && !Failed(CopyIndirect(*raw, given)) && given.vt == VT_BOOL)
        return given.boolValue ? 1 : 0;
    return static_cast<std::uint8_t>(values::TriState(converted.intValue));
}

// Resets the records of a group's members, and of their members, in their inheriting form.
void ResetMembers(ModelGroup& group) {
    // An explicit stack replaces recursion, so deep nesting does not use up the call stack. The
    // starting group's own record is not touched; the caller resets it.
    std::vector<ModelGroup*> stack{&group};
    while (!stack.empty()) {
        ModelGroup* g = stack.back();
        stack.pop_back();
        for (ModelObject* child : g->GetChildSet()) {
            // Every subgroup is entered, pass-through or not, unlike in the collecting functions
            // below. The argument false selects the inheriting form; true is kept for a record
            // without a parent.
            child->GetDisplayProperties().SetDefaults(false);
            if (auto* sub = dynamic_cast<ModelGroup*>(child)) stack.push_back(sub);
        }
    }
}

// Atoms (or bonds) of a group: its child set in order, walking into pass-through groups only.
template <class T> void CollectMembers(const ModelGroup& group, std::vector<T*>& out, int depth = 0) {
    // Bounds the recursion: anything nested more than 10000 pass-through levels down is left out
    // without an error.
    if (depth > 10000) return;
    for (ModelObject* child : group.GetChildSet()) {
        // A group that is not pass-through is a border, and its members appear only in its own
        // list. For a group holding atom A, a pass-through group with atom B and a plain group
        // with atom C, the result is A, B.
        if (T* item = dynamic_cast<T*>(child))
            out.push_back(item);
        else if (auto* sub = dynamic_cast<ModelGroup*>(child); sub && sub->GetPassThrough())
            CollectMembers(*sub, out, depth + 1);
    }
}

// Groups under a group: a pass-through child group gives its own children in its place.
void CollectGroups(const ModelGroup& group, std::vector<ModelGroup*>& out, int depth = 0) {
    if (depth > 10000) return;
    for (ModelObject* child : group.GetChildSet()) {
        auto* sub = dynamic_cast<ModelGroup*>(child);
        // Atoms and bonds among the children are skipped here.
        if (!sub) continue;
        // The order of the children is kept: X, a pass-through group holding Y and Z, then W give
        // X, Y, Z, W. The pass-through group itself is not listed.
        if (sub->GetPassThrough())
            CollectGroups(*sub, out, depth + 1);
        else
            out.push_back(sub);
    }
}

// The atoms selected, in the order they were picked, then the rest of the selection.
std::vector<Atom*> SelectedAtoms(PartModel& model) {
    const ModelSelectionState& state = model.GetSelectionState();
    std::vector<Atom*> all;
    state.GetSelectedAtoms(all, true);
    std::vector<Atom*> out;
    // An entry of the pick order is taken only if it is still selected and not yet in the result.
    // With a pick order of C, A, X, A and a selection of A, B, C, this loop yields C, A.
    for (Atom* a : state.order)
        if (std::find(all.begin(), all.end(), a) != all.end() &&
            std::find(out.begin(), out.end(), a) == out.end())
            out.push_back(a);
    // Adds selected atoms that the pick order does not mention, in the order the model gives them;
    // in the example above that is B, for C, A, B in all.
    for (Atom* a : all)
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    return out;
}

} // namespace

// --- DisplyOption ----------------------------------------------------------------------------------------

IDispatch* COleDisplayOption::Create(CVeranthCtrl* control, ModelObject* owner) {
    // A display record can't exist without its object, so a null owner gives no wrapper at all.
    if (!CanCreate(control) || !owner) return nullptr;
    auto* object = new COleDisplayOption;
    object->owner_ = owner;
    return HandOver(object, control);
}

const InterfaceInfo& COleDisplayOption::Table() const {
    return veranth::kIDisplayOption;
}

HRESULT COleDisplayOption::InvokeMember(DispatchRequest& r) {
    // The wrapper keeps a plain pointer to its owner, which may leave the model while a script
    // still holds the wrapper. Nothing may be read through the pointer before this check.
    if (!HoldsObject(owner_)) return Gone(r);
    ModelDisplayProperties& record = owner_->GetDisplayProperties();
    VARIANT v;
    // Shared end of a write: the owner is told first, then the picture is redrawn.
    auto written = [&]() {
        record.NotifyOwner();
        AutoRedraw();
        return S_OK;
    };
    // Serves the four tri-state members. A failed conversion returns before the field changes, so
    // neither the notification nor the redraw happens.
    auto triState = [&](std::uint8_t& field) -> HRESULT {
        if (r.access == Access::Get) return r.Answer(MakeIntVariant(values::TriState(field)));
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        field = TriStateWritten(r, v);
        return written();
    };
    switch (r.member.id) {
    case 1:
        return triState(record.visibility);
    case 2:
        return triState(record.serialLabel);
    case 3:
        return triState(record.symbolLabel);
    case 6:
        return triState(record.atomDots);
    case 4:
        if (r.access == Access::Get)
            return r.Answer(MakeIntVariant(values::DisplayModeFromStored(record.displayMode)));
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        // The model's own record has nothing to inherit from: DefaultMode gives it the mode SetDefault does.
        if (v.intValue == values::kDefaultMode && !owner_->GetParent()) {
            // The defaults are built in a temporary record and only the mode is copied, so the
            // other fields of the model's own record keep their values.
            ModelDisplayProperties defaults;
            defaults.SetDefaults(true);
            record.displayMode = defaults.displayMode;
        } else {
            record.displayMode = static_cast<std::int8_t>(values::DisplayModeToStored(v.intValue));
        }
        return written();
    case 5:
        // The read gives the colour in effect, which may come from an ancestor, and -1 when nobody
        // sets one. The write below sets the object's own.
        if (r.access == Access::Get) return r.Answer(MakeIntVariant(EffectiveColor(owner_)));
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        record.colorApplied = true;
        record.NotifyOwner();
        AutoRedraw();
        record.color = {static_cast<std::uint8_t>(v.intValue & 0xFF),
                        static_cast<std::uint8_t>(v.intValue >> 8 & 0xFF),
                        static_cast<std::uint8_t>(v.intValue >> 16 & 0xFF)};
        return written();
    case 7:
        // This member is the reverse of colorApplied: true means the colour is inherited. Writing
        // true only clears the flag and leaves the stored colour, so writing false later applies
        // that colour again.
        if (r.access == Access::Get) return r.Answer(MakeBoolVariant(!record.colorApplied));
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        record.colorApplied = v.boolValue == 0;
        return written();
    case 8: {
        // The argument is taken but changes nothing: groups always reset their members.
        if (const HRESULT hr = r.Arg(0, VT_BOOL, v); Failed(hr)) return hr;
        // A record without a parent needs concrete values because it has nothing to inherit; the
        // others get the inheriting form.
        record.SetDefaults(owner_->GetParent() == nullptr);
        // Only a group has members to reset; for an atom or a bond the work ends with its own
        // record.
        if (auto* group = dynamic_cast<ModelGroup*>(owner_)) ResetMembers(*group);
        record.NotifyOwner();
        AutoRedraw();
        return S_OK;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- OcxPoint3D ------------------------------------------------------------------------------------------

IDispatch* COlePoint3D::Create(CVeranthCtrl* control, Atom* atom) {
    if (!CanCreate(control) || !atom) return nullptr;
    auto* object = new COlePoint3D;
    object->atom_ = atom;
    return HandOver(object, control);
}

// Reads the coordinates behind a Point3D argument. On false the three outputs are left untouched,
// so a caller's starting values survive.
bool COlePoint3D::PointOf(const VARIANT& value, double& x, double& y, double& z) {
    VARIANT v;
    if (Failed(CopyIndirect(value, v)) || v.vt != VT_DISPATCH || !v.dispatch) return false;
    // Only this class's own objects are accepted; another automation object fails here even if it
    // offers members with the same names.
    auto* point = dynamic_cast<COlePoint3D*>(v.dispatch.Get());
    if (!point || !point->HoldsAtom(point->atom_)) return false;
    // The point is a live handle and not a snapshot: the coordinates are those the atom has now,
    // not those it had when the object was made.
    const Point3D& p = point->atom_->GetXYZ();
    x = p.x;
    y = p.y;
    z = p.z;
    return true;
}

const InterfaceInfo& COlePoint3D::Table() const {
    return veranth::kIPoint3D;
}

HRESULT COlePoint3D::InvokeMember(DispatchRequest& r) {
    if (!HoldsAtom(atom_)) return Gone(r);
    // A copy of the position, so that a write replaces one coordinate and hands the other two back
    // unchanged.
    Point3D p = atom_->GetXYZ();
    // The pointer aims into the local copy, so an assignment through it reaches the atom only by
    // way of SetXYZ below.
    double* field = r.member.id == 1 ? &p.x : r.member.id == 2 ? &p.y : &p.z;
    if (r.access == Access::Get) return r.Answer(MakeDoubleVariant(*field));
    VARIANT v;
    if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
    // NaN and infinity are turned away before the copy is changed, so the atom keeps its place.
    if (!std::isfinite(v.doubleValue)) return E_INVALIDARG;
    *field = v.doubleValue;
    // Straight into the atom: no undo step, no change notification; the picture follows the redraw.
    atom_->SetXYZ(p);
    AutoRedraw();
    return S_OK;
}

// --- Atom ------------------------------------------------------------------------------------------------

IDispatch* COleAtom::Create(CVeranthCtrl* control, Atom* atom) {
    if (!CanCreate(control) || !atom) return nullptr;
    auto* object = new COleAtom;
    object->atom_ = atom;
    return HandOver(object, control);
}

// Unwraps an Atom argument, giving null for anything that is not an Atom object of the given model
// with its atom still in place. Callers can't tell these cases apart.
Atom* COleAtom::AtomOf(const VARIANT& value, const PartModel* model) {
    VARIANT v;
    if (Failed(CopyIndirect(value, v)) || v.vt != VT_DISPATCH || !v.dispatch) return nullptr;
    auto* atom = dynamic_cast<COleAtom*>(v.dispatch.Get());
    // The model is compared first, so an atom held by another control's model is refused even
    // though it is alive there.
    if (!atom || atom->Model() != model || !atom->HoldsAtom(atom->atom_)) return nullptr;
    return atom->atom_;
}

const InterfaceInfo& COleAtom::Table() const {
    return veranth::kIAtom;
}

HRESULT COleAtom::InvokeMember(DispatchRequest& r) {
    // Stands before every member, since the atom may have been deleted while a script still held
    // this object.
    if (!HoldsAtom(atom_)) return Gone(r);
    CVeranthCtrl* control = Control();
    VARIANT v;
    switch (r.member.id) {
    case 1:
        if (r.access == Access::Get) return r.Answer(MakeIntVariant(atom_->GetSerialNumber()));
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        atom_->SetSerialNumber(v.intValue);
        AutoRedraw();
        return S_OK;
    case 2:
        return r.Answer(MakeTextVariant(compat::text::Widen(atom_->GetSymbol())));
    case 3:
        // Each read makes a new point object over the same atom, so a coordinate written through
        // one is seen through the others.
        return r.AnswerObject(COlePoint3D::Create(control, atom_));
    case 4:
        return r.AnswerObject(COleDisplayOption::Create(control, atom_));
    case 5:
        return r.AnswerObject(COleGroup::Create(control, atom_->GetEnclosingGroup()));
    case 6:
        if (r.access == Access::Get)
            return r.Answer(MakeBoolVariant(Model()->IsObjectSelected(atom_, false)));
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        // The selection changes first, because the order update below is given only the atom and
        // not its new state. SelectedAtoms later reads that order to list picked atoms first.
        Model()->SelectObject(atom_, v.boolValue != 0);
        // The model keeps the order of picked atoms only for its own clicks; a script's picks join it too.
        Model()->UpdateSelectionOrder(atom_);
        AutoRedraw();
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- Bond ------------------------------------------------------------------------------------------------

IDispatch* COleBond::Create(CVeranthCtrl* control, Bond* bond) {
    if (!CanCreate(control) || !bond) return nullptr;
    auto* object = new COleBond;
    object->bond_ = bond;
    return HandOver(object, control);
}

const InterfaceInfo& COleBond::Table() const {
    return veranth::kIBond;
}

HRESULT COleBond::InvokeMember(DispatchRequest& r) {
    if (!HoldsBond(bond_)) return Gone(r);
    CVeranthCtrl* control = Control();
    VARIANT v;
    switch (r.member.id) {
    case 1: {
        // Only the codes 0, 2, 3 and 4 pass through as they are; any other, such as 7 or -1, is
        // reported as 1.
        const std::int32_t code = Model()->GetBondOrderCode(bond_);
        return r.Answer(MakeIntVariant(code == 0 || code == 2 || code == 3 || code == 4 ? code : 1));
    }
    case 2: {
        // The length is worked out from the current positions on each read, so it follows moved
        // atoms: ends at (0, 0, 0) and (1, 2, 2) give the square root of 9, which is 3.
        const Point3D& a = bond_->GetAtom1()->GetXYZ();
        const Point3D& b = bond_->GetAtom2()->GetXYZ();
        return r.Answer(MakeDoubleVariant(
            std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z))));
    }
    case 3:
        return r.AnswerObject(COleDisplayOption::Create(control, bond_));
    case 4:
        return r.AnswerObject(COleGroup::Create(control, bond_->GetEnclosingGroup()));
    case 5:
        return r.AnswerObject(COleAtom::Create(control, bond_->GetAtom1()));
    case 6:
        return r.AnswerObject(COleAtom::Create(control, bond_->GetAtom2()));
    case 7:
        if (r.access == Access::Get)
            return r.Answer(MakeBoolVariant(Model()->IsObjectSelected(bond_, false)));
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        // No order update follows as it does for atoms, because the pick order holds atoms only.
        Model()->SelectObject(bond_, v.boolValue != 0);
        AutoRedraw();
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- Group -----------------------------------------------------------------------------------------------

IDispatch* COleGroup::Create(CVeranthCtrl* control, ModelGroup* group) {
    // Unlike the atom and bond wrappers, this one does not refuse a null group, so a caller that
    // wants Nothing for null must test for it.
    if (!CanCreate(control)) return nullptr;
    auto* object = new COleGroup;
    object->group_ = group;
    return HandOver(object, control);
}

const InterfaceInfo& COleGroup::Table() const {
    return veranth::kIGroup;
}

HRESULT COleGroup::InvokeMember(DispatchRequest& r) {
    if (!HoldsGroup(group_)) return Gone(r);
    CVeranthCtrl* control = Control();
    VARIANT v;
    switch (r.member.id) {
    case 1:
        return r.AnswerObject(COleAtoms::CreateForGroup(control, group_));
    case 2:
        return r.AnswerObject(COleBonds::CreateForGroup(control, group_));
    case 3:
        return r.AnswerObject(COleDisplayOption::Create(control, group_));
    case 4: {
        // The top group has no enclosing group. The null test makes that answer Nothing, where
        // Create would wrap the null pointer in an object.
        ModelGroup* parent = group_->GetEnclosingGroup();
        return r.AnswerObject(parent ? COleGroup::Create(control, parent) : nullptr);
    }
    case 5:
        return r.AnswerObject(COleGroups::CreateForGroup(control, group_));
    case 6:
        return r.Answer(MakeTextVariant(compat::text::Widen(group_->GetFullName())));
    case 7:
        if (r.access == Access::Get)
            return r.Answer(MakeBoolVariant(Model()->IsObjectSelected(group_, false)));
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        Model()->SelectObject(group_, v.boolValue != 0);
        AutoRedraw();
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- Selection -------------------------------------------------------------------------------------------

IDispatch* COleSelection::Create(CVeranthCtrl* control) {
    if (!CanCreate(control)) return nullptr;
    return HandOver(new COleSelection, control);
}

const InterfaceInfo& COleSelection::Table() const {
    return veranth::kISelection;
}

HRESULT COleSelection::InvokeMember(DispatchRequest& r) {
    if (!ModelBound()) return Gone(r);
    CVeranthCtrl* control = Control();
    switch (r.member.id) {
    case 1:
        // The list is filled at this moment; a script that changes the selection afterwards keeps
        // walking the old list and must ask again for the new one.
        return r.AnswerObject(COleAtoms::CreateForSelection(control));
    case 2:
        return r.AnswerObject(COleBonds::CreateForSelection(control));
    case 3:
        Model()->ClearSelection();
        AutoRedraw();
        return S_OK;
    case 4:
    case 5: {
        // Both members run the same export and differ in number only.
        VARIANT mime;
        if (const HRESULT hr = r.Arg(0, VT_BSTR, mime); Failed(hr)) return hr;
        // The whole model, as the control's GetData writes it; empty while the model has no view.
        if (!Model()->GetAttachedView()) return S_OK;
        std::u16string refusal;
        VARIANT data = control->ExportData(control->GetDocument(), mime.text, &refusal);
        // ExportData reports a refusal through this text, so the text is checked before the data
        // is handed on.
        if (!refusal.empty()) return r.Fail(E_FAIL, std::move(refusal));
        return r.Answer(std::move(data));
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- Atoms, Bonds, Groups --------------------------------------------------------------------------------

namespace {

// Count and Item of a list collection: Item makes a member object for a live entry, Nothing outside the
// list, and an automation error for an entry that has left the model.
template <class T, class Holds, class Make>
HRESULT ListMember(DispatchRequest& r, const std::vector<T*>& list, Holds holds, Make make) {
    // The count is that of the list as it was captured, including entries that have left the model
    // since.
    if (r.member.id == 1) return r.Answer(MakeIntVariant(static_cast<std::int32_t>(list.size())));
    VARIANT index;
    if (const HRESULT hr = r.Arg(0, VT_I4, index); Failed(hr)) return hr;
    // Indexes start at 0. One past the end or a negative one gives Nothing, so a script can tell
    // it from the error for a deleted entry.
    if (index.intValue < 0 || static_cast<std::size_t>(index.intValue) >= list.size())
        return r.Answer(MakeDispatchVariant(nullptr));
    T* entry = list[static_cast<std::size_t>(index.intValue)];
    // The entry is a plain pointer from the time of capture, so it must be checked against the
    // model before make uses it. A deleted entry keeps its place, and the indexes after it do not
    // shift.
    if (!holds(entry)) return r.Fail(RPC_E_DISCONNECTED, veranth::kGoneObjectText);
    return r.AnswerObject(make(entry));
}

} // namespace

IDispatch* COleAtoms::CreateForModel(CVeranthCtrl* control) {
    if (!CanCreate(control)) return nullptr;
    auto* object = new COleAtoms;
    // The collection takes its own copy of the model's list, so deleting atoms during a script's
    // loop changes neither the count nor the order.
    object->list_ = control->GetModel()->GetAtoms();
    return HandOver(object, control);
}

IDispatch* COleAtoms::CreateForGroup(CVeranthCtrl* control, ModelGroup* group) {
    if (!CanCreate(control) || !group) return nullptr;
    auto* object = new COleAtoms;
    // The type of list_ chooses what is collected, here atoms; COleBonds makes the same call and
    // gets bonds.
    CollectMembers(*group, object->list_);
    return HandOver(object, control);
}

IDispatch* COleAtoms::CreateForSelection(CVeranthCtrl* control) {
    if (!CanCreate(control)) return nullptr;
    auto* object = new COleAtoms;
    // Picked atoms come first in the order of picking, so Item(0) is the first picked atom that is
    // still selected, if there is one.
    object->list_ = SelectedAtoms(*control->GetModel());
    return HandOver(object, control);
}

const InterfaceInfo& COleAtoms::Table() const {
    return veranth::kIAtoms;
}

HRESULT COleAtoms::InvokeMember(DispatchRequest& r) {
    // The first function decides whether an entry is still in the model, the second wraps it. A
    // new wrapper is made on each Item call, so two calls with one index give two objects for the
    // same atom.
    return ListMember(
        r, list_, [this](Atom* a) { return HoldsAtom(a); },
        [this](Atom* a) { return COleAtom::Create(Control(), a); });
}

IDispatch* COleBonds::CreateForModel(CVeranthCtrl* control) {
    if (!CanCreate(control)) return nullptr;
    auto* object = new COleBonds;
    object->list_ = control->GetModel()->GetBonds();
    return HandOver(object, control);
}

IDispatch* COleBonds::CreateForGroup(CVeranthCtrl* control, ModelGroup* group) {
    if (!CanCreate(control) || !group) return nullptr;
    auto* object = new COleBonds;
    CollectMembers(*group, object->list_);
    return HandOver(object, control);
}

IDispatch* COleBonds::CreateForSelection(CVeranthCtrl* control) {
    if (!CanCreate(control)) return nullptr;
    auto* object = new COleBonds;
    // The model fills the list directly; bonds have no pick order to apply.
    control->GetModel()->GetSelectionState().GetSelectedBonds(object->list_, true);
    return HandOver(object, control);
}

const InterfaceInfo& COleBonds::Table() const {
    return veranth::kIBonds;
}

HRESULT COleBonds::InvokeMember(DispatchRequest& r) {
    return ListMember(
        r, list_, [this](Bond* b) { return HoldsBond(b); },
        [this](Bond* b) { return COleBond::Create(Control(), b); });
}

IDispatch* COleGroups::CreateForModel(CVeranthCtrl* control) {
    if (!CanCreate(control)) return nullptr;
    ModelGroupHierarchy* tree = control->GetModel()->GetGroupHierarchy();
    // A model without a group tree passes null, which CreateForGroup turns into an empty
    // collection. With a tree, the root itself is not listed, only the groups under it.
    return CreateForGroup(control, tree ? tree->GetRoot() : nullptr);
}

IDispatch* COleGroups::CreateForGroup(CVeranthCtrl* control, ModelGroup* group) {
    if (!CanCreate(control)) return nullptr;
    auto* object = new COleGroups;
    // A null group leaves the list empty, so Count is 0; the atom and bond collections return null
    // in that case.
    if (group) CollectGroups(*group, object->list_);
    return HandOver(object, control);
}

const InterfaceInfo& COleGroups::Table() const {
    return veranth::kIGroups;
}

HRESULT COleGroups::InvokeMember(DispatchRequest& r) {
    // Item hands out Group objects, whose own members lead further down, so a script can walk the
    // whole tree level by level.
    return ListMember(
        r, list_, [this](ModelGroup* g) { return HoldsGroup(g); },
        [this](ModelGroup* g) { return COleGroup::Create(Control(), g); });
}
