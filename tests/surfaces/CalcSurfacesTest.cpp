// The grid surfaces of a calculation result: Psi4's cubes shown as density, orbital, potential and spin
// sheets, loaded values kept when a surface is rebuilt, orbital selection with undo, and the result's
// surfaces in the record store, whole and damaged.
#include <gtest/gtest.h>

#include <cmath>

#include "compat/ui/HeadlessBackend.h"
#include "grids/CubeFileReader.h"
#include "model/containers/ViewableModel.h"
#include "model/records/Compound.h"
#include "model/records/ESCalcResults.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"
#include "surfaces/SurfaceServices.h"
#include "surfaces/calc/CalcSurfaceSet.h"
#include "tests/support/Psi4Reference.h"

namespace {

// Gives each test a model, a new calculation result and the result's surface set. Grids come from
// Psi4 cubes or from formulas, and RoundTrip sends a result through the record store.
class CalcSurfacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        compat::ui::Headless().Reset();
        // Must run before the result is made: the cast below succeeds only when the installed
        // services supply a CalcSurfaceSet.
        InstallSurfaceServices();
        result = std::make_unique<ESCalcResults>(&model);
        // Points at the surfaces of the current result, so a test that replaces result has to
        // fetch set again.
        set = dynamic_cast<CalcSurfaceSet*>(&result->GetSurfaces());
        ASSERT_NE(set, nullptr) << "the start-up installs the calculation surfaces";
    }
    void TearDown() override { ResetStoredError(); }

    // A Psi4 cube fixture as the cube filter hands it over.
    static SurfaceGridValues Psi4Grid(const std::string& file) {
        DensityCube cube;
        std::string error;
        // An ASSERT cannot be used in a function that returns a value, so after a failed read the
        // test goes on with whatever the cube holds.
        EXPECT_TRUE(ReadGaussianCube(Psi4Reference::Path(file), &cube, 1, &error)) << file << ": " << error;
        SurfaceGridValues grid;
        grid.points[0] = cube.countX;
        grid.points[1] = cube.countY;
        grid.points[2] = cube.countZ;
        grid.origin = cube.origin;
        grid.extent = cube.extent;
        grid.values = cube.values;
        return grid;
    }
    // A grid whose value at each point is f(point).
    template <class F> static SurfaceGridValues Field(std::int32_t n, double half, F f) {
        SurfaceGridValues g;
        g.points[0] = g.points[1] = g.points[2] = n;
        g.origin = Point3D(-half, -half, -half);
        g.extent = Point3D(2 * half, 2 * half, 2 * half);
        // The extent covers n steps, not n - 1, so the far face has no points: n = 8 and half = 1
        // give a step of 0.25 and points from -1 to 0.75.
        const double step = 2 * half / n;
        // x runs fastest: the value for (i, j, k) lands at index i + n * (j + n * k).
        for (std::int32_t k = 0; k < n; ++k)
            for (std::int32_t j = 0; j < n; ++j)
                for (std::int32_t i = 0; i < n; ++i)
                    g.values.push_back(f(-half + i * step, -half + j * step, -half + k * step));
        return g;
    }
    static void ExpectAllX(const SurfaceMesh& mesh, double x) {
        // Without this check an empty mesh would pass, as the loop would compare nothing. A failed
        // ASSERT leaves only this helper, not the test that called it.
        ASSERT_FALSE(mesh.vertices.empty());
        for (const Point3D& p : mesh.vertices)
            ASSERT_NEAR(p.x, x, 1e-9);
    }
    // The result written to the record store with its surfaces and read into a new result of the model.
    std::unique_ptr<ESCalcResults> RoundTrip(ESCalcResults& from, ErrCode* status = nullptr,
                                             std::size_t cut = 0) {
        HVWMemIO out;
        out.BeginWrite();
        EXPECT_EQ(from.Write(*out.GetStorage(), true), 0);
        // Kept in the fixture so that a test can look into the stored bytes afterwards; it holds
        // them as cut.
        written = out.buffer;
        // Drops bytes from the end; cut must not exceed the size, or the subtraction would wrap
        // around.
        if (cut) written.resize(written.size() - cut);
        auto to = std::make_unique<ESCalcResults>(&model);
        HVWMemIO in;
        in.BeginRead(written);
        const ErrCode err = to->Read(*in.GetStorage());
        // A caller that passes status judges the error itself; without it, any read error fails
        // the test.
        if (status)
            *status = err;
        else
            EXPECT_EQ(err, 0);
        return to;
    }

    // Declared before result so that it is destroyed after it, since the result is built with a
    // pointer to the model.
    ViewableModel model;
    std::unique_ptr<ESCalcResults> result;
    CalcSurfaceSet* set = nullptr;
    std::string written;
};

