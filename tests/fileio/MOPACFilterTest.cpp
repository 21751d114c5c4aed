// The MOPAC input filter from the filter list: keyword and header lines, labels, z-matrix and Cartesian
// geometries with their flags, frames, the written z-matrix, damaged text, and Open Babel's MOPAC inputs and
// ours read across.
#include <gtest/gtest.h>

#include "compat/ui/Dialog.h"
#include "fileio/filters/MOPACFilter.h"
#include "model/containers/PartModel.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

class MOPACFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        mopac = &FilterAs<MOPACFilter>("MOPACFilter");
    }
    ErrCode Read(const std::string& text, ModelFileRecord& r) { return ReadText(*mopac, text, r); }
    MOPACFilter* mopac = nullptr;
};

const char* const kMopacZMatrix = "AM1 PRECISE &\nXYZ\nethyl fragment\n"
                                  "C\nC 1.54 1\nC 1.54 1 109.5 1\nH 1.09 1 109.5 1 120.0 1 3 2 1\n";

TEST_F(MOPACFilterTest, KeywordsHeaderAndAZMatrix) {
    ModelFileRecord r;
    ASSERT_EQ(Read(kMopacZMatrix, r), 0) << Error();
    ASSERT_EQ(r.atomCount, 4);
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"C", "C", "C", "H"}));
    ASSERT_EQ(r.zMatrix.size(), 4u);
    EXPECT_TRUE(r.positions.empty());
    EXPECT_EQ(r.zMatrix[1].distanceAtom, 0);
    EXPECT_DOUBLE_EQ(r.zMatrix[1].distance, 1.54);
    EXPECT_EQ(r.zMatrix[2].distanceAtom, 1);
    EXPECT_EQ(r.zMatrix[2].angleAtom, 0);
    EXPECT_EQ(r.zMatrix[3].distanceAtom, 2);
    EXPECT_EQ(r.zMatrix[3].angleAtom, 1);
    EXPECT_EQ(r.zMatrix[3].thirdAtom, 0);
    EXPECT_DOUBLE_EQ(r.zMatrix[3].third, 120.0);
    // "+" asks for one more keyword line, "&" for one in place of a header line.
    ASSERT_EQ(Read("AM1 +\nPRECISE &\nXYZ\ntitle\nC\nC 1.5 1\n", r = ModelFileRecord()), 0) << Error();
    EXPECT_EQ(r.atomCount, 2);
    ASSERT_EQ(Read("AM1\ntitle\ncomment\nC\n", r = ModelFileRecord()), 0) << Error();
    EXPECT_EQ(r.atomCount, 1);
    EXPECT_EQ(Read("AM1\ntitle\n", r = ModelFileRecord()), ErrEndOfData());
    ASSERT_EQ(Read("AM1\ntitle\ncomment\n", r = ModelFileRecord()), 0) << "no geometry: no atoms";
    EXPECT_EQ(r.atomCount, 0);
}

