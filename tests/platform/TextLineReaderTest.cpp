/*
 * Exercises splitting a stream into lines and reading words and numbers from a line. The token
 * readers take a cursor by reference and an end pointer, and leave the cursor on the first
 * character they didn't consume, also when they return an error; the tests check its position
 * along with the value. ReadTextLine and the decimal separator keep process-wide state, so tests
 * that touch it reset it before they finish.
 */
#include "platform/TextLineReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/DecimalSeparator.h"
#include "platform/FileIO.h"

namespace {

// Reads every line of `data` with a fresh LineReader: the lines and the code that ended the loop.
struct Lines {
    std::vector<std::string> lines;
    // Stays 0 if ReadAll uses up its 100 rounds without an error. A reader that never ends then
    // shows as a wrong end code instead of hanging the test.
    ErrCode end = 0;
};

Lines ReadAll(const std::string& data) {
    HVWMemIO io;
    io.BeginRead(data);
    LineReader reader(*io.GetStorage());
    std::array<char, kTextLineBufferSize> buf{};
    Lines out;
    for (int guard = 0; guard < 100; ++guard) {
        char* end = nullptr;
        ErrCode err = reader.ReadLine(buf, end);
        if (err) {
            out.end = err;
            break;
        }
        EXPECT_EQ(*end, '\0');
        // Built from the two pointers, not up to the first zero, so a line with a zero byte inside
        // would keep its full length.
        out.lines.emplace_back(buf.data(), end);
    }
    return out;
}

TEST(TextLineReader, LineEndsAndTheEndOfData) {
    // CR, LF and CR LF each end one line. A line of 300 characters comes out as 255 and 45, with
    // nothing lost at the cut.
    struct Case {
        std::string data;
        std::vector<std::string> lines;
    } cases[] = {
        {"ab\r\ncd\ncd2\r", {"ab", "cd", "cd2"}},
        {"\n\nx", {"", "", "x"}},
        {"\r\rx", {"", "", "x"}},
        {"\r\n\r\nx", {"", "", "x"}},
        {"xyz", {"xyz"}},
        {"a\n   ! a remark", {"a"}},      // a trailing comment at the very end is the end
        {"a\n  \t", {"a"}},               // and so is a trailing blank line
        {"! first\nb", {"! first", "b"}}, // a comment with data after it is a line
        {"\n\n", {""}},                   // the second empty line is the last byte of the data
        {"", {}},
        {std::string(300, 'p') + "\nq", {std::string(255, 'p'), std::string(45, 'p'), "q"}},
    };
    for (const auto& c : cases) {
        Lines got = ReadAll(c.data);
        EXPECT_EQ(got.lines, c.lines) << c.data;
        EXPECT_EQ(got.end, ErrEndOfData()) << c.data;
    }
}

TEST(TextLineReader, ProcessWideStateLinksConsecutiveReads) {
    HVWMemIO io;
    io.BeginRead("a\r");
    std::array<char, kTextLineBufferSize> buf{};
    char* end = nullptr;
    // Clears what an earlier test may have left in the shared state.
    ResetTextLineReader();
    ASSERT_EQ(ReadTextLine(*io.GetStorage(), buf, end), 0);
    EXPECT_STREQ(buf.data(), "a");
    // A new stream starting with LF: without a reset the LF is taken for the second half of CR LF.
    io.BeginRead("\nb\n");
    ASSERT_EQ(ReadTextLine(*io.GetStorage(), buf, end), 0);
    EXPECT_STREQ(buf.data(), "b");
    io.BeginRead("\r");
    // An empty line whose end is the last byte of the data is reported as the end, not as a line.
    ASSERT_EQ(ReadTextLine(*io.GetStorage(), buf, end), ErrEndOfData());
    ResetTextLineReader();
    io.BeginRead("\nb\n");
    // After the reset the leading LF counts by itself and ends an empty line.
    ASSERT_EQ(ReadTextLine(*io.GetStorage(), buf, end), 0);
    EXPECT_STREQ(buf.data(), "");
    EXPECT_EQ(end, buf.data());
    ResetTextLineReader();
}

TEST(TextLineReader, BlankAndCommentLines) {
    // An exclamation mark starts a comment only as the first character after blanks and tabs. A CR
    // doesn't count as blank.
    struct Case {
        const char* text;
        bool blank;
    } cases[] = {{"", true}, {" \t ", true}, {"  ! x", true}, {"!", true}, {" a !", false}, {"\r", false}};
    for (const auto& c : cases) {
        std::string s = c.text;
        EXPECT_EQ(IsBlankOrCommentLine(s.data(), s.data() + s.size()), c.blank) << c.text;
    }
}

TEST(TextLineReader, WordTokens) {
    // The opening quote is at 2 and the word's last doubled quote at 11 and 12, so the quote at 13
    // closes the word and the cursor stops at 14.
    const std::string line = "  \"say \"\"hi\"\"\"  x";
    const char* cursor = line.data();
    const char* end = line.data() + line.size();
    std::string token;
    EXPECT_EQ(ReadWordToken(cursor, end, token), 0);
    EXPECT_EQ(token, "say \"hi\"");
    EXPECT_EQ(cursor - line.data(), 14); // on the first blank after the closing quote
    EXPECT_EQ(ReadWordToken(cursor, end, token), 0);
    EXPECT_EQ(token, "x");
    // With nothing left the read still succeeds, so the return code doesn't tell a caller that the
    // line is used up.
    EXPECT_EQ(ReadWordToken(cursor, end, token), 0);
    EXPECT_EQ(token, "");
    EXPECT_EQ(cursor, end);

    // Tab, CR and the character 3 end an unquoted word, LF doesn't. The literal with \x03 is split
    // because the hex escape would otherwise take in the c and d behind it.
    struct Case {
        std::string text, token, rest;
    } cases[] = {
        {"ab\tcd", "ab", "\tcd"},
        {"ab\rcd", "ab", "\rcd"},
        {std::string("ab\x03"
                     "cd"),
         "ab",
         "\x03"
         "cd"},
        {"ab\ncd e", "ab\ncd", " e"},
        {"\"open", "open", ""},
        {"\"\"", "", ""},
    };
    for (const auto& c : cases) {
        const char* p = c.text.data();
        ReadWordToken(p, c.text.data() + c.text.size(), token);
        EXPECT_EQ(token, c.token) << c.text;
        EXPECT_EQ(std::string(p, c.text.data() + c.text.size()), c.rest) << c.text;
    }

    // A caller's buffer is never overrun: the token is cut, but consumed whole.
    const std::string longWord = std::string(40, 'w') + " next";
    const char* p = longWord.data();
    // Holds seven characters and the terminating zero.
    char small[8];
    ReadWordToken(p, longWord.data() + longWord.size(), small, sizeof small);
    EXPECT_STREQ(small, "wwwwwww");
    EXPECT_EQ(*p, ' ');
}

TEST(TextLineReader, IntTokens) {
    const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Code 5 comes back when the text ends before a number begins, 13 when a minus sign has no
    // digit behind it; the cursor is then past the sign.
    struct Case {
        std::string text;
        int code;
        std::int32_t value;
        std::size_t cursorAt;
    } cases[] = {
        {" -42x", 0, -42, 4},
        {" -x", 13, 0, 2},
        {"   ", 5, 0, 3},
        {"", 5, 0, 0},
        {"7", 0, 7, 1},
        {"-", 13, 0, 1},
        {"2147483647", 0, kMax, 10},
        {"-2147483648", 0, kMin, 11},
        {"99999999999999999999", 0, kMax, 20}, // saturates, digits consumed
        {"-99999999999999999999", 0, kMin, 21},
    };
    for (const auto& c : cases) {
        const char* p = c.text.data();
        // No case expects 99, so this shows that a failing read stores 0 too.
        std::int32_t v = 99;
        EXPECT_EQ(ReadIntToken(p, c.text.data() + c.text.size(), v), c.code) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(p - c.text.data()), c.cursorAt) << c.text;
    }
}

