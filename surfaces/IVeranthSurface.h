// The base of every molecular surface the control computes and draws: display state (visible, display mode,
// two colours, opacity, specular value), computation parameters (resolution, probe radius, contour value),
// the colour mapping with its ramp, and the atoms left out. Showing a surface computes its geometry and
// colours on demand; every parameter change records an undo snapshot of the whole surface and marks geometry
// or colours stale.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "grids/ColorRamp.h"
#include "model/display/DrawnSurface.h"
#include "model/undo/ActionMeta.h"

class Atom;
class DensityCube;
class HVWStorageRecord;
class SurfaceMesh;
class ViewableModel;

class IVeranthSurface : public DrawnSurface {
public:
    // Display mode codes.
    static constexpr std::int32_t kSolid = 2, kWireMesh = 3, kDots = 4, kTranslucent = 5;
    // Colour mapping codes (4 is not used).
    static constexpr std::int32_t kMonochrome = 0, kAtomColors = 1, kElementColors = 2, kGroupColors = 3,
                                  kHydrophobicity = 5, kAtomProperty = 6, kPotential = 7, kSpinDensity = 8,
                                  kOrbital = 9;

    IVeranthSurface() = default;
    // Copies every field but the colour ramp, which keeps its defaults.
    IVeranthSurface(const IVeranthSurface& other);
    ~IVeranthSurface() override = default;

    // --- virtual operations, in slot order ---
    // Copies every field except the colour ramp, the model pointer included.
    virtual IVeranthSurface& operator=(const IVeranthSurface& other);
    virtual bool HasTwoColors() const { return false; }
    virtual bool HasContour() const { return false; }
    virtual bool HasProbeRadius() const { return false; }
    virtual bool HasColorMapping() const { return false; }
    virtual bool HasResolution() const { return false; }
    virtual bool HasOrbitalChoice() const { return false; }
    // 1 when the display mode is solid, else the stored opacity.
    double GetOpacity() const override;
    virtual void SetOpacity(double opacity, bool recolour);
    double GetSpecular() const override { return specular_; }
    virtual void SetSpecular(double specular, bool recolour);
    virtual void SetColorMapping(std::int32_t mode, bool recolour);
    bool HasData() const override { return false; }
    virtual bool HasSource() const { return false; }
    virtual void InvalidateColors(bool reapply);
    void InvalidateGeometry(bool reapply) override;
    // Stores all six, clears both validity flags, solid or translucent by the opacity; returns false.
    virtual bool SetAll(std::int32_t resolution, double probeRadius, std::uint32_t colour1,
                        std::int32_t mapping, double opacity, double specular);
    // False (nothing changes) outside the class's range; true otherwise.
    virtual bool SetResolution(std::int32_t resolution);
    virtual std::int32_t GetMaxResolution() const { return 100; }
    virtual std::int32_t GetMinResolution() const { return 1; }
    virtual ErrCode Load(HVWStorageRecord& record);
    virtual ErrCode Save(HVWStorageRecord& record) const;
    // Records a snapshot of the whole surface when the model records undo.
    virtual void RecordUndo();
    // Builds the coloured mesh from the geometry.
    virtual bool ApplyColors() { return false; }
    // Builds the geometry.
    virtual bool Compute() { return false; }
    // A snapshot of this surface's whole state (the class's own undo action).
    virtual std::unique_ptr<ActionMeta> MakeSnapshot();

    // --- what the model and drawing read ---
    bool IsShown() const override { return visible_ && geometryValid_ && coloursValid_; }
    // The vertices of the meshes of a shown surface: fitting the view to the model takes them in, so that
    // the surface fits the window as the atoms do.
    std::size_t CountPointSets() const override { return IsShown() ? CountMeshes() : 0; }
    const std::vector<Point3D>* GetPointSet(std::size_t index) const override;
    std::int32_t GetDisplayMode() const override { return displayMode_; }
    bool IsActive() const override { return visible_; }
    void MarkForRecompute(bool force) override;
    void RecomputeIfShown() override;
    std::unique_ptr<ActionMeta> MakeUndoSnapshot() override;
    bool GetSettings(SurfaceSettings& settings) const override;
    // Display modes 2 to 5 are taken (0 and 1 are show and hide requests, not modes); a resolution outside
    // the class's range and a probe radius that is negative or no number leave the surface's own.
    void StoreSettings(const SurfaceSettings& settings) override;
    void MarkComputed(bool computed) override { geometryValid_ = coloursValid_ = computed; }

