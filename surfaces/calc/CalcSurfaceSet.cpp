/*
 * Holds the density, orbital, spin and potential surfaces of one calculation result and moves
 * their settings and grids between memory and tagged chunks of a compound. Callers pick a surface
 * or cube by kind number; a grid given from outside replaces a cube's values and invalidates the
 * surface that shows them. WriteChunks stores the visible surfaces, settings in one chunk and grid
 * values in another. ReadChunks keeps a fixed order: the orbital records make the list that the
 * orbital cubes refer to, and settings come before grids because loading a surface resets it. At
 * its end the visible surfaces are shown again.
 */
#include "surfaces/calc/CalcSurfaceSet.h"

#include "model/records/Compound.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"

namespace {

// For each surface one tag names the settings chunk and the other the grid chunk. Settings chunks
// open with the long 0 and grid chunks with the long 1, and ReadChunks accepts no other number
// there.
constexpr std::uint32_t kTagOrbitalRecords = MakeFourCC("PMOd");
constexpr std::uint32_t kTagOrbitalCubes = MakeFourCC("pMOs");
constexpr std::uint32_t kTagDensitySettings = MakeFourCC("P+-d");
constexpr std::uint32_t kTagDensityGrid = MakeFourCC("p+-s");
constexpr std::uint32_t kTagPotentialSettings = MakeFourCC("PMPd");
constexpr std::uint32_t kTagPotentialGrid = MakeFourCC("pMPs");
constexpr std::uint32_t kTagSpinSettings = MakeFourCC("PSpd");
constexpr std::uint32_t kTagSpinGrid = MakeFourCC("pSps");

// The grid header: origin and extent as floats, the point counts as 16-bit integers.
ErrCode WriteGridHeader(HVWStorageRecord& r, const DensityCube& c) {
    // The field order is the format: ReadGridHeader takes the same six floats and three shorts, 30
    // bytes in all.
    for (double v : {c.origin.x, c.origin.y, c.origin.z, c.extent.x, c.extent.y, c.extent.z})
        if (ErrCode err = WriteDoubleAsFloat(v, r)) return err;
    for (std::int32_t n : {c.allocX, c.allocY, c.allocZ})
        if (ErrCode err = WriteShort(static_cast<std::int16_t>(n), r)) return err;
    return 0;
}

// Values with x slowest and z fastest.
ErrCode WriteGridValues(HVWStorageRecord& r, const DensityCube& c) {
    for (std::int32_t x = 0; x < c.allocX; ++x)
        for (std::int32_t y = 0; y < c.allocY; ++y)
            for (std::int32_t z = 0; z < c.allocZ; ++z)
                if (ErrCode err = WriteDoubleAsFloat(c.At(x, y, z), r)) return err;
    return 0;
}

// A header is held apart from its cube because the orbital chunk lists the headers of its cubes
// before any values.
struct GridHeader {
    double origin[3] = {0, 0, 0}, extent[3] = {0, 0, 0};
    std::int16_t counts[3] = {0, 0, 0};
};

ErrCode ReadGridHeader(HVWStorageRecord& r, GridHeader& h) {
    for (double& v : h.origin)
        if (ErrCode err = ReadFloatAsDouble(v, r)) return err;
    for (double& v : h.extent)
        if (ErrCode err = ReadFloatAsDouble(v, r)) return err;
    for (std::int16_t& n : h.counts)
        if (ErrCode err = ReadShort(n, r)) return err;
    // The signs are checked one by one, since a product can hide them: -2, -3 and 4 multiply to 24
    // points.
    for (std::int16_t n : h.counts)
        if (n < 0) return ErrInvalidData();
    return 0;
}

// Lays the cube out by the header and reads its values; the counts are checked against the bytes left before
// anything is allocated, and a short read leaves the cube empty.
ErrCode ReadGridValues(HVWStorageRecord& r, const GridHeader& h, DensityCube& c) {
    // Widened before multiplying, because three counts of up to 32767 can exceed 32 bits but fit
    // in 64. A grid of 10 x 10 x 10 points needs 1000 floats, so 4000 bytes must remain.
    const std::int64_t points = std::int64_t(h.counts[0]) * h.counts[1] * h.counts[2];
    if (!RecordMayHold(r, static_cast<std::uint64_t>(points) * 4)) return ErrEndOfData();
    Point3D extent;
    double* e[3] = {&extent.x, &extent.y, &extent.z};
    // Each extent is rebuilt as count times step; an axis with no points keeps the stored extent,
    // which avoids a division by zero.
    for (int k = 0; k < 3; ++k)
        *e[k] = h.counts[k] ? h.counts[k] * (h.extent[k] / h.counts[k]) : h.extent[k];
    if (!c.SetGeometry(Point3D(h.origin[0], h.origin[1], h.origin[2]), extent, h.counts[0], h.counts[1],
                       h.counts[2]))
        return ErrInvalidData();
    for (std::int32_t x = 0; x < c.allocX; ++x)
        for (std::int32_t y = 0; y < c.allocY; ++y)
            for (std::int32_t z = 0; z < c.allocZ; ++z)
                if (ErrCode err = ReadFloatAsDouble(c.At(x, y, z), r)) {
                    c.Clear();
                    return err;
                }
    return 0;
}

ErrCode PutChunk(Compound& compound, std::uint32_t tag, HVWMemIO& io) {
    compound.PutChunkIO(io, tag);
    return 0;
}

} // namespace

