// The model view's surface commands: which surface is current, showing and hiding it, its display mode,
// colour mapping, colours, probe radius, resolution and contour, and the orbital it shows. Each command is
// one named step of the model's undo system; the surfaces record their own snapshots inside it.
#include <array>
#include <optional>

#include "control/ui/PopupFrame.h"
#include "control/ui/SliderButton.h"
#include "control/view/OrbitalMenu.h"
#include "control/view/PartModelView.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/records/ESCalcResults.h"
#include "model/records/ESCalcResultsList.h"
#include "platform/PreferenceSettings.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/SurfaceServices.h"
#include "surfaces/calc/CalcSurfaceSet.h"

namespace ui = compat::ui;

namespace {

// The six ids are consecutive, and the range tests in OnSurfaceCommand and SurfaceCommandState
// rely on kSolvent being the lowest and kOrbitalSurface the highest. A new id inside that range
// would be taken as a surface choice. The first two stand for surfaces of the model, the other
// four for surfaces of a calculation result.
constexpr std::int32_t kSolvent = 34049, kConnolly = 34050, kChargeDensity = 34051, kSpinDensity = 34052,
                       kPotential = 34053, kOrbitalSurface = 34054;

// The calculation surface of a command id within a result's set.
IVeranthSurface* ResultSurface(ESCalcResults* result, std::int32_t id) {
    // A null result, or a set that is not a CalcSurfaceSet, gives null, so callers can pass the
    // current result on without testing it first.
    auto* set = result ? dynamic_cast<CalcSurfaceSet*>(&result->GetSurfaces()) : nullptr;
    if (!set) return nullptr;
    switch (id) {
    case kChargeDensity:
        return set->GetSurface(ESCalcResults::kChargeDensity);
    case kSpinDensity:
        return set->GetSurface(ESCalcResults::kSpinDensity);
    case kPotential:
        return set->GetSurface(ESCalcResults::kPotential);
    case kOrbitalSurface:
        return set->GetSurface(ESCalcResults::kOrbital);
    default:
        return nullptr;
    }
}

// The model's own surfaces work from its atoms; a result's grid surfaces need their data.
bool CanCompute(const IVeranthSurface* s) {
    return s && (!dynamic_cast<const Surface*>(s) || s->HasSource());
}

// Colour mapping codes of the mapping commands.
std::int32_t MappingForCommand(std::uint32_t id) {
    switch (id) {
    case 34061:
        return 1;
    case 34062:
        return 2;
    case 34063:
        return 3;
    case 34064:
        return 5;
    case 34065:
        return 6;
    case 34066:
        return 7;
    case 34074:
        return 8;
    case 34076:
        return 9;
    // 34077 ends here too: its code 0 means no mapping. An id that is no mapping command gives the
    // same 0, so callers have to sort those out beforehand.
    default:
        return 0;
    }
}

// The reverse of MappingForCommand: the array position is the mapping code, so code 5 gives 34064
// and code 0 gives 34077. Code 4 has no command and gives 0, as does a code outside 0 to 9.
std::uint32_t CommandForMapping(std::int32_t mapping) {
    static constexpr std::array<std::uint32_t, 10> ids = {34077, 34061, 34062, 34063, 0,
                                                          34064, 34065, 34066, 34074, 34076};
    return mapping >= 0 && mapping < 10 ? ids[static_cast<std::size_t>(mapping)] : 0;
}

} // namespace

// The surface is looked up anew for each command instead of being kept as a pointer, so a result
// surface follows whichever calculation result is current. Id 0, the value of currentSurface_ when
// none is chosen, falls through to ResultSurface and gives null; the commands use that as their
// test for no current surface.
IVeranthSurface* PartModelView::GetSurfaceForCommand(std::int32_t id) {
    PartModel* model = GetModel();
    if (!model) return nullptr;
    if (id == kSolvent || id == kConnolly) {
        ModelSurfaces* surfaces = GetModelSurfaces(*model);
        if (!surfaces) return nullptr;
        // The cast gives both branches of the conditional the common type IVeranthSurface*; two
        // pointers to different surface classes would not combine by themselves.
        return id == kSolvent ? static_cast<IVeranthSurface*>(&surfaces->GetSolventSurface())
                              : &surfaces->GetConnollySurface();
    }
    if (model->GetCalculationResults().Count() == 0) return nullptr;
    return ResultSurface(model->GetCalculationResults().GetCurrent(), id);
}

