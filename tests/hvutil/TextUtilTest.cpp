/*
 * Checks number parsing, number formatting and text helpers in the hv namespace by comparing their
 * results with fixed tables of input and expected output. The number tables sit behind accessor
 * functions and are walked by the Check helpers, which plain tests call first and CommaLocaleTest
 * calls again after switching the process to a German locale. Identical results in both runs show
 * that conversions do not depend on the process locale. The locale is process-wide state shared by
 * the whole test program, so the fixture saves it in SetUp and puts it back in TearDown. The
 * remaining tests hold their cases locally and cover ranges, end positions, null input and text
 * edge cases.
 */
#include "hvutil/TextUtil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "hvutil/DoubleToInt.h"

namespace {

// NaN compares unequal even to itself, so it appears here as an input whose result is text or an
// integer, not as an expected double.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- Tables shared by the plain run and the comma-locale run ----------------------------------

struct StrictCase {
    const char* text;
    bool intOk;
    // A value column counts only when the matching ok flag is true. On failing rows the 0 is a
    // filler, because CheckStrictTable then expects the output variable to be unchanged.
    int intValue;
    bool doubleOk;
    double doubleValue;
    bool realOk; // TryParseReal; its value equals doubleValue when set
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid and both locale runs read the same rows. Blanks around a number are accepted, but
// whatever else follows it makes the row fail: " 42 " gives 42, while "4 2" and "42abc" are
// refused.
const std::vector<StrictCase>& StrictCases() {
    static const std::vector<StrictCase> cases = {
        {"42", true, 42, true, 42.0, true},
        {" 42 ", true, 42, true, 42.0, true},
        {"\t-17\r\n", true, -17, true, -17.0, true},
        {"+8", true, 8, true, 8.0, true},
        {"-2147483648", true, INT_MIN, true, -2147483648.0, true},
        {"2147483648", false, 0, true, 2147483648.0, true}, // beyond int: only the real pass takes it
        {"99999999999999999999", false, 0, true, 1e20, true},
        {"42abc", false, 0, false, 0, false},
        {"4 2", false, 0, false, 0, false},
        {"4.2", false, 0, true, 4.2, true},
        {"", false, 0, false, 0, false},
        {"   ", false, 0, false, 0, false},
        {"-", false, 0, false, 0, false},
        {"+-5", false, 0, false, 0, false},
        {"--5", false, 0, false, 0, false},
        {"1e5", false, 0, true, 100000.0, true},
        {"7", true, 7, true, 7.0, true},
        {"7,5", false, 0, false, 0, false},
        {"0.5", false, 0, true, 0.5, true},
        {".5", false, 0, true, 0.5, true},
        {"5.", false, 0, true, 5.0, true},
        {"-1.25e-3 ", false, 0, true, -0.00125, true},
        {"1e", false, 0, false, 0, false},
        {"0x10", false, 0, true, 16.0, true}, // hexadecimal floating form
        {"1e400", false, 0, false, 0, false}, // out of range
        {"1e-400", false, 0, false, 0, false},
        {"inf", false, 0, true, kInf, true},
        {"-Infinity", false, 0, true, -kInf, true},
        {"12.0107", false, 0, true, 12.0107, true},
    };
    return cases;
}

void CheckStrictTable() {
    for (const StrictCase& c : StrictCases()) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        // -999 occurs in no row, so a parser that writes to its output before failing is caught. A
        // new row must not use -999 as its value.
        int i = -999;
        EXPECT_EQ(hv::TryParseInt(c.text, &i), c.intOk);
        EXPECT_EQ(i, c.intOk ? c.intValue : -999); // untouched on failure
        // A null output pointer turns the call into a pure test: the return value must be the same
        // as with an output.
        EXPECT_EQ(hv::TryParseInt(c.text, nullptr), c.intOk);

        double d = -999.0;
        // The std::string and the C string forms are both run, and the comparison of dz with d
        // below ties them together.
        EXPECT_EQ(hv::TryParseDouble(std::string(c.text), &d), c.doubleOk);
        // The comparison is exact, without tolerance. "4.2" must give the very double the compiler
        // makes from the literal 4.2, so a parser that is off in the last bit fails.
        EXPECT_EQ(d, c.doubleOk ? c.doubleValue : -999.0);
        double dz = -999.0;
        EXPECT_EQ(hv::TryParseDouble(c.text, &dz), c.doubleOk);
        EXPECT_EQ(dz, d);

        double r = -999.0;
        EXPECT_EQ(hv::TryParseReal(c.text, &r), c.realOk);
        EXPECT_EQ(r, c.realOk ? c.doubleValue : -999.0);
    }
}

struct LenientCase {
    const char* text;
    int intValue;
    double doubleValue;
};

// These parsers take the longest number at the start and ignore the rest. The two value columns
// can differ for one text: "3e2" is 3 as an integer, which stops at the "e", but 300 as a double,
// and "0x1A" is 0 against 26. Integers out of range clamp to INT_MAX or INT_MIN, and doubles
// overflow to infinity. The literals of the last row join into one long decimal that is too small
// for a double.
const std::vector<LenientCase>& LenientCases() {
    static const std::vector<LenientCase> cases = {
        {"12abc", 12, 12.0},
        {"  -3.75xyz", -3, -3.75},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
        {"+", 0, 0.0},
        {"0x1A", 0, 26.0},
        {"7,5", 7, 7.0},
        {"3e2", 3, 300.0},
        {"99999999999", INT_MAX, 99999999999.0},
        {"-99999999999", INT_MIN, -99999999999.0},
        {"1e999", 1, kInf},
        {"-1e999", -1, -kInf},
        {"1e-999", 1, 0.0},
        {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000001",
         0, 0.0},
    };
    return cases;
}

void CheckLenientTable() {
    for (const LenientCase& c : LenientCases()) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        EXPECT_EQ(hv::ParseInt(c.text), c.intValue);
        // The Str forms receive a temporary std::string built from the same text and must agree
        // with the C string forms.
        EXPECT_EQ(hv::ParseIntStr(c.text), c.intValue);
        EXPECT_EQ(hv::ParseDouble(c.text), c.doubleValue);
        EXPECT_EQ(hv::ParseDoubleStr(c.text), c.doubleValue);
    }
    // Null cannot be a table row, because the trace message above builds a std::string from the
    // text, which is undefined for a null pointer.
    EXPECT_EQ(hv::ParseInt(nullptr), 0);
    EXPECT_EQ(hv::ParseDouble(nullptr), 0.0);
    // Underflow keeps the sign. Since -0.0 == 0.0 is true, a value comparison would not notice a
    // lost minus, so the sign bit is tested directly.
    EXPECT_TRUE(std::signbit(hv::ParseDouble("-1e-999")));
}

