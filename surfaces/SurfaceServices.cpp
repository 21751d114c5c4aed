#include "surfaces/SurfaceServices.h"

#include "model/containers/ViewableModel.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/calc/CalcSurfaceSet.h"

namespace {

std::unique_ptr<ModelSurfaceSet> MakeSurfaces(ViewableModel& model) {
    auto surfaces = std::make_unique<ModelSurfaces>();
    surfaces->SetModel(&model);
    return surfaces;
}

} // namespace

void InstallSurfaceServices() {
    SetModelSurfaceSetFactory(MakeSurfaces);
    InstallCalcSurfaces();
}

ModelSurfaces* GetModelSurfaces(ViewableModel& model) {
    return dynamic_cast<ModelSurfaces*>(&model.GetSurfaceSet());
}
