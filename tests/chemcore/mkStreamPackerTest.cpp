// The bit stream packer: field order and byte layout, the variable-length number, set and range forms,
// appending packers and the population count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chemcore/objects/mkSet.h"
#include "chemcore/perception/mkStreamPacker.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream as a text of 0 and 1, exactly as many bits as were written.
std::string Bits(mkStreamPacker& p) {
    // The bit count is read before DataAsVector(true) brings in the unfinished last byte, so the
    // zero bits that fill that byte stay out of the text.
    const int n = p.GetBitPosition();
    const Bytes& bytes = p.DataAsVector(true);
    std::string text;
    // Bit k lies in byte k / 8, counted from the top: k = 10 reads byte 1 shifted right by 5.
    for (int k = 0; k < n; ++k)
        text += (bytes[static_cast<std::size_t>(k / 8)] >> (7 - k % 8)) & 1 ? '1' : '0';
    return text;
}

std::string Repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

} // namespace

// Expected bytes are filled with zeros on the right: the bits 101 become 1010 0000, which is 0xA0.
TEST(mkStreamPackerTest, FieldsAreWrittenMostSignificantBitFirst) {
    mkStreamPacker p;
    p.WriteBit(true);
    p.WriteBit(false);
    p.WriteBit(true);
    EXPECT_EQ(p.DataAsVector(true), Bytes{0xA0});

    // 0x1ABC in 13 bits is 1101010111100, which splits into 11010101 (0xD5) and 11100 plus three
    // zero bits (0xE0).
    mkStreamPacker q;
    q.WriteBits16(13, 0x1ABC);
    EXPECT_EQ(q.DataAsVector(true), (Bytes{0xD5, 0xE0}));

    // A field wider than its value keeps only its low bits and never touches the next field.
    mkStreamPacker r;
    // Three low bits of 0xFF give 111, and the five zero bits after them must stay zero, so the
    // byte is 0xE0.
    r.WriteBits(3, 0xFF);
    r.WriteBits(5, 0);
    EXPECT_EQ(r.DataAsVector(true), Bytes{0xE0});

    // A full 32-bit field must not disturb the one behind it: the 4 bits of 0xA open a fifth byte
    // as 1010 0000.
    mkStreamPacker s;
    s.WriteBits32(32, 0x12345678u);
    s.WriteBits32(4, 0xA);
    EXPECT_EQ(s.DataAsVector(true), (Bytes{0x12, 0x34, 0x56, 0x78, 0xA0}));
}

// A byte that has just been filled is held back until something follows. After 16 bits
// DataAsVector(false) therefore shows one byte, the next bit brings out 0xEF, and Finish appends
// the single pending 1 as 0x80.
TEST(mkStreamPackerTest, AFilledByteIsAppendedByTheNextWriteOrFinish) {
    mkStreamPacker p;
    p.WriteBits16(16, 0xBEEF);
    EXPECT_EQ(p.DataAsVector(false).size(), 1u);
    p.WriteBit(true);
    EXPECT_EQ(p.DataAsVector(false), (Bytes{0xBE, 0xEF}));
    p.Finish();
    EXPECT_EQ(p.DataAsVector(false), (Bytes{0xBE, 0xEF, 0x80}));

    // Finishing an empty stream, even twice, must not add a zero byte.
    mkStreamPacker empty;
    empty.Finish();
    empty.Finish();
    EXPECT_TRUE(empty.DataAsVector(false).empty());
    EXPECT_EQ(empty.TakeBitString().tail, 0);

    // The first alignment fills 101 up to 0xA0; the second finds the stream on a byte boundary and
    // must add nothing. The tail after a full last byte is 8, while an empty stream has 0.
    mkStreamPacker aligned;
    aligned.WriteBits(3, 5);
    aligned.AlignToByte();
    aligned.AlignToByte();
    aligned.WriteBits(8, 0x81);
    EXPECT_EQ(aligned.DataAsVector(true), (Bytes{0xA0, 0x81}));
    EXPECT_EQ(aligned.TakeBitString().tail, 8);
}

// The first width is the bits needed for initMax, and each leading 0 widens it by step, up to 32;
// a 1 ends the prefix and the value follows. For 40 with (31, 3), 5 bits are too few, so one 0
// makes it 8: 01 00101000.
TEST(mkStreamPackerTest, VariableLengthNumbers) {
    struct Case {
        std::uint32_t value, initMax;
        int step;
        std::string bits;
    };
    // Two edges are easy to lose. With (7, 5) the widths run 3, 8, 13, 18, 23, 28 and then 32
    // instead of 33. With (2, 3) the value 3 exceeds initMax but still fits its two bits, so it
    // takes no widening, while 4 does.
    for (const Case& c : std::vector<Case>{
             {0, 31, 3, "100000"},
             {40, 31, 3,
              "01"
              "00101000"},
             {31, 31, 3,
              "1"
              "11111"},
             {0x80000000u, 7, 5, Repeat('0', 6) + "1" + "1" + Repeat('0', 31)},
             {0x20000, 0xFFFF, 16, "01" + std::string("00000000000000100000000000000000")},
             {70000, 31, 2, Repeat('0', 6) + "1" + "10001000101110000"},
             {3, 2, 3,
              "1"
              "11"},
             {4, 2, 3,
              "01"
              "00100"},
         }) {
        mkStreamPacker p;
        const int written = p.WriteVarUInt(c.value, c.initMax, c.step);
        EXPECT_EQ(Bits(p), c.bits) << c.value << " with " << c.initMax << "," << c.step;
        // The returned length counts the prefix as well as the value bits.
        EXPECT_EQ(written, static_cast<int>(c.bits.size()));
    }
}

