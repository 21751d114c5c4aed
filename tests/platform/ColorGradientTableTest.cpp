#include "platform/ColorGradientTable.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <limits>

#include "tests/support/Budget.h"

namespace {

int IndexOf(const ColorGradientTable& t, const GradientColor& c) {
    return static_cast<int>(&c - &t.Entry(0));
}

TEST(ColorGradientTable, DivergingTableLookupSelectsEntries) {
    ColorGradientTable t;
    struct Case {
        double value;
        int entry;
    };
    const Case cases[] = {{-1, 0}, {0, 128},    {1, 255},    {7, 255},
                          {-7, 0}, {-1.001, 0}, {-1e300, 0}, {1e300, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(IndexOf(t, t.Lookup(c.value)), c.entry) << c.value;

    t.SetRange(-0.005, 0.005);
    EXPECT_EQ(IndexOf(t, t.Lookup(0.0049)), 253);
    EXPECT_EQ(IndexOf(t, t.Lookup(0.005)), 255);
}

TEST(ColorGradientTable, DivergingTableColours) {
    ColorGradientTable t;
    EXPECT_EQ(t.Entry(0).b, 1.0f);
    EXPECT_EQ(t.Entry(0).r, 0.0f);
    for (int i : {126, 127}) {
        EXPECT_FLOAT_EQ(t.Entry(i).r, 0.95f);
        EXPECT_FLOAT_EQ(t.Entry(i).b, 0.99f);
    }
    EXPECT_FLOAT_EQ(t.Entry(255).r, 1.0f);
    EXPECT_NEAR(t.Entry(255).g, 0.0f, 1e-6);
    EXPECT_NEAR(t.Entry(63).r, 0.95f / 2, 1e-3);
    EXPECT_NEAR(t.Entry(63).b, (1.0f + 0.99f) / 2, 1e-3);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t.Entry(i).a, 0.0f) << i;
}

TEST(ColorGradientTable, DegenerateRangeAndNaNSelectFirstEntry) {
    ColorGradientTable t;
    EXPECT_EQ(IndexOf(t, t.Lookup(std::numeric_limits<double>::quiet_NaN())), 0);
    t.SetRange(2.0, 2.0);
    for (double v : {1.0, 2.0, 3.0})
        EXPECT_EQ(IndexOf(t, t.Lookup(v)), 0) << v;
}

TEST(ColorGradientTable, StopsAndFill) {
    ColorGradientTable t(2);
    EXPECT_EQ(t.AddStop({1, 0, 0, 0.5f}), 0);
    EXPECT_EQ(t.AddStop({0, 1, 0, 0.25f}), 1);
    EXPECT_EQ(t.AddStop({0, 0, 1, 0}), 1); // full: the last stop stays as it was
    EXPECT_EQ(t.Stop(1).g, 1.0f);
    EXPECT_EQ(t.Stop(1).a, 0.25f);
    t.FillBetweenStops(1, 0, 0, 0); // one entry gets the from-stop colour
    EXPECT_EQ(t.Entry(0).g, 1.0f);
    EXPECT_EQ(t.Entry(0).a, 0.0f);

    ColorGradientTable empty(0);
    EXPECT_EQ(empty.AddStop({1, 1, 1, 1}), -1);
}

TEST(ColorGradientTable, HeapTableReleasedOnceIsFreed) {
    // The heap gets back at least the table's 256 entries when its one reference is released. (Under the
    // address sanitizer the heap's own figures are not kept; it reports a leak or a double free instead.)
    auto* t = new ColorGradientTable();
    EXPECT_EQ(t->RefCount(), 1);
    const std::size_t held = ::mallinfo2().uordblks;
    t->Release();
    const std::size_t after = ::mallinfo2().uordblks;
    if (!testsupport::UnderAddressSanitizer()) {
        EXPECT_GE(held - after, 256 * sizeof(GradientColor));
    }
}

} // namespace
