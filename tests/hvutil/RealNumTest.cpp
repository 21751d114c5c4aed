/*
 * Pins down the value, uncertainty and text behaviour of hvRealNum. The arithmetic tests check how
 * an undefined operand spreads and how uncertainties combine. The text tests follow a cached
 * string that UpdateText fills and later changes empty, so UpdateText has to run again before
 * GetText has anything to return. One table of formatting cases serves two tests, once under the
 * locale in force and once under a comma-decimal locale, and the expected strings are the same in
 * both.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

#include "hvutil/RealNum.h"

namespace {

constexpr double kUndef = hvRealNum::kUndefined;

TEST(RealNum, UndefinedPropagatesThroughEveryOperation) {
    const hvRealNum undef;
    EXPECT_FALSE(undef.IsDefined());
    EXPECT_EQ(undef.GetValue(), kUndef);
    EXPECT_EQ(undef.GetUncertainty(), 0.0);
    EXPECT_TRUE(undef.GetText().empty());

    const hvRealNum two(2.0, 0.1);
    // A default-constructed number is undefined, not zero, so adding 2.0 to it must not produce
    // 2.0.
    hvRealNum a;
    a.Add(two);
    EXPECT_FALSE(a.IsDefined());
    EXPECT_EQ(a.GetUncertainty(), 0.0);

    // Here the undefined operand is on the right: the 0.5 uncertainty held before has to drop to
    // 0.0 along with the value.
    hvRealNum b(2.0, 0.5);
    b.Add(undef);
    EXPECT_FALSE(b.IsDefined());
    EXPECT_EQ(b.GetUncertainty(), 0.0);

    hvRealNum c(2.0, 0.5);
    c.Subtract(undef);
    EXPECT_FALSE(c.IsDefined());
    hvRealNum d(2.0, 0.5);
    d.Multiply(undef);
    EXPECT_FALSE(d.IsDefined());
    EXPECT_EQ(d.GetUncertainty(), 0.0);

    EXPECT_FALSE(two.Minus(undef).IsDefined());
    EXPECT_FALSE(undef.Times(two).IsDefined());
    EXPECT_FALSE((-undef).IsDefined());
    EXPECT_TRUE(two.IsDefined()); // operands are left alone
}

TEST(RealNum, ArithmeticAddsAbsoluteUncertainties) {
    const hvRealNum a(2.0, 0.1), b(3.0, 0.2);
    const hvRealNum product = a.Times(b);
    EXPECT_DOUBLE_EQ(product.GetValue(), 6.0);
    EXPECT_DOUBLE_EQ(product.GetUncertainty(), 0.7); // 2*0.2 + 3*0.1

    // The magnitudes of the values weigh the uncertainties: 2*0.2 + 3*0.1 = 0.7. Using the signed
    // -2 would give -0.1.
    const hvRealNum negProduct = hvRealNum(-2.0, 0.1).Times(b);
    EXPECT_DOUBLE_EQ(negProduct.GetValue(), -6.0);
    EXPECT_DOUBLE_EQ(negProduct.GetUncertainty(), 0.7);

    hvRealNum sum(a);
    sum.Add(b);
    EXPECT_DOUBLE_EQ(sum.GetValue(), 5.0);
    EXPECT_DOUBLE_EQ(sum.GetUncertainty(), 0.30000000000000004);

    // Uncertainties add up in a subtraction as well, 0.1 + 0.2, although the values are
    // subtracted.
    const hvRealNum diff = a.Minus(b);
    EXPECT_DOUBLE_EQ(diff.GetValue(), -1.0);
    EXPECT_NEAR(diff.GetUncertainty(), 0.3, 1e-15);
    EXPECT_DOUBLE_EQ(a.GetValue(), 2.0); // Minus and Times leave this one alone

    const hvRealNum neg = -a;
    EXPECT_DOUBLE_EQ(neg.GetValue(), -2.0);
    EXPECT_DOUBLE_EQ(neg.GetUncertainty(), 0.1);
}

TEST(RealNum, ChangesEmptyTheCachedText) {
    hvRealNum m(12.0107, 0.0008);
    m.UpdateText();
    EXPECT_EQ(m.GetText(), "12.011");
    // A copy takes the cached text along, without an UpdateText of its own.
    hvRealNum copy(m);
    EXPECT_EQ(copy.GetText(), "12.011");
    m.Add(hvRealNum(1.0));
    EXPECT_TRUE(m.GetText().empty());
    m.UpdateText();
    EXPECT_EQ(m.GetText(), "13.011");
    // Multiplying by an exact 1 leaves the number as it was, yet the text is still dropped: the
    // operation empties it, not a changed value.
    m.Multiply(hvRealNum(1.0));
    EXPECT_TRUE(m.GetText().empty());
    // Refills the text so that the next check can show SetValue emptying it.
    m.UpdateText();
    m.SetValue(2.0);
    EXPECT_TRUE(m.GetText().empty());

    hvRealNum exact(12.0107);
    exact.UpdateText();
    EXPECT_EQ(exact.GetText(), "12.0107");
    hvRealNum undef;
    undef.UpdateText();
    EXPECT_EQ(undef.GetText(), "");
}

TEST(RealNum, SignificantDigitsFollowTheRelativeUncertainty) {
    struct Case {
        double value, uncertainty;
        int digits;
    };
    // Digits follow the power of ten in |value| / uncertainty, plus one: 12.0107 / 0.0008 is about
    // 15013, or 10^4.18, which gives 5. Results do not go below 0, as 1.0 with 100.0 shows. A zero
    // uncertainty marks an exact number and yields 1000.
    const Case cases[] = {
        {12.0107, 0.0, 1000},
        {12.0107, 0.0008, 5},
        {-12.0107, 0.0008, 5},
        {1.0, 0.1, 2},
        {1.0, 1.0, 1},
        {1.0, 100.0, 0},
        {0.0, 1.0, 1},
        {0.0, 10.0, 0},
        {1e-60, 4.9, 1},
        {1.0, 1e-300, 301},
        {1.0, -1.0, 0}, // a negative uncertainty has no logarithm
        {1.0, std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hvRealNum(c.value, c.uncertainty).SignificantDigits(), c.digits)
            << c.value << " +- " << c.uncertainty;
}

struct FormatCase {
    double value;
    int digits;
    const char* text;
};

// Zeros are appended only up to five: 12.0107 has six digits, so 11 digits still pads, while 12
// falls back to the plain text. Counts of 0 or less also give the plain text. Rounding left of the
// point fills with zeros, as in 1200, and 12345678 switches to exponent form.
const FormatCase kFormatCases[] = {
    {12.0107, 3, "12.0"},
    {12.0107, 8, "12.010700"},
    {12.0107, 11, "12.010700000"},
    {12.0107, 12, "12.0107"}, // more than five zeros would be needed
    {12.0107, 20, "12.0107"},
    {12.0107, 6, "12.0107"},
    {12.0107, 0, "12.0107"},
    {12.0107, -1, "12.0107"},
    {12.0107, 5, "12.011"},
    {1234.5, 2, "1200"},
    {1234.5, 1, "1000"},
    {0.0012345, 2, "0.0012"},
    {0.0012355, 3, "0.00124"},
    {0.0, 4, "0"},
    {12.5, 2, "13."},
    {9.96, 2, "10.0"},
    {999999.0, 2, "1000000"},
    {123456.0, 2, "120000"},
    {1200.0, 3, "1200.0"},
    {2.5, 6, "2.50000"},
    {12345678.0, 2, "1.2e+07"},
    {12345678.0, 3, "1.23e+07"},
    {19999999.0, 3, "2.00e+07"},
    {1.5e-10, 4, "1.500e-10"},
    // The point lies right where the kept digits end: the digit before it decides the rounding.
    {1239.2, 3, "1240"},
    {1234.7, 3, "1230"},
    // A carry past the first digit of a negative number goes behind the sign.
    {-9.96, 2, "-10.0"},
    {-1234.5, 2, "-1200"},
    {-0.5, 3, "-0.500"},
    {kUndef, 3, ""},
};

TEST(RealNum, FormatDigits) {
    for (const FormatCase& c : kFormatCases)
        EXPECT_EQ(hvRealNum::FormatDigits(c.value, c.digits), c.text) << c.value << " / " << c.digits;
    EXPECT_EQ(hvRealNum::FormatDigits(std::numeric_limits<double>::infinity(), 3), "inf");
}

// Sets a comma-decimal locale for the C library and the C++ global locale, restores both.
class CommaLocale {
public:
    CommaLocale() : m_savedCpp(std::locale()) {
        const char* old = std::setlocale(LC_ALL, nullptr);
        // The string is copied because later setlocale calls may overwrite the buffer behind the
        // returned pointer.
        m_savedC = old ? old : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_ALL, name)) {
                try {
                    std::locale::global(std::locale(name));
                } catch (const std::exception&) {
                    // The C locale has already changed here, but m_active is still false, so the
                    // next name is tried and the destructor undoes the change.
                    continue;
                }
                // A locale that was accepted by name counts only if its decimal point really is a
                // comma.
                m_active = std::localeconv()->decimal_point[0] == ',';
                if (m_active) break;
            }
        }
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, m_savedC.c_str());
        std::locale::global(m_savedCpp);
    }
    bool Active() const { return m_active; }

private:
    std::string m_savedC;
    std::locale m_savedCpp;
    bool m_active = false;
};

TEST(RealNum, FormatDigitsIgnoresTheUserLocale) {
    CommaLocale locale;
    // GTEST_SKIP returns from the test, so the destructor still restores both locales.
    if (!locale.Active()) GTEST_SKIP() << "no comma-decimal locale (de_DE or fr_FR) is installed";
    for (const FormatCase& c : kFormatCases)
        EXPECT_EQ(hvRealNum::FormatDigits(c.value, c.digits), c.text) << c.value << " / " << c.digits;
    // Takes the cached-text route too, where a locale-dependent conversion would give "12,011".
    hvRealNum m(12.0107, 0.0008);
    m.UpdateText();
    EXPECT_EQ(m.GetText(), "12.011");
}

} // namespace