CalcSurfaceSet::CalcSurfaceSet(ESCalcResults& result)
    : result_(result), density_(&result), orbitals_(&result), spin_(&result), potential_(&result) {}

Surface* CalcSurfaceSet::GetSurface(std::int32_t kind) {
    switch (kind) {
    case ESCalcResults::kChargeDensity:
        return &density_;
    case ESCalcResults::kOrbital:
        return &orbitals_;
    case ESCalcResults::kSpinDensity:
        return &spin_;
    case ESCalcResults::kPotential:
        return &potential_;
    default:
        return nullptr;
    }
}

const SurfaceDensityCube* CalcSurfaceSet::GetCube(std::int32_t kind, std::int32_t orbital) const {
    return const_cast<CalcSurfaceSet*>(this)->GetCube(kind, orbital);
}

// The orbital index matters only for the orbital kind, where one outside the list gives null; the
// other three kinds have a single cube each.
SurfaceDensityCube* CalcSurfaceSet::GetCube(std::int32_t kind, std::int32_t orbital) {
    switch (kind) {
    case ESCalcResults::kChargeDensity:
        return &density_.GetCube();
    case ESCalcResults::kOrbital:
        return orbitals_.GetOrbital(orbital);
    case ESCalcResults::kSpinDensity:
        return &spin_.GetCube();
    case ESCalcResults::kPotential:
        return &potential_.GetCube();
    default:
        return nullptr;
    }
}

// An index outside the list is ignored without notice, so the list must have been sized by
// ResetOrbitals first. Only the description changes, not the grid values.
void CalcSurfaceSet::SetOrbitalEntry(std::int32_t index, const std::string& label, std::int32_t type,
                                     double energy) {
    if (MODensityCube* cube = orbitals_.GetOrbital(index)) {
        cube->label = label;
        cube->type = type;
        cube->energy = energy;
    }
}

bool CalcSurfaceSet::GetOrbitalEntry(std::int32_t index, std::string& label, std::int32_t& type,
                                     double& energy) const {
    const MODensityCube* cube = orbitals_.GetOrbital(index);
    if (!cube) return false;
    label = cube->label;
    type = cube->type;
    energy = cube->energy;
    return true;
}

