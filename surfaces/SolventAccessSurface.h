// The solvent-accessible surface of a model: every atom spreads a value field onto a grid over the model
// (100 inside the atom, falling with the squared distance to 0 at the atom radius plus the probe radius),
// and the surface is the contour of that field at 50, cut by marching cubes and coloured by the mapping. The
// grid has the resolution's points per axis, or more, so that at the default resolution its step is at most
// half an angstrom.
#pragma once

#include <cstdint>
#include <memory>

#include "grids/DensityCube.h"
#include "grids/IsoSurface.h"
#include "surfaces/IVeranthSurface.h"

class SolventAccessSurface : public IVeranthSurface {
public:
    // The grid's largest step at the default resolution, in angstrom, and the most points it takes (8 Mi
    // doubles, 64 MiB): past them the step grows instead.
    static constexpr double kMaxStep = 0.5;
    static constexpr std::int32_t kDefaultResolution = 30;
    static constexpr std::int64_t kMaxGridPoints = std::int64_t{1} << 23;

    SolventAccessSurface();
    SolventAccessSurface(const SolventAccessSurface& other);
    SolventAccessSurface& operator=(const SolventAccessSurface& other);
    ~SolventAccessSurface() override;
    IVeranthSurface& operator=(const IVeranthSurface& other) override {
        return IVeranthSurface::operator=(other);
    }

    bool HasProbeRadius() const override { return true; }
    bool HasColorMapping() const override { return true; }
    bool HasResolution() const override { return true; }
    bool HasData() const override { return true; }
    bool HasSource() const override { return true; }
    ErrCode Load(HVWStorageRecord& record) override;
    ErrCode Save(HVWStorageRecord& record) const override;
    void RecordUndo() override;
    bool ApplyColors() override;
    bool Compute() override;
    std::unique_ptr<ActionMeta> MakeSnapshot() override;
    void OffsetBy(const Point3D& offset) override;
    // A new empty iso-surface; the grid's values go too, so that a recolouring recomputes them.
    SurfaceMesh* ResetForStoredMesh() override;
    std::size_t CountMeshes() const override { return iso_ ? 1 : 0; }
    const SurfaceMesh* GetMesh(std::size_t index) const override {
        return index == 0 && iso_ ? &iso_->GetMesh() : nullptr;
    }

    // The base fields, the grid with its values and a copy of the iso-surface.
    void Assign(const SolventAccessSurface& other);
    // An empty iso-surface (the last one emptied, its memory kept) whose mesh takes colour 1.
    void RebuildIsoSurface();

    const DensityCube& GetGrid() const { return grid_; }
    const IsoSurface* GetIsoSurface() const { return iso_.get(); }

private:
    void SpreadAtom(const Point3D& p, double r);

    DensityCube grid_;
    std::unique_ptr<IsoSurface> iso_;
};

using UndoModifySolSurface = UndoModifyObject<SolventAccessSurface>;
