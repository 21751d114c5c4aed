/*
 * Sets up the potential surface's defaults, prepares its cube in Compute and cuts the two sheets
 * from it in ApplyColors, where the contour is converted from volts.
 */
#include "surfaces/calc/MEPSurface.h"

MEPSurface::MEPSurface(ESCalcResults* result) : cube_(result) {
    StoreContour(1.0);
    StoreContourRange(0.01, 5.0);
    SetResolution(20);
    StoreColor(RGBColorRef(255, 0, 0), false);
    SetModel(ResultModel(result));
}

MEPSurface::~MEPSurface() = default;

const SurfaceMesh* MEPSurface::GetMesh(std::size_t index) const {
    if (!HasData() || index > 1) return nullptr;
    return index == 0 ? &positive_->GetMesh() : &negative_->GetMesh();
}

bool MEPSurface::Compute() {
    cube_.Prepare(GetGridOrigin(), GetGridExtent(), GetResolution());
    return cube_.HasValues();
}

// The default contour of 1.0 volt becomes about 0.0367 here.
bool MEPSurface::ApplyColors() {
    // Volts to hartree per elementary charge.
    return CutTwoSheets(positive_, negative_, cube_, GetContour() / kVoltsPerAtomicUnit, false, false);
}

void MEPSurface::InvalidateAll() {
    Surface::InvalidateAll();
    cube_.Clear();
    positive_.reset();
    negative_.reset();
}

ErrCode MEPSurface::Save(HVWStorageRecord& r) const {
    if (ErrCode err = Surface::Save(r)) return err;
    return SaveTwoColours(r);
}

ErrCode MEPSurface::Load(HVWStorageRecord& r) {
    if (ErrCode err = Surface::Load(r)) return err;
    // Read without testing for bytes left, so the two colours are a required part of the record.
    return LoadTwoColours(r);
}
