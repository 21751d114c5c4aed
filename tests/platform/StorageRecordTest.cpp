/*
 * Checks the storage record layer on in-memory data: the header, the scalar, array, string and
 * point routines, the handling of counts too large for the data, and the number helpers. Reader
 * opens a record over given bytes and Writer one that collects them; r() hands that record to the
 * function under test. The stream holds no field markers, so each read must repeat the order and
 * width of the writes before it. Routines report 0 for success, and ASSERT_EQ on that code ends a
 * test before later reads start from a wrong position.
 */
#include "platform/StorageRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/FileIO.h"
#include "tests/support/StreamRecord.h"

namespace {

// Builds a string from numeric byte values, so zero bytes and values above 0x7F can be listed
// plainly. Each int is narrowed to one char: 0xFF becomes the single byte FF.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// A memory record reading `bytes` under `tag`.
struct Reader {
    // The tag is set after BeginRead, on the record that call prepares, so it decides the byte
    // order of the reads that follow until a header read replaces it.
    explicit Reader(const std::string& bytes, std::uint32_t tag = kByteOrderLittleEndian) {
        io.BeginRead(bytes);
        io.GetStorage()->byteOrderTag = tag;
    }
    HVWStorageRecord& r() { return *io.GetStorage(); }
    HVWMemIO io;
};

// Counterpart of Reader. bytes() returns a reference to the live buffer, so its contents change
// with later writes; copy it to keep a snapshot.
struct Writer {
    explicit Writer(std::uint32_t tag = kByteOrderLittleEndian) {
        io.BeginWrite();
        io.GetStorage()->byteOrderTag = tag;
    }
    HVWStorageRecord& r() { return *io.GetStorage(); }
    const std::string& bytes() const { return io.buffer; }
    HVWMemIO io;
};

TEST(StorageHeader, VersionsAndTags) {
    // Reader starts with this tag, so it is the expected value wherever the header read fails
    // before a complete tag has been taken.
    const std::uint32_t kUnchanged = kByteOrderLittleEndian;
    // The version is two bytes, high byte first and signed: {0, 5} is 5 and {FF, FE} is -2. A
    // rejected version is still left in the record, while a version cut to one byte leaves 0.
    // tagFrom is compared with the version: 5 against 3 reads the four tag characters, 5 against 6
    // does not and sets the "MAC " tag instead. Tags combine first character highest, so "DNIW" is
    // 0x444E4957, the one tag here that counts as little-endian.
    struct Case {
        std::string bytes;
        std::int16_t minV, maxV, tagFrom;
        ErrCode err;
        std::int16_t version;
        std::uint32_t tag;
        bool little;
    } cases[] = {
        {B({0, 5}) + "DNIW", 1, 10, 3, 0, 5, 0x444E4957, true},
        {B({0, 5}) + "MAC ", 1, 10, 3, 0, 5, 0x4D414320, false},
        {B({0, 5}) + "ABCD", 1, 10, 3, 0, 5, 0x41424344, false},
        {B({0, 5}) + "DNIW", 1, 10, 6, 0, 5, 0x4D414320, false}, // tagless version: the tag is not read
        {B({0, 11}) + "DNIW", 1, 10, 3, ErrBadVersion(), 11, kUnchanged, true},
        {B({0xFF, 0xFE}), 1, 10, 3, ErrBadVersion(), -2, kUnchanged, true},
        {B({0, 5}) + "DN", 1, 10, 3, ErrEndOfData(), 5, kUnchanged, true},
        {B({0}), 1, 10, 3, ErrEndOfData(), 0, kUnchanged, true},
    };
    for (const auto& c : cases) {
        Reader in(c.bytes);
        EXPECT_EQ(ReadStorageHeader(in.r(), c.minV, c.maxV, c.tagFrom), c.err) << c.bytes;
        EXPECT_EQ(in.r().version, c.version) << c.bytes;
        EXPECT_EQ(in.r().byteOrderTag, c.tag) << c.bytes;
        EXPECT_EQ(in.r().IsLittleEndian(), c.little) << c.bytes;
    }
    // The tagless case leaves the tag bytes unread.
    Reader in(B({0, 5}) + "DNIW");
    ASSERT_EQ(ReadStorageHeader(in.r(), 1, 10, 6), 0);
    std::int64_t left = 0;
    in.r().GetRemaining(left);
    // Of the six bytes given, the version took two.
    EXPECT_EQ(left, 4);
}

TEST(StorageHeader, WrittenHeaderIsBigEndianVersionAndTag) {
    Writer out;
    out.r().byteOrderTag = kByteOrderBigEndian; // the header always announces little-endian data
    ASSERT_EQ(WriteStorageHeader(out.r(), 3), 0);
    EXPECT_EQ(out.bytes(), B({0x00, 0x03, 0x44, 0x4E, 0x49, 0x57}));
    // No header is written here: these are the starting values that BeginWrite leaves for a caller
    // that sets nothing.
    HVWMemIO fresh;
    fresh.BeginWrite();
    EXPECT_EQ(fresh.GetStorage()->version, 0);
    EXPECT_EQ(fresh.GetStorage()->byteOrderTag, kByteOrderLittleEndian);
}

TEST(StorageRecordByteOrder, ReadersFollowTheTag) {
    for (bool little : {true, false}) {
        std::uint32_t tag = little ? kByteOrderLittleEndian : kByteOrderBigEndian;
        // Ten bytes serve a short, a long and a big-endian long in turn; the last eight are 1.5 as
        // an IEEE double, high byte first. Bytes 01 02 give 0x0201 under the little-endian tag and
        // 0x0102 under the other.
        Reader in(B({1, 2, 1, 2, 3, 4, 1, 2, 3, 4}) + B({0x3F, 0xF8, 0, 0, 0, 0, 0, 0}), tag);
        std::int16_t s = 0;
        std::int32_t l = 0, be = 0;
        double d = 0;
        ASSERT_EQ(ReadShort(s, in.r()), 0);
        ASSERT_EQ(ReadLong(l, in.r()), 0);
        ASSERT_EQ(ReadBigEndianLong(in.r(), be), 0);
        ASSERT_EQ(ReadDouble(d, in.r()), 0);
        EXPECT_EQ(s, little ? 0x0201 : 0x0102);
        EXPECT_EQ(l, little ? 0x04030201 : 0x01020304);
        EXPECT_EQ(be, 0x01020304); // always big-endian
        if (little)
            EXPECT_NE(d, 1.5);
        else
            EXPECT_EQ(d, 1.5); // all eight bytes reversed
    }
    // 00 00 C0 3F read low byte first is 0x3FC00000, the single-precision form of 1.5, which
    // widens to double without rounding.
    Reader f(B({0, 0, 0xC0, 0x3F}));
    double v = 0;
    ASSERT_EQ(ReadFloatAsDouble(v, f.r()), 0);
    EXPECT_EQ(v, 1.5);
}

TEST(StorageRecordByteOrder, WritersAndTheirReadersRoundTrip) {
    Writer out;
    HVWRect rect{1, 2, 3, 4};
    ASSERT_EQ(WriteRect(rect, out.r()), 0);
    EXPECT_EQ(out.bytes(), B({1, 0, 2, 0, 3, 0, 4, 0}));
    // A rect is stored as four 16-bit values, eight bytes in all. These reach both limits of that
    // type, and the negative sides would come back wrong without sign extension, since -1 is
    // stored as FF FF.
    HVWRect negative{-1, -300, 32767, -32768};
    const std::int32_t longs[] = {-1, 0x12345678};
    const double doubles[] = {-2.5, 1e300};
    // These three are exact in single precision as well as in double, so the equality checks after
    // reading need no tolerance.
    const double xyz[] = {1.25, -2.0, 3.5};
    HVWPointList points = {{1, 2, 3}, {-4.5, 5e-10, 6}};
    ASSERT_EQ(WriteRect(negative, out.r()), 0);
    ASSERT_EQ(WriteShort(-2, out.r()), 0);
    ASSERT_EQ(WriteLong(-7, out.r()), 0);
    ASSERT_EQ(WriteLongArray(longs, 2, out.r()), 0);
    ASSERT_EQ(WriteBigEndianLong(out.r(), 0x01020304), 0);
    ASSERT_EQ(WriteDouble(0.1, out.r()), 0);
    ASSERT_EQ(WriteDoubleArray(doubles, 2, out.r()), 0);
    ASSERT_EQ(WritePoint3f(xyz, out.r()), 0);
    // The explicit length 4 keeps the zero byte inside the text; built from the literal alone the
    // string would end after "ab".
    ASSERT_EQ(WriteLengthPrefixedString(out.r(), std::string("ab\0c", 4)), 0);
    ASSERT_EQ(WriteLengthPrefixedBytes(out.r(), "xyz", 3), 0);
    ASSERT_EQ(WritePointArray(points, out.r()), 0);
    ASSERT_EQ(WriteShort(0x0102, out.r()), 0); // points in the stream: y then x
    ASSERT_EQ(WriteShort(-3, out.r()), 0);
    ASSERT_EQ(WriteStringBytes(out.r(), "tail"), 0);
    ASSERT_EQ(WriteCRLF(out.r()), 0);
    EXPECT_TRUE(out.bytes().ends_with("tail\r\n"));

    HVWStorageRecord& in = out.r();
    // Reading restarts at the first byte of the same record, under the tag Writer set. A reader
    // that took more or fewer bytes than its writer stored would shift each value after it.
    ASSERT_EQ(in.Rewind(), 0);
    HVWRect r1, r2;
    std::int16_t s = 0;
    std::int32_t l = 0, la[2] = {}, be = 0;
    double d = 0, da[2] = {}, p3[3] = {};
    std::string str, bytes, tail;
    HVWPointList pts;
    HVWPoint p16;
    ASSERT_EQ(ReadRect(r1, in), 0);
    ASSERT_EQ(ReadRect(r2, in), 0);
    ASSERT_EQ(ReadShort(s, in), 0);
    ASSERT_EQ(ReadLong(l, in), 0);
    ASSERT_EQ(ReadLongArray(la, 2, in), 0);
    ASSERT_EQ(ReadBigEndianLong(in, be), 0);
    ASSERT_EQ(ReadDouble(d, in), 0);
    ASSERT_EQ(ReadDoubleArray(da, 2, in), 0);
    ASSERT_EQ(ReadPoint3f(p3, in), 0);
    ASSERT_EQ(ReadLengthPrefixedString(in, str), 0);
    // WriteLengthPrefixedBytes stores the same form as a length-prefixed string, so the string
    // reader takes it back.
    ASSERT_EQ(ReadLengthPrefixedStringCopy(in, bytes), 0);
    ASSERT_EQ(ReadPointArray(pts, in), 0);
    ASSERT_EQ(ReadPoint16(p16, in), 0);
    // WriteStringBytes stores no length, so the reader has to be told to take 4; the two bytes
    // skipped next are the CR and LF.
    ASSERT_EQ(ReadBytes(in, tail, 4), 0);
    ASSERT_EQ(SkipBytes(in, 2), 0);
    EXPECT_EQ(r1, rect);
    EXPECT_EQ(r2, negative);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(l, -7);
    EXPECT_EQ(la[0], -1);
    EXPECT_EQ(la[1], 0x12345678);
    EXPECT_EQ(be, 0x01020304);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(da[0], -2.5);
    EXPECT_EQ(da[1], 1e300);
    EXPECT_EQ(p3[0], 1.25);
    EXPECT_EQ(p3[1], -2.0);
    EXPECT_EQ(p3[2], 3.5);
    EXPECT_EQ(str, std::string("ab\0c", 4));
    EXPECT_EQ(bytes, "xyz");
    EXPECT_EQ(pts, points);
    EXPECT_EQ(p16, (HVWPoint{-3, 0x0102}));
    EXPECT_EQ(tail, "tail");
    std::int16_t none = 0;
    // The reads so far have used up the data exactly, so two more bytes are not there. Any surplus
    // left by a writer would let this short succeed.
    EXPECT_EQ(ReadShort(none, in), ErrEndOfData());
}

// The long 0x01020304 is stored as 04 03 02 01 although the tag is big-endian. ReadLong does
// follow the tag, so such a value comes back unchanged when the record is read as little-endian.
TEST(StorageRecordByteOrder, WriteShortFollowsTheTagWhileLongsAreAlwaysLittleEndian) {
    Writer out(kByteOrderBigEndian);
    ASSERT_EQ(WriteShort(0x0102, out.r()), 0);
    ASSERT_EQ(WriteLong(0x01020304, out.r()), 0);
    EXPECT_EQ(out.bytes(), B({1, 2, 4, 3, 2, 1}));
}

// Counts taken from the data are checked against what remains before anything is allocated.
TEST(StorageRecordCounts, DeclaredSizesBeyondTheDataFailCleanly) {
    const std::string huge = B({0xFF, 0xFF, 0xFF, 0x7F}); // 2^31 - 1
    const std::string negative = B({0xFF, 0xFF, 0xFF, 0xFF});
    // The "one short" rows sit at the edge: a length of 4 with three bytes behind it, and two
    // points of 24 bytes, 48 in all, with 47. Negative counts are expected to report the end of
    // the data too, not an error of their own.
    struct Case {
        const char* what;
        std::string bytes;
        int reader; // 0 string, 1 string copy, 2 point array
    } cases[] = {
        {"string, huge length", huge + "abc", 0},
        {"string copy, huge length", huge + "abc", 1},
        {"points, huge count", huge + std::string(48, '\0'), 2},
        {"string, negative", negative + "abc", 0},
        {"string copy, negative", negative + "abc", 1},
        {"points, negative", negative, 2},
        {"string, one short", B({4, 0, 0, 0}) + "abc", 0},
        {"string copy, one short", B({4, 0, 0, 0}) + "abc", 1},
        {"points, one short", B({2, 0, 0, 0}) + std::string(47, '\0'), 2},
    };
    for (const auto& c : cases) {
        Reader in(c.bytes);
        // The same bytes are read through a memory record and through a stream, since the two
        // bound a declared size by different means.
        StreamRecord stream(c.bytes);
        for (HVWStorageRecord* r : {&in.r(), static_cast<HVWStorageRecord*>(&stream)}) {
            // The outputs start with known contents, so the checks below show that a failed read
            // leaves the caller's value alone, not cleared or half filled.
            std::string text = "keep";
            HVWPointList pts = {{7, 8, 9}};
            ErrCode err = c.reader == 0   ? ReadLengthPrefixedString(*r, text)
                          : c.reader == 1 ? ReadLengthPrefixedStringCopy(*r, text)
                                          : ReadPointArray(pts, *r);
            EXPECT_EQ(err, ErrEndOfData()) << c.what;
            EXPECT_EQ(text, "keep") << c.what;
            EXPECT_EQ(pts, (HVWPointList{{7, 8, 9}})) << c.what;
        }
        // Without a remaining count the reader takes bounded pieces rather than the declared size at once.
        EXPECT_LE(stream.largestRead, 1u << 20) << c.what;
    }
    // 0x80000000 would be negative as a signed 32-bit length. Neither failed request uses up any
    // bytes, which is why asking for exactly 3 afterwards still returns the whole text.
    Reader in("abc");
    std::string out = "keep";
    EXPECT_EQ(ReadBytes(in.r(), out, 0x80000000u), ErrEndOfData());
    EXPECT_EQ(ReadBytes(in.r(), out, 4), ErrEndOfData());
    EXPECT_EQ(out, "keep");
    EXPECT_EQ(ReadBytes(in.r(), out, 3), 0);
    EXPECT_EQ(out, "abc");
}

TEST(StorageRecordCounts, EveryTruncationOfARecordFails) {
    Writer out;
    WriteStorageHeader(out.r(), 7);
    WriteLengthPrefixedString(out.r(), "name");
    WritePointArray({{1, 2, 3}, {4, 5, 6}}, out.r());
    WriteRect({1, 2, 3, 4}, out.r());
    // Six bytes of header, 8 of name, 4 + 48 of points and 8 of rect make 74, so the loop below
    // tries lengths 0 to 73.
    const std::string full = out.bytes();
    // Reads in the order of the writes above and returns the first error. Version 7 lies between 1
    // and 10, and a tagFrom of 1 makes the header read take the tag.
    auto readAll = [](HVWStorageRecord& r) {
        std::string name;
        HVWPointList pts;
        HVWRect rect;
        if (ErrCode e = ReadStorageHeader(r, 1, 10, 1)) return e;
        if (ErrCode e = ReadLengthPrefixedStringCopy(r, name)) return e;
        if (ErrCode e = ReadPointArray(pts, r)) return e;
        return ReadRect(rect, r);
    };
    for (std::size_t n = 0; n < full.size(); ++n) {
        Reader in(full.substr(0, n));
        EXPECT_EQ(readAll(in.r()), ErrEndOfData()) << n;
    }
    // The uncut record has to pass, or the failures in the loop would prove nothing about the
    // cuts.
    Reader in(full);
    EXPECT_EQ(readAll(in.r()), 0);
}

TEST(StorageNumbers, DoubleToFixed16) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The result is x times 65536, rounded to the nearest integer with halves going away from
    // zero: 1.5 gives 98304 and -0.00001 gives -0.655, hence -1. Values out of range stop at the
    // 32-bit limits, and NaN becomes 0.
    struct Case {
        double x;
        std::int32_t fixed;
    } cases[] = {
        {1.5, 98304},
        {-0.00001, -1},
        {0.0, 0},
        {-1.5, -98304},
        {0.5 / 65536, 1},
        {-0.5 / 65536, -1},
        {1e10, std::numeric_limits<std::int32_t>::max()},
        {-1e10, std::numeric_limits<std::int32_t>::min()},
        {nan, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DoubleToFixed16(c.x), c.fixed) << c.x;
}

TEST(StorageNumbers, FormatFixed) {
    // Rounding may carry into the whole part, as when 0.996 with 2 decimals becomes 1.00. Missing
    // decimals are filled with zeros, and 0 decimals leaves out the point.
    struct Case {
        double x;
        int decimals;
        const char* text;
    } cases[] = {
        {0.996, 2, "1.00"},
        {-0.3, 1, "-0.3"},
        {12.345, 0, "12"},
        {2.7, 0, "3"},
        {2.999, 2, "3.00"},
        {-1.96, 1, "-2.0"},
        {-0.996, 2, "-1.00"},
        {0.25, 2, "0.25"},
        {5.0, 3, "5.000"},
        {-12.5, 2, "-12.50"},
        // Beyond the 32-bit range the digits are still those of a correct fixed formatting.
        {3e9, 2, "3000000000.00"},
        {-4294967296.75, 1, "-4294967296.8"},
        {2147483647.999, 2, "2147483648.00"},
        {1e20, 0, "100000000000000000000"},
        {-1e20, 1, "-100000000000000000000.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.x, c.decimals), c.text) << c.x << " " << c.decimals;
}

TEST(StorageNumbers, FormatFixedPadded) {
    // The number is first formatted as "3.14". Width 6 adds two spaces, in front or, with the last
    // argument true, behind; width 3 shortens the text to "3.1", and width 0 leaves it whole.
    EXPECT_EQ(FormatFixedPadded(3.14159, 6, 2, false), "  3.14");
    EXPECT_EQ(FormatFixedPadded(3.14159, 6, 2, true), "3.14  ");
    EXPECT_EQ(FormatFixedPadded(3.14159, 3, 2, false), "3.1");
    EXPECT_EQ(FormatFixedPadded(3.14159, 0, 2, false), "3.14");
}

TEST(StorageNumbers, PointToAngle) {
    const HVWRect box{0, 0, 100, 100}; // centre (50, 50)
    // Angles run clockwise in degrees from straight up, with y growing downward, so (100, 50) to
    // the right of the centre is 90. A rect with no extent in one direction gives 0. The last rect
    // is 4294967295 wide, more than an int can hold, so the centre and distances must be worked
    // out in a wider type.
    struct Case {
        HVWRect rect;
        int x, y, angle;
    } cases[] = {
        {box, 50, 0, 0},
        {box, 100, 50, 90},
        {box, 50, 100, 180},
        {box, 0, 50, 270},
        // pi is taken as 3.1415926 and the result truncated, so the diagonal up-right lands just below 45.
        {box, 100, 0, 44},
        {box, 0, 0, 315},
        {{0, 0, 0, 100}, 50, 0, 0},
        {{0, 10, 100, 10}, 0, 50, 0},
        {{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}, 0, -2000000000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointToAngle(c.rect, c.x, c.y), c.angle) << c.x << "," << c.y;
}

} // namespace
