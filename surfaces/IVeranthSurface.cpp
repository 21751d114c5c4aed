/*
 * Holds the state changes shared by molecular surfaces and decides when geometry and colours are
 * rebuilt. A setter that finds a new value first records an undo snapshot, then stores the value
 * and, where the result depends on it, clears a validity flag. SetVisible is the one place that
 * calls Compute and ApplyColors, so the invalidating methods go through it to refresh a visible
 * surface. Loading and settings code writes fields directly, without undo or computing, and leaves
 * the rebuild to a later SetVisible or RecomputeIfShown.
 */
#include "surfaces/IVeranthSurface.h"

#include <cmath>

#include "grids/CubeFileReader.h"
#include "grids/DensityCube.h"
#include "model/containers/ViewableModel.h"
#include "platform/ErrorCodes.h"

IVeranthSurface::IVeranthSurface(const IVeranthSurface& other) : DrawnSurface(other) {
    // The qualified call avoids virtual dispatch, and the ramp has already been
    // default-constructed by this point.
    IVeranthSurface::operator=(other);
}

IVeranthSurface& IVeranthSurface::operator=(const IVeranthSurface& o) {
    if (this == &o) return *this;
    model_ = o.model_;
    coloursValid_ = o.coloursValid_;
    geometryValid_ = o.geometryValid_;
    resolution_ = o.resolution_;
    visible_ = o.visible_;
    displayMode_ = o.displayMode_;
    probeRadius_ = o.probeRadius_;
    colourMapping_ = o.colourMapping_;
    colour1_ = o.colour1_;
    colour2_ = o.colour2_;
    contour_ = o.contour_;
    contourMinimum_ = o.contourMinimum_;
    contourMaximum_ = o.contourMaximum_;
    opacity_ = o.opacity_;
    specular_ = o.specular_;
    excluded_ = o.excluded_;
    return *this;
}

double IVeranthSurface::GetOpacity() const {
    // With the default fields, solid mode and a stored 0.4, this gives 1.0; the 0.4 takes effect
    // once the mode is no longer solid.
    return displayMode_ == kSolid ? 1.0 : opacity_;
}

void IVeranthSurface::SetOpacity(double opacity, bool recolour) {
    if (opacity == opacity_) return;
    // The snapshot copies the current fields, so it must be taken before the assignment or undo
    // would restore the new value. The other setters keep the same order.
    RecordUndo();
    opacity_ = opacity;
    // The opacity picks the mode even if the surface was drawn as mesh or dots: 0.7 gives
    // translucent, exactly 1.0 gives solid.
    displayMode_ = opacity != 1.0 ? kTranslucent : kSolid;
    if (recolour) InvalidateColors(true);
}

void IVeranthSurface::SetSpecular(double specular, bool recolour) {
    if (specular == specular_) return;
    RecordUndo();
    specular_ = specular;
    if (recolour) InvalidateColors(true);
}

void IVeranthSurface::SetColorMapping(std::int32_t mode, bool recolour) {
    if (mode == colourMapping_) return;
    RecordUndo();
    colourMapping_ = mode;
    if (recolour) InvalidateColors(true);
}

void IVeranthSurface::InvalidateColors(bool reapply) {
    coloursValid_ = false;
    // Passing the current flag rebuilds a visible surface and leaves a hidden one stale until it
    // is shown. Since the request equals the flag, SetVisible takes no second undo snapshot.
    if (reapply) SetVisible(visible_);
}

void IVeranthSurface::InvalidateGeometry(bool reapply) {
    // The colour flag is left alone here because SetVisible clears it before it rebuilds the
    // geometry.
    geometryValid_ = false;
    if (reapply) SetVisible(visible_);
}

