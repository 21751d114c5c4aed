/*
 * Builds models from hand-made ModelFileRecords and writes models back into records, with a stub
 * filter in place of a real file format. The fixture opens a new part model for each test, and
 * repeated builds on it append atoms, so counts and atom numbers carry on within a test. Read
 * failures come back as kErrStored with the sentence kept in one shared stored error, which is
 * therefore checked right after the failing call. Other tests call the column and token readers,
 * the bond order and atom type code, the unit cell conversion and the formula writer directly. The
 * last two compare with Python libraries and are skipped where these cannot run.
 */
#include "fileio/FilterReadWrite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/AtomTyping.h"
#include "fileio/FillRecord.h"
#include "fileio/HVWFilter.h"
#include "fileio/ReadErrors.h"
#include "model/containers/PartModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/ModelFileRecord.h"
#include "parameters/ParameterSet.h"
#include "platform/CompoundImage.h"
#include "platform/DecimalSeparator.h"
#include "platform/ErrorCodes.h"
#include "tests/fileio/FileioTestSupport.h"
#include "tests/support/ScopedParameterTables.h"

using namespace fileiotest;

namespace {

// A record-based filter whose reader hands over a prepared record, and whose writer keeps what it got.
class RecordFilter : public HVWFilter {
public:
    bool CanRead() const override { return true; }
    bool CanWrite() const override { return true; }
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord&) override {
        // The separator is noted during the read itself, because the caller's own separator is
        // back in place once the open returns.
        seenSeparator = GetDecimalSeparator();
        // The file name was put in the record by the caller. Assigning the prepared record would
        // wipe it, so it is saved and put back.
        const std::string name = record.fileName;
        record = prepared;
        record.fileName = name;
        return readResult;
    }
    // The single entries are placeholders that the fill replaces: the tests find serial numbers 1,
    // 2, 3 with no leading 0. With zMatrix set, the entry asks for a z-matrix, and the written
    // record then carries no positions.
    ErrCode BeginWrite(ModelFileRecord& record) override {
        record.positions.push_back({});
        record.serialNumbers.push_back(0);
        record.bondAtoms1.push_back(0);
        record.bondOrders.push_back(0);
        record.keepLonePairs = keepLonePairs;
        record.coordinateOption = coordinateOption;
        if (zMatrix) {
            record.zMatrix.push_back({});
            record.internalCoordinateOption = zMatrixOption;
        }
        return 0;
    }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord&) override {
        // A full copy is kept, so the tests can look at the record after WriteModel has returned.
        written = record;
        return 0;
    }
    bool HidesVisibleHydrogens() const override { return hideHydrogens; }

    ModelFileRecord prepared;
    ModelFileRecord written;
    // Returned after the record has been filled, so a failing read can still hand over atoms that
    // must not reach the model.
    ErrCode readResult = 0;
    char seenSeparator = 0;
    std::uint8_t keepLonePairs = 1;
    // Selects the atom order of the written record: 4 keeps the model's order, 0 sorts by serial
    // number.
    std::int32_t coordinateOption = 4;
    bool zMatrix = false;
    std::int32_t zMatrixOption = 0;
    bool hideHydrogens = false;
};

class ReadWritePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(NewPartModelForView(&document), 0);
        // The model is borrowed from the document's holder, so it must not be used after the
        // document is closed.
        model = document.GetModelHolder().model;
    }
    void TearDown() override { document.Close(); }

    ModelFileRecord Atoms(std::vector<std::string> symbols, std::vector<Point3D> positions) {
        ModelFileRecord r;
        // The count is taken before the symbols are moved away. The positions must have the same
        // length as the symbols.
        r.atomCount = static_cast<int>(symbols.size());
        r.symbols = std::move(symbols);
        r.positions = std::move(positions);
        return r;
    }

    TestDocument document;
    ViewableModel* model = nullptr;
    BuildingOptions options;
};

TEST_F(ReadWritePathTest, RecordsBuildAtomsBondsAndSymbols) {
    ModelFileRecord r = Atoms({"C", "CL", "CA", "O"}, {{0, 0, 0}, {1.5, 0, 0}, {3, 0, 0}, {4.2, 0, 0}});
    r.serialNumbers = {10, 11, 12, 13};
    // The type number is read from the start of the text: blanks are skipped, the sign counts, and
    // reading stops at the first other character, so " -12x" gives -12.
    r.typeTexts = {" -12x", "", "7", ""};
    r.bondCount = 3;
    r.bondAtoms1 = {0, 1, 0};
    r.bondAtoms2 = {1, 2, 1}; // the third record repeats the first
    r.bondOrders = {2, 1, 3};
    ASSERT_EQ(BuildModelFromRecord(*model, options, r), 0);
    ASSERT_EQ(model->GetNumAtoms(), 4);
    EXPECT_EQ(model->GetAtom(1)->GetSymbol(), "C"); // "CL" is no symbol, "C" is
    EXPECT_EQ(model->GetAtom(2)->GetSymbol(), "C"); // so is "CA"
    EXPECT_EQ(model->GetAtom(0)->GetSerialNumber(), 10);
    EXPECT_EQ(model->GetAtom(0)->typeNumber, -12);
    ASSERT_EQ(model->GetNumBonds(), 2);
    // The build also corrects the record it was given: its bond count falls from 3 to 2 with the
    // repeated bond gone.
    EXPECT_EQ(r.bondCount, 2);
    // The first of two records for the same pair wins, so the bond has order 2 and not the 3 of
    // the repeat.
    EXPECT_EQ(model->GetBond(0)->GetBondType(), kBondDouble);
    EXPECT_EQ(model->GetBond(1)->GetBondType(), kBondSingle);
}

