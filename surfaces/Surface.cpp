#include "surfaces/Surface.h"

#include "platform/StorageRecord.h"
#include "surfaces/SurfaceRecords.h"

void Surface::InvalidateAll() {
    InvalidateColors(false);
    InvalidateGeometry(false);
}

ErrCode Surface::Save(HVWStorageRecord& r) const {
    if (ErrCode err = WriteDouble(GetContour(), r)) return err;
    for (int i = 0; i < 4; ++i)
        if (ErrCode err = WriteDouble(0.0, r)) return err;
    if (ErrCode err = WriteColourWords(r, GetColor(false))) return err;
    if (ErrCode err = WriteByte(r, IsVisible() ? 1 : 0)) return err;
    return WriteShort(static_cast<std::int16_t>(GetDisplayMode()), r);
}

ErrCode Surface::Load(HVWStorageRecord& r) {
    InvalidateAll();
    double contour = 0, reserved[4];
    std::uint32_t colour = 0;
    std::uint8_t visible = 0;
    std::int16_t mode = 0;
    if (ErrCode err = ReadDouble(contour, r)) return err;
    if (ErrCode err = ReadDoubleArray(reserved, 4, r)) return err;
    if (ErrCode err = ReadColourWords(r, colour)) return err;
    if (ErrCode err = ReadByteFlag(r, visible)) return err;
    if (ErrCode err = ReadShort(mode, r)) return err;
    SetContour(contour);
    SetColor(colour, false, true);
    StoreVisible(visible != 0);
    StoreDisplayMode(mode);
    return 0;
}

std::unique_ptr<ActionMeta> UndoChangeSurfOrbital::Execute() {
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    if (orbital_ >= 0) surface_.ApplyUndoOrbital(orbital_);
    return inverse;
}