TEST_F(CalcSurfacesTest, NewSurfacesHaveTheirDefaults) {
    const ElectronDensitySurface& d = *set->ChargeDensity();
    EXPECT_EQ(d.GetContour(), 0.002);
    EXPECT_EQ(d.GetMappedOrbital(), -1);
    EXPECT_FALSE(d.HasData());
    // The default box runs from -5 to 5: the origin at -5 plus an extent of 10.
    EXPECT_EQ(d.GetGridOrigin().x, -5);
    EXPECT_EQ(d.GetGridExtent().z, 10);
    const MEPSurface& p = *set->Potential();
    EXPECT_EQ(p.GetContour(), 1.0);
    EXPECT_EQ(p.GetResolution(), 20);
    EXPECT_EQ(p.GetColor(false), RGBColorRef(255, 0, 0));
    EXPECT_EQ(p.GetContourMaximum(), 5.0);
    EXPECT_EQ(set->Orbitals()->GetColor(false), RGBColorRef(255, 0, 0));
    EXPECT_EQ(set->Orbitals()->GetContour(), 0.01);
    EXPECT_EQ(set->SpinDensity()->GetContour(), 0.002);
    EXPECT_FALSE(set->Potential()->HasSource()) << "a potential cube never has a data source";
    EXPECT_FALSE(set->Orbitals()->HasTwoColors()) << "no orbital selected";
}

TEST_F(CalcSurfacesTest, Psi4DensitiesShowAndIntegrateToTheirElectrons) {
    // The cube's steps are in angstrom while the density is per cubic bohr, so the sum needs the
    // number of cubic bohr in a cubic angstrom, about 6.75.
    const double bohr3 = std::pow(1 / kBohrToAngstrom, 3);
    for (const auto& [file, electrons] :
         {std::pair{"water_density.cube", 10.0}, std::pair{"benzene_density.cube", 42.0}}) {
        SCOPED_TRACE(file);
        // Each cube gets a new result, so nothing loaded or shown for the previous molecule can
        // carry over.
        result = std::make_unique<ESCalcResults>(&model);
        set = dynamic_cast<CalcSurfaceSet*>(&result->GetSurfaces());
        // The index -1 is passed for grids that belong to no single orbital.
        ASSERT_TRUE(set->LoadGrid(ESCalcResults::kChargeDensity, -1, Psi4Grid(file)));
        const DensityCube& c = set->ChargeDensity()->GetCube();
        double sum = 0;
        for (double v : c.values)
            sum += v;
        // The sum of the values times the cell volume approximates the integral; 1% allows 0.1
        // electron for water and 0.42 for benzene.
        EXPECT_NEAR(sum * c.step.x * c.step.y * c.step.z * bohr3, electrons, electrons * 0.01);

        ElectronDensitySurface& d = *set->ChargeDensity();
        ASSERT_TRUE(d.SetVisible(true));
        ASSERT_TRUE(d.HasData());
        ASSERT_EQ(d.CountMeshes(), 2u);
        EXPECT_GT(d.GetMesh(0)->triangleCount, 100);
        EXPECT_EQ(d.GetMesh(0)->color, ColorRGBAf::FromColorRef(d.GetColor(false)));
        EXPECT_EQ(d.GetMesh(1)->color, ColorRGBAf::FromColorRef(d.GetColor(true)));
        EXPECT_EQ(d.GetMesh(1)->triangleCount, 0) << "a density has no negative sheet";
        // A model edit rebuilds the surface: the loaded grid stays and the same sheet is cut again.
        const std::int32_t triangles = d.GetMesh(0)->triangleCount;
        result->InvalidateSurfaces(true);
        ASSERT_TRUE(d.IsShown());
        EXPECT_EQ(d.GetMesh(0)->triangleCount, triangles);
        EXPECT_TRUE(d.GetCube().HasValues());
    }
}

