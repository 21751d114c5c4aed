// The spin density of a calculation result as one iso-surface of its spin cube in colour 1.
#pragma once

#include <memory>

#include "grids/IsoSurface.h"
#include "surfaces/Surface.h"
#include "surfaces/calc/SurfaceDensityCube.h"

// The cube holds the values and the sheet the mesh cut from them, so there can be a source before
// there is any geometry.
class SpinDensitySurface : public Surface {
public:
    explicit SpinDensitySurface(ESCalcResults* result);
    const char* ValuesName() const override { return "spin density"; }
    ~SpinDensitySurface() override;
    IVeranthSurface& operator=(const IVeranthSurface& other) override {
        return IVeranthSurface::operator=(other);
    }

    bool HasResolution() const override { return true; }
    // Compute only prepares the cube; a sheet exists once ApplyColors has cut one.
    bool HasData() const override { return sheet_ != nullptr; }
    // Loaded values count on their own, as the result may have nothing to fill from.
    bool HasSource() const override { return cube_.HasValues() || cube_.HasDataSource(); }
    bool ApplyColors() override;
    bool Compute() override;
    void InvalidateAll() override;
    std::size_t CountMeshes() const override { return sheet_ ? 1 : 0; }
    // The pointer leads into the sheet and is dead after InvalidateAll.
    const SurfaceMesh* GetMesh(std::size_t index) const override {
        return index == 0 && sheet_ ? &sheet_->GetMesh() : nullptr;
    }

    SpinDensityCube& GetCube() { return cube_; }
    const SpinDensityCube& GetCube() const { return cube_; }
    const IsoSurface* GetSheet() const { return sheet_.get(); }

private:
    SpinDensityCube cube_;
    std::unique_ptr<IsoSurface> sheet_;
};
