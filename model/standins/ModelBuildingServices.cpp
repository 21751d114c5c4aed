#include "model/standins/ModelBuildingServices.h"

#include "model/geometry/PointGeometry.h"
#include "model/objects/Atom.h"

namespace {

ModelBuildingServices gDefaultServices;
ModelBuildingServices* gServices = &gDefaultServices;

}  // namespace

void ModelBuildingServices::ClearLabelReplacementList() {}

void* ModelBuildingServices::PrepareLabelExpansion(ConnectionTable&, std::vector<std::int32_t>&,
                                                   std::vector<std::int32_t>&, bool) {
    return nullptr;
}

Atom* ModelBuildingServices::SortAtomsForZMatrix(ConnectionTable&, std::int32_t, std::int32_t) { return nullptr; }

ErrCode ModelBuildingServices::CheckBuildOrder(ConnectionTable&) { return 0; }

ErrCode ModelBuildingServices::MakeFirstOfFragment(ConnectionTable&, Atom*, std::int32_t) { return 0; }

bool ModelBuildingServices::PrefersRemoval(const Atom*, const Atom*) { return false; }

void ModelBuildingServices::FillOpenValences(ConnectionTable&, Atom*) {}

double ModelBuildingServices::PolyhedralAngle(std::int32_t, const Atom* a, const Atom* vertex, const Atom* c) {
    return AtomAngleDegrees(a, vertex, c) < 135.0 ? 90.0 : 180.0;
}

bool ModelBuildingServices::PassesBuildCheck(const Atom*) { return true; }

void ModelBuildingServices::CompleteAtomFrom(ConnectionTable&, Atom*, Atom*) {}

int ModelBuildingServices::CompareBondsForZMatrix(const Atom*, const Bond*, const Atom* neighbourA, const Bond*,
                                                  const Atom* neighbourB) {
    const std::int32_t a = neighbourA ? neighbourA->GetIndex() : -1;
    const std::int32_t b = neighbourB ? neighbourB->GetIndex() : -1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

void SetModelBuildingServices(ModelBuildingServices* services) {
    gServices = services ? services : &gDefaultServices;
}

ModelBuildingServices& GetModelBuildingServices() { return *gServices; }