// Reads visibility from the surfaces themselves, not from a view's currentSurface_. With several
// shown, the first in command order wins: solvent and Connolly before those of the current result.
// Other results in the list are not looked at.
std::int32_t GetShownSurfaceCommand(PartModel& model) {
    if (ModelSurfaces* surfaces = GetModelSurfaces(model)) {
        if (surfaces->GetSolventSurface().IsVisible()) return kSolvent;
        if (surfaces->GetConnollySurface().IsVisible()) return kConnolly;
    }
    if (model.GetCalculationResults().Count() == 0) return 0;
    ESCalcResults* result = model.GetCalculationResults().GetCurrent();
    for (std::int32_t id : {kChargeDensity, kSpinDensity, kPotential, kOrbitalSurface})
        if (IVeranthSurface* s = ResultSurface(result, id); s && s->IsVisible()) return id;
    return 0;
}

// Runs the change between BeginCommand and EndCommand, so what the surfaces record in it belongs
// to one named step. Without a model neither the step nor the change happens. Callers test for a
// real change first where an empty step should be avoided.
template <class F> void PartModelView::SurfaceStep(const char* name, F change) {
    PartModel* model = GetModel();
    if (!model) return;
    UndoRedoSystem& undo = model->GetUndoSystem();
    undo.BeginCommand(name);
    change();
    undo.EndCommand(false);
}

// Example with multiple surfaces switched off: choosing 34049 and then 34050 hides the solvent
// surface and shows the Connolly one; choosing 34050 again hides it and sets currentSurface_ to 0.
// If the current surface was hidden by 34067 in between, choosing it again shows it and it stays
// current.
void PartModelView::ShowSurface(std::int32_t id) {
    PartModel* model = GetModel();
    if (!model) return;
    SurfaceStep("Show/Hide Surface", [&] {
        if (id != currentSurface_) {
            // The old surface has to be found and hidden before currentSurface_ is overwritten,
            // since that id is the only link to it.
            if (!GetPreferenceSettings()->surfaceMultipleSurface)
                if (IVeranthSurface* old = GetSurfaceForCommand(currentSurface_); old && old->IsVisible())
                    old->SetVisible(false);
            currentSurface_ = id;
            if (IVeranthSurface* s = GetSurfaceForCommand(id)) s->SetVisible(true);
        } else {
            IVeranthSurface* s = GetSurfaceForCommand(id);
            if (s) s->SetVisible(!s->IsVisible());
            // Tested after the toggle: a surface that has just become visible stays current, while
            // one now hidden, or one that cannot be found, leaves none.
            if (!s || !s->IsVisible()) currentSurface_ = 0;
        }
    });
}

void PartModelView::RemoveAllSurfaces() {
    PartModel* model = GetModel();
    if (!model) return;
    SurfaceStep("Remove Surfaces", [&] {
        auto hide = [](IVeranthSurface* s) {
            if (s && s->IsVisible()) s->SetVisible(false);
        };
        const ESCalcResultsList& results = model->GetCalculationResults();
        // Goes through every result, not just the current one, because surfaces of an earlier
        // current result may still be shown. The count is made signed before 1 is subtracted, so
        // an empty list starts at -1 and the loop does not run.
        for (std::int64_t i = static_cast<std::int64_t>(results.Count()) - 1; i >= 0; --i)
            for (std::int32_t id : {kChargeDensity, kSpinDensity, kPotential, kOrbitalSurface})
                hide(ResultSurface(results.At(i), id));
        if (ModelSurfaces* surfaces = GetModelSurfaces(*model)) {
            hide(&surfaces->GetConnollySurface());
            hide(&surfaces->GetSolventSurface());
        }
        if (HVWDocument* document = GetDocument()) document->MarkModifiedAndStamp();
        model->Redraw(true, false, false);
        // With no current surface, GetSurfaceForCommand returns null for the commands that follow
        // until one is chosen again.
        currentSurface_ = 0;
    });
}

