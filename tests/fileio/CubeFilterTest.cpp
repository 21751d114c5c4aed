// The Gaussian cube and formatted-checkpoint filters from the filter list: the atoms, the kind the header's
// words give, the grid handed to the result's surfaces (value order, the bohr factor, the density's
// integral against the electron count), the result made current, and damaged files leaving the model as it
// was.
#include <gtest/gtest.h>

#include <fstream>

#include "fileio/filters/CubeFilter.h"
#include "grids/CubeFileReader.h"
#include "grids/DensityCube.h"
#include "model/records/ESCalcResults.h"
#include "model/records/ESCalcResultsList.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

// What the surfaces module would be handed: the kind, the cubes and the orbital list.
struct CubeSurfaces : ESCalcSurfaces {
    // Sizes the label list, so it must come before SetOrbitalEntry, whose at() throws for an index
    // outside the announced count.
    void ResetOrbitals(std::int32_t count) override { labels.assign(static_cast<std::size_t>(count), ""); }
    void SetOrbitalEntry(std::int32_t i, const std::string& label, std::int32_t, double) override {
        labels.at(static_cast<std::size_t>(i)) = label;
    }
    // Only records the index, so that a test can tell a selected orbital 0 from no selection at
    // all, which stays -1.
    bool SelectOrbital(std::int32_t index, bool) override {
        selected = index;
        return true;
    }
    // Orbitals must arrive in order: index 2 is taken only when two cubes are already held, and a
    // gap or a repeat above 0 is refused. The kind is recorded before this check, so it is set
    // even when the grid is refused.
    bool LoadGrid(std::int32_t k, std::int32_t orbital, const SurfaceGridValues& grid) override {
        kind = k;
        if (orbital > 0 && static_cast<std::size_t>(orbital) != cubes.size()) return false;
        DensityCube c;
        if (!c.SetGeometry(grid.origin, grid.extent, grid.points[0], grid.points[1], grid.points[2]))
            return false;
        // The values are copied in the order given, without rearranging, so the tests see the
        // order the filter produced.
        c.values = grid.values;
        cubes.push_back(c);
        return true;
    }
    std::int32_t kind = -1, selected = -1;
    std::vector<DensityCube> cubes;
    std::vector<std::string> labels;
};

class CubeFilterTest : public recordtest::RecordFilterTest {
protected:
    // The factory is shared by the whole process, so it is installed for each test and taken out
    // in TearDown. Every calculation result then gets a recording CubeSurfaces, which is what the
    // cast in Surfaces relies on.
    void SetUp() override {
        RecordFilterTest::SetUp();
        SetESCalcSurfacesFactory([](ESCalcResults&) -> std::unique_ptr<ESCalcSurfaces> {
            return std::make_unique<CubeSurfaces>();
        });
        cube = &Filter("CubeFilter");
        fchk = &Filter("FChkFilter");
    }
    // Undoes SetUp in reverse order: the factory goes first, then the base fixture's own state.
    void TearDown() override {
        SetESCalcSurfacesFactory(nullptr);
        RecordFilterTest::TearDown();
    }
    // Opens the text as the control opens a file of that name; null when the open fails.
    HVWDocument* OpenAsFile(HVWFilter& filter, const std::string& text, const std::string& name) {
        const std::string path = dir_ + "/" + name;
        // Binary mode keeps the line ends as given. The stream is a temporary that closes at the
        // end of this statement, so the whole text is on disk before the file is opened.
        std::ofstream(path, std::ios::binary) << text;
        auto* document = new HVWDocument();
        // The document is listed before the open is tried, so one whose open failed can still be
        // examined through documents_.back().
        documents_.push_back(document);
        HVWFileInfo file;
        EXPECT_EQ(file.SetPath(kFileTypeText, compat::text::FromUtf8(path)), 0);
        EXPECT_EQ(file.Open(false), 0);
        // The code is kept in a member because the file has to be closed before returning, whether
        // the open worked or not.
        last = filter.OpenFile(*document, file);
        file.Close(false);
        return last == 0 ? document : nullptr;
    }
    // Needs a document that opened with a result: GetCurrent is dereferenced without a check.
    static CubeSurfaces& Surfaces(HVWDocument* document) {
        return static_cast<CubeSurfaces&>(
            Model(document).GetCalculationResults().GetCurrent()->GetSurfaces());
    }
    HVWFilter* cube = nullptr;
    HVWFilter* fchk = nullptr;
    ErrCode last = 0;
};