TEST_F(ReadWritePathTest, EmptyRecordsAndCellsAndTheirErrors) {
    ModelFileRecord empty;
    // A record without atoms succeeds before its bonds are looked at; the count of 2 has no index
    // lists behind it.
    empty.bondCount = 2;
    EXPECT_EQ(BuildModelFromRecord(*model, options, empty), 0);
    EXPECT_EQ(model->GetNumAtoms(), 0);

    ModelFileRecord crystal = Atoms({"C"}, {{2500, 5000, 0}});
    // The last cell value scales the coordinates by powers of ten: with 4, 2500 becomes 0.25 and
    // 5000 becomes 0.5. Times the axes 10 and 12 this gives 2.5 and 6.0 Å.
    crystal.cell = {1, 10, 12, 14, 90, 90, 90, 4};
    ASSERT_EQ(BuildModelFromRecord(*model, options, crystal), 0);
    EXPECT_NEAR(model->GetAtom(0)->GetXYZ().x, 2.5, 1e-12);
    EXPECT_NEAR(model->GetAtom(0)->GetXYZ().y, 6.0, 1e-12);

    // An angle of 0 or 180 degrees makes two axes parallel, so the cell has no volume. The error
    // names the angle at fault.
    for (auto [alpha, gamma, text] :
         {std::tuple{0.0, 90.0, "alpha angle"}, std::tuple{90.0, 180.0, "gamma angle"}}) {
        ModelFileRecord bad = Atoms({"C"}, {{0, 0, 0}});
        bad.cell = {1, 10, 10, 10, alpha, 90, gamma, 0};
        EXPECT_EQ(BuildModelFromRecord(*model, options, bad), kErrStored);
        EXPECT_NE(GetStoredError().text.find(text), std::string::npos);
    }
}

// A read that stops part-way (a coordinate beyond 100000 Å, a bond or z-matrix reference outside the record)
// reports the field and leaves the model as it was.
TEST_F(ReadWritePathTest, FailedBuildsLeaveTheModelAsItWas) {
    ModelFileRecord first = Atoms({"C", "O"}, {{0, 0, 0}, {1.2, 0, 0}});
    ASSERT_EQ(BuildModelFromRecord(*model, options, first), 0);
    const Snapshot before = Take(*model);

    // The limit itself is refused, while 99999.9999 passes. The message says atom 4 because the
    // model already holds two atoms. Atom 3 was acceptable, yet it must be gone after the failure
    // too.
    ModelFileRecord edge = Atoms({"C", "C"}, {{99999.9999, 0, 0}, {100000, 0, 0}});
    EXPECT_EQ(BuildModelFromRecord(*model, options, edge), kErrStored);
    EXPECT_NE(GetStoredError().text.find("the x coordinate of atom 4 cannot be read because  Cartesian"),
              std::string::npos)
        << GetStoredError().text;
    EXPECT_EQ(Take(*model), before);

    ModelFileRecord bond = Atoms({"C", "C"}, {{0, 0, 0}, {1, 0, 0}});
    bond.bondCount = 1;
    bond.bondAtoms1 = {0};
    // Index 2 is one past the record's two atoms. Bond indices count within the record, so the
    // atoms already in the model do not make it valid.
    bond.bondAtoms2 = {2};
    EXPECT_EQ(BuildModelFromRecord(*model, options, bond), kErrStored);
    EXPECT_NE(GetStoredError().text.find("second atom of bond 1"), std::string::npos)
        << GetStoredError().text;
    EXPECT_EQ(Take(*model), before);

    bond.bondAtoms2 = {-1}; // negative: no atom, the record is dropped
    // This build succeeds and adds its two atoms, which makes four, but no bond.
    ASSERT_EQ(BuildModelFromRecord(*model, options, bond), 0);
    EXPECT_EQ(model->GetNumBonds(), before.bonds.size());
    EXPECT_EQ(model->GetNumAtoms(), 4);

    // A z-matrix record has no positions; its second atom refers to index 5 although the record
    // holds two atoms.
    ModelFileRecord zm;
    zm.atomCount = 2;
    zm.symbols = {"O", "H"};
    zm.zMatrix.resize(2);
    zm.zMatrix[1].distanceAtom = 5;
    // A new snapshot is needed because the build before it added atoms.
    const Snapshot middle = Take(*model);
    EXPECT_EQ(BuildModelFromRecord(*model, options, zm), kErrStored);
    EXPECT_EQ(Take(*model), middle);
}

