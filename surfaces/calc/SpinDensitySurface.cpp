/*
 * Prepares the spin cube for the surface's grid box and cuts one sheet from it at the contour.
 */
#include "surfaces/calc/SpinDensitySurface.h"

SpinDensitySurface::SpinDensitySurface(ESCalcResults* result) : cube_(result) {
    StoreContour(0.002);
    SetModel(ResultModel(result));
}

SpinDensitySurface::~SpinDensitySurface() = default;

bool SpinDensitySurface::Compute() {
    cube_.Prepare(GetGridOrigin(), GetGridExtent(), GetResolution());
    return cube_.HasValues();
}

bool SpinDensitySurface::ApplyColors() {
    if (!CutSheet(sheet_, cube_, GetContour(), true, GetColor(false))) return false;
    // Extracted normals point towards lower values, which at a negative contour is into the lobe.
    if (GetContour() < 0) sheet_->GetMesh().FlipNormals();
    return true;
}

void SpinDensitySurface::InvalidateAll() {
    Surface::InvalidateAll();
    cube_.Clear();
    sheet_.reset();
}
