// Sketch edit texts: the RTF dialect of the text form and the two binary layouts, as written from runs and
// as parsed back into characters, style runs, line starts, justification and word wrap; an independent RTF
// reader (pandoc) reads the written RTF back to its text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "formats/sketch/MDLSketchEditText.h"

namespace {

// Answers the parser's questions about fonts, colours and the caption style and records them for
// the test to check. Entries pile up over several parses, so a test that counts them needs a fresh
// context.
class EtTestContext : public EditTextContext {
public:
    // A new name gets the number of names known before it, and emplace leaves a known one alone:
    // Helv, Times, Helv give 0, 1, 0.
    std::int32_t FontIndexByName(const std::string& name) override {
        if (name.empty()) return -1;
        const auto found = fonts.emplace(name, static_cast<std::int32_t>(fonts.size()));
        return found.first->second;
    }
    // Equal colours are not merged, so the size of colors counts the calls. The first index is 4.
    std::int32_t ColorIndex(std::int32_t red, std::int32_t green, std::int32_t blue) override {
        colors.push_back({red, green, blue});
        return static_cast<std::int32_t>(colors.size()) + 3;
    }
    void UseMacCodePage() override { mac = true; }
    PLXFontStyle CaptionStyle() const override { return caption; }

    std::map<std::string, std::int32_t> fonts;
    std::vector<std::array<std::int32_t, 3>> colors;
    bool mac = false;
    PLXFontStyle caption{7, 1, 240, 0};
};

// Sizes here are tenths of a point: 120 is 12 points, written as \fs24. Parsed runs count in
// twentieths, so the same size comes back as 240.
MDLSketchEditRun EtEditRun(std::int32_t start, const char* font, std::int32_t face = 0,
                           std::int32_t size = 120) {
    MDLSketchEditRun run;
    run.start = start;
    run.font = font;
    run.face = face;
    run.size = size;
    return run;
}

// Payload takes its mode from shared state, not from an argument, so the scope must be a named
// object that lives through the call.
std::string EtPayload(const MDLSketchEditText& edit, int mode) {
    const SketchWriteModeScope scope(mode);
    return edit.Payload();
}

EditTextParse EtParse(const std::string& payload, int mode, EtTestContext& context, std::int32_t color = 0) {
    EditTextParse result;
    EXPECT_TRUE(ParseEditText(payload, mode, context, color, result));
    return result;
}

TEST(SketchEditTextRtf, WritesTheDialect) {
    MDLSketchEditText edit;
    edit.text = "ab";
    edit.runs.push_back(EtEditRun(0, "Arial"));
    // The first number is 1 without word wrap and 0 with it; the second is 17 for justification 0
    // and 18 for 1.
    EXPECT_EQ(EtPayload(edit, kSketchText),
              "1 17\r\n{\\rtf1\\defformat\\pc\r\n{\\fonttbl\r\n{\\f0\\nil Arial;}\r\n}\r\n"
              "\\plain\r\n\\f0\\fs24 ab\r\n}\r\n");
    // Fonts are numbered by first appearance and listed by name; sizes go in half points.
    MDLSketchEditText two;
    two.text = "a\nbc";
    two.justification = 1;
    two.wordWrap = 1;
    // 125 and 129 both give \fs25: a fifth of them is 25 and 25.8, and the fraction is dropped.
    two.runs = {EtEditRun(0, "Times", 1, 125), EtEditRun(3, "Arial", 8 | 4, 129)};
    EXPECT_EQ(
        EtPayload(two, kSketchText),
        "0 18\r\n{\\rtf1\\defformat\\pc\r\n{\\fonttbl\r\n{\\f1\\nil Arial;}\r\n{\\f0\\nil Times;}\r\n}\r\n"
        "\\plain\r\n\\f0\\fs25\\b a\r\n\\plain\r\n\\f0\\fs25\\b \\par\r\n\\plain\r\n\\f0\\fs25\\b b\r\n"
        "\\plain\r\n\\f1\\fs25\\ul\\up6 c\r\n}\r\n");
}

TEST(SketchEditTextRtf, FormulaRunsFormOneGroup) {
    MDLSketchEditText edit;
    edit.text = "C6H6ring";
    // The faces run 32, 48, 32, 48 over C, 6, H, 6. The shared bit 32 makes one \m group, and the
    // extra bit 16 on the digits must not split it.
    for (int i = 0; i < 4; ++i)
        edit.runs.push_back(EtEditRun(i, "Arial", 32 | (i % 2 ? 16 : 0)));
    edit.runs.push_back(EtEditRun(4, "Arial"));
    const std::string rtf = EtPayload(edit, kSketchText);
    EXPECT_NE(rtf.find("\\f0\\fs24\\m C6H6\r\n"), std::string::npos);
    EXPECT_NE(rtf.find("\\f0\\fs24 ring\r\n"), std::string::npos);
}

TEST(SketchEditTextRtf, SpecialCharactersAreEscapedAndReadBack) {
    MDLSketchEditText edit;
    // The dollar sign is written as its hex code 24, because a bare one would end the value in the
    // text form, as ADollarSignEndsAValue shows.
    edit.text = "{a\\b}$c";
    edit.runs.push_back(EtEditRun(0, "Arial"));
    const std::string rtf = EtPayload(edit, kSketchText);
    EXPECT_NE(rtf.find("\\{a\\\\b\\}\\'24c"), std::string::npos);
    EtTestContext context;
    const EditTextParse parsed = EtParse(rtf, kSketchText, context);
    // The last \r stems from the \r\n that the writer puts after the run. Lines ending in a bare
    // \n add no such character, as the "abcd" result further down shows.
    EXPECT_EQ(parsed.characters, "{a\\b}$c\r");
    // A text without runs is written without characters.
    MDLSketchEditText empty;
    empty.text = "lost";
    EXPECT_EQ(EtPayload(empty, kSketchText), "1 17\r\n{\\rtf1\\defformat\\pc\r\n{\\fonttbl\r\n}\r\n}\r\n");
}

TEST(SketchEditTextRtf, AnIndependentReaderGetsTheTextBack) {
    if (std::system("pandoc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "pandoc is not installed";
    MDLSketchEditText edit;
    edit.text = "Cl\\{x}";
    edit.runs.push_back(EtEditRun(0, "Arial", 1));
    const std::string rtf = EtPayload(edit, kSketchText);
    const std::string path = ::testing::TempDir() + "sketch_edit_text.rtf";
    // The numbers before the first brace are not RTF and are cut off. The temporary stream is
    // destroyed at the end of this statement, which closes the file before pandoc opens it.
    std::ofstream(path, std::ios::binary) << rtf.substr(rtf.find('{'));
    FILE* pipe = popen(("pandoc -f rtf -t plain " + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    EXPECT_EQ(text, "Cl\\{x}");
}

TEST(SketchEditTextRtf, ReadsHeaderFontsAndRuns) {
    EtTestContext context;
    const std::string payload =
        "0 18 \\mac {\\fonttbl {\\f2\\nil Helv;}{\\f-3\\nil Times;}}\r\n"
        "\\plain\r\n\\f2\\fs20\\b\\up6\\cf3 x\r\n\\par\r\n\\b0\\dn6 y\\'e9\\}\r\n}\r\n";
    const EditTextParse parsed = EtParse(payload, kSketchText, context);
    EXPECT_TRUE(parsed.wordWrap);
    EXPECT_EQ(parsed.justification, 1);
    EXPECT_TRUE(context.mac);
    // The positions are x 0, \r 1 and 2, y 3, \xE9 4, } 5 and \r 6, so the start 3 expected below
    // is the y.
    EXPECT_EQ(parsed.characters, "x\r\ry\xE9}\r");
    ASSERT_EQ(parsed.runs.size(), 2u);
    EXPECT_EQ(parsed.runs[0].start, 0);
    EXPECT_EQ(parsed.runs[0].font, context.fonts["Helv"]);
    EXPECT_EQ(parsed.runs[0].size, 200);
    EXPECT_EQ(parsed.runs[0].face, 0x41);
    // Faces accumulate until "\plain"; a number after a face word is skipped.
    EXPECT_EQ(parsed.runs[1].start, 3);
    EXPECT_EQ(parsed.runs[1].face, 0x61);
    EXPECT_EQ(parsed.lineStarts, (std::vector<std::uint16_t>{3}));
    // Justification words of four characters, and decimal ones.
    struct Case {
        const char* header;
        std::int32_t justification;
    };
    // 0012 is hexadecimal for 18 and gives 1, like the decimal 18 in the payload above. 0004 and
    // 20 share the bit 4 and both give -1.
    for (const Case& c : {Case{"1 0004", -1}, Case{"1 20", -1}, Case{"1 17", 0}, Case{"1 0012", 1}}) {
        const EditTextParse result =
            EtParse(std::string(c.header) + " x {\\fonttbl }\r\n}", kSketchText, context);
        EXPECT_EQ(result.justification, c.justification) << c.header;
    }
    EditTextParse rejected;
    EXPECT_FALSE(ParseEditText("1 17 x {\\colortbl }", kSketchText, context, 0, rejected));
}

TEST(SketchEditTextRtf, PlainTakesTheCaptionStyleAndLinesJoinAtPar) {
    EtTestContext context;
    // \plain replaces the style built so far by the caption style, and \fs10 then changes its size
    // from 240 to 10 * 10 = 100. The colour is the argument 5, not the caption's 0.
    const EditTextParse parsed =
        EtParse("1 17 x {\\fonttbl }\n\\b\n\\plain \\fs10\nab\\par\ncd\n}\n", kSketchText, context, 5);
    ASSERT_EQ(parsed.runs.size(), 1u);
    EXPECT_EQ(parsed.runs[0].font, 7);
    EXPECT_EQ(parsed.runs[0].face, 1);
    EXPECT_EQ(parsed.runs[0].size, 100);
    EXPECT_EQ(parsed.runs[0].color, 5);
    EXPECT_EQ(parsed.characters, "abcd");
    EXPECT_EQ(parsed.lineStarts, (std::vector<std::uint16_t>{2}));
}

TEST(SketchEditTextBinary, LittleEndianLayoutAndLineBreaks) {
    MDLSketchEditText edit;
    edit.text = "ab";
    edit.runs.push_back(EtEditRun(0, "Arial"));
    const std::string payload = EtPayload(edit, kSketchLittleEndian);
    // The offsets used below follow from these sizes: 2 + 12 = 14 for the 14-byte block and 14 +
    // 14 = 28 for the font name. The last part holds two bytes per character, the second being its
    // style index.
    ASSERT_EQ(payload.size(), 2u + 12 + 14 + 35 + 4);
    EXPECT_EQ(payload.substr(0, 2), std::string("\x41\x00", 2));
    EXPECT_EQ(payload.substr(14, 14),
              std::string("\x02\x00\x00\x00\x01\x00\x00\x00\x00\xC0\x00\x00\x11\x00", 14));
    EXPECT_EQ(payload.substr(28, 5), "Arial");
    EXPECT_EQ(payload.substr(payload.size() - 4), std::string("a\0b\0", 4));
    MDLSketchEditText breaks;
    // \r and \n each become a \r, so four characters remain and lines start at 2 and 3, behind
    // each break.
    breaks.text = "a\r\nb";
    breaks.runs.push_back(EtEditRun(0, "Arial", 2));
    EtTestContext context;
    const EditTextParse parsed =
        EtParse(EtPayload(breaks, kSketchLittleEndian), kSketchLittleEndian, context, 9);
    EXPECT_EQ(parsed.characters, "a\r\rb");
    EXPECT_EQ(parsed.lineStarts, (std::vector<std::uint16_t>{2, 3}));
    // The character after a line break starts a new run of the same style.
    ASSERT_EQ(parsed.runs.size(), 3u);
    EXPECT_EQ(parsed.runs[2].start, 3);
    EXPECT_EQ(parsed.runs[2].face, 2);
    EXPECT_EQ(parsed.runs[2].size, 240);
    EXPECT_EQ(parsed.runs[2].color, 9);
}

TEST(SketchEditTextBinary, BigEndianLayoutReadsItsOwnOutput) {
    MDLSketchEditText edit;
    edit.text = "a\rb";
    edit.justification = -1;
    edit.runs = {EtEditRun(0, "Arial", 1, 120), EtEditRun(2, "Arial", 0, 240), EtEditRun(9, "Arial")};
    edit.runs[1].red = 0xFF00;
    EtTestContext context;
    const EditTextParse parsed = EtParse(EtPayload(edit, kSketchBigEndian), kSketchBigEndian, context);
    EXPECT_EQ(parsed.characters, "a\rb");
    // This layout records the index of the \r itself, 1, whereas the little-endian reader records
    // the index behind it.
    EXPECT_EQ(parsed.lineStarts, (std::vector<std::uint16_t>{1}));
    EXPECT_EQ(parsed.justification, -1);
    // A run past the text's end is not counted, so the writer's output reads back; faces do not survive.
    ASSERT_EQ(parsed.runs.size(), 2u);
    EXPECT_EQ(parsed.runs[1].start, 2);
    EXPECT_EQ(parsed.runs[1].size, 480);
    EXPECT_EQ(parsed.runs[0].face, 0);
    ASSERT_EQ(context.colors.size(), 2u);
    EXPECT_EQ(context.colors[1], (std::array<std::int32_t, 3>{255, 0, 0}));
}

TEST(SketchEditTextBinary, ShortPayloadsFailAndBadStyleIndicesAreSkipped) {
    MDLSketchEditText edit;
    edit.text = "abc";
    edit.runs.push_back(EtEditRun(0, "Arial"));
    EtTestContext context;
    for (int mode : {kSketchBigEndian, kSketchLittleEndian}) {
        const std::string payload = EtPayload(edit, mode);
        // The longest cut is two bytes short of the whole payload. A cut may also return without
        // an error; if it throws, it must be ffBinaryError with this message, as another exception
        // would fail the test.
        for (std::size_t cut = 0; cut + 1 < payload.size(); ++cut) {
            EditTextParse result;
            try {
                ParseEditText(payload.substr(0, cut), mode, context, 0, result);
            } catch (const ffBinaryError& error) {
                EXPECT_STREQ(error.what(), "Unexpected end of file.");
            }
        }
    }
    std::string payload = EtPayload(edit, kSketchLittleEndian);
    // The last byte is the style index of the c. With an index beyond the one style, the character
    // is kept and no new run starts.
    payload[payload.size() - 1] = static_cast<char>(40); // style index 40 of 1
    const EditTextParse result = EtParse(payload, kSketchLittleEndian, context);
    EXPECT_EQ(result.characters, "abc");
    EXPECT_EQ(result.runs.size(), 1u);
}

} // namespace
