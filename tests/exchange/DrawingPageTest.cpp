// Pages: presence of each member, value forms, splitter lists, page definitions, header texts and errors.
#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "exchange/drawing/PLXPage.h"

using namespace drawtest;
using plxtest::Bytes;

namespace {

constexpr std::int32_t kPt = 65536;

TEST(DrawingPageTest, NewPageWritesNothingOfItsOwn) {
    PLXPage page(1);
    page.header.runs.push_back({0, 3, 0, 200, 3}); // runs without text: no header
    EXPECT_EQ(Frames(page), "");
    EXPECT_EQ(XMLAttributes(page), "");
}

TEST(DrawingPageTest, BinaryFramesInTableOrder) {
    PLXPage page(1);
    // The members are set in a different order from the one expected below, so the test shows that
    // the writer follows its own table.
    page.SetBoundsInParent({kPt, 2 * kPt, 3 * kPt, 4 * kPt});
    page.pageDefinition = 6;
    page.poster = true;
    page.footer = PLXString("f");
    page.footer.runs.push_back({0, 3, 1, 240, 4});
    page.heightPages = 3;
    // Presence is recorded apart from the value, so a member that holds zero or false can still be
    // told from one that was not given.
    page.Set(PLXPage::kHasHeightPages);
    page.pageOverlap = kPt / 2;
    page.Set(PLXPage::kHasPageOverlap);
    page.bgColor = 5;
    page.Set(PLXPage::kHasBgColor);
    Bytes expected;
    expected.Attr(0x0302, 4).U32(5).Attr(0x0814, 4).U32(kPt / 2).Attr(0x0810, 2).U16(3);
    // The 13 bytes are a two-byte run count, one run of five 16-bit numbers and the single
    // character: 2 + 10 + 1.
    expected.Attr(0x0817, 13).U16(1).U16(0).U16(3).U16(1).U16(240).U16(4).Raw("f");
    expected.Attr(0x0811, 1)
        .U8(1)
        .Attr(0x1FF1, 1)
        .U8(6)
        .Attr(0x0206, 16)
        .U32(kPt)
        .U32(2 * kPt)
        .U32(3 * kPt)
        .U32(4 * kPt);
    EXPECT_EQ(Frames(page), expected.data);
    auto back = ReadObject<PLXPage>(0x8001, expected.data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->footer, page.footer); // the runs survive the binary form
    EXPECT_EQ(Frames(*back), expected.data);
    EXPECT_EQ(XMLAttributes(*back),
              " bgcolor=\"5\"\r\n PageOverlap=\"0.5\"\r\n HeightPages=\"3\"\r\n Footer=\"f\"\r\n"
              " DrawingSpace=\"poster\"\r\n PageDefinition=\"Reaction1\"\r\n"
              " BoundsInParent=\"2 1 4 3\"\r\n");
}

TEST(DrawingPageTest, PageDefinitionTakesItsFirstByte) {
    Bytes b;
    // Three bytes are declared but the first one decides; the width behind them is read correctly
    // only if the other two are skipped. The last frame has no value at all.
    b.Attr(0x1FF1, 3).U8(4).U8(9).U8(9).Attr(0x0812, 4).U32(100 * kPt).Attr(0x1FF1, 0);
    // Cutting four bytes removes the tag and length of that empty frame, so the same data serves
    // for both checks. With the frame left in, it overrides the earlier 4 with 0.
    auto page = ReadObject<PLXPage>(0x8001, b.data.substr(0, b.data.size() - 4));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageDefinition, 4);
    EXPECT_EQ(page->width, 100 * kPt);
    EXPECT_EQ(ReadObject<PLXPage>(0x8001, b.data)->pageDefinition, 0); // an empty one reads as 0

    struct Case {
        const char* text;
        int code;
    };
    // Names are matched with regard to case: "center" is unknown and gives 0, "Center" gives 1.
    const Case cases[] = {{"FlushLeft", 4}, {"center", 0}, {"Center", 1}, {"", 0}};
    for (const Case& c : cases) {
        PLXPage p(1);
        p.XMLReadAttribute(0x1FF1, c.text);
        EXPECT_EQ(p.pageDefinition, c.code) << c.text;
    }
    PLXPage unnamed(1);
    // A code without a name still produces an attribute, with a fallback text.
    unnamed.pageDefinition = 12;
    EXPECT_EQ(XMLAttributes(unnamed), " PageDefinition=\"Undefined\"\r\n");
}