std::string CubeSample() {
    return fileiotest::ReadFile(fileiotest::DataPath("fileio/records/water.cube"));
}

TEST_F(CubeFilterTest, AtomsOfACube) {
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*cube, CubeSample(), r), 0) << Error();
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"O", "H", "H"}));
    // The file's nuclear charge, 8 for the oxygen, is not taken over as the atom's charge, which
    // reads as 0.
    EXPECT_EQ(r.charges, (std::vector<double>{0, 0, 0}));
    // Cube coordinates are in bohr and the record's in angstrom: 0.222591 times 0.52917715 is
    // about 0.11779.
    EXPECT_NEAR(r.positions[0].z, 0.222591 * 0.52917715, 1e-12);
    EXPECT_TRUE(r.bondByProximity);
    // Atomic number 8 with nuclear charge 8.0 at z = 0.22 bohr: z = 0.116419 angstrom.
    std::string one = " a\n b\n    1 0 0 0\n    2 1 0 0\n    2 0 1 0\n    2 0 0 1\n    8 8.0 0.0 0.0 0.22\n";
    ModelFileRecord o;
    ASSERT_EQ(ReadText(*cube, one, o), 0) << Error();
    EXPECT_NEAR(o.positions[0].z, 0.116419, 5e-7);
    // A failed atom line is the read's error.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {" a\n b\n    2 0 0 0\n    2 1 0 0\n    2 0 1 0\n    2 0 0 1\n    8 8.0 0.0 0.0 0.22\n",
         "the text of atom 2 cannot be read"},
        {" a\n b\n    1 0 0 0\n    2 1 0 0\n    2 0 1 0\n    2 0 0 1\n    8 8.0 0.0 zero 0.22\n",
         "the y coordinate of atom 1"},
        {" a\n b\n    1 0 0 0\n    2 1 0 0\n    2 0 1 0\n    2 0 0 1\n    O 8.0 0.0 0.0 0.22\n",
         "the atom type text number of atom 1 cannot be read"},
        {" a\n b\n    1000000000 0 0 0\n    2 1 0 0\n    2 0 1 0\n    2 0 0 1\n",
         "because of insufficient memory"},
    };
    // The first text promises two atoms and holds one, the next two have a word where a number
    // belongs, and the last promises a billion atoms, which must end as an error and not as a huge
    // allocation.
    for (const auto& c : cases) {
        ModelFileRecord r2;
        EXPECT_EQ(ReadText(*cube, c.text, r2), kErrStored) << c.text;
        EXPECT_NE(Error().find(c.error), std::string::npos) << c.text << ": " << Error();
    }
    // The callback is empty: the atoms read from a shortened text are not compared with anything.
    recordtest::EveryCutReadsOrFails(*cube, CubeSample(), [](const ModelFileRecord&, std::size_t) {});
}