TEST_F(ReadWritePathTest, OpenStreamReportsOneMessageNamingTheFileAndUsesThePoint) {
    RecordFilter filter;
    // The separator is shared by the whole process. The read must see a point whatever the user
    // has set, and the comma must be back afterwards.
    SetDecimalSeparator(',');
    filter.prepared = Atoms({"C"}, {{0, 0, 0}});
    ASSERT_EQ(OpenBytes(filter, document, "x", "good.txt"), 0);
    EXPECT_EQ(filter.seenSeparator, '.');
    EXPECT_EQ(GetDecimalSeparator(), ',');
    // Puts the point back for the tests that follow.
    SetDecimalSeparator('.');
    // The report stores its error at this moment and returns the code that the stub then gives as
    // its read result. The open replaces that with one message that names the file.
    filter.readResult = ReportAtomReadError(1, 18, 12);
    const ErrCode err = OpenBytes(filter, document, "x", "bad.txt");
    EXPECT_TRUE(IsErrBadVersion(err));
    EXPECT_NE(GetStoredError().text.find("the file \"bad.txt\" was saved"), std::string::npos);
    // The one atom is from the good file; the failed open neither added to it nor removed it.
    EXPECT_EQ(model->GetNumAtoms(), 1);
}

TEST_F(ReadWritePathTest, ProximityBondingUsesTheTolerance) {
    // Radii 1.0 for unknown elements: 1.1 x (1 + 1) = 2.2 Å joins, 2.2 Å itself does not.
    ModelFileRecord r = Atoms({"Xx", "Xx", "Xx"}, {{0, 0, 0}, {2.19, 0, 0}, {4.40, 0, 0}});
    r.symbols = {"Zz", "Zz", "Zz"};
    for (std::int32_t i = 0; i < 3; ++i) {
        // The atoms are created directly, because BuildModelFromRecord refuses symbols that no
        // element table knows.
        Atom* a = model->CreateAtom();
        a->SetSymbol("Q");
        a->SetXYZ(r.positions[static_cast<std::size_t>(i)]);
    }
    // The tolerance of 10 is a percentage. Atoms 1 and 2 are 2.19 Å apart and join; atoms 2 and 3
    // are 4.40 - 2.19 = 2.21 Å apart and do not.
    ASSERT_EQ(BondByProximity(*model, 10), 0);
    EXPECT_EQ(model->GetNumBonds(), 1);
    // Now the second gap is 4.38 - 2.19 = 2.19 Å as well, so the next pass adds exactly one bond.
    model->GetAtom(2)->SetXYZ(Point3D(4.38, 0, 0));
    ASSERT_EQ(BondByProximity(*model, 10), 0);
    EXPECT_EQ(model->GetNumBonds(), 2); // existing bonds are not doubled
}

TEST_F(ReadWritePathTest, WritingHidesHydrogensOnlyForTheFillAndRestoresTheirState) {
    RecordFilter filter;
    filter.hideHydrogens = true;
    ModelFileRecord r = Atoms({"C", "H", "H"}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    ASSERT_EQ(BuildModelFromRecord(*model, options, r), 0);
    // The two hydrogens get different states, so putting one fixed value back after the write
    // would fail the test.
    model->GetAtom(1)->GetDisplayProperties().visibility = ModelDisplayProperties::kShown;
    model->GetAtom(2)->GetDisplayProperties().visibility = ModelDisplayProperties::kHidden;
    HVWMemIO io;
    io.BeginWrite();
    ASSERT_EQ(filter.WriteModel(*model, *io.GetStorage(), u"t", {}), 0);
    EXPECT_EQ(model->GetAtom(1)->GetDisplayProperties().visibility, ModelDisplayProperties::kShown);
    EXPECT_EQ(model->GetAtom(2)->GetDisplayProperties().visibility, ModelDisplayProperties::kHidden);
    // A plain HVWFilter, without the stub's overrides, refuses to write and returns 1003.
    HVWFilter cannot;
    EXPECT_EQ(cannot.WriteModel(*model, *io.GetStorage(), u"t", {}), 1003);
}

TEST_F(ReadWritePathTest, FillRecordOrdersAtomsAndLeavesOutLonePairs) {
    ModelFileRecord r = Atoms({"O", "H", "Lp", "H"}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}});
    // The lone pair has the lowest serial number, so it would come first in serial order if it
    // were kept.
    r.serialNumbers = {4, 9, 2, 7};
    r.bondCount = 3;
    r.bondAtoms1 = {0, 0, 0};
    r.bondAtoms2 = {1, 2, 3};
    ASSERT_EQ(BuildModelFromRecord(*model, options, r), 0);
    RecordFilter filter;
    filter.keepLonePairs = 0;
    filter.coordinateOption = 0; // serial order
    HVWMemIO io;
    io.BeginWrite();
    ASSERT_EQ(filter.WriteModel(*model, *io.GetStorage(), u"t", {}), 0);
    const ModelFileRecord& w = filter.written;
    EXPECT_EQ(w.atomCount, 3);
    // The bond to the lone pair goes with it, which leaves two of the three.
    EXPECT_EQ(w.bondCount, 2);
    EXPECT_EQ(w.symbols, (std::vector<std::string>{"O", "H", "H"})); // serials 4, 7, 9
    // The atoms are numbered anew from 1 in record order; the model's 4, 7, 9 are not written.
    EXPECT_EQ(w.serialNumbers, (std::vector<std::int32_t>{1, 2, 3}));
    // Indexed by model atom, giving the place in the record. The hydrogen with serial 9 is third,
    // the one with 7 is second, and -1 marks an atom left out.
    EXPECT_EQ(filter.atomToRecord, (std::vector<std::int32_t>{0, 2, -1, 1}));
    EXPECT_EQ(w.bondAtoms1, (std::vector<std::int32_t>{0, 0}));
    // The bonds are ordered by record index. In model order the second atoms would read 2, 1
    // because the hydrogens changed places.
    EXPECT_EQ(w.bondAtoms2, (std::vector<std::int32_t>{1, 2}));

    filter.coordinateOption = 4; // model order
    ASSERT_EQ(filter.WriteModel(*model, *io.GetStorage(), u"t", {}), 0);
    EXPECT_EQ(filter.written.symbols, (std::vector<std::string>{"O", "H", "H"}));
    EXPECT_EQ(filter.atomToRecord, (std::vector<std::int32_t>{0, 1, -1, 2}));
}

