// The molecular orbitals of a calculation result: one orbital cube per orbital with its label, type and
// energy, and the selected orbital drawn as two iso-surfaces, the positive lobe at the contour value in
// colour 1 and the negative lobe at minus the contour in colour 2. Selecting an orbital is undone by
// UndoChangeSurfOrbital, every other change by a snapshot of the whole surface.
#pragma once

#include <memory>
#include <vector>

#include "grids/IsoSurface.h"
#include "surfaces/Surface.h"
#include "surfaces/calc/SurfaceDensityCube.h"

class OrbitalSurface : public Surface {
public:
    static constexpr std::size_t kMaxStoredLabel = 255;

    explicit OrbitalSurface(ESCalcResults* result);
    const char* ValuesName() const override { return "orbital"; }
    OrbitalSurface(const OrbitalSurface& other);
    ~OrbitalSurface() override;
    OrbitalSurface& operator=(const OrbitalSurface& other) {
        CopyFrom(other);
        return *this;
    }
    IVeranthSurface& operator=(const IVeranthSurface& other) override {
        return IVeranthSurface::operator=(other);
    }
    // The whole state: settings, grid box, sheets, the orbital list with its cubes, the selection.
    void CopyFrom(const OrbitalSurface& other);
    void Assign(const OrbitalSurface& other) { CopyFrom(other); }

    bool HasTwoColors() const override { return GetSelectedOrbital() != nullptr; }
    bool HasOrbitalChoice() const override { return GetSelectedOrbital() != nullptr; }
    bool HasResolution() const override;
    bool HasData() const override { return positive_ && negative_; }
    bool HasSource() const override;
    // Cubes whose values a fill made are dropped with the geometry; loaded values stay, as nothing can make
    // them again.
    void InvalidateGeometry(bool reapply) override;
    ErrCode Load(HVWStorageRecord& record) override;
    ErrCode Save(HVWStorageRecord& record) const override;
    void RecordUndo() override;
    std::unique_ptr<ActionMeta> MakeSnapshot() override;
    bool ApplyColors() override;
    bool Compute() override;
    void InvalidateAll() override;
    std::int32_t GetUndoOrbital() const override { return selected_; }
    void ApplyUndoOrbital(std::int32_t index) override { SetOrbital(index, true); }
    std::size_t CountMeshes() const override { return HasData() ? 2 : 0; }
    const SurfaceMesh* GetMesh(std::size_t index) const override;

    // The orbital list.
    void ResetOrbitals(ESCalcResults* result, std::int32_t count);
    std::int32_t GetOrbitalCount() const { return static_cast<std::int32_t>(orbitals_.size()); }
    MODensityCube* GetOrbital(std::int32_t index);
    const MODensityCube* GetOrbital(std::int32_t index) const;
    MODensityCube* GetSelectedOrbital() { return GetOrbital(selected_); }
    const MODensityCube* GetSelectedOrbital() const { return GetOrbital(selected_); }
    std::int32_t GetSelectedIndex() const { return selected_; }
    // Selects an orbital (false outside the list) and rebuilds or recolours as the result allows.
    bool SetOrbital(std::int32_t index, bool redisplay);
    // Which orbital Save writes; the selected one when out of range.
    void SetOrbitalToSave(std::int32_t index) { orbitalToSave_ = index; }
    const IsoSurface* GetSheet(bool negative) const { return negative ? negative_.get() : positive_.get(); }

private:
    std::unique_ptr<IsoSurface> positive_, negative_;
    std::int32_t orbitalToSave_ = -1;
    std::int32_t selected_ = -1;
    std::vector<MODensityCube> orbitals_;
    ESCalcResults* result_;
};

class UndoModifyOrbSurface : public UndoModifyObject<OrbitalSurface> {
public:
    using UndoModifyObject<OrbitalSurface>::UndoModifyObject;
    std::unique_ptr<ActionMeta> CreateInverse() override;
};