bool IVeranthSurface::SetAll(std::int32_t resolution, double probeRadius, std::uint32_t colour1,
                             std::int32_t mapping, double opacity, double specular) {
    // One snapshot covers all six values, so a single undo step reverts them together. Nothing is
    // rebuilt here; the caller has to show the surface or call RecomputeIfShown.
    RecordUndo();
    resolution_ = resolution;
    probeRadius_ = probeRadius;
    colour1_ = colour1;
    colourMapping_ = mapping;
    opacity_ = opacity;
    specular_ = specular;
    coloursValid_ = geometryValid_ = false;
    displayMode_ = opacity != 1.0 ? kTranslucent : kSolid;
    return false;
}

bool IVeranthSurface::SetResolution(std::int32_t resolution) {
    if (resolution < GetMinResolution() || resolution > GetMaxResolution()) return false;
    // An unchanged value counts as success but creates no undo step and no recomputation.
    if (resolution == resolution_) return true;
    RecordUndo();
    resolution_ = resolution;
    InvalidateGeometry(true);
    return true;
}

ErrCode IVeranthSurface::Load(HVWStorageRecord&) {
    return 0;
}

ErrCode IVeranthSurface::Save(HVWStorageRecord&) const {
    return 0;
}

std::unique_ptr<ActionMeta> IVeranthSurface::MakeSnapshot() {
    // Copies only the base part of a derived surface, so a class with data of its own, such as a
    // mesh, needs its own override.
    return std::make_unique<UndoModifySurface>(model_, *this);
}

void IVeranthSurface::RecordUndo() {
    // Tests for recording first, so no copy of the surface is built when it would be dropped.
    if (model_ && model_->IsRecordingUndo()) model_->RecordUndo(MakeSnapshot());
}

void IVeranthSurface::MarkForRecompute(bool) {
    ++recomputeRequests;
    // Only marks the surface: visible_ stays set while IsShown turns false, which is how
    // RecomputeIfShown later recognises a surface that needs rebuilding.
    InvalidateGeometry(false);
}

void IVeranthSurface::RecomputeIfShown() {
    if (visible_ && (!geometryValid_ || !coloursValid_)) SetVisible(true);
}

bool IVeranthSurface::GetSettings(SurfaceSettings& s) const {
    s.visible = visible_;
    s.resolution = resolution_;
    s.displayMode = displayMode_;
    s.color = colour1_;
    s.secondColor = colour2_;
    s.colorMapping = colourMapping_;
    s.propertyName = ramp_.propertyName;
    s.propertySource = ramp_.propertyQualifier;
    s.spectrum = ramp_.spectrum;
    s.rangeLow = ramp_.minimum;
    s.rangeHigh = ramp_.maximum;
    s.contour = contour_;
    // The raw field is stored rather than GetOpacity(), which would turn the opacity kept behind
    // solid mode into 1.0.
    s.opacity = opacity_;
    s.specular = specular_;
    s.probeRadius = probeRadius_;
    return true;
}

void IVeranthSurface::StoreSettings(const SurfaceSettings& s) {
    // Neither validity flag changes here, so a surface stored as visible does not count as shown
    // until both flags are true.
    visible_ = s.visible;
    if (s.resolution >= GetMinResolution() && s.resolution <= GetMaxResolution()) resolution_ = s.resolution;
    if (s.displayMode >= kSolid && s.displayMode <= kTranslucent) displayMode_ = s.displayMode;
    colour1_ = s.color;
    colour2_ = s.secondColor;
    colourMapping_ = s.colorMapping;
    ramp_.propertyName = s.propertyName;
    ramp_.propertyQualifier = s.propertySource;
    ramp_.spectrum = s.spectrum;
    ramp_.minimum = s.rangeLow;
    ramp_.maximum = s.rangeHigh;
    contour_ = s.contour;
    opacity_ = s.opacity;
    specular_ = s.specular;
    if (std::isfinite(s.probeRadius) && s.probeRadius >= 0) probeRadius_ = s.probeRadius;
}

std::unique_ptr<ActionMeta> IVeranthSurface::MakeUndoSnapshot() {
    return MakeSnapshot();
}