// The first kind word in the two title lines decides, in capitals or not: potential before spin
// gives a potential, and alpha before total a spin density. "ALPHAS" shows that a longer word
// counts too, while "density" and "scf" name no kind by themselves.
TEST_F(CubeFilterTest, KindsFromTheHeaderWords) {
    // The positive atom count keeps these headers from being taken for orbital cubes, so the words
    // alone decide.
    const std::string grid = "    3 0 0 0\n";
    const struct {
        std::string header;
        CubeFilter::Kind kind;
    } cases[] = {
        {" POTENTIAL\n SPIN\n", CubeFilter::kPotential},
        {" SPIN\n POTENTIAL\n", CubeFilter::kSpinDensity},
        {" Total density\n total\n", CubeFilter::kTotalDensity},
        {" Electron density from Total SCF Density\n\n", CubeFilter::kTotalDensity},
        {" Electrostatic potential\n Spin\n", CubeFilter::kPotential},
        {" alpha density\n total\n", CubeFilter::kSpinDensity},
        {" density\n scf\n", CubeFilter::kNoKind},
        {" SCF TOTAL Density\n\n", CubeFilter::kTotalDensity},
        {" ALPHAS\n TOTAL\n", CubeFilter::kSpinDensity},
    };
    for (const auto& c : cases) {
        std::int32_t orbitals = 0;
        EXPECT_EQ(CubeKindOfText(c.header + grid, orbitals), c.kind) << c.header;
    }
    std::int32_t orbitals = 0;
    // A negative atom count, here -1 for one atom, announces a line after the atoms with the
    // number of orbitals, 10, and then their own numbers. It outweighs the word TOTAL in the
    // title.
    EXPECT_EQ(
        CubeKindOfText(
            " TOTAL\n x\n   -1 0 0 0\n 2 1 0 0\n 1 0 1 0\n 1 0 0 1\n 1 1 0 0 0\n 10 1 2 3 4 5 6 7 8 9 10\n",
            orbitals),
        CubeFilter::kOrbitals);
    EXPECT_EQ(orbitals, 10);
}

TEST_F(CubeFilterTest, TheGridBecomesTheCurrentResultsSurface) {
    HVWDocument* document = OpenAsFile(*cube, CubeSample(), "water.cub");
    ASSERT_TRUE(document) << Error();
    EXPECT_EQ(Model(document).GetNumAtoms(), 3);
    ASSERT_EQ(Model(document).GetCalculationResults().Count(), 1u);
    CubeSurfaces& s = Surfaces(document);
    EXPECT_EQ(s.kind, ESCalcResults::kChargeDensity);
    ASSERT_EQ(s.cubes.size(), 1u);
    const DensityCube& c = s.cubes[0];
    EXPECT_EQ(c.countX, 3);
    // The sample's origin lies at -1 bohr and its step is 1 bohr, so both show the bare conversion
    // factor.
    EXPECT_NEAR(c.origin.x, -0.52917715, 1e-12);
    EXPECT_NEAR(c.step.y, 0.52917715, 1e-12);
    // The file's values run with k fastest; point (i, j, k) stands at i + N1 j + N1 N2 k.
    EXPECT_NEAR(c.values[static_cast<std::size_t>(2 + 3 * 1 + 9 * 0)], 0.01 * (2 * 9 + 1 * 3 + 0), 1e-12);
    // Point (0, 0, 2) is the third number in the file, 0.02, and belongs at index 18. Were the
    // file's order kept, index 18 would hold point (2, 0, 0) with 0.18.
    EXPECT_NEAR(c.values[static_cast<std::size_t>(0 + 3 * 0 + 9 * 2)], 0.01 * 2, 1e-12);

    // An orbital cube of ten orbitals: ten cubes, named "Orbital 1" to "Orbital 10", orbital 0 selected.
    std::string orbitals = " TOTAL\n x\n   -1 0 0 0\n    1 1 0 0\n    1 0 1 0\n    1 0 0 1\n    1 1.0 0 0 "
                           "0\n 10 1 2 3 4 5 6 7 8 9 10\n";
    // The grid has a single point, so the ten values that follow are one for each orbital, from
    // 0.0 to 0.9.
    for (int k = 0; k < 10; ++k)
        orbitals += " " + std::to_string(0.1 * k);
    HVWDocument* orbital = OpenAsFile(*cube, orbitals + "\n", "orbitals.cub");
    ASSERT_TRUE(orbital) << Error();
    CubeSurfaces& o = Surfaces(orbital);
    EXPECT_EQ(o.kind, ESCalcResults::kOrbital);
    ASSERT_EQ(o.cubes.size(), 10u);
    // The last orbital's only value is 0.1 * 9. CubeSurfaces refuses orbitals out of order, so
    // reaching ten cubes also shows that they came from 0 to 9.
    EXPECT_NEAR(o.cubes[9].values[0], 0.9, 1e-12);
    EXPECT_EQ(o.labels.front(), "Orbital 1");
    EXPECT_EQ(o.labels.back(), "Orbital 10");
    EXPECT_EQ(o.selected, 0);
}

