#include "compat/text/Text.h"

#include <gtest/gtest.h>

namespace {

using namespace compat::text;

TEST(CodePageText, Cp1252RoundTripsEveryByte) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::u16string wide;
    ASSERT_TRUE(ToUtf16(all, 1252, wide, true));
    ASSERT_EQ(wide.size(), all.size());
    EXPECT_EQ(wide[0x80 - 1], u'\u20AC'); // euro sign
    EXPECT_EQ(wide[0x81 - 1], u'\u0081'); // undefined bytes map to the C1 control of the same value
    EXPECT_EQ(wide[0x9F - 1], u'\u0178');
    std::string back;
    std::size_t replaced = 9;
    ASSERT_TRUE(FromUtf16(wide, 1252, back, '?', &replaced));
    EXPECT_EQ(back, all);
    EXPECT_EQ(replaced, 0u);
}

TEST(CodePageText, UnconvertibleCharactersAreReplacedAndCounted) {
    struct Case {
        unsigned codePage;
        std::u16string text;
        std::string expected;
        std::size_t replaced;
    };
    const Case cases[] = {
        {1252, u"a\u0416b", "a?b", 1},          // Cyrillic zhe is not in 1252
        {1252, u"x\U0001F600y", "x?y", 1},      // a surrogate pair is one character
        {1251, u"\u0416\u0436", "\xC6\xE6", 0}, // but 1251 has it
        {0, u"caf\u00E9", "caf\xE9", 0},        // 0 is the ANSI code page (1252)
    };
    for (const Case& c : cases) {
        std::string out;
        std::size_t replaced = 99;
        ASSERT_TRUE(FromUtf16(c.text, c.codePage, out, '?', &replaced)) << c.codePage;
        EXPECT_EQ(out, c.expected) << c.codePage;
        EXPECT_EQ(replaced, c.replaced) << c.codePage;
    }
}

TEST(CodePageText, StrictConversionRejectsUndefinedBytes) {
    std::u16string out = u"keep";
    // 0x81 is a lead byte in 932 that needs a trail byte.
    EXPECT_FALSE(ToUtf16("\x81", 932, out, true));
    EXPECT_EQ(out, u"keep");
    EXPECT_TRUE(ToUtf16("\x81", 932, out, false));
    EXPECT_EQ(out, u"\uFFFD");
    EXPECT_FALSE(ToUtf16("abc", 12345, out, false)); // unknown code page
}

TEST(CodePageText, AnsiCodePageCanBeSet) {
    SetAnsiCodePage(1251);
    EXPECT_EQ(Widen("\xC6"), u"\u0416");
    SetAnsiCodePage(0);
    EXPECT_EQ(AnsiCodePage(), 1252u);
    EXPECT_EQ(Widen("\xC6"), u"\u00C6");
}

TEST(CodePageText, Utf8HelpersAreLenient) {
    EXPECT_EQ(FromUtf8("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(FromUtf8("a\xFFz"), u"a\uFFFDz");
    EXPECT_EQ(ToUtf8(u"\u20AC"), "\xE2\x82\xAC");
}

TEST(CodePageText, PrefixesEndAfterWholeCharacters) {
    struct Case {
        const char* bytes;
        std::size_t limit;
        unsigned codePage;
        std::size_t prefix;
    };
    const Case cases[] = {
        {"\xd2\xbb\xb6\xfe", 3, 936, 2}, // two GBK characters: not half of the second
        {"\xd2\xbb\xb6\xfe", 4, 936, 4},
        {"a\xd2\xbb"
         "b",
         2, 936, 1},
        {"\x81\x5c\\", 2, 936, 2}, // a trail byte of 0x5C belongs to its character
        {"\xd2", 5, 936, 1},       // a lead byte at the end stands alone
        {"\x82\xa0x", 1, 932, 0},
        {"\xe4\xb8\x80z", 3, 65001, 3},
        {"\xe4\xb8\x80z", 2, 65001, 0},
        {"\xe4z", 1, 65001, 1}, // a broken sequence is one byte a character
        {"\xe9t\xe9", 2, 1252, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterPrefix(c.bytes, c.limit, c.codePage), c.prefix) << c.bytes << " " << c.codePage;
    EXPECT_EQ(CharacterLength("", 936), 0u);
}

} // namespace
