// The base of the surfaces cut from the density grids of a calculation result (electron density, potential,
// orbital, spin density): the box their grids are laid in, their shared stored form and the reading of cube
// files into their cubes. UndoChangeSurfOrbital restores the orbital an orbital or density surface shows.
#pragma once

#include "surfaces/IVeranthSurface.h"

class Surface : public IVeranthSurface {
public:
    Surface() = default;
    Surface(const Surface&) = default;
    Surface& operator=(const Surface&) = default;
    IVeranthSurface& operator=(const IVeranthSurface& other) override { return IVeranthSurface::operator=(other); }

    bool HasContour() const override { return true; }
    // Reads the contour value, four reserved doubles, colour 1, visibility and display mode; stores visibility
    // and display mode without undo and without computing.
    ErrCode Load(HVWStorageRecord& record) override;
    ErrCode Save(HVWStorageRecord& record) const override;
    // Colours then geometry stale, nothing rebuilt.
    virtual void InvalidateAll();
    virtual void SetGridOrigin(double x, double y, double z) { gridOrigin_ = Point3D(x, y, z); }
    virtual void SetGridExtent(double x, double y, double z) { gridExtent_ = Point3D(x, y, z); }
    // The orbital the undo of an orbital change restores: the shown orbital of an orbital surface, the mapped
    // orbital of a density surface, -1 for other surfaces; applying it sets that orbital again.
    virtual std::int32_t GetUndoOrbital() const { return -1; }
    virtual void ApplyUndoOrbital(std::int32_t index) { (void)index; }

    const Point3D& GetGridOrigin() const { return gridOrigin_; }
    const Point3D& GetGridExtent() const { return gridExtent_; }

private:
    Point3D gridOrigin_{-5, -5, -5};
    Point3D gridExtent_{10, 10, 10};
};

class UndoChangeSurfOrbital : public ActionMeta {
public:
    explicit UndoChangeSurfOrbital(Surface& surface) : surface_(surface), orbital_(surface.GetUndoOrbital()) {}
    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override { return std::make_unique<UndoChangeSurfOrbital>(surface_); }
    std::int32_t GetOrbital() const { return orbital_; }

private:
    Surface& surface_;
    std::int32_t orbital_;
};
