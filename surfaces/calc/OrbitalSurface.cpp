/*
 * Holds a list of orbital cubes, one of them selected, and shows that one as a positive and a
 * negative sheet. Compute prepares the selected cube and ApplyColors cuts it at the contour.
 * ResetOrbitals must fill the list before SetOrbital, Save or Load can succeed, since they need an
 * orbital to act on. Save writes the record of a single orbital, so a caller storing the whole
 * list names each one in turn with SetOrbitalToSave.
 */
#include "surfaces/calc/OrbitalSurface.h"

#include "model/containers/ViewableModel.h"
#include "model/records/ESCalcResults.h"
#include "platform/StorageRecord.h"
#include "surfaces/SurfaceRecords.h"

OrbitalSurface::OrbitalSurface(ESCalcResults* result) : result_(result) {
    StoreColor(RGBColorRef(255, 0, 0), false);
    SetModel(ResultModel(result));
}

OrbitalSurface::OrbitalSurface(const OrbitalSurface& other) : Surface(other), result_(other.result_) {
    CopyFrom(other);
}

OrbitalSurface::~OrbitalSurface() = default;

void OrbitalSurface::CopyFrom(const OrbitalSurface& o) {
    if (this == &o) return;
    Surface::operator=(o);
    // The sheets are owned, so they are duplicated; the result pointer is shared by both surfaces.
    positive_ = o.positive_ ? std::make_unique<IsoSurface>(*o.positive_) : nullptr;
    negative_ = o.negative_ ? std::make_unique<IsoSurface>(*o.negative_) : nullptr;
    orbitalToSave_ = o.orbitalToSave_;
    selected_ = o.selected_;
    orbitals_ = o.orbitals_;
    result_ = o.result_;
}

bool OrbitalSurface::HasResolution() const {
    const MODensityCube* cube = GetSelectedOrbital();
    return cube && cube->HasDataSource();
}

bool OrbitalSurface::HasSource() const {
    if (!orbitals_.empty()) return true;
    return result_ && result_->HasCalculationData() && !result_->IsGAMESSResult();
}

const SurfaceMesh* OrbitalSurface::GetMesh(std::size_t index) const {
    if (!HasData() || index > 1) return nullptr;
    return index == 0 ? &positive_->GetMesh() : &negative_->GetMesh();
}

MODensityCube* OrbitalSurface::GetOrbital(std::int32_t index) {
    if (index < 0 || index >= GetOrbitalCount()) return nullptr;
    return &orbitals_[static_cast<std::size_t>(index)];
}

const MODensityCube* OrbitalSurface::GetOrbital(std::int32_t index) const {
    if (index < 0 || index >= GetOrbitalCount()) return nullptr;
    return &orbitals_[static_cast<std::size_t>(index)];
}

// Pointers obtained from GetOrbital become invalid here. The selected index is not changed.
void OrbitalSurface::ResetOrbitals(ESCalcResults* result, std::int32_t count) {
    orbitals_.clear();
    if (count <= 0) return;
    orbitals_.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        orbitals_.emplace_back(result);
        orbitals_.back().orbitalIndex = i;
    }
}

bool OrbitalSurface::SetOrbital(std::int32_t index, bool redisplay) {
    if (index < 0 || index >= GetOrbitalCount()) return false;
    // Choosing the selected orbital again succeeds without an undo step or a redraw.
    if (index == selected_) return true;
    if (ViewableModel* model = GetModel(); model && model->IsRecordingUndo())
        model->RecordUndo(std::make_unique<UndoChangeSurfOrbital>(*this));
    selected_ = index;
    // For these two kinds of result nothing is invalidated unless a redisplay is asked for.
    // Otherwise a cube with a data source needs new geometry, while one with given values only has
    // its colours applied again.
    if (result_ && (result_->IsJaguarResult() || result_->IsGAMESSResult())) {
        if (redisplay) {
            InvalidateColors(true);
            SetVisible(true);
            if (ViewableModel* model = GetModel()) model->Redraw(true, true, true);
        }
    } else if (GetSelectedOrbital()->HasDataSource()) {
        InvalidateGeometry(redisplay);
    } else {
        InvalidateColors(redisplay);
    }
    return true;
}