void PartModelView::SetSurfaceDisplayMode(std::int32_t mode) {
    IVeranthSurface* s = GetSurfaceForCommand(currentSurface_);
    // Returning before SurfaceStep keeps a repeated choice of the same mode from adding an undo
    // step.
    if (!s || s->GetDisplayMode() == mode) return;
    SurfaceStep("Change Surface Display Mode", [&] {
        s->SetDisplayMode(mode);
        GetModel()->Redraw(true, false, false);
    });
}

// Unlike the display mode, the mapping is not compared with the present one: choosing the same
// mapping again applies it again, as a step of its own.
void PartModelView::SetSurfaceMapping(std::int32_t mapping) {
    IVeranthSurface* s = GetSurfaceForCommand(currentSurface_);
    if (!s) return;
    SurfaceStep("Change Surface Map Color", [&] { s->SetColorMapping(mapping, true); });
}

// True means that the id belongs here, even when nothing changed because no surface is current or
// the surface lacks the property. Only an id outside the switch and the surface range gives false.
// The pointer s may be null, so the cases test it before use.
bool PartModelView::OnSurfaceCommand(std::uint32_t id) {
    const auto sid = static_cast<std::int32_t>(id);
    if (sid >= kSolvent && sid <= kOrbitalSurface) {
        ShowSurface(sid);
        return true;
    }
    IVeranthSurface* s = GetSurfaceForCommand(currentSurface_);
    double value = 0;
    switch (id) {
    case 31489:
        // The toolbar toggle: it acts on the current surface, or on the solvent surface when none
        // is current. As ShowSurface clears currentSurface_ on hiding, pressing it after hiding a
        // Connolly surface brings up the solvent one.
        ShowSurface(currentSurface_ ? currentSurface_ : kSolvent);
        return true;
    case 34067:
        // currentSurface_ is kept, in contrast to ShowSurface and RemoveAllSurfaces, so 31489 can
        // show the same surface again.
        if (s && s->IsVisible())
            SurfaceStep("Hide Surfaces", [&] {
                s->SetVisible(false);
                GetModel()->Redraw(true, false, false);
            });
        return true;
    case 34079:
        RemoveAllSurfaces();
        return true;
    // The slider and colour buttons leave one value per command; a command without one does nothing.
    case 34055:
        // TakeSliderValue comes first in the condition, so it is called even when no surface is
        // current or the surface has no probe radius. The comparison with the present radius
        // avoids a step without a change.
        if (TakeSliderValue(id, value) && s && s->HasProbeRadius() && value != s->GetProbeRadius())
            SurfaceStep("Change Surface Radius", [&] { s->SetProbeRadius(value); });
        return true;
    case 34068:
        // The value is cut to a whole number before the comparison, the same way as it is set: 2.7
        // with a resolution of 2 counts as no change.
        if (TakeSliderValue(id, value) && s && s->HasResolution() &&
            static_cast<std::int32_t>(value) != s->GetResolution())
            SurfaceStep("Change Surface Resolution",
                        [&] { s->SetResolution(static_cast<std::int32_t>(value)); });
        return true;
    case 34071:
        if (TakeSliderValue(id, value) && s && s->HasContour() && value != s->GetContour())
            SurfaceStep("Change Surface Contour", [&] { s->SetContour(value); });
        return true;
    case 34072:
    case 34073:
        // Both colour commands share this path: 34072 sets the first colour and 34073 the second,
        // chosen by the flag in SetColor.
        if (TakeSliderValue(id, value) && s && s->HasTwoColors())
            SurfaceStep("Change Surface Color",
                        [&] { s->SetColor(static_cast<std::uint32_t>(value), id == 34073, true); });
        return true;
    case 34056:
    case 34057:
    case 34058:
    case 34059:
        // The ids run in the order of the display modes: 34056 gives kSolid and 34059 gives kSolid
        // + 3. SurfaceCommandState uses the same sum for the check mark, so the two must change
        // together.
        SetSurfaceDisplayMode(static_cast<std::int32_t>(id - 34056) + IVeranthSurface::kSolid);
        return true;
    case 31490:
        if (s) {
            // Solid, wire mesh, dots, translucent, solid; from any other mode 0, which hides the surface.
            const std::int32_t m = s->GetDisplayMode();
            SetSurfaceDisplayMode(m >= IVeranthSurface::kSolid && m < IVeranthSurface::kTranslucent ? m + 1
                                  : m == IVeranthSurface::kTranslucent ? IVeranthSurface::kSolid
                                                                       : 0);
        }
        return true;
    case 34061:
    case 34062:
    case 34063:
    case 34064:
    case 34066:
    case 34074:
    case 34076:
        SetSurfaceMapping(MappingForCommand(id));
        return true;
    case 34065:
        // OnCommand opens the atom-property mapping dialog for it before the surface commands are asked.
        return true;
    case 34077:
        if (!s) return true;
        SurfaceStep("Change Surface Color", [&] {
            // The mapping is switched off first, then the picked colour is set if the colour
            // button left one. Without a colour the command just ends the mapping.
            SetSurfaceMapping(0);
            if (TakeSliderValue(id, value)) s->SetColor(static_cast<std::uint32_t>(value), false, true);
        });
        return true;
    case 31491:
        // NextMappingCommand answers with a command id, which is turned back into a code. Example:
        // a solvent surface with code 5 is at 34064, the next command is 34066, and code 7 is set.
        if (s && s->HasColorMapping()) SetSurfaceMapping(MappingForCommand(NextMappingCommand()));
        return true;
    default:
        return false;
    }
}

