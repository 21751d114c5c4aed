/*
 * Keeps one process-wide factory pointer and makes surface pairs through it, or the neutral pair
 * while the pointer is null.
 */
#include "model/display/DrawnSurface.h"

namespace {

ModelSurfaceSetFactory& Factory() {
    static ModelSurfaceSetFactory factory = nullptr;
    return factory;
}

} // namespace

void SetModelSurfaceSetFactory(ModelSurfaceSetFactory factory) {
    Factory() = factory;
}

bool HasModelSurfaceSetFactory() {
    return Factory() != nullptr;
}

std::unique_ptr<ModelSurfaceSet> MakeModelSurfaceSet(ViewableModel& model) {
    if (ModelSurfaceSetFactory f = Factory()) return f(model);
    return std::make_unique<ModelSurfaceSet>();
}
