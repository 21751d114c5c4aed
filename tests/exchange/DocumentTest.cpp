// The document object: members in the binary and XML forms, their fixed-width conversions, and the
// checks on out-of-range values.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <stdexcept>

#include "ExchangeTestSupport.h"
#include "exchange/xml/PLXMLParser.h"
#include "exchange/xml/PLXMLWriter.h"

using plxtest::Bytes;

namespace {

std::string XMLAttributes(const PLXObject& object) {
    std::ostringstream out;
    object.XMLWriteAttributes(out);
    return out.str();
}

// The value frames of the document's own attributes after the colour table, in writing order.
std::string BinaryBody(const PLXDocument& doc) {
    PLXStringDataSink sink;
    doc.WriteAttributes(sink);
    return sink.data;
}

// Gives null when the text does not parse, so callers check the pointer before using it. Ownership
// of the parsed document passes out of the parser, which is destroyed on return.
std::unique_ptr<PLXDocument> ReadXML(const std::string& text) {
    PLXMLParser parser;
    if (!parser.ParseString(text.c_str())) return nullptr;
    return parser.TakeDocument();
}

// The flag has three states: absent, false and true. The comparison against a filled optional is
// what tells a stored false from a member that was lost on the way.
TEST(DocumentTest, WindowIsZoomedFalseSurvivesTheBinaryForm) {
    for (bool zoomed : {false, true}) {
        PLXDocument doc;
        doc.windowIsZoomed = zoomed;
        auto back = plxtest::ReadBinary(plxtest::WriteBinary(doc));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->windowIsZoomed, std::optional<bool>(zoomed));
    }
    PLXDocument doc;
    // A new document already holds colours. Emptying the table keeps it out of the written bytes,
    // so the expected string can consist of the one attribute under test.
    doc.colorTable.colors.clear();
    doc.windowIsZoomed = true;
    // Little-endian tag 0x0900 followed by length 0: for true, the presence of the attribute is
    // the whole value.
    EXPECT_EQ(BinaryBody(doc), std::string("\x00\x09\x00\x00", 4)); // the zero-length flag
    PLXDocument none;
    none.colorTable.colors.clear();
    EXPECT_EQ(BinaryBody(none), "");
}

TEST(DocumentTest, FixedWidthConversionsOfTheBinaryForm) {
    struct Case {
        std::uint16_t tag;
        std::string value;
        // A pointer to member lets one table drive checks on different fields; the loop applies it
        // to the document that was read.
        std::optional<std::int32_t> PLXDocument::*member;
        std::int32_t expected;
    };
    // A two-byte value is in the older small unit and gets scaled, while a four-byte value is
    // taken as 16.16 directly. For the angle, 0x04B0 is 1200 tenths, so 120 * 65536 = 7864320. For
    // a line height, 240 / 20 = 12 points, or 786432. The heights 0 and 1 are markers and pass
    // through unscaled. 0xFFFF counts as -1, and -65536 / 20 truncates to -3276.
    const Case cases[] = {
        {0x0803, std::string("\xB0\x04", 2), &PLXDocument::chainAngle, 7864320}, // 1200 tenths
        {0x0803, std::string("\x00\x00\x78\x00", 4), &PLXDocument::chainAngle, 120 << 16},
        {0x0706, std::string("\xF0\x00", 2), &PLXDocument::labelLineHeight, 786432}, // 240 twentieths
        {0x0706, std::string("\x01\x00", 2), &PLXDocument::labelLineHeight, 1},
        {0x0707, std::string("\x00\x00", 2), &PLXDocument::captionLineHeight, 0},
        {0x0707, std::string("\xFF\xFF", 2), &PLXDocument::captionLineHeight, -3276}, // signed arithmetic
        {0x0805, std::string("\x00\x00\x1E\x00", 4), &PLXDocument::bondLength, 30 << 16},
    };
    for (const Case& c : cases) {
        Bytes b;
        // The length field is taken from the value itself, so the two cannot disagree. The zero
        // words close the stream after the single attribute.
        b.Header().Attr(c.tag, static_cast<std::uint16_t>(c.value.size())).Raw(c.value).U16(0).U16(0);
        auto doc = plxtest::ReadBinary(b.data);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ((*doc).*(c.member), std::optional<std::int32_t>(c.expected)) << std::hex << c.tag;
    }
}

