// The colour and font tables: defaults, binary and XML forms, lookups and malformed values.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "ExchangeTestSupport.h"
#include "exchange/drawing/PLXColorTable.h"
#include "exchange/drawing/PLXFontTable.h"

using plxtest::Bytes;

namespace {

// Returns the whole attribute as written, tag and length included, so that tests can place it
// directly after a header.
template <class Table> std::string Binary(const Table& table) {
    PLXStringDataSink sink;
    table.WriteBinary(sink);
    return sink.data;
}

template <class Table> std::string XML(const Table& table) {
    std::ostringstream out;
    table.WriteXML(out);
    return out.str();
}

// Reads a document whose only content is the given attribute frame and returns the error message,
// or an empty string when it reads.
std::string ReadError(const std::string& attribute) {
    Bytes b;
    b.Header().Raw(attribute).U16(0).U16(0);
    try {
        plxtest::ReadBinary(b.data);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(ColorFontTableTest, NewColorTable) {
    PLXColorTable table;
    // The length 0x0E is 2 bytes of count plus two colours of 6 bytes. In XML each component is
    // divided by 65535, so FFFF becomes 1.
    EXPECT_EQ(Binary(table),
              std::string("\x00\x03\x0E\x00\x02\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00", 18));
    EXPECT_EQ(XML(table), "<colortable>\r\n<color r=\"1\" g=\"1\" b=\"1\"/>\r\n<color r=\"0\" g=\"0\" "
                          "b=\"0\"/>\r\n</colortable>");
    // The table holds two fixed entries ahead of the ones it writes. Black is found at 0 among the
    // fixed ones, or at 3, the second written colour, when the flag is true.
    EXPECT_EQ(table.FindColor(0, 0, 0, false), 0);
    EXPECT_EQ(table.FindColor(0, 0, 0, true), 3);
    EXPECT_EQ(table.FindColor(1, 2, 3, false), -1);
    table.AddColor({32768, 0, 65535});
    // 32768 / 65535 is slightly above 0.5, and the digits written round it to 0.5.
    EXPECT_NE(XML(table).find("<color r=\"0.5\" g=\"0\" b=\"1\"/>"), std::string::npos);
}

TEST(ColorFontTableTest, ColorTableBinaryValues) {
    Bytes empty;
    empty.Attr(0x0300, 2).U16(0);
    Bytes b;
    b.Header().Raw(empty.data).U16(0).U16(0);
    auto doc = plxtest::ReadBinary(b.data);
    ASSERT_NE(doc, nullptr);
    // An empty table in the data replaces the default written colours and leaves just the two
    // fixed entries.
    EXPECT_EQ(doc->colorTable.size(), 2u);

    Bytes wrong;
    // Two colours need 2 + 12 = 14 bytes, but 8 are declared.
    wrong.Attr(0x0300, 8).U16(2).U16(0).U16(0).U16(0);
    EXPECT_EQ(ReadError(wrong.data), "Bad color table");
    Bytes tiny;
    tiny.Attr(0x0300, 1).U8(0);
    EXPECT_EQ(ReadError(tiny.data), "Bad color table");
}

TEST(ColorFontTableTest, FontTableForms) {
    PLXFontTable table;
    table.AddFont({1, 1252, "Arial"});
    table.AddFont({2, 10000, "Geneva"});
    // A repeated ID is allowed: both entries are kept and written, and a lookup returns the first.
    table.AddFont({1, 0, "Other"});
    std::string bytes = Binary(table);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x01\x26\x00", 4)); // 4 + 11 + 12 + 11 = 38
    EXPECT_EQ(table.FindFont(1).name, "Arial");
    // For an unknown ID LookupFont returns null, whereas FindFont throws.
    EXPECT_EQ(table.LookupFont(9), nullptr);
    EXPECT_THROW(table.FindFont(9), std::runtime_error);
    EXPECT_NE(XML(table).find("<font id=\"2\" charset=\"x-mac-roman\" name=\"Geneva\"/>"), std::string::npos);
    EXPECT_NE(XML(table).find("<font id=\"1\" charset=\"Unknown\" name=\"Other\"/>"), std::string::npos);

    Bytes b;
    b.Header().Raw(bytes).U16(0).U16(0);
    auto doc = plxtest::ReadBinary(b.data);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->fontTable.fonts, table.fonts);
}

TEST(ColorFontTableTest, FontTableLengthsMustAgree) {
    struct Case {
        const char* what;
        std::string attribute;
    };
    Bytes tooShort, longer, nameBeyond, count;
    tooShort.Attr(0x0100, 3).U16(0).U8(0);
    // The count is zero, so the value should end after 4 bytes; the 2 left over make it invalid.
    longer.Attr(0x0100, 6).U16(0).U16(0).U16(0);
    // After 4 bytes of header and 6 of font entry, 2 bytes remain for a name declared as 32767
    // long.
    nameBeyond.Attr(0x0100, 12).U16(0).U16(1).U16(1).U16(0).U16(0x7FFF).U16(0);
    count.Attr(0x0100, 4).U16(0).U16(2);
    const Case cases[] = {
        {"shorter than its header", tooShort.data},
        {"longer than its fonts", longer.data},
        {"name beyond the value", nameBeyond.data},
        {"more fonts than bytes", count.data},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadError(c.attribute), "Bad font table") << c.what;
}

TEST(ColorFontTableTest, TablesTooLargeForTheirCountsFailToWrite) {
    PLXColorTable colors;
    // The count field has 16 bits and leaves out the two fixed entries, so 65536 further colours
    // are one too many.
    colors.colors.resize(2 + 65536);
    EXPECT_THROW(Binary(colors), PLXWriteError);
    colors.colors.resize(2 + 65535);
    std::string bytes = Binary(colors);
    // 2 + 65535 * 6 = 393212, or 0x0005FFFC, is too long for the 16-bit length.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x00\x03\xFF\xFF\xFC\xFF\x05\x00", 8)); // long form
    PLXFontTable fonts;
    fonts.AddFont({1, 0, std::string(65536, 'n')});
    EXPECT_THROW(Binary(fonts), PLXWriteError);
}

TEST(ColorFontTableTest, CurrentFontTableStack) {
    PLXFontTable a, b;
    EXPECT_EQ(CurrentFontTable(), nullptr);
    // The stack is shared state holding pointers to these local tables, so it has to be emptied
    // before they go out of scope.
    PushCurrentFontTable(&a);
    PushCurrentFontTable(&b);
    EXPECT_EQ(CurrentFontTable(), &b);
    PopCurrentFontTable();
    EXPECT_EQ(CurrentFontTable(), &a);
    ClearCurrentFontTables();
    EXPECT_EQ(CurrentFontTable(), nullptr);
    PopCurrentFontTable(); // harmless on an empty stack
}

} // namespace