// Replaces the values of one cube. The grid is built in a copy first, so a refusal leaves the old
// cube and its surface as they were.
bool CalcSurfaceSet::LoadGrid(std::int32_t kind, std::int32_t orbital, const SurfaceGridValues& grid) {
    SurfaceDensityCube* cube = GetCube(kind, orbital);
    if (!cube) return false;
    // A grid of 2 x 3 x 4 points must bring exactly 24 values; negative counts are refused
    // separately because two of them would cancel out.
    const std::int64_t points = std::int64_t(grid.points[0]) * grid.points[1] * grid.points[2];
    if (grid.points[0] < 0 || grid.points[1] < 0 || grid.points[2] < 0 ||
        points != static_cast<std::int64_t>(grid.values.size()))
        return false;
    SurfaceDensityCube loaded(*cube);
    if (!loaded.SetGeometry(grid.origin, grid.extent, grid.points[0], grid.points[1], grid.points[2]))
        return false;
    loaded.values = grid.values;
    // Only the DensityCube part is assigned, so what belongs to the cube as an orbital, such as
    // its label, type and energy, stays with the target.
    static_cast<DensityCube&>(*cube) = static_cast<const DensityCube&>(loaded);
    // The surface is cut again from the new values when it is next shown.
    if (Surface* surface = GetSurface(kind)) surface->InvalidateGeometry(false);
    return true;
}

bool CalcSurfaceSet::GetGrid(std::int32_t kind, std::int32_t orbital, SurfaceGridValues& grid) const {
    const SurfaceDensityCube* cube = GetCube(kind, orbital);
    if (!cube || !cube->HasValues()) return false;
    grid.points[0] = cube->allocX;
    grid.points[1] = cube->allocY;
    grid.points[2] = cube->allocZ;
    grid.origin = cube->origin;
    grid.extent = cube->extent;
    grid.values = cube->values;
    return true;
}

void CalcSurfaceSet::SetGridBox(const Point3D& origin, const Point3D& extent) {
    for (Surface* s : {static_cast<Surface*>(&density_), static_cast<Surface*>(&orbitals_),
                       static_cast<Surface*>(&spin_), static_cast<Surface*>(&potential_)}) {
        s->SetGridOrigin(origin.x, origin.y, origin.z);
        s->SetGridExtent(extent.x, extent.y, extent.z);
    }
}

