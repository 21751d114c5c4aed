// The ROSDAL writer from the filter list: chains of numbered atoms, first mentions with element and charge,
// bond symbols, and numbers beyond 16 bits.
#include <gtest/gtest.h>

#include "tests/fileio/RecordFilterSupport.h"

namespace {

class ROSDALFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        // The filter belongs to the filter list; the fixture holds a plain pointer and does not
        // delete it.
        rosdal = &Filter("ROSDALFilter");
    }
    // The text of a record of the atoms (numbered 1, 2, ...) and bonds (1-based atoms, order).
    std::string Text(std::vector<std::string> symbols, std::vector<std::array<int, 3>> bonds,
                     std::vector<double> charges = {}) {
        ModelFileRecord r;
        r.atomCount = static_cast<std::int32_t>(symbols.size());
        for (std::size_t i = 0; i < symbols.size(); ++i)
            r.serialNumbers.push_back(static_cast<std::int32_t>(i) + 1);
        r.symbols = symbols;
        // Without charges each atom gets 0, so the charge list stays as long as the symbol list.
        r.charges = charges.empty() ? std::vector<double>(symbols.size(), 0) : charges;
        for (const auto& b : bonds) {
            // The test cases count atoms from 1 as the ROSDAL text does, but the record's bond
            // indices count from 0.
            r.bondAtoms1.push_back(b[0] - 1);
            r.bondAtoms2.push_back(b[1] - 1);
            r.bondOrders.push_back(static_cast<std::uint8_t>(b[2]));
        }
        r.bondCount = static_cast<std::int32_t>(bonds.size());
        HVWMemIO io;
        io.BeginWrite();
        EXPECT_EQ(rosdal->WriteRecord(r, *io.GetStorage()), 0);
        return io.buffer;
    }
    HVWFilter* rosdal = nullptr;
};

TEST_F(ROSDALFilterTest, ChainsBranchesAndFirstMentions) {
    EXPECT_EQ(Text({"C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}}), "1-2-3.@");
    // The chain starts at atom 1 although the bond is given as 2 to 1. Atom 4 does not fit in the
    // chain, so a comma opens a new one at 2.
    EXPECT_EQ(Text({"C", "C", "C", "C"}, {{2, 1, 1}, {2, 3, 1}, {2, 4, 1}}), "1-2-3,2-4.@");
    // The bond that closes the ring becomes a chain of its own.
    EXPECT_EQ(Text({"C", "C", "C"}, {{1, 2, 1}, {2, 3, 1}, {1, 3, 1}}), "1-2-3,1-3.@");
    EXPECT_EQ(Text({"C", "O"}, {{1, 2, 2}}), "1=2O.@");
    // Carbon is written as a bare number. Nitrogen adds its element and charge at the first
    // mention, and # marks the triple bond.
    EXPECT_EQ(Text({"C", "N", "C"}, {{1, 2, 1}, {2, 3, 3}}, {0, 1, 0}), "1-2N(+1.0000)#3.@");
    // Orders without a symbol of their own, such as 0 and 5, are written as a question mark.
    EXPECT_EQ(Text({"C", "C"}, {{1, 2, 0}}), "1?2.@");
    EXPECT_EQ(Text({"C", "C"}, {{1, 2, 5}}), "1?2.@");
    // Atoms without bonds do not appear at all, so only the terminator is left.
    EXPECT_EQ(Text({"C", "Cl"}, {}), ".@");
    // Numbers past 16 bits keep their value.
    std::vector<std::string> many(40000, "C");
    // 40000 is above 32767 and would turn into -25536 in a signed 16-bit number.
    const std::string text = Text(many, {{39999, 40000, 1}});
    EXPECT_EQ(text, "39999-40000.@");
}

TEST_F(ROSDALFilterTest, AModelWritesThroughTheFilterList) {
    HVWDocument* document =
        Open(Filter("Cart1Filter"), "3\nO 1 0 0 0 6 2\nC 2 1.43 0 0 1 1 3\nC 3 2.0 1.4 0 1 2\n");
    ASSERT_TRUE(document) << Error();
    const std::string text = Write(*rosdal, document);
    EXPECT_EQ(text.substr(text.size() - 2), ".@");
    EXPECT_NE(text.find("O"), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\n"), std::string::npos) << "no line end";
}

} // namespace
