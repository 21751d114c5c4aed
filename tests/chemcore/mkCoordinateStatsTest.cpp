/*
 * Checks the text formatter, then the numeric chain that turns atom coordinates into scaled
 * integers, then a byte hash. Values go into a running mkValueStats, mkCoordinateStats keeps one
 * of these per axis of a molecule, and mkCoordinateScaling picks a decimal exponent and an offset
 * for each axis. Expected numbers are worked out by hand, so a change to a tolerance, a rounding
 * step or a divisor shows up here.
 */
#include "chemcore/molutil/mkCoordinateStats.h"

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkFormat.h"
#include "chemcore/objects/mkMolecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string Formatted(bool unknownWhenEmpty, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = mkFormatV(format, arguments, unknownWhenEmpty);
    va_end(arguments);
    return text;
}

// A 512-byte buffer holds 511 characters and the terminator, so the first two lengths sit either
// side of that edge. The bound itself is exclusive: a text of exactly kmkMaxFormattedLength
// characters is already refused. An empty text becomes "<Unknown>" only when the flag asks for it.
TEST(mkFormatV, GrowsToTheTextUpToItsBound) {
    EXPECT_EQ(Formatted(false, "%s", std::string(511, 'a').c_str()), std::string(511, 'a'));
    EXPECT_EQ(Formatted(false, "%s", std::string(512, 'b').c_str()), std::string(512, 'b'));
    EXPECT_EQ(Formatted(false, "%d-%s", 7, std::string(100000, 'c').c_str()),
              "7-" + std::string(100000, 'c'));
    EXPECT_EQ(Formatted(false, "%s", std::string(kmkMaxFormattedLength, 'd').c_str()), "<Unknown>");
    EXPECT_EQ(Formatted(true, "%s", ""), "<Unknown>");
    EXPECT_EQ(Formatted(false, "%s", ""), "");
}

mkValueStats StatsOf(std::initializer_list<double> values) {
    mkValueStats s;
    for (double v : values)
        s.Add(v);
    return s;
}

TEST(mkValueStats, MeanRangeAndSpread) {
    mkValueStats one = StatsOf({4.5});
    EXPECT_EQ(one.Mean(), 4.5);
    EXPECT_EQ(one.Minimum(), 4.5);
    EXPECT_EQ(one.Maximum(), 4.5);
    EXPECT_EQ(one.Spread(), 0.0);
    mkValueStats three = StatsOf({1, 2, 3});
    // The 6 is 3 * 14 - 6 * 6, from the count, the sum of squares and the sum. It is divided by 8,
    // not by the 9 of a population variance or the 6 of a sample variance.
    EXPECT_DOUBLE_EQ(three.Spread(), std::sqrt(6.0 / 8.0));
    three.Add(-5);
    EXPECT_EQ(three.Minimum(), -5);
    // The NaN comes between the numbers to show that it neither becomes an extreme nor stops the
    // later 1 from lowering the minimum.
    mkValueStats withNan = StatsOf({2, NAN, 1});
    EXPECT_EQ(withNan.Minimum(), 1);
    EXPECT_EQ(withNan.Maximum(), 2);
    mkValueStats empty;
    EXPECT_EQ(empty.Maximum(), 0);
    three.Reset();
    EXPECT_EQ(three.Count(), 0);
    EXPECT_EQ(three.Mean(), 0.25); // the mean of the values it had
}

TEST(mkCoordinateStats, AxesOfAMolecule) {
    mkMolecule mol;
    mol.AppendAtom(mkNewAtom(6, 0, 5, -1));
    // The empty slot must be skipped, which leaves a count of 2 per axis.
    mol.AppendAtom(nullptr);
    mol.AppendAtom(mkNewAtom(6, 1e-16, 105, 0));
    mkCoordinateStats stats;
    stats.Collect(mol, nullptr);
    EXPECT_TRUE(stats.m_prepared);
    EXPECT_EQ(stats.Axis(0).Count(), 2);
    // The x values differ by 1e-16, which counts as constant.
    EXPECT_TRUE(stats.IsAxisConstant(0));
    EXPECT_FALSE(stats.IsAxisConstant(1));
    EXPECT_FALSE(stats.HasNonZeroMaximum(2)); // values -1 and 0
    EXPECT_TRUE(stats.HasNonZeroMaximum(1));
    EXPECT_FALSE(stats.AreAllAxesConstant());
    mkSet first(3);
    first.SetMember(0);
    // Collecting again starts afresh: y values of 5 and 105 kept from the first call would leave
    // that axis varying.
    stats.Collect(mol, &first);
    EXPECT_TRUE(stats.AreAllAxesConstant());
}