TEST(mkStreamPackerTest, BitsNeededAndPopCount) {
    // Zero still takes one bit, and a negative number converted to unsigned has its top bit set,
    // so it takes all 32.
    for (auto [x, n] : std::vector<std::pair<std::uint32_t, int>>{{0, 1},
                                                                  {1, 1},
                                                                  {2, 2},
                                                                  {3, 2},
                                                                  {255, 8},
                                                                  {256, 9},
                                                                  {0xFFFFFFFFu, 32},
                                                                  {static_cast<std::uint32_t>(-5), 32}})
        EXPECT_EQ(mkBitsNeeded(x), n) << x;
    // The bytes of 0xF1F0F0F0 hold 5 + 4 + 4 + 4 set bits.
    EXPECT_EQ(mkPopCount32(0xF1F0F0F0u), 17);
    EXPECT_EQ(mkPopCount32(0), 0);
    EXPECT_EQ(mkPopCount32(0xFFFFFFFFu), 32);
}

TEST(mkStreamPackerTest, TextsAndByteStrings) {
    mkStreamPacker p;
    p.WriteText6("C1", 2);
    // Count 2 as (31, 3), then 'C' - 0x20 = 0x23 and '1' - 0x20 = 0x11 in six bits each.
    EXPECT_EQ(Bits(p), "100010"
                       "100011"
                       "010001");

    const std::uint8_t data[] = {0xAB, 0x01};
    // The byte count 2 comes first as 1 00010, then each byte in full.
    mkStreamPacker q;
    q.WriteByteString(data, 2, 0, 0);
    EXPECT_EQ(Bits(q), "100010"
                       "10101011"
                       "00000001");

    // One byte is counted as 1 00001, and the tail goes last in three bits: 12 is 1100, of which
    // the low bits 100 remain.
    mkBitString bs{{0xF0}, 12};
    mkStreamPacker r;
    r.WriteBitString(bs);
    EXPECT_EQ(Bits(r), "100001"
                       "11110000"
                       "100");
}

TEST(mkStreamPackerTest, APackerAppendsExactlyItsBits) {
    // Offsets 0 to 8 cover each position within a byte and one whole byte. The inner stream has 11
    // bits, so zero bits filling its last byte would show up here if they were copied along.
    for (int offset = 0; offset < 9; ++offset) {
        mkStreamPacker inner;
        inner.WriteBits16(11, 0x5A5); // 101 1010 0101
        mkStreamPacker outer;
        for (int i = 0; i < offset; ++i)
            outer.WriteBit(true);
        outer.WritePacker(inner);
        EXPECT_EQ(Bits(outer), Repeat('1', offset) + "10110100101") << offset;
    }
}

TEST(mkStreamPackerTest, SetForms) {
    // The leading 0 says that the set is not empty, and 11100 is the count of 28 member bytes for
    // size 219. Member 218 is 27 * 8 + 2, so it sets bit 2 of the last byte, counted from the low
    // end: 00000100. The size passed in matches the set's own and is not written.
    mkSet element(219);
    element.SetFixedSize(false);
    element.SetMember(218);
    mkStreamPacker a;
    mkPackSet(a, element, 219, false);
    EXPECT_EQ(Bits(a), "0"
                       "11100" +
                           Repeat('0', 27 * 8) + "00000100");

    mkSet empty(10);
    // With n < 0 an empty set is just its flag, without a size. With n = 0 the set's own size is
    // written, and the last argument decides whether it goes before or after the flag.
    mkStreamPacker b;
    mkPackSet(b, empty, -1, false);
    EXPECT_EQ(Bits(b), "1");
    mkStreamPacker c;
    mkPackSet(c, empty, 0, true);
    EXPECT_EQ(Bits(c), "1001010"
                       "1"); // size 10 as (63, 2), then empty
    mkStreamPacker d;
    mkPackSet(d, empty, 0, false);
    EXPECT_EQ(Bits(d), "1"
                       "1001010");

    // n < 0 stores the smallest size holding the members: 9 for {0, 8}, two member bytes.
    mkSet two(300);
    two.SetMember(0);
    two.SetMember(8);
    // Size 9 is 1 001001 as (63, 2), and the byte count 2 is 10. Members 0 and 8 are each the
    // lowest bit of their byte.
    mkStreamPacker e;
    mkPackSet(e, two, -1, false);
    EXPECT_EQ(Bits(e), "0"
                       "1001001"
                       "10"
                       "00000001"
                       "00000001");
    mkStreamPacker f;
    mkPackSet(f, two, -1, true);
    EXPECT_EQ(Bits(f), "1001001"
                       "0"
                       "10"
                       "00000001"
                       "00000001");

    // A fixed-size set never stores its size.
    mkSet fixed(16);
    // Member 15 is the top bit of the second byte. Here n = 0 and the last argument asks for the
    // size first, yet the stream starts with the flag.
    fixed.SetFixedSize(true);
    fixed.SetMember(15);
    mkStreamPacker g;
    mkPackSet(g, fixed, 0, true);
    EXPECT_EQ(Bits(g), "0"
                       "10"
                       "00000000"
                       "10000000");
}

TEST(mkStreamPackerTest, RangeForm) {
    // This range packs to a lone 0, with neither number written.
    const std::int32_t undefined[2] = {-487, 5};
    mkStreamPacker a;
    mkPackRange(a, undefined, 2, 2, 7, 5);
    EXPECT_EQ(Bits(a), "0");
    // After the leading 1, each end is a variable-length number with its own pair of parameters: 1
    // with (2, 2) is 1 01, and 6 with (7, 5) is 1 110.
    const std::int32_t range[2] = {1, 6};
    mkStreamPacker b;
    mkPackRange(b, range, 2, 2, 7, 5);
    EXPECT_EQ(Bits(b), "1"
                       "1"
                       "01"
                       "1"
                       "110");
}