TEST_F(CubeFilterTest, APsi4DensityIntegratesToItsElectrons) {
    // Psi4's water density (tests/data/calc, made by its script) names its property in its own words; with
    // the total-density word its grid opens as the density, and the values over the cells add up to the
    // ten electrons.
    std::string text = fileiotest::ReadFile(fileiotest::DataPath("calc/water_density.cube"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(OpenAsFile(*cube, text, "psi4.cub"), nullptr) << "no kind word: the file is not shown";
    EXPECT_NE(Error().find("does not say what its values are"), std::string::npos) << Error();
    // Replacing no characters just after the first line feed inserts the word at the start of the
    // second title line and leaves the rest as it was.
    text.replace(text.find('\n') + 1, 0, "TOTAL ");
    HVWDocument* document = OpenAsFile(*cube, text, "psi4.cub");
    ASSERT_TRUE(document) << Error();
    const DensityCube& c = Surfaces(document).cubes.at(0);
    double sum = 0;
    for (double v : c.values)
        sum += v;
    // The steps are in angstrom but the density is per cubic bohr, so the cell volume is
    // multiplied by the cubic bohrs in a cubic angstrom, about 6.75.
    const double bohr3 = std::pow(1 / 0.52917715, 3);
    // A sum over cells only approximates the integral, hence a tolerance of one percent of the ten
    // electrons.
    EXPECT_NEAR(sum * c.step.x * c.step.y * c.step.z * bohr3, 10.0, 0.1);
}

TEST_F(CubeFilterTest, DamagedCubesLeaveTheModelAsItWas) {
    std::string skewed = CubeSample();
    // Gives the first axis a y component of 0.1 beside its x step of 1. The new text is as long as
    // the old one, 29 characters, so the columns stay in place.
    skewed.replace(skewed.find("    3    1.000000    0.000000"), 29, "    3    1.000000    0.100000");
    // The cut falls in the grid values, after atoms that read well.
    std::string truncated = CubeSample().substr(0, CubeSample().size() - 30);
    std::string infinite = CubeSample();
    // The number is well formed but exceeds the range of a double, so it must be refused and not
    // taken as infinity.
    infinite.replace(infinite.find("    8.000000"), 12, "    8.0E999");
    std::string noKind = CubeSample();
    noKind.replace(noKind.find("TOTAL"), 5, "Whole");
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {skewed, "the grid's axes are not along x, y and z"},
        {truncated, "the grid values end"},
        {noKind, "does not say what its values are"},
        {infinite, "the charge of atom 1 cannot be read because it is not a number"},
        {" TOTAL\n x\n   -1 0 0 0\n    1 1 0 0\n    1 0 1 0\n    1 0 0 1\n    1 1.0 0 0 0\n 0\n",
         "fewer than one orbital"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenAsFile(*cube, c.text, "bad.cub"), nullptr) << c.text;
        EXPECT_NE(Error().find(c.error), std::string::npos) << c.error << ": " << Error();
        // An open may fail after the atoms were already understood, as with the shortened grid.
        // Either no model exists or it holds neither atoms nor results, so no half-read file
        // remains.
        const ViewableModel* model = documents_.back()->GetModelHolder().model;
        EXPECT_TRUE(!model || (model->GetNumAtoms() == 0 && model->GetCalculationResults().Count() == 0))
            << c.error;
    }
    // Without the surfaces module the grid cannot be shown: the open says so.
    SetESCalcSurfacesFactory(nullptr);
    EXPECT_EQ(OpenAsFile(*cube, CubeSample(), "water.cub"), nullptr);
    EXPECT_NE(Error().find("no calculation surfaces are installed"), std::string::npos) << Error();
}

TEST_F(CubeFilterTest, CheckpointAtomsAndResult) {
    ModelFileRecord r;
    const std::string water = fileiotest::ReadFile(fileiotest::DataPath("calc/water.fchk"));
    ASSERT_EQ(ReadText(*fchk, water, r), 0) << Error();
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"O", "H", "H"}));
    EXPECT_EQ(r.charges, (std::vector<double>{0, 0, 0}));
    // Checkpoint coordinates are in bohr as well: 1.42759927 becomes about 0.75545 angstrom.
    EXPECT_NEAR(r.positions[1].y, 1.42759927 * 0.52917715, 1e-9);
    HVWDocument* document = OpenAsFile(*fchk, water, "water.fchk");
    ASSERT_TRUE(document) << Error();
    ESCalcResults* result = Model(document).GetCalculationResults().GetCurrent();
    ASSERT_NE(result, nullptr);
    // The name joins the method and the basis set with a slash.
    EXPECT_EQ(result->name, "RHF/STO-3G");
    EXPECT_TRUE(result->HasCalculationData());

    // "Number of Atoms" sets the count, which an array of another length contradicts; coordinates wrap over
    // lines of five values.
    const std::string head = "title\nSP        RHF                            STO-3G\n";
    const std::string count = "Number of Atoms                            I                3\n";
    ModelFileRecord mismatch;
    EXPECT_EQ(
        ReadText(*fchk,
                 head + count + "Atomic numbers                             I   N=           4\n 8 1 1 1\n",
                 mismatch),
        kErrStored);
    EXPECT_NE(Error().find("the number of atoms cannot be read"), std::string::npos) << Error();
    ModelFileRecord wrapped;
    // There is no atom count and no list of elements here: six coordinates are enough for two
    // atoms. The second atom's z is the sixth value, alone on the next line.
    ASSERT_EQ(
        ReadText(*fchk,
                 head + "Current cartesian coordinates              R   N=           6\n 1 2 3 4 5\n 6\n",
                 wrapped),
        0)
        << Error();
    EXPECT_NEAR(wrapped.positions[1].z, 6 * 0.52917715, 1e-12);
    ModelFileRecord bad;
    EXPECT_EQ(
        ReadText(*fchk, head + "Atomic numbers                             I   N=           2\n 8 x\n", bad),
        kErrStored);
    EXPECT_NE(Error().find("the atom type text number of atom 2 cannot be read"), std::string::npos)
        << Error();
    ModelFileRecord huge;
    // The stated length is refused with an error, although only one number follows.
    EXPECT_EQ(
        ReadText(*fchk, head + "Atomic numbers                             I   N=  1000000000\n 8\n", huge),
        kErrStored);
    EXPECT_NE(Error().find("insufficient memory"), std::string::npos) << Error();
    recordtest::EveryCutReadsOrFails(*fchk, water.substr(0, 1200),
                                     [](const ModelFileRecord&, std::size_t) {});
}

TEST_F(CubeFilterTest, OpenBabelReadsTheSameAtoms) {
    // Open Babel's reading of the Psi4 cube and checkpoint: the same elements and positions.
    for (const auto& [format, file] :
         {std::pair{"cube", "calc/water_potential.cube"}, std::pair{"fchk", "calc/benzene.fchk"}}) {
        const std::string text = fileiotest::ReadFile(fileiotest::DataPath(file));
        std::string theirs;
        // Skipping leaves the whole test, so the second file is not tried either.
        if (!recordtest::Babel(format, "sdf", text, theirs)) GTEST_SKIP() << "no Open Babel";
        const recordtest::Molecule reference = recordtest::ParseMolfile(theirs);
        ModelFileRecord r;
        // The format is a character pointer, and comparing it directly would compare addresses;
        // the std::string makes it a comparison of texts.
        ASSERT_EQ(ReadText(std::string(format) == "cube" ? *cube : *fchk, text, r), 0) << Error();
        // An empty text means that the atoms agree. Molfile coordinates carry four decimals, so a
        // much finer tolerance than 1e-3 would fail on rounding alone.
        EXPECT_EQ(recordtest::CompareAtoms(reference, r.symbols, r.positions, 1e-3), "") << file;
    }
}

} // namespace