TEST(TextLineReader, DoubleTokens) {
    // E and D, in either case, introduce an exponent. Text that runs out after the E or the sign
    // gives 5. A wrong character gives 13 after the E, but 12 after the sign. A lone minus is thus
    // 5 here and 13 in ReadIntToken.
    struct Case {
        std::string text;
        int code;
        double value;
        std::size_t cursorAt;
    } cases[] = {
        {"1.5D-3", 0, 0.0015, 6},
        {"-.25", 0, -0.25, 4},
        {"2E+2", 0, 200, 4},
        {"abc", 12, 0, 0},
        {"3E", 5, 0, 2},
        {"3Ex", 13, 0, 2},
        {"  42 7", 0, 42, 4},
        {"1e-2x", 0, 0.01, 4},
        {"-", 5, 0, 1},
        {" ", 5, 0, 1},
        {"-x", 12, 0, 1},
        {"6.02d23", 0, 6.02e23, 7},
        {"1E400", 0, HUGE_VAL, 5},
        {"1E-2147483648", 0, 0, 13},
    };
    SetDecimalSeparator('.');
    for (const auto& c : cases) {
        const char* p = c.text.data();
        double v = 99;
        EXPECT_EQ(ReadDoubleToken(p, c.text.data() + c.text.size(), v), c.code) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(p - c.text.data()), c.cursorAt) << c.text;
    }
    const std::string real = "0.5";
    const char* p = real.data();
    double v = 0;
    EXPECT_EQ(ReadRealToken(p, real.data() + real.size(), v), 0);
    EXPECT_EQ(v, 0.5);
    SetDecimalSeparator(0);
}

TEST(TextLineReader, DecimalCharacterStartsANumber) {
    SetDecimalSeparator(',');
    // The dot is still accepted beside the chosen separator, and both may stand before the first
    // digit.
    for (const std::string text : {",5", "0,5", ".5"}) {
        const char* p = text.data();
        double v = 0;
        EXPECT_EQ(ReadDoubleToken(p, text.data() + text.size(), v), 0) << text;
        EXPECT_EQ(v, 0.5) << text;
    }
    SetDecimalSeparator(0);
}

TEST(TextLineReader, IntPower) {
    EXPECT_EQ(IntPower(2, -3), 0.125);
    EXPECT_EQ(IntPower(10, 0), 1);
    EXPECT_EQ(IntPower(3, 5), 243);
    EXPECT_EQ(IntPower(-2, 3), -8);
    // The smallest int has no positive counterpart, so this exponent can't simply be negated. The
    // true result is far below the smallest double.
    EXPECT_EQ(IntPower(10, std::numeric_limits<int>::min()), 0);
    EXPECT_EQ(IntPower(1, std::numeric_limits<int>::max()), 1);
}

} // namespace
