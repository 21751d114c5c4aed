// The internal-coordinates filter from the filter list: z-matrix lines with their reference checks, bond
// corrections, positions placed from the entries, the three writing modes, and damaged text.
#include <gtest/gtest.h>

#include "fileio/filters/InternalFilter.h"
#include "model/objects/Bond.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

class InternalFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        internal = &FilterAs<InternalFilter>("InternalFilter");
    }
    InternalFilter* internal = nullptr;
};

std::string InternalSample() {
    return fileiotest::ReadFile(fileiotest::DataPath("fileio/records/ethane_part.int"));
}

double AtomDistanceOf(const Atom* a, const Atom* b) {
    const Point3D d = a->GetXYZ() - b->GetXYZ();
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

TEST_F(InternalFilterTest, ReadsEntriesBondsAndPlacesTheAtoms) {
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*internal, InternalSample(), r), 0) << Error();
    ASSERT_EQ(r.atomCount, 4);
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"C", "C", "H", "H"}));
    EXPECT_EQ(r.zMatrix[3].distanceAtom, 1);
    EXPECT_EQ(r.zMatrix[3].thirdAtom, 2);
    EXPECT_DOUBLE_EQ(r.zMatrix[3].third, 180.0);
    EXPECT_EQ(r.bondCount, 3);
    HVWDocument* document = Open(*internal, InternalSample());
    ASSERT_TRUE(document) << Error();
    const ViewableModel& m = Model(document);
    EXPECT_NEAR(AtomDistanceOf(m.GetAtom(0), m.GetAtom(1)), 1.54, 1e-6);
    EXPECT_NEAR(AtomDistanceOf(m.GetAtom(1), m.GetAtom(3)), 1.09, 1e-6);
    // The two hydrogens anti across the C-C bond: 1.09 + 1.54 cos(70.5) twice along it.
    EXPECT_NEAR(
        AtomDistanceOf(m.GetAtom(2), m.GetAtom(3)),
        std::hypot(1.54 + 2 * 1.09 * std::cos(70.5 * M_PI / 180), 2 * 1.09 * std::sin(70.5 * M_PI / 180)),
        1e-6);

    // Only the first line: no atoms. An atom 4 line ending after its angle has no third reference.
    ModelFileRecord empty;
    EXPECT_EQ(ReadText(*internal, "title\n", empty), 0) << Error();
    EXPECT_EQ(empty.atomCount, 0);
    ModelFileRecord short4;
    ASSERT_EQ(ReadText(*internal, "\n1\n1 1 1.5\n1 2 1.5 1 109.5\n1 3 1.5 2 109.5\n", short4), 0) << Error();
    EXPECT_EQ(short4.zMatrix[3].thirdAtom, -2);

    // A first reference of -1 places from atom 1 without a bond; a correction pair removes an implied bond
    // (once: naming it twice removes nothing more) or adds one.
    ModelFileRecord corrected;
    ASSERT_EQ(ReadText(*internal, "\n1\n1 -1 1.5\n1 2 1.5 1 109.5\n\n3 2\n3 2\n1 3\n", corrected), 0)
        << Error();
    EXPECT_EQ(corrected.bondCount, 1);
    EXPECT_EQ(corrected.bondAtoms1, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(corrected.bondAtoms2, (std::vector<std::int32_t>{2}));
}

TEST_F(InternalFilterTest, RefusedLines) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", ""},
        {"\nC\n", "the text of atom 1 cannot be read because it has non numeric characters"},
        {"\n1\n1\n", "the bond defining atom of atom 2 cannot be read because the line ends"},
        {"\n1\n1 2 1.5\n",
         "the bond defining atom of atom 2 cannot be read because that atom has not been positioned"},
        {"\n1\n1 0 1.5\n", "the bond defining atom of atom 2 cannot be read because it is less than 1"},
        {"\n1\n1 1 1.5\n1 1 1.5 1 90\n",
         "the first angle defining atom of atom 3 cannot be read because it is the same as the bond"},
        {"\n1\n1 1 1.5\n1 1 1.5 2 90\n1 1 1.5 2 90 2 120 0\n",
         "the second angle defining atom of atom 4 cannot be read because it is the same as the first angle"},
        {"\n1\n1 1 1.5\n1 1 1.5 2 90\n1 1 1.5 2 90 3 120\n",
         "the second angle type of atom 4 cannot be read"},
        {"\n1\n1 1 1.5\n\n1 2\n\n2 1\n", "the first atom of bond 1 cannot be read because the line ends"},
    };
    for (const auto& c : cases) {
        ModelFileRecord r;
        EXPECT_NE(ReadText(*internal, c.text, r), 0) << c.text;
        if (*c.error) EXPECT_NE(Error().find(c.error), std::string::npos) << c.text << ": " << Error();
    }
    recordtest::EveryCutReadsOrFails(*internal, InternalSample(), [](const ModelFileRecord&, std::size_t) {});
}

