/*
 * Checks how a variant is read from a tagged record: a header with a version, an item count, then
 * items that each start with a four-character tag. Record builds such bytes in memory and ReadInto
 * feeds them to a variant, so a test can describe good and damaged records in the same way. One
 * test reads its bytes from a data file instead. A read either succeeds or returns a nonzero code,
 * and the failure cases expect the name and type to stay as they were.
 */
#include "platform/HVWVariant.h"

#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Bytes of a variant record of `version` whose items `items` writes.
std::string Record(std::int16_t version, std::int32_t count,
                   const std::function<void(HVWStorageRecord&)>& items) {
    // The count is written as given and not checked against what items writes, which is how the
    // damaged records below claim more items than they hold.
    HVWMemIO io;
    io.BeginWrite();
    HVWStorageRecord& r = *io.GetStorage();
    WriteStorageHeader(r, version);
    WriteLong(count, r);
    items(r);
    return io.buffer;
}

ErrCode ReadInto(HVWVariant& v, const std::string& bytes) {
    HVWMemIO io;
    io.BeginRead(bytes);
    return v.Read(*io.GetStorage());
}

// The code of a four-character text held in a table.
std::uint32_t Code(const char* s) {
    // Packs the first character into the highest byte: "vINT" becomes 0x76494E54. The unsigned
    // cast keeps a character above 0x7F from sign-extending over the bytes already packed.
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(s[i]);
    return v;
}

// The array reference accepts only literals of four characters plus the terminator. A tag held as
// a pointer has to go through Code instead.
void Tag(HVWStorageRecord& r, const char (&t)[5]) {
    WriteLong(static_cast<std::int32_t>(MakeFourCC(t)), r);
}

TEST(HVWVariant, ReadsTypedItems) {
    HVWVariant v;
    // The count of 3 covers the name and the extra text as well as the value, since each is an
    // item with its own tag.
    ASSERT_EQ(ReadInto(v, Record(1, 3,
                                 [](HVWStorageRecord& r) {
                                     Tag(r, "pnam");
                                     WriteLengthPrefixedString(r, "scale");
                                     Tag(r, "xtra");
                                     WriteLengthPrefixedString(r, "note");
                                     Tag(r, "vFLT");
                                     WriteDouble(0.1, r);
                                 })),
              0);
    EXPECT_EQ(v.name, "scale");
    EXPECT_EQ(v.text, "note");
    EXPECT_EQ(v.type, MakeFourCC("vFLT"));
    // The record holds a double, but a vFLT value passes through float precision, so the result
    // equals 0.1f widened and not 0.1.
    EXPECT_EQ(v.value.d, static_cast<double>(0.1f));

    HVWVariant s;
    ASSERT_EQ(ReadInto(s, Record(1, 1,
                                 [](HVWStorageRecord& r) {
                                     Tag(r, "vSRT");
                                     // Only the low 16 bits survive: 0x12348001 gives 0x8001,
                                     // which is -32767 as a signed short.
                                     WriteLong(0x12348001, r);
                                 })),
              0);
    EXPECT_EQ(s.type, MakeFourCC("vSRT"));
    EXPECT_EQ(s.value.s, static_cast<std::int16_t>(0x8001));
}

TEST(HVWVariant, DamagedOrWrongVersionLeavesVariantUnchanged) {
    const std::string good = Record(1, 1, [](HVWStorageRecord& r) {
        Tag(r, "vINT");
        WriteLong(42, r);
    });
    // The last record is the strictest: its first item is complete and only the second lacks its
    // value. The type must still be 0 afterwards, so items cannot be applied to the variant as
    // they are read.
    const std::string cases[] = {
        Record(2, 1,
               [](HVWStorageRecord& r) {
                   Tag(r, "vINT");
                   WriteLong(7, r);
               }),
        Record(1, 1000000, [](HVWStorageRecord& r) { Tag(r, "vINT"); }), // count beyond data
        Record(1, 1,
               [](HVWStorageRecord& r) {
                   Tag(r, "pnam");
                   WriteLong(1 << 30, r);
               }), // length beyond data
        Record(1, 1,
               [](HVWStorageRecord& r) {
                   Tag(r, "pnam");
                   WriteLong(-1, r);
               }),
        Record(1, 2,
               [](HVWStorageRecord& r) {
                   Tag(r, "vINT");
                   WriteLong(7, r);
                   Tag(r, "vDBL");
               }),
    };
    for (const auto& bytes : cases) {
        HVWVariant v("keep");
        EXPECT_NE(ReadInto(v, bytes), 0);
        EXPECT_EQ(v.name, "keep");
        EXPECT_EQ(v.type, 0u);
    }
    // Every truncation fails cleanly.
    for (size_t n = 0; n < good.size(); ++n) {
        HVWVariant v;
        EXPECT_NE(ReadInto(v, good.substr(0, n)), 0) << n;
    }
    HVWVariant v;
    EXPECT_EQ(ReadInto(v, good), 0);
    EXPECT_EQ(v.value.l, 42);
    // The loop accepts any nonzero code; a wrong version must also be reported by its own code.
    HVWVariant wrong;
    EXPECT_EQ(ReadInto(wrong, cases[0]), kErrCodeBadVersion);
}

TEST(HVWVariant, EachValueTagSetsTypeAndValue) {
    struct Case {
        const char* tag;
        std::function<void(HVWStorageRecord&)> value;
        std::function<bool(const HVWVariant&)> check;
    };
    // vINT and vLNG both land in value.l, and only the type tells them apart. vDBL keeps the full
    // 0.1, unlike vFLT.
    const Case cases[] = {
        {"vCHR", [](HVWStorageRecord& r) { WriteBytes(r, "\xF1", 1); },
         [](const HVWVariant& v) { return v.value.c == '\xF1'; }},
        {"vDBL", [](HVWStorageRecord& r) { WriteDouble(0.1, r); },
         [](const HVWVariant& v) { return v.value.d == 0.1; }},
        {"vINT", [](HVWStorageRecord& r) { WriteLong(-7, r); },
         [](const HVWVariant& v) { return v.value.l == -7; }},
        {"vLNG", [](HVWStorageRecord& r) { WriteLong(123456, r); },
         [](const HVWVariant& v) { return v.value.l == 123456; }},
    };
    for (const Case& c : cases) {
        HVWVariant v;
        const char* tag = c.tag;
        // The lambda captures locals by reference, which is fine because Record calls it before
        // returning.
        ASSERT_EQ(ReadInto(v, Record(1, 1,
                                     [&](HVWStorageRecord& r) {
                                         WriteLong(static_cast<std::int32_t>(Code(tag)), r);
                                         c.value(r);
                                     })),
                  0)
            << c.tag;
        EXPECT_EQ(v.type, Code(tag)) << c.tag;
        EXPECT_TRUE(c.check(v)) << c.tag;
    }
}

TEST(HVWVariant, BigEndianRecordFromFile) {
    // Binary mode keeps the bytes untranslated on platforms that convert line ends.
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/fuzz/hvw_variant/big_endian.bin", std::ios::binary);
    // The extra parentheses around the first iterator stop the line from being parsed as a
    // function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened yields an empty string, so the problem shows up here and not as
    // a read error below.
    ASSERT_FALSE(bytes.empty());
    HVWVariant v;
    // Nothing passes the byte order in; the same call that reads the records built in memory has
    // to cope with this one.
    ASSERT_EQ(ReadInto(v, bytes), 0);
    EXPECT_EQ(v.name, "depth");
    EXPECT_EQ(v.type, MakeFourCC("vLNG"));
    EXPECT_EQ(v.value.l, 42);
}

} // namespace