struct FormatCase {
    // Selects which conversion function Format calls, and so the type the value is cast to first.
    enum Kind { kInt, kUInt, kInt64, kUInt64, kDouble } kind;
    // One column serves all five kinds. It must hold INT64_MIN and UINT64_MAX exactly, which takes
    // a long double with at least 64 bits of precision: a plain double would round
    // 18446744073709551615 up to 18446744073709551616.
    long double value;
    // Null asks for the default text of the type. For doubles that looks like "%g" with six
    // significant digits: 1234567 becomes "1.23457e+06" and 123456 stays "123456".
    const char* format;
    const char* expected;
};

// Some rows go beyond a single matching conversion. Every conversion in a format receives the same
// value, so "%d%% of %d" with 3 gives "3% of 3". A conversion for the other family converts the
// value, so 3 under "%.3f" is "3.000" and 2.9 under "%d" is "2". "%hd" keeps the low 16 bits:
// 70000 - 65536 = 4464. An unknown conversion such as "%y" is copied out as text.
const std::vector<FormatCase>& FormatCases() {
    using F = FormatCase;
    static const std::vector<FormatCase> cases = {
        {F::kInt, 5, "%3d", "  5"},
        {F::kInt, -42, nullptr, "-42"},
        {F::kInt, INT_MIN, nullptr, "-2147483648"},
        {F::kInt, -1, "%x", "ffffffff"},
        {F::kInt, 255, "%#06X", "0X00FF"},
        {F::kInt, 7, "%-4d|", "7   |"},
        {F::kInt, 7, "%+.3d", "+007"},
        {F::kInt, 70000, "%hd", "4464"},
        {F::kInt, 65, "[%c]", "[A]"},
        {F::kInt, 3, "%d%% of %d", "3% of 3"},
        {F::kInt, 3, "%.3f", "3.000"},
        {F::kInt, 3, "%y", "%y"},
        {F::kUInt, 4294967295.0L, nullptr, "4294967295"},
        {F::kUInt, 4294967295.0L, "%d", "-1"},
        {F::kInt64, -9223372036854775807.0L - 1, nullptr, "-9223372036854775808"},
        {F::kInt64, 1234567890123.0L, "%15lld", "  1234567890123"},
        {F::kUInt64, 18446744073709551615.0L, nullptr, "18446744073709551615"},
        {F::kUInt64, 18446744073709551615.0L, "%llx", "ffffffffffffffff"},
        {F::kDouble, 0.5, "%.3f", "0.500"},
        {F::kDouble, 2.5, nullptr, "2.5"},
        {F::kDouble, 12.0107, nullptr, "12.0107"},
        {F::kDouble, 1234567.0, nullptr, "1.23457e+06"},
        {F::kDouble, 123456.0, nullptr, "123456"},
        {F::kDouble, 0.0001, nullptr, "0.0001"},
        {F::kDouble, 0.00001, nullptr, "1e-05"},
        {F::kDouble, -0.0, nullptr, "-0"},
        {F::kDouble, 1e100, nullptr, "1e+100"},
        {F::kDouble, -1.5, "%8.2f", "   -1.50"},
        {F::kDouble, 1.5, "%-8.2f|", "1.50    |"},
        {F::kDouble, 1.5, "%08.2f", "00001.50"},
        {F::kDouble, 2.5, "%.0f", "2"}, // ties to even, as printf rounds
        {F::kDouble, 1234.5678, "%.2e", "1.23e+03"},
        {F::kDouble, 1234.5678, "%G", "1234.57"},
        {F::kDouble, 0.00001234, "%g", "1.234e-05"},
        {F::kDouble, 1.0, "%#g", "1.00000"},
        {F::kDouble, 3.0, "%a", "0x1.8p+1"},
        {F::kDouble, 1.0, "x=%+.1f y=%.1f", "x=+1.0 y=1.0"},
        {F::kDouble, kInf, "%6.2f", "   inf"},
        {F::kDouble, -kInf, "%F", "-INF"},
        {F::kDouble, 2.9, "%d", "2"},
        {F::kDouble, kNaN, "%d", "0"},
    };
    return cases;
}

