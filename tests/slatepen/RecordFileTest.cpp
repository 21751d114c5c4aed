// The record file's layout, the side file's lines and the naming rule between them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "slatepen/DrawState.h"
#include "slatepen/Records.h"
#include "slatepen/SideFile.h"

namespace slatepen {
namespace {

// Checks the two file formats without a canvas: records are decoded into a table and encoded
// again, side file text is split into lines and joined again, and the side file's path is derived
// from the record file's. Most checks are round trips, so a change to one direction alone shows up
// as a difference. The side file tests that handle text set code page 936 first, because the
// escapes are read by whole characters of that code page.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// records.zsy was packed by Python's struct with "<c3x4iI" (make_records.py).
TEST(RecordFile, MatchesPythonStructLayoutBothWays) {
    const std::string bytes = ReadAll(VERANTH_TEST_DATA "/slatepen/records.zsy");
    ASSERT_EQ(bytes.size(), 8u * 24u);
    RecordTable table;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    ASSERT_EQ(DecodeRecordFile(data, bytes.size(), table), 8u);
    struct Expect {
        char kind;
        std::int32_t ax, ay, bx, by;
        std::uint32_t value;
    };
    // The last row holds the extremes of the signed fields and of the value. The lowest number is
    // written as a subtraction because 2147483648 does not fit in an int.
    const Expect expected[] = {
        {'1', 0, 0, 1, 3, 0x0000FF},  {'*', 200, 90, 30, 60, 0},
        {'@', 110, 260, 20, 200, 0},  {'4', 1, 0, 35, 700, 0},
        {'a', 120, 290, 330, 355, 0}, {'2', 0, 0, 0, 0, 0x00FF00},
        {'3', 0, 0, 1, 0, 0},         {'R', -5, 2147483647, -2147483647 - 1, 7, 0xFFFFFFFFu},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].kind, expected[i].kind);
        EXPECT_EQ(table[i].ax, expected[i].ax);
        EXPECT_EQ(table[i].ay, expected[i].ay);
        EXPECT_EQ(table[i].bx, expected[i].bx);
        EXPECT_EQ(table[i].by, expected[i].by);
        EXPECT_EQ(table[i].value, expected[i].value);
    }
    EXPECT_EQ(table[8].kind, kind::kEmpty) << "slots past the file stay empty";
    const std::vector<std::uint8_t> written = EncodeRecordFile(table, 8);
    // Encoding must give back the fixture byte for byte, padding included.
    EXPECT_EQ(std::string(written.begin(), written.end()), bytes);
}

TEST(RecordFile, CountsWholeRecordsUpToTheTable) {
    struct Case {
        std::size_t bytes;
        unsigned records;
    };
    // 23 bytes are one short of a record and give none, 100 give four with 4 left over, and 5001
    // records are cut to the table's 5000. The first case passes an empty buffer, whose pointer
    // may be null.
    for (const Case& c :
         {Case{0, 0}, Case{23, 0}, Case{24, 1}, Case{100, 4}, Case{24 * 5000, 5000}, Case{24 * 5001, 5000}}) {
        SCOPED_TRACE(c.bytes);
        std::vector<std::uint8_t> data(c.bytes, 'z');
        RecordTable table;
        EXPECT_EQ(DecodeRecordFile(data.data(), data.size(), table), c.records);
    }
}

TEST(RecordFile, KeepsPaddingAsRead) {
    // Bytes 1 to 3 are the padding between the kind and the first coordinate.
    const std::uint8_t bytes[24] = {'#', 1, 2, 3};
    const DrawRecord r = DecodeRecord(bytes);
    std::uint8_t back[24];
    EncodeRecord(r, back);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 24), std::vector<std::uint8_t>(bytes, bytes + 24));
}

TEST(SideFile, ReadsTheFixtureInGbkWithEscapes) {
    SetTextCodePage(936);
    const std::string bytes = ReadAll(VERANTH_TEST_DATA "/slatepen/records.xyp");
    const std::vector<std::string> lines = DecodeSideFile(bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(FromCodePage(lines[0]), u"宋体");
    EXPECT_EQ(FromCodePage(lines[1]), u"课堂\n第二行");
    EXPECT_EQ(EncodeSideFile(lines), bytes);
}

TEST(SideFile, EveryStringStaysOneLine) {
    SetTextCodePage(936);
    // "乗" is 0x81 0x5C in GBK: its second byte is a backslash that is no escape.
    const std::string trail = ToCodePage(u"乗");
    ASSERT_EQ(trail, "\x81\x5c");
    // The fifth text is 0x81 0x5C followed by 'n': read byte by byte, its end would look like an
    // escaped line feed. In the eighth, 0x8A could start a two-byte character but must not swallow
    // the line feed after it, which still has to be escaped.
    const std::vector<std::string> texts = {"", "plain", "two\r\nlines", "back\\slash", trail + "n",
                                            "\\n literal", "end\\",
                                            // bytes that are no whole characters, before escapes
                                            "\x8a\n", "\x8a\xff\\x"};
    const std::string file = EncodeSideFile(texts);
    // One line feed per text, the empty one included, keeps line numbers in step with the texts.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), static_cast<long>(texts.size()));
    EXPECT_EQ(DecodeSideFile(file), texts);
}

TEST(SideFile, LineEndsAndLimits) {
    SetTextCodePage(936);
    struct Case {
        std::string file;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"lone \\q and \\", {"lone \\q and \\"}}, // backslashes without an escape stay
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeSideFile(c.file), c.lines) << c.file;
    // 10000 line feeds would be 10000 empty lines; reading stops at the limit.
    const std::string many(10000, '\n');
    EXPECT_EQ(DecodeSideFile(many).size(), kMaxSideFileLines);
}

// The rule counts characters and does not look for a dot: "a.data" loses "ata" and becomes
// "a.dxyp", and a name shorter than three characters is replaced whole.
TEST(SideFile, PathReplacesTheLastThreeCharacters) {
    EXPECT_EQ(SideFilePath(u"/tmp/lesson.zsy"), u"/tmp/lesson.xyp");
    EXPECT_EQ(SideFilePath(u"C:\\a.data"), u"C:\\a.dxyp");
    EXPECT_EQ(SideFilePath(u"ab"), u"xyp");
}

} // namespace
} // namespace slatepen