// Hidden surfaces are not written. Each chunk is built in memory and put into the compound only
// when complete, but an error leaves the chunks put before it in place.
ErrCode CalcSurfaceSet::WriteChunks(Compound& compound) {
    const std::int32_t n = orbitals_.GetOrbitalCount();
    if (n > 0 && orbitals_.IsVisible()) {
        // The count and the orbital numbers, which are stored counting from 1, are 16-bit
        // integers, so a longer list is refused before anything is written.
        if (n > INT16_MAX) return ErrInvalidData();
        HVWMemIO io;
        io.BeginWrite();
        HVWStorageRecord& r = *io.GetStorage();
        if (ErrCode err = WriteLong(0, r)) return err;
        if (ErrCode err = WriteShort(static_cast<std::int16_t>(n), r)) return err;
        if (ErrCode err = WriteShort(static_cast<std::int16_t>(orbitals_.GetSelectedIndex() + 1), r))
            return err;
        for (std::int32_t i = 0; i < n; ++i) {
            // Save writes the orbital named here. The choice goes back to -1 before the error is
            // tested, so a failed write cannot leave it set and later saves use the selected
            // orbital.
            orbitals_.SetOrbitalToSave(i);
            const ErrCode err = orbitals_.Save(r);
            orbitals_.SetOrbitalToSave(-1);
            if (err) return err;
        }
        PutChunk(compound, kTagOrbitalRecords, io);

        HVWMemIO cubes;
        cubes.BeginWrite();
        HVWStorageRecord& c = *cubes.GetStorage();
        std::vector<const MODensityCube*> stored;
        std::vector<std::int32_t> indices;
        // Only cubes with values are listed, so each needs its orbital number: with values in
        // orbitals 0 and 3, the chunk lists 1 and 4.
        for (std::int32_t i = 0; i < n; ++i)
            if (const MODensityCube* cube = orbitals_.GetOrbital(i); cube && cube->HasValues()) {
                stored.push_back(cube);
                indices.push_back(i);
            }
        if (ErrCode err = WriteLong(1, c)) return err;
        if (ErrCode err = WriteShort(static_cast<std::int16_t>(stored.size()), c)) return err;
        for (std::size_t k = 0; k < stored.size(); ++k) {
            if (ErrCode err = WriteShort(static_cast<std::int16_t>(indices[k] + 1), c)) return err;
            if (ErrCode err = WriteGridHeader(c, *stored[k])) return err;
        }
        for (const MODensityCube* cube : stored)
            if (ErrCode err = WriteGridValues(c, *cube)) return err;
        PutChunk(compound, kTagOrbitalCubes, cubes);
    }
    const struct {
        Surface* surface;
        const DensityCube* cube;
        std::uint32_t settings, grid;
    } others[] = {{&density_, &density_.GetCube(), kTagDensitySettings, kTagDensityGrid},
                  {&potential_, &potential_.GetCube(), kTagPotentialSettings, kTagPotentialGrid},
                  {&spin_, &spin_.GetCube(), kTagSpinSettings, kTagSpinGrid}};
    for (const auto& o : others) {
        if (!o.surface->IsVisible()) continue;
        HVWMemIO io;
        io.BeginWrite();
        if (ErrCode err = WriteLong(0, *io.GetStorage())) return err;
        if (ErrCode err = o.surface->Save(*io.GetStorage())) return err;
        PutChunk(compound, o.settings, io);
        if (!o.cube->HasValues()) continue;
        HVWMemIO grid;
        grid.BeginWrite();
        HVWStorageRecord& g = *grid.GetStorage();
        if (ErrCode err = WriteLong(1, g)) return err;
        if (ErrCode err = WriteGridHeader(g, *o.cube)) return err;
        if (ErrCode err = WriteGridValues(g, *o.cube)) return err;
        PutChunk(compound, o.grid, grid);
    }
    return 0;
}