TEST(DrawingPageTest, XMLTextsAndFlags) {
    struct Case {
        std::uint16_t tag;
        const char* text;
        const char* written; // what the page writes back
    };
    // Numbers are read from the front as far as they go: "  12abc" gives 12, "-2.5e1pt" gives -25,
    // and "x" gives 0 but still counts as present. A splitter list ends at the first word that is
    // not a number, so the 4 after "junk" is lost. "Poster" with a capital is not recognised.
    const Case cases[] = {
        {0x0811, "Poster", ""},
        {0x0811, "poster", " DrawingSpace=\"poster\"\r\n"},
        {0x0819, "no", ""},
        {0x0819, "true", " PrintTrimMarks=\"yes\"\r\n"},
        {0x1FF0, "1.5 20 ", " SplitterPositions=\"1.5 20\"\r\n"},
        {0x1FF0, "3 junk 4", " SplitterPositions=\"3\"\r\n"},
        {0x080F, "  12abc", " WidthPages=\"12\"\r\n"},
        {0x0813, "x", " Height=\"0\"\r\n"},
        {0x0816, "-2.5e1pt", " HeaderPosition=\"-25\"\r\n"},
        {0x0815, "K\xC3\xA4se", " Header=\"K\xC3\xA4se\"\r\n"},
        {0x0204, "0 0 540 720", " BoundingBox=\"0 0 540 720\"\r\n"},
    };
    for (const Case& c : cases) {
        PLXPage page(1);
        page.XMLReadAttribute(c.tag, c.text);
        EXPECT_EQ(XMLAttributes(page), c.written) << c.text;
    }
    PLXPage page(1);
    page.XMLReadAttribute(0x0819, "no");
    // "no" leaves the value false but marks the member as given, even though the XML writer prints
    // nothing for it.
    EXPECT_TRUE(page.Has(PLXPage::kHasPrintTrimMarks));
    EXPECT_FALSE(page.printTrimMarks);
    page.XMLReadAttribute(0x0815, "K\xC3\xA4se");
    // The two UTF-8 bytes C3 A4 are held as the single byte E4 and expanded again on writing.
    EXPECT_EQ(page.header.text, "K\xE4se");
    page.XMLReadAttribute(0x1FF0, "1.5 20");
    EXPECT_EQ(page.splitterPositions, (std::vector<std::int32_t>{98304, 1310720}));
    page.XMLReadAttribute(0x1FF0, "7");
    EXPECT_EQ(page.splitterPositions, std::vector<std::int32_t>{7 * kPt}); // replaced
}

TEST(DrawingPageTest, BinaryReadingOfFlagsListsAndWidths) {
    Bytes b;
    // A zero-length flag means true. The second list has two bytes beyond its one whole position;
    // they are dropped, and that position joins the earlier ones.
    b.Attr(0x0819, 0).Attr(0x1FF0, 8).U32(kPt).U32(2 * kPt).Attr(0x1FF0, 6).U32(3 * kPt).U16(0);
    b.Attr(0x080F, 1).U8(7).Attr(0x0302, 2).U16(9);
    auto page = ReadObject<PLXPage>(0x8001, b.data);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->printTrimMarks);
    EXPECT_EQ(page->splitterPositions, (std::vector<std::int32_t>{kPt, 2 * kPt, 3 * kPt})); // appended
    EXPECT_EQ(page->widthPages, 7);
    EXPECT_EQ(page->bgColor, 9);
    Bytes rewritten;
    // Rewriting normalises what was read: the colour widens from two bytes to four, the page count
    // from one to two, and the two lists become a single one of 12 bytes.
    rewritten.Attr(0x0302, 4).U32(9).Attr(0x0819, 0).Attr(0x080F, 2).U16(7);
    rewritten.Attr(0x1FF0, 12).U32(kPt).U32(2 * kPt).U32(3 * kPt);
    EXPECT_EQ(Frames(*page), rewritten.data);

    for (std::uint16_t tag : {0x0204, 0x0206}) {
        Bytes bad;
        // A rectangle needs four 32-bit numbers, so three of them must be refused.
        bad.Attr(tag, 12).U32(0).U32(0).U32(0);
        try {
            ReadObject<PLXPage>(0x8001, bad.data);
            ADD_FAILURE() << tag;
        } catch (const invalid_plx_error& e) {
            EXPECT_EQ(e.objectTag, 0x8001);
            EXPECT_EQ(e.attribTag, tag);
        }
    }
}

TEST(DrawingPageTest, LongSplitterListUsesTheLongLength) {
    PLXPage page(1);
    // 20000 positions of 4 bytes exceed the 16-bit length, so 0xFFFF is followed by 0x00013880,
    // which is 80000. Distinct values make a lost or displaced entry visible.
    for (std::int32_t i = 0; i < 20000; ++i)
        page.splitterPositions.push_back(i * 7);
    const std::string frames = Frames(page);
    EXPECT_EQ(frames.substr(0, 8), std::string("\xF0\x1F\xFF\xFF\x80\x38\x01\x00", 8)); // 80000 bytes
    EXPECT_EQ(ReadObject<PLXPage>(0x8001, frames)->splitterPositions, page.splitterPositions);
}

} // namespace