TEST_F(CalcSurfacesTest, PotentialIsCutInAtomicUnitsAndSpinIsOneSheet) {
    MEPSurface& p = *set->Potential();
    // With f = x each sheet is a flat plane at x = level, and interpolation between grid points is
    // exact, which is what allows the tolerance of 1e-9.
    ASSERT_TRUE(set->LoadGrid(ESCalcResults::kPotential, -1,
                              Field(8, 1.0, [](double x, double, double) { return x; })));
    ASSERT_TRUE(p.SetVisible(true));
    // The default contour of 1.0 is divided by this factor before cutting, so the planes lie at x
    // = 0.0367 and x = -0.0367, between the grid points at -0.25, 0 and 0.25.
    const double c = 1 / 27.21164613662;
    EXPECT_NEAR(c, 0.03674897, 1e-8);
    ExpectAllX(*p.GetMesh(0), c);
    ExpectAllX(*p.GetMesh(1), -c);
    // The field rises along x: the positive sheet's normals point to lower values, the negative sheet's
    // are flipped to face the other way.
    EXPECT_LT(p.GetMesh(0)->normals[0].x, 0);
    EXPECT_GT(p.GetMesh(1)->normals[0].x, 0);
    // The change takes effect without a further call: the meshes are cut again at once, and mesh 0
    // follows the sign of the contour to -c.
    p.SetContour(-1.0);
    ASSERT_TRUE(p.IsShown());
    ExpectAllX(*p.GetMesh(0), -c);
    ExpectAllX(*p.GetMesh(1), c);
    EXPECT_GT(p.GetMesh(0)->normals[0].x, 0) << "a negative contour flips both sheets once more";
    // Recomputing keeps the loaded potential, which nothing could fill again.
    result->InvalidateSurfaces(true);
    EXPECT_TRUE(p.IsShown());
    EXPECT_TRUE(p.GetCube().HasValues());

    SpinDensitySurface& s = *set->SpinDensity();
    // Unlike the potential, the spin density gains a source once a grid is loaded.
    EXPECT_FALSE(s.HasSource());
    ASSERT_TRUE(set->LoadGrid(ESCalcResults::kSpinDensity, -1, Psi4Grid("water_cation_spin.cube")));
    EXPECT_TRUE(s.HasSource());
    ASSERT_TRUE(s.SetVisible(true));
    EXPECT_EQ(s.CountMeshes(), 1u);
    EXPECT_GT(s.GetMesh(0)->triangleCount, 0);
}

TEST_F(CalcSurfacesTest, OrbitalsSwitchAtOnceAndTheSelectionIsUndone) {
    // Sets the length of the list; entries and grids are then filled in by index, and an index
    // past the end is refused.
    set->ResetOrbitals(2);
    set->SetOrbitalEntry(0, "HOMO", 1, -10.65);
    set->SetOrbitalEntry(1, "LUMO", 2, 16.48);
    ASSERT_TRUE(set->LoadGrid(ESCalcResults::kOrbital, 0, Psi4Grid("water_homo.cube")));
    ASSERT_TRUE(set->LoadGrid(ESCalcResults::kOrbital, 1, Psi4Grid("water_lumo.cube")));
    EXPECT_FALSE(set->LoadGrid(ESCalcResults::kOrbital, 2, Psi4Grid("water_lumo.cube")))
        << "no third orbital";
    OrbitalSurface& o = *set->Orbitals();
    EXPECT_FALSE(o.SetOrbital(2, true));
    // Chosen outside any undo command, so this is the state that the Undo further down must come
    // back to.
    ASSERT_TRUE(o.SetOrbital(0, false));
    ASSERT_TRUE(o.SetVisible(true));
    ASSERT_TRUE(o.HasData());
    const std::int32_t homo = o.GetMesh(0)->triangleCount;
    EXPECT_GT(homo, 0);
    EXPECT_GT(o.GetMesh(1)->triangleCount, 0) << "an orbital has a negative lobe";

    // Without a wave function the new orbital's loaded cube is cut at once; the selection is undone.
    ASSERT_TRUE(model.GetUndoSystem().BeginCommand("Change Orbital"));
    // Has to happen between BeginCommand and EndCommand for Undo(1) to take it back as one step.
    ASSERT_TRUE(o.SetOrbital(1, true));
    model.GetUndoSystem().EndCommand(false);
    ASSERT_TRUE(o.IsShown());
    // The two cubes give different triangle counts, so the count tells which orbital the mesh was
    // cut from.
    EXPECT_NE(o.GetMesh(0)->triangleCount, homo);
    EXPECT_TRUE(o.GetOrbital(0)->HasValues()) << "the other orbitals keep their grids";
    model.GetUndoSystem().Undo(1);
    EXPECT_EQ(o.GetSelectedIndex(), 0);
    EXPECT_EQ(o.GetMesh(0)->triangleCount, homo);

    // A snapshot of the whole surface carries the list with its grids.
    std::unique_ptr<ActionMeta> snapshot = o.MakeSnapshot();
    // Empties the list first, so that the orbitals found after Execute can only have come from the
    // snapshot.
    o.InvalidateAll();
    EXPECT_EQ(o.GetOrbitalCount(), 0);
    snapshot->Execute();
    ASSERT_EQ(o.GetOrbitalCount(), 2);
    EXPECT_TRUE(o.GetOrbital(1)->HasValues());
    EXPECT_EQ(o.GetOrbital(1)->label, "LUMO");
}