// The cast restores the type the function under test expects, and a null format is passed on
// unchanged. Negative zero, infinity and NaN survive the trip through long double.
std::string Format(const FormatCase& c) {
    switch (c.kind) {
    case FormatCase::kInt:
        return hv::IntToString(static_cast<int>(c.value), c.format);
    case FormatCase::kUInt:
        return hv::UIntToString(static_cast<std::uint32_t>(c.value), c.format);
    case FormatCase::kInt64:
        return hv::Int64ToString(static_cast<std::int64_t>(c.value), c.format);
    case FormatCase::kUInt64:
        return hv::UInt64ToString(static_cast<std::uint64_t>(c.value), c.format);
    case FormatCase::kDouble:
        return hv::DoubleToString(static_cast<double>(c.value), c.format);
    }
    // Reached only if kind holds a value outside the enum. The switch has no default, so compilers
    // can warn when a new kind is added without a case.
    return {};
}

void CheckFormatTable() {
    for (const FormatCase& c : FormatCases()) {
        // Null is replaced by "(none)" because adding a null pointer to a std::string is
        // undefined.
        SCOPED_TRACE(std::string("format '") + (c.format ? c.format : "(none)") + "' expecting '" +
                     c.expected + "'");
        EXPECT_EQ(Format(c), c.expected);
    }
}

// Formatting then parsing gives the value back, with "." as the separator.
void CheckRoundTrip() {
    // 17 significant digits are enough to tell any two doubles apart, so "%.17g" must bring back
    // exactly the same value. With fewer digits, neighbouring doubles could print alike and the
    // exact comparison below would fail.
    for (double v : {0.1, -2.5, 6.02214076e23, 1.6e-19, 12.0107}) {
        std::string text = hv::DoubleToString(v, "%.17g");
        EXPECT_EQ(text.find(','), std::string::npos) << text;
        double back = 0.0;
        // On failure ASSERT_TRUE returns from this helper only, and the calling test carries on.
        // It stops back from being compared when it was not parsed.
        ASSERT_TRUE(hv::TryParseReal(text, &back)) << text;
        EXPECT_EQ(back, v) << text;
    }
}

// ---- Plain runs -------------------------------------------------------------------------------