void OrbitalSurface::InvalidateGeometry(bool reapply) {
    // Only cubes that report themselves filled are emptied; the others keep their values, which
    // CalcSurfaceSet::LoadGrid depends on when it invalidates right after storing a grid. Clearing
    // comes before the base call, so a rebuild started there finds no old values.
    for (MODensityCube& cube : orbitals_)
        if (cube.IsFilled()) cube.Clear();
    Surface::InvalidateGeometry(reapply);
}

void OrbitalSurface::InvalidateAll() {
    Surface::InvalidateAll();
    positive_.reset();
    negative_.reset();
    orbitals_.clear();
}

std::unique_ptr<ActionMeta> OrbitalSurface::MakeSnapshot() {
    return std::make_unique<UndoModifyOrbSurface>(GetModel(), *this);
}

void OrbitalSurface::RecordUndo() {
    if (ViewableModel* model = GetModel(); model && model->IsRecordingUndo())
        model->RecordUndo(MakeSnapshot());
}

bool OrbitalSurface::Compute() {
    MODensityCube* cube = GetSelectedOrbital();
    if (!cube) return false;
    // Set before Prepare, so that the cube is prepared for the selected orbital.
    cube->orbitalIndex = selected_;
    cube->Prepare(GetGridOrigin(), GetGridExtent(), GetResolution());
    return cube->HasValues();
}

bool OrbitalSurface::ApplyColors() {
    const MODensityCube* cube = GetSelectedOrbital();
    if (!cube) return false;
    return CutTwoSheets(positive_, negative_, *cube, GetContour(), false, false);
}

ErrCode OrbitalSurface::Save(HVWStorageRecord& r) const {
    // An orbitalToSave_ outside the list, such as -1, falls back to the selected orbital; with
    // neither, 1 is returned before anything is written.
    const MODensityCube* cube = GetOrbital(orbitalToSave_);
    if (!cube) cube = GetSelectedOrbital();
    if (!cube) return 1;
    if (ErrCode err = Surface::Save(r)) return err;
    if (ErrCode err = WriteShort(static_cast<std::int16_t>(cube->type), r)) return err;
    if (ErrCode err = WriteDouble(cube->energy, r)) return err;
    // Load reads this byte and ignores it, but it must stay so that the fields after it are found
    // in place.
    if (ErrCode err = WriteByte(r, 0)) return err;
    if (ErrCode err = SaveTwoColours(r)) return err;
    // The length is one byte: a longer label is stored cut to 255 bytes.
    const std::size_t length = std::min(cube->label.size(), kMaxStoredLabel);
    if (ErrCode err = WriteByte(r, static_cast<std::uint8_t>(length))) return err;
    return WriteBytes(r, cube->label.data(), static_cast<std::uint32_t>(length));
}

ErrCode OrbitalSurface::Load(HVWStorageRecord& r) {
    if (!GetSelectedOrbital()) return 1;
    // Loading the common form resets the surface, which erases the list: it is kept aside.
    std::vector<MODensityCube> kept = std::move(orbitals_);
    const std::int32_t selected = selected_;
    // The error is tested only after the list and selection are back, so a failed load does not
    // lose the orbitals.
    const ErrCode common = Surface::Load(r);
    orbitals_ = std::move(kept);
    selected_ = selected;
    if (common) return common;
    std::int16_t type = 0;
    double energy = 0;
    std::uint8_t reserved = 0, length = 0;
    std::string label;
    if (ErrCode err = ReadShort(type, r)) return err;
    if (ErrCode err = ReadDouble(energy, r)) return err;
    if (ErrCode err = ReadByteFlag(r, reserved)) return err;
    if (ErrCode err = LoadTwoColours(r)) return err;
    if (ErrCode err = ReadByteFlag(r, length)) return err;
    if (length > 0)
        if (ErrCode err = ReadBytes(r, label, length)) return err;
    // Reached only when the whole record was read, so a short one leaves the orbital's label, type
    // and energy as they were.
    MODensityCube* cube = GetSelectedOrbital();
    cube->type = type;
    cube->energy = energy;
    cube->label = std::move(label);
    return 0;
}

std::unique_ptr<ActionMeta> UndoModifyOrbSurface::CreateInverse() {
    // Captures the target as it is now, so the undo step can itself be undone.
    return std::make_unique<UndoModifyOrbSurface>(GetModel(), GetTarget());
}
