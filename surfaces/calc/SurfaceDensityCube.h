// The density cubes of a calculation result's grid surfaces: the total charge density, the electrostatic
// potential, one molecular orbital (with its index, label, type and energy) and the spin density. Each knows
// the result it shows and the resolution it was last filled at.
//
// Values reach these cubes only by loading (a cube file, the record store, an XML model document): Fill
// computes nothing. Preparing a cube therefore keeps the values it was loaded with, so that recomputing a
// surface never throws away data that cannot be made again.
#pragma once

#include <cstdint>
#include <string>

#include "grids/DensityCube.h"

class ESCalcResults;

class SurfaceDensityCube : public DensityCube {
public:
    explicit SurfaceDensityCube(ESCalcResults* owner = nullptr) : owner_(owner) {}
    SurfaceDensityCube(const SurfaceDensityCube&) = default;
    SurfaceDensityCube& operator=(const SurfaceDensityCube&) = default;

    // Empties the cube; the last-prepared resolution becomes -1.
    std::int32_t Clear() override;
    // Computes the values at the grid points; no kind can, so false.
    virtual bool Fill() { return false; }
    // Whether the result holds data the cube could be computed from.
    virtual bool HasDataSource() const;

    // Makes the cube ready for a surface of the given box and resolution and returns it. Loaded values (and
    // values filled at this resolution) stay; otherwise the cube is laid out at resolution^3 points and
    // filled, and left empty when that fails or there is no data source.
    SurfaceDensityCube& Prepare(const Point3D& origin, const Point3D& extent, std::int32_t resolution);

    // True when the values came from a fill (and so may be made again), false for loaded values.
    bool IsFilled() const { return lastResolution_ >= 0; }
    ESCalcResults* GetOwner() const { return owner_; }
    void SetOwner(ESCalcResults* owner) { owner_ = owner; }
    std::int32_t GetLastResolution() const { return lastResolution_; }

private:
    ESCalcResults* owner_ = nullptr;
    std::int32_t lastResolution_ = -1;
};

class ChargeDensityCube : public SurfaceDensityCube {
public:
    using SurfaceDensityCube::SurfaceDensityCube;
};

class MEPDensityCube : public SurfaceDensityCube {
public:
    using SurfaceDensityCube::SurfaceDensityCube;
    bool HasDataSource() const override { return false; }
};

class SpinDensityCube : public SurfaceDensityCube {
public:
    using SurfaceDensityCube::SurfaceDensityCube;
    // Only open-shell results with calculation data that did not come from GAMESS.
    bool HasDataSource() const override;
};

class MODensityCube : public SurfaceDensityCube {
public:
    using SurfaceDensityCube::SurfaceDensityCube;
    MODensityCube(const MODensityCube&) = default;
    MODensityCube& operator=(const MODensityCube&) = default;

    std::string GetLabel() const { return label; }

    std::int32_t orbitalIndex = -1; // molOrbitalIndex
    std::string label;              // molOrbitalName
    std::int32_t type = 0;          // molOrbitalType: 0 unknown, 1 HOMO, 2 LUMO
    double energy = 0.0;            // molOrbitalEnergy, eV
};
