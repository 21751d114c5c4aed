// IVeranthCtl: the control's members by their dispatch identifiers.
#include <cmath>

#include "control/automation/AutomationObjects.h"
#include "control/automation/Dispatcher.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/ctrl/TypeLibrary.h"
#include "model/containers/PartModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/ModelGroup.h"

using namespace compat::com;
using veranth::Access;
using veranth::DispatchRequest;
namespace id = veranth::dispid;

// Answers zero, which tells a host that it cannot get type information through this interface;
// scripts bind by name through GetIDsOfNames instead. The count pointer is checked first because
// the zero is written through it.
HRESULT CVeranthCtrl::GetTypeInfoCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

// Names are resolved against the same kIVeranthCtl table that Invoke passes on, so an identifier
// handed out here is one that Invoke can look up.
HRESULT CVeranthCtrl::GetIDsOfNames(const std::u16string* names, std::uint32_t count, DISPID* ids) {
    return veranth::ResolveNames(veranth::kIVeranthCtl, nullptr, names, count, ids);
}

// DispatchCall works from the member table and the raw arguments and hands a DispatchRequest to
// the lambda, so InvokeMember deals in request objects rather than DISPPARAMS.
HRESULT CVeranthCtrl::Invoke(DISPID member, std::uint16_t flags, DISPPARAMS& params, VARIANT* result,
                             EXCEPINFO* exception, std::uint32_t* argError) {
    // A script's call may release the last reference the host holds on the control; it lives to the end.
    ComPtr<IDispatch> keep(static_cast<IDispatch*>(this));
    return veranth::DispatchCall(veranth::kIVeranthCtl, nullptr, member, flags, params, result, exception,
                                 argError,
                                 [this](DispatchRequest& request) { return InvokeMember(request); });
}

