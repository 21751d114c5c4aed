// The Tinker filters from the filter list: the type-number pairs, connections named by both atoms, symbols
// kept where the table has no row, the writer's header and type numbers, and damaged text.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "fileio/filters/TinkerFilter.h"
#include "forcefield/convert/StructureConversionInstall.h"
#include "formats/FormatCoreHooks.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

class TinkerFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        mm2 = &Filter("TinkerFilter(19)");
        mm3 = &Filter("TinkerFilter(20)");
    }
    HVWFilter* mm2 = nullptr;
    HVWFilter* mm3 = nullptr;
};

std::string TinkerSample() {
    return fileiotest::ReadFile(fileiotest::DataPath("fileio/records/formaldehyde.xyz"));
}

TEST(TinkerTypePairs, FirstPairAnswersBothWays) {
    // Reading: the first pair carrying the Tinker number; writing: the first pair carrying the program
    // number.
    EXPECT_EQ(ProgramTypeOfTinkerNumber(19, 13), 13);
    EXPECT_EQ(ProgramTypeOfTinkerNumber(19, 2), 2);
    EXPECT_EQ(ProgramTypeOfTinkerNumber(19, 6), 6);
    EXPECT_EQ(ProgramTypeOfTinkerNumber(19, 12345), -1);
    EXPECT_EQ(TinkerNumberOfProgramType(19, 0), 36);
    EXPECT_EQ(TinkerNumberOfProgramType(19, 474), -1);
    EXPECT_EQ(TinkerNumberOfProgramType(19, 99999), -1);
    // The MM3 differences (pair 11, 56, 110, 158) and pairs they leave alone; both MM3 variants share them.
    const struct {
        std::int32_t program, mm2, mm3;
    } rows[] = {{560, -1, 127}, {28, 28, 21},  {81, 6, 81}, {380, -1, 126},
                {1, 1, 1},      {120, 59, -1}, {40, 40, 8}};
    for (const auto& r : rows) {
        EXPECT_EQ(TinkerNumberOfProgramType(19, r.program), r.mm2) << r.program;
        EXPECT_EQ(TinkerNumberOfProgramType(20, r.program), r.mm3) << r.program;
        EXPECT_EQ(TinkerNumberOfProgramType(21, r.program), r.mm3) << r.program;
    }
}

// The program's type numbers are the MM2 (1991) set's: the MM2 variant writes and reads each of them as
// itself (a benzene carbon is 50, not 74; a nickel(II) 63, not the carbon radical's 29).
TEST(TinkerTypePairs, TheMM2SetsNumbersAreTheirOwn) {
    for (const std::int32_t number : {1, 3, 9, 29, 50, 60, 63, 72, 74, 75}) {
        EXPECT_EQ(TinkerNumberOfProgramType(19, number), number) << number;
        EXPECT_EQ(ProgramTypeOfTinkerNumber(19, number), number) << number;
    }
    EXPECT_EQ(TinkerNumberOfProgramType(19, 56), -1) << "no type of the set";
}

// N-methylbenzamide read from a molfile and written as Tinker MM2: each atom has the MM2 (1991) type of its
// kind, the amide nitrogen the set's amide type 9 (not the amine's 8) and the ring carbons the benzene type
// 50; as Open Babel's Tinker writer has the amide (it writes the older sets' 2 for the ring carbons).
TEST_F(TinkerFilterTest, WrittenTypesAreTheMM2SetsOwn) {
    InstallFormatCoreHooks();
    InstallStructureConversion();
    const std::string molfile =
        "\n  test\n\n 10 10  0  0  0  0  0  0  0  0999 V2000\n"
        "   -3.7977    0.6707    0.0000 C   0  0\n   -2.3110    0.8699    0.0000 N   0  0\n"
        "   -1.3951   -0.3180    0.0000 C   0  0\n   -1.9660   -1.7051    0.0000 O   0  0\n"
        "    0.0916   -0.1188    0.0000 C   0  0\n    0.6624    1.2683    0.0000 C   0  0\n"
        "    2.1491    1.4676    0.0000 C   0  0\n    3.0650    0.2796    0.0000 C   0  0\n"
        "    2.4942   -1.1075    0.0000 C   0  0\n    1.0075   -1.3067    0.0000 C   0  0\n"
        "  1  2  1  0\n  2  3  1  0\n  3  4  2  0\n  3  5  1  0\n  5  6  2  0\n"
        "  6  7  1  0\n  7  8  2  0\n  8  9  1  0\n  9 10  2  0\n 10  5  1  0\nM  END\n";
    HVWDocument* document = Open(Filter("MDLFilter(1)"), molfile, "benzamide.mol");
    ASSERT_TRUE(document) << Error();
    std::istringstream lines(Write(*mm2, document));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.substr(0, 5), " 19  ") << "every atom has a Tinker number";
    std::vector<int> types;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string serial, symbol;
        double x = 0, y = 0, z = 0;
        int type = 0;
        if (words >> serial >> symbol >> x >> y >> z >> type) types.push_back(type);
    }
    ASSERT_EQ(types.size(), 19u);
    // The heavy atoms in file order: methyl, amide N, carbonyl C, carbonyl O, six benzene carbons.
    EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + 10),
              (std::vector<int>{1, 9, 3, 7, 50, 50, 50, 50, 50, 50}));
    // Hydrogens: the methyl's three (5), the amide's N-H (28), the ring's five (5).
    std::vector<int> hydrogens(types.begin() + 10, types.end());
    std::sort(hydrogens.begin(), hydrogens.end());
    EXPECT_EQ(hydrogens, (std::vector<int>{5, 5, 5, 5, 5, 5, 5, 5, 28}));
}