TEST_F(ReadWritePathTest, FreshZMatrixReferencesGrowAtomByAtom) {
    ModelFileRecord r = Atoms({"C", "C", "C", "C"}, {{0, 0, 0}, {1.5, 0, 0}, {2, 1.4, 0}, {3.5, 1.5, 0.3}});
    r.bondCount = 3;
    r.bondAtoms1 = {0, 1, 2};
    r.bondAtoms2 = {1, 2, 3};
    ASSERT_EQ(BuildModelFromRecord(*model, options, r), 0);
    RecordFilter filter;
    filter.zMatrix = true;
    // Option 2 works out new references from the bonds; no references are set on the atoms before
    // this write.
    filter.zMatrixOption = 2;
    HVWMemIO io;
    io.BeginWrite();
    ASSERT_EQ(filter.WriteModel(*model, *io.GetStorage(), u"t", {}), 0);
    const std::vector<ZMatrixEntry>& z = filter.written.zMatrix;
    ASSERT_EQ(z.size(), 4u);
    EXPECT_TRUE(filter.written.positions.empty());
    // -2 means no reference. The first atom has none, the second has a distance, the third adds an
    // angle, and the fourth has all three, so each entry refers to atoms placed before it.
    EXPECT_EQ(z[0].distanceAtom, -2);
    EXPECT_EQ(z[1].distanceAtom, 0);
    EXPECT_EQ(z[1].angleAtom, -2);
    EXPECT_EQ(z[2].angleAtom, 0);
    EXPECT_EQ(z[2].thirdAtom, -2);
    EXPECT_EQ(z[3].thirdAtom, 0);
    // The distance is measured from the coordinates, here from (0, 0, 0) to (1.5, 0, 0).
    EXPECT_NEAR(z[1].distance, 1.5, 1e-12);

    // References that form a cycle leave no atom to pick: the atoms still all reach the record.
    model->GetAtom(0)->SetDistanceAtom(model->GetAtom(1));
    model->GetAtom(1)->SetDistanceAtom(model->GetAtom(0));
    // Option 0 goes by the references the atoms hold, where the first two atoms now point at each
    // other.
    filter.zMatrixOption = 0;
    ASSERT_EQ(filter.WriteModel(*model, *io.GetStorage(), u"t", {}), 0);
    EXPECT_EQ(filter.written.atomCount, 4);
    // A negative index would mean an atom left out, as for the lone pair in the test above.
    for (std::int32_t index : filter.atomToRecord)
        EXPECT_GE(index, 0);
}