// Creates the automation object behind an object-valued property on each call; nothing is cached
// here, so two reads of Atoms make two Create calls. An unknown identifier returns before `result`
// is touched.
HRESULT CVeranthCtrl::ObjectProperty(DISPID member, VARIANT& result) {
    IDispatch* object = nullptr;
    PartModel* model = GetModel();
    switch (member) {
    case id::kDisplay: {
        // The display options start at the root of the model's group hierarchy. Without a model or
        // a hierarchy the object stays null, and the property still answers S_OK, so a caller has
        // to test what it received.
        ModelGroupHierarchy* tree = model ? model->GetGroupHierarchy() : nullptr;
        object = tree ? COleDisplayOption::Create(this, tree->GetRoot()) : nullptr;
        break;
    }
    case id::kAtoms:
        object = COleAtoms::CreateForModel(this);
        break;
    case id::kBonds:
        object = COleBonds::CreateForModel(this);
        break;
    case id::kGroups:
        object = COleGroups::CreateForModel(this);
        break;
    case id::kSelection:
        object = COleSelection::Create(this);
        break;
    case id::kSurfaces:
        object = COleSurfaces::CreateForModel(this);
        break;
    case id::kSettings:
        object = COleSettings::Create(this);
        break;
    case id::kMeasurements:
        object = COleMeasurements::Create(this);
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    result = AdoptDispatchVariant(object);
    return S_OK;
}

// Carries out one member for Invoke. Readable and writable properties answer on Get and treat
// other access as a put; the put helpers fetch the converted value and return its error before the
// setter runs, so a bad value changes nothing.
HRESULT CVeranthCtrl::InvokeMember(DispatchRequest& r) {
    VARIANT v;
    // Tests against zero rather than one, because a COM true is -1; a 1 counts as true as well.
    auto putBool = [&](auto&& set) -> HRESULT {
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        set(v.boolValue != 0);
        return S_OK;
    };
    auto putInt = [&](auto&& set) -> HRESULT {
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        set(v.intValue);
        return S_OK;
    };
    auto putText = [&](auto&& set) -> HRESULT {
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        set(v.text);
        return S_OK;
    };
    // A number a script computed may be infinite or not a number: such values never reach the demo.
    auto putFinite = [&](double& field) -> HRESULT {
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        // Checked before the assignment, so a refused value leaves the field at its earlier
        // number. Zero and negative numbers are finite and pass.
        if (!std::isfinite(v.doubleValue)) return E_INVALIDARG;
        field = v.doubleValue;
        return S_OK;
    };
    const bool get = r.access == Access::Get;
    switch (r.member.id) {
    case id::kShowToolbar:
        if (get) return r.Answer(MakeIntVariant(GetShowToolbar()));
        return putInt([&](std::int32_t p) { SetShowToolbar(p); });
    case id::kShowRotationBar:
        if (get) return r.Answer(MakeBoolVariant(GetShowRotationBar()));
        return putBool([&](bool b) { SetShowRotationBar(b); });
    // One body serves the indexed property and the two methods; argument 0 is the MIME type in all
    // three. Reading Data and calling GetData both end in the export below.
    case id::kData:
    case id::kGetData:
    case id::kSetData: {
        VARIANT mime;
        if (const HRESULT hr = r.Arg(0, VT_BSTR, mime); Failed(hr)) return hr;
        if (r.access == Access::Put || r.member.id == id::kSetData) {
            // A property put carries its value apart from the indexed arguments, while SetData has
            // it as argument 1: Data(mime) = x takes x from PutValue, SetData(mime, x) from At(1).
            // The value goes on unconverted, since its form depends on the format.
            const VARIANT* value = r.access == Access::Put ? r.args.PutValue() : r.args.At(1);
            if (!value) return DISP_E_PARAMNOTFOUND;
            PutData(mime.text, *value);
            return S_OK;
        }
        // A writer that refuses the model says why, as the call's error, rather than answering "no data".
        std::u16string refusal;
        // An empty result with no refusal text still succeeds: there was no document, or no filter
        // writes that type.
        r.result = ExportData(document_.get(), mime.text, &refusal);
        if (!refusal.empty()) return r.Fail(E_FAIL, std::move(refusal));
        return S_OK;
    }
    case id::kVersion:
        return r.Answer(MakeTextVariant(GetVersion()));
    case id::kShowContextMenu:
        if (get) return r.Answer(MakeBoolVariant(GetShowContextMenu()));
        return putBool([&](bool b) { SetShowContextMenu(b); });
    case id::kEncodeData:
        if (get) return r.Answer(MakeBoolVariant(GetEncodeData()));
        return putBool([&](bool b) { SetEncodeData(b); });
    case id::kFullscreen:
        if (get) return r.Answer(MakeBoolVariant(GetFullscreen()));
        return putBool([&](bool b) { SetFullscreen(b); });
    case id::kDataURL:
        if (get) return r.Answer(MakeTextVariant(dataUrl));
        return putText([&](const std::u16string& t) { SetDataURL(t); });
    case id::kModified:
        if (get) return r.Answer(MakeBoolVariant(GetModified()));
        return putBool([&](bool b) { SetModified(b); });
    case id::kRotation:
        if (get) return r.Answer(MakeTextVariant(rotationText));
        return putText([&](const std::u16string& t) { SetRotation(t); });
    case id::kAutoRedraw:
        if (get) return r.Answer(MakeBoolVariant(autoRedraw));
        return putBool([&](bool b) { autoRedraw = b; });
    case id::kIsProgrammable:
        return r.Answer(MakeBoolVariant(true));
    case id::kDemoMode:
        // Puts to the mode and axis only store the number, without a range check, so code that
        // reads these fields must expect values outside 0 to 2.
        if (get) return r.Answer(MakeIntVariant(demoMode));
        return putInt([&](std::int32_t m) { demoMode = m; });
    case id::kDemoAxis:
        if (get) return r.Answer(MakeIntVariant(demoAxis));
        return putInt([&](std::int32_t a) { demoAxis = a; });
    case id::kDemoSpeed:
        if (get) return r.Answer(MakeDoubleVariant(demoSpeed));
        return putFinite(demoSpeed);
    case id::kRockAmplitude:
        if (get) return r.Answer(MakeDoubleVariant(rockAmplitude));
        return putFinite(rockAmplitude);
    case id::kViewOnly:
        if (get) return r.Answer(MakeBoolVariant(GetViewOnly()));
        return putBool([&](bool b) { SetViewOnly(b); });
    case id::kDisplay:
    case id::kAtoms:
    case id::kBonds:
    case id::kGroups:
    case id::kSelection:
    case id::kSurfaces:
    case id::kSettings:
    case id::kMeasurements:
        // Access is not examined here, and the object goes straight into the request's result.
        return ObjectProperty(r.member.id, r.result);
    case id::kClear:
        Clear();
        return S_OK;
    case id::kPlayDemo: {
        // Order is x1, y1, z1, x2, y2, z2, degree, amplitude. All eight must convert before the
        // demo starts; PlayDemo itself turns away numbers that are not finite.
        double a[8];
        for (std::size_t i = 0; i < 8; ++i) {
            if (const HRESULT hr = r.Arg(i, VT_R8, v); Failed(hr)) return hr;
            a[i] = v.doubleValue;
        }
        return PlayDemo(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    }
    case id::kSpin: {
        // A spin about the line from point 1 to point 2 by `degree` a tick: PlayDemo without an amplitude.
        double a[7];
        for (std::size_t i = 0; i < 7; ++i) {
            if (const HRESULT hr = r.Arg(i, VT_R8, v); Failed(hr)) return hr;
            a[i] = v.doubleValue;
        }
        // Spin(0, 0, 0, 0, 1, 0, 5) becomes PlayDemo(0, 0, 0, 0, 1, 0, 5, 0): steps of 5 about the
        // Y axis.
        return PlayDemo(a[0], a[1], a[2], a[3], a[4], a[5], a[6], 0);
    }
    case id::kPlayMovie:
        // There is no movie to play: answering success would let a script think one plays.
        return r.Fail(E_NOTIMPL, u"this control plays no movie: PlayDemo turns the model, and GetData "
                                 u"\"video/x-msvideo\" gives a movie of it turning");
    case id::kStop:
        Stop();
        return S_OK;
    case id::kFocusView:
        FocusView();
        return S_OK;
    case id::kMoveToCenter:
        MoveToCenter();
        return S_OK;
    case id::kFitToWindow:
        FitToWindow();
        return S_OK;
    case id::kAbout:
        About();
        return S_OK;
    case id::kRedraw:
        Redraw();
        return S_OK;
    case id::kSetControlParameter: {
        VARIANT name, text, number;
        if (HRESULT hr = r.Arg(0, VT_BSTR, name); Failed(hr)) return hr;
        if (HRESULT hr = r.Arg(1, VT_BSTR, text); Failed(hr)) return hr;
        // The number has no effect on the outcome, yet it must be present and convertible or the
        // call fails before the parameter is applied.
        if (HRESULT hr = r.Arg(2, VT_I4, number); Failed(hr)) return hr;
        // SetControlParameter answers false even for a name it accepts, so a script cannot read
        // the result as success or failure.
        r.result = MakeBoolVariant(SetControlParameter(name.text, text.text, number.intValue));
        return S_OK;
    }
    default:
        // A member added to the dispatch table needs a case above as well, or calls to it end
        // here.
        return DISP_E_MEMBERNOTFOUND;
    }
}
