/*
 * Gives the model neutral building steps until an implementation is registered: checks succeed,
 * completion does nothing and no neighbour is preferred for removal. Calls go through one shared
 * pointer that is never null, so a registered object must stay alive until it is replaced.
 */
#include "model/standins/ModelBuildingServices.h"

#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"

namespace {

ModelBuildingServices gDefaultServices;
ModelBuildingServices* gServices = &gDefaultServices;

} // namespace

ErrCode ModelBuildingServices::CheckBuildOrder(ConnectionTable&) {
    return 0;
}

ErrCode ModelBuildingServices::MakeFirstOfFragment(ConnectionTable&, Atom*, std::int32_t) {
    return 0;
}

bool ModelBuildingServices::PrefersRemoval(const Atom*, const Atom*) {
    return false;
}

bool ModelBuildingServices::PassesBuildCheck(const Atom*) {
    return true;
}

void ModelBuildingServices::CompleteAtomFrom(ConnectionTable&, Atom*, Atom*) {}

int ModelBuildingServices::CompareBondsForZMatrix(const Atom*, const Bond*, const Atom* neighbourA,
                                                  const Bond*, const Atom* neighbourB) {
    // A missing neighbour gets -1 and so sorts before index 0; two missing neighbours compare
    // equal.
    const std::int32_t a = neighbourA ? neighbourA->GetIndex() : -1;
    const std::int32_t b = neighbourB ? neighbourB->GetIndex() : -1;
    // Neighbours 2 and 5 give -1, 5 and 2 give 1; the bonds themselves play no part.
    return a < b ? -1 : (a > b ? 1 : 0);
}

void SetModelBuildingServices(ModelBuildingServices* services) {
    gServices = services ? services : &gDefaultServices;
}

ModelBuildingServices& GetModelBuildingServices() {
    return *gServices;
}
