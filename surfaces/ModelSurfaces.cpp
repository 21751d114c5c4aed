/*
 * Moves the settings and stored geometry of a model's two surfaces between the surface objects and
 * tagged chunks of a Compound. Saving writes a surface into a fresh memory record and hands its
 * buffer to the compound; loading opens a chunk as such a record and reads the fields in the order
 * they were written. SetModel has to come first, because the solvent grid is recomputed from the
 * atoms on load, and LoadParameters before LoadGeometry, so that this computation uses the stored
 * resolution and probe radius.
 */
#include "surfaces/ModelSurfaces.h"

#include <cmath>

#include "model/records/Compound.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"
#include "surfaces/SurfaceRecords.h"

std::uint32_t SolventParameterTag() {
    return MakeFourCC("pSAP");
}
std::uint32_t ConnollyParameterTag() {
    return MakeFourCC("pCon");
}
std::uint32_t SolventGeometryTag() {
    return MakeFourCC("pSAS");
}
std::uint32_t ConnollyGeometryTag() {
    return MakeFourCC("pGeS");
}

namespace {

ErrCode WriteParameters(HVWStorageRecord& r, const IVeranthSurface& s) {
    // The resolution goes out three times because ApplyParameters reads three longs here; it uses
    // the first and drops the other two.
    for (int i = 0; i < 3; ++i)
        if (ErrCode err = WriteLong(s.GetResolution(), r)) return err;
    if (ErrCode err = WriteDouble(s.GetProbeRadius(), r)) return err;
    if (ErrCode err = WriteShort(static_cast<std::int16_t>(s.GetDisplayMode()), r)) return err;
    const std::uint32_t c = s.GetColor(false);
    // Colour components are stored as fractions of 255, rounded to float precision and widened
    // again: a byte of 51 becomes the float nearest 0.2, held in a double.
    for (std::uint32_t byte : {ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c)})
        if (ErrCode err = WriteDouble(static_cast<double>(static_cast<float>(byte / 255.0)), r)) return err;
    return 0;
}

// A failed size query counts as nothing left, so ApplyParameters then keeps its defaults instead
// of returning an error.
bool DataLeft(HVWStorageRecord& r) {
    std::int64_t left = 0;
    return r.GetRemaining(left) == 0 && left > 0;
}

// Reads a parameter record and applies it; any read error comes back before anything is applied.
ErrCode ApplyParameters(HVWStorageRecord& r, IVeranthSurface& s, bool showMayCompute) {
    std::int32_t resolution = 0, ignored = 0;
    double radius = 0, rgb[3] = {0, 0, 0};
    std::int16_t mode = 0;
    if (ErrCode err = ReadLong(resolution, r)) return err;
    if (ErrCode err = ReadLong(ignored, r)) return err;
    if (ErrCode err = ReadLong(ignored, r)) return err;
    if (ErrCode err = ReadDouble(radius, r)) return err;
    // Display mode and colour are optional at the end of the record. One that stops after the
    // radius leaves mode 0 and three colour components of 0, which are applied below just like
    // stored values.
    if (DataLeft(r))
        if (ErrCode err = ReadShort(mode, r)) return err;
    if (DataLeft(r))
        if (ErrCode err = ReadDoubleArray(rgb, 3, r)) return err;
    s.SetResolution(resolution);
    s.SetProbeRadius(std::isfinite(radius) && radius >= 0 ? radius : 0.0);
    // A stored "shown" never starts the outside program of the Connolly surface: its stored geometry shows
    // it.
    if (mode != 1 || showMayCompute) s.SetDisplayMode(mode);
    s.SetColor(FloatColorToColorRef(rgb[0], rgb[1], rgb[2]), false, true);
    return 0;
}

} // namespace

void ModelSurfaces::SetModel(ViewableModel* model) {
    model_ = model;
    solvent_.SetModel(model);
    connolly_.SetModel(model);
}

ErrCode ModelSurfaces::SaveParameters(Compound& compound) {
    for (auto [tag, surface] :
         {std::pair<std::uint32_t, IVeranthSurface*>{SolventParameterTag(), &solvent_},
          std::pair<std::uint32_t, IVeranthSurface*>{ConnollyParameterTag(), &connolly_}}) {
        HVWMemIO io;
        io.BeginWrite();
        if (ErrCode err = WriteParameters(*io.GetStorage(), *surface)) return err;
        compound.SetChunkData(tag, io.buffer);
    }
    return 0;
}

ErrCode ModelSurfaces::SaveGeometry(Compound& compound) {
    if (solvent_.IsVisible()) {
        HVWMemIO io;
        io.BeginWrite();
        if (ErrCode err = solvent_.Save(*io.GetStorage())) return err;
        compound.SetChunkData(SolventGeometryTag(), io.buffer);
    }
    if (connolly_.IsVisible()) {
        HVWMemIO io;
        io.BeginWrite();
        HVWStorageRecord& r = *io.GetStorage();
        // LoadGeometry reads this header and the count before it hands the record to the Connolly
        // surface, so both must precede the surface's own data.
        if (ErrCode err = WriteStorageHeader(r, 0)) return err;
        if (ErrCode err = WriteLong(1, r)) return err;
        if (ErrCode err = connolly_.Save(r)) return err;
        compound.SetChunkData(ConnollyGeometryTag(), io.buffer);
    }
    return 0;
}

ErrCode ModelSurfaces::LoadParameters(const Compound& compound) {
    ErrCode last = 0;
    if (compound.HasChunk(SolventParameterTag())) {
        HVWMemIO io;
        if (ErrCode err = compound.GetChunkIO(SolventParameterTag(), io)) return err;
        last = ApplyParameters(*io.GetStorage(), solvent_, true);
    }
    if (compound.HasChunk(ConnollyParameterTag())) {
        HVWMemIO io;
        if (compound.GetChunkIO(ConnollyParameterTag(), io) == 0) {
            // The block lives to the end of these braces and so spans all the setters
            // ApplyParameters calls on the Connolly surface.
            const ConnollySurface::ComputeBlock block(connolly_);
            last = ApplyParameters(*io.GetStorage(), connolly_, false);
        }
    }
    return last;
}

ErrCode ModelSurfaces::LoadGeometry(const Compound& compound) {
    if (compound.HasChunk(SolventGeometryTag())) {
        HVWMemIO io;
        if (ErrCode err = compound.GetChunkIO(SolventGeometryTag(), io)) return err;
        // The solvent chunk holds settings but no grid, so the field is rebuilt from the atoms
        // before Load sets the stored contour and visibility. Without a model Compute fails and
        // the load ends with 1.
        if (!solvent_.Compute()) return 1;
        if (ErrCode err = solvent_.Load(*io.GetStorage())) return err;
    } else {
        // SaveGeometry writes no chunk for a hidden surface, so a missing one is read as hidden.
        solvent_.SetVisible(false);
    }
    if (compound.HasChunk(ConnollyGeometryTag())) {
        HVWMemIO io;
        if (ErrCode err = compound.GetChunkIO(ConnollyGeometryTag(), io)) return err;
        HVWStorageRecord& r = *io.GetStorage();
        if (ErrCode err = ReadStorageHeader(r, 0, 0, 0)) return err;
        std::int32_t count = 0;
        if (ErrCode err = ReadLong(count, r)) return err;
        if (count > 0)
            if (ErrCode err = connolly_.Load(r)) return err;
    }
    return 0;
}
