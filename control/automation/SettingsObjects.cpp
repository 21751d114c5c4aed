// The model's display settings, its measurements and their collection.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "compat/text/Text.h"
#include "control/automation/AutomationObjects.h"
#include "control/automation/AutomationValues.h"
#include "control/ctrl/CVeranthCtrl.h"
#include "control/ctrl/TypeLibrary.h"
#include "control/docview/HVWView.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/geometry/MeasurementList.h"
#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"

using namespace compat::com;
using veranth::Access;
using veranth::DispatchRequest;
namespace values = automation_values;

namespace {

// The highest effect number that a write of member 2 of COleSettings accepts, itself included: 0
// to 22 pass, -1 and 23 are refused.
constexpr std::int32_t kLastBackgroundEffect = 22;

} // namespace

// --- Settings --------------------------------------------------------------------------------------------

IDispatch* COleSettings::Create(CVeranthCtrl* control) {
    // The check stands before the allocation, so a refused control yields null with nothing to
    // free.
    if (!CanCreate(control)) return nullptr;
    return HandOver(new COleSettings, control);
}

const InterfaceInfo& COleSettings::Table() const {
    return veranth::kISettings;
}

// Reads and writes share one switch. A read is answered inside its case or helper; a write changes
// the field and breaks out to the common tail, which redraws once.
HRESULT COleSettings::InvokeMember(DispatchRequest& r) {
    if (!ModelBound()) return Gone(r);
    ModelDisplaySettings& s = Model()->GetDisplaySettings();
    const bool get = r.access == Access::Get;
    VARIANT v;
    // The value is fetched before any field is touched, so a failed PutValue leaves the settings
    // as they were.
    if (!get)
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
    // Both readings of the value are taken once and each case uses the one that fits its member.
    // On a read neither is used.
    const std::int32_t n = v.intValue;
    const bool b = v.boolValue != 0;
    // A write keeps the low 24 bits only: 0x01FF8040 is stored as 0xFF8040, and -1 becomes
    // 0xFFFFFF.
    auto color = [&](std::uint32_t& field) {
        if (get) return r.Answer(MakeIntVariant(static_cast<std::int32_t>(field)));
        field = static_cast<std::uint32_t>(n) & 0xFFFFFF;
        return S_OK;
    };
    auto flag = [&](std::uint8_t& field) {
        if (get) return r.Answer(MakeBoolVariant(field != 0));
        field = b ? 1 : 0;
        return S_OK;
    };
    // A percent field holds 16 bits: a value beyond them is refused rather than cut to its low bits.
    auto small = [&](std::int16_t& field) {
        if (get) return r.Answer(MakeIntVariant(field));
        // 40000 lies above 32767 and is refused; the error travels through hr to the tail, which
        // returns it without a redraw.
        if (n < INT16_MIN || n > INT16_MAX) return E_INVALIDARG;
        field = static_cast<std::int16_t>(n);
        return S_OK;
    };
    // DefaultMode stands for the setting's own default (ball and stick for ligands, none for solvent); the
    // inherit code it stores on a display record would draw nothing here, where there is nothing to inherit.
    auto mode = [&](std::int32_t& field, std::int32_t byDefault) {
        if (get) return r.Answer(MakeIntVariant(values::DisplayModeFromStored(field)));
        field = n == values::kDefaultMode ? byDefault : values::DisplayModeToStored(n);
        return S_OK;
    };
    // Built once by the default constructor, so the modes that members 23 and 24 fall back to
    // follow any change made there.
    static const ModelDisplaySettings kDefaults;
    HRESULT hr = S_OK;
    switch (r.member.id) {
    case 1:
        hr = color(s.backgroundColor);
        break;
    case 2:
        if (get) return r.Answer(MakeIntVariant(s.backgroundShape));
        // Only the effects of the type library's list are taken.
        if (n < 0 || n > kLastBackgroundEffect) return E_INVALIDARG;
        s.backgroundShape = n;
        break;
    case 3: {
        const std::uint32_t c = s.backgroundShapeColor;
        // The colour reads as one brightness, the average of its three bytes rounded down:
        // 0x302010 gives (16 + 32 + 48) / 3 = 32.
        if (get)
            return r.Answer(MakeIntVariant(
                static_cast<std::int32_t>(((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF)) / 3)));
        // A number out of range is clamped here, not refused as in member 2: 300 counts as 255.
        // The same byte then goes into all three channels, so 128 stores 0x808080 and reads back
        // as 128.
        const std::uint32_t grey = static_cast<std::uint32_t>(std::clamp(n, 0, 255));
        s.backgroundShapeColor = grey | grey << 8 | grey << 16;
        break;
    }
    // The same field as member 3 in full colour, so a write here also changes the grey that member
    // 3 reports.
    case 4:
        hr = color(s.backgroundShapeColor);
        break;
    case 5:
        if (get) return r.Answer(MakeIntVariant(values::HydrogenFromStored(s.hydrogenAtomDisplay)));
        // The table gives a negative code for a number it does not know. Such a write keeps the
        // old setting yet still succeeds; members 6 and 8 work the same way.
        if (values::HydrogenToStored(n) >= 0) s.hydrogenAtomDisplay = values::HydrogenToStored(n);
        break;
    case 6:
        if (get) return r.Answer(MakeIntVariant(values::HydrogenBondFromStored(s.hydrogenBondDisplay)));
        if (values::HydrogenBondToStored(n) >= 0) s.hydrogenBondDisplay = values::HydrogenBondToStored(n);
        break;
    case 7:
        if (get) return r.Answer(MakeBoolVariant(s.lonePairDisplay != 0));
        s.lonePairDisplay = b ? 1 : 0;
        break;
    case 8:
        if (get) return r.Answer(MakeIntVariant(values::ColorByFromStored(s.colorByType)));
        if (values::ColorByToStored(n) >= 0) s.colorByType = values::ColorByToStored(n);
        break;
    case 9:
        hr = color(s.helixColor);
        break;
    case 10:
        hr = color(s.sheetsColor);
        break;
    case 11:
        hr = color(s.turnColor);
        break;
    case 12:
        hr = color(s.nucleoColor);
        break;
    case 13:
        // Members 13 and 14 share one field: 1 and 2 read as true here, 3 reads as true there, so
        // both can't be true at once. Writing false to either stores 0, whichever mode was on.
        if (get) return r.Answer(MakeBoolVariant(s.showStereoView == 1 || s.showStereoView == 2));
        s.showStereoView = b ? 1 : 0;
        // The setting is kept even when the control has no view; only the layout step is skipped.
        if (HVWView* view = Control()->GetView()) view->UpdateLayout();
        break;
    case 14:
        if (get) return r.Answer(MakeBoolVariant(s.showStereoView == 3));
        s.showStereoView = b ? 3 : 0;
        break;
    case 15:
        hr = flag(s.perspective);
        break;
    case 16:
        hr = flag(s.depthFading);
        break;
    case 17: {
        // The zoom belongs to the view, not to the settings record. While the model has no
        // attached view, a read gives 0 and a write succeeds without effect.
        HVWView* view = Model()->GetAttachedView() ? Control()->GetView() : nullptr;
        // The fraction is cut toward zero, so a zoom of 87.9 reads as 87.
        if (get)
            return r.Answer(MakeIntVariant(view ? static_cast<std::int32_t>(std::trunc(view->zoom)) : 0));
        if (view) view->SetZoom(n, true);
        break;
    }
    case 18:
        hr = flag(s.modelAxes);
        break;
    case 19:
        hr = flag(s.viewAxes);
        break;
    case 20:
        hr = small(s.atomScale);
        break;
    case 21:
        hr = small(s.vdwDotDensity);
        break;
    case 22:
        hr = color(s.labelColor);
        break;
    case 23:
        hr = mode(s.ligandsModelType, kDefaults.ligandsModelType);
        break;
    case 24:
        hr = mode(s.solventModelType, kDefaults.solventModelType);
        break;
    case 25:
        hr = small(s.widthMultiple);
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    // Reads leave here with the result of their answer, and failed writes with their error; only a
    // write that went through reaches the redraw.
    if (get || Failed(hr)) return hr;
    AutoRedraw();
    return S_OK;
}

// --- Measurement -----------------------------------------------------------------------------------------

IDispatch* COleMeasurement::Create(CVeranthCtrl* control, const MeasurementRecord* record) {
    if (!CanCreate(control)) return nullptr;
    auto* object = new COleMeasurement;
    // The object remembers the atoms, not the address of the record, because records sit in a
    // vector and may move when it grows or shrinks. With no record the atom list stays empty,
    // which marks the object as unbound.
    if (record) object->atoms_ = record->atoms;
    return HandOver(object, control);
}

// Looks the record up afresh on each call. The result points into the model's list and holds only
// until that list changes, so callers must not keep it.
MeasurementRecord* COleMeasurement::Record() const {
    if (atoms_.size() < 2) return nullptr;
    // Pads the list to the four atoms Find takes: a distance between two atoms passes null for the
    // third and fourth.
    auto at = [&](std::size_t i) { return i < atoms_.size() ? atoms_[i] : nullptr; };
    // If one of the atoms has left the model, the measurement counts as gone and the list is not
    // searched.
    for (const Atom* a : atoms_)
        if (!HoldsAtom(a)) return nullptr;
    MeasurementList& list = Model()->GetMeasurements();
    // A record with the same atoms in the same order wins; Find is asked only when there is no
    // such record.
    for (MeasurementRecord& record : list.records)
        if (record.atoms == atoms_) return &record;
    return list.Find(at(0), at(1), at(2), at(3));
}

const InterfaceInfo& COleMeasurement::Table() const {
    return veranth::kIMeasurement;
}

HRESULT COleMeasurement::InvokeMember(DispatchRequest& r) {
    if (!ModelBound()) return Gone(r);
    MeasurementRecord* record = Record();
    // A record that went another way than through this object is gone; one never bound reads as empty.
    if (!record && !atoms_.empty()) return Gone(r);
    const bool get = r.access == Access::Get;
    VARIANT v;
    switch (r.member.id) {
    case 1:
    case 2:
    case 3:
    case 4: {
        // Members 1 to 4 map to atoms 0 to 3. A distance has two atoms, so members 3 and 4 answer
        // Nothing for it.
        const std::size_t i = static_cast<std::size_t>(r.member.id - 1);
        Atom* atom = record && i < record->atoms.size() ? record->atoms[i] : nullptr;
        return r.Answer(AdoptDispatchVariant(atom ? COleAtom::Create(Control(), atom) : nullptr));
    }
    case 5:
        if (get) {
            if (!record) return r.Answer(MakeDoubleVariant(0));
            // The atoms may have moved since the value was last worked out, for instance through a
            // Point3D object, which notifies nobody, so it is computed again before it is read.
            record->UpdateValue();
            return r.Answer(MakeDoubleVariant(record->value));
        }
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        // A value that is not finite would move atoms to no place.
        if (!std::isfinite(v.doubleValue)) return E_INVALIDARG;
        // On an unbound object the value is still converted and checked, then dropped, and the
        // call succeeds.
        if (record) {
            record->ApplyValue(*Model(), v.doubleValue);
            AutoRedraw();
        }
        return S_OK;
    case 6:
        if (get) return r.Answer(MakeBoolVariant(record && record->visible));
        if (const HRESULT hr = r.PutValue(v); Failed(hr)) return hr;
        if (record) {
            record->visible = v.boolValue != 0;
            AutoRedraw();
        }
        return S_OK;
    case 7: {
        if (!record) return r.Answer(MakeBoolVariant(false));
        std::vector<MeasurementRecord>& records = Model()->GetMeasurements().records;
        // The index comes from the distance between the record and the start of the vector, so the
        // record must lie in this very vector. After the erase the pointer is stale and must not
        // be used.
        records.erase(records.begin() + (record - records.data()));
        // With no atoms left the object reads as empty from now on; otherwise the next call would
        // find atoms without a record and report the object as gone.
        atoms_.clear();
        AutoRedraw();
        return r.Answer(MakeBoolVariant(true));
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// --- Measurements ----------------------------------------------------------------------------------------

IDispatch* COleMeasurements::Create(CVeranthCtrl* control) {
    if (!CanCreate(control)) return nullptr;
    return HandOver(new COleMeasurements, control);
}

const InterfaceInfo& COleMeasurements::Table() const {
    return veranth::kIMeasurements;
}

HRESULT COleMeasurements::InvokeMember(DispatchRequest& r) {
    if (!ModelBound()) return Gone(r);
    PartModel& model = *Model();
    MeasurementList& list = model.GetMeasurements();
    // A missing argument, or Nothing, stands for no atom (the origin for a point); an argument of any other
    // kind than the member takes fails the call, naming it, rather than counting silently as none.
    bool wrongKind = false;
    std::u16string wrongText;
    // Automation passes an omitted optional argument as VT_ERROR, so that type counts as absent
    // along with an empty value and a null object.
    auto absent = [](const VARIANT* arg) {
        VARIANT v;
        return !arg || Failed(CopyIndirect(*arg, v)) || v.vt == VT_EMPTY || v.vt == VT_ERROR ||
               (v.vt == VT_DISPATCH && !v.dispatch);
    };
    auto refuse = [&](std::size_t i, const char* kind) {
        // Only the first refusal is kept. Arguments are read in order, so the message names the
        // first bad one, counted from 1.
        if (wrongKind) return;
        wrongKind = true;
        wrongText = compat::text::FromUtf8("argument " + std::to_string(i + 1) + " is not " + kind);
    };
    auto atomArg = [&](std::size_t i) -> Atom* {
        const VARIANT* arg = r.args.At(i);
        if (absent(arg)) return nullptr;
        // An Atom object of another model, or one whose atom has left this model, also gives null
        // here and is refused.
        Atom* atom = COleAtom::AtomOf(*arg, &model);
        if (!atom) refuse(i, "an atom of this model (an Atom object)");
        return atom;
    };
    auto pointArg = [&](std::size_t i) {
        Point3D p;
        const VARIANT* arg = r.args.At(i);
        if (!absent(arg) && !COlePoint3D::PointOf(*arg, p.x, p.y, p.z))
            refuse(i, "a point (a Point3D object, such as an atom's XYZ)");
        return p;
    };
    auto refused = [&] { return r.Fail(DISP_E_TYPEMISMATCH, wrongText); };
    switch (r.member.id) {
    case 1:
        return r.Answer(MakeIntVariant(static_cast<std::int32_t>(list.records.size())));
    case 2: {
        VARIANT index;
        if (const HRESULT hr = r.Arg(0, VT_I4, index); Failed(hr)) return hr;
        // The index counts from 0: with three records, 0 to 2 give objects, while -1 and 3 give
        // Nothing rather than an error.
        if (index.intValue < 0 || static_cast<std::size_t>(index.intValue) >= list.records.size())
            return r.Answer(MakeDispatchVariant(nullptr));
        return r.Answer(AdoptDispatchVariant(
            COleMeasurement::Create(Control(), &list.records[static_cast<std::size_t>(index.intValue)])));
    }
    case 3:
    case 4:
    case 5:
    case 6: {
        // Members 3, 4 and 5 take two, three and four atoms and add a measurement; member 6 takes
        // up to four and only looks one up. Slots not filled stay null.
        const std::size_t count = r.member.id == 3 ? 2 : r.member.id == 4 ? 3 : 4;
        Atom* atoms[4] = {};
        for (std::size_t i = 0; i < count; ++i)
            atoms[i] = atomArg(i);
        // Checked before Add, so a refused argument leaves the list unchanged.
        if (wrongKind) return refused();
        if (r.member.id != 6) list.Add(model, atoms[0], atoms[1], atoms[2], atoms[3], true);
        // The record is looked up after Add has changed the list. Without the first two atoms
        // there is none, and Create then makes an unbound measurement that reads as empty.
        const MeasurementRecord* record =
            atoms[0] && atoms[1] ? list.Find(atoms[0], atoms[1], atoms[2], atoms[3]) : nullptr;
        IDispatch* object = COleMeasurement::Create(Control(), record);
        if (r.member.id != 6 && object) AutoRedraw();
        return r.Answer(AdoptDispatchVariant(object));
    }
    case 7: {
        const Point3D p1 = pointArg(0), p2 = pointArg(1);
        if (wrongKind) return refused();
        // A point left out is the origin, so the distance from (3, 4, 0) with no second argument
        // is 5.
        return r.Answer(MakeDoubleVariant(p1.DistanceTo(p2)));
    }
    case 8: {
        // The second argument is the corner of the angle: (1, 0, 0), (0, 0, 0), (0, 1, 0) compares
        // the vectors (1, 0, 0) and (0, 1, 0), a right angle.
        const Point3D p1 = pointArg(0), p0 = pointArg(1), p2 = pointArg(2);
        if (wrongKind) return refused();
        return r.Answer(MakeDoubleVariant(AngleBetweenVectors(p1 - p0, p2 - p0)));
    }
    case 9: {
        const Point3D p1 = pointArg(0), p2 = pointArg(1), p3 = pointArg(2), p4 = pointArg(3);
        if (wrongKind) return refused();
        return r.Answer(MakeDoubleVariant(DihedralAngle(p1, p2, p3, p4)));
    }
    case 10:
        list.records.clear();
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}