    // --- non-virtual operations ---
    // Shows (computing geometry and colours as needed) or hides the surface; records the change for undo and
    // refreshes the model's view when a flag changed. Returns whether the visible flag equals the request.
    bool SetVisible(bool show);
    // A show request left the surface hidden: a surface that knows why tells the user.
    virtual void ReportNotShown() {}
    // 0 hides, 1 shows; other codes are stored (with undo), nothing recoloured.
    void SetDisplayMode(std::int32_t mode);
    void SetColor(std::uint32_t colour, bool second, bool recolour);
    void SetProbeRadius(double radius);
    void SetContour(double contour);
    // Colours the mesh by the colour mapping; false for monochrome and the codes the calculation surfaces
    // colour themselves.
    bool ColorMesh(SurfaceMesh& mesh);
    // Reads a cube file into the cubes; 0 and geometry valid on success, ErrEndOfData otherwise.
    ErrCode ReadCubeFile(const std::string& path, DensityCube* cubes, std::int32_t count);

    // Accessors.
    void SetModel(ViewableModel* model) { model_ = model; }
    ViewableModel* GetModel() const { return model_; }
    bool IsVisible() const { return visible_; }
    bool IsGeometryValid() const { return geometryValid_; }
    bool AreColorsValid() const { return coloursValid_; }
    std::int32_t GetResolution() const { return resolution_; }
    double GetProbeRadius() const { return probeRadius_; }
    std::int32_t GetColorMapping() const { return colourMapping_; }
    std::uint32_t GetColor(bool second) const { return second ? colour2_ : colour1_; }
    double GetContour() const { return contour_; }
    double GetContourMinimum() const { return contourMinimum_; }
    double GetContourMaximum() const { return contourMaximum_; }
    ColorRamp& GetColorRamp() { return ramp_; }
    const ColorRamp& GetColorRamp() const { return ramp_; }
    std::set<Atom*>& GetExcludedAtoms() { return excluded_; }
    const std::set<Atom*>& GetExcludedAtoms() const { return excluded_; }

protected:
    // Stores the flags without undo or computing (loading stored forms).
    void StoreVisible(bool visible) { visible_ = visible; }
    void StoreDisplayMode(std::int32_t mode) { displayMode_ = mode; }
    void StoreColorMapping(std::int32_t mode) { colourMapping_ = mode; }
    void StoreColor(std::uint32_t colour, bool second) { (second ? colour2_ : colour1_) = colour; }
    void StoreGeometryValid(bool valid) { geometryValid_ = valid; }
    void StoreContourRange(double lo, double hi) {
        contourMinimum_ = lo;
        contourMaximum_ = hi;
    }
    void StoreContour(double contour) { contour_ = contour; }

private:
    ViewableModel* model_ = nullptr;
    bool coloursValid_ = false;
    bool geometryValid_ = false;
    std::int32_t resolution_ = 30;
    bool visible_ = false;
    std::int32_t displayMode_ = kSolid;
    double probeRadius_ = 1.4;
    std::int32_t colourMapping_ = kMonochrome;
    std::uint32_t colour1_ = RGBColorRef(255, 255, 255);
    std::uint32_t colour2_ = RGBColorRef(0, 0, 255);
    double contour_ = 0.01;
    double contourMinimum_ = 0.0001;
    double contourMaximum_ = 0.1;
    double opacity_ = 0.4;
    double specular_ = 1.0;
    ColorRamp ramp_;
    std::set<Atom*> excluded_;
};

// The undo snapshot of a surface: the target and a copy of it taken at construction, assigned back when
// executed. T is the surface class whose assignment carries the whole state.
template <class T> class UndoModifyObject : public ActionMeta3D {
public:
    UndoModifyObject(ViewableModel* model, T& target) : model_(model), target_(target), copy_(target) {}
    std::unique_ptr<ActionMeta> Execute() override {
        std::unique_ptr<ActionMeta> inverse = CreateInverse();
        Assign(target_, copy_);
        return inverse;
    }
    std::unique_ptr<ActionMeta> CreateInverse() override {
        return std::make_unique<UndoModifyObject<T>>(model_, target_);
    }
    const T& GetCopy() const { return copy_; }
    ViewableModel* GetModel() const { return model_; }
    T& GetTarget() const { return target_; }

protected:
    // The class's full assignment when it has one (grids, meshes), else its operator=.
    static void Assign(T& target, const T& copy) {
        if constexpr (requires { target.Assign(copy); })
            target.Assign(copy);
        else
            target = copy;
    }

private:
    ViewableModel* model_;
    T& target_;
    T copy_;
};

class UndoModifySurface : public UndoModifyObject<IVeranthSurface> {
public:
    using UndoModifyObject<IVeranthSurface>::UndoModifyObject;
    std::unique_ptr<ActionMeta> CreateInverse() override;
};