TEST(ReadErrorTest, SentencesNameFieldItemReasonAndLine) {
    // Each case holds a function and not a result, because every report overwrites the same stored
    // error. A null text leaves out the quotation while an empty one is shown as (""), and line
    // number 0 is left out. Columns are passed counting from 0 but reported from 1, so start 6 and
    // width 4 read as characters 7 through 10. The byte \xC5 is Å in a single-byte encoding, not
    // UTF-8.
    const struct {
        ErrCode (*report)();
        const char* text;
    } cases[] = {
        {[] { return ReportAtomReadError(5, 18, 11); },
         "the x coordinate of atom 5 cannot be read because  "
         "Cartesian coordinates must be less than 100000\xC5 and "
         "greater than -100000\xC5"},
        {[] { return ReportBondReadError(2, 22, 0, "1 2 x", 40); },
         "the bond order of bond 2 cannot be read (Line Number 40; \"1 2 x\")"},
        {[] { return ReportAtomReadError(1, 17, 0, nullptr, 7); },
         "the serial number of atom 1 cannot be read (Line Number 7)"},
        {[] { return ReportAtomReadError(1, 17, 0, "", 0); },
         "the serial number of atom 1 cannot be read (\"\")"},
        {[] { return ReportReadError(34, 30, 0); }, "the name of the molecule cannot be read"},
        {[] { return FormatReadError("name", "x", " because it is odd", nullptr, 0); },
         "the name of x cannot be read because it is odd"},
        {[] { return ReportColumnError(6, 4, "ab"); },
         "An error occurred reading characters 7 through 10 (\"ab\")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.report(), kErrStored);
        // The returned code says that an error is stored; the stored error has a code of its own
        // that marks a custom message.
        EXPECT_EQ(GetStoredError().code, kErrCodeCustomMessage);
        EXPECT_EQ(GetStoredError().text, c.text);
    }
}

TEST(ReadErrorTest, ColumnReadersStayInsideTheirColumns) {
    std::int32_t v = 0;
    // The four columns hold "12ab": the number ends at the first letter, and the 99 after the
    // columns is not read.
    EXPECT_EQ(ReadColumnInt("xxxxxx12ab99", 6, 4, v), 0);
    EXPECT_EQ(v, 12);
    // Blank columns are an error even though digits follow them. The message quotes the whole
    // line, not just the columns.
    EXPECT_EQ(ReadColumnInt("xxxxxx    99", 6, 4, v), kErrStored);
    EXPECT_EQ(GetStoredError().text, "An error occurred reading characters 7 through 10 (\"xxxxxx    99\")");
    // A sign without digits is not a number.
    EXPECT_EQ(ReadColumnInt("  -  ", 0, 5, v), kErrStored);
    EXPECT_EQ(ReadColumnInt("ab", 5, 3, v), kErrStored); // a column past the line is blank
    double d = 0;
    // The D exponent of Fortran output is accepted: 1.5D2 is 1.5 times 100. The seven columns end
    // just before the "xx".
    EXPECT_EQ(ReadColumnDouble("  1.5D2xx", 0, 7, d), 0);
    EXPECT_DOUBLE_EQ(d, 150.0);
    // The starting value 9 shows that a failed read leaves the output as it was.
    std::uint8_t digit = 9;
    EXPECT_EQ(ReadColumnDigit("a7", 0, digit), kErrStored);
    EXPECT_EQ(digit, 9);
    EXPECT_EQ(ReadColumnDigit("a7", 1, digit), 0);
    EXPECT_EQ(digit, 7);
}

TEST(ReadErrorTest, WordsSymbolsAndSerialNumbers) {
    // The sign has to come before the digits to count as a charge, so "N+1" gives 1 but "Ca2+"
    // gives 0. A word that starts with the sign has an empty symbol and still gives its charge.
    const struct {
        const char* word;
        const char* symbol;
        double charge;
    } cases[] = {{"N+1", "N", 1}, {"Fe-2", "Fe", -2}, {"Cl", "Cl", 0}, {"+1", "", 1}, {"Ca2+", "Ca", 0}};
    for (const auto& c : cases) {
        const char* cursor = c.word;
        std::string symbol;
        // Starts at 5, so an expected 0 proves that the reader sets the charge even when the word
        // has none.
        double charge = 5;
        ReadSymbolAndCharge(cursor, c.word + std::strlen(c.word), symbol, &charge);
        EXPECT_EQ(symbol, c.symbol) << c.word;
        EXPECT_EQ(charge, c.charge) << c.word;
    }
    // A word of any length.
    const std::string longWord(400, 'w');
    const char* cursor = longWord.c_str();
    std::string text;
    ReadWordTokenToString(cursor, longWord.c_str() + longWord.size(), 0, text);
    EXPECT_EQ(text, longWord);

    ModelFileRecord r;
    r.serialNumbers.resize(3);
    const char* lines[] = {"4", "7", "4"};
    for (int i = 0; i < 3; ++i) {
        const char* c = lines[i];
        // Reading a repeated serial number succeeds; finding duplicates is left to the separate
        // check below.
        EXPECT_EQ(ReadSerialNumberToken(c, lines[i] + 1, i, r), 0);
    }
    // The entry at index 2 is compared with those before it. Its 4 repeats the first one, and the
    // message counts from 1, so it names atom 3.
    EXPECT_EQ(CheckDuplicateSerialNumbers(r.serialNumbers.data(), 2, "4"), kErrStored);
    EXPECT_NE(GetStoredError().text.find("serial number of atom 3"), std::string::npos);
    // For a repeated serial number the map holds the later index, 2, and not 0.
    EXPECT_EQ(r.serialToIndex[4], 2);
    // 65535, the largest 16-bit value, is full scale.
    EXPECT_EQ(WordToFraction(65535), 1.0);
    EXPECT_EQ(TextToDouble("2.5e1", 0), 25.0);
    // Text that holds no number gives 0 instead of an error.
    EXPECT_EQ(TextToDouble("none", 0), 0.0);
}

// Bond orders from bond lengths on the CCCBDB experimental geometries, with covalent radii C 0.77 Å,
// N 0.71 Å and H 0.32 Å in the element table; a carbon between two bonds short enough to be double
// (1.355 and 1.30 Å), which takes one of them only; and a C-N bond of 1.352 Å (a ratio of 0.914, single by
// length), double when its carbon is planar with no other bond to take the double bond.
TEST_F(ReadWritePathTest, BondOrdersFromDistancesOnSmallMolecules) {
    // The radii decide what counts as short, so the test installs its own element table for as
    // long as this object lives.
    ScopedParameterTables tables;
    tables.InstallElements(
        {{"C", "0.77", "#000000", "6"}, {"N", "0.71", "#000000", "7"}, {"H", "0.32", "#000000", "1"}});
    struct Case {
        const char* name;
        std::vector<std::string> symbols;
        std::vector<Point3D> positions;
        std::vector<std::vector<int>> bonds;
        std::vector<int> types;
    };
    const double cc = 1.397, ch = 1.084;
    std::vector<Point3D> benzene;
    std::vector<std::vector<int>> benzeneBonds;
    std::vector<int> benzeneTypes;
    // In a regular hexagon the side equals the radius, so placing the carbons at radius 1.397 also
    // makes each C-C bond 1.397 Å.
    for (int k = 0; k < 6; ++k) {
        const double t = k * M_PI / 3;
        benzene.emplace_back(cc * std::cos(t), cc * std::sin(t), 0);
        // The remainder closes the ring: atom 5 is bonded to atom 0.
        benzeneBonds.push_back({k, (k + 1) % 6});
        benzeneTypes.push_back(kBondDelocalized);
    }
    for (int k = 0; k < 6; ++k) {
        const double t = k * M_PI / 3;
        // Each hydrogen lies on the line through its carbon, at 1.397 + 1.084 = 2.481 Å from the
        // centre. Its index k + 6 depends on all the carbons coming first.
        benzene.emplace_back((cc + ch) * std::cos(t), (cc + ch) * std::sin(t), 0);
        benzeneBonds.push_back({k, k + 6});
        benzeneTypes.push_back(kBondSingle);
    }
    // Bond lengths divided by the sum of the radii: ethane 1.535 / 1.54 = 0.997, ethylene 1.339 /
    // 1.54 = 0.869, acetylene 1.203 / 1.54 = 0.781, benzene 1.397 / 1.54 = 0.907. In C-C=N the
    // ratios are 0.880 for C-C and 0.878 for C-N, and the smaller one gets the double bond. The
    // last two cases share the C-N length and differ in whether the carbon's hydrogens lie in its
    // plane.
    const std::vector<Case> cases = {
        {"ethane",
         {"C", "C", "H", "H", "H", "H", "H", "H"},
         {{0, 0, 0.7675},
          {0, 0, -0.7675},
          {1.0189, 0, 1.1649},
          {-0.5094, 0.8824, 1.1649},
          {-0.5094, -0.8824, 1.1649},
          {-1.0189, 0, -1.1649},
          {0.5094, -0.8824, -1.1649},
          {0.5094, 0.8824, -1.1649}},
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 5}, {1, 6}, {1, 7}},
         {kBondSingle, kBondSingle, kBondSingle, kBondSingle, kBondSingle, kBondSingle, kBondSingle}},
        {"ethylene",
         {"C", "C", "H", "H", "H", "H"},
         {{0, 0, 0.6695},
          {0, 0, -0.6695},
          {0, 0.9289, 1.2321},
          {0, -0.9289, 1.2321},
          {0, 0.9289, -1.2321},
          {0, -0.9289, -1.2321}},
         {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}},
         {kBondDouble, kBondSingle, kBondSingle, kBondSingle, kBondSingle}},
        {"acetylene",
         {"C", "C", "H", "H"},
         {{0, 0, 0.6015}, {0, 0, -0.6015}, {0, 0, 1.6615}, {0, 0, -1.6615}},
         {{0, 1}, {0, 2}, {1, 3}},
         {kBondTriple, kBondSingle, kBondSingle}},
        {"benzene",
         {"C", "C", "C", "C", "C", "C", "H", "H", "H", "H", "H", "H"},
         benzene,
         benzeneBonds,
         benzeneTypes},
        {"C-C=N",
         {"C", "C", "N", "H", "H", "H", "H"},
         {{-1.355, 0, 0},
          {0, 0, 0},
          {0.65, 1.126, 0},
          {-1.9, 0.94, 0},
          {-1.9, -0.94, 0},
          {0.545, -0.944, 0},
          {1.66, 1.1, 0}},
         {{0, 1}, {1, 2}, {0, 3}, {0, 4}, {1, 5}, {2, 6}},
         {kBondSingle, kBondDouble, kBondSingle, kBondSingle, kBondSingle, kBondSingle}},
        {"planar H2C=NH",
         {"C", "N", "H", "H", "H"},
         {{0, 0, 0}, {1.352, 0, 0}, {-0.545, 0.944, 0}, {-0.545, -0.944, 0}, {1.852, 0.866, 0}},
         {{0, 1}, {0, 2}, {0, 3}, {1, 4}},
         {kBondDouble, kBondSingle, kBondSingle, kBondSingle}},
        {"pyramidal H2C-NH",
         {"C", "N", "H", "H", "H"},
         {{0, 0, 0}, {1.352, 0, 0}, {-0.364, 0.514, 0.890}, {-0.364, 0.514, -0.890}, {1.852, 0.866, 0}},
         {{0, 1}, {0, 2}, {0, 3}, {1, 4}},
         {kBondSingle, kBondSingle, kBondSingle, kBondSingle}},
    };
    for (const Case& c : cases) {
        // Each molecule needs its own document, because builds append and the checks below count
        // bonds from 0.
        TestDocument d;
        ASSERT_EQ(NewPartModelForView(&d), 0);
        ViewableModel& m = *d.GetModelHolder().model;
        ModelFileRecord r = Atoms(c.symbols, c.positions);
        r.bondCount = static_cast<int>(c.bonds.size());
        for (const auto& b : c.bonds) {
            r.bondAtoms1.push_back(b[0]);
            r.bondAtoms2.push_back(b[1]);
        }
        // The record gives no bond orders, so the types checked below come from the distances.
        ASSERT_EQ(BuildModelFromRecord(m, options, r), 0);
        ModelFileAtomTypeSetter setter(m, r);
        // The atoms must be prepared before the setter can work out bond orders from their
        // distances.
        ASSERT_EQ(setter.PrepareAtoms(AtomsSortedBySymbol(m)), 0);
        setter.BondOrdersFromDistances();
        // Relies on the model keeping the bonds in the order of the record.
        for (std::size_t k = 0; k < c.types.size(); ++k)
            EXPECT_EQ(m.GetBond(static_cast<int>(k))->GetBondType(), c.types[k]) << c.name << " bond " << k;
        // TearDown closes just the fixture's document, so this one is closed here.
        d.Close();
    }
}

