/*
 * Prepares a charge-density grid and cuts it into a positive and a negative sheet. Compute
 * prepares the density cube and, if a colour mapping is chosen, a second cube for the mapped
 * property; ApplyColors cuts the sheets from the density cube at the current contour. A changed
 * mapping or mapped orbital calls for new geometry, because the mapping cube is made in Compute.
 * Save and Load must keep the same field order.
 */
#include "surfaces/calc/ElectronDensitySurface.h"

#include "model/containers/ViewableModel.h"
#include "model/records/ESCalcResults.h"
#include "platform/StorageRecord.h"
#include "surfaces/SurfaceRecords.h"
#include "surfaces/calc/OrbitalSurface.h"

ElectronDensitySurface::ElectronDensitySurface(ESCalcResults* result) : result_(result), cube_(result) {
    StoreContour(0.002);
    SetModel(ResultModel(result));
}

ElectronDensitySurface::~ElectronDensitySurface() = default;

void ElectronDensitySurface::SetColorMapping(std::int32_t mode, bool recolour) {
    if (mode == GetColorMapping()) return;
    StoreColorMapping(mode);
    if (recolour) InvalidateGeometry(true);
}

bool ElectronDensitySurface::HasSource() const {
    return cube_.HasValues() || cube_.HasDataSource();
}

// Index 0 is the positive sheet and 1 the negative; null until both exist.
const SurfaceMesh* ElectronDensitySurface::GetMesh(std::size_t index) const {
    if (!HasData() || index > 1) return nullptr;
    return index == 0 ? &positive_->GetMesh() : &negative_->GetMesh();
}

void ElectronDensitySurface::SetMappedOrbital(std::int32_t index) {
    if (index == mappedOrbital_) return;
    // Recorded before the change, while this surface still holds the old index.
    if (ViewableModel* model = GetModel(); model && model->IsRecordingUndo())
        model->RecordUndo(std::make_unique<UndoChangeSurfOrbital>(*this));
    mappedOrbital_ = index;
    InvalidateGeometry(true);
}

bool ElectronDensitySurface::Compute() {
    cube_.Prepare(GetGridOrigin(), GetGridExtent(), GetResolution());
    if (cube_.HasValues()) {
        mapping_.reset();
        switch (GetColorMapping()) {
        case kPotential:
            mapping_ = std::make_unique<MEPDensityCube>(result_);
            break;
        case kSpinDensity:
            mapping_ = std::make_unique<SpinDensityCube>(result_);
            break;
        case kOrbital: {
            // -1 is resolved once and the answer kept: with orbital 4 selected it becomes 4, and
            // with no orbital surface or no selection it becomes 0.
            if (mappedOrbital_ == -1) {
                const OrbitalSurface* orbitals = result_ ? result_->GetOrbitalSurface() : nullptr;
                mappedOrbital_ = orbitals ? orbitals->GetSelectedIndex() : -1;
                if (mappedOrbital_ == -1) mappedOrbital_ = 0;
            }
            auto cube = std::make_unique<MODensityCube>(result_);
            cube->orbitalIndex = mappedOrbital_;
            mapping_ = std::move(cube);
            break;
        }
        default:
            break;
        }
        if (mapping_) mapping_->Prepare(GetGridOrigin(), GetGridExtent(), GetResolution());
    }
    return cube_.HasValues();
}

// The contour is used here and not in Compute, so the cube does not depend on it.
bool ElectronDensitySurface::ApplyColors() {
    return CutTwoSheets(positive_, negative_, cube_, GetContour(), true, true);
}

// Empties the cube as well as dropping the sheets; the chosen mappedOrbital_ is not touched here.
void ElectronDensitySurface::InvalidateAll() {
    Surface::InvalidateAll();
    positive_.reset();
    negative_.reset();
    mapping_.reset();
    cube_.Clear();
}

ErrCode ElectronDensitySurface::Save(HVWStorageRecord& r) const {
    if (ErrCode err = Surface::Save(r)) return err;
    if (ErrCode err = WriteByte(r, storedFlag_ ? 1 : 0)) return err;
    if (ErrCode err = WriteShort(static_cast<std::int16_t>(storedCode_), r)) return err;
    if (ErrCode err = WriteLong(mappedOrbital_, r)) return err;
    return SaveTwoColours(r);
}

ErrCode ElectronDensitySurface::Load(HVWStorageRecord& r) {
    if (ErrCode err = Surface::Load(r)) return err;
    std::uint8_t flag = 0;
    std::int16_t code = 0;
    std::int32_t mapped = 0;
    if (ErrCode err = ReadByteFlag(r, flag)) return err;
    if (ErrCode err = ReadShort(code, r)) return err;
    if (ErrCode err = ReadLong(mapped, r)) return err;
    // Assigned only after the three reads succeeded, so a record that ends among them leaves these
    // members unchanged.
    storedFlag_ = flag != 0;
    storedCode_ = code;
    mappedOrbital_ = mapped;
    // Older records end here; the colours stay as they are.
    std::int64_t left = 0;
    // A failed query for the bytes left also counts as the end of the record.
    if (r.GetRemaining(left) == 0 && left > 0) return LoadTwoColours(r);
    return 0;
}
