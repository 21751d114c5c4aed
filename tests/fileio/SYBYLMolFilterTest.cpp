// The SYBYL MOL filter from the filter list: the three counted blocks, type texts through the table, bond
// orders, the writer's header and columns, and damaged text.
#include <gtest/gtest.h>

#include "tests/fileio/RecordFilterSupport.h"

namespace {

// Runs one filter on text held in memory, along two paths. ReadText and WriteRecord work on a bare
// ModelFileRecord, which exposes parsed fields and exact columns, while Open and Write go through
// a whole document for the round trip. Setup looks the filter up by its list name, and the tests
// share that pointer.
class SYBYLMolFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        mol = &Filter("SYBYLMolFilter");
    }
    // Borrowed: the address of the reference Filter returns, so the fixture does not delete it.
    HVWFilter* mol = nullptr;
};

// The expected values below depend on this file's contents: four atoms in the order C, O, H, H and
// three bonds, the first of them double.
std::string SybylMolSample() {
    return fileiotest::ReadFile(fileiotest::DataPath("fileio/records/formaldehyde.sml"));
}

TEST_F(SYBYLMolFilterTest, ReadsTheBlocks) {
    ModelFileRecord r;
    ASSERT_EQ(ReadText(*mol, SybylMolSample(), r), 0) << Error();
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"C", "O", "H", "H"}));
    EXPECT_EQ(r.bondOrders, (std::vector<std::uint8_t>{2, 1, 1}));
    EXPECT_DOUBLE_EQ(r.positions[1].x, 1.2);
    // Orders outside 1 to 5 read single; a symbol after column 35 is not read.
    const std::string two =
        "   2 MOL\n   1 C.3   0.0000   0.0000   0.0000Xx\n   2 C.3   1.5400   0.0000   0.0000Xx\n";
    for (const char* order : {"0", "7"}) {
        // A fresh record for each order, so values left from the previous read cannot satisfy the
        // checks.
        ModelFileRecord b;
        // The bond's three numbers fill columns 1 to 12 and the 12 blanks run to column 24, which
        // puts the order in column 25.
        ASSERT_EQ(
            ReadText(*mol, two + "   1 MOL\n   1   1   2" + std::string(12, ' ') + order + "\n   0 MOL\n", b),
            0)
            << Error();
        EXPECT_EQ(b.bondOrders, (std::vector<std::uint8_t>{1})) << order;
        EXPECT_EQ(b.symbols, (std::vector<std::string>{"C", "C"}));
    }
}

TEST_F(SYBYLMolFilterTest, DamagedText) {
    const std::string a1 = "   1 C.3   0.0000   0.0000   0.0000\n",
                      a2 = "   2 C.3   1.5400   0.0000   0.0000\n";
    const struct {
        std::string text;
        const char* error; // empty: the end-of-data code without a message
    } cases[] = {
        {"\n  \n", ""},
        {"0 MOL\n", "the number of atoms cannot be read because it is less than 1"},
        {"1000000000 MOL\n" + a1, "the number of atoms cannot be read because of insufficient memory"},
        {"   2 MOL\n" + a1 + "\n" + a2,
         "the text of atom 2 cannot be read because an unexpected blank line was found"},
        {"   2 MOL\n" + a1 + "   1 C.3   1.5400   0.0000   0.0000\n",
         "the serial number of atom 2 cannot be read because it is a duplicate"},
        {"   1 MOL\n   1 C.3   0.0000   0.00yy   0.0000\n",
         "the y coordinate of atom 1 cannot be read because it is not a number (Line Number 2;"},
        {"   2 MOL\n" + a1 + a2 + "   1 MOL\n   1   1   1            1\n   0 MOL\n",
         "the second atom of bond 1 cannot be read because it is the same as the first bond atom"},
        {"   2 MOL\n" + a1 + a2 + "   1 MOL\n   1   1   2            1\n",
         "the number of ignored lines cannot be read because the file ends"},
        {"   2 MOL\n" + a1 + a2 + "   0 MOL\n   2 MOL\n x\n",
         "the text of ignored lines cannot be read because the file ends"},
        {"   2 MOL\n" + a1 + a2, "the number of bonds cannot be read because the file ends"},
    };
    for (const auto& c : cases) {
        ModelFileRecord r;
        const ErrCode err = ReadText(*mol, c.text, r);
        EXPECT_NE(err, 0) << c.text;
        // A case without a message checks the code alone. The others match part of the message, so
        // wording after the quoted piece may vary.
        if (*c.error) EXPECT_NE(Error().find(c.error), std::string::npos) << c.text << ": " << Error();
    }
    // A cut that still reads must hold all three bonds; a shortened bond block may not pass as a
    // smaller molecule.
    recordtest::EveryCutReadsOrFails(*mol, SybylMolSample(), [&](const ModelFileRecord& r, std::size_t cut) {
        EXPECT_EQ(r.bondCount, 3) << cut;
    });
}

TEST_F(SYBYLMolFilterTest, WrittenLayoutReadsBack) {
    HVWDocument* document = Open(*mol, SybylMolSample());
    ASSERT_TRUE(document) << Error();
    const std::string written = Write(*mol, document);
    // The count, " MOL", blanks, the title ending in column 48, then 0 in 15 columns.
    ModelFileRecord titled;
    titled.fileName = "abcde";
    // The count and the lengths of the three vectors are kept equal by hand, as no reader fills
    // this record.
    titled.atomCount = 3;
    titled.positions.resize(3);
    titled.typeTexts.assign(3, "C.3");
    titled.symbols.assign(3, "C");
    HVWMemIO io;
    io.BeginWrite();
    ASSERT_EQ(mol->WriteRecord(titled, *io.GetStorage()), 0);
    // The title is right-aligned: 8 characters of count and MOL, 35 blanks and 5 letters make 48;
    // 14 blanks and the 0 end at column 63.
    EXPECT_EQ(io.buffer.substr(0, io.buffer.find("\r\n")),
              "   3 MOL" + std::string(35, ' ') + "abcde" + std::string(14, ' ') + "0");
    EXPECT_NE(written.find("   1 C.2   0.0000   0.0000   0.0000C\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("   1   1   2            2\r\n"), std::string::npos) << written;
    // The third block is empty but its count is still written, because reading fails when the file
    // ends before it.
    EXPECT_EQ(written.substr(written.size() - 10), "   0 MOL\r\n");
    HVWDocument* again = Open(*mol, written);
    ASSERT_TRUE(again) << Error() << "\n" << written;
    // Models are compared rather than text, so header differences from the sample do not matter.
    EXPECT_EQ(recordtest::Take(Model(again), 4), recordtest::Take(Model(document), 4));
}

} // namespace