TEST_F(CalcSurfacesTest, TheDensityMapsTheSelectedOrbital) {
    set->ResetOrbitals(5);
    // The selection is made before the density is computed, because Compute picks up the selected
    // orbital as the one to map.
    set->SelectOrbital(3, false);
    ElectronDensitySurface& d = *set->ChargeDensity();
    ASSERT_TRUE(set->LoadGrid(ESCalcResults::kChargeDensity, -1, Psi4Grid("water_density.cube")));
    d.SetColorMapping(IVeranthSurface::kOrbital, false);
    // Succeeds although the mapping cube has no values: the density sheet does not depend on them.
    ASSERT_TRUE(d.Compute());
    EXPECT_EQ(d.GetMappedOrbital(), 3);
    ASSERT_NE(d.GetMappingCube(), nullptr);
    EXPECT_FALSE(d.GetMappingCube()->HasValues()) << "calculation cubes are never filled";
    // Built without an owner, this surface has no set to ask for a selection, so Compute falls
    // back to orbital 0. It is given a copy of the density so that there is something to cut.
    ElectronDensitySurface alone(nullptr);
    alone.GetCube() = set->ChargeDensity()->GetCube();
    alone.SetColorMapping(IVeranthSurface::kOrbital, false);
    ASSERT_TRUE(alone.Compute());
    EXPECT_EQ(alone.GetMappedOrbital(), 0) << "no orbital selected anywhere";
}