TEST_F(MOPACFilterTest, LabelsAndGeometryKinds) {
    ModelFileRecord r;
    ASSERT_EQ(Read("\nt\n\n6\n99 1.5 1\nXX 1.5 1 90 1\nC (12) 1.5 1 90 1 180 1 3 2 1\nCl 1.5 1 90 1 0 1 4 3 "
                   "2\nTv 1 0 0\nO 1 1\n",
                   r),
              0)
        << Error();
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"C", "Du", "Du", "C", "Cl"})) << "Tv ends the geometry";
    // Six values each and no references on the fourth atom: Cartesian coordinates.
    const std::string cartesian =
        "\nt\n\nC 0.0 1 0.0 1 0.0 1\nO 1.2 1 0.0 1 0.0 1\nH -0.5 1 0.9 1 0.0 1\nH -0.5 1 -0.9 1 0.0 1\n";
    ASSERT_EQ(Read(cartesian, r = ModelFileRecord()), 0) << Error();
    EXPECT_TRUE(r.zMatrix.empty());
    ASSERT_EQ(r.positions.size(), 4u);
    EXPECT_DOUBLE_EQ(r.positions[3].y, -0.9);
    // References must name earlier atoms.
    EXPECT_EQ(Read("\nt\n\nC\nC 1.5 1\nC 1.5 1 90 1\nC 1.5 1 90 1 0 1 4 2 1\n", r = ModelFileRecord()),
              kErrStored);
    EXPECT_NE(Error().find("the bond defining atom of atom 4 cannot be read because that atom has not been "
                           "positioned (Line Number 7)"),
              std::string::npos)
        << Error();
    EXPECT_EQ(Read("\nt\n\nC\nC 1.5 1\nC 1.5 1 90 1\nC 1.5 1 90 1 0 1 3 -2 1\n", r = ModelFileRecord()),
              kErrStored);
    EXPECT_NE(
        Error().find("the first angle defining atom of atom 4 cannot be read because it is less than 1"),
        std::string::npos)
        << Error();
    EXPECT_EQ(Read("\nt\n\nC 1.5x 1\n", r = ModelFileRecord()), 0) << "a number stops before the x";
    EXPECT_EQ(Read("\nt\n\nC 1 1 x 1\n", r = ModelFileRecord()), kErrStored);
    EXPECT_NE(Error().find("the coordinates of atom 1 cannot be read because it is not a number"),
              std::string::npos)
        << Error();
    EXPECT_EQ(Read("\nt\n\nC (x) 1 1\n", r = ModelFileRecord()), kErrStored);
    EXPECT_NE(Error().find("the serial number of atom 1 cannot be read"), std::string::npos) << Error();
}

// The structure's charge is the keyword CHARGE=n of any keyword line (0 without one); a frame of three
// atoms or fewer with values on its first atom, or an angle on its second, is Cartesian.
TEST_F(MOPACFilterTest, TheChargeKeywordAndSmallCartesianFrames) {
    const struct {
        const char* keywords;
        int charge;
    } charges[] = {
        {"PM7 CHARGE=1\n", 1},    {"pm7 charge = -2 xyz\n", -2}, {"AM1 &\nXYZ CHARGE=+1\n", 1},
        {"AM1 +\nCHARGE=3\n", 3}, {"PM7 XCHARGE=4\n", 0},        {"PM7\n", 0},
    };
    for (const auto& c : charges) {
        ModelFileRecord r;
        const std::string headers = std::string(c.keywords).find('&') != std::string::npos ? "t\n" : "t\n\n";
        ASSERT_EQ(Read(c.keywords + headers + "Fe 0 1 0 1 0 1\n", r), 0) << c.keywords << Error();
        EXPECT_EQ(r.atomCount, 1) << c.keywords;
        EXPECT_EQ(r.totalCharge, c.charge) << c.keywords;
    }
    ModelFileRecord r;
    ASSERT_EQ(Read("PM7\nt\n\nCl -2.2 1 0 1 0 1\nZn 0 1 0 1 0 1\nCl 2.2 1 0 1 0 1\n", r), 0) << Error();
    EXPECT_TRUE(r.zMatrix.empty());
    ASSERT_EQ(r.positions.size(), 3u);
    EXPECT_DOUBLE_EQ(r.positions[0].x, -2.2);
    ASSERT_EQ(Read("PM7\nt\n\nNa 0 1 0 1 0 1\nCl 0 1 2.8 1 0 1\n", r = ModelFileRecord()), 0) << Error();
    ASSERT_EQ(r.positions.size(), 2u);
    EXPECT_DOUBLE_EQ(r.positions[1].y, 2.8);
    // A z-matrix of three atoms stays one.
    ASSERT_EQ(Read("PM7\nt\n\nO 0 1 0 1 0 1 0 0 0\nH 0.97 1 0 1 0 1 1 0 0\nH 0.97 1 109.47 1 0 1 1 2 0\n",
                   r = ModelFileRecord()),
              0)
        << Error();
    EXPECT_TRUE(r.positions.empty());
    ASSERT_EQ(r.zMatrix.size(), 3u);
    EXPECT_DOUBLE_EQ(r.zMatrix[2].angle, 109.47);
}