TEST(TextUtilNumbers, StrictParsersAcceptOnlyOneNumber) {
    CheckStrictTable();
    // A text string is read up to its first zero byte, as from a zero-padded fixed-width field.
    int i = 0;
    // The explicit length 5 puts the zero byte and the "xx" into the string. Without it the
    // constructor would stop at the zero and the case would be the same as plain "42".
    EXPECT_TRUE(hv::TryParseInt(std::string("42\0xx", 5), &i));
    EXPECT_EQ(i, 42);
    // The literal is split so that the zero byte and the "7" stay two characters: written
    // together, "\07" would be a single octal escape. The text ends at the leading zero byte, so
    // it counts as empty and gives 0.0.
    EXPECT_EQ(hv::ParseDoubleStr(std::string("\0"
                                             "7",
                                             2)),
              0.0);
    // The building block itself sees the whole view.
    EXPECT_FALSE(hv::ScanStrict(std::string_view("42\0", 3), i));
}

TEST(TextUtilNumbers, LenientParsersGiveZeroAndIgnoreTheRest) {
    CheckLenientTable();
}

TEST(TextUtilNumbers, FormatsWithAndWithoutFormat) {
    CheckFormatTable();
    CheckRoundTrip();
}

// Longer output is cut, not refused. 1e308 under "%.400f" would need 309 digits, a point and 400
// decimals, 710 characters in all, and comes back with 255.
TEST(TextUtilNumbers, FormattedTextStopsAt255Characters) {
    EXPECT_EQ(hv::IntToString(1, "%300d").size(), 255u);
    EXPECT_EQ(hv::DoubleToString(1e308, "%.400f").size(), 255u);
    // The digits after 0.1 are those of the stored binary value, so the formatter must produce
    // exact digits and may not fill up with zeros after the 17th.
    EXPECT_EQ(hv::DoubleToString(0.1, "%.60f").substr(0, 22), "0.10000000000000000555");
}

// The formatter follows printf in the "C" locale for every flag, width, precision and conversion.
TEST(TextUtilNumbers, FormatterMatchesPrintfInTheCLocale) {
    // A null second argument only asks for the current setting. The test needs "C" because
    // snprintf, the reference here, takes its decimal separator from the locale.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    if (!current || std::strcmp(current, "C") != 0) GTEST_SKIP() << "process numeric locale is not \"C\"";
    const char* intFormats[] = {"%d",   "%5d",  "%-5d|", "%05d",  "%+d",    "% d",   "%.3d",
                                "%.0d", "%x",   "%X",    "%#x",   "%#o",    "%o",    "%u",
                                "%hd",  "%hhd", "%hhu",  "%8.3d", "%-+6d|", "%#.0o", "%5%|%d"};
    const int intValues[] = {0, 5, -5, 42, INT_MIN, INT_MAX, 300, -1, 70000};
    // The longest text made below is 1e100 under "%.20f": 101 digits, a point and 20 decimals, 122
    // characters. That fits this buffer and also stays under the 255 character limit of the
    // functions under test, so neither side is cut.
    char buf[512];
    for (const char* f : intFormats)
        for (int v : intValues) {
            std::snprintf(buf, sizeof buf, f, v);
            EXPECT_EQ(hv::IntToString(v, f), buf) << f << " " << v;
        }
    const char* realFormats[] = {"%f",    "%.3f",  "%10.2f", "%-10.2f|", "%+.1f", "% f",   "%010.3f",
                                 "%e",    "%.0e",  "%#.0e",  "%E",       "%g",    "%G",    "%.3g",
                                 "%#g",   "%#.3g", "%.0g",   "%10g",     "%a",    "%.2a",  "%A",
                                 "%#.0f", "%.0f",  "%12.4e", "%+g",      "%.10g", "%.17g", "%08.3g",
                                 "%.20f", "%.30e", "%-12a|", "%012.2a"};
    // Several values sit on rounding edges. 0.5, 1.5 and 2.5 are ties under "%.0f", and 9.9999999
    // carries into a new digit. 0.00009999 under "%.3g" rounds up to 0.0001, which moves it from
    // exponent to fixed notation. 5e-324 is the smallest positive double.
    const double realValues[] = {0.0,       -0.0,       0.5,  2.5,  1.5,   -1.25,   123456.789,
                                 1e-5,      0.0001,     1e7,  1e15, 1e100, -1e-300, 3.14159265358979,
                                 9.9999999, 0.00009999, 1e21, kNaN, -kInf, 5e-324};
    for (const char* f : realFormats)
        for (double v : realValues) {
            std::snprintf(buf, sizeof buf, f, v);
            EXPECT_EQ(hv::DoubleToString(v, f), buf) << f << " " << v;
        }
}

