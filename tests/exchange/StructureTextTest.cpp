// The text object: its binary attributes, the "s" elements of its XML content, reading runs back, and the
// conversion of each run between its font's character set and UTF-8.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "StructureTestSupport.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXFontTable.h"
#include "exchange/structure/PLXText.h"
#include "exchange/xml/PLXMLParser.h"

using plxtest::Bytes;
using structtest::Frames;
using structtest::ReadError;
using structtest::ReadObject;
using structtest::ThroughXml;
using structtest::XMLAttributes;

namespace {

// Builds one attribute the way XMLAttributes prints it, with a leading blank and a closing CR LF,
// so the expectations for several attributes can simply be concatenated in writing order.
std::string Line(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + value + "\"\r\n";
}

// Writes the content straight from the object with no document around it, so no font table is
// pushed here and the expected strings depend on the runs alone.
std::string Content(const PLXText& text) {
    std::ostringstream out;
    text.XMLWriteContent(out);
    return out.str();
}

// The defaults are chosen around what the XML leaves out: face 0 and color 3 produce no attribute,
// while size 240, in twentieths, appears as size="12".
PLXStyleRun StyleRun(std::uint16_t start, std::uint16_t font = 1, std::uint16_t face = 0,
                     std::uint16_t size = 240, std::uint16_t color = 3) {
    return {start, font, face, size, color};
}

// The start of each run is a byte offset into the text, so a two-byte character moves the
// following run by two.
PLXString Styled(std::string text, std::vector<PLXStyleRun> runs) {
    PLXString s(std::move(text));
    s.runs = std::move(runs);
    return s;
}

// A document holding one text, with one font of `charset` as font 1.
std::unique_ptr<PLXDocument> DocumentWithText(const PLXString& styled, std::uint32_t charset) {
    // The font has ID 1 to match StyleRun's default font. A run that names another font finds no
    // character set in this document.
    auto document = std::make_unique<PLXDocument>();
    document->fontTable.AddFont({1, charset, "Face"});
    auto text = std::make_unique<PLXText>(2);
    text->SetText(styled);
    document->AddChild(std::move(text));
    return document;
}

// The pointer belongs to the document and is valid while that lives. It is null unless the
// document has exactly one text child.
const PLXText* TextOf(const PLXDocument& document) {
    return structtest::OnlyChild<PLXText>(document, 0x8006);
}

// The binary form carries the line height even when it is 0, whereas the XML form omits it. Empty
// text still yields one empty "s" element rather than no content.
TEST(StructureTextTest, EmptyTextWritesOnlyItsLineHeight) {
    PLXText text(1);
    EXPECT_EQ(Frames(text), Bytes().Attr(0x0702, 2).U16(0).data);
    EXPECT_EQ(XMLAttributes(text), "");
    EXPECT_EQ(Content(text), "<s></s>");
}

TEST(StructureTextTest, RunsBecomeStringElements) {
    struct Case {
        const char* name;
        PLXString text;
        std::string content;
    };
    // Each run extends to the start of the next one, so starts 0, 1 and 2 cut "CH3" into three
    // elements. Sizes are divided by 20 (200 gives 10, 150 gives 7.5), font 0xFFFF is written as
    // -1, and bytes ahead of the first run get an element without attributes. A run starting past
    // the end, such as 5 in a text of two bytes, is kept as an empty element.
    const Case cases[] = {
        {"no runs", PLXString("a<b"), "<s>a&lt;b</s>"},
        {"one run", Styled("CH3", {StyleRun(0)}), "<s font=\"1\" size=\"12\">CH3</s>"},
        {"three runs", Styled("CH3", {StyleRun(0), StyleRun(1, 1, 0x20), StyleRun(2, 1, 0, 200, 5)}),
         "<s font=\"1\" size=\"12\">C</s><s font=\"1\" size=\"12\" face=\"32\">H</s>"
         "<s font=\"1\" size=\"10\" color=\"5\">3</s>"},
        {"text before the first run", Styled("abc", {StyleRun(2)}),
         "<s>ab</s><s font=\"1\" size=\"12\">c</s>"},
        {"no font", Styled("x", {StyleRun(0, 0xFFFF, 0, 150)}), "<s font=\"-1\" size=\"7.5\">x</s>"},
        {"run beyond the end", Styled("ab", {StyleRun(0), StyleRun(5)}),
         "<s font=\"1\" size=\"12\">ab</s><s font=\"1\" size=\"12\"></s>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PLXText text(1);
        text.SetText(c.text);
        EXPECT_EQ(Content(text), c.content);
    }
}

// The middle run varies face and size and the last one color, so an attribute dropped or carried
// over from the previous run would change the result.
TEST(StructureTextTest, StyledTextThroughXml) {
    const PLXString styled =
        Styled("CH3 and more", {StyleRun(0), StyleRun(1, 1, 0x20, 180), StyleRun(2, 1, 0, 240, 4)});
    auto document = DocumentWithText(styled, 1252);
    const std::string xml = structtest::WriteXml(*document);
    STRUCTTEST_EXPECT_WELL_FORMED(xml);
    auto back = structtest::ReadXml(xml);
    ASSERT_TRUE(back);
    const PLXText* text = TextOf(*back);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, styled);
    // Comparing the whole documents in binary also covers what the text comparison cannot see,
    // such as the font table and the object's other attributes.
    EXPECT_EQ(plxtest::WriteBinary(*back), plxtest::WriteBinary(*document));
}

TEST(StructureTextTest, BinaryAttributes) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        std::string xml;
    };
    // The writer adds this frame even when the input has no line height, so the cases without one
    // expect it in their output.
    const std::string zeroHeight = Bytes().Attr(0x0702, 2).U16(0).data;
    // The output follows the writer's own order, not the input's: 0x0205, 0x0701, 0x0702, with the
    // styled text 0x0700 at the end. Signed values are stored as two's complement, so 0xFFFFFFFB
    // is an angle of -5 and the byte 0xFF is justification -1, "Right". The old alignment 8 is
    // rewritten as 2. The styled text's size of 15 is a 2-byte run count, one 10-byte run and 3
    // bytes of text.
    const Case cases[] = {
        {"line height in twentieths", Bytes().Attr(0x0702, 2).U16(240).data,
         Bytes().Attr(0x0702, 2).U16(240).data, Line("LineHeight", "12")},
        {"automatic line height", Bytes().Attr(0x0702, 2).U16(1).data, Bytes().Attr(0x0702, 2).U16(1).data,
         Line("LineHeight", "auto")},
        {"old label alignment", Bytes().Attr(0x0705, 1).U8(8).data,
         zeroHeight + Bytes().Attr(0x0705, 1).U8(2).data, Line("LabelAlignment", "Center")},
        {"line starts", Bytes().Attr(0x0704, 6).U16(2).U16(0).U16(4).data,
         zeroHeight + Bytes().Attr(0x0704, 6).U16(2).U16(0).U16(4).data, Line("LineStarts", "0 4")},
        {"word wrap in whole units", Bytes().Attr(0x0703, 2).U16(100).data,
         zeroHeight + Bytes().Attr(0x0703, 2).U16(100).data, Line("WordWrapWidth", "100")},
        {"rotation and justification", Bytes().Attr(0x0701, 1).U8(0xFF).Attr(0x0205, 4).U32(0xFFFFFFFB).data,
         Bytes().Attr(0x0205, 4).U32(0xFFFFFFFB).Attr(0x0701, 1).U8(0xFF).data + zeroHeight,
         Line("RotationAngle", "-5") + Line("Justification", "Right")},
        {"styled text last",
         Bytes()
             .Attr(0x0700, 15)
             .U16(1)
             .U16(0)
             .U16(3)
             .U16(0)
             .U16(200)
             .U16(3)
             .Raw("abc")
             .Attr(0x0701, 1)
             .U8(1)
             .data,
         Bytes().Attr(0x0701, 1).U8(1).data + zeroHeight +
             Bytes().Attr(0x0700, 15).U16(1).U16(0).U16(3).U16(0).U16(200).U16(3).Raw("abc").data,
         Line("Justification", "Center")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = ReadObject<PLXText>(0x8006, c.in);
        ASSERT_TRUE(text);
        EXPECT_EQ(Frames(*text), c.out);
        EXPECT_EQ(XMLAttributes(*text), c.xml);
        // The copy made through XML must give the same binary frames as the object read from
        // binary, so neither form may lose or rescale a value.
        auto back = ThroughXml(*text);
        ASSERT_TRUE(back);
        EXPECT_EQ(Frames(*back), c.out);
    }
    // In memory the height is a fixed-point number with 16 fraction bits: 240 twentieths are 12,
    // and 12 * 65536 is 786432. The stored value 1 means automatic and is not scaled.
    EXPECT_EQ(ReadObject<PLXText>(0x8006, cases[0].in)->lineHeight, 786432);
}