// Stops at the first error in the orbital chunks or the settings, with what was read before it
// already in place. An absent chunk is skipped and leaves its part of the set alone.
ErrCode CalcSurfaceSet::ReadChunks(const Compound& compound) {
    if (compound.HasChunk(kTagOrbitalRecords)) {
        HVWMemIO io;
        if (ErrCode err = compound.GetChunkIO(kTagOrbitalRecords, io)) return err;
        HVWStorageRecord& r = *io.GetStorage();
        std::int32_t version = -1;
        std::int16_t count = 0, selected = 0;
        if (ErrCode err = ReadLong(version, r)) return err;
        if (ErrCode err = ReadShort(count, r)) return err;
        if (ErrCode err = ReadShort(selected, r)) return err;
        if (version != 0 || count < 1 || selected < 1 || selected > count) return ErrBadVersion();
        // A list of the right length is kept along with its cubes; otherwise it is rebuilt, and
        // pointers into it become invalid.
        if (orbitals_.GetOrbitalCount() != count) orbitals_.ResetOrbitals(&result_, count);
        orbitals_.SetOrbital(selected - 1, false);
        for (std::int32_t i = 0; i < count; ++i) {
            // Only the selected orbital's record is loaded into the real surface, so the common
            // settings in that record become the surface's. The other records must still be read
            // in full to reach the next one.
            if (i == selected - 1) {
                if (ErrCode err = orbitals_.Load(r)) return err;
                continue;
            }
            // The scratch surface has no model, so SetOrbital records no undo step on it. It needs
            // a list and a valid selection because Load refuses a surface without a selected
            // orbital. Just the label, type and energy are taken over.
            OrbitalSurface scratch(&result_);
            scratch.SetModel(nullptr);
            scratch.ResetOrbitals(&result_, count);
            scratch.SetOrbital(selected - 1, false);
            if (ErrCode err = scratch.Load(r)) return err;
            const MODensityCube* read = scratch.GetSelectedOrbital();
            SetOrbitalEntry(i, read->label, read->type, read->energy);
        }
    }
    const struct {
        Surface* surface;
        std::uint32_t tag;
    } settings[] = {
        {&density_, kTagDensitySettings}, {&potential_, kTagPotentialSettings}, {&spin_, kTagSpinSettings}};
    for (const auto& s : settings) {
        if (!compound.HasChunk(s.tag)) continue;
        HVWMemIO io;
        if (ErrCode err = compound.GetChunkIO(s.tag, io)) return err;
        std::int32_t version = -1;
        if (ErrCode err = ReadLong(version, *io.GetStorage())) return err;
        if (version != 0) return ErrBadVersion();
        if (ErrCode err = s.surface->Load(*io.GetStorage())) return err;
    }
    if (compound.HasChunk(kTagOrbitalCubes)) {
        HVWMemIO io;
        if (ErrCode err = compound.GetChunkIO(kTagOrbitalCubes, io)) return err;
        HVWStorageRecord& r = *io.GetStorage();
        std::int32_t version = -1;
        std::int16_t count = 0;
        if (ErrCode err = ReadLong(version, r)) return err;
        if (version != 1) return ErrBadVersion();
        if (ErrCode err = ReadShort(count, r)) return err;
        if (count < 0) return ErrInvalidData();
        // The headers are gathered first because the values follow the whole list. The cube
        // pointers stay valid, as nothing resizes the orbital list in between.
        std::vector<std::pair<MODensityCube*, GridHeader>> listed;
        for (std::int16_t k = 0; k < count; ++k) {
            std::int16_t number = 0;
            GridHeader header;
            if (ErrCode err = ReadShort(number, r)) return err;
            if (ErrCode err = ReadGridHeader(r, header)) return err;
            MODensityCube* cube = orbitals_.GetOrbital(number - 1);
            if (!cube) return 1;
            listed.emplace_back(cube, header);
        }
        for (auto& [cube, header] : listed) {
            // Read into a copy, so a short record leaves this cube as it was, though cubes earlier
            // in the list are already replaced.
            MODensityCube read(*cube);
            if (ErrCode err = ReadGridValues(r, header, read)) return err;
            static_cast<DensityCube&>(*cube) = static_cast<const DensityCube&>(read);
        }
        orbitals_.MarkGeometryValid();
    }
    const struct {
        Surface* surface;
        DensityCube* cube;
        std::uint32_t tag;
    } grids[] = {{&density_, &density_.GetCube(), kTagDensityGrid},
                 {&spin_, &spin_.GetCube(), kTagSpinGrid},
                 {&potential_, &potential_.GetCube(), kTagPotentialGrid}};
    for (const auto& g : grids) {
        if (!compound.HasChunk(g.tag)) continue;
        HVWMemIO io;
        // These grids are optional: one that cannot be opened or read is passed over, and the
        // settings loaded above stay.
        if (compound.GetChunkIO(g.tag, io)) continue;
        HVWStorageRecord& r = *io.GetStorage();
        std::int32_t version = -1;
        GridHeader header;
        if (ReadLong(version, r) || version != 1 || ReadGridHeader(r, header)) continue;
        DensityCube read;
        if (ReadGridValues(r, header, read)) continue;
        *g.cube = read;
        g.surface->MarkGeometryValid();
    }
    // Shown as stored: each visible surface is cut from its cube now, computing nothing else.
    for (Surface* s : {static_cast<Surface*>(&orbitals_), static_cast<Surface*>(&density_),
                       static_cast<Surface*>(&spin_), static_cast<Surface*>(&potential_)})
        s->SetVisible(s->IsVisible());
    return 0;
}

namespace {

std::unique_ptr<ESCalcSurfaces> MakeCalcSurfaces(ESCalcResults& result) {
    return std::make_unique<CalcSurfaceSet>(result);
}

} // namespace

void InstallCalcSurfaces() {
    SetESCalcSurfacesFactory(MakeCalcSurfaces);
}
