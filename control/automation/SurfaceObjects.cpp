// Surfaces, their collection, orbitals and orbital lists.
#include <algorithm>
#include <cmath>

#include "compat/text/Text.h"
#include "control/automation/AutomationObjects.h"
#include "control/automation/AutomationValues.h"
#include "control/automation/SurfaceAccess.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/ctrl/TypeLibrary.h"
#include "model/containers/PartModel.h"

using namespace compat::com;
using veranth::Access;
using veranth::DispatchRequest;
namespace values = automation_values;

namespace {

// Looks the pointer up in a fresh listing and compares addresses without reading through it, so a
// pointer kept from an earlier call can be tested after its surface has left the model. Members
// here run this test before they use a stored surface.
bool ListsSurface(PartModel& model, const AutomationSurface* surface) {
    if (!surface) return false;
    const std::vector<AutomationSurface*> surfaces = ListModelSurfaces(model);
    return std::find(surfaces.begin(), surfaces.end(), surface) != surfaces.end();
}

// Asks the surface for its list again, so the count follows the current calculation result. A
// surface without orbitals counts 0.
std::int32_t OrbitalCount(AutomationSurface& surface) {
    const std::vector<AutomationOrbital>* orbitals =
        surface.IsOrbitalSurface() ? surface.GetOrbitals() : nullptr;
    return orbitals ? static_cast<std::int32_t>(orbitals->size()) : 0;
}

} // namespace

// --- Surface ---------------------------------------------------------------------------------------------

IDispatch* COleSurface::Create(CVeranthCtrl* control, AutomationSurface* surface) {
    if (!CanCreate(control) || !surface) return nullptr;
    auto* object = new COleSurface;
    object->surface_ = surface;
    return HandOver(object, control);
}

const InterfaceInfo& COleSurface::Table() const {
    return veranth::kISurface;
}

