/*
 * Checks how atom type name lists and real matrices are stored, and how counts in damaged data are
 * handled. Mem supplies a memory record that is written, then switched to reading its own bytes or
 * hand-made ones, for which Le32 builds the counts. Failed calls are judged by what they leave
 * behind as well as by their code: an empty buffer after a refused write, an untouched target
 * after a refused read. The last two tests repeat the reads over StreamRecord, first with
 * oversized counts under a memory budget, then with valid data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "platform/AtomTypeNameList.h"
#include "platform/FileIO.h"
#include "platform/RealMatrix.h"
#include "platform/SimpleTable.h"
#include "platform/StorageRecord.h"
#include "tests/support/Budget.h"
#include "tests/support/StreamRecord.h"

namespace {

// One record for both directions: it is constructed ready for writing, then Rewound or ReadFrom
// switches it to reading. The references handed out belong to io, so they must not outlive the
// Mem.
struct Mem {
    explicit Mem(std::uint32_t tag = kByteOrderLittleEndian) { Reset(tag); }
    void Reset(std::uint32_t tag) {
        io.BeginWrite();
        io.GetStorage()->byteOrderTag = tag;
    }
    // Copies the bytes first, so BeginRead is not handed the buffer of the very object it changes,
    // and puts the tag back afterwards so the data is read in the order it was written.
    HVWStorageRecord& Rewound() {
        std::string bytes = io.buffer;
        std::uint32_t tag = io.GetStorage()->byteOrderTag;
        io.BeginRead(bytes);
        io.GetStorage()->byteOrderTag = tag;
        return *io.GetStorage();
    }
    HVWStorageRecord& ReadFrom(const std::string& bytes, std::uint32_t tag = kByteOrderLittleEndian) {
        io.BeginRead(bytes);
        io.GetStorage()->byteOrderTag = tag;
        return *io.GetStorage();
    }
    HVWStorageRecord& r() { return *io.GetStorage(); }
    HVWMemIO io;
};

// Produces the low byte first on any host. The shift works on the unsigned value, so a negative
// count keeps its bit pattern: -1 becomes FF FF FF FF.
std::string Le32(std::int32_t v) {
    std::string s(4, '\0');
    auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k)
        s[k] = static_cast<char>((u >> (8 * k)) & 0xFF);
    return s;
}

TEST(AtomTypeNameListTest, RoundTripKeepsEntriesAndStoredForm) {
    AtomTypeNameList list;
    list.entries.emplace_back("C.3");
    // 32767 is the largest number the 16-bit stored form can hold, and -5 shows that the sign
    // survives although the list keeps 32-bit values in memory.
    list.entries.back().numbers = {1, 7, 32767, -5};
    list.entries.emplace_back("H"); // no numbers
    Mem m;
    ASSERT_EQ(list.Write(m.r()), 0);
    // count, then "C.3": 4 + 3 bytes of name, 4 of count, 4 x 2 of numbers; "H": 4 + 1 + 4.
    EXPECT_EQ(m.io.buffer.size(), 4u + (4 + 3 + 4 + 8) + (4 + 1 + 4));
    AtomTypeNameList back;
    ASSERT_EQ(back.Read(m.Rewound()), 0);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0].name, "C.3");
    EXPECT_EQ(back.entries[0].numbers, (std::vector<std::int32_t>{1, 7, 32767, -5}));
    EXPECT_EQ(back.entries[1].name, "H");
    EXPECT_TRUE(back.entries[1].numbers.empty());

    // A zero count by itself, four bytes, is a complete record and not a truncated one.
    AtomTypeNameList empty;
    ASSERT_EQ(empty.Read(m.ReadFrom(Le32(0))), 0);
    EXPECT_TRUE(empty.entries.empty());
}

TEST(AtomTypeNameListTest, NumberBeyondSixteenBitsFailsToWriteInsteadOfWrapping) {
    // The first two are the nearest values outside -32768 to 32767; 70000 would turn into 4464 if
    // it were cut to 16 bits.
    for (std::int32_t bad : {32768, -32769, 70000}) {
        AtomTypeNameList list;
        list.entries.emplace_back("N.am");
        list.entries.emplace_back("O.2");
        // The bad number comes last, after a valid entry and a valid number, yet the buffer must
        // stay empty. Write therefore has to check the whole list before it stores its first byte.
        list.entries.back().numbers = {3, bad};
        Mem m;
        EXPECT_EQ(list.Write(m.r()), ErrInvalidData()) << bad;
        EXPECT_TRUE(m.io.buffer.empty()) << "nothing written for " << bad;
    }
}

TEST(AtomTypeNameListTest, DamagedDataFailsCleanly) {
    AtomTypeNameList list;
    list.entries.emplace_back("C.ar");
    list.entries.back().numbers = {1, 2, 3};
    Mem w;
    ASSERT_EQ(list.Write(w.r()), 0);
    const std::string good = w.io.buffer;
    // Truncated at every offset: an error, never a partial entry reported as success.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        Mem m;
        AtomTypeNameList back;
        EXPECT_NE(back.Read(m.ReadFrom(good.substr(0, cut))), 0) << cut;
        EXPECT_TRUE(back.entries.empty()) << cut;
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each row spoils one field in the stored order: entry count, name length, name, number count.
    // The count 0x40000000 at two bytes a number asks for 2^31 bytes, which no longer fits a
    // signed 32-bit size, so the product must not be formed in that type.
    const std::vector<Case> cases = {
        {"negative entry count", Le32(-1)},
        {"entry count beyond the data", Le32(0x7FFFFFFF)},
        {"negative number count", Le32(1) + Le32(1) + "C" + Le32(-3)},
        {"number count beyond the data", Le32(1) + Le32(1) + "C" + Le32(0x40000000) + "\1\0"},
        {"name length beyond the data", Le32(1) + Le32(0x7FFFFFF0) + "abcd"},
    };
    for (const Case& c : cases) {
        Mem m;
        AtomTypeNameList back;
        EXPECT_NE(back.Read(m.ReadFrom(c.bytes)), 0) << c.what;
        EXPECT_TRUE(back.entries.empty()) << c.what;
    }
}

TEST(RealMatrixTest, RoundTripAndStoredSizes) {
    struct Case {
        std::int32_t rows, columns;
        std::size_t bytes;
    };
    // The two counts take 8 bytes and each value 8 more: 3 x 2 gives 8 + 48. A 0 x 5 matrix stores
    // no values but must still come back with 5 columns.
    const std::vector<Case> cases = {{3, 2, 8 + 48}, {0, 5, 8}, {1, 1, 16}, {0, 0, 8}};
    for (const Case& c : cases) {
        RealMatrix m(c.rows, c.columns);
        ASSERT_EQ(m.Allocate(), 0);
        for (std::size_t k = 0; k < m.values.size(); ++k)
            m.values[k] = 0.5 * static_cast<double>(k) - 1.25;
        Mem mem;
        ASSERT_EQ(m.Write(mem.r()), 0);
        EXPECT_EQ(mem.io.buffer.size(), c.bytes) << c.rows << "x" << c.columns;
        RealMatrix back;
        // Leftover contents that Read has to replace, even where the stored matrix has no values.
        back.values = {9.0};
        ASSERT_EQ(back.Read(mem.Rewound()), 0);
        EXPECT_EQ(back.rows, c.rows);
        EXPECT_EQ(back.columns, c.columns);
        EXPECT_EQ(back.values, m.values);
    }
}

TEST(RealMatrixTest, BigEndianRecordReversesEachDouble) {
    // Rows 1 and columns 2, high byte first. The length 8 is needed because the literal starts
    // with a zero byte, where a plain conversion would stop.
    std::string bytes = std::string("\0\0\0\1\0\0\0\2", 8);
    for (double d : {1.5, -2.0}) {
        unsigned char b[8];
        std::memcpy(b, &d, 8);
        // Walking from byte 7 down puts the sign and exponent first on a little-endian host, which
        // is the big-endian form: 1.5 begins 3F F8.
        for (int k = 7; k >= 0; --k)
            bytes += static_cast<char>(b[k]);
    }
    Mem mem;
    RealMatrix m;
    ASSERT_EQ(m.Read(mem.ReadFrom(bytes, kByteOrderBigEndian)), 0);
    EXPECT_EQ(m.rows, 1);
    EXPECT_EQ(m.columns, 2);
    EXPECT_EQ(m.values, (std::vector<double>{1.5, -2.0}));
}

TEST(RealMatrixTest, BadSizesAreRejectedAndLeaveTheMatrixUnchanged) {
    struct Case {
        const char* what;
        std::int32_t rows, columns;
        ErrCode expected;
    };
    // A check on the product alone would miss several of these: -2 x -2 is 4, and 0x10000 x
    // 0x10000 is 2^32, which wraps to 0 in 32 bits. The largest product times 8 bytes overflows
    // even 64 bits. 100 x 100 is a sound size, but needs 80000 bytes where 16 follow.
    const std::vector<Case> cases = {
        {"negative rows", -1, 4, ErrInvalidData()},
        {"negative columns", 4, -2, ErrInvalidData()},
        {"both negative (positive product)", -2, -2, ErrInvalidData()},
        {"32-bit overflowing product", 0x10000, 0x10000, ErrInvalidData()},
        {"largest product", std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<std::int32_t>::max(), ErrInvalidData()},
        {"more values than data", 100, 100, ErrInvalidData()},
    };
    for (const Case& c : cases) {
        Mem mem;
        // A valid 1 x 1 matrix is the target, so these checks fail if Read assigns the counts
        // before it has accepted them.
        RealMatrix m(1, 1);
        m.values = {7.0};
        EXPECT_EQ(m.Read(mem.ReadFrom(Le32(c.rows) + Le32(c.columns) + std::string(16, '\0'))), c.expected)
            << c.what;
        EXPECT_EQ(m.rows, 1) << c.what;
        EXPECT_EQ(m.values, std::vector<double>{7.0}) << c.what;
    }
    // Truncated values.
    Mem mem;
    RealMatrix m;
    // Two doubles need 16 bytes, so 12 cut the second in half. The counts themselves were
    // readable, but must not be kept once the values fail.
    EXPECT_NE(m.Read(mem.ReadFrom(Le32(1) + Le32(2) + std::string(12, '\0'))), 0);
    EXPECT_EQ(m.rows, 0);
    EXPECT_TRUE(m.values.empty());
}

TEST(RealMatrixTest, WriteRefusesValuesThatDoNotMatchTheCounts) {
    RealMatrix unallocated(3, 2); // counts without values would store a record the reader cannot take
    Mem a;
    EXPECT_EQ(unallocated.Write(a.r()), ErrInvalidData());
    EXPECT_TRUE(a.io.buffer.empty());
    RealMatrix negative(-1, 3);
    Mem b;
    EXPECT_EQ(negative.Write(b.r()), ErrInvalidData());
    RealMatrix cleared(2, 2);
    ASSERT_EQ(cleared.Allocate(), 0);
    // Clear drops the counts together with the values, so the two agree again and the matrix is
    // stored as a valid 0 x 0.
    cleared.Clear();
    Mem c;
    EXPECT_EQ(cleared.Write(c.r()), 0);
    EXPECT_EQ(c.io.buffer, Le32(0) + Le32(0));
}

// A record that cannot tell its size must not let a count from the data size an allocation: each damaged
// count fails at the end of the few bytes there are, within a budget far below what the count asks for.
TEST(StoredCountsTest, CountsFromAStreamCostNoMoreThanTheData) {
    struct Case {
        const char* what;
        std::string bytes;
        // The matrix and name list readers return 0 if their target holds anything after a
        // failure. That counts as a wrong outcome below, so a partial result cannot pass as a
        // proper error.
        std::function<ErrCode(HVWStorageRecord&)> read;
    };
    const std::vector<Case> cases = {
        {"20000 x 20000 matrix", Le32(20000) + Le32(20000),
         [](HVWStorageRecord& r) {
             RealMatrix m;
             const ErrCode err = m.Read(r);
             return m.values.empty() && m.rows == 0 ? err : 0;
         }},
        {"type with 2^31 - 1 atom numbers", Le32(1) + Le32(1) + "C" + Le32(0x7FFFFFFF) + "\1\0",
         [](HVWStorageRecord& r) {
             AtomTypeNameList list;
             const ErrCode err = list.Read(r);
             return list.entries.empty() ? err : 0;
         }},
        {"point list of 2^31 - 1 points", Le32(0x7FFFFFFF) + std::string(24, '\0'),
         [](HVWStorageRecord& r) {
             HVWPointList points;
             return ReadPointArray(points, r);
         }},
        {"table of 16 million records", Le32(1 << 24) + std::string(64, '\0'),
         [](HVWStorageRecord& r) {
             // No header is read in this case, so the version it would have supplied is set by
             // hand.
             r.version = 20583;
             RecordList list;
             return list.Read(r, nullptr, false, true);
         }},
    };
    for (const Case& c : cases) {
        // The first budget figure is 67,108,864, while a 20000 x 20000 matrix of doubles would
        // take 3.2 billion bytes. An allocation sized from the count would go over it.
        const std::string outcome = testsupport::RunWithin({64u << 20, 60}, [&] {
            StreamRecord stream(c.bytes);
            // Failed on the data, not for want of memory.
            const ErrCode err = c.read(stream);
            return IsErrEndOfData(err) || err == ErrInvalidData();
        });
        EXPECT_EQ(outcome, "ok") << c.what;
    }
}

TEST(StoredCountsTest, StreamsReadWhatTheDataHolds) {
    // The same checks let honest data through a record that cannot tell its size.
    RealMatrix m(2, 3);
    ASSERT_EQ(m.Allocate(), 0);
    for (std::size_t k = 0; k < m.values.size(); ++k)
        m.values[k] = static_cast<double>(k) / 4;
    AtomTypeNameList list;
    list.entries.emplace_back("N.pl3");
    list.entries.back().numbers = {4, 9};
    Mem w;
    ASSERT_EQ(m.Write(w.r()), 0);
    ASSERT_EQ(list.Write(w.r()), 0);
    // The matrix takes 56 bytes and the list follows with nothing between, so the second Read
    // succeeds if the first stopped exactly at its own end.
    StreamRecord stream(w.io.buffer);
    RealMatrix backMatrix;
    AtomTypeNameList backList;
    ASSERT_EQ(backMatrix.Read(stream), 0);
    ASSERT_EQ(backList.Read(stream), 0);
    EXPECT_EQ(backMatrix.values, m.values);
    ASSERT_EQ(backList.entries.size(), 1u);
    EXPECT_EQ(backList.entries[0].numbers, (std::vector<std::int32_t>{4, 9}));
}

} // namespace
