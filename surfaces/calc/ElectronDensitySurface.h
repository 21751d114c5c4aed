// The total charge density of a calculation result as two iso-surfaces of its charge-density cube, at plus
// and minus the contour value, in colour 1 and colour 2. It carries the property chosen to be mapped onto it
// (potential, spin density or an orbital) and the chosen orbital; the mapping cube is made at each
// computation, but since calculation cubes are never filled the sheets keep their two colours.
#pragma once

#include <memory>

#include "grids/IsoSurface.h"
#include "surfaces/Surface.h"
#include "surfaces/calc/SurfaceDensityCube.h"

class ElectronDensitySurface : public Surface {
public:
    explicit ElectronDensitySurface(ESCalcResults* result);
    const char* ValuesName() const override { return "total density"; }
    ~ElectronDensitySurface() override;
    IVeranthSurface& operator=(const IVeranthSurface& other) override {
        return IVeranthSurface::operator=(other);
    }

    bool HasColorMapping() const override { return true; }
    bool HasResolution() const override { return true; }
    bool HasOrbitalChoice() const override { return true; }
    // The mapping cube belongs to the geometry: a new code is stored without an undo snapshot and rebuilds.
    void SetColorMapping(std::int32_t mode, bool recolour) override;
    bool HasData() const override { return positive_ && negative_; }
    bool HasSource() const override;
    ErrCode Load(HVWStorageRecord& record) override;
    ErrCode Save(HVWStorageRecord& record) const override;
    bool ApplyColors() override;
    bool Compute() override;
    void InvalidateAll() override;
    std::int32_t GetUndoOrbital() const override { return mappedOrbital_; }
    void ApplyUndoOrbital(std::int32_t index) override { SetMappedOrbital(index); }
    std::size_t CountMeshes() const override { return HasData() ? 2 : 0; }
    const SurfaceMesh* GetMesh(std::size_t index) const override;

    // Chooses the orbital whose cube is mapped (colour mapping 9); -1 stands for the orbital surface's
    // selection. Records the change for undo and rebuilds.
    void SetMappedOrbital(std::int32_t index);
    std::int32_t GetMappedOrbital() const { return mappedOrbital_; }

    ChargeDensityCube& GetCube() { return cube_; }
    const ChargeDensityCube& GetCube() const { return cube_; }
    const SurfaceDensityCube* GetMappingCube() const { return mapping_.get(); }
    const IsoSurface* GetSheet(bool negative) const { return negative ? negative_.get() : positive_.get(); }

    // Kept for the XML model format (chargeDensityMappedOrbital).
    std::int32_t appliedMappedOrbital = 0;

private:
    ESCalcResults* result_;
    std::unique_ptr<IsoSurface> positive_, negative_;
    ChargeDensityCube cube_;
    std::unique_ptr<SurfaceDensityCube> mapping_;
    std::int32_t mappedOrbital_ = -1;
    bool storedFlag_ = false;
    std::int32_t storedCode_ = 1;
};
