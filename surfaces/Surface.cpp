/*
 * Cuts coloured sheets from a density cube and reads and writes the settings that grid-based
 * surfaces share. CutTwoSheets builds on CutSheet for fields with both signs, and the two-colour
 * pair stores what Save leaves out, the second colour. Load marks colours and geometry stale
 * before it reads, so MarkGeometryValid has to be called after it once a cube has been filled.
 */
#include "surfaces/Surface.h"

#include "compat/text/Text.h"
#include "grids/IsoSurface.h"
#include "model/containers/ViewableModel.h"
#include "model/records/ESCalcResults.h"
#include "platform/Alerts.h"
#include "platform/StorageRecord.h"
#include "surfaces/SurfaceRecords.h"

bool Surface::CutSheet(std::unique_ptr<IsoSurface>& sheet, const DensityCube& cube, double contour,
                       bool logarithmic, std::uint32_t colour) {
    if (sheet)
        sheet->Reset();
    else
        sheet = std::make_unique<IsoSurface>();
    std::int32_t triangles = 0;
    if (sheet->Extract(cube, nullptr, contour, true, logarithmic, triangles) != 0) {
        sheet.reset();
        return false;
    }
    sheet->GetMesh().SetColor(ColorRGBAf::FromColorRef(colour));
    return true;
}

bool Surface::CutTwoSheets(std::unique_ptr<IsoSurface>& positive, std::unique_ptr<IsoSurface>& negative,
                           const DensityCube& cube, double contour, bool logarithmic,
                           bool keepPositive) const {
    if (!CutSheet(positive, cube, contour, logarithmic, GetColor(false))) return false;
    if (!CutSheet(negative, cube, -contour, logarithmic, GetColor(true))) {
        if (!keepPositive) positive.reset();
        return false;
    }
    // At contour 0.02 the sheet at -0.02 is flipped and the other is not. At -0.02 the first sheet
    // is flipped once and the second twice, which restores it, so the flipped sheet is again the
    // one cut at the negative value.
    negative->GetMesh().FlipNormals();
    if (contour < 0) {
        positive->GetMesh().FlipNormals();
        negative->GetMesh().FlipNormals();
    }
    return true;
}

ViewableModel* Surface::ResultModel(ESCalcResults* result) {
    // Null comes back for a missing result, a missing owner or an owner that is not a
    // ViewableModel, so callers have to test for it.
    return result ? dynamic_cast<ViewableModel*>(result->ownerModel) : nullptr;
}

ErrCode Surface::SaveTwoColours(HVWStorageRecord& r) const {
    if (ErrCode err = WriteColourWords(r, GetColor(false))) return err;
    return WriteColourWords(r, GetColor(true));
}

ErrCode Surface::LoadTwoColours(HVWStorageRecord& r) {
    std::uint32_t first = 0, second = 0;
    // Both colours are read before either is set, so a short record leaves the old pair in place.
    if (ErrCode err = ReadColourWords(r, first)) return err;
    if (ErrCode err = ReadColourWords(r, second)) return err;
    SetColor(first, false, false);
    SetColor(second, true, false);
    return 0;
}

void Surface::InvalidateAll() {
    InvalidateColors(false);
    InvalidateGeometry(false);
}

ErrCode Surface::Save(HVWStorageRecord& r) const {
    if (ErrCode err = WriteDouble(GetContour(), r)) return err;
    // These zeros hold the place of the four reserved doubles that Load reads and ignores;
    // dropping them would shift the colour and all that follows.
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
    // The inverse captures the current orbital in its constructor, so it must be made before the
    // change: with 5 shown and 3 recorded, it keeps 5 while the surface goes to 3. A recorded -1
    // changes nothing. The action holds a reference, so the surface must outlive it.
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    if (orbital_ >= 0) surface_.ApplyUndoOrbital(orbital_);
    return inverse;
}

void Surface::ReportNotShown() {
    ShowErrorMessage(compat::text::FromUtf8(std::string("this file holds no grid; open a cube file of the ") +
                                            ValuesName()),
                     16);
}