// Centres the plainest row of a number misses, each as the MM2 (1991) set defines it: a carboxylate's
// carbon is the carbonyl carbon 3 (it was benzene's 50), a cumulated centre the sp carbon 4 (it was the
// alkane's 1), a pyrrole's NH nitrogen 40 with its hydrogen 28 (it was pyridine's 37), a pyridinium's and an
// iminium's nitrogen 73 and 74 (they were the ammonium's 39), a carboxylic acid's hydrogen 24 (it was the
// alcohol's 21), a phosphate's and a phosphonium's phosphorus 60 (they were the phosphine's 25). Pyridine,
// acetone, methylammonium, ethanol and trimethylphosphine keep theirs.
TEST_F(TinkerFilterTest, CentresOfTheirOwnTypeInTheMM2Set) {
    InstallFormatCoreHooks();
    InstallStructureConversion();
    const struct {
        const char* name;
        std::vector<int> heavy; // in file order
        int polarHydrogen;      // the type of each hydrogen on a nitrogen or an oxygen; 0: none
    } cases[] = {
        {"acetate", {1, 3, 7, 47}, 0},
        {"benzoate", {47, 3, 7, 50, 50, 50, 50, 50, 50}, 0},
        {"ketene", {2, 4, 7}, 0},
        {"allene", {2, 4, 2}, 0},
        {"carbon dioxide", {7, 4, 7}, 0},
        {"pyrrole", {50, 50, 50, 40, 50}, 28},
        {"imidazole", {50, 50, 40, 50, 37}, 28},
        {"pyridinium", {50, 50, 50, 73, 50, 50}, -1},
        {"iminium", {1, 2, 74, 1, 1}, 0},
        {"pyridine", {50, 50, 50, 37, 50, 50}, 0},
        {"acetone", {1, 3, 1, 7}, 0},
        {"methylammonium", {1, 39}, 48},
        {"acetic acid", {1, 3, 7, 6}, 24},
        {"ethanol", {1, 1, 6}, 21},
        {"trimethyl phosphate", {1, 6, 60, 7, 6, 1, 6, 1}, 0},
        {"tetramethylphosphonium", {1, 60, 1, 1, 1}, 0},
        {"trimethylphosphine", {1, 25, 1, 1}, 0},
    };
    const std::vector<std::string> records =
        recordtest::SdRecords(fileiotest::DataPath("fileio/records/mm2_typing.sdf"), 100);
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t k = 0; k < records.size(); ++k) {
        HVWDocument* document = Open(Filter("MDLFilter(1)"), records[k] + "$$$$\n", "typing.sdf");
        ASSERT_TRUE(document) << Error();
        const std::string written = Write(*mm2, document);
        // The file reads back: every number written has the row the reading looks up.
        ModelFileRecord back;
        EXPECT_EQ(ReadText(*mm2, written, back), 0) << cases[k].name << ": " << Error();
        std::istringstream lines(written);
        std::string line;
        std::getline(lines, line);
        std::vector<std::string> symbols;
        std::vector<int> types;
        std::vector<std::vector<int>> partners;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string serial, symbol;
            double x = 0, y = 0, z = 0;
            int type = 0;
            if (!(words >> serial >> symbol >> x >> y >> z >> type)) continue;
            symbols.push_back(symbol);
            types.push_back(type);
            partners.emplace_back();
            for (int p = 0; words >> p;)
                partners.back().push_back(p - 1);
        }
        std::vector<int> heavy;
        std::vector<int> polar;
        for (std::size_t i = 0; i < types.size(); ++i) {
            if (symbols[i] != "H") {
                heavy.push_back(types[i]);
                continue;
            }
            const std::string& on = symbols.at(static_cast<std::size_t>(partners[i].at(0)));
            if (on == "N" || on == "O") polar.push_back(types[i]);
        }
        EXPECT_EQ(heavy, cases[k].heavy) << cases[k].name;
        if (cases[k].polarHydrogen > 0) {
            EXPECT_FALSE(polar.empty()) << cases[k].name;
            EXPECT_EQ(polar, std::vector<int>(polar.size(), cases[k].polarHydrogen)) << cases[k].name;
        }
    }
}

