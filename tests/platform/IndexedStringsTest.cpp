/*
 * Checks the loading of numbered strings and raw resources, and the small text helpers beside it.
 * A string is addressed by a list id and an item: items from 1 up come from a counted list, and
 * item 0 comes from the string table under the same id. The fixture overlays a few extra
 * resources, some of them damaged, and removes them after each test. The loading functions differ
 * mainly in how they report failure, by exception, by code or by an empty string, and the same
 * cases are run through all three.
 */
#include "platform/IndexedStrings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "compat/resources/Resources.h"

namespace res = compat::res;

namespace {

constexpr std::uint32_t kStri = MakeFourCC("STRI");
constexpr std::uint32_t kEstr = MakeFourCC("ESTR");

// Comparison functions promise only the sign of their result, so the tests reduce it to -1, 0 or
// 1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Resources the tests add: a list with "%APP%", a truncated list, a too-short list and a string.
const unsigned char kAppList[] = {1, 0, 10, 'R', 'u', 'n', ' ', '%', 'A', 'P', 'P', '%', '!'};
// A list is a 16-bit count, low byte first, then items that each have a length byte. This one
// claims two items: "a" is whole, but the second announces 9 bytes and has 1.
const unsigned char kTruncated[] = {2, 0, 1, 'a', 9, 'b'};
const unsigned char kShort[] = {1};
const unsigned char kAppString[] = "About %APP%";
// The string entry is passed without its terminating zero, hence the size less one.
const res::ResourceEntry kOverlay[] = {
    {kStri, 900, nullptr, kAppList, sizeof kAppList, nullptr},
    {kStri, 901, nullptr, kTruncated, sizeof kTruncated, nullptr},
    {kStri, 902, nullptr, kShort, sizeof kShort, nullptr},
    {res::kTypeStringTable, 900, nullptr, kAppString, sizeof kAppString - 1, nullptr},
};

class IndexedStrings : public ::testing::Test {
protected:
    void SetUp() override { res::SetOverlay(kOverlay); }
    // The overlay is global, so it has to be emptied or later tests would see these resources.
    void TearDown() override { res::SetOverlay({}); }
};

TEST_F(IndexedStrings, LoadsListItemsAndStringTableEntries) {
    struct Case {
        int listId, item;
        std::u16string expected;
    };
    // The %APP% marker comes back untouched here; expanding it is left to IndexedString.
    const std::vector<Case> cases = {
        {2, 1, u"you have specified an object that cannot be modified"},
        {2, 2, u"you have specified a property that cannot be modified"},
        {2, 3, u"there is nothing selected"},
        {2, 65536 + 3, u"there is nothing selected"}, // the item is a signed 16-bit number
        {65536 + 2, 3, u"there is nothing selected"}, // the list id is a 16-bit id
        {20129, 0, u" while "},
        {900, 1, u"Run %APP%!"},
        {900, 0, u"About %APP%"},
    };
    for (const Case& c : cases) {
        // Starts with old text to show that loading replaces the string and does not append.
        std::u16string text = u"old";
        EXPECT_EQ(LoadIndexedString(text, c.listId, c.item), 0);
        EXPECT_EQ(text, c.expected) << c.listId << " " << c.item;
    }
}

TEST_F(IndexedStrings, FailuresThrowResourceErr) {
    struct Case {
        int listId, item;
        ErrCode code;
    };
    // An id with no resource gives 1814, an item outside an existing list gives ErrNotFound, and a
    // list whose bytes end too early gives ErrInvalidData.
    const std::vector<Case> cases = {
        {2, 4, ErrNotFound()},
        {2, -1, ErrNotFound()},
        {2, 65535, ErrNotFound()}, // -1 as a 16-bit number
        {3000, 1, 1814},           // no such list
        {0, 1, 1814},
        {3000, 0, 1814},            // no such string-table entry
        {901, 2, ErrInvalidData()}, // the second item runs past the end
        {902, 1, ErrInvalidData()}, // no room for the count
    };
    for (const Case& c : cases) {
        std::u16string text;
        try {
            LoadIndexedString(text, c.listId, c.item);
            ADD_FAILURE() << "no exception for " << c.listId << " " << c.item;
        } catch (const ResourceErr& e) {
            EXPECT_EQ(e.code, c.code) << c.listId << " " << c.item;
            // The exception carries the list id as the caller passed it.
            EXPECT_EQ(e.resourceId, c.listId);
        }
        // The same failure without an exception: one function returns the code, the other hides it
        // behind an empty string.
        EXPECT_EQ(TryLoadIndexedString(text, c.listId, c.item), c.code);
        EXPECT_EQ(IndexedString(c.listId, c.item), u"");
    }
    std::u16string text;
    EXPECT_EQ(TryLoadIndexedString(text, 901, 1), 0); // items before the damage still load
    EXPECT_EQ(text, u"a");
}

TEST_F(IndexedStrings, IndexedStringExpandsTheAppName) {
    EXPECT_EQ(IndexedString(900, 1), u"Run Veranth ActiveX Control!");
    EXPECT_EQ(IndexedString(900, 0), u"About Veranth ActiveX Control");
    EXPECT_EQ(IndexedStringA(2, 3), "there is nothing selected");

    std::string bytes = "x:";
    EXPECT_EQ(AppendIndexedString(bytes, 2, 3), 0);
    EXPECT_EQ(bytes, "x:there is nothing selected");
    // A failed append throws and must leave what was already in the buffer.
    EXPECT_THROW(AppendIndexedString(bytes, 2, 4), ResourceErr);
    EXPECT_EQ(bytes, "x:there is nothing selected");
}

TEST_F(IndexedStrings, RawResources) {
    struct Case {
        std::uint32_t type;
        std::int32_t id;
        ErrCode error;
        std::string bytes;
    };
    // Ids are cut to 16 bits, so 65538 finds entry 2. A missing id gives 1814 and a missing type
    // 1813. The last case shows a list unparsed: count 3, then lengths 0x34, 0x35 and 0x19, which
    // are 52, 53 and 25 characters.
    const std::vector<Case> cases = {
        {kEstr, 0, 0, "an unexpected error has occurred"},
        {kEstr, 65536, 0, "an unexpected error has occurred"},
        {kEstr, 65538, 0, "the system cannot find the file specified"},
        {kEstr, 35, 1814, "keep"},
        {MakeFourCC("NONE"), 1, 1813, "keep"},
        {kStri, 2, 0,
         std::string("\x03\x00", 2) + "\x34you have specified an object that cannot be modified" +
             "\x35you have specified a property that cannot be modified" + "\x19there is nothing selected"},
    };
    for (const Case& c : cases) {
        // On failure LoadRawResource leaves its output alone, so this text must survive the error
        // cases.
        std::string bytes = "keep";
        EXPECT_EQ(LoadRawResource(bytes, c.type, c.id), c.error) << c.id;
        EXPECT_EQ(bytes, c.bytes) << c.id;
    }
    std::u16string text = u"old";
    EXPECT_EQ(LoadResourceText(text, kEstr, 5), 0);
    EXPECT_EQ(text, u"access is denied");
    // Unlike LoadRawResource, this function empties its output on failure.
    EXPECT_EQ(LoadResourceText(text, kEstr, 35), 1814);
    EXPECT_EQ(text, u"");
}

TEST(IndexedStringHelpers, FourCharCodeToText) {
    EXPECT_STREQ(FourCharCodeToText(MakeFourCC("ESTR")), "ESTR");
    // The pointer is kept across the next call to show that its text changes; a caller who needs
    // the text longer has to copy it.
    const char* p = FourCharCodeToText(MakeFourCC("LIST"));
    EXPECT_STREQ(p, "LIST");
    FourCharCodeToText(0x58566572);
    EXPECT_STREQ(p, "XVer"); // one buffer, overwritten
}

TEST(IndexedStringHelpers, PairTables) {
    std::int32_t table[kPairTableSize][2] = {};
    // Keys run up from 100 and values are the odd numbers from 1, so index 177 holds the pair 277
    // and 355.
    for (std::size_t i = 0; i < kPairTableSize; ++i) {
        table[i][0] = static_cast<std::int32_t>(i + 100);
        table[i][1] = static_cast<std::int32_t>(i * 2 + 1);
    }
    // This makes the two lookups disagree: value 357 in the last pair leads to key 100, but key
    // 100 leads to value 1 in the first pair.
    table[kPairTableSize - 1][0] = 100; // a repeated key: the first pair wins
    EXPECT_EQ(LookupPairValue(table, 100), 1);
    EXPECT_EQ(LookupPairValue(table, 277), 355);
    EXPECT_EQ(LookupPairValue(table, 5), -1);
    EXPECT_EQ(LookupPairKey(table, 355), 277);
    EXPECT_EQ(LookupPairKey(table, 357), 100); // the last pair is searched too
    EXPECT_EQ(LookupPairKey(table, 3), 101);
    // Stored values are all odd, so 2 is absent. Not found is reported as -1, which a stored -1
    // could not be told from.
    EXPECT_EQ(LookupPairKey(table, 2), -1);
}

TEST(IndexedStringHelpers, StringToInt) {
    // Leading white space and one sign are accepted, and parsing stops at the first other
    // character. A sign must touch its digits, so "- 5" gives 0. Numbers out of range stop at the
    // nearest int limit and do not wrap.
    const std::vector<std::pair<std::string, int>> cases = {
        {"42", 42},
        {"  -17xyz", -17},
        {"+8", 8},
        {"\t\n 9", 9},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(StringToInt(text), value) << text;
}

TEST(IndexedStringHelpers, CompareText) {
    struct Case {
        std::string a, b;
        int sign;
    };
    // The long pair differs only in the last character, 'a' against 'B'. Ignoring case, a comes
    // before b, while by character code 97 is above 66, so the expected -1 proves which order is
    // applied first.
    const std::string longA(300, 'a'), longB = std::string(299, 'a') + "B";
    // "_" is 0x5F, between the upper and lower case letters, so it sorts before "Z" only because Z
    // is compared as z. The byte 0xE9 must sort after "e"; read as a signed char it would be -23
    // and come first.
    const std::vector<Case> cases = {
        {"abc", "abc", 0},  {"abc", "ABC", 1}, // equal ignoring case: ordered by character code
        {"ABC", "abc", -1}, {"abc", "abd", -1},
        {"ABC", "abd", -1}, // case-insensitive order comes first
        {"abd", "ABC", 1},  {"ab", "abc", -1},
        {"_", "a", -1}, // letters compare as lower case
        {"_", "Z", -1},     {"", "", 0},
        {"", "a", -1},      {"\xE9", "e", 1},
        {longA, longA, 0}, // long texts take the wide comparison
        {longA, longB, -1}, {longA, std::string(300, 'A'), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareText(c.a.size(), c.b.size(), c.a.data(), c.b.data())), c.sign)
            << c.a << " / " << c.b;
        EXPECT_EQ(Sign(CompareStrings(c.a, c.b)), c.sign) << c.a << " / " << c.b;
    }
    // The quick comparison has no tie-break by character code, so texts that differ only in case
    // are equal to it.
    EXPECT_EQ(CompareStringsQuick("Abc", "aBC"), 0);
    EXPECT_NE(CompareStrings("Abc", "aBC"), 0);
    EXPECT_EQ(Sign(CompareStringsQuick("abc", "abd")), -1);
    EXPECT_EQ(Sign(CompareStringsQuick("abc", "ab")), 1);
}

TEST(IndexedStringHelpers, SmallStringFunctions) {
    // The width counts the minus sign and is only a minimum: longer numbers are not cut, and zero
    // or negative widths add nothing. INT_MIN is included because its positive counterpart does
    // not fit in an int.
    const std::vector<std::tuple<std::int32_t, int, std::string>> padded = {
        {-12, 5, "  -12"}, {123456, 3, "123456"}, {0, 0, "0"}, {7, -3, "7"}, {INT_MIN, 0, "-2147483648"},
    };
    for (const auto& [value, width, text] : padded)
        EXPECT_EQ(FormatIntPadded(value, width), text);

    EXPECT_EQ(NewLineString(), "\r\n");
    // The literal is split because a to d are hex digits and would otherwise be taken into the
    // \x03 escape. The explicit size of 5 covers the length byte and four characters, of which
    // three are used.
    EXPECT_EQ(StringFromPascal(std::string("\x03"
                                           "abcd",
                                           5)),
              "abc");
    EXPECT_EQ(StringFromPascal(std::string("\x00"
                                           "ab",
                                           3)),
              "");
    EXPECT_EQ(StringFromPascal(std::string("\x09"
                                           "ab",
                                           3)),
              "ab"); // length beyond the buffer
    // Without even a length byte the result is empty.
    EXPECT_EQ(StringFromPascal(""), "");
    // The length decides where the text ends, so an embedded zero byte is kept.
    EXPECT_EQ(BytesToString("a\0b", 3), std::string("a\0b", 3));
    EXPECT_EQ(BytesToString(nullptr, 0), "");
}

} // namespace
