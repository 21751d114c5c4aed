// Builds into a model aside: remembers the model's atom and bond counts and its kept compound, and unless
// the build is committed removes every atom and bond made since and restores the compound, so a failed
// read leaves the model as it was.
#pragma once

#include <cstdint>

#include "model/records/Compound.h"

class ViewableModel;

class ModelBuildGuard {
public:
    explicit ModelBuildGuard(ViewableModel& model);
    ~ModelBuildGuard();
    ModelBuildGuard(const ModelBuildGuard&) = delete;
    ModelBuildGuard& operator=(const ModelBuildGuard&) = delete;

    void Commit() { committed_ = true; }
    std::int32_t FirstAtom() const { return atoms_; }
    std::int32_t FirstBond() const { return bonds_; }

private:
    ViewableModel& model_;
    std::int32_t atoms_;
    std::int32_t bonds_;
    Compound compound_;
    bool committed_ = false;
};
