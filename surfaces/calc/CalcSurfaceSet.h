// The four grid surfaces of one calculation result (charge density, orbitals, spin density, potential), as
// the model, the file filters and the XML model format reach them, and their chunks in the result's compound
// in the model record store.
#pragma once

#include "model/records/ESCalcResults.h"
#include "surfaces/calc/ElectronDensitySurface.h"
#include "surfaces/calc/MEPSurface.h"
#include "surfaces/calc/OrbitalSurface.h"
#include "surfaces/calc/SpinDensitySurface.h"

class CalcSurfaceSet : public ESCalcSurfaces {
public:
    explicit CalcSurfaceSet(ESCalcResults& result);

    DrawnSurface* Get(std::int32_t kind) override { return GetSurface(kind); }
    ElectronDensitySurface* ChargeDensity() override { return &density_; }
    OrbitalSurface* Orbitals() override { return &orbitals_; }
    SpinDensitySurface* SpinDensity() override { return &spin_; }
    MEPSurface* Potential() override { return &potential_; }

    std::int32_t CountOrbitals() const override { return orbitals_.GetOrbitalCount(); }
    void ResetOrbitals(std::int32_t count) override { orbitals_.ResetOrbitals(&result_, count); }
    void SetOrbitalEntry(std::int32_t index, const std::string& label, std::int32_t type,
                         double energy) override;
    bool SelectOrbital(std::int32_t index, bool redisplay) override {
        return orbitals_.SetOrbital(index, redisplay);
    }
    bool GetOrbitalEntry(std::int32_t index, std::string& label, std::int32_t& type,
                         double& energy) const override;
    std::int32_t GetSelectedOrbital() const override { return orbitals_.GetSelectedIndex(); }
    std::int32_t GetMappedOrbital() const override { return density_.appliedMappedOrbital; }
    void SetMappedOrbital(std::int32_t index) override { density_.appliedMappedOrbital = index; }
    // A grid whose values do not match its point counts, or of more points than a cube holds, is refused.
    bool LoadGrid(std::int32_t kind, std::int32_t orbital, const SurfaceGridValues& grid) override;
    bool GetGrid(std::int32_t kind, std::int32_t orbital, SurfaceGridValues& grid) const override;
    void SetGridBox(const Point3D& origin, const Point3D& extent) override;
    ErrCode WriteChunks(Compound& compound) override;
    ErrCode ReadChunks(const Compound& compound) override;

    // The surface of a kind (ESCalcResults::SurfaceKind), null for another number; its cube (for the
    // orbital surface that of orbital `orbital`).
    Surface* GetSurface(std::int32_t kind);
    SurfaceDensityCube* GetCube(std::int32_t kind, std::int32_t orbital);
    const SurfaceDensityCube* GetCube(std::int32_t kind, std::int32_t orbital) const;

private:
    ESCalcResults& result_;
    ElectronDensitySurface density_;
    OrbitalSurface orbitals_;
    SpinDensitySurface spin_;
    MEPSurface potential_;
};

// Installs the maker of every calculation result's surfaces.
void InstallCalcSurfaces();
