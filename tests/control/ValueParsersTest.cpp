// The load-time value parsers, as tables of texts and what they give.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control/ctrl/ValueParsers.h"

namespace {

using P = ControlValueParsers;

TEST(ValueParsers, Booleans) {
    // A leading "true" in either case is enough, whatever follows it; "truth" does not match.
    // Other texts count by their leading integer: " -3" is non-zero and so true, "+0" is false,
    // and "99999999999" stays true although it exceeds 32 bits.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"1", true},      {u"TRUE", true}, {u"true and more", true},
        {u"True", true},   {u" -3", true},  {u"yes", false},
        {u"", false},      {u"0", false},   {u"false", false},
        {u"truth", false}, {u"+0", false},  {u"99999999999", true}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(P::ParseBool(text), expected) << std::u16string(text).size();
    EXPECT_EQ(P::BoolToText(true), u"true");
    EXPECT_EQ(P::BoolToText(false), u"false");
}

TEST(ValueParsers, ToolbarPositionsByWordsAnywhere) {
    // Position in the text does not decide between two words: "lefttop" gives 2 and "bottom left"
    // gives 4, so left yields to both. Texts with no known word, the empty one included, fall to
    // 4, while "false" hides the bar like "hidden".
    const std::pair<const char16_t*, int> cases[] = {
        {u"hidden", 0}, {u"Left", 1},        {u"no", 4},      {u"TOP", 2}, {u"right side", 3}, {u"false", 0},
        {u"true", 4},   {u"bottom left", 4}, {u"lefttop", 2}, {u"", 4},    {u"botton", 4}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(P::ParseToolbarPosition(text), expected);
    // Each valid position must survive being written and read back. 7 is out of range, and its
    // text reads back as 0.
    for (int position : {0, 1, 2, 3, 4, 7})
        EXPECT_EQ(P::ParseToolbarPosition(P::ToolbarPositionToText(position)), position == 7 ? 0 : position);
    EXPECT_EQ(P::ToolbarPositionToText(4), u"botton");
}

TEST(ValueParsers, DisplayModes) {
    // A mode may be given as a digit from 0 to 6, a two-letter code or a full name, in any case.
    // The name must be one word: "spacefilling" gives 4, but the form with a space is refused.
    const std::pair<const char16_t*, int> cases[] = {{u"BS", 2},
                                                     {u"bs", 2},
                                                     {u"2", 2},
                                                     {u"0", 0},
                                                     {u"6", 6},
                                                     {u"7", P::kNoDisplayMode},
                                                     {u"XX", P::kNoDisplayMode},
                                                     {u"spacefilling", 4},
                                                     {u"Cartoons", 6},
                                                     {u"Space Filling", P::kNoDisplayMode},
                                                     {u"", P::kNoDisplayMode},
                                                     {u"WireFrame", 0},
                                                     {u"ri", 5}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(P::ParseDisplayMode(text), expected);
    // Indexed by the incoming code: 1 becomes 4, while 2, 3 and 4 each move down by one; 0, 5 and
    // 6 stay. No two codes share a result.
    const int ligand[] = {0, 4, 1, 2, 3, 5, 6};
    for (int code = 0; code <= 6; ++code)
        EXPECT_EQ(P::MapLigandMode(code), ligand[code]);
    EXPECT_EQ(P::MapLigandMode(7), -1);
    EXPECT_EQ(P::MapLigandMode(-1), -1);
}

TEST(ValueParsers, Colours) {
    struct Case {
        const char16_t* text;
        bool ok;
        std::uint32_t color;
    };
    // Red ends up in the low byte, so the text's byte order is reversed: "#00ff80" becomes
    // 0x80FF00. The hex form needs the # and exactly six digits.
    const Case cases[] = {{u"#FF0000", true, 0x0000FF},
                          {u"  #00ff80 ", true, 0x80FF00},
                          {u"#FF00", false, 0},
                          {u"White Smoke", true, 0xF5F5F5},
                          {u"alice blue", true, 0xFFF8F0},
                          {u"#GG0000", false, 0},
                          {u"", false, 0},
                          {u"FF0000", false, 0},
                          {u"#FF00000", false, 0}};
    for (const Case& c : cases) {
        // Starts non-zero so that the refused texts prove the parser writes 0 on failure.
        std::uint32_t color = 0x123456;
        EXPECT_EQ(P::ParseColor(c.text, color), c.ok);
        EXPECT_EQ(color, c.color);
    }
}

TEST(ValueParsers, NumbersWithoutSigns) {
    struct Case {
        const char16_t* text;
        int start;
        double value;
        int next;
    };
    // The last field is the index at which the next call resumes, or -1 at the end of the text: "x
    // 2 45" gives 2 and resumes at 3, from where 45 is found. "none" also returns -1, with value
    // 0, so -1 alone does not mean that nothing was read.
    const Case cases[] = {{u"x 2 45", 0, 2, 3}, {u"x 2 45", 3, 45, -1}, {u"-2", 0, 2, -1},
                          {u"a.5b", 0, 0.5, 3}, {u"1.2.3", 0, 1.2, 3},  {u"none", 0, 0, -1},
                          {u"12", 0, 12, -1},   {u"3.", 0, 3, -1}};
    for (const Case& c : cases) {
        double value = -1;
        EXPECT_EQ(P::ParseNumber(c.text, c.start, value), c.next);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
    // 500 nines lie far beyond the range of a double, so a plain conversion would overflow.
    double huge = -1;
    P::ParseNumber(std::u16string(500, u'9'), 0, huge);
    EXPECT_TRUE(std::isfinite(huge)) << "no number a text can hold reaches the demo as infinity";
}

TEST(ValueParsers, DemoDescriptions) {
    struct Case {
        const char16_t* text;
        bool demo;
        Point3D axis;
        double speed;
        double amplitude;
    };
    // Letters choose the axis and add up unnormalised, so "xy" gives (1, 1, 0); without one it is
    // y. The first number is the speed, 1 by default, and the second the amplitude, which "rock"
    // and "swing" set to 30.
    const Case cases[] = {{u"x 2 45", true, {1, 0, 0}, 2, 45},   {u"Y 3", true, {0, 1, 0}, 3, 0},
                          {u"5", true, {0, 1, 0}, 5, 0},         {u"z", true, {0, 0, 1}, 1, 0},
                          {u"-2", true, {0, 1, 0}, 2, 0},        {u"rock", true, {0, 1, 0}, 1, 30},
                          {u"Swing it", true, {0, 1, 0}, 1, 30}, {u"spin", true, {0, 1, 0}, 1, 0},
                          {u"xy 0.5", true, {1, 1, 0}, 0.5, 0},  {u"nothing", false, {0, 0, 0}, 0, 0}};
    for (const Case& c : cases) {
        Point3D axis(9, 9, 9);
        double speed = 9, amplitude = 9;
        EXPECT_EQ(P::ParseRotation(c.text, axis, speed, amplitude), c.demo);
        EXPECT_EQ(axis.x, c.axis.x);
        EXPECT_EQ(axis.y, c.axis.y);
        EXPECT_EQ(axis.z, c.axis.z);
        EXPECT_EQ(speed, c.speed);
        EXPECT_EQ(amplitude, c.amplitude);
    }
    // Blank text returns false like "nothing" above, but there the speed was overwritten with 0.
    Point3D axis(1, 2, 3);
    double speed = 4, amplitude = 5;
    EXPECT_FALSE(P::ParseRotation(u"   ", axis, speed, amplitude));
    EXPECT_EQ(speed, 4) << "an empty text leaves axis and speed";
    EXPECT_EQ(amplitude, 0);
}

TEST(ValueParsers, ParametersAndIntegers) {
    std::u16string name, value;
    ASSERT_TRUE(P::SplitParameter(u"  DisplayMode = BS ", name, value));
    EXPECT_EQ(name, u"DisplayMode");
    EXPECT_EQ(value, u"BS");
    ASSERT_TRUE(P::SplitParameter(u"a=b=c", name, value));
    EXPECT_EQ(value, u"b=c");
    // Both sides must be non-empty after trimming, so " = " fails too.
    for (const char16_t* bad : {u"", u"novalue", u"=x", u"x=", u" = "})
        EXPECT_FALSE(P::SplitParameter(bad, name, value));

    // Results are clamped to the 32-bit range although the output is 64 bits wide.
    const std::pair<const char16_t*, std::int64_t> ints[] = {{u"22", 22},
                                                             {u" -5x", -5},
                                                             {u"abc", 0},
                                                             {u"+7", 7},
                                                             {u"99999999999999", 2147483647},
                                                             {u"-99999999999", -2147483648LL}};
    for (const auto& [text, expected] : ints) {
        std::int64_t v = 1;
        P::ParseCInteger(text, v);
        EXPECT_EQ(v, expected);
    }
    // "abc" and "0" both store 0; only the return value tells them apart.
    std::int64_t v = 1;
    EXPECT_FALSE(P::ParseCInteger(u"abc", v));
    EXPECT_TRUE(P::ParseCInteger(u"0", v));
}

} // namespace