HRESULT COleSurface::InvokeMember(DispatchRequest& r) {
    // A script may hold this object while the model or its calculation result changes, so each
    // call checks again that the surface is still listed before surface_ is dereferenced.
    if (!ModelBound() || !ListsSurface(*Model(), surface_)) return Gone(r);
    AutomationSurface& s = *surface_;
    const bool get = r.access == Access::Get;
    VARIANT v;
    // The put value is read once, ahead of the switch, and a failure returns before anything
    // changes. Member 7 answers an object whichever way it is accessed, so it needs no value.
    if (!get && r.member.id != 7)
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
    switch (r.member.id) {
    case 1:
        if (get) return r.Answer(MakeBoolVariant(s.IsVisible()));
        // Any non-zero value shows the surface, which covers the automation convention of -1 for
        // true.
        s.SetVisible(v.boolValue != 0);
        break;
    case 2:
        if (get) return r.Answer(MakeIntVariant(values::SurfaceModeFromStored(s.GetDisplayMode())));
        s.SetDisplayMode(values::SurfaceModeToStored(v.intValue));
        break;
    case 3:
    case 8: {
        // Both colours share this branch; member 8 is the second one.
        const bool second = r.member.id == 8;
        if (get) return r.Answer(MakeIntVariant(static_cast<std::int32_t>(s.GetColor(second))));
        // The mask keeps the 24 colour bits: 0x12345678 becomes 0x345678, whose red is the low
        // byte 0x78.
        s.SetColor(static_cast<std::uint32_t>(v.intValue) & 0xFFFFFF, second, true);
        break;
    }
    case 4:
        if (get) return r.Answer(MakeIntVariant(values::MappingFromStored(s.GetColorMapping())));
        s.SetColorMapping(values::MappingToStored(v.intValue), true);
        break;
    case 5:
        if (get) return r.Answer(MakeDoubleVariant(s.GetRadius()));
        // NaN and infinities are turned away here, before SetRadius can open an undo command for
        // them.
        if (!std::isfinite(v.doubleValue)) return E_INVALIDARG;
        s.SetRadius(v.doubleValue);
        break;
    case 6:
        if (get) return r.Answer(MakeIntVariant(s.GetResolution()));
        // A value outside the surface's range is ignored there, yet the put still answers S_OK.
        s.SetResolution(v.intValue);
        break;
    case 7:
        // A surface without orbitals also gets a collection object; COleOrbitals::Create turns it
        // into an empty list.
        return r.Answer(AdoptDispatchVariant(COleOrbitals::Create(Control(), surface_)));
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    // Each get has returned from its own case, so this point is reached after a put.
    AutoRedraw();
    return S_OK;
}

// --- Surfaces --------------------------------------------------------------------------------------------

IDispatch* COleSurfaces::CreateForModel(CVeranthCtrl* control) {
    if (!CanCreate(control)) return nullptr;
    auto* object = new COleSurfaces;
    // The list is a snapshot: a surface that gains its data later is missing from this object
    // until the script asks for a new collection, and the indexes stay fixed meanwhile.
    for (AutomationSurface* s : ListModelSurfaces(*control->GetModel()))
        if (s && s->IsAvailable()) object->list_.push_back(s);
    return HandOver(object, control);
}

const InterfaceInfo& COleSurfaces::Table() const {
    return veranth::kISurfaces;
}

HRESULT COleSurfaces::InvokeMember(DispatchRequest& r) {
    // The count comes from the snapshot, so it is answered even with no model bound and may
    // include surfaces that have since gone.
    if (r.member.id == 1) return r.Answer(MakeIntVariant(static_cast<std::int32_t>(list_.size())));
    if (!ModelBound()) return Gone(r);
    AutomationSurface* pick = nullptr;
    if (r.member.id == 2) {
        VARIANT index;
        if (const HRESULT hr = r.Arg(0, VT_I4, index); Failed(hr)) return hr;
        // Indexes start at 0, and one outside the list answers a null object instead of an error.
        // With three surfaces, 0 to 2 pick one, while 3 and -1 give null.
        if (index.intValue < 0 || static_cast<std::size_t>(index.intValue) >= list_.size())
            return r.Answer(MakeDispatchVariant(nullptr));
        pick = list_[static_cast<std::size_t>(index.intValue)];
        if (!ListsSurface(*Model(), pick)) return Gone(r);
    } else if (r.member.id == 3) {
        // The first visible surface in listing order wins, so the solvent-accessible surface comes
        // before the Connolly surface when both are shown. Entries no longer listed are passed
        // over without being dereferenced.
        for (AutomationSurface* s : list_)
            if (ListsSurface(*Model(), s) && s->IsVisible()) {
                pick = s;
                break;
            }
        if (!pick) return r.Answer(MakeDispatchVariant(nullptr));
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }
    return r.Answer(AdoptDispatchVariant(COleSurface::Create(Control(), pick)));
}

// --- Orbital ---------------------------------------------------------------------------------------------

IDispatch* COleOrbital::Create(CVeranthCtrl* control, AutomationSurface* surface, std::int32_t index) {
    // The index is stored unchecked; Current relies on this to make an object with index -1, whose
    // members then answer through Gone.
    if (!CanCreate(control)) return nullptr;
    auto* object = new COleOrbital;
    object->surface_ = surface;
    object->index_ = index;
    return HandOver(object, control);
}

const InterfaceInfo& COleOrbital::Table() const {
    return veranth::kOrbitalDispatch;
}

const InterfaceInfo* COleOrbital::AlsoNamedBy() const {
    return &veranth::kIOrbital;
}

HRESULT COleOrbital::InvokeMember(DispatchRequest& r) {
    // The order matters: OrbitalCount dereferences the surface, so ListsSurface has to accept the
    // pointer first.
    if (!ModelBound() || !ListsSurface(*Model(), surface_) || index_ < 0 || index_ >= OrbitalCount(*surface_))
        return Gone(r);
    // The reference points into a list that the surface clears and refills at the next GetOrbitals
    // call, so it must be used up before another such call.
    const AutomationOrbital& orbital = (*surface_->GetOrbitals())[static_cast<std::size_t>(index_)];
    switch (r.member.id) {
    case 1:
        return r.Answer(MakeDoubleVariant(orbital.energy));
    case 2:
        return r.Answer(MakeTextVariant(compat::text::Widen(orbital.label)));
    case 3:
        return r.Answer(MakeIntVariant(values::OrbitalTypeFromStored(orbital.type)));
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- Orbitals --------------------------------------------------------------------------------------------

IDispatch* COleOrbitals::Create(CVeranthCtrl* control, AutomationSurface* surface) {
    if (!CanCreate(control)) return nullptr;
    auto* object = new COleOrbitals;
    // A surface without orbitals is stored as null, and the members below treat null as an empty
    // list.
    object->surface_ = surface && surface->IsOrbitalSurface() ? surface : nullptr;
    return HandOver(object, control);
}

const InterfaceInfo& COleOrbitals::Table() const {
    return veranth::kIOrbitals;
}

HRESULT COleOrbitals::InvokeMember(DispatchRequest& r) {
    // A null surface passes, as it stands for the empty list; a stored one must still be listed.
    if (!ModelBound() || (surface_ && !ListsSurface(*Model(), surface_))) return Gone(r);
    const std::int32_t count = surface_ ? OrbitalCount(*surface_) : 0;
    switch (r.member.id) {
    case 1:
        return r.Answer(MakeIntVariant(count));
    case 2: {
        VARIANT index;
        if (const HRESULT hr = r.Arg(0, VT_I4, index); Failed(hr)) return hr;
        if (!surface_ || index.intValue < 0 || index.intValue >= count)
            return r.Answer(MakeDispatchVariant(nullptr));
        return r.Answer(AdoptDispatchVariant(COleOrbital::Create(Control(), surface_, index.intValue)));
    }
    case 3:
        if (r.access == Access::Get) {
            if (!surface_) return r.Answer(MakeDispatchVariant(nullptr));
            const std::int32_t current = surface_->GetCurrentOrbital();
            // A current index outside the list, such as 5 of 5, becomes -1, so the script gets an
            // Orbital object that refers to no entry instead of null.
            return r.Answer(AdoptDispatchVariant(
                COleOrbital::Create(Control(), surface_, current >= 0 && current < count ? current : -1)));
        } else {
            // Only an orbital of this surface's own list is taken; an orbital of another list is ignored,
            // and a value that is no Orbital object fails.
            VARIANT v;
            if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
            auto* orbital = v.vt == VT_DISPATCH ? dynamic_cast<COleOrbital*>(v.dispatch.Get()) : nullptr;
            if (!orbital) return r.Fail(DISP_E_TYPEMISMATCH, u"Current takes an Orbital object");
            // Comparing addresses is enough, because the lister hands out the same access object
            // for a surface each time. The index is tested against the present count, as the list
            // may have shrunk since the orbital object was made.
            if (surface_ && orbital && orbital->surface_ == surface_ && orbital->index_ >= 0 &&
                orbital->index_ < count)
                surface_->SetOrbital(orbital->index_);
            return S_OK;
        }
    case 4:
        // This is the surface's own index, not checked against the count as member 3 does.
        return r.Answer(MakeIntVariant(surface_ ? surface_->GetCurrentOrbital() : -1));
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}
