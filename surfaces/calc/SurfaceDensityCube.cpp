/*
 * Decides whether a density cube keeps its values or is laid out and filled anew, with the last
 * filled resolution as the mark.
 */
#include "surfaces/calc/SurfaceDensityCube.h"

#include "model/records/ESCalcResults.h"

std::int32_t SurfaceDensityCube::Clear() {
    DensityCube::Clear();
    lastResolution_ = -1;
    return 0;
}

bool SurfaceDensityCube::HasDataSource() const {
    return owner_ && owner_->HasCalculationData();
}

// The base test comes first because it rules out a null owner before the owner is read.
bool SpinDensityCube::HasDataSource() const {
    return SurfaceDensityCube::HasDataSource() && GetOwner()->IsOpenShell() && !GetOwner()->IsGAMESSResult();
}

// Only the resolution is compared, so filled values need a Clear before a changed box takes
// effect.
SurfaceDensityCube& SurfaceDensityCube::Prepare(const Point3D& origin, const Point3D& extent,
                                                std::int32_t resolution) {
    // Values that were loaded cannot be filled again: they stay, whatever the resolution.
    if (HasValues() && (lastResolution_ < 0 || resolution == lastResolution_)) return *this;
    if (!HasDataSource()) {
        Clear();
        return *this;
    }
    Clear();
    if (!SetGeometry(origin, extent, resolution, resolution, resolution)) {
        Clear();
        return *this;
    }
    if (Fill())
        lastResolution_ = resolution;
    else
        Clear();
    return *this;
}
