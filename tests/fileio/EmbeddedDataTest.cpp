/*
 * Builds small metafiles in memory and checks which data MetafileEmbeddedData gathers from their
 * comments. Code and Split put a comment's leading bytes before a payload, WmfComment makes a
 * record of it and Wmf joins the records behind a file header; enhanced metafiles come from the
 * recorder instead. Pieces found this way are handed to Compound, while legacy drawing blocks go
 * straight to Dispatch. A collector is also used for several walks or calls in a row, since what
 * it carries over from one to the next is part of what is tested.
 */
#include "fileio/MetafileEmbeddedData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/metafile/Metafile.h"
#include "model/records/Compound.h"
#include "platform/ErrorCodes.h"
#include "tests/fileio/FileioTestSupport.h"

namespace {

std::string LE16(int v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string LE32(std::uint32_t v) {
    return LE16(static_cast<int>(v & 0xFFFF)) + LE16(static_cast<int>(v >> 16));
}

std::string Emf(const std::vector<std::string>& comments) {
    compat::metafile::EmfRecorder recorder;
    for (const std::string& c : comments)
        recorder.Comment(c);
    const std::vector<std::uint8_t> bytes = recorder.Finish();
    return std::string(bytes.begin(), bytes.end());
}

// A stated count of 0 or more replaces the true one, so a test can write a record that claims more
// data than it holds.
std::string WmfComment(const std::string& data, int stated = -1) {
    std::string d = data;
    // Record sizes count 16-bit words, so odd data gets a filler byte that the data count leaves
    // out. Code(15677, "one") is 5 bytes: padded to 6 and with 10 bytes before it, the record is 8
    // words long.
    if (d.size() % 2) d += '\0';
    const std::uint32_t words = static_cast<std::uint32_t>((10 + d.size()) / 2);
    return LE32(words) + LE16(0x0626) + LE16(15) + LE16(stated < 0 ? static_cast<int>(data.size()) : stated) +
           d;
}

std::string Wmf(const std::vector<std::string>& records) {
    std::string body;
    for (const std::string& r : records)
        body += r;
    // The closing record: three words long, function 0. The 18 added below is the size of the file
    // header in bytes.
    body += LE32(3) + LE16(0);
    const std::uint32_t words = static_cast<std::uint32_t>((18 + body.size()) / 2);
    return LE16(1) + LE16(9) + LE16(0x300) + LE32(words) + LE16(0) + LE32(0) + LE16(0) + body;
}

std::string Code(int code, const std::string& payload) {
    return LE16(code) + payload;
}
std::string Split(int part, const std::string& payload) {
    return "dVrO" + LE32(1) + LE16(part) + payload;
}

TEST(EmbeddedDataTest, CompoundBlocksOfEnhancedMetafiles) {
    const std::string sample = fileiotest::ReadFile(fileiotest::SamplePath("caffeine.vrt"));
    MetafileEmbeddedData one;
    one.CollectFromEnhMetafile(Emf({"VRNT" + sample}));
    ASSERT_EQ(one.pieces.size(), 1u);
    Compound c;
    ASSERT_EQ(c.ReadEmbedded(one.pieces[0]), 0);
    EXPECT_EQ(c.GetAtomCount(), 24);
    EXPECT_EQ(c.GetFormula(), "C8H10N4O2");
    std::string old = "VRNT" + sample;
    old[4] = static_cast<char>(0x50);
    old[5] = static_cast<char>(0x52); // 20562
    EXPECT_EQ(c.ReadEmbedded(old), kErrStored);
    EXPECT_NE(GetStoredError().text.find("does not recognize the format of the item on the Clipboard"),
              std::string::npos);
    EXPECT_EQ(c.ReadEmbedded("KRVD" + sample), kErrStored);
    // A damaged enhanced metafile gathers nothing: the comment's record size (after the 108-byte header)
    // is no multiple of four.
    std::string bad = Emf({"VRNT" + sample});
    // Byte 112 is the low byte of the first record's size, which follows its four-byte type; 0xFF
    // makes the size odd.
    bad[112] = static_cast<char>(0xFF);
    one.CollectFromEnhMetafile(bad);
    EXPECT_TRUE(one.pieces.empty());
}

TEST(EmbeddedDataTest, MarkedSequencesAndSplitComments) {
    MetafileEmbeddedData d;
    // Code 100 with the bare marker opens the sequence and 101 closes it, so the piece after 101
    // is not gathered.
    d.CollectFromMetafile(
        Wmf({WmfComment(Code(100, "VRNT")), WmfComment(Code(15677, "one")), WmfComment(Code(15677, "two")),
             WmfComment(Code(101, "")), WmfComment(Code(15677, "late"))}));
    EXPECT_EQ(d.pieces, (std::vector<std::string>{"one", "two"}));

    MetafileEmbeddedData split;
    // Split parts are held back until an ordinary comment of the same code brings the last piece.
    split.CollectFromMetafile(
        Wmf({WmfComment(Split(100, "VRNTab")), WmfComment(Split(100, "cd")), WmfComment(Code(100, "ef"))}));
    EXPECT_EQ(split.pieces, (std::vector<std::string>{"VRNTabcdef"}));

    MetafileEmbeddedData sketch;
    // The explicit length of 7 keeps the zero byte and the character after it, where a plain C
    // string would end.
    sketch.CollectFromMetafile(Wmf({WmfComment(std::string("MDLSK\0x", 7) + "sketch")}));
    EXPECT_EQ(sketch.sketchData, "sketch");

    // A count beyond its record, and a split comment whose end never comes, gather nothing; the next walk
    // starts without the pending part.
    MetafileEmbeddedData bad;
    bad.CollectFromMetafile(Wmf({WmfComment(Code(15677, "x"), 400), WmfComment(Split(100, "VRNTzz"))}));
    bad.CollectFromMetafile(Wmf({WmfComment(Code(100, "VRNTok"))}));
    EXPECT_EQ(bad.pieces, (std::vector<std::string>{"VRNTok"}));
}

TEST(EmbeddedDataTest, LegacyDrawingBlocks) {
    MetafileEmbeddedData d;
    const std::string first = "KRVD" + LE16(2) + "AAAA", part = "KRVD" + LE16(3) + "BB";
    d.Dispatch(100, first);
    d.Dispatch(100, part);
    EXPECT_EQ(d.legacyData, first + "BB");
    // Number 2 or 0 after the mark starts a whole block, and 3 continues one with what follows the
    // six leading bytes. After the second whole block the data is closed, so the next part adds
    // nothing.
    d.Dispatch(100, "KRVD" + LE16(0) + "CC"); // a second whole block closes the first
    d.Dispatch(100, part);
    EXPECT_EQ(d.legacyData, first + "BB");
    EXPECT_EQ(d.legacyClosed, 1);
    std::uint8_t m = 9, c = 9;
    EXPECT_FALSE(ClassifyLegacyDrawingData("KRVD\x01", m, c));
    EXPECT_FALSE(ClassifyLegacyDrawingData("KRVD" + LE16(5), m, c));
    // Data without the mark is accepted and leaves m as it was, whereas a cut number or the number
    // 5 after the mark is refused.
    EXPECT_TRUE(ClassifyLegacyDrawingData("XXXXXX", m, c));
    EXPECT_EQ(m, 9);
}

} // namespace
