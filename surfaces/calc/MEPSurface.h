// The molecular electrostatic potential of a calculation result as two iso-surfaces of its potential cube:
// the positive potential in colour 1, the negative in colour 2. The contour value is given in volts and cut
// in hartree per elementary charge.
#pragma once

#include <memory>

#include "grids/IsoSurface.h"
#include "surfaces/Surface.h"
#include "surfaces/calc/SurfaceDensityCube.h"

class MEPSurface : public Surface {
public:
    static constexpr double kVoltsPerAtomicUnit = 27.21164613662;

    explicit MEPSurface(ESCalcResults* result);
    const char* ValuesName() const override { return "electrostatic potential"; }
    ~MEPSurface() override;
    IVeranthSurface& operator=(const IVeranthSurface& other) override {
        return IVeranthSurface::operator=(other);
    }

    bool HasTwoColors() const override { return true; }
    bool HasResolution() const override { return true; }
    bool HasData() const override { return positive_ && negative_; }
    bool HasSource() const override { return cube_.HasValues() || cube_.HasDataSource(); }
    ErrCode Load(HVWStorageRecord& record) override;
    ErrCode Save(HVWStorageRecord& record) const override;
    bool ApplyColors() override;
    bool Compute() override;
    void InvalidateAll() override;
    std::size_t CountMeshes() const override { return HasData() ? 2 : 0; }
    const SurfaceMesh* GetMesh(std::size_t index) const override;

    MEPDensityCube& GetCube() { return cube_; }
    const MEPDensityCube& GetCube() const { return cube_; }
    const IsoSurface* GetSheet(bool negative) const { return negative ? negative_.get() : positive_.get(); }

private:
    MEPDensityCube cube_;
    std::unique_ptr<IsoSurface> positive_, negative_;
};