TEST(DocumentTest, LineHeightsWrittenByTheirMeaning) {
    struct Case {
        std::int32_t label, caption;
        std::string binary;
        std::string xml;
    };
    // A height is omitted when it equals its own default, and the defaults differ: 0 for the
    // label, 1 for the caption. Swapping the two values therefore makes both appear. Real heights
    // go to binary in twentieths of a point: 98304 is 1.5 points, and 1.5 * 20 = 30 = 0x1E. The
    // last row leaves the 16-bit range: -1 point becomes 0 and INT_MAX becomes 0xFFFF, whereas the
    // XML still shows -1 and 32768, the latter rounded from just below.
    const Case cases[] = {
        {0, 1, "", ""}, // "variable" label and "auto" caption are not written
        {1, 0, std::string("\x06\x07\x02\x00\x01\x00\x07\x07\x02\x00\x00\x00", 12),
         " LabelLineHeight=\"auto\"\r\n CaptionLineHeight=\"variable\"\r\n"},
        {786432, 98304, std::string("\x06\x07\x02\x00\xF0\x00\x07\x07\x02\x00\x1E\x00", 12),
         " LabelLineHeight=\"12\"\r\n CaptionLineHeight=\"1.5\"\r\n"},
        {-65536, INT_MAX, std::string("\x06\x07\x02\x00\x00\x00\x07\x07\x02\x00\xFF\xFF", 12),
         " LabelLineHeight=\"-1\"\r\n CaptionLineHeight=\"32768\"\r\n"},
    };
    for (const Case& c : cases) {
        PLXDocument doc;
        doc.colorTable.colors.clear();
        doc.labelLineHeight = c.label;
        doc.captionLineHeight = c.caption;
        EXPECT_EQ(BinaryBody(doc), c.binary) << c.label;
        EXPECT_EQ(XMLAttributes(doc), c.xml) << c.label;
    }
}

TEST(DocumentTest, BinaryErrors) {
    Bytes printRecord;
    // 119 bytes is one short of the 120-byte record that the XML round trip below stores.
    printRecord.Header().Attr(0x0800, 119).Raw(std::string(119, 'p')).U16(0).U16(0);
    EXPECT_THROW(
        {
            try {
                plxtest::ReadBinary(printRecord.data);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "MacPrintInfo wrong size");
                // Rethrowing hands the exception on to EXPECT_THROW, which would otherwise report
                // that nothing was thrown. The inner block exists to compare the message first.
                throw;
            }
        },
        std::runtime_error);
    // Four bytes is a length that these tags refuse. The window position 0x0901, for example,
    // consists of two coordinates, so a single 32-bit value cannot fill it.
    for (std::uint16_t tag : {0x0204, 0x0802, 0x0901, 0x0902, 0x0824, 0x0826, 0x080A, 0x080B}) {
        Bytes b;
        b.Header().Attr(tag, 4).U32(0).U16(0).U16(0);
        EXPECT_THROW(plxtest::ReadBinary(b.data), invalid_plx_error) << tag;
    }
}

TEST(DocumentTest, PropertiesAndStylesKeepTheirOrderAndPresence) {
    PLXDocument doc;
    // The same tag stands on both sides of a smaller one. Sorting by tag, or merging entries with
    // equal tags, would break the comparison after reading back.
    doc.properties.push_back({0x0BB7, PLXString("1")});
    doc.properties.push_back({0x0BB4, PLXString("name")});
    doc.properties.push_back({0x0BB7, PLXString("2")});
    // Sizes are held in twentieths of a point, so 12.5 becomes 250. Setting the size alone is
    // enough to mark the style as present, although its font remains unset.
    doc.XMLReadAttribute(0x081C, "12.5"); // LabelSize without LabelFont
    EXPECT_TRUE(doc.hasLabelStyle);
    EXPECT_EQ(doc.labelStyle.size, 250);
    auto back = plxtest::ReadBinary(plxtest::WriteBinary(doc));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->properties, doc.properties);
    EXPECT_FALSE(back->hasLabelStyle); // font 0xFFFF: not written in binary
    // XML has a separate attribute for the size, so it can be written without a font. The binary
    // form drops the whole style in that case.
    EXPECT_NE(XMLAttributes(doc).find(" LabelSize=\"12.5\""), std::string::npos);

    PLXDocument colors;
    // The two zero members are left out of the XML just like the default colour, which leaves the
    // font as the sole attribute.
    colors.labelStyle = {1, 0, 0, 3};
    colors.hasLabelStyle = true;
    EXPECT_EQ(XMLAttributes(colors), " LabelFont=\"1\"\r\n"); // colour 3 is the default
}

TEST(DocumentTest, XMLValueForms) {
    PLXDocument doc;
    doc.windowPosition = PLXPoint2D{100 << 16, 50 << 16};
    doc.chainAngle = 120 << 16;
    // Spacing is stored in tenths, so 180 is written as 18.
    doc.bondSpacing = 180;
    doc.cartridgeData = "\x01\xAB";
    doc.showBondStereo = false;
    // The attributes come out in the writer's own order, not in the order of the assignments
    // above. Raw bytes turn into upper-case hex pairs.
    EXPECT_EQ(XMLAttributes(doc),
              " CartridgeData=\"01AB\"\r\n WindowPosition=\"100 50\"\r\n ShowBondStereo=\"no\"\r\n"
              " BondSpacing=\"18\"\r\n ChainAngle=\"120\"\r\n");

    PLXDocument read;
    read.XMLReadAttribute(0x0901, "100 50");
    read.XMLReadAttribute(0x0803, "120");
    read.XMLReadAttribute(0x0804, "18");
    // Lower-case hex digits are accepted on reading although upper-case ones are written.
    read.XMLReadAttribute(0x0827, "01ab");
    EXPECT_EQ(read.windowPosition, doc.windowPosition);
    EXPECT_EQ(read.chainAngle, doc.chainAngle);
    EXPECT_EQ(read.bondSpacing, doc.bondSpacing);
    EXPECT_EQ(read.cartridgeData, doc.cartridgeData);
    // 238 hex digits decode to 119 bytes, which the print record's size check refuses in XML as it
    // does in binary. The next line fails earlier in kind: three digits do not form whole bytes.
    EXPECT_THROW(read.XMLReadAttribute(0x0800, std::string(238, 'A')), std::runtime_error);
    EXPECT_THROW(read.XMLReadAttribute(0x0827, "abc"), std::runtime_error);
}

