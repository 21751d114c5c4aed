// The automation objects' view of the model's own surfaces: the solvent-accessible and Connolly surfaces of
// the surfaces module, each change one named undo command of the model.
#include <map>
#include <memory>

#include "control/automation/SurfaceAccess.h"
#include "model/containers/PartModel.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/SurfaceServices.h"

namespace {

class ModelSurfaceAccess : public AutomationSurface {
public:
    explicit ModelSurfaceAccess(IVeranthSurface& surface) : s_(surface) {}

    bool IsAvailable() const override { return true; }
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

private:
    template <class F> void Command(const char* name, F change) {
        ViewableModel* model = s_.GetModel();
        const bool open = model && model->GetUndoSystem().BeginCommand(name);
        change();
        if (open) model->GetUndoSystem().EndCommand(false);
    }

    IVeranthSurface& s_;
};

// One access object per surface, kept for the process (automation objects hold on to them and ask the
// lister again before each use).
AutomationSurface* AccessFor(IVeranthSurface& surface) {
    static std::map<IVeranthSurface*, std::unique_ptr<ModelSurfaceAccess>> objects;
    std::unique_ptr<ModelSurfaceAccess>& slot = objects[&surface];
    if (!slot) slot = std::make_unique<ModelSurfaceAccess>(surface);
    return slot.get();
}

std::vector<AutomationSurface*> ListSurfaces(PartModel& model) {
    std::vector<AutomationSurface*> list;
    if (ModelSurfaces* surfaces = GetModelSurfaces(model)) {
        list.push_back(AccessFor(surfaces->GetSolventSurface()));
        list.push_back(AccessFor(surfaces->GetConnollySurface()));
    }
    return list;
}

} // namespace

void InstallModelSurfaceLister() {
    SetSurfaceLister(&ListSurfaces);
}
