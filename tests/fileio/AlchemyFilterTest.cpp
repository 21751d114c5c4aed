// The Alchemy filter from the filter list: atoms by their Alchemy types, bond type words, the comment after
// the bonds, the writer's columns read back (coordinates of -100 and below included), and damaged text.
#include <gtest/gtest.h>

#include "fileio/filters/AlchemyFilter.h"
#include "platform/FourCC.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

// Runs Alchemy text through the filter at two levels. ReadText fills a bare ModelFileRecord, where
// symbols, bond orders and the stored error can be checked directly, while Open and Write go
// through a whole document, for the round trips. SetUp fetches the filter anew for each test,
// after the base class has set itself up, and the fixture keeps only a pointer to it. The bad
// texts are built inline from a count line, atom rows and bond rows, and the sample file serves
// the other cases.
class AlchemyFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        alchemy = &Filter("AlchemyFilter");
    }
    HVWFilter* alchemy = nullptr;
};

std::string AlchemySample() {
    return fileiotest::ReadFile(std::string(VERANTH_TEST_DATA) + "/fileio/records/formaldehyde.alc");
}

TEST_F(AlchemyFilterTest, ReadsTypesBondWordsAndTheComment) {
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*alchemy, AlchemySample(), r), 0) << Error();
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"C", "O", "H", "H"}));
    // The type text keeps the file's own word, C2 or O2, beside the element symbol derived from
    // it.
    EXPECT_EQ(r.typeTexts, (std::vector<std::string>{"C2", "O2", "H", "H"}));
    EXPECT_EQ(r.bondOrders, (std::vector<std::uint8_t>{2, 1, 1}));
    EXPECT_DOUBLE_EQ(r.positions[2].y, 0.94);
    std::string comment;
    ASSERT_EQ(r.compound.GetChunkData(MakeFourCC("comm"), comment), 0);
    // The comment is expected to start with a line end, so the bytes after the bond rows are kept
    // as they stand, CR LF included.
    EXPECT_EQ(comment, "\r\nformaldehyde, drawn by hand");

    // Type words by their 2nd and 3rd characters: AMIDE reads single, AROMATIC delocalised (then given an
    // alternating form: a lone delocalised bond is double).
    const std::string head = "    2 ATOMS,     1 BONDS\n    1 C3     0.0000   0.0000   0.0000\n"
                             "    2 N3     1.4700   0.0000   0.0000\n";
    // xRO shares only its 2nd and 3rd characters with AROMATIC, so it shows that the rest of the
    // word does not count. TRIPLE (RI) and xRO (RO) differ in the 3rd alone, so both characters
    // are needed.
    for (const auto& [word, order] :
         std::vector<std::pair<std::string, int>>{{"AMIDE", 1}, {"TRIPLE", 3}, {"xRO", 2}}) {
        ModelFileRecord b;
        ASSERT_EQ(ReadText(*alchemy, head + "     1    1     2  " + word + "\n", b), 0)
            << word << ": " << Error();
        EXPECT_EQ(b.bondOrders.at(0), order) << word;
    }
    ModelFileRecord gl;
    // GLOBAL has LO in those places. It must fail with a stored reason, not fall back to some
    // default order.
    EXPECT_EQ(ReadText(*alchemy, head + "     1    1     2  GLOBAL\n", gl), kErrStored);
    EXPECT_NE(Error().find("the bond order of bond 1 cannot be read because it must be between 0 and 5"),
              std::string::npos)
        << Error();
}

TEST_F(AlchemyFilterTest, BadCountsFieldsAndBondAtoms) {
    const std::string atom1 = "    1 C3     0.0000   0.0000   0.0000\n",
                      atom2 = "    2 C3     1.5400   0.0000   0.0000\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"    0 ATOMS,     0 BONDS\n", "the number of atoms cannot be read because it is less than 1"},
        {"   -3 ATOMS,     0 BONDS\n", "it is less than 1"},
        {"    2 ATOMS,    -1 BONDS\n" + atom1 + atom2,
         "the number of bonds cannot be read because it is less than 0"},
        {"99999 ATOMS,     0 BONDS\n", "the number of atoms cannot be read because of insufficient memory"},
        {"    2 ATOMS,     0 BONDS\n" + atom1,
         "the text of atom 2 cannot be read because the file ends unexpectedly"},
        {"    2 ATOMS,     0 BONDS\n" + atom1 + "\n" + atom2,
         "the text of atom 2 cannot be read because an unexpected blank line"},
        {"    1 ATOMS,     0 BONDS\n    1 C3     0.0000   x.0000   0.0000\n",
         "the y coordinate of atom 1 cannot be read because it is not a number (Line Number 2;"},
        {"    1 ATOMS,     0 BONDS\n    1 C3     0.0000\n",
         "the y coordinate of atom 1 cannot be read because the line ends"},
        {"    2 ATOMS,     0 BONDS\n" + atom1 + atom1,
         "the serial number of atom 2 cannot be read because it is a duplicate"},
        {"    2 ATOMS,     1 BONDS\n" + atom1 + atom2,
         "the text of bond 1 cannot be read because the file ends"},
    };
    for (const auto& c : cases) {
        ModelFileRecord r;
        EXPECT_EQ(ReadText(*alchemy, c.text, r), kErrStored) << c.text;
        EXPECT_NE(Error().find(c.error), std::string::npos) << c.text << ": " << Error();
    }
    // A failed open names the file and leaves no model.
    EXPECT_EQ(Open(*alchemy, "    2 ATOMS,     0 BONDS\n" + atom1, "short.alc"), nullptr);
    // The name passed to Open must appear in quotes in the stored message.
    EXPECT_NE(Error().find("\"short.alc\""), std::string::npos) << Error();
}

