/*
 * Builds the surface in two stages: Compute lays a grid around the model and lets SpreadAtom raise
 * its values atom by atom, then ApplyColors cuts the contour out of that grid and colours the
 * mesh. The grid is kept between cuts, so a recolouring recomputes it only when it holds no
 * values, as after ResetForStoredMesh. Save and Load carry the settings alone, without grid or
 * mesh.
 */
#include "surfaces/SolventAccessSurface.h"

#include <algorithm>
#include <cmath>

#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "platform/StorageRecord.h"
#include "surfaces/SurfaceRecords.h"

SolventAccessSurface::SolventAccessSurface() {
    // Halfway between the field's 0 and 100. For an atom radius of 1.5 and a probe of 1.4 the
    // contour lies where the squared distance is (2.25 + 8.41) / 2 = 5.33, about 2.31 from the
    // centre.
    StoreContour(50.0);
}

SolventAccessSurface::SolventAccessSurface(const SolventAccessSurface& other) : IVeranthSurface(other) {
    Assign(other);
}

SolventAccessSurface& SolventAccessSurface::operator=(const SolventAccessSurface& other) {
    Assign(other);
    return *this;
}

SolventAccessSurface::~SolventAccessSurface() = default;

void SolventAccessSurface::Assign(const SolventAccessSurface& other) {
    if (this == &other) return;
    IVeranthSurface::operator=(other);
    grid_ = other.grid_;
    // The iso-surface is owned through a unique_ptr, so a copy gets its own; sharing it would let
    // one surface's rebuild empty the other's mesh.
    iso_ = other.iso_ ? std::make_unique<IsoSurface>(*other.iso_) : nullptr;
}

std::unique_ptr<ActionMeta> SolventAccessSurface::MakeSnapshot() {
    return std::make_unique<UndoModifySolSurface>(GetModel(), *this);
}

void SolventAccessSurface::RecordUndo() {
    if (GetModel() && GetModel()->IsRecordingUndo()) GetModel()->RecordUndo(MakeSnapshot());
}

void SolventAccessSurface::RebuildIsoSurface() {
    if (iso_)
        iso_->Reset();
    else
        iso_ = std::make_unique<IsoSurface>();
    iso_->GetMesh().SetColor(ColorRGBAf::FromColorRef(GetColor(false)));
}

// The returned mesh stays owned by this surface. The pointer ends with the iso-surface, which
// ApplyColors drops when extraction fails and Assign replaces.
SurfaceMesh* SolventAccessSurface::ResetForStoredMesh() {
    grid_.Clear();
    RebuildIsoSurface();
    return &iso_->GetMesh();
}

bool SolventAccessSurface::Compute() {
    ViewableModel* model = GetModel();
    if (!model) return false;
    Point3D lo, hi;
    model->GetBounds(lo, hi, nullptr, false, nullptr);
    // The margin leaves room for the field to fall to 0 inside the box: a probe of 1.4 adds 3.3 on
    // every side.
    const double pad = 2 * GetProbeRadius() + 0.5;
    const Point3D origin(lo.x - pad, lo.y - pad, lo.z - pad);
    const Point3D extent(hi.x + pad - origin.x, hi.y + pad - origin.y, hi.z + pad - origin.z);
    // The resolution's points per axis, more where the model is large: at the default resolution the step
    // stays at most kMaxStep (a finer resolution makes it smaller, a coarser one larger), so that the
    // contour is the surface it stands for whatever the model's size, until the grid would pass
    // kMaxGridPoints; then the step grows evenly on all axes to keep it within them.
    const double e[3] = {extent.x, extent.y, extent.z};
    // A resolution of 0 or less would break the division below, so it counts as 1. Resolution 30
    // gives a step of 0.5, 60 gives 0.25 and 15 gives 1.
    const std::int32_t resolution = std::max(GetResolution(), std::int32_t{1});
    double step = kMaxStep * kDefaultResolution / resolution;
    const double volume = e[0] * e[1] * e[2];
    if (volume / (step * step * step) > double(kMaxGridPoints))
        step = std::cbrt(volume / double(kMaxGridPoints));
    std::int32_t n[3];
    for (int a = 0; a < 3; ++a)
        n[a] = std::max(resolution, static_cast<std::int32_t>(std::min(std::ceil(e[a] / step), 1e9)));
    // Rounding up, or the minimum of one resolution per axis, can still exceed the limit. A box
    // 200 wide on each axis gets 204 points per axis, 8,489,664 in all; one pass takes each to 204
    // - 12 - 1 = 191, which fits.
    while (std::int64_t(n[0]) * n[1] * n[2] > kMaxGridPoints)
        for (std::int32_t& count : n)
            count = std::max(std::int32_t{1}, count - count / 16 - 1);
    grid_.SetGeometry(origin, extent, n[0], n[1], n[2]);
    for (Atom* atom : model->GetAtoms())
        if (atom && !GetExcludedAtoms().count(atom)) SpreadAtom(atom->GetXYZ(), atom->GetTypeRadius());
    return true;
}

