#include "platform/Encodings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "compat/text/Text.h"

namespace {

using namespace compat::com;

// Runs `f` and returns the runtime_error text it throws ("" when nothing is thrown).
template <class F> std::string ThrownText(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// A random source that replays a fixed sequence (then repeats its last value).
Base64RandomSource Replay(std::vector<std::uint32_t> values) {
    return [values, i = std::size_t{0}]() mutable { return values[std::min(i++, values.size() - 1)]; };
}

struct UnicodePair {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

const std::vector<UnicodePair> kUnicodePairs = {
    {"empty", u"", ""},
    {"ascii", u"Az~", "Az~"},
    {"e acute", u"\u00E9", "\xC3\xA9"},
    {"two-byte top", u"\u07FF", "\xDF\xBF"},
    {"euro", u"\u20AC", "\xE2\x82\xAC"},
    {"last before surrogates", u"\uD7FF", "\xED\x9F\xBF"},
    {"first after surrogates", u"\uE000", "\xEE\x80\x80"},
    {"U+FFFF", u"\uFFFF", "\xEF\xBF\xBF"},
    {"emoji pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    {"first supplementary", u"\xD800\xDC00", "\xF0\x90\x80\x80"},
    {"last code point", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
    {"mixed", u"a\u00E9\u20AC\xD83D\xDE00z", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"},
};

TEST(EncodingsUnicode, ConvertsBothWaysAndLengthMatchesEncoder) {
    for (const auto& c : kUnicodePairs) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UTF16ToUTF8(c.utf16), c.utf8);
        EXPECT_EQ(UTF8ToUTF16(c.utf8), c.utf16);
        EXPECT_EQ(UTF8Length(c.utf16), c.utf8.size());
    }
}

TEST(EncodingsUnicode, UnpairedSurrogatesAreRejected) {
    const std::vector<std::pair<const char*, std::u16string>> cases = {
        {"lone low", u"\xDE00"},
        {"high at end", u"a\xD83D"},
        {"high before letter", u"\xD83D\x0041"},
        {"high before high", u"\xD83D\xD83D\xDE00"},
        {"low before high", u"\xDE00\xD83D"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ThrownText([&text = text] { UTF16ToUTF8(text); }), "Invalid UTF16 text");
    }
}

TEST(EncodingsUnicode, InvalidUtf8IsRejected) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"cut two-byte", "\xC3"},
        {"cut after text", "ab\xE2\x82"},
        {"lone continuation", "\x80"},
        {"wrong continuation", "\xC3\x41"},
        {"four-byte below U+10000", "\xF0\x80\x80\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"F5 lead", "\xF5\x80\x80\x80"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80"},
        {"FF", "\xFF"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ThrownText([&text = text] { UTF8ToUTF16(text); }), "Invalid UTF-8 text");
    }
}

TEST(EncodingsUnicode, OverlongFormsAreAccepted) {
    EXPECT_EQ(UTF8ToUTF16("\xC1\x81"), u"A");
    EXPECT_EQ(UTF8ToUTF16("\xE0\x81\x81"), u"A");
}

// Tests that depend on the ANSI code page restore it.
class EncodingsCodePage : public ::testing::Test {
protected:
    void TearDown() override { compat::text::SetAnsiCodePage(0); }
};

TEST_F(EncodingsCodePage, ToUtf8UsesGivenThenAnsiCodePage) {
    EXPECT_EQ(ConvertToUTF8("\xE9", 1252), "\xC3\xA9");
    EXPECT_EQ(ConvertToUTF8("\xE9", 0), "\xC3\xA9"); // ANSI is 1252 by default
    EXPECT_EQ(ConvertToUTF8("\xE9", 1251), "\xD0\xB9");
    EXPECT_EQ(ConvertToUTF8("", 1252), "");

    compat::text::SetAnsiCodePage(1251);
    EXPECT_EQ(ConvertToUTF8("\xE9", 0), "\xD0\xB9");
    // 0x98 is undefined in 1251: the given page fails strictly, so does ANSI, and 1252 takes it (tilde).
    EXPECT_EQ(ConvertToUTF8("\x98", 1251), "\xCB\x9C");
    // An unknown code page falls back to ANSI.
    EXPECT_EQ(ConvertToUTF8("\xE9", 99999), "\xD0\xB9");
}

TEST_F(EncodingsCodePage, ToUtf8FallsBackTo1252WhichDefinesEveryByte) {
    // 0x98 is undefined in 1250, the ANSI page here; 1252 maps it, and its undefined bytes map to C1
    // controls.
    compat::text::SetAnsiCodePage(1250);
    EXPECT_EQ(ConvertToUTF8("a\x98", 1250), "a\xCB\x9C");
    EXPECT_EQ(ConvertToUTF8("a\x81", 1252), "a\xC2\x81");
}

struct BestPageCase {
    const char* name;
    std::string utf8;
    unsigned codePage;
    std::string bytes;
};

TEST_F(EncodingsCodePage, FromUtf8PicksTheBestCandidate) {
    const std::vector<BestPageCase> cases = {
        {"ascii stays ANSI", "plain", 0, "plain"},
        {"western stays ANSI", "caf\xC3\xA9", 0, "caf\xE9"},
        {"empty", "", 0, ""},
        {"hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 1255, "\xF9\xEC\xE5\xED"},
        {"arabic", "\xD8\xB9", 1256, "\xDA"},
        {"polish", "\xC5\x82", 1250, "\xB3"},
        {"cyrillic", "\xD0\x9C\xD0\xB8\xD1\x80", 1251, "\xCC\xE8\xF0"},
        // Greek (1253) is no candidate: the first that holds basic Greek letters is 932.
        {"greek", "\xCE\xB1\xCE\xB2\xCE\xB3", 932, "\x83\xBF\x83\xC0\x83\xC1"},
        {"hiragana", "\xE3\x81\x82", 932, "\x82\xA0"},
        {"hangul", "\xED\x95\x9C", 949, "\xC7\xD1"},
        // Nothing holds Thai: every candidate replaces it once, the earliest wins.
        {"thai with latin", "a\xE0\xB8\x81", 0, "a?"},
        // Nothing holds both; 1251 replaces one character, the single-byte pages before it two.
        {"cyrillic with hebrew", "\xD0\x96\xD0\x96\xD7\xA9", 1251, "\xC6\xC6?"},
        // Euro signs, Thai and Chinese: 936 replaces only the Thai letter. Counting replacement bytes that an
        // earlier, longer candidate (950) left behind would give 936 two and hand the text to ANSI, losing
        // the Chinese character.
        {"euro thai chinese", "\xE2\x82\xAC\xE2\x82\xAC\xE0\xB8\x81\xE5\x9B\xBD", 936, "\x80\x80?\xB9\xFA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned codePage = 0;
        EXPECT_EQ(ConvertFromUTF8WithCodePage(c.utf8, codePage), c.bytes);
        EXPECT_EQ(codePage, c.codePage);
        EXPECT_EQ(ConvertFromUTF8(c.utf8), c.bytes);
    }
}

TEST_F(EncodingsCodePage, FromUtf8KeepsAGivenPageThatHoldsTheText) {
    unsigned codePage = 1251;
    EXPECT_EQ(ConvertFromUTF8WithCodePage("abc", codePage), "abc");
    EXPECT_EQ(codePage, 1251u);

    // The starting page is only kept when it holds everything.
    codePage = 1251;
    EXPECT_EQ(ConvertFromUTF8WithCodePage("\xD7\xA9", codePage), "\xF9");
    EXPECT_EQ(codePage, 1255u);
}

TEST_F(EncodingsCodePage, FromUtf8DropsOneFinalZeroAndRejectsBadUtf8) {
    EXPECT_EQ(ConvertFromUTF8(std::string("ab\0", 3)), "ab");
    EXPECT_EQ(ThrownText([] { ConvertFromUTF8("\xC3"); }), "Invalid UTF-8 text");
}

TEST(EncodingsAutomation, BstrToStringConvertsInTheGivenCodePage) {
    EXPECT_EQ(BstrToString(u"", 1252), "");
    EXPECT_EQ(BstrToString(u"caf\u00E9", 1252), "caf\xE9");
    EXPECT_EQ(BstrToString(u"\u041C", 1251), "\xCC");
    EXPECT_EQ(BstrToString(u"\u041C", 1252), "?");
    const std::string withZero = BstrToString(std::u16string(u"a\0b", 3), 1252);
    EXPECT_EQ(withZero, std::string("a\0b", 3));
}

TEST(EncodingsAutomation, VariantToBytes) {
    BSTR text = u"caf\u00E9";
    std::int32_t number = 7;
    std::int32_t omitted = DISP_E_PARAMNOTFOUND;
    VARIANT textVariant = MakeTextVariant(text);
    VARIANT nestedRef = MakeRefVariant(&textVariant);

    struct Case {
        const char* name;
        VARIANT variant;
        ErrCode result;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"text", MakeTextVariant(text), 8, "caf\xE9"},
        {"text by reference", MakeRefVariant(&text), 8, "caf\xE9"},
        {"variant by reference", MakeRefVariant(&textVariant), 8, "caf\xE9"},
        {"omitted", MakeMissingVariant(), 10, "old"},
        {"omitted by reference", MakeRefVariant(&omitted, VT_ERROR), 10, "old"},
        {"other error", MakeErrorVariant(E_INVALIDARG), 13, "old"},
        {"integer", MakeIntVariant(5), 13, "old"},
        {"integer by reference", MakeRefVariant(&number), 13, "old"},
        {"empty", VARIANT{}, 13, "old"},
        {"null reference", MakeRefVariant(static_cast<BSTR*>(nullptr)), 13, "old"},
        {"reference to reference of variant", MakeRefVariant(&nestedRef), 13, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "old";
        EXPECT_EQ(VariantToBytes(c.variant, bytes), c.result);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(EncodingsBase64, EncodesRfc4648Vectors) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},
    };
    for (const auto& [data, encoded] : vectors) {
        SCOPED_TRACE(encoded);
        std::string text = "stale";
        EXPECT_EQ(Base64Encode(data, text, false, 0), encoded.size());
        EXPECT_EQ(text, encoded);
        std::string decoded = "stale";
        if (!encoded.empty()) {
            EXPECT_EQ(Base64Decode(encoded, decoded, false), data.size());
            EXPECT_EQ(decoded, data);
        }
    }
}

TEST(EncodingsBase64, BreaksLinesAtMultiplesOfFour) {
    const std::string data(57, 'x');
    std::string one;
    Base64Encode(data, one, false, 0);
    ASSERT_EQ(one.size(), 76u);

    for (int lineLength : {76, 78, 79}) {
        SCOPED_TRACE(lineLength);
        std::string text;
        EXPECT_EQ(Base64Encode(data, text, false, lineLength), 78u);
        EXPECT_EQ(text, one + "\r\n");
    }

    // 58 bytes: a second, short line; 1 to 3 mean no breaks.
    std::string text;
    EXPECT_EQ(Base64Encode(std::string(58, 'x'), text, false, 76), 84u);
    EXPECT_EQ(text.find("\r\n"), 76u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(Base64Encode("foo", text, false, 3), 4u);
    EXPECT_EQ(text, "Zm9v");
    EXPECT_EQ(Base64Encode("foobar", text, false, 4), 12u);
    EXPECT_EQ(text, "Zm9v\r\nYmFy\r\n");
}

TEST(EncodingsBase64, DecodeSkipsBlanksAndLineBreaks) {
    std::string data;
    EXPECT_EQ(Base64Decode(" Zm9v\r\nYm\tFy\r\n", data, false), 6u);
    EXPECT_EQ(data, "foobar");
    // Leftover values: 2 give one byte, 3 give two, 1 gives nothing.
    EXPECT_EQ(Base64Decode("Zm9vYg", data, false), 4u);
    EXPECT_EQ(data, "foob");
    EXPECT_EQ(Base64Decode("Zm9vYmE", data, false), 5u);
    EXPECT_EQ(Base64Decode("Zm9vY", data, false), 3u);
    EXPECT_EQ(data, "foo");
    // Round trip of every byte value across lines.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    std::string text;
    Base64Encode(all, text, false, 64);
    EXPECT_EQ(Base64Decode(text, data, false), all.size());
    EXPECT_EQ(data, all);
}

TEST(EncodingsBase64, RefusesTextThatIsNotPlainBase64) {
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"empty", ""},
        {"marked", "#123Zm9v"},
        {"marker only", "#123"},
        {"star", "Zm9v*"},
        {"hash without digits", "#12Zm9v"},
        {"eight-bit byte", "Zm9v\xE9"},
    };
    for (const auto& [name, text] : refused) {
        SCOPED_TRACE(name);
        std::string data = "stale";
        EXPECT_EQ(Base64Decode(text, data, false), 0u);
        EXPECT_EQ(data, "");
    }
    std::string data;
    EXPECT_EQ(Base64Decode("Zm9v", data, true), 0u);
}

TEST(EncodingsBase64, LooksLikeBase64TestsTheFirst256Characters) {
    EXPECT_FALSE(LooksLikeBase64(""));
    EXPECT_TRUE(LooksLikeBase64("#123"));
    EXPECT_TRUE(LooksLikeBase64("#123Zm9v"));
    EXPECT_TRUE(LooksLikeBase64(" \t\r\n\v\fAz09+/="));
    EXPECT_FALSE(LooksLikeBase64("Zm-9"));
    EXPECT_TRUE(LooksLikeBase64(std::string(256, 'A') + "*"));
    EXPECT_FALSE(LooksLikeBase64(std::string(255, 'A') + "*"));
    // The marker does not count toward the 256.
    EXPECT_FALSE(LooksLikeBase64("#123" + std::string(255, 'A') + "*"));

    // A character past the tested part is skipped by the decoder.
    std::string data;
    EXPECT_EQ(Base64Decode(std::string(256, 'A') + "*AAAA", data, false), 195u);
}

TEST(EncodingsBase64, MarkedTextUsesAPermutedAlphabet) {
    // These 48 bytes encode to the standard alphabet in order, so a marked encoding spells out its alphabet.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string ordered;
    ASSERT_EQ(Base64Decode(alphabet, ordered, false), 48u);

    std::string text;
    // 42 and 1100 are drawn and dropped (100 or less modulo 1000); 345 is written least significant digit
    // first.
    EXPECT_EQ(Base64Encode(ordered, text, true, 0, Replay({42, 1100, 345})), 68u);
    ASSERT_EQ(text.substr(0, 4), "#543");
    const std::string permuted = text.substr(4);
    EXPECT_NE(permuted, alphabet);
    std::string sorted = permuted;
    std::string sortedAlphabet = alphabet;
    std::sort(sorted.begin(), sorted.end());
    std::sort(sortedAlphabet.begin(), sortedAlphabet.end());
    EXPECT_EQ(sorted, sortedAlphabet);

    // The same marker gives the same text; another marker another permutation.
    std::string again;
    Base64Encode(ordered, again, true, 0, Replay({345}));
    EXPECT_EQ(again, text);
    std::string other;
    Base64Encode(ordered, other, true, 0, Replay({346}));
    EXPECT_EQ(other.substr(0, 4), "#643");
    EXPECT_NE(other.substr(4), permuted);

    // The marker counts toward the first line.
    EXPECT_EQ(Base64Encode(std::string(54, 'x'), text, true, 76, Replay({101})), 78u);
    EXPECT_EQ(text.substr(0, 4), "#101");
    EXPECT_EQ(text.find("\r\n"), 76u);
    EXPECT_EQ(Base64Encode("", text, true, 8, Replay({999})), 6u);
    EXPECT_EQ(text, "#999\r\n");
    // With lines of 4 the marker has a line of its own, so the count stays exact.
    EXPECT_EQ(Base64Encode("foo", text, true, 4, Replay({101})), 12u);
    EXPECT_EQ(text.substr(0, 6), "#101\r\n");
    EXPECT_EQ(text.size(), 12u);

    // Marked output is refused by the decoder.
    std::string data;
    EXPECT_EQ(Base64Decode(text, data, false), 0u);
}

TEST(EncodingsBase64, MarkedWithoutSourceStillWritesAValidMarker) {
    std::string text;
    EXPECT_EQ(Base64Encode("foo", text, true, 0), 8u);
    ASSERT_EQ(text.size(), 8u);
    EXPECT_EQ(text[0], '#');
    const int number = (text[3] - '0') * 100 + (text[2] - '0') * 10 + (text[1] - '0');
    EXPECT_GT(number, 100);
    EXPECT_LT(number, 1000);
}

} // namespace