TEST_F(AlchemyFilterTest, WrittenFilesReadBackWithTheirCoordinatesAndOrders) {
    // Atoms far out on the negative side: a coordinate of -100 and below fills all nine columns.
    const std::string text = "    3 ATOMS,     2 BONDS\n    1 C2  -123.4567 -99.9999-100.0000\n"
                             "    2 C2  -122.1167 -99.9999-100.0000\n    3 H   -124.0000-100.9000-100.0000\n"
                             "     1    1     2  DOUBLE\n     2    1     3  SINGLE\n";
    // This document must stay usable after the second Open below, since the comparison reads both
    // models.
    HVWDocument* document = Open(*alchemy, text);
    ASSERT_TRUE(document) << Error();
    const std::string written = Write(*alchemy, document);
    // In the input, -99.9999-100.0000 runs together and can only be split by columns. The writer
    // puts a blank before a value that fills nine columns, so -100.0000 takes ten here, and the
    // reader has to take both forms.
    EXPECT_NE(written.find("    1 C2   -123.4567 -99.9999 -100.0000\r\n"), std::string::npos) << written;
    // The bond word is padded to eight characters, hence the two blanks after DOUBLE.
    EXPECT_NE(written.find("     1    1     2  DOUBLE  \r\n"), std::string::npos) << written;
    HVWDocument* again = Open(*alchemy, written);
    ASSERT_TRUE(again) << Error() << "\n" << written;
    EXPECT_EQ(recordtest::Take(Model(again), 4), recordtest::Take(Model(document), 4));

    // The sample, and a ring written with its aromatic bonds.
    HVWDocument* sample = Open(*alchemy, AlchemySample());
    ASSERT_TRUE(sample) << Error();
    HVWDocument* back = Open(*alchemy, Write(*alchemy, sample));
    ASSERT_TRUE(back) << Error();
    EXPECT_EQ(recordtest::Take(Model(back), 4), recordtest::Take(Model(sample), 4));
}

TEST_F(AlchemyFilterTest, LineEndsLongLinesAndCuts) {
    ModelFileRecord lf;
    std::string text = AlchemySample();
    // The sample without its CR characters is the base from which the other line ends and widths
    // are made.
    std::string plain;
    for (char c : text)
        if (c != '\r') plain += c;
    ASSERT_EQ(ReadText(*alchemy, plain, lf), 0) << Error();
    // Every LF becomes CR LF or a lone CR, and the bonds and the number of atoms must not change.
    for (const std::string& eol : {std::string("\r\n"), std::string("\r")}) {
        std::string other;
        for (char c : plain)
            other += c == '\n' ? eol : std::string(1, c);
        ModelFileRecord r;
        ASSERT_EQ(ReadText(*alchemy, other, r), 0) << Error();
        EXPECT_EQ(r.bondOrders, lf.bondOrders);
        EXPECT_EQ(r.positions.size(), lf.positions.size());
    }
    // Blanks fill each line up to the width: a line of 20 characters gets 235 of them at 255. No
    // line of the sample may be longer than 255, as the unsigned subtraction would wrap round to a
    // huge count.
    for (std::size_t width : {255u, 256u, 100000u}) {
        std::string wide;
        std::istringstream in(plain);
        for (std::string line; std::getline(in, line);)
            wide += line + std::string(width - line.size(), ' ') + "\n";
        ModelFileRecord r;
        ASSERT_EQ(ReadText(*alchemy, wide, r), 0) << width << ": " << Error();
        EXPECT_EQ(r.bondOrders, lf.bondOrders) << width;
    }
    // The sample has three bonds. A cut within the comment may still read, but one that loses a
    // bond row has to fail and not give a model with fewer bonds.
    recordtest::EveryCutReadsOrFails(*alchemy, plain, [&](const ModelFileRecord& r, std::size_t cut) {
        EXPECT_EQ(r.bondCount, 3) << "a cut file reads only with every bond line: " << cut;
    });
}

TEST_F(AlchemyFilterTest, OpenBabelReadsOursAndWeReadOpenBabels) {
    // A false result means that Open Babel is not there, which skips the test and does not fail
    // it.
    if (!PeerBothWays(*alchemy, "alc", 1e-3, true)) GTEST_SKIP() << "no Open Babel";
}

} // namespace