// The charge density has its own ring: 34066, 34074, 34076, 34077 and back to 34066. Other
// surfaces go 34061, 34062, 34063, 34064, 34066, 34077, 34065 and back to 34061. A mapping outside
// the ring, or no surface, leads to 34077, from where the next press enters it.
std::uint32_t PartModelView::NextMappingCommand() {
    IVeranthSurface* s = GetSurfaceForCommand(currentSurface_);
    const std::uint32_t from = s ? CommandForMapping(s->GetColorMapping()) : 0;
    if (currentSurface_ == kChargeDensity) {
        switch (from) {
        case 34066:
            return 34074;
        case 34074:
            return 34076;
        case 34076:
            return 34077;
        case 34077:
            return 34066;
        default:
            return 34077;
        }
    }
    switch (from) {
    case 34061:
        return 34062;
    case 34062:
        return 34063;
    case 34063:
        return 34064;
    case 34064:
        return 34066;
    case 34066:
        return 34077;
    case 34077:
        return 34065;
    case 34065:
        return 34061;
    default:
        return 34077;
    }
}

// Answers in three stages: the six surface ids, then the range of orbital entries, then the single
// commands. The mapping commands leave the first switch by break and are decided below it, since
// their state depends on which surface is current.
std::optional<ui::CommandState> PartModelView::SurfaceCommandState(std::uint32_t id) {
    PartModel* model = GetModel();
    const bool hasAtoms = model && !model->GetAtoms().empty();
    IVeranthSurface* s = GetSurfaceForCommand(currentSurface_);
    ui::CommandState state;
    const auto sid = static_cast<std::int32_t>(id);
    if (sid >= kSolvent && sid <= kOrbitalSurface) {
        IVeranthSurface* t = GetSurfaceForCommand(sid);
        state.enabled = hasAtoms && CanCompute(t);
        // The enabled test comes first because it also proves t is not null: CanCompute is false
        // for a null surface.
        state.checked = state.enabled && t->IsVisible();
        return state;
    }
    if (id >= kFirstOrbitalCommand && id < kFirstOrbitalCommand + kOrbitalCommandCount) {
        // The orbital entries carry no orbital number; it is the id's distance from
        // kFirstOrbitalCommand plus orbitalMenuFirst_. With a first index of 20, the fourth entry
        // stands for orbital 23.
        state.enabled = s && s->HasOrbitalChoice();
        ESCalcResults* result = model ? model->GetCalculationResults().GetCurrent() : nullptr;
        if (state.enabled && result) {
            ESCalcSurfaces& set = result->GetSurfaces();
            // The charge density compares with the orbital mapped onto it, other surfaces with the
            // orbital selected for the orbital surface; SelectSurfaceOrbital writes the same two
            // values.
            const std::int32_t current =
                currentSurface_ == kChargeDensity ? set.GetMappedOrbital() : set.GetSelectedOrbital();
            state.checked =
                current == orbitalMenuFirst_ + static_cast<std::int32_t>(id - kFirstOrbitalCommand);
        }
        return state;
    }
    // The mapping is read for these three surfaces only. The others count as 0, which puts the
    // check mark on 34077.
    const std::int32_t mapping = s && (currentSurface_ == kSolvent || currentSurface_ == kConnolly ||
                                       currentSurface_ == kChargeDensity)
                                     ? s->GetColorMapping()
                                     : 0;
    auto canComputeResult = [&](std::int32_t kind) {
        return model && CanCompute(ResultSurface(model->GetCalculationResults().GetCurrent(), kind));
    };
    switch (id) {
    case 31489:
        state.enabled = hasAtoms;
        return state;
    case 34067:
        state.enabled = s && s->IsVisible();
        return state;
    case 34079:
    case 31490:
        state.enabled = s != nullptr;
        return state;
    case 34055:
        state.enabled = s && s->HasProbeRadius();
        return state;
    case 34068:
        state.enabled = s && s->HasResolution();
        return state;
    case 34071:
        state.enabled = s && s->HasContour();
        return state;
    case 34072:
    case 34073:
        state.enabled = s && s->HasTwoColors();
        return state;
    case 34056:
    case 34057:
    case 34058:
    case 34059:
        state.enabled = s != nullptr;
        state.checked =
            s && s->GetDisplayMode() == static_cast<std::int32_t>(id - 34056) + IVeranthSurface::kSolid;
        return state;
    case 31491:
    case 31492:
        state.enabled = s && (id == 31491 ? s->HasColorMapping() : s->HasOrbitalChoice());
        return state;
    case 34061:
    case 34062:
    case 34063:
    case 34064:
    case 34065:
    case 34066:
    case 34074:
    case 34076:
    case 34077:
        break;
    default:
        return std::nullopt;
    }
    // The mapping commands.
    state.enabled = s && (s->HasColorMapping() || id == 34077);
    if (!state.enabled) return state;
    // On the charge density a mapping is enabled when the current result can supply the surface it
    // takes its values from. The mappings 34061 to 34065 are not offered here.
    if (currentSurface_ == kChargeDensity) {
        switch (id) {
        case 34066:
            state.enabled = canComputeResult(kPotential);
            state.checked = mapping == 7;
            break;
        case 34074:
            state.enabled = canComputeResult(kSpinDensity);
            state.checked = mapping == 8;
            break;
        case 34076:
            state.enabled = canComputeResult(kOrbitalSurface);
            state.checked = mapping == 9;
            break;
        case 34077:
            state.checked = mapping == 0;
            break;
        default:
            state.enabled = false;
            break;
        }
        return state;
    }
    switch (id) {
    case 34065: {
        // Atom properties of numeric value types can be mapped.
        bool numeric = false;
        // The model needs no test here: s is not null at this point, and GetSurfaceForCommand
        // finds no surface without a model.
        AtomProperties<Atom*>& properties = model->GetAtomProperties();
        for (int i = 0; i < properties.GetNumProperties(); ++i)
            if (const auto* column = properties.GetPropertyAt(i))
                numeric =
                    numeric || (column->valueType >= 3 && column->valueType <= 11 && column->valueType != 6);
        state.enabled = numeric;
        state.checked = mapping == 6;
        break;
    }
    case 34066:
        state.enabled = canComputeResult(kPotential);
        state.checked = mapping == 7;
        break;
    case 34074:
    case 34076:
        // Spin density and orbital values are mapped onto the charge density only.
        state.enabled = false;
        break;
    default:
        // Covers 34061 to 34064 and 34077, the last through the code 0 that MappingForCommand
        // gives it.
        state.checked = mapping == MappingForCommand(id);
        break;
    }
    return state;
}

