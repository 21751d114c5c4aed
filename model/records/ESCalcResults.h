// Electronic-structure calculation results as the model keeps them: one result per calculation, with its
// wave function, the atom positions it was computed for, named properties and four surfaces, and the
// model's list of results with its current one.
//
// The surfaces subsystem supplies the real result objects and wave functions through the factories below;
// until it registers them the model works with these base classes, which store only a result's name and
// compute nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hvutil/Point3D.h"
#include "model/display/DrawnSurface.h"
#include "model/objects/NamedPropertyList.h"
#include "platform/ErrorCodes.h"

namespace hv {
template <typename T> class MatrixTemplate3D;
}

class Compound;
class HVWStorageRecord;
class SimpleModel;

class WaveFunction {
public:
    virtual ~WaveFunction() = default;
    virtual std::int32_t GetAtomCount() const { return atomCount; }

    std::int32_t atomCount = 0;
    bool positionsGiven = false;  // the result's atom positions were stored with it
};

// The wave function of a semi-empirical calculation stored in older files as separate chunks.
class SemiEmpirical : public WaveFunction {
public:
    // Reads the wave function from the compound's chunks; the base reads nothing.
    virtual ErrCode ReadFromCompound(const Compound& compound);
};

class ESCalcResults {
public:
    enum SurfaceKind { kChargeDensity = 0, kOrbital = 1, kSpinDensity = 2, kPotential = 3 };

    explicit ESCalcResults(SimpleModel* model);
    ESCalcResults(SimpleModel* model, std::string name, std::unique_ptr<WaveFunction> waveFunction);
    ESCalcResults(const ESCalcResults&) = delete;
    ESCalcResults& operator=(const ESCalcResults&) = delete;
    virtual ~ESCalcResults();

    // The stored form; the base stores its name as a length-prefixed string.
    virtual ErrCode Read(HVWStorageRecord& record);
    virtual ErrCode Write(HVWStorageRecord& record, std::int32_t flags) const;
    // Computes the transform that fits the stored atom positions onto the model's atoms (base: nothing).
    virtual void FitToModelAtoms();
    // Matches the result's atoms with the model's atoms (base: nothing).
    virtual void MapToModelAtoms();
    // The transform that places the result's point sets on the model, or null (base: none).
    virtual hv::MatrixTemplate3D<double>* GetTransform() { return nullptr; }

    bool HasAtomPositions() const { return !atomPositions.empty(); }
    // InvalidateGeometry on each of the four surfaces that exists.
    void InvalidateSurfaces(bool reapply);

    SimpleModel* model = nullptr;
    std::string name;
    std::unique_ptr<WaveFunction> waveFunction;
    std::vector<double> atomPositions;  // three doubles per atom
    NamedPropertyList properties;
    std::array<std::unique_ptr<DrawnSurface>, 4> surfaces;
};

// The model's results. Changes are meant to be undoable through the owning model; recording them belongs to
// the surfaces subsystem's undo actions, so this list records nothing yet.
class ESCalcResultsList {
public:
    ESCalcResultsList() = default;
    ESCalcResultsList(const ESCalcResultsList&) = delete;
    ESCalcResultsList& operator=(const ESCalcResultsList&) = delete;

    void SetModel(SimpleModel* model) { model_ = model; }
    SimpleModel* GetModel() const { return model_; }

    // Ignores negative indexes, indexes beyond the list and the current index; returns the current index.
    std::int32_t SetCurrent(std::int32_t index);
    std::int32_t GetCurrentIndex() const { return current_; }
    // Makes no result current.
    void ClearCurrent() {
        current_ = -1;
        ++changes_;
    }
    // The current result; an index of -1 or beyond the list answers the last result; null when empty.
    ESCalcResults* GetCurrent() const;
    // Inserts at the position (0-based), or appends when the position is outside 0 to count.
    void Insert(std::int32_t position, std::unique_ptr<ESCalcResults> result);
    // False for an index outside the list; else removes and destroys the result.
    bool Remove(std::int32_t index);
    // Marks the surfaces of result `index` (-1: the current one) stale without recomputing.
    void HideSurfaces(std::int32_t index);

    std::size_t Count() const { return results_.size(); }
    // Counts every change of the list or of its current result; the scene rebuilds its surfaces on a change.
    std::uint64_t GetChangeCount() const { return changes_; }
    bool Empty() const { return results_.empty(); }
    ESCalcResults* At(std::size_t index) const { return index < results_.size() ? results_[index].get() : nullptr; }

private:
    std::int32_t current_ = -1;
    std::uint64_t changes_ = 0;
    std::vector<std::unique_ptr<ESCalcResults>> results_;
    SimpleModel* model_ = nullptr;
};

// Factories the surfaces subsystem registers at start-up; null restores the base classes.
using ESCalcResultsFactory = std::unique_ptr<ESCalcResults> (*)(SimpleModel* model, std::string name,
                                                                std::unique_ptr<WaveFunction> waveFunction);
using SemiEmpiricalFactory = std::unique_ptr<SemiEmpirical> (*)();
void SetESCalcResultsFactory(ESCalcResultsFactory factory);
void SetSemiEmpiricalFactory(SemiEmpiricalFactory factory);
std::unique_ptr<ESCalcResults> MakeESCalcResults(SimpleModel* model, std::string name = {},
                                                 std::unique_ptr<WaveFunction> waveFunction = nullptr);
std::unique_ptr<SemiEmpirical> MakeSemiEmpirical();
