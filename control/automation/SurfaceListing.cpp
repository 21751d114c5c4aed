// The automation objects' view of a model's surfaces: the solvent-accessible and Connolly surfaces of the
// surfaces module, then the current calculation result's density, orbital, spin and potential surfaces; each
// change is one named undo command of the model.
#include <map>
#include <memory>

#include "control/automation/SurfaceAccess.h"
#include "model/containers/PartModel.h"
#include "model/records/ESCalcResultsList.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/SurfaceServices.h"
#include "surfaces/calc/CalcSurfaceSet.h"

namespace {

class ModelSurfaceAccess : public AutomationSurface {
public:
    explicit ModelSurfaceAccess(IVeranthSurface& surface) : s_(surface) {}

    // The model's own surfaces always have atoms to work from; a result's grid surfaces need their data.
    bool IsAvailable() const override { return !dynamic_cast<const Surface*>(&s_) || s_.HasSource(); }
    bool IsVisible() const override { return s_.IsVisible(); }
    bool SetVisible(bool visible) override {
        bool ok = false;
        Command("Show/Hide Surface", [&] { ok = s_.SetVisible(visible); });
        return ok;
    }
    std::int32_t GetDisplayMode() const override { return s_.GetDisplayMode(); }
    void SetDisplayMode(std::int32_t mode) override {
        Command("Change Surface Display", [&] { s_.SetDisplayMode(mode); });
        // The drawn lists hold the old mode.
        if (ViewableModel* model = s_.GetModel()) model->Redraw(true, true, false);
    }
    std::uint32_t GetColor(bool second) const override { return s_.GetColor(second); }
    void SetColor(std::uint32_t color, bool second, bool recolour) override {
        Command("Change Surface Color", [&] { s_.SetColor(color, second, recolour); });
    }
    std::int32_t GetColorMapping() const override { return s_.GetColorMapping(); }
    void SetColorMapping(std::int32_t mapping, bool recolour) override {
        Command("Change Surface Map Color", [&] { s_.SetColorMapping(mapping, recolour); });
    }
    double GetRadius() const override { return s_.GetProbeRadius(); }
    void SetRadius(double radius) override {
        Command("Change Surface Radius", [&] { s_.SetProbeRadius(radius); });
    }
    std::int32_t GetResolution() const override { return s_.GetResolution(); }
    void SetResolution(std::int32_t resolution) override {
        Command("Change Surface Resolution", [&] { s_.SetResolution(resolution); });
    }

protected:
    template <class F> void Command(const char* name, F change) {
        ViewableModel* model = s_.GetModel();
        const bool open = model && model->GetUndoSystem().BeginCommand(name);
        change();
        if (open) model->GetUndoSystem().EndCommand(false);
    }

    IVeranthSurface& s_;
};

// An orbital surface adds its orbital list and the choice of the orbital shown.
class OrbitalSurfaceAccess : public ModelSurfaceAccess {
public:
    explicit OrbitalSurfaceAccess(OrbitalSurface& surface) : ModelSurfaceAccess(surface), o_(surface) {}

    bool IsOrbitalSurface() const override { return true; }
    std::vector<AutomationOrbital>* GetOrbitals() override {
        list_.clear();
        for (std::int32_t i = 0; i < o_.GetOrbitalCount(); ++i) {
            const MODensityCube* cube = o_.GetOrbital(i);
            list_.push_back(AutomationOrbital{cube->energy, cube->label, cube->type});
        }
        return &list_;
    }
    std::int32_t GetCurrentOrbital() const override { return o_.GetSelectedIndex(); }
    void SetOrbital(std::int32_t index) override {
        Command("Change Orbital", [&] { o_.SetOrbital(index, true); });
    }

private:
    OrbitalSurface& o_;
    std::vector<AutomationOrbital> list_;
};

// One access object per surface, kept for the process (automation objects hold on to them and ask the
// lister again before each use); an orbital surface gets the orbital form.
AutomationSurface* AccessFor(IVeranthSurface& surface) {
    auto* orbitals = dynamic_cast<OrbitalSurface*>(&surface);
    static std::map<std::pair<IVeranthSurface*, bool>, std::unique_ptr<ModelSurfaceAccess>> objects;
    std::unique_ptr<ModelSurfaceAccess>& slot = objects[{&surface, orbitals != nullptr}];
    if (!slot) {
        if (orbitals)
            slot = std::make_unique<OrbitalSurfaceAccess>(*orbitals);
        else
            slot = std::make_unique<ModelSurfaceAccess>(surface);
    }
    return slot.get();
}

std::vector<AutomationSurface*> ListSurfaces(PartModel& model) {
    std::vector<AutomationSurface*> list;
    if (ModelSurfaces* surfaces = GetModelSurfaces(model)) {
        list.push_back(AccessFor(surfaces->GetSolventSurface()));
        list.push_back(AccessFor(surfaces->GetConnollySurface()));
    }
    if (ESCalcResults* result = model.GetCalculationResults().GetCurrent())
        if (auto* set = dynamic_cast<CalcSurfaceSet*>(&result->GetSurfaces()))
            for (std::int32_t kind : {ESCalcResults::kChargeDensity, ESCalcResults::kOrbital,
                                      ESCalcResults::kSpinDensity, ESCalcResults::kPotential})
                list.push_back(AccessFor(*set->GetSurface(kind)));
    return list;
}

} // namespace

void InstallModelSurfaceLister() {
    SetSurfaceLister(&ListSurfaces);
}