TEST_F(TinkerFilterTest, ReadsTypesConnectionsAndSymbols) {
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*mm2, TinkerSample(), r), 0) << Error();
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"C", "O", "H", "H"}));
    EXPECT_EQ(r.typeTexts, (std::vector<std::string>{"3", "7", "5", "5"}));
    EXPECT_EQ(r.bondOrders, (std::vector<std::uint8_t>{2, 1, 1}));
    // A Tinker number without a pair keeps the file's symbol; "C-" reads as C; a later atom not naming an
    // earlier one back gives no bond and no message; blank and comment lines between atoms are skipped.
    ModelFileRecord odd;
    ASSERT_EQ(ReadText(*mm2, "3\n 1 Cl 0 0 0 999 2\n\n! note\n 2 C- 1.8 0 0 1 1 3\n 3 C 3.3 0 0 1\n", odd), 0)
        << Error();
    EXPECT_EQ(odd.symbols, (std::vector<std::string>{"Cl", "C", "C"}));
    EXPECT_EQ(odd.bondCount, 1);
    ModelFileRecord oneSided;
    EXPECT_EQ(ReadText(*mm2, "2\n 1 C 0 0 0 1\n 2 C 1.5 0 0 1 1\n", oneSided), kErrStored);
    EXPECT_NE(
        Error().find("the bonded atom of atom 2 cannot be read because the set of atoms bonded to that atom"),
        std::string::npos)
        << Error();
    // At most 12 bonds from a line.
    std::string many = "14\n";
    for (int i = 1; i <= 13; ++i)
        many += " " + std::to_string(i) + " H " + std::to_string(i) + " 0 0 5 14\n";
    many += " 14 C 0 5 0 1 1 2 3 4 5 6 7 8 9 10 11 12 13\n";
    ModelFileRecord hub;
    ASSERT_EQ(ReadText(*mm2, many, hub), 0) << Error();
    EXPECT_EQ(hub.bondCount, 12);
}

TEST_F(TinkerFilterTest, DamagedText) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"\n\n", ""},
        {"0\n", "the number of atoms cannot be read because it is less than 1"},
        {"1000000000\n 1 C 0 0 0 1\n", "because of insufficient memory"},
        {"2\n 1 C 0 0 0 1\n", "the text of atom 2 cannot be read because the file ends"},
        {"1\n x C 0 0 0 1\n", "the serial number of atom 1 cannot be read because it is not an integer"},
        {"1\n 1 C 0 0\n", "the z coordinate of atom 1 cannot be read because the line ends"},
    };
    for (const auto& c : cases) {
        ModelFileRecord r;
        EXPECT_NE(ReadText(*mm2, c.text, r), 0) << c.text;
        if (*c.error) EXPECT_NE(Error().find(c.error), std::string::npos) << c.text << ": " << Error();
    }
    recordtest::EveryCutReadsOrFails(*mm2, TinkerSample(), [](const ModelFileRecord&, std::size_t) {});
}

TEST_F(TinkerFilterTest, WrittenHeaderAndTypes) {
    HVWDocument* document = Open(*mm2, TinkerSample());
    ASSERT_TRUE(document) << Error();
    const std::string written = Write(*mm2, document);
    EXPECT_EQ(written.substr(0, 5), "  4  ") << written;
    EXPECT_NE(written.find("    1  C    0.000000    0.000000    0.000000    3    2    3    4\r\n"),
              std::string::npos)
        << written;
    HVWDocument* again = Open(*mm2, written);
    ASSERT_TRUE(again) << Error();
    EXPECT_EQ(recordtest::Take(Model(again), 4), recordtest::Take(Model(document), 4));

    // A type text without a number (an atom of no row) has no Tinker number: -1 and the negated count,
    // not the Tinker number of program type 0.
    ModelFileRecord r;
    r.atomCount = 2;
    r.positions = {{0, 0, 0}, {1.5, 0, 0}};
    r.serialNumbers = {1, 2};
    r.symbols = {"Fe", "C"};
    r.typeTexts = {"Fe", "1"};
    HVWMemIO io;
    io.BeginWrite();
    ASSERT_EQ(mm2->WriteRecord(r, *io.GetStorage()), 0);
    EXPECT_EQ(io.buffer.substr(0, 24), "  -2  Tinker MM2 Input\r\n") << io.buffer;
    EXPECT_NE(io.buffer.find("   -1\r\n"), std::string::npos) << io.buffer;
    EXPECT_NE(io.buffer.find("    1\r\n"), std::string::npos) << io.buffer;
    // Such a file, its count negated, opens with its atoms.
    ModelFileRecord back;
    ASSERT_EQ(ReadText(*mm2, io.buffer, back), 0) << Error();
    EXPECT_EQ(back.atomCount, 2);
    EXPECT_EQ(back.symbols, (std::vector<std::string>{"Fe", "C"}));
}

TEST_F(TinkerFilterTest, OpenBabelReadsOursAndWeReadOpenBabels) {
    // Open Babel gives MM2 type numbers of its own typing; atoms, coordinates and bonds are compared.
    if (!PeerBothWays(*mm2, "txyz", 1e-4, true)) GTEST_SKIP() << "no Open Babel";
    EXPECT_TRUE(PeerBothWays(*mm3, "txyz", 1e-4, true, false));
}

} // namespace