// The result is the number of characters used, skipped leading blanks included, or 0 on failure. "
// 12 34" gives 4: two blanks and two digits.
TEST(TextUtilNumbers, ScanNumberReadsAPrefixAndChecksTheRange) {
    int i = -1;
    EXPECT_EQ(hv::ScanNumber("  12 34", i), 4u);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(hv::ScanNumber("x", i), 0u);
    EXPECT_EQ(hv::ScanNumber("3000000000", i), 0u);
    // Neither failed scan above touched i. "3000000000" is out of range for int, and it is refused
    // instead of being clamped as in the lenient parsers.
    EXPECT_EQ(i, 12);

    std::int64_t i64 = 0;
    // One minus and 19 digits make 20, and the semicolon is left for the caller.
    EXPECT_EQ(hv::ScanNumber("-9223372036854775808;", i64), 20u);
    EXPECT_EQ(i64, INT64_MIN);
    EXPECT_EQ(hv::ScanNumber("9223372036854775808", i64), 0u);

    std::uint32_t u32 = 7;
    // A minus is refused for unsigned types instead of wrapping round to 4294967295.
    EXPECT_EQ(hv::ScanNumber("-1", u32), 0u);
    EXPECT_EQ(hv::ScanNumber("4294967295", u32), 10u);
    EXPECT_EQ(u32, 4294967295u);
    EXPECT_EQ(hv::ScanNumber("4294967296", u32), 0u);

    std::uint64_t u64 = 0;
    EXPECT_EQ(hv::ScanNumber("18446744073709551615", u64), 20u);
    EXPECT_EQ(u64, UINT64_MAX);
    EXPECT_EQ(hv::ScanNumber("18446744073709551616", u64), 0u);

    double d = 0.0;
    EXPECT_EQ(hv::ScanNumber("2.5e1 rest", d), 5u);
    EXPECT_EQ(d, 25.0);
    float f = 0.0f;
    EXPECT_EQ(hv::ScanNumber("1e39", f), 0u); // beyond float
    EXPECT_TRUE(hv::ScanStrict(" 0.25\t", f));
    // 0.25 is a power of two and exact in float, so the comparison needs no tolerance.
    EXPECT_EQ(f, 0.25f);
}

// On success value is the parsed number. On failure the test expects its own starting value -999
// instead, and the 0 in the table is not used.
struct IntOrHexCase {
    const char* text;
    bool allowTrailing;
    bool ok;
    int value;
    // Failing rows have an end position too, and it shows how far the scan came: "0x1Fz" stops at
    // 4, before the "z", while "0x100000000" runs to 11, past all its digits, before it fails for
    // size.
    std::ptrdiff_t end; // offset written to the end position, -1 for not written
};

// Decimal is tried before hexadecimal, so allowing trailing text changes the result for "0x1F"
// from 31 to 0. Eight hex digits fill all 32 bits, which makes "0xFFFFFFFF" -1. Unlike the
// scanning functions, this parser does not skip leading blanks, so " 5" fails at offset 0.
TEST(TextUtilNumbers, ParseIntOrHexAndIsNumber) {
    const std::vector<IntOrHexCase> cases = {
        {"0x1F", false, true, 31, 4},
        {"0x1F", true, true, 0, 1}, // the decimal test takes the "0"
        {"0X1f", false, true, 31, 4},
        {"0x", false, false, 0, 2},
        {"0x1Fz", false, false, 0, 4},
        {"0xFFFFFFFF", false, true, -1, 10},
        {"0x100000000", false, false, 0, 11},
        {"-12", false, true, -12, 3},
        {"+7x", true, true, 7, 2},
        {"+7x", false, false, 0, 2},
        {"2147483648", false, false, 0, 10},
        {"", false, false, 0, -1},
        {" 5", false, false, 0, 0},
    };
    for (const IntOrHexCase& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        int v = -999;
        // Starts as null so that a call that writes no end position can be told apart and mapped
        // to -1 below.
        const char* end = nullptr;
        EXPECT_EQ(hv::ParseIntOrHex(c.text, &v, c.allowTrailing, &end), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : -999);
        EXPECT_EQ(end ? end - c.text : -1, c.end);
    }
    EXPECT_FALSE(hv::ParseIntOrHex(nullptr, nullptr, true));

    EXPECT_TRUE(hv::IsNumber("-12", false, false));
    // A sign is accepted for a decimal number but not with the hexadecimal flag, the first of the
    // two. "1F" passes with either flag alone and fails with neither.
    EXPECT_FALSE(hv::IsNumber("-1F", true, false));
    EXPECT_TRUE(hv::IsNumber("1F", true, false));
    EXPECT_FALSE(hv::IsNumber("1F", false, false));
    EXPECT_TRUE(hv::IsNumber("1F", false, true));
    EXPECT_FALSE(hv::IsNumber("-", false, true));
    // A non-null marker that is not dereferenced here. It shows that the call with null text
    // resets the end position to null and does not leave it alone.
    const char* end = reinterpret_cast<const char*>(1);
    EXPECT_FALSE(hv::IsNumber(nullptr, false, true, &end));
    EXPECT_EQ(end, nullptr);
}