TEST_F(CalcSurfacesTest, SurfacesReadBackFromTheRecordStore) {
    set->ResetOrbitals(3);
    set->SetOrbitalEntry(0, "HOMO-1", 0, -12.5);
    set->SetOrbitalEntry(1, "HOMO", 1, -10.65);
    set->SetOrbitalEntry(2, std::string(300, 'L'), 2, 16.48);
    ASSERT_TRUE(
        set->LoadGrid(ESCalcResults::kOrbital, 1, Field(2, 1.0, [](double x, double, double) { return x; })));
    // 2 x 3 x 4 points stored x slowest, z fastest.
    SurfaceGridValues density;
    // With the extent equal to the counts, each axis has a step of 1.
    density.points[0] = 2, density.points[1] = 3, density.points[2] = 4;
    density.extent = Point3D(2, 3, 4);
    // Each value is its own index in memory, i + 2 * j + 6 * k, so a value read back tells which
    // point it belongs to.
    for (int n = 0; n < 24; ++n)
        density.values.push_back(n);
    ASSERT_TRUE(set->LoadGrid(ESCalcResults::kChargeDensity, -1, density));
    set->SelectOrbital(1, false);
    // Starts from the current settings and changes only what the test needs. The surface has to be
    // marked visible because hidden ones are not written; the contour of 0.05 differs from the
    // default 0.01, so reading it back proves that it was stored.
    set->Orbitals()->StoreSettings([&] {
        SurfaceSettings s;
        set->Orbitals()->GetSettings(s);
        s.visible = true;
        s.contour = 0.05;
        return s;
    }());
    set->ChargeDensity()->StoreSettings([&] {
        SurfaceSettings s;
        set->ChargeDensity()->GetSettings(s);
        s.visible = true;
        return s;
    }());

    std::unique_ptr<ESCalcResults> back = RoundTrip(*result);
    // The unchecked cast relies on SetUp having shown that the installed services make a
    // CalcSurfaceSet.
    auto& b = static_cast<CalcSurfaceSet&>(back->GetSurfaces());
    ASSERT_EQ(b.CountOrbitals(), 3);
    EXPECT_EQ(b.GetSelectedOrbital(), 1);
    std::string label;
    std::int32_t type = 0;
    double energy = 0;
    ASSERT_TRUE(b.GetOrbitalEntry(0, label, type, energy));
    EXPECT_EQ(label, "HOMO-1");
    EXPECT_EQ(energy, -12.5);
    ASSERT_TRUE(b.GetOrbitalEntry(2, label, type, energy));
    EXPECT_EQ(label, std::string(255, 'L')) << "a label is stored cut to what its length byte can say";
    EXPECT_EQ(type, 2);
    EXPECT_EQ(b.Orbitals()->GetContour(), 0.05);
    EXPECT_TRUE(b.Orbitals()->GetOrbital(1)->HasValues());
    // Only orbital 1 was given a grid; the others come back with their entries but without values.
    EXPECT_FALSE(b.Orbitals()->GetOrbital(0)->HasValues());
    EXPECT_TRUE(b.Orbitals()->IsVisible());
    SurfaceGridValues grid;
    ASSERT_TRUE(b.GetGrid(ESCalcResults::kChargeDensity, -1, grid));
    EXPECT_EQ(grid.values, density.values);
    EXPECT_EQ(grid.points[2], 4);
    // In the chunk the values run with z fastest: (0,0,0) (0,0,1) ... is 0, 6, 12, 18, 2, ...
    Compound compound;
    // Reads the stored bytes by hand: a 4-byte length, then the compound of that length, then the
    // chunk looked up by its tag.
    HVWMemIO in;
    in.BeginRead(written);
    std::int32_t length = 0;
    ASSERT_EQ(ReadLong(length, *in.GetStorage()), 0);
    ASSERT_EQ(compound.ReadFromStream(*in.GetStorage(), static_cast<std::uint32_t>(length)), 0);
    HVWMemIO chunk;
    ASSERT_EQ(compound.GetChunkIO(MakeFourCC("p+-s"), chunk), 0);
    std::int32_t version = 0;
    ASSERT_EQ(ReadLong(version, *chunk.GetStorage()), 0);
    EXPECT_EQ(version, 1);
    std::string skipped;
    // Steps over the 30 bytes between the version and the values: six 4-byte fields and the three
    // 2-byte point counts.
    ASSERT_EQ(ReadBytes(*chunk.GetStorage(), skipped, 6 * 4 + 3 * 2), 0);
    // Five values are enough to show the order: four along z at x = y = 0, then the first one of
    // the next y, which is index 2 in memory.
    std::vector<double> order(5);
    for (double& v : order)
        ASSERT_EQ(ReadFloatAsDouble(v, *chunk.GetStorage()), 0);
    EXPECT_EQ(order, (std::vector<double>{0, 6, 12, 18, 2}));

    // Hidden surfaces are written without their chunks.
    set->Orbitals()->SetVisible(false);
    set->ChargeDensity()->SetVisible(false);
    std::unique_ptr<ESCalcResults> hidden = RoundTrip(*result);
    // The read itself succeeds, as RoundTrip checks; the missing chunks just leave the new result
    // without a grid or orbitals.
    EXPECT_FALSE(hidden->GetSurfaces().GetGrid(ESCalcResults::kChargeDensity, -1, grid));
    EXPECT_EQ(hidden->GetSurfaces().CountOrbitals(), 0);
}