bool IVeranthSurface::SetVisible(bool show) {
    const bool wasVisible = visible_, wasGeometry = geometryValid_, wasColours = coloursValid_;
    std::unique_ptr<ActionMeta> snapshot;
    // Taken before any flag changes, but recorded only at the end, so a request that alters
    // nothing leaves no undo step.
    if (show != visible_ && model_ && model_->IsRecordingUndo()) snapshot = MakeSnapshot();
    if (!show) {
        // Hiding keeps both validity flags, so showing the surface again needs no new computation.
        visible_ = false;
    } else {
        if (!geometryValid_) {
            // Colours belong to the old geometry and go stale with it. The surface also counts as
            // hidden while Compute runs, and stays so if it fails.
            visible_ = coloursValid_ = false;
            geometryValid_ = Compute();
        }
        if (geometryValid_ && !coloursValid_) {
            visible_ = false;
            coloursValid_ = ApplyColors();
        }
        // If Compute succeeds and ApplyColors fails, the surface stays hidden with valid geometry,
        // so the next show request retries only the colours.
        visible_ = geometryValid_ && coloursValid_;
        if (!visible_) ReportNotShown();
    }
    // Compares all three flags, because rebuilding a surface that was already visible leaves
    // visible_ as it was but still needs a redraw.
    if (wasVisible != visible_ || wasGeometry != geometryValid_ || wasColours != coloursValid_) {
        if (model_) {
            if (snapshot) model_->RecordUndo(std::move(snapshot));
            model_->Redraw(true, true, true);
            model_->MarkDocumentModified();
        }
    }
    return visible_ == show;
}

void IVeranthSurface::SetDisplayMode(std::int32_t mode) {
    if (mode == 0) {
        SetVisible(false);
        return;
    }
    if (mode == 1) {
        SetVisible(true);
        return;
    }
    if (mode == displayMode_) return;
    RecordUndo();
    displayMode_ = mode;
}

void IVeranthSurface::SetColor(std::uint32_t colour, bool second, bool recolour) {
    std::uint32_t& target = second ? colour2_ : colour1_;
    if (colour == target) return;
    RecordUndo();
    target = colour;
    if (recolour) InvalidateColors(true);
}

void IVeranthSurface::SetProbeRadius(double radius) {
    if (radius == probeRadius_) return;
    RecordUndo();
    probeRadius_ = radius;
    InvalidateGeometry(true);
}

void IVeranthSurface::SetContour(double contour) {
    if (contour == contour_) return;
    RecordUndo();
    contour_ = contour;
    // Geometry stays valid: ApplyColors builds the coloured mesh from it, so a new contour value
    // repeats only that step.
    InvalidateColors(true);
}

ErrCode IVeranthSurface::ReadCubeFile(const std::string& path, DensityCube* cubes, std::int32_t count) {
    if (!ReadGaussianCube(path, cubes, count)) return ErrEndOfData();
    // The colour flag is not set, so the surface still needs ApplyColors before it can be shown. A
    // failed read leaves the geometry flag as it was.
    geometryValid_ = true;
    return 0;
}

// Captures the target as it is at the call, so Execute must ask for the inverse before assigning.
// Undoing a resolution change from 30 to 50 first saves 50 here, then restores 30.
std::unique_ptr<ActionMeta> UndoModifySurface::CreateInverse() {
    // The inverse is of the same class, so that redo restores through the same assignment.
    return std::make_unique<UndoModifySurface>(GetModel(), GetTarget());
}

const std::vector<Point3D>* IVeranthSurface::GetPointSet(std::size_t index) const {
    // The count is 0 for a surface that is not shown, so its meshes are not handed out even if
    // they exist.
    const SurfaceMesh* mesh = index < CountPointSets() ? GetMesh(index) : nullptr;
    return mesh ? &mesh->vertices : nullptr;
}