// The fraction is dropped before the range counts, so 2147483647.9 still gives INT32_MAX, while
// 2147483648.0 is outside. INT32_MIN is therefore ambiguous: it is both a valid result, as for
// -2147483648.9, and the answer for NaN, infinity and values out of range.
TEST(TextUtilNumbers, DoubleToIntX86GivesIntMinOutsideTheRange) {
    struct Case {
        double value;
        std::int32_t expected;
    };
    const Case cases[] = {{71.9, 71},
                          {-71.9, -71},
                          {2147483647.9, INT32_MAX},
                          {-2147483648.9, INT32_MIN},
                          {2147483648.0, INT32_MIN},
                          {-2147483649.0, INT32_MIN},
                          {1e300, INT32_MIN},
                          {-kInf, INT32_MIN},
                          {kNaN, INT32_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(hv::DoubleToIntX86(c.value), c.expected) << c.value;
    EXPECT_EQ(hv::DoubleToInt64X86(-5.5), -5);
    // The argument is 2 to the power 63, one more than INT64_MAX and the first positive value
    // outside the range.
    EXPECT_EQ(hv::DoubleToInt64X86(9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(hv::DoubleToInt64X86(kNaN), INT64_MIN);
    // Evaluated by the compiler, so the function has to stay constexpr. If it stops being so, this
    // file no longer builds.
    static_assert(hv::DoubleToIntX86(3.7) == 3);
}

// ---- The same tables under a comma-decimal locale -------------------------------------------------

class CommaLocaleTest : public ::testing::Test {
protected:
    // Saving comes before any change, so TearDown has valid values even when the test is skipped,
    // as GoogleTest runs TearDown in that case too.
    void SetUp() override {
        const char* current = std::setlocale(LC_ALL, nullptr);
        // Copied into a string because the text setlocale returns may be overwritten by the next
        // call.
        m_savedC = current ? current : "C";
        m_savedCpp = std::locale();
        // Systems spell the same locale differently. The loop keeps the first name setlocale
        // accepts, and m_active stays empty if it accepts neither.
        const char* names[] = {"de_DE.UTF-8", "de_DE.utf8"};
        for (const char* name : names) {
            if (std::setlocale(LC_ALL, name)) {
                m_active = name;
                break;
            }
        }
        if (m_active.empty()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed on this machine";
        try {
            // The C++ global locale is switched as well, so that code using streams would also be
            // exposed to the comma. The constructor throws if the C++ library does not know the
            // name, and the test then goes on with just the C locale switched.
            std::locale::global(std::locale(m_active.c_str()));
        } catch (const std::runtime_error&) {
        }
    }
    // The order matters. Setting a named C++ global locale also sets the C locale, so the saved C
    // setting has to be restored last or it could be overwritten.
    void TearDown() override {
        std::locale::global(m_savedCpp);
        std::setlocale(LC_ALL, m_savedC.c_str());
    }

    std::string m_savedC;
    std::locale m_savedCpp;
    std::string m_active;
};

TEST_F(CommaLocaleTest, NumbersIgnoreTheProcessLocale) {
    // Without a comma separator in force, the checks below would pass without showing anything
    // about locale independence.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the locale did not switch the decimal separator";
    CheckStrictTable();
    CheckLenientTable();
    CheckFormatTable();
    CheckRoundTrip();
    // Catches a conversion that switches the locale for its own use and does not put it back.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), m_active.c_str()) << "a conversion changed the locale";
}

// ---- Text functions -------------------------------------------------------------------------------

TEST(TextUtilText, StartsWithHandlesNullAndCase) {
    struct Case {
        const char* text;
        const char* prefix;
        bool caseSensitive;
        bool expected;
    };
    const Case cases[] = {
        {"abc", nullptr, true, false}, {"", nullptr, true, true},     {nullptr, nullptr, true, true},
        {nullptr, "", true, true},     {nullptr, "a", true, false},   {"Hello", "HE", false, true},
        {"Hello", "HE", true, false},  {"He", "Hello", false, false}, {"Hello", "", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hv::StartsWith(c.text, c.prefix, c.caseSensitive), c.expected)
            << (c.text ? c.text : "(null)") << " / " << (c.prefix ? c.prefix : "(null)");
}

TEST(TextUtilText, ComparisonAndSearch) {
    EXPECT_TRUE(hv::EqualsText("Carbon", "cARBON", false));
    EXPECT_FALSE(hv::EqualsText("Carbon", "cARBON", true));
    EXPECT_FALSE(hv::EqualsText("Carbon", "Carbo", false));
    EXPECT_EQ(hv::CompareNoCase("abc", "ABC"), 0);
    EXPECT_LT(hv::CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(hv::CompareNoCase("_", "a"), 0);    // compared in upper case: '_' > 'A'
    // Byte 0xE9 is 233, above 'Z' at 90. Compared as signed char it would be -23 and sort first.
    EXPECT_GT(hv::CompareNoCase("\xE9", "z"), 0); // bytes compare unsigned
    EXPECT_TRUE(hv::ContainsText("Benzene ring", "RING", false));
    EXPECT_FALSE(hv::ContainsText("Benzene ring", "RING", true));
    EXPECT_EQ(hv::FindNoCase("Benzene ring", "RING"), 8);
    EXPECT_EQ(hv::FindNoCase("Benzene", "x"), -1);
    // An empty search text counts as not found, unlike std::string::find, which would return 0.
    EXPECT_EQ(hv::FindNoCase("Benzene", ""), -1);
    EXPECT_EQ(hv::FindNoCase("Benzene", nullptr), -1);
    EXPECT_EQ(hv::FindNoCase(nullptr, "a"), -1);
}

// The last argument of IsPrintable limits how many bytes are looked at: with 1 the bad second byte
// of "a\x01" is not seen, 0 accepts whatever follows, and a negative count is refused. The middle
// flag lets a tab through, but not 0x7F or bytes above it such as 0xE9.
TEST(TextUtilText, BlankPrintableAndDash) {
    EXPECT_TRUE(hv::IsBlank(""));
    EXPECT_TRUE(hv::IsBlank(" \t\r\n"));
    EXPECT_FALSE(hv::IsBlank(" \v "));
    EXPECT_FALSE(hv::IsBlank(" x "));

    EXPECT_FALSE(hv::IsPrintable("a\tb", false, 10));
    EXPECT_TRUE(hv::IsPrintable("a\tb", true, 10));
    EXPECT_FALSE(hv::IsPrintable("caf\xE9", true, 10));
    EXPECT_FALSE(hv::IsPrintable("a\x7F", true, 10));
    EXPECT_TRUE(hv::IsPrintable("a\x01", false, 1));
    EXPECT_FALSE(hv::IsPrintable("a", false, -1));
    EXPECT_TRUE(hv::IsPrintable("\x01", false, 0));
    EXPECT_TRUE(hv::IsPrintable("abc", false, 100)); // stops at the terminating zero

    EXPECT_TRUE(hv::IsDashChar('-'));
    EXPECT_TRUE(hv::IsDashChar(0x96));
    EXPECT_TRUE(hv::IsDashChar(0x97));
    EXPECT_FALSE(hv::IsDashChar('_'));
}

TEST(TextUtilText, Trim) {
    EXPECT_EQ(hv::TrimLeft(" \t a b \r\n"), "a b \r\n");
    EXPECT_EQ(hv::TrimRight(" \t a b \r\n"), " \t a b");
    EXPECT_EQ(hv::Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(hv::Trim("   "), "");
    EXPECT_EQ(hv::Trim("\va\v"), "\va\v"); // only blank, tab, LF and CR are trimmed
}

// The scan goes left to right and continues after each match in the original text. In
// "Line\nLINE\nline" the first match takes "ne\nL", leaving "I" before the second match "NE\nl",
// which gives "Li|I|ine". An empty search text changes nothing.
TEST(TextUtilText, Replace) {
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        bool caseSensitive;
        bool firstOnly;
        const char* expected;
    };
    const Case cases[] = {
        {"aXbx", "x", "-", false, false, "a-b-"},
        {"aXbx", "x", "-", true, false, "aXb-"},
        {"aXbx", "x", "-", false, true, "a-bx"},
        {"Line\nLINE\nline", "ne\nl", "|", false, false, "Li|I|ine"},
        {"aaa", "a", "aa", true, false, "aaaaaa"}, // inserted text is not searched again
        {"aaaa", "aa", "b", true, false, "bb"},    // occurrences do not overlap
        {"a\nb\r", "\n", "&#010;", true, false, "a&#010;b\r"},
        {"it's", "'", "''", true, false, "it''s"},
        {"a b c", " ", "", true, false, "abc"},
        {"abc", "", "x", true, false, "abc"},
        {"abc", "z", "x", true, false, "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hv::ReplaceAll(c.text, c.find, c.replacement, c.caseSensitive, c.firstOnly), c.expected)
            << c.text << " / " << c.find;
        std::string inPlace = c.text;
        // The return value tells whether the text changed. One side is made a std::string so that
        // != compares characters; two char pointers would be compared by address.
        EXPECT_EQ(hv::ReplaceInPlace(inPlace, c.find, c.replacement, c.caseSensitive, c.firstOnly),
                  std::string(c.expected) != c.text);
        EXPECT_EQ(inPlace, c.expected);
    }
}

TEST(TextUtilText, PadCutAndAbbreviate) {
    // Three fill characters are needed and the smaller half goes left: 3 / 2 = 1 before and 2
    // after. With the last flag set, the next case ends after the text, so the result may be
    // shorter than the width.
    EXPECT_EQ(hv::PadCenter("ab", 5, '*', 1, false), "*ab**");
    EXPECT_EQ(hv::PadCenter("ab", 5, '*', 1, true), "*ab");
    EXPECT_EQ(hv::PadCenter("ab", 3, '*', 1, true), "ab*");
    EXPECT_EQ(hv::PadCenter("ab", 6, '*', 1, false), "**ab**");
    EXPECT_EQ(hv::PadCenter("abcdef", 4, '*', 0, false), "cdef");
    EXPECT_EQ(hv::PadCenter("abcd", 4, '*', 1, false), "abcd");

    // The last argument matters only for text longer than the width: 1 keeps the start, 0 keeps
    // the end and 2 returns the text whole, beyond the width. CutToWidth below uses 1 and 0 in the
    // same way.
    EXPECT_EQ(hv::PadRight("abcdef", 4, ' ', 1), "abcd");
    EXPECT_EQ(hv::PadRight("abcdef", 4, ' ', 0), "cdef");
    EXPECT_EQ(hv::PadRight("abcdef", 4, ' ', 2), "abcdef");
    EXPECT_EQ(hv::PadRight("ab", 4, '.', 2), "ab..");
    EXPECT_EQ(hv::PadLeft("ab", 4, '0', 1), "00ab");
    EXPECT_EQ(hv::PadLeft("abcd", 4, '0', 1), "abcd");
    EXPECT_EQ(hv::PadLeft("abcdef", 4, '0', 1), "abcd");

    EXPECT_EQ(hv::CutToWidth("abcdef", 2, 1), "ab");
    EXPECT_EQ(hv::CutToWidth("abcdef", 2, 0), "ef");
    EXPECT_EQ(hv::CutToWidth("ab", 5, 0), "ab");

    // Three of the six characters go to the suffix, which leaves three for the text.
    EXPECT_EQ(hv::Abbreviate("abcdefgh", 6, "..."), "abc...");
    // The suffix alone is wider than the width of 1, and the text comes back unchanged, so the
    // result can exceed the requested width.
    EXPECT_EQ(hv::Abbreviate("ab", 1, "..."), "ab");
    EXPECT_EQ(hv::Abbreviate("abcdef", 6, "..."), "abc..."); // the suffix comes off the width first
    EXPECT_EQ(hv::Abbreviate("abcdefgh", 3, nullptr), "abc");
    EXPECT_EQ(hv::Abbreviate("abc", 3, nullptr), "abc");
}

TEST(TextUtilText, LocaleGuardsChangeNothing) {
    // Copied for the later comparisons, since the buffer behind the returned pointer may change
    // with a further setlocale call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    {
        // The inner block sets the lifetime of the guard. The locale is compared once while it is
        // alive and again after its destructor has run, so neither end may alter the setting.
        hv::hvPushNumericLocale guard("de_DE.UTF-8");
        EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
        EXPECT_EQ(hv::DoubleToString(0.5, "%.3f"), "0.500");
    }
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
}

} // namespace