TEST_F(CalcSurfacesTest, DamagedSurfaceChunksAreRefused) {
    set->ResetOrbitals(2);
    ASSERT_TRUE(
        set->LoadGrid(ESCalcResults::kOrbital, 0, Field(4, 1.0, [](double x, double, double) { return x; })));
    set->SelectOrbital(0, false);
    // The orbital surface has to be visible, or its chunks would not be written and the cuts would
    // not reach them.
    ASSERT_TRUE(set->Orbitals()->SetVisible(true));
    // Every cut of the written result fails or reads; nothing half-built is shown.
    HVWMemIO out;
    out.BeginWrite();
    ASSERT_EQ(result->Write(*out.GetStorage(), true), 0);
    const std::string whole = out.buffer;
    // Tries every seventh length to keep the loop short; cut stays below the size, so at least one
    // byte is left to read.
    for (std::size_t cut = 1; cut < whole.size(); cut += 7) {
        ErrCode err = 0;
        std::unique_ptr<ESCalcResults> back = RoundTrip(*result, &err, cut);
        EXPECT_NE(err, 0) << cut;
        const OrbitalSurface* o = back->GetOrbitalSurface();
        // The order matters: the selected orbital is looked at only when the surface is shown.
        EXPECT_TRUE(!o->IsShown() || o->GetSelectedOrbital()->HasValues()) << cut;
    }
    // Bad versions, a selection of 0, an orbital that is not in the list and a hostile count.
    auto withChunk = [&](const char(&tag)[5], const std::string& bytes) {
        // Hands a single chunk straight to ReadChunks of a new result, so no case can be affected
        // by the one before it.
        Compound c;
        c.SetChunkData(MakeFourCC(tag), bytes);
        ESCalcResults target(&model);
        return target.GetSurfaces().ReadChunks(c);
    };
    auto le = [](std::initializer_list<int> shorts, int version) {
        // Takes the bytes as they lie in memory, which gives the low half of each int only on a
        // little-endian machine: le({-4}, 1) is 01 00 00 00 FC FF.
        std::string s(reinterpret_cast<const char*>(&version), 4);
        for (int v : shorts)
            s.append(reinterpret_cast<const char*>(&v), 2);
        return s;
    };
    EXPECT_EQ(withChunk("PMOd", le({2, 0}, 0)), ErrBadVersion());
    EXPECT_EQ(withChunk("PMOd", le({2, 1}, 1)), ErrBadVersion());
    EXPECT_EQ(withChunk("P+-d", le({}, 3)), ErrBadVersion());
    // The new result starts with no orbitals, so there is no entry 5 to attach the data to.
    EXPECT_EQ(withChunk("pMOs", le({1, 5}, 1) + std::string(30, '\0')), 1) << "orbital 5 is not in the list";
    EXPECT_NE(withChunk("pMOs", le({-4}, 1)), 0);
    // A grid block claiming 32767^3 points in a few bytes is skipped without allocating for it.
    std::string huge = le({}, 1) + std::string(24, '\0') + le({32767, 32767, 32767}, 0).substr(4);
    EXPECT_EQ(withChunk("p+-s", huge), 0);
    // withChunk discards its result, so the chunk is read once more into one that can be asked for
    // the grid.
    ESCalcResults target(&model);
    Compound c;
    c.SetChunkData(MakeFourCC("p+-s"), huge);
    ASSERT_EQ(target.GetSurfaces().ReadChunks(c), 0);
    SurfaceGridValues grid;
    EXPECT_FALSE(target.GetSurfaces().GetGrid(ESCalcResults::kChargeDensity, -1, grid));
}

TEST_F(CalcSurfacesTest, GridsThatDoNotMatchTheirCountsAreRefused) {
    SurfaceGridValues g = Field(3, 1.0, [](double, double, double) { return 1.0; });
    // Leaves 26 values for 3 x 3 x 3 = 27 points.
    g.values.pop_back();
    EXPECT_FALSE(set->LoadGrid(ESCalcResults::kPotential, -1, g));
    // The product of the counts is now -27, which no number of values can match.
    g.points[0] = -3;
    EXPECT_FALSE(set->LoadGrid(ESCalcResults::kPotential, -1, g));
    SurfaceGridValues big;
    // The product is 2^60. In 32-bit arithmetic it would wrap to 0 and so agree with the empty
    // value list.
    big.points[0] = big.points[1] = big.points[2] = 1 << 20;
    EXPECT_FALSE(set->LoadGrid(ESCalcResults::kPotential, -1, big));
    // None of the refused grids may leave anything behind in the surface.
    EXPECT_FALSE(set->Potential()->GetCube().HasValues());
    // The grid itself is well formed here, so the refusal can only be due to the surface kind 7.
    EXPECT_FALSE(set->LoadGrid(7, -1, Field(2, 1.0, [](double, double, double) { return 1.0; })));
}

} // namespace
