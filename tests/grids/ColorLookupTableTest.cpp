/*
 * Checks the table that turns a number into a colour: its default entries, the choice of entry for
 * a value, and the filling of entries from colour stops. The default table is compared with a text
 * file of hexadecimal floats, so the comparison is exact and needs no tolerance. Value lookup
 * depends on the range set before it, while stops have to be added before Interpolate can spread
 * them over entries.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "grids/ColorLookupTable.h"

namespace {

float HexFloat(std::string text) {
    // std::from_chars in hex format takes no "0x" prefix; it would read the 0 and stop at the x.
    if (text.rfind("0x", 0) == 0) text.erase(0, 2);
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::hex);
    EXPECT_EQ(error, std::errc()) << text;
    return static_cast<float>(value);
}

} // namespace

// Every entry equals the table that NumPy computes apart (tests/data/surfaces/make_colour_table.py).
TEST(ColorLookupTable, DefaultTableEqualsTheIndependentComputation) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/surfaces/colour_table.txt");
    ASSERT_TRUE(in);
    const ColorLookupTable table;
    EXPECT_EQ(table.StopCount(), 3);
    ASSERT_EQ(table.EntryCount(), 256);
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        int k = -1;
        std::string r, g, b;
        fields >> k >> r >> g >> b;
        // An empty line leaves k at -1 and ends the test here, before k is used as an index.
        ASSERT_GE(k, 0);
        const ColorRGBAf& e = table.Entry(k);
        EXPECT_EQ(e.r, HexFloat(r)) << "entry " << k;
        EXPECT_EQ(e.g, HexFloat(g)) << "entry " << k;
        EXPECT_EQ(e.b, HexFloat(b)) << "entry " << k;
        EXPECT_EQ(e.a, 0.0f) << "entry " << k;
        ++rows;
    }
    // The loop ends quietly on a short file, so the row count proves that the whole table was
    // compared.
    EXPECT_EQ(rows, 256);
    const ColorRGBAf white{0.95f, 0.95f, 0.99f, 0.0f};
    EXPECT_EQ(table.Entry(0), (ColorRGBAf{0, 0, 1, 0}));
    EXPECT_EQ(table.Entry(126), white);
    EXPECT_EQ(table.Entry(127), white);
    EXPECT_EQ(table.Entry(255), (ColorRGBAf{1, 0, 0, 0}));
}

// The range is split into 256 equal bins: 0.5 over -1 to 1 gives 1.5 / 2 * 256 = 192. The top
// value would give 256 and is held at 255; NaN goes to entry 0.
TEST(ColorLookupTable, ValuesFallIntoTheirBins) {
    ColorLookupTable table;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double low, high, value;
        int entry;
    };
    const Case cases[] = {
        {-1, 1, -1, 0},
        {-1, 1, -0.5, 64},
        {-1, 1, 0, 128},
        {-1, 1, 0.5, 192},
        {-1, 1, 1, 255},
        {-1, 1, -2, 0},
        {-1, 1, 2, 255},
        {-1, 1, nan, 0},
        {-1, 1, 1e300, 255},
        {-1, 1, -1e300, 0},
        {-0.005, 0.005, 0.0025, 192},
        {-0.005, 0.005, -0.0025, 64},
        {-25, 25, 12.5, 192},
        {-25, 25, 25, 255},
        // bins -1, 0 and 1 of the raw computation
        {0, 256, -1, 0},
        {0, 256, 0, 0},
        {0, 256, 1, 1},
        {0, 256, 0.999, 0},
    };
    for (const Case& c : cases) {
        table.SetRange(c.low, c.high);
        // Addresses are compared, not colours, because neighbouring entries can be equal, as 126
        // and 127 are in the default table.
        EXPECT_EQ(&table.ColorForValue(c.value), &table.Entry(c.entry))
            << c.value << " over " << c.low << " to " << c.high;
    }
}

TEST(ColorLookupTable, StopsAndSpansAtTheirLimits) {
    ColorLookupTable table(4);
    EXPECT_EQ(table.StopCount(), 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(table.AddStop({float(k), 0, 0, 0}), k);
    EXPECT_EQ(table.AddStop({9, 9, 9, 9}), 3); // full: nothing stored
    EXPECT_EQ(table.StopCount(), 4);
    table.Interpolate(1, 2, 2, 1); // first above last: nothing
    // Entry 1 still has its default colour.
    EXPECT_EQ(table.Entry(1), (ColorRGBAf{}));
    table.Interpolate(3, 0, 2, 2); // one entry takes the first stop
    EXPECT_EQ(table.Entry(2), (ColorRGBAf{3, 0, 0, 0}));
    table.Interpolate(0, 3, 0, 3);
    EXPECT_EQ(table.Entry(3), (ColorRGBAf{3, 0, 0, 0}));
    auto* heap = new ColorLookupTable();
    heap->Release(); // the creator's one release frees it (the sanitizer build sees a leak otherwise)
}
