/*
 * Checks how a list of named properties travels through a compound's chunks: the exact bytes
 * written, what a read gives back and what it leaves in the compound. A successful read takes the
 * property chunk out of the compound, while a failed one leaves it there. Reordering is tested on
 * a property's raw values, without a compound.
 */
#include "model/objects/NamedPropertyList.h"

#include <gtest/gtest.h>

#include <cstring>

#include "model/records/Compound.h"
#include "platform/ErrorCodes.h"
#include "platform/FourCC.h"

namespace {

// Copies the host's byte order, so the result is little-endian on a little-endian machine.
std::string LE32(std::uint32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

TEST(NamedPropertyListTest, ChunksRoundTripAndTheirBytes) {
    NamedPropertyList list("MOPACr");
    auto p = std::make_unique<NamedProperty>("Partial Charges");
    const double values[] = {0.25, -0.5, 0.125};
    p->SetData(values, sizeof values, MakeFourCC("doub"));
    list.Add(std::move(p));
    Compound c;
    ASSERT_EQ(list.WriteToCompound(c), 0);
    EXPECT_EQ(c.chunks[MakeFourCC("pnam")], "MOPACr");
    // One property holding three chunks, each a tag, a length and its bytes with no padding, even
    // after the 15-byte name. The explicit length 6 keeps the leading zero byte.
    const std::string expected = std::string("\0\1DNIW", 6) + LE32(1) + LE32(3) + LE32(MakeFourCC("pnam")) +
                                 LE32(15) + "Partial Charges" + LE32(MakeFourCC("pTYP")) + LE32(4) +
                                 LE32(MakeFourCC("doub")) + LE32(MakeFourCC("data")) + LE32(24) +
                                 std::string(reinterpret_cast<const char*>(values), 24);
    EXPECT_EQ(c.chunks[MakeFourCC("pMPo")], expected);
    NamedPropertyList back;
    ASSERT_EQ(back.ReadFromCompound(c), 0);
    EXPECT_EQ(back.name, "MOPACr");
    ASSERT_NE(back.Find("Partial Charges"), nullptr);
    EXPECT_EQ(back.Find("partial charges"), nullptr);
    double v = 0;
    EXPECT_EQ(back.Find("Partial Charges")->GetElement(&v, 2, 8), 0);
    EXPECT_EQ(v, 0.125);
    // Three values give indexes 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(back.Find("Partial Charges")->GetElement(&v, 3, 8), ErrInvalidData());
    EXPECT_FALSE(c.HasChunk(MakeFourCC("pMPo")));

    NamedPropertyList empty;
    // A property without data gives nothing to write, so no chunk is made.
    empty.Add(std::make_unique<NamedProperty>("x"));
    Compound d;
    EXPECT_EQ(empty.WriteToCompound(d), ErrNotFound());
    EXPECT_FALSE(d.HasChunk(MakeFourCC("pMPo")));
}

TEST(NamedPropertyListTest, ReorderMovesValuesAndSkipsEntriesOutsideThem) {
    NamedProperty p("n");
    const std::int32_t v[] = {10, 20, 30};
    p.SetData(v, sizeof v, MakeFourCC("long"));
    // Entry i is the new place of value i: 10 goes to place 2, 20 to 0 and 30 to 1.
    p.Reorder({2, 0, 1});
    std::int32_t out[3];
    std::memcpy(out, p.data.data(), 12);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[1], 30);
    EXPECT_EQ(out[2], 10);
    // Places 7 and -1 do not exist, so 20 and 30 are dropped. 10 moves to place 0, and place 1,
    // which nothing fills, reads as zero.
    p.Reorder({7, -1, 0});
    std::memcpy(out, p.data.data(), 12);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 0);
}

TEST(NamedPropertyListTest, DamagedStreamsKeepWhatWasRead) {
    Compound c;
    // The count promises two billion properties but no bytes follow, so the read must end with an
    // error.
    c.SetChunkData(MakeFourCC("pMPo"), std::string("\0\1DNIW", 6) + LE32(2000000000));
    NamedPropertyList list;
    EXPECT_EQ(list.ReadFromCompound(c), ErrEndOfData());
    EXPECT_TRUE(c.HasChunk(MakeFourCC("pMPo")));
}

} // namespace
