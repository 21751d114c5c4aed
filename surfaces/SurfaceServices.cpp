#include "surfaces/SurfaceServices.h"

#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "render/ModelDynView.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/calc/CalcSurfaceSet.h"

namespace {

std::unique_ptr<ModelSurfaceSet> MakeSurfaces(ViewableModel& model) {
    auto surfaces = std::make_unique<ModelSurfaces>();
    surfaces->SetModel(&model);
    return surfaces;
}

// Colour mode 6 of the model: the ramp of the model's settings gives the colour of the atom's value of the
// ramp's property column; an atom without a value, or a ramp naming no column of the model, is grey.
std::uint32_t AtomPropertyRampColour(ViewableModel& model, const Atom& atom) {
    const ColorRamp& ramp = model.GetDisplaySettings().atomPropertyRamp;
    double value = 0;
    if (const IAtomProperty<Atom*>* column = ramp.FindProperty(model))
        if (column->GetNumericValue(const_cast<Atom*>(&atom), &value)) return ramp.GetColor(value);
    return RGBColorRef(128, 128, 128);
}

} // namespace

void InstallSurfaceServices() {
    SetModelSurfaceSetFactory(MakeSurfaces);
    InstallCalcSurfaces();
    SetAtomPropertyColorizer(AtomPropertyRampColour);
}

ModelSurfaces* GetModelSurfaces(ViewableModel& model) {
    return dynamic_cast<ModelSurfaces*>(&model.GetSurfaceSet());
}
