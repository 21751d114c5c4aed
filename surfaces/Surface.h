// The base of the surfaces cut from the density grids of a calculation result (electron density, potential,
// orbital, spin density): the box their grids are laid in, their shared stored form and the reading of cube
// files into their cubes. UndoChangeSurfOrbital restores the orbital an orbital or density surface shows.
#pragma once

#include <memory>

#include "surfaces/IVeranthSurface.h"

class ESCalcResults;
class IsoSurface;

class Surface : public IVeranthSurface {
public:
    Surface() = default;
    Surface(const Surface&) = default;
    Surface& operator=(const Surface&) = default;
    IVeranthSurface& operator=(const IVeranthSurface& other) override {
        return IVeranthSurface::operator=(other);
    }

    bool HasContour() const override { return true; }
    // Reads the contour value, four reserved doubles, colour 1, visibility and display mode; stores
    // visibility and display mode without undo and without computing.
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

    // The values the surface is cut from, as the user names them ("orbital").
    virtual const char* ValuesName() const { return "values"; }
    // The grids of a calculation come only from the files read (cube files, stored models), never computed
    // here: a show request without one says so and names the file that would give it.
    void ReportNotShown() override;

    // The cube was filled from stored data: the geometry counts as built, the sheets are cut when shown.
    void MarkGeometryValid() { StoreGeometryValid(true); }
    const Point3D& GetGridOrigin() const { return gridOrigin_; }
    const Point3D& GetGridExtent() const { return gridExtent_; }

protected:
    // Cuts the sheet anew from the cube at the contour (with normals), in the memory of the sheet it
    // replaces, and gives its mesh the colour; false, with no sheet left, when the cut fails.
    static bool CutSheet(std::unique_ptr<IsoSurface>& sheet, const DensityCube& cube, double contour,
                         bool logarithmic, std::uint32_t colour);
    // The positive sheet at the contour in colour 1 and the negative sheet at minus the contour in colour 2,
    // facing away from each other (both flipped once more for a negative contour). When the negative cut
    // fails the positive sheet goes too unless `keepPositive`.
    bool CutTwoSheets(std::unique_ptr<IsoSurface>& positive, std::unique_ptr<IsoSurface>& negative,
                      const DensityCube& cube, double contour, bool logarithmic, bool keepPositive) const;
    // The model of a calculation result's surfaces: the result's owner viewed as a drawable model.
    static ViewableModel* ResultModel(ESCalcResults* result);
    // The stored form's two colours, as four floats each.
    ErrCode SaveTwoColours(HVWStorageRecord& record) const;
    ErrCode LoadTwoColours(HVWStorageRecord& record);

private:
    Point3D gridOrigin_{-5, -5, -5};
    Point3D gridExtent_{10, 10, 10};
};

class UndoChangeSurfOrbital : public ActionMeta {
public:
    explicit UndoChangeSurfOrbital(Surface& surface)
        : surface_(surface), orbital_(surface.GetUndoOrbital()) {}
    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override {
        return std::make_unique<UndoChangeSurfOrbital>(surface_);
    }
    std::int32_t GetOrbital() const { return orbital_; }

private:
    Surface& surface_;
    std::int32_t orbital_;
};
