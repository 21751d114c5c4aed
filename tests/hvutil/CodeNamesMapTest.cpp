/*
 * Checks the maps that turn numeric codes into names, loaded from static tables of code and name
 * rows. A map is ordered by code and may hold several names for one code, while a lookup always
 * yields text, made from the map's name and the number when the code is missing. The flags variant
 * splits a value into named bits and falls back to the same text for what is left.
 */
#include "hvutil/CodeNamesMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ColorMap = hv::hvCodeNamesMap<unsigned long>;

// Code 0 is a real entry here (BLACK), so only the null name marks the end of a table.
const ColorMap::Row kColors[] = {
    {0x0000FF, "RED"},  {0xC0C0C0, "GREY"},  {0x00FF00, "GREEN"}, {0xC0C0C0, "DIALOG_COLOR"},
    {0xC0C0C0, "GRAY"}, {0x000000, "BLACK"}, {0, nullptr},
};

TEST(CodeNamesMap, KeepsEveryNameOfASharedCodeInTableOrder) {
    ColorMap map("Colors", kColors, true);
    EXPECT_EQ(map.size(), 6u);
    EXPECT_EQ(map.count(0xC0C0C0), 3u);
    auto [first, last] = map.equal_range(0xC0C0C0);
    std::vector<std::string> names;
    for (auto it = first; it != last; ++it)
        names.push_back(it->second);
    EXPECT_EQ(names, (std::vector<std::string>{"GREY", "DIALOG_COLOR", "GRAY"}));
    // With several names for a code, the first in the table wins.
    EXPECT_EQ(map.GetName(0xC0C0C0), "GREY");
    EXPECT_EQ(map.GetName(0x0000FF), "RED");
    EXPECT_EQ(map.begin()->first, 0u); // walked in ascending code order
}

// Loading ends at the bad row and keeps the rows before it, so a bad second name leaves size 1 and
// "three" is not reached. Tab, LF and CR are allowed, and E9 must pass even where char is signed
// and the byte is negative.
TEST(CodeNamesMap, StopsAtANullNameOrAControlCharacter) {
    struct Case {
        const char* name;
        std::size_t expectedSize;
    };
    const Case cases[] = {
        {"tab\tLF\nCR\r are fine", 3},
        {"bell\a", 1},
        {"del\x7F", 1},
        {"caf\xE9", 3}, // code-page text is not a control character
        {nullptr, 1},
    };
    for (const Case& c : cases) {
        const hv::hvCodeNamesMap<unsigned int>::Row rows[] = {
            {1, "one"}, {2, c.name}, {3, "three"}, {0, nullptr}};
        hv::hvCodeNamesMap<unsigned int> map("m", rows);
        EXPECT_EQ(map.size(), c.expectedSize) << (c.name ? c.name : "(null)");
    }
    hv::hvCodeNamesMap<unsigned int> none("m", nullptr);
    EXPECT_TRUE(none.empty());
}

// A blank separates map name and number, except after an empty name or one that already ends in a
// blank or an underscore.
TEST(CodeNamesMap, NamesAMissingCodeAfterTheMap) {
    struct Case {
        const char* mapName;
        unsigned int code;
        const char* expected;
    };
    const Case cases[] = {
        {"Colors", 7, "<Colors 7>"},
        {"", 99, "<99>"},
        {"Ends in blank ", 5, "<Ends in blank 5>"},
        {"Flag_", 5, "<Flag_5>"},
        {"Big", 4294967295u, "<Big 4294967295>"}, // unsigned decimal
    };
    for (const Case& c : cases) {
        hv::hvCodeNamesMap<unsigned int> map(c.mapName, nullptr);
        EXPECT_EQ(map.GetName(c.code), c.expected);
    }
    const hv::hvCodeNamesMap<long>::Row rows[] = {{-1, "Unspecified"}, {0, nullptr}};
    hv::hvCodeNamesMap<long> signedMap("Err", rows);
    EXPECT_EQ(signedMap.GetName(-1), "Unspecified");
    EXPECT_EQ(signedMap.GetName(-2), "<Err -2>");

    // An enum code without a row is printed as its underlying number, here 9.
    enum class Mark : short { kNone, kMade, kLost = 9 };
    const hv::hvCodeNamesMap<Mark>::Row marks[] = {
        {Mark::kNone, "none"}, {Mark::kMade, "made"}, {Mark::kNone, nullptr}};
    hv::hvCodeNamesMap<Mark> markMap("Marks", marks);
    EXPECT_EQ(markMap.GetName(Mark::kMade), "made");
    EXPECT_EQ(markMap.GetName(Mark::kLost), "<Marks 9>");
}

const hv::hvCodeNamesMapFlags::Row kModeBits[] = {
    {0x1, "kMode_Strict"},  {0x2, "kMode_Quiet"}, {0x4, "kMode_Fast"}, {0x8, "kMode_Safe"},
    {0xC, "kMode_Default"}, {0x0, "kMode_None"},  {0x0, "kMode_Off"},  {0x0, nullptr},
};

// The prefix is cut from each name regardless of case, and a name without it stays whole. Bits
// with no name are reported together: 0x31 gives Strict for bit 1 and leaves 0x30, printed as 48.
// In 0xC the single bits use up the value, so kMode_Default is not added.
TEST(CodeNamesMapFlags, JoinsTheNamesOfTheSetFlags) {
    hv::hvCodeNamesMapFlags flags("Mode bits", kModeBits);
    struct Case {
        unsigned int value;
        const char* prefix;
        const char* expected;
    };
    const Case cases[] = {
        {0, nullptr, ""},
        {0x1, nullptr, "kMode_Strict"},
        {0x3, "kmode_", "Strict,Quiet"},
        {0x3, "", "kMode_Strict,kMode_Quiet"},
        {0xC, nullptr, "kMode_Fast,kMode_Safe"}, // single bits come first in code order
        {0x8, "other", "kMode_Safe"},
        {0x31, "kMode_", "Strict,<Mode bits 48>"},
        {0x100, nullptr, "<Mode bits 256>"},
        {0xFFFFFFFFu, "kMode_", "Strict,Quiet,Fast,Safe"}, // all bits: no remainder text
    };
    for (const Case& c : cases)
        EXPECT_EQ(flags.FlagsToNames(c.value, c.prefix), c.expected) << std::hex << c.value;
    // Zero has names in the table, yet FlagsToNames gives an empty string for it; only GetName
    // finds them.
    EXPECT_EQ(flags.GetName(0), "kMode_None");
}

} // namespace
