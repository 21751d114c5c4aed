/*
 * Feeds small resource texts to the resource compiler and compares the outcome byte for byte.
 * Parsing sorts sections into raw entries, strings and dialogs; looking for duplicates is a
 * separate pass over the finished set, and emitting turns the set into source text. Bad input ends
 * in a CompileError whose message begins with file name and line. Raw data is little-endian with
 * text in code page 1252, while strings and dialog texts stay UTF-8.
 */
#include "tools/rescomp/ResourceCompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using rescomp::CompileError;
using rescomp::ResourceSet;

namespace {

// Does not look for duplicates. A CompileError is not caught here, so it fails the calling test.
ResourceSet Parse(const std::string& text) {
    ResourceSet set;
    rescomp::ParseResources(text, "t.rsc", set);
    return set;
}

// Returns the message of the first error. Duplicates are looked for after the whole text is
// parsed, so a syntax error further down is reported ahead of a duplicate.
std::string CompileMessage(const std::string& text) {
    try {
        ResourceSet set;
        rescomp::ParseResources(text, "t.rsc", set);
        rescomp::CheckDuplicates(set);
    } catch (const CompileError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ResourceCompiler, TextEntriesByIdAndNameInCodePage1252) {
    ResourceSet set = Parse("# comment\n"
                            "[text ESTR]\r\n"
                            "ZERO an unexpected error has occurred\n"
                            "\n"
                            "  2   the system cannot find the file specified   \n"
                            "3 caf\xC3\xA9 \xE2\x82\xAC\n"
                            "4 \"\"\n");
    ASSERT_EQ(set.raw.size(), 4u);
    // An entry can begin with a name instead of a number. A word such as "12x" is no name, though:
    // it is refused as a bad number.
    EXPECT_EQ(set.raw[0].name, "ZERO");
    EXPECT_EQ(set.raw[0].bytes, "an unexpected error has occurred");
    EXPECT_EQ(set.raw[1].id, 2);
    EXPECT_EQ(set.raw[1].bytes, "the system cannot find the file specified");
    EXPECT_EQ(set.raw[1].where.line, 5);
    // Two UTF-8 bytes for é become E9 and three for the euro sign become 80, one byte per
    // character.
    EXPECT_EQ(set.raw[2].bytes, "caf\xE9 \x80");
    // Quotes are the way to give an empty text; an entry with nothing after its id is an error.
    EXPECT_EQ(set.raw[3].bytes, "");
    // The four letters of the type form one number with the first in the highest byte: 'E' is 45,
    // 'S' 53, 'T' 54, 'R' 52.
    for (const auto& r : set.raw)
        EXPECT_EQ(r.type, 0x45535452u);
}

TEST(ResourceCompiler, QuotedTextsKeepBlanksAndDecodeEscapes) {
    ResourceSet set = Parse("[strings]\n"
                            "20129 \" while \"\n"
                            "7 \"a\\\"b\\\\c\\n\\t\\u00e9\"   \n"
                            "8 say \"hi\"\n");
    ASSERT_EQ(set.strings.size(), 3u);
    EXPECT_EQ(set.strings[0].utf8, " while ");
    EXPECT_EQ(set.strings[1].utf8, "a\"b\\c\n\t\xC3\xA9");
    // A quote opens a quoted text just when it comes first. Further on it is an ordinary
    // character.
    EXPECT_EQ(set.strings[2].utf8, "say \"hi\"");
}

TEST(ResourceCompiler, ListIsStoredAsCountAndLengthPrefixedItems) {
    ResourceSet set = Parse("[list STRI 2]\n"
                            "ab\n"
                            "\"\"\n"
                            "\xC3\xA9\n"
                            "[list STRI 3]\n");
    ASSERT_EQ(set.raw.size(), 2u);
    EXPECT_EQ(set.raw[0].id, 2);
    // The count 3 takes two bytes, then each item has a length byte: 02 "ab", 00 for the empty
    // item, 01 E9 for é, 8 bytes in all. The literal is split because "\x02ab" would be read as
    // one long hex escape.
    EXPECT_EQ(set.raw[0].bytes, std::string("\x03\x00\x02"
                                            "ab"
                                            "\x00\x01\xE9",
                                            8));
    EXPECT_EQ(set.raw[1].bytes, std::string("\x00\x00", 2));

    std::string many = "[list STRI 9]\n";
    for (int i = 0; i < 300; ++i)
        many += "x\n";
    ResourceSet big = Parse(many);
    // 300 does not fit in one byte: the low byte is 44 and the high byte 1, since 256 + 44 = 300.
    EXPECT_EQ(static_cast<unsigned char>(big.raw[0].bytes[0]), 300 % 256);
    EXPECT_EQ(static_cast<unsigned char>(big.raw[0].bytes[1]), 300 / 256);
}

TEST(ResourceCompiler, DialogWithCaptionAndControls) {
    ResourceSet set = Parse("[dialog 510 216 87]\n"
                            "caption Alert\n"
                            "static -1 39 4 172 57 \"Sorry, ^0.\"\n"
                            "defbutton 1 179 69 32 12 &OK\n"
                            "[dialog 511 10 20]\n");
    ASSERT_EQ(set.dialogs.size(), 2u);
    const auto& d = set.dialogs[0];
    EXPECT_EQ(d.id, 510);
    EXPECT_EQ(d.width, 216);
    EXPECT_EQ(d.height, 87);
    EXPECT_TRUE(d.hasCaption);
    EXPECT_EQ(d.caption, "Alert");
    ASSERT_EQ(d.controls.size(), 2u);
    EXPECT_EQ(d.controls[0].kind, "static");
    // Controls may have the id -1, unlike resources, whose ids run from 1 to 65535.
    EXPECT_EQ(d.controls[0].id, -1);
    EXPECT_EQ(d.controls[0].utf8, "Sorry, ^0.");
    EXPECT_EQ(d.controls[1].kind, "defbutton");
    // The numbers after the id are x, y, width and height, here 179, 69, 32 and 12.
    EXPECT_EQ(d.controls[1].x, 179);
    EXPECT_EQ(d.controls[1].height, 12);
    // The flag is what tells a dialog without a caption from one whose caption is empty.
    EXPECT_FALSE(set.dialogs[1].hasCaption);
    EXPECT_TRUE(set.dialogs[1].controls.empty());
}

TEST(ResourceCompiler, MalformedInputNamesFileAndLine) {
    struct Case {
        std::string source;
        std::string expected; // prefix of the message
    };
    const std::vector<Case> cases = {
        {"2 text\n", "t.rsc:1: entry outside a section"},
        {"\n[bogus]\n", "t.rsc:2: unknown section"},
        {"[text ESTR\n", "t.rsc:1: section header must end"},
        {"[text ES]\n", "t.rsc:1: resource type \"ES\""},
        {"[text ESTR] extra\n", "t.rsc:1: section header must end"},
        {"[list STRI]\n", "t.rsc:1: missing list id"},
        {"[list STRI 2 3]\n", "t.rsc:1: unexpected text in section header"},
        {"[text ESTR]\n0 zero\n", "t.rsc:2: resource id 0 is outside 1..65535"},
        {"[text ESTR]\n65536 big\n", "t.rsc:2: resource id 65536 is outside"},
        {"[text ESTR]\n12x text\n", "t.rsc:2: resource id \"12x\" is not a decimal number"},
        {"[text ESTR]\n5\n", "t.rsc:2: missing text"},
        {"[strings]\n1 \"open\n", "t.rsc:2: missing closing quote"},
        {"[strings]\n1 \"a\\q\"\n", "t.rsc:2: unknown escape \\q"},
        {"[strings]\n1 \"a\\u12\"\n", "t.rsc:2: \\u needs four hex digits"},
        {"[strings]\n1 \"a\\u0000\"\n", "t.rsc:2: \\u0000 is not a character"},
        {"[strings]\n1 \"a\" b\n", "t.rsc:2: unexpected text after the closing quote"},
        {"[strings]\n1 bad \xC3\n", "t.rsc:2: invalid UTF-8"},
        {"[strings]\n1 bad \xED\xA0\x80\n", "t.rsc:2: invalid UTF-8"},
        {"[text ESTR]\n1 \xE3\x81\x82\n", "t.rsc:2: character \"\xE3\x81\x82\" has no code page 1252 form"},
        {"[list STRI 2]\n" + std::string(256, 'x') + "\n", "t.rsc:2: list item is longer than 255 bytes"},
        {"[dialog 1 10 10]\nslider 1 0 0 1 1 x\n", "t.rsc:2: unknown control kind \"slider\""},
        {"[dialog 1 10 10]\nbutton 1 0 0 1\n", "t.rsc:2: missing height"},
        {"[dialog 1 10 10]\nbutton 1 0 0 1 1\n", "t.rsc:2: missing control text"},
        {"[dialog 1 10 10]\nbutton 1 0 0 -1 1 x\n", "t.rsc:2: width -1 is outside"},
        {"[dialog 1 10 10]\ncaption a\ncaption b\n", "t.rsc:3: dialog has a caption already"},
        {"[dialog 1 0 10]\n", "t.rsc:1: dialog width 0 is outside"},
        {"[text ESTR]\n2 a\n\n2 b\n", "t.rsc:4: resource 2 is defined twice (first at t.rsc:2)"},
        {"[text ESTR]\nZERO a\nZERO b\n", "t.rsc:3: resource \"ZERO\" is defined twice"},
        {"[list STRI 4]\n[list STRI 4]\n", "t.rsc:2: resource 4 is defined twice"},
        {"[strings]\n9 a\n[strings]\n9 b\n", "t.rsc:4: resource 9 is defined twice"},
        {"[data LIST]\n", "t.rsc:1: missing data id"},
        {"[data LI 1]\n", "t.rsc:1: resource type \"LI\""},
        {"[data LIST 0]\n", "t.rsc:1: data id 0 is outside"},
        {"[data LIST 1]\n7\n", "t.rsc:2: unknown data kind \"7\""},
        {"[data LIST 1]\nu16 1\nword 2\n", "t.rsc:3: unknown data kind \"word\""},
        {"[data LIST 1]\nu16\n", "t.rsc:2: no values after u16"},
        {"[data LIST 1]\nu16 i32 5\n", "t.rsc:2: no values after u16"},
        {"[data LIST 1]\nu16 65536\n", "t.rsc:2: u16 value 65536 is outside 0..65535"},
        {"[data LIST 1]\nu8 -1\n", "t.rsc:2: u8 value -1 is outside"},
        {"[data LIST 1]\ni16 -32769\n", "t.rsc:2: i16 value -32769 is outside"},
        {"[data LIST 1]\ni32 2147483648\n", "t.rsc:2: i32 value 2147483648 is outside"},
        {"[data LIST 1]\nu32 0x10\n", "t.rsc:2: u32 value \"0x10\" is not a decimal number"},
        {"[data LIST 1]\ncode pAM\n", "t.rsc:2: code \"pAM\" is not four printable characters"},
        {"[data LIST 1]\ncode \"pQ  \"x\n", "t.rsc:2: a blank must follow the closing quote"},
        {"[data LIST 1]\nfixed 1e3\n", "t.rsc:2: fixed value \"1e3\" is not a decimal number"},
        {"[data LIST 1]\nfixed 40000\n", "t.rsc:2: fixed value 40000 is outside"},
        {"[data LIST 1]\nchars \xE3\x81\x82\n",
         "t.rsc:2: character \"\xE3\x81\x82\" has no code page 1252 form"},
        {"[data LIST_HASH 1]\n[data list_hash 1]\n", "t.rsc:2: resource 1 is defined twice"},
        {"[cursor 801 0]\n", "t.rsc:1: missing hot spot y"},
        {"[cursor 801 0 0]\n", "t.rsc:1: cursor has no rows"},
        {"[cursor 801 0 0]\n.X.\n.X\n", "t.rsc:3: cursor rows differ in width"},
        {"[cursor 801 0 0]\n.#.\n", "t.rsc:2: a cursor row holds only"},
        {"[cursor 801 0 0]\n.X. o\n", "t.rsc:2: a cursor row is one word"},
        {"[cursor 801 3 0]\n.X.\n", "t.rsc:1: cursor hot spot lies outside"},
        {"[cursor 801 0 0]\n" + std::string(65, '.') + "\n", "t.rsc:2: cursor row is wider than 64"},
        {"[cursor 801 0 0]\nX\n[cursor 801 0 0]\nX\n", "t.rsc:3: resource 801 is defined twice"},
    };
    for (const auto& c : cases) {
        std::string message = CompileMessage(c.source);
        // Compares just the beginning, so the expected text may leave out the end of the message.
        // A message shorter than that fails the check without throwing.
        EXPECT_EQ(message.compare(0, c.expected.size(), c.expected), 0)
            << "source: " << c.source << "\nmessage: " << message;
    }
}

TEST(ResourceCompiler, DataSectionIsLittleEndianValuesOfTheGivenKinds) {
    ResourceSet set = Parse("[data LIST_HASH 1]\n"
                            "u16 8 chars STRC\n"
                            "[data LIST 4]\n"
                            "# a comment line\n"
                            "i32 -2  u8 255 0  i16 -1  u32 4294967295\n"
                            "code pAMS \"pQ  \" \"code\"  fixed 1.0 -0.5 181\n"
                            "[data LIST 5]\n");
    ASSERT_EQ(set.raw.size(), 3u);
    EXPECT_EQ(set.raw[0].typeName, "LIST_HASH");
    // A type name longer than four letters is kept as text and the number stays 0; a four-letter
    // type has the number and no name.
    EXPECT_EQ(set.raw[0].type, 0u);
    EXPECT_EQ(set.raw[0].id, 1);
    EXPECT_EQ(set.raw[0].bytes, std::string("\x08\x00STRC", 6));
    EXPECT_EQ(set.raw[1].type, 0x4C495354u);
    EXPECT_TRUE(set.raw[1].typeName.empty());
    // -2, 255, 0, -1 and 4294967295 fill the first 12 bytes. Codes are stored as little-endian
    // numbers and so appear reversed: pAMS becomes SMAp. The quotes make "code" a value instead of
    // a kind word. Fixed values are multiplied by 65536: 1.0 gives 00 00 01 00, and -0.5 gives
    // -32768, or 00 80 FF FF.
    EXPECT_EQ(set.raw[1].bytes, std::string("\xFE\xFF\xFF\xFF\xFF\x00\xFF\xFF\xFF\xFF\xFF\xFF"
                                            "SMAp  Qpedoc"
                                            "\x00\x00\x01\x00\x00\x80\xFF\xFF\x00\x00\xB5\x00",
                                            36));
    EXPECT_EQ(set.raw[2].bytes, "");
    std::string out = rescomp::EmitTable(set);
    EXPECT_NE(out.find("\"LIST_HASH\"}"), std::string::npos) << out;
}

TEST(ResourceCompiler, CursorIsItsSizeHotSpotAndOneCodePerPixel) {
    ResourceSet set = Parse("[cursor 905 2 1]\n"
                            "# rows top first\n"
                            "X..o\n"
                            "oXX.\n"
                            "[cursor 906 0 0]\n"
                            "X\n");
    ASSERT_EQ(set.raw.size(), 2u);
    EXPECT_EQ(set.raw[0].type, 12u);
    EXPECT_EQ(set.raw[0].id, 905);
    // Width 4, height 2 and the hot spot 2, 1 take two bytes each. Then comes a byte per pixel,
    // top row first, with '.' as 0, 'X' as 1 and 'o' as 2: "X..o" gives 01 00 00 02. The comment
    // line is not counted as a row.
    EXPECT_EQ(set.raw[0].bytes, std::string("\x04\x00\x02\x00\x02\x00\x01\x00"
                                            "\x01\x00\x00\x02\x02\x01\x01\x00",
                                            16));
    EXPECT_EQ(set.raw[1].bytes, std::string("\x01\x00\x01\x00\x00\x00\x00\x00\x01", 9));
}

// Uniqueness is judged by type and id together, so id 2 may occur once in each of these four
// sections.
TEST(ResourceCompiler, SameIdInDifferentTypesIsNoDuplicate) {
    EXPECT_EQ(CompileMessage("[text ESTR]\n2 a\n[list STRI 2]\n[strings]\n2 b\n[dialog 2 1 1]\n"),
              "(no error)");
}

TEST(ResourceCompiler, EmittedLiteralsEscapeQuotesBackslashesAndNonAscii) {
    ResourceSet set = Parse("[dialog 7 1 1]\ncaption \"a\\\"b\\\\ \\u00e9?\"\n");
    std::string out = rescomp::EmitTable(set);
    // é is written as its UTF-8 bytes C3 A9 in octal, \303\251. An octal escape ends after three
    // digits, whereas a hex escape would swallow hex digits that follow. Writing '?' as \077 keeps
    // two of them from forming a trigraph.
    EXPECT_NE(out.find(R"("a\"b\\ \303\251\077")"), std::string::npos) << out;
    EXPECT_NE(out.find("kResourceCount = 1;"), std::string::npos);
}

} // namespace