TEST(StructureTextTest, DamagedAttributes) {
    // The first frame announces two line starts, which need 2 + 2 * 2 = 6 bytes, but is 8 bytes
    // long. The second is too short even for the 2-byte count.
    const struct {
        std::string frames;
    } bad[] = {{Bytes().Attr(0x0704, 8).U16(2).U16(0).U16(4).U16(9).data},
               {Bytes().Attr(0x0704, 1).U8(0).data}};
    for (const auto& c : bad) {
        try {
            ReadObject<PLXText>(0x8006, c.frames);
            // Reached when the damaged frame is accepted, which would otherwise let the test pass
            // without checking anything.
            ADD_FAILURE();
        } catch (const invalid_plx_error& e) {
            // The error has to name both the attribute and the object that contains it, so that a
            // damaged spot can be located in a file.
            EXPECT_EQ(e.attribTag, 0x0704);
            EXPECT_EQ(e.objectTag, 0x8006);
        }
    }
    // A justification of three bytes matches no integer width and is refused instead of being cut
    // to its first byte.
    EXPECT_EQ(ReadError(0x8006, Bytes().Attr(0x0701, 3).U8(0).U8(0).U8(0).data), "Invalid integer size");
}

// The same object is read into repeatedly, so each step also shows that the new value replaces the
// previous one. "variable" and "auto" map to the special values 0 and 1, while a number is scaled:
// 12.5 * 65536 is 819200.
TEST(StructureTextTest, XmlLineHeights) {
    PLXText text(1);
    text.XMLReadAttribute(0x0702, "variable");
    EXPECT_EQ(text.lineHeight, 0);
    EXPECT_EQ(XMLAttributes(text), "");
    EXPECT_EQ(Frames(text), Bytes().Attr(0x0702, 2).U16(0).data);
    text.XMLReadAttribute(0x0702, "auto");
    EXPECT_EQ(text.lineHeight, 1);
    text.XMLReadAttribute(0x0702, "12.5");
    EXPECT_EQ(text.lineHeight, 819200);
    text.XMLReadAttribute(0x0701, "BestInitial"); // not a justification name: the default
    EXPECT_EQ(text.justification, 0);
}