std::u16string PartModelView::SurfaceCommandText(std::uint32_t id) const {
    // These two surfaces name their colours by sign; the others call them A and B.
    const bool twoSigned = currentSurface_ == kPotential || currentSurface_ == kOrbitalSurface;
    switch (id) {
    case 34071:
        switch (currentSurface_) {
        case kChargeDensity:
            return u"Isocharge";
        case kSpinDensity:
            return u"Isospin";
        case kPotential:
            return u"Isopotential";
        case kOrbitalSurface:
            return u"Isocontour";
        default:
            return u"Iso ...";
        }
    case 34072:
        return twoSigned ? u"Positive Color" : u"Color A";
    case 34073:
        return twoSigned ? u"Negative Color" : u"Color B";
    default:
        return u"";
    }
}

std::vector<OrbitalMenuEntry> PartModelView::BuildOrbitalMenu() {
    PartModel* model = GetModel();
    ESCalcResults* result = model ? model->GetCalculationResults().GetCurrent() : nullptr;
    if (!result || (currentSurface_ != kChargeDensity && currentSurface_ != kOrbitalSurface)) return {};
    // orbitalMenuFirst_ is filled in by this call, and SurfaceCommandState uses it to find the
    // checked entry, so the menu has to be built before the states of its entries are asked for.
    return BuildOrbitalMenuEntries(result->GetSurfaces(), result->GetEnergyUnits(), orbitalMenuFirst_);
}