TEST(DocumentTest, OutOfRangeXMLNumbersSaturate) {
    struct Case {
        std::uint16_t tag;
        const char* text;
        std::optional<std::int32_t> PLXDocument::*member;
        std::int32_t expected;
    };
    // Scaling by 65536 takes these numbers past 32 bits, and converting such a double straight to
    // an integer is undefined in C++, so the limit has to be applied first. 99999999 would fit
    // unscaled but not as 16.16. A NaN has no nearest limit and reads as 0.
    const Case cases[] = {
        {0x0805, "1e300", &PLXDocument::bondLength, INT_MAX},
        {0x0805, "-1e300", &PLXDocument::bondLength, INT_MIN},
        {0x0805, "nan", &PLXDocument::bondLength, 0},
        {0x0803, "1e20", &PLXDocument::chainAngle, INT_MAX},
        {0x0706, "99999999", &PLXDocument::labelLineHeight, INT_MAX},
    };
    for (const Case& c : cases) {
        PLXDocument doc;
        doc.XMLReadAttribute(c.tag, c.text);
        EXPECT_EQ(doc.*(c.member), std::optional<std::int32_t>(c.expected)) << c.text;
    }
    PLXDocument doc;
    doc.XMLReadAttribute(0x0901, "2147483647 -2147483648"); // whole points far beyond 16.16
    // Each coordinate is limited separately, to opposite ends of the range.
    EXPECT_EQ(doc.windowPosition, (PLXPoint2D{INT_MAX, INT_MIN}));
    doc.XMLReadAttribute(0x081D, "1e9");
    // The size is a 16-bit count of twentieths, so its ceiling is 0xFFFF and not INT_MAX.
    EXPECT_EQ(doc.captionStyle.size, 0xFFFF);
}

TEST(DocumentTest, XMLRoundTripKeepsMembersTablesAndUnknownAttributes) {
    PLXDocument doc;
    doc.name.text = "Caf\xE9";
    doc.windowIsZoomed = false;
    doc.labelJustification = 1;
    doc.printRecord.assign(120, '\x7F');
    doc.hasPrintRecord = true;
    doc.colorTable.AddColor({0x8000, 0, 0xFFFF});
    doc.fontTable.AddFont({7, 1252, "Times"});
    doc.properties.push_back({0x0BC0, PLXString("3.1")});
    // Two kinds of unknown data are kept: a binary attribute with a numeric tag, and below it one
    // known only by its XML name. The second has a '<' in its value, so it also depends on
    // escaping.
    doc.attributes.Insert({0x0A1F, "\x01\xAB"});
    doc.KeepXMLAttribute("vendor", "x<y");
    std::ostringstream out;
    WritePLXMLDocument(out, &doc);
    std::unique_ptr<PLXDocument> back = ReadXML(out.str());
    ASSERT_NE(back, nullptr) << out.str();
    EXPECT_EQ(back->name.text, "Caf\xE9");
    EXPECT_EQ(back->windowIsZoomed, std::optional<bool>(false));
    EXPECT_EQ(back->labelJustification, doc.labelJustification);
    EXPECT_EQ(back->printRecord, doc.printRecord);
    // Four colours of a new document plus the one added above.
    EXPECT_EQ(back->colorTable.size(), 5u);
    EXPECT_EQ(back->fontTable.fonts, doc.fontTable.fonts);
    EXPECT_EQ(back->properties, doc.properties);
    EXPECT_EQ(back->attributes.Find(0x0A1F)->bytes, "\x01\xAB");
    EXPECT_EQ(back->xmlAttributes, doc.xmlAttributes);
    EXPECT_EQ(CurrentFontTable(), nullptr); // the writer's stack is empty again
}

// XMLWriteContent makes the document's font table the current one, and here nothing ends the
// write. The document's destruction at the end of the inner block has to withdraw the table, or
// CurrentFontTable would return a pointer into a dead object.
TEST(DocumentTest, InterruptedXMLWritingLeavesNoFontTableBehind) {
    {
        auto doc = std::make_unique<PLXDocument>();
        doc->fontTable.AddFont({1, 1252, "Arial"});
        std::ostringstream out;
        doc->XMLWriteContent(out); // pushes the table, as a write stopped among the children leaves it
        EXPECT_EQ(CurrentFontTable(), &doc->fontTable);
    }
    EXPECT_EQ(CurrentFontTable(), nullptr);
}

} // namespace