TEST_F(InternalFilterTest, ARingWrittenBySerialNumbersReadsBackWithAllItsBonds) {
    // Six carbons in a flat ring, numbered round it: in the dihedral mode the sixth takes atom 1 as its
    // distance reference, and the bond 5-6 is the only correction.
    recordtest::Molecule benzene;
    for (int i = 0; i < 6; ++i) {
        benzene.symbols.push_back("C");
        benzene.positions.push_back(Point3D(1.4 * std::cos(i * M_PI / 3), 1.4 * std::sin(i * M_PI / 3), 0));
        benzene.charges.push_back(0);
        benzene.bonds.push_back({i, (i + 1) % 6, i % 2 ? 1 : 2});
    }
    auto* ring = new HVWDocument();
    documents_.push_back(ring);
    ASSERT_EQ(NewPartModelForView(ring), 0);
    ASSERT_EQ(recordtest::ModelFromMolecule(Model(ring), benzene), 0) << Error();
    // The ring's carbon-carbon bonds and their lengths in a model read back.
    auto checkRing = [&](HVWDocument* back, int mode) {
        ASSERT_TRUE(back) << Error();
        int ringBonds = 0;
        for (const Bond* b : Model(back).GetBonds()) {
            if (b->GetFirstAtom()->GetSymbol() != "C" || b->GetSecondAtom()->GetSymbol() != "C") continue;
            ++ringBonds;
            EXPECT_NEAR(AtomDistanceOf(b->GetFirstAtom(), b->GetSecondAtom()), 1.4, 1e-4) << mode;
        }
        EXPECT_EQ(ringBonds, 6) << mode;
    };
    internal->useInternalCoordinates = 0;
    internal->useSerialNumbers = 0;
    const std::string written = Write(*internal, ring);
    EXPECT_EQ(written.substr(written.find("\r\n\r\n") + 4), "    5    6\r\n") << written;
    std::istringstream lines(written);
    std::string line;
    for (int k = 0; k < 7; ++k)
        std::getline(lines, line);
    EXPECT_EQ(line.substr(4, 4), "   1") << written;
    checkRing(Open(*internal, written), 2);

    // The mode with second bond angles, and the model's own internal coordinates, read back alike.
    for (int mode : {1, 0}) {
        internal->useInternalCoordinates = mode == 0;
        internal->useSerialNumbers = mode == 1;
        checkRing(Open(*internal, Write(*internal, ring)), mode);
    }
}

TEST_F(InternalFilterTest, AnAtomWithoutATypeNumberIsNotSaved) {
    HVWDocument* document = Open(Filter("Cart1Filter"), "2\nXe 1 0 0 0 0\nXe 2 4 0 0 0\n");
    ASSERT_TRUE(document) << Error();
    std::string bytes;
    EXPECT_EQ(WriteDocumentToString(*document, *internal, bytes), kErrStored);
    EXPECT_NE(Error().find("atom 1 (Xe) has no type number"), std::string::npos) << Error();
}

TEST_F(InternalFilterTest, OptionsChooseTheMode) {
    EXPECT_EQ(internal->ZMatrixMode(), 0);
    internal->useInternalCoordinates = 0;
    internal->useSerialNumbers = 1;
    EXPECT_EQ(internal->ZMatrixMode(), 1);
    internal->useSerialNumbers = 0;
    internal->useDihedralsOnly = 0;
    EXPECT_EQ(internal->ZMatrixMode(), 2);
    EXPECT_EQ(internal->GetOptionsDialogId(true), 0);
    EXPECT_EQ(internal->GetOptionsDialogId(false), 1172);
}

} // namespace