// The index is the orbital's number in the result, not its place in the menu; a caller starting
// from a menu command has to add orbitalMenuFirst_ first.
void PartModelView::SelectSurfaceOrbital(std::int32_t index) {
    PartModel* model = GetModel();
    ESCalcResults* result = model ? model->GetCalculationResults().GetCurrent() : nullptr;
    if (!result) return;
    SurfaceStep("Change Surface Orbital", [&] {
        ESCalcSurfaces& set = result->GetSurfaces();
        if (currentSurface_ == kChargeDensity) {
            // The density surface maps the orbital (and rebuilds); the set keeps the number it stores.
            if (ElectronDensitySurface* density = set.ChargeDensity()) density->SetMappedOrbital(index);
            set.SetMappedOrbital(index);
        } else if (currentSurface_ == kOrbitalSurface) {
            set.SelectOrbital(index, true);
        }
    });
}

void PartModelView::UpdateSurfaceSlider(CguiSliderButton& slider) {
    IVeranthSurface* s = GetSurfaceForCommand(currentSurface_);
    if (!s) return;
    const std::uint32_t id = slider.GetCommandId();
    if (id == 34055 && s->HasProbeRadius()) SetSliderButtonState(&slider, s->GetProbeRadius(), 1, 0, -1);
    if (id == 34068 && s->HasResolution()) SetSliderButtonState(&slider, s->GetResolution(), 1, 0, -1);
    if (id == 34071 && s->HasContour()) {
        // The surface's own contour range with three decimals, taken before the value so that a value inside
        // it is not refused against the menu's default range.
        SetSliderButtonState(&slider, slider.GetValue(), s->GetContourMinimum(), s->GetContourMaximum(), 3);
        SetSliderButtonState(&slider, s->GetContour(), 1, 0, -1);
    }
}

void PartModelView::UpdateSurfaceColour(CguiColorPopupBtn& button) {
    IVeranthSurface* s = GetSurfaceForCommand(currentSurface_);
    const std::uint32_t id = button.GetCommandId();
    // 34077 and 34072 both show the first colour; only 34073 shows the second.
    if (s && (id == 34077 || id == 34072 || id == 34073))
        SetColorButtonFromUpdate(&button, s->GetColor(id == 34073));
}