TEST_F(ReadWritePathTest, UnknownElementsStopTypingWithTheirSymbol) {
    ModelFileRecord r = Atoms({"C", "Xx"}, {{0, 0, 0}, {1, 0, 0}});
    // The carbon is a known element, but one unknown symbol fails the whole build and the model
    // stays empty.
    EXPECT_EQ(BuildModelFromRecord(*model, options, r), kErrStored);
    EXPECT_EQ(GetStoredError().text, "no element in an Elements table has the symbol \"Xx\"");
    EXPECT_EQ(model->GetNumAtoms(), 0);
    // On the perception route the unknown element gets no capacity instead of a read outside the cache.
    Atom* a = model->CreateAtom();
    // Setting the symbol on the atom goes round the check in the build, so the setter meets an
    // unknown element.
    a->SetSymbol("Xx");
    ModelFileRecord none;
    ModelFileAtomTypeSetter setter(*model, none);
    ASSERT_EQ(setter.PrepareAtoms(AtomsSortedBySymbol(*model)), 0);
    EXPECT_EQ(setter.capacity[0], 0);
}

// A type with a ring limit fits only ring atoms whose smallest ring is no larger, and beats a type without
// one.
TEST_F(ReadWritePathTest, RingLimitsOfTypesFitSmallRingsAndWinOverNoLimit) {
    Atom* a = model->CreateAtom();
    a->SetSymbol("C");
    ModelFileRecord none;
    ModelFileAtomTypeSetter setter(*model, none);
    AtomTypeEntry open = TestAtomType("C Alkane", "C", 0), ring4 = open, ring6 = open;
    ring4.MaxRing = 4;
    ring6.MaxRing = 6;
    struct Case {
        int ringSize;
        bool open, ring4, ring6;
    };
    // Ring size 0 is an atom in no ring and fits just the type without a limit. Size 4 fits all
    // three types; size 5 is too large for the limit 4 but within 6.
    for (const Case& c :
         {Case{0, true, false, false}, Case{4, true, true, true}, Case{5, true, false, true}}) {
        a->SetRingSize(c.ringSize);
        EXPECT_EQ(setter.MatchesAtom(a, 0, open, false), c.open) << c.ringSize;
        EXPECT_EQ(setter.MatchesAtom(a, 0, ring4, false), c.ring4) << c.ringSize;
        EXPECT_EQ(setter.MatchesAtom(a, 0, ring6, false), c.ring6) << c.ringSize;
    }
    bool tie = false;
    EXPECT_TRUE(setter.IsBetterType(a, ring6, &open, 0, tie));
    EXPECT_FALSE(setter.IsBetterType(a, open, &ring6, 0, tie));
    // The tighter limit wins. The atom still has ring size 5 from the loop, which ring4 does not
    // fit, so this call ranks two types and leaves the question of fit to MatchesAtom.
    EXPECT_TRUE(setter.IsBetterType(a, ring4, &ring6, 0, tie));
    // Types with different limits are a clear decision, so no comparison above has set the flag.
    EXPECT_FALSE(tie);
}

