/*
 * Splits strings with hvTokenizer and compares the tokens together with the delimiter that ended
 * them and the quote that enclosed them. SplitAll gathers tokens until NextToken returns false and
 * then takes the error text, so one table row states the whole outcome of a split. Separate tests
 * call on after an error and replace the skip set and the quote pairs.
 */
#include "hvutil/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hv::hvTokenizer;

// A delimiter of 0 means the end of the text ended the token. A quote of 0 means no enclosing
// quotes were removed, which is also the result when they are kept.
struct Token {
    std::string text;
    char delimiter;
    char quote;
    bool operator==(const Token& o) const {
        return text == o.text && delimiter == o.delimiter && quote == o.quote;
    }
};

// Delimiter and quote are printed as numbers because 0 is a common value and would be an
// unprintable character in a failure message.
std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << "{'" << t.text << "', " << int(t.delimiter) << ", " << int(t.quote) << "}";
}

struct Split {
    std::vector<Token> tokens;
    std::string error;
};

Split SplitAll(const std::string& text, int flags, const char* delimiters = nullptr,
               const char* skip = nullptr) {
    hvTokenizer tok(text, delimiters, flags);
    if (skip) tok.SetSkipSet(skip);
    Split s;
    std::string token;
    char delimiter = 'X', quote = 'X';
    // The guard ends the loop after 100 tokens, so a tokenizer that stops advancing fails the
    // comparison instead of hanging the test.
    for (int guard = 0; guard < 100 && tok.NextToken(token, &delimiter, &quote); ++guard)
        s.tokens.push_back({token, delimiter, quote});
    // Read before any further NextToken call, since a call after the error empties the text again.
    s.error = tok.GetErrorText();
    return s;
}

struct TokenCase {
    const char* name;
    std::string text;
    int flags;
    const char* delimiters;
    std::vector<Token> expected;
    std::string error;
};

TEST(Tokenizer, SplitsQuotedAndDelimitedText) {
    // Quotes go away when they enclose the entire token: 'b, c' loses them, while 'b, c'd keeps
    // them and reports quote 0. The unmatched-quote message shows at most eight characters from
    // the quote on, here the quote and abcdefg.
    const std::vector<TokenCase> cases = {
        {"quoted section removed",
         "a, 'b, c' d",
         0,
         nullptr,
         {{"a", ',', 0}, {"b, c", ' ', '\''}, {"d", 0, 0}},
         ""},
        {"keep quotes",
         "a, 'b, c' d",
         hvTokenizer::kKeepQuotes,
         nullptr,
         {{"a", ',', 0}, {"'b, c'", ' ', 0}, {"d", 0, 0}},
         ""},
        {"partial section keeps quotes", "x 'b, c'd", 0, nullptr, {{"x", ' ', 0}, {"'b, c'd", 0, 0}}, ""},
        {"doubled quote", "x 'it''s'", 0, nullptr, {{"x", ' ', 0}, {"it's", 0, '\''}}, ""},
        {"doubled quote off",
         "x 'it''s'",
         hvTokenizer::kNoDoubledQuotes,
         nullptr,
         {{"x", ' ', 0}, {"'it''s'", 0, 0}},
         ""},
        {"double quotes", "\"a b\",c", 0, nullptr, {{"a b", ',', '"'}, {"c", 0, 0}}, ""},
        {"no quotes", "'a b'", hvTokenizer::kNoQuotes, nullptr, {{"'a", ' ', 0}, {"b'", 0, 0}}, ""},
        {"unmatched quote", "ab 'cd", 0, nullptr, {{"ab", ' ', 0}}, "Unmatched ' at \"'cd\""},
        {"unmatched quote, long tail",
         "x \"abcdefghijk",
         0,
         nullptr,
         {{"x", ' ', 0}},
         "Unmatched \" at \"\"abcdefg\""},
        {"unmatched quote lenient",
         "ab 'cd",
         hvTokenizer::kLenientQuotes,
         nullptr,
         {{"ab", ' ', 0}, {"'cd", 0, 0}},
         ""},
        {"empty token", "a,,b", 0, nullptr, {{"a", ',', 0}, {"", ',', 0}, {"b", 0, 0}}, ""},
        {"empty token skipped", "a,,b", hvTokenizer::kSkipEmpty, nullptr, {{"a", ',', 0}, {"b", 0, 0}}, ""},
        {"blank run before delimiter", "a  , b", 0, nullptr, {{"a", ',', 0}, {"b", 0, 0}}, ""},
        {"range delimiters", "3 - 5", 0, " -,", {{"3", '-', 0}, {"5", 0, 0}}, ""},
        {"blank only", "   ", 0, nullptr, {}, ""},
        {"own delimiters", "a;b c", 0, ";", {{"a", ';', 0}, {"b c", 0, 0}}, ""},
        {"quote as delimiter opens next token", "ab'c d'", 0, " '", {{"ab", '\'', 0}, {"c d", 0, '\''}}, ""},
        {"inner skip characters removed",
         "a b c,d",
         hvTokenizer::kStripInnerSkip,
         ",",
         {{"abc", ',', 0}, {"d", 0, 0}},
         ""},
        {"empty quoted token", "'' x", 0, nullptr, {{"", ' ', '\''}, {"x", 0, 0}}, ""},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Split s = SplitAll(c.text, c.flags, c.delimiters);
        EXPECT_EQ(s.tokens, c.expected);
        EXPECT_EQ(s.error, c.error);
    }
}

TEST(Tokenizer, AfterAnErrorItStaysAtTheEnd) {
    hvTokenizer tok("a 'b", nullptr, 0);
    std::string token;
    ASSERT_TRUE(tok.NextToken(token));
    EXPECT_FALSE(tok.NextToken(token));
    EXPECT_FALSE(tok.GetErrorText().empty());
    EXPECT_FALSE(tok.NextToken(token));
    EXPECT_TRUE(tok.GetErrorText().empty());
}

TEST(Tokenizer, SkipSetAndQuotePairsCanBeReplaced) {
    // Skip characters are dropped in front of a token, so < and [ disappear, while > and ] are not
    // in the set and stay.
    Split s = SplitAll("<a> [b]", 0, " ", "<[ ");
    EXPECT_EQ(s.tokens, (std::vector<Token>{{"a>", ' ', 0}, {"b]", 0, 0}}));

    hvTokenizer tok("(a, b) c", nullptr, 0);
    tok.SetQuotes("(", ")");
    std::string token;
    char quote = 0;
    ASSERT_TRUE(tok.NextToken(token, nullptr, &quote));
    EXPECT_EQ(token, "a, b");
    EXPECT_EQ(quote, '(');
}

} // namespace