void SolventAccessSurface::SpreadAtom(const Point3D& p, double r) {
    if (!grid_.HasValues()) return;
    const double R = r + GetProbeRadius();
    const double r2 = r * r, R2 = R * R;
    const double pc[3] = {p.x, p.y, p.z};
    const double oc[3] = {grid_.origin.x, grid_.origin.y, grid_.origin.z};
    const double sc[3] = {grid_.step.x, grid_.step.y, grid_.step.z};
    const std::int32_t nc[3] = {grid_.gridX, grid_.gridY, grid_.gridZ};
    std::int32_t from[3], to[3];
    for (int a = 0; a < 3; ++a) {
        if (!(sc[a] > 0) || !std::isfinite(pc[a])) return;
        // The index window reaches 0.5 plus two steps beyond R, and is clamped to the grid before
        // the casts, since converting an out-of-range double to an integer is undefined. With
        // origin 0, step 0.5, centre 10 and R 2.9 it runs from 11 up to but not including 28. An
        // atom far outside gets an empty window.
        const double f = std::floor(std::max(0.0, (pc[a] - R - 0.5 - oc[a]) / sc[a] - 2));
        const double t = std::min(double(nc[a]), (pc[a] + R + 0.5 - oc[a]) / sc[a] + 2);
        from[a] = static_cast<std::int32_t>(std::min(f, double(nc[a])));
        to[a] = static_cast<std::int32_t>(std::max(t, 0.0));
    }
    for (std::int32_t k = from[2]; k < to[2]; ++k)
        for (std::int32_t j = from[1]; j < to[1]; ++j)
            for (std::int32_t i = from[0]; i < to[0]; ++i) {
                const double d2 = grid_.PointAt(i, j, k).SquaredDistanceTo(p);
                double& value = grid_.At(i, j, k);
                if (d2 <= r2) {
                    value = 100;
                } else if (R2 > r2) {
                    // The larger value wins, so overlapping atoms give the same field in any
                    // order, and the negative results beyond R never lower a point. With a probe
                    // radius of 0 this branch is skipped, which avoids dividing by zero.
                    const double v = std::trunc((R2 - d2) * 100 / (R2 - r2));
                    if (v > value) value = v;
                }
            }
}

void SolventAccessSurface::OffsetBy(const Point3D& offset) {
    // Grid and vertices shift together, by minus the offset, so a later cut from the kept values
    // lands where the mesh is now.
    grid_.origin = grid_.origin - offset;
    if (iso_)
        for (Point3D& p : iso_->GetMesh().vertices)
            p = p - offset;
}

bool SolventAccessSurface::ApplyColors() {
    RebuildIsoSurface();
    if (!grid_.HasValues()) Compute();
    std::int32_t triangles = 0;
    if (iso_->Extract(grid_, nullptr, GetContour(), true, false, triangles) != 0) {
        iso_.reset();
        return false;
    }
    ColorMesh(iso_->GetMesh());
    return true;
}

ErrCode SolventAccessSurface::Save(HVWStorageRecord& r) const {
    if (ErrCode err = WriteByte(r, IsVisible() ? 1 : 0)) return err;
    if (ErrCode err = WriteByte(r, GetColorMapping() != 0 ? 1 : 0)) return err;
    if (ErrCode err = WriteLong(0, r)) return err;
    if (ErrCode err = WriteLong(GetColorMapping(), r)) return err;
    if (ErrCode err = WriteDoubleAsFloat(GetProbeRadius(), r)) return err;
    if (ErrCode err = WriteDoubleAsFloat(GetContour(), r)) return err;
    if (ErrCode err = WriteLong(0, r)) return err;
    return WriteColourWords(r, GetColor(false));
}

ErrCode SolventAccessSurface::Load(HVWStorageRecord& r) {
    std::uint8_t visible = 0, mappingSet = 0;
    std::int32_t reserved = 0, mapping = 0;
    double radius = 0, contour = 0;
    std::uint32_t colour = 0;
    ErrCode err = ReadByteFlag(r, visible);
    if (!err) err = ReadByteFlag(r, mappingSet);
    if (!err) err = ReadLong(reserved, r);
    if (!err) err = ReadLong(mapping, r);
    if (!err) err = ReadFloatAsDouble(radius, r);
    if (!err) err = ReadFloatAsDouble(contour, r);
    if (!err) err = ReadLong(reserved, r);
    if (!err) err = ReadColourWords(r, colour);
    // Mapping, radius and colour are applied even after a read error, with fields beyond the
    // failing one still at their initial 0. Contour and visibility change only when the whole
    // record was read.
    StoreColorMapping(mapping);
    // A radius that is no number or not positive-finite would make every later grid meaningless.
    SetProbeRadius(std::isfinite(radius) && radius >= 0 ? radius : 0.0);
    SetColor(colour, false, true);
    if (err) return err;
    SetContour(contour);
    SetVisible(visible != 0);
    return 0;
}