TEST_F(MOPACFilterTest, FramesWithTheOption) {
    const std::string two =
        std::string(kMopacZMatrix) + "\nC\nC 1.50 1\nC 1.50 1 110.0 1\nH 1.10 1 110.0 1 60.0 1 3 2 1\n";
    ModelFileRecord r;
    ASSERT_EQ(Read(two, r), 0) << Error();
    EXPECT_EQ(r.frameCount, 1) << "without the option the second geometry is not read";
    mopac->multipleFrames = 1;
    ASSERT_EQ(Read(two, r = ModelFileRecord()), 0) << Error();
    EXPECT_EQ(r.frameCount, 2);
    ASSERT_EQ(r.zMatrix.size(), 8u);
    EXPECT_DOUBLE_EQ(r.zMatrix[5].distance, 1.50);
    EXPECT_DOUBLE_EQ(r.zMatrix[6].angle, 110.0);
    EXPECT_EQ(r.zMatrix[7].thirdAtom, 0);
    // A second frame cut short names the atom whose line is missing; a single geometry is one frame short.
    EXPECT_EQ(Read(two.substr(0, two.rfind("H 1.10")), r = ModelFileRecord()), kErrStored);
    EXPECT_NE(Error().find("the text of atom 4 cannot be read because the file ends unexpectedly"),
              std::string::npos)
        << Error();
    EXPECT_EQ(Read(kMopacZMatrix, r = ModelFileRecord()), kErrStored);
    compat::ui::Dialog panel(755, 0);
    panel.controls.push_back({});
    panel.controls.back().id = 1168;
    mopac->InitOptionControls(panel, true);
    EXPECT_EQ(panel.controls.back().text, u"Expect Multiple Frames");
    mopac->InitOptionControls(panel, false);
    EXPECT_EQ(panel.controls.back().text, u"Save All Frames");
}