// Fractional to Cartesian coordinates in a triclinic cell, against gemmi's orthogonalisation.
TEST(UnitCellTest, FractionalPositionsAsGemmiPlacesThem) {
    UnitCell cell;
    cell.a = 7.1;
    cell.b = 8.3;
    cell.c = 9.7;
    cell.alpha = 81;
    cell.beta = 95;
    cell.gamma = 103;
    // The cell must be initialised before it can convert positions.
    ASSERT_EQ(InitUnitCell(cell), 0);
    const Point3D f(0.21, 0.67, 0.43);
    Point3D p;
    FractionalToCartesian(f, p, cell);
    std::string out;
    // The script repeats the cell and the fractional position as literals, so a change above has
    // to be made here as well.
    const std::string script = "import gemmi\nc = gemmi.UnitCell(7.1, 8.3, 9.7, 81, 95, 103)\n"
                               "p = c.orthogonalize(gemmi.Fractional(0.21, 0.67, 0.43))\n"
                               "print('%.9f %.9f %.9f' % (p.x, p.y, p.z))\n";
    if (!RunPython(script, "", out)) GTEST_SKIP() << "gemmi (python3-gemmi) is not available";
    std::istringstream in(out);
    double x, y, z;
    in >> x >> y >> z;
    // gemmi puts a along x and b in the xy plane as well; the lengths and positions agree.
    EXPECT_NEAR(p.x, x, 1e-6);
    // The script prints nine decimals, so rounding stays far below the tolerance of 1e-6.
    EXPECT_NEAR(p.y, y, 1e-6);
    EXPECT_NEAR(p.z, z, 1e-6);
}