TEST(mkCoordinateScaling, DigitsNeededAndNearIntegers) {
    // 0.25 is whole after two decimal shifts and 1200 is 12 hundreds, hence 2 and -2. Zero, and
    // 5e-7 which passes for it, give the lower bound.
    struct Case {
        double x;
        int lower, expected;
    } cases[] = {{0.25, -100, 2}, {12.5, -100, 1}, {1200, -100, -2}, {0, -100, -100}, {5e-7, -100, -100},
                 {0.001, 0, 3},   {3.0, 2, 2},     {7, 0, 0},        {-0.5, -100, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(DigitsNeeded(c.x, c.lower, 10), c.expected) << c.x;
    EXPECT_EQ(DigitsNeeded(0.75, -100, 2), 2);
    EXPECT_TRUE(IsNearInteger(2.0000001));
    EXPECT_FALSE(IsNearInteger(2.00001));
}

TEST(mkCoordinateScaling, OffsetsAndExponentsPerAxis) {
    // One hundred atoms at y = 5 and one at 105: spread / range just under 0.1, so y is shifted by -5.
    mkMolecule crowd;
    for (int i = 0; i < 100; ++i)
        crowd.AppendAtom(mkNewAtom(6, i * 0.25, 5, 0));
    crowd.AppendAtom(mkNewAtom(6, 0, 105, 0));
    mkCoordinateScaling scaling;
    scaling.Compute(crowd, 3, true, true, false, false, 10);
    EXPECT_TRUE(scaling.m_computed);
    // x (0 to 24.75) gets one decimal of its three digits (its steps of 0.25 would need two); y, shifted to
    // 0 and 100, needs none of its own and is lowered to hundreds; z is constant.
    EXPECT_EQ(scaling.m_digits[0], 1);
    EXPECT_EQ(scaling.m_digits[1], -2);
    EXPECT_EQ(scaling.m_digits[2], 0);
    // The shift of -5 at a scale of 0.01; y = 105 then becomes 1.05 - 0.05 = 1.
    EXPECT_DOUBLE_EQ(scaling.m_scaledOffset[1], -0.05);
    EXPECT_EQ(scaling.Apply(0, 24.75), 248);
    EXPECT_EQ(scaling.Apply(1, 105), 1);

    mkMolecule pair;
    pair.AppendAtom(mkNewAtom(6, -3, 5, 0));
    pair.AppendAtom(mkNewAtom(6, 5, 105, 0));
    scaling.Compute(pair, 3, true, true, false, false, 10);
    // With only two atoms the spread is over half the range, far above 0.1, so y stays unshifted.
    EXPECT_EQ(scaling.m_offset[1], 0.0);
    scaling.Compute(pair, 3, false, false, false, false, 10);
    // Three times the scale lifts the lowest x, -3, to zero.
    EXPECT_EQ(scaling.m_offset[0], 3.0 * scaling.m_scale[0]);
    // Equal digits: the constant z axis does not raise the common exponent.
    scaling.Compute(pair, 3, false, true, false, true, 10);
    EXPECT_EQ(scaling.m_digits[0], scaling.m_digits[1]);
    EXPECT_EQ(scaling.m_digits[1], scaling.m_digits[2]);
}

TEST(mkCoordinateScaling, HashBytes) {
    EXPECT_EQ(hv::HashBytes("abc", 3, 0), 0x840C4062u);
    // A nonzero last argument is a modulus, here keeping the low 16 bits of the value above; zero
    // leaves the hash whole.
    EXPECT_EQ(hv::HashBytes("abc", 3, 0x10000), 0x4062u);
    EXPECT_EQ(hv::HashBytes("abcd", 4, 0), 0x64636261u);
    EXPECT_EQ(hv::HashBytes("", 0, 7), 0u);
    const double xyz[3] = {1.5, -2.25, 0};
    EXPECT_LT(hv::HashBytes(xyz, sizeof xyz, 0x10000), 0x10000u);
}

} // namespace
