#include "platform/HVWVariant.h"

#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Bytes of a variant record of `version` whose items `items` writes.
std::string Record(std::int16_t version, std::int32_t count, const std::function<void(HVWStorageRecord&)>& items) {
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

void Tag(HVWStorageRecord& r, const char (&t)[5]) { WriteLong(static_cast<std::int32_t>(MakeFourCC(t)), r); }

TEST(HVWVariant, ReadsTypedItems) {
    HVWVariant v;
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
    EXPECT_EQ(v.value.d, static_cast<double>(0.1f));

    HVWVariant s;
    ASSERT_EQ(ReadInto(s, Record(1, 1, [](HVWStorageRecord& r) {
                  Tag(r, "vSRT");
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
    const std::string cases[] = {
        Record(2, 1, [](HVWStorageRecord& r) { Tag(r, "vINT"); WriteLong(7, r); }),
        Record(1, 1000000, [](HVWStorageRecord& r) { Tag(r, "vINT"); }),                   // count beyond data
        Record(1, 1, [](HVWStorageRecord& r) { Tag(r, "pnam"); WriteLong(1 << 30, r); }),  // length beyond data
        Record(1, 1, [](HVWStorageRecord& r) { Tag(r, "pnam"); WriteLong(-1, r); }),
        Record(1, 2, [](HVWStorageRecord& r) { Tag(r, "vINT"); WriteLong(7, r); Tag(r, "vDBL"); }),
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
    HVWVariant wrong;
    EXPECT_EQ(ReadInto(wrong, cases[0]), kErrCodeBadVersion);
}

}  // namespace