// Formulas of compounds of carbon compounds, as RDKit writes them.
TEST(FormulaTest, FormulasAsRDKitWritesThem) {
    // Each SMILES string is paired with the symbols of all its atoms. The hydrogens are listed in
    // full because Compound is given nothing but symbols, while RDKit adds them by itself.
    const std::vector<std::pair<std::string, std::vector<std::string>>> molecules = {
        {"CCO", {"C", "C", "O", "H", "H", "H", "H", "H", "H"}},
        {"Cn1cnc2c1c(=O)n(C)c(=O)n2C", {"C", "N", "C", "N", "C", "C", "C", "O", "N", "C", "O", "N",
                                        "C", "C", "H", "H", "H", "H", "H", "H", "H", "H", "H", "H"}},
        {"ClC(Cl)Cl", {"Cl", "C", "Cl", "Cl", "H"}},
        {"[Na+].[Cl-]", {"Na", "Cl"}},
        {"Cl", {"H", "Cl"}},
        {"OS(=O)(=O)c1ccccc1Br",
         {"O", "S", "O", "O", "C", "C", "C", "C", "C", "C", "Br", "H", "H", "H", "H", "H"}},
    };
    std::string input,
        script = "import sys\nfrom rdkit import Chem\nfrom rdkit.Chem.rdMolDescriptors import "
                 "CalcMolFormula\nfor line in sys.stdin:\n    m = Chem.MolFromSmiles(line.strip())\n"
                 "    print(CalcMolFormula(m).replace('+', '').replace('-', ''))\n";
    std::vector<std::string> ours;
    for (const auto& [smiles, symbols] : molecules) {
        Compound c;
        // The atom count is set before the symbols are put in.
        c.SetAtomCount(static_cast<std::int16_t>(symbols.size()));
        c.PutSymbols(symbols);
        ours.push_back(c.GetFormula());
        // One molecule per line in list order, so the nth formula that comes back belongs to the
        // nth molecule.
        input += smiles + "\n";
    }
    // Stands before the Python run, so it is checked even where RDKit is missing.
    EXPECT_EQ(ours[4], "HCl"); // no carbon: H keeps its place before Cl
    std::string out;
    if (!RunPython(script, input, out)) GTEST_SKIP() << "RDKit (python3-rdkit) is not available";
    std::istringstream in(out);
    for (std::size_t k = 0; k < molecules.size(); ++k) {
        std::string formula;
        in >> formula;
        // The formula has already been read from the stream at this point; leaving before the read
        // would shift all later comparisons by one.
        if (molecules[k].first == "[Na+].[Cl-]") continue; // RDKit adds the charges
        EXPECT_EQ(ours[k], formula) << molecules[k].first;
    }
    // Without carbon or hydrogen the elements are in alphabetical order, although the sodium was
    // put in first.
    EXPECT_EQ(ours[3], "ClNa");
}

} // namespace