TEST_F(MOPACFilterTest, WrittenZMatrixReadsBackToTheSameGeometry) {
    HVWDocument* document = Open(*mopac, kMopacZMatrix, "ethyl.mop");
    ASSERT_TRUE(document) << Error();
    Model(document).GetAtom(3)->SetSymbol("Du");
    const std::string written = Write(*mopac, document);
    // An empty keyword line, the title, a comment line of 80 blanks, then the z-matrix.
    EXPECT_EQ(written.substr(0, 2), "\r\n");
    EXPECT_NE(written.find("\r\n" + std::string(80, ' ') +
                           "\r\n  C    0.000000  0    0.000000  0    0.000000  0    0   0   0\r\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find(" XX "), std::string::npos) << "a dummy is written XX";
    HVWDocument* again = Open(*mopac, written);
    ASSERT_TRUE(again) << Error() << "\n" << written;
    ASSERT_EQ(Model(again).GetNumAtoms(), 4);
    EXPECT_EQ(Model(again).GetAtom(3)->GetSymbol(), "Du");
    recordtest::Molecule reference;
    for (const Atom* a : Model(document).GetAtoms()) {
        reference.symbols.push_back(a->GetSymbol());
        reference.positions.push_back(a->GetXYZ());
    }
    EXPECT_EQ(recordtest::CompareAtoms(reference, Model(again), 1e-5, true), "");
    recordtest::EveryCutReadsOrFails(*mopac, kMopacZMatrix, [](const ModelFileRecord&, std::size_t) {});
}

// A flat drawing (as 2D structure files give them) in which the second oxygen lies on the line S-O of the
// first: a dihedral about S-O taken from that oxygen has no plane, and the atoms placed from it land anywhere
// on their circle. The written z-matrix takes its dihedral atoms off that line, so the read-back geometry
// keeps every interatomic distance.
TEST_F(MOPACFilterTest, DihedralReferencesOfAFlatDrawingAreTakenOffTheLine) {
    recordtest::Molecule flat;
    flat.symbols = {"S", "O", "O", "N", "F", "C"};
    flat.positions = {{0, 0, 0}, {1.45, 0, 0}, {-1.45, 0, 0}, {0, 1.6, 0}, {0, -1.6, 0}, {1.2, 2.4, 0}};
    flat.charges.assign(6, 0);
    flat.bonds = {{0, 1, 2}, {0, 2, 2}, {0, 3, 1}, {0, 4, 1}, {3, 5, 1}};
    HVWDocument* document = new HVWDocument();
    documents_.push_back(document);
    ASSERT_EQ(NewPartModelForView(document), 0);
    ASSERT_EQ(recordtest::ModelFromMolecule(Model(document), flat), 0) << Error();
    const std::string written = Write(*mopac, document);
    HVWDocument* again = Open(*mopac, written);
    ASSERT_TRUE(again) << Error();
    EXPECT_EQ(recordtest::CompareAtoms(flat, Model(again), 1e-4, true), "") << written;
}

// A model of dummy atoms alone has no geometry MOPAC reads: the save fails, naming why, rather than writing
// an empty geometry that reads back as no atoms.
TEST_F(MOPACFilterTest, AModelOfDummyAtomsAloneIsNotSaved) {
    HVWDocument* document = Open(*mopac, "AM1\ntitle\n\nXX\nXX 1.0 1\n", "dummies.mop");
    ASSERT_TRUE(document) << Error();
    ASSERT_EQ(Model(document).GetNumAtoms(), 2);
    std::string written;
    EXPECT_NE(WriteDocumentToString(*document, *mopac, written), 0);
    EXPECT_NE(Error().find("dummy atoms only"), std::string::npos) << Error();
}

// A z-matrix that places an atom farther out than listed positions may lie, or at infinity, is a read error
// naming the atom; the model stays empty.
TEST_F(MOPACFilterTest, AZMatrixPlacingAnAtomOutOfBoundsIsNotRead) {
    for (const char* text : {"AM1\ntitle\n\nC\nC 1000000.0 1\n", "AM1\ntitle\n\nC\nC 1e400 1\n"}) {
        EXPECT_EQ(Open(*mopac, text, "far.mop"), nullptr) << text;
        EXPECT_NE(Error().find("atom 2"), std::string::npos) << Error();
    }
}

// The writer refuses what its reader would refuse: a Cartesian geometry within the reader's 100000 A on each
// axis that, as a z-matrix, puts an atom farther out is not saved (an atom at x and y 80000 A lies within,
// but its z-matrix bond of 113137 A puts it beyond along one axis); one that stays within reads back, a long
// bond of 505 A included.
TEST_F(MOPACFilterTest, WrittenZMatricesKeepToWhatTheReaderHolds) {
    const struct {
        const char* text;
        const char* refused; // what the save says, or null when it saves
    } cases[] = {
        {"\n\n\n9 80000 1 80000\n9\n3\n9\n",
         "its z-matrix would put atom 2 100000 Angstrom or more from the origin on an axis"},
        {"\n\n\n9 -50000 1 -80000 1 -84000\n9 50000 1 80000 1 84000\n3\n9\n",
         "its z-matrix would put atom 2 100000 Angstrom or more from the origin on an axis"},
        {"\n\n\n9 491 1 120\n9\n3\n9\n", nullptr},
        {"\n\n\n9 300 1 120\n9\n3\n9\n", nullptr},
    };
    for (const auto& c : cases) {
        HVWDocument* document = Open(*mopac, c.text, "far.mop");
        ASSERT_TRUE(document) << Error() << c.text;
        std::string written;
        const ErrCode saved = WriteDocumentToString(*document, *mopac, written);
        if (c.refused) {
            EXPECT_NE(saved, 0) << written;
            EXPECT_NE(Error().find(c.refused), std::string::npos) << Error();
            continue;
        }
        ASSERT_EQ(saved, 0) << Error();
        HVWDocument* again = Open(*mopac, written);
        ASSERT_TRUE(again) << Error() << "\n" << written;
        EXPECT_EQ(Model(again).GetNumAtoms(), 4);
    }
}

// Open Babel's Cartesian and z-matrix MOPAC inputs of public molecules read by us, and our z-matrix read by
// Open Babel: the same elements in order, at the same positions or distances.
TEST_F(MOPACFilterTest, OpenBabelAndWeReadEachOthersInput) {
    std::string probe;
    if (!recordtest::Babel("smi", "mop", "C\n", probe)) GTEST_SKIP() << "Open Babel is missing";
    const std::vector<std::string> records = recordtest::PeerSampleRecords();
    for (const std::string& record : records) {
        const recordtest::Molecule reference = recordtest::ParseMolfile(record);
        for (const char* format : {"mop", "mopin"}) {
            std::string theirs;
            ASSERT_TRUE(recordtest::Babel("sdf", format, record + "$$$$\n", theirs));
            HVWDocument* document = Open(*mopac, theirs);
            ASSERT_TRUE(document) << Error() << "\n" << theirs;
            const bool zmatrix = std::string(format) == "mopin";
            EXPECT_EQ(recordtest::CompareAtoms(reference, Model(document), zmatrix ? 1e-3 : 1e-4, zmatrix),
                      "")
                << format << "\n"
                << theirs;
        }
        HVWDocument* ours = new HVWDocument();
        documents_.push_back(ours);
        ASSERT_EQ(NewPartModelForView(ours), 0);
        ASSERT_EQ(recordtest::ModelFromMolecule(Model(ours), reference), 0) << Error();
        const std::string written = Write(*mopac, ours);
        std::string back;
        ASSERT_TRUE(recordtest::Babel("mopin", "sdf", written, back)) << written;
        const recordtest::Molecule theirs = recordtest::ParseMolfile(back);
        // Our z-matrix lists the heavy atoms first: compare by the written order.
        HVWDocument* reread = Open(*mopac, written);
        ASSERT_TRUE(reread) << Error();
        recordtest::Molecule ourOrder;
        for (const Atom* a : Model(reread).GetAtoms()) {
            ourOrder.symbols.push_back(a->GetSymbol());
            ourOrder.positions.push_back(a->GetXYZ());
        }
        EXPECT_EQ(recordtest::CompareAtoms(ourOrder, theirs.symbols, theirs.positions, 1e-3, true), "")
            << written << "\n"
            << back;
    }
}

TEST_F(MOPACFilterTest, ZMatricesBuildTheHandComputedGeometries) {
    auto distance = [](const Atom* a, const Atom* b) {
        const Point3D d = a->GetXYZ() - b->GetXYZ();
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    };
    // Water: O-H 0.96 A at 104.5 degrees, the hydrogens 2 x 0.96 x sin(52.25) = 1.518124 A apart.
    HVWDocument* water =
        Open(*mopac, "AM1\nwater\n\nO\nH 0.96 1 0 0 0 0 1 0 0\nH 0.96 1 104.5 1 0 0 1 2 0\n");
    ASSERT_TRUE(water) << Error();
    ASSERT_EQ(Model(water).GetNumAtoms(), 3);
    EXPECT_NEAR(distance(Model(water).GetAtom(0), Model(water).GetAtom(2)), 0.96, 1e-6);
    EXPECT_NEAR(distance(Model(water).GetAtom(1), Model(water).GetAtom(2)), 1.518124, 1e-5);
    // A flat six-ring of 1.40 A sides: next-but-one atoms 2.424871 A apart, opposite ones 2.80 A.
    HVWDocument* ring =
        Open(*mopac, "AM1\nring\n\nC\nC 1.40 1 0 0 0 0 1 0 0\nC 1.40 1 120 1 0 0 2 1 0\n"
                     "C 1.40 1 120 1 0 1 3 2 1\nC 1.40 1 120 1 0 1 4 3 2\nC 1.40 1 120 1 0 1 5 4 3\n");
    ASSERT_TRUE(ring) << Error();
    const ViewableModel& m = Model(ring);
    ASSERT_GE(m.GetNumAtoms(), 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(distance(m.GetAtom(k), m.GetAtom((k + 1) % 6)), 1.40, 1e-5) << k;
        EXPECT_NEAR(distance(m.GetAtom(k), m.GetAtom((k + 2) % 6)), 2.424871, 1e-5) << k;
        EXPECT_NEAR(distance(m.GetAtom(k), m.GetAtom((k + 3) % 6)), 2.80, 1e-5) << k;
    }
}

} // namespace