// An "s" element without attributes adds text but no run, so the first run starts at 2, after
// "ab", and the next at 3. Sizes are multiplied by 20 (9 becomes 180), and a missing color or face
// reads as 3 or 0, the values the writer leaves out.
TEST(StructureTextTest, RunsReadBackAppendAndShift) {
    auto document =
        structtest::ReadXml("<PLXML><fonttable><font id=\"1\" charset=\"iso-8859-1\" name=\"A\"/></fonttable>"
                            "<t><s>ab</s><s font=\"1\" size=\"9\" face=\"64\">c</s><s font=\"1\" size=\"12\" "
                            "color=\"4\">de</s></t>"
                            "</PLXML>");
    ASSERT_TRUE(document);
    const PLXText* text = TextOf(*document);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text.text, "abcde");
    EXPECT_EQ(text->text.runs,
              (std::vector<PLXStyleRun>{StyleRun(2, 1, 64, 180), StyleRun(3, 1, 0, 240, 4)}));
}

TEST(StructureTextTest, RunsConvertInTheirFontsCharacterSet) {
    // "Привет" in code page 1251, read back into the same bytes.
    const std::string cyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2";
    auto document = DocumentWithText(Styled(cyrillic, {StyleRun(0)}), 1251);
    const std::string xml = structtest::WriteXml(*document);
    // The XML must hold the UTF-8 form of the word. Checking the round trip alone would miss bytes
    // copied through unconverted in both directions.
    EXPECT_NE(xml.find(">\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</s>"), std::string::npos);
    STRUCTTEST_EXPECT_WELL_FORMED(xml);
    auto back = structtest::ReadXml(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(TextOf(*back)->text.text, cyrillic);
    EXPECT_EQ(plxtest::WriteBinary(*back), plxtest::WriteBinary(*document));
    EXPECT_EQ(CurrentFontTable(), nullptr); // the document's table is off the stack again
}

TEST(StructureTextTest, BytesTheCharacterSetCannotHoldAreReported) {
    struct Case {
        const char* name;
        PLXString text;
        std::uint32_t charset;
    };
    // The first two cases fail in the run's own character set. The last two fail because bytes
    // outside any run have no font and must already be UTF-8: with a run starting at 1, the first
    // \xE9 lies before it, although 1252 could convert the same byte inside the run.
    const Case cases[] = {
        {"lead byte without its trail in Shift-JIS", Styled("ab\x82", {StyleRun(0)}), 932},
        {"undefined byte of 1253", Styled("a\xAA", {StyleRun(0)}), 1253},
        {"text without runs that is not UTF-8", PLXString("caf\xE9"), 1252},
        {"text before the first run that is not UTF-8", Styled("\xE9t\xE9", {StyleRun(1)}), 1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = DocumentWithText(c.text, c.charset);
        std::ostringstream out;
        try {
            WritePLXMLDocument(out, document.get());
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Text cannot be converted to Unicode");
        }
        // The writer has to take its font table off the stack on the failing path too, or a later
        // write would look fonts up in the table of a finished document.
        EXPECT_EQ(CurrentFontTable(), nullptr);
    }
    // A font the table does not hold has no character set: the ANSI code page is used.
    auto document = DocumentWithText(Styled("caf\xE9", {StyleRun(0, 9)}), 932);
    // Font 1 uses 932, where \xE9 is a lead byte and would fail without its trail. Getting é
    // therefore shows that the run of font 9 did not borrow the other font's character set.
    EXPECT_NE(structtest::WriteXml(*document).find(">caf\xC3\xA9</s>"), std::string::npos);
}

TEST(StructureTextTest, RunConversionsBothWays) {
    EXPECT_EQ(PLXMLRunTextToUTF8("\x93\xFA", 932), "\xE6\x97\xA5"); // 日
    EXPECT_EQ(PLXMLRunTextFromUTF8("\xE6\x97\xA5", 932), std::optional<std::string>("\x93\xFA"));
    // With character set 0, bytes that are not valid UTF-8 are converted as ANSI text, while valid
    // UTF-8 passes unchanged, as the loop below expects.
    EXPECT_EQ(PLXMLRunTextToUTF8("caf\xE9", 0), "caf\xC3\xA9");
    // A character the font's code page cannot hold is reported, not replaced or moved to another code page.
    EXPECT_EQ(PLXMLRunTextFromUTF8("\xE6\x97\xA5", 1252), std::nullopt);
    // Without a character set the run keeps its UTF-8, which is written back as it stands.
    for (std::uint32_t none : {0u, 10008u, 65000u}) {
        EXPECT_EQ(PLXMLRunTextFromUTF8("caf\xC3\xA9", none), std::optional<std::string>("caf\xC3\xA9"))
            << none;
        EXPECT_EQ(PLXMLRunTextToUTF8("caf\xC3\xA9", none), "caf\xC3\xA9") << none;
    }
    // Malformed UTF-8, here a lead byte with nothing after it, throws. An empty result is kept for
    // well-formed text that the code page lacks, so callers can tell the two apart.
    EXPECT_THROW(PLXMLRunTextFromUTF8("\xC3", 1252), std::runtime_error);
}

TEST(StructureTextTest, XmlRoundTripKeepsTextOfRunsWithoutCharacterSet) {
    // Fonts whose character set is "Unknown", a name the table lacks, or a font the table lacks altogether.
    const std::string text = "\xE2\x82\xAC\xCE\xB1 caf\xC3\xA9"; // €α café
    const char* const fontsRead[] = {"charset=\"Unknown\"", "charset=\"x-no-such-set\"", nullptr};
    for (const char* font : fontsRead) {
        SCOPED_TRACE(font ? font : "no font");
        // A null entry leaves out the font table altogether, so the run's font 1 refers to
        // nothing.
        const std::string fonts =
            font ? std::string("<fonttable><font id=\"1\" ") + font + " name=\"A\"/></fonttable>" : "";
        const std::string xml =
            "<PLXML>" + fonts + "<t><s font=\"1\" size=\"10\">" + text + "</s></t></PLXML>";
        auto document = structtest::ReadXml(xml);
        ASSERT_TRUE(document);
        const std::string written = structtest::WriteXml(*document);
        EXPECT_NE(written.find(">" + text + "</s>"), std::string::npos) << written;
        auto again = structtest::ReadXml(written);
        ASSERT_TRUE(again);
        // Reading the written XML again must give the same bytes, so repeated saving does not
        // alter the text step by step.
        EXPECT_EQ(TextOf(*again)->text.text, TextOf(*document)->text.text);
    }
}

TEST(StructureTextTest, TextTheCharacterSetCannotHoldIsKeptWithAWarning) {
    const std::string xml =
        "<PLXML><fonttable><font id=\"1\" charset=\"iso-8859-1\" name=\"A\"/></fonttable>"
        "<t>\n<s font=\"1\" size=\"10\">x \xE6\x97\xA5</s><s font=\"1\" size=\"10\">caf\xC3\xA9"
        "</s>"
        "</t></PLXML>";
    PLXMLParser parser;
    ASSERT_TRUE(parser.ParseBuffer(xml.data(), xml.size(), true));
    ASSERT_TRUE(parser.GetDocument());
    const PLXText* text = TextOf(*parser.GetDocument());
    ASSERT_TRUE(text);
    // The first run stays as read, the second is converted as usual.
    EXPECT_EQ(text->text.text, "x \xE6\x97\xA5"
                               "caf\xE9");
    // The run that converts adds no warning, so the count is one although both runs use the same
    // font.
    ASSERT_EQ(parser.Warnings().size(), 1u);
    EXPECT_EQ(
        parser.Warnings()[0],
        "line 2: text in font 1 cannot be held by its character set iso-8859-1; the text is kept as read");
}

TEST(StructureTextTest, LineBreaksOfStyledTextSurviveBothForms) {
    // CR, CR LF and LF in a run's bytes, binary -> XML -> binary.
    auto document = DocumentWithText(Styled("a\rb\r\nc\nd", {StyleRun(0)}), 1252);
    auto back = structtest::ReadXml(structtest::WriteXml(*document));
    ASSERT_TRUE(back);
    // A lone LF comes back as CR, while CR and the CR LF pair are unchanged, so the expected
    // document differs from the source in that one byte.
    EXPECT_EQ(plxtest::WriteBinary(*back),
              plxtest::WriteBinary(*DocumentWithText(Styled("a\rb\r\nc\rd", {StyleRun(0)}), 1252)));
    // A line break typed into the XML becomes CR; split character data keeps a CR LF pair.
    PLXMLParser parser;
    // The CR is given as a character reference because an XML parser turns a raw CR into LF. The
    // buffer ends between the CR and its LF, so the reader must remember the CR across calls;
    // treating the LF alone would give "\r\r".
    const std::string xml = "<PLXML><fonttable><font id=\"1\" charset=\"iso-8859-1\" name=\"A\"/></fonttable>"
                            "<t><s font=\"1\" size=\"10\">a\nb&#13;";
    const std::string rest = "&#10;c</s></t></PLXML>";
    ASSERT_TRUE(parser.ParseBuffer(xml.data(), xml.size(), false));
    ASSERT_TRUE(parser.ParseBuffer(rest.data(), rest.size(), true));
    EXPECT_EQ(TextOf(*parser.GetDocument())->text.text, "a\rb\r\nc");
}

// The lookup depends on the current font table: without one even font 1 has no character set, and
// with one an unlisted font still has none. The table is a local, so it must be popped before the
// test returns; the checks in between are the non-fatal kind, which cannot skip the pop.
TEST(StructureTextTest, FontCharSetOfTheDocumentBeingWritten) {
    EXPECT_FALSE(PLXMLFontCharSet(1));
    PLXFontTable table;
    table.AddFont({1, 1251, "A"});
    PushCurrentFontTable(&table);
    EXPECT_EQ(PLXMLFontCharSet(1), std::optional<std::uint32_t>(1251));
    EXPECT_FALSE(PLXMLFontCharSet(2));
    PopCurrentFontTable();
    EXPECT_FALSE(PLXMLFontCharSet(1));
}

// The fields get values that show up in the output, so a member forgotten in copying makes the
// frames or the content differ. The represented property is part of the content, and the last
// check makes sure it is really written, since two outputs that both lacked it would compare
// equal.
TEST(StructureTextTest, CopyKeepsTextAndFields) {
    PLXText text(4, "x");
    text.SetText(Styled("abc", {StyleRun(0), StyleRun(1, 2)}));
    text.lineStarts = {0, 2};
    text.rotationAngle = 7;
    text.lineHeight = 1;
    text.wordWrapWidth = 65536;
    text.justification = 1;
    text.labelAlignment = 3;
    text.AddRepresent(9, 0x0402);
    std::unique_ptr<PLXObject> copy = text.Clone();
    auto* cloned = dynamic_cast<PLXText*>(copy.get());
    ASSERT_TRUE(cloned);
    EXPECT_EQ(cloned->GetID(), 4u);
    EXPECT_EQ(Frames(*cloned), Frames(text));
    EXPECT_EQ(Content(*cloned), Content(text));
    EXPECT_NE(Content(text).find("<represent"), std::string::npos); // represented properties are not lost
}

} // namespace
