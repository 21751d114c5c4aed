#include "hvutil/SetVector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Budget.h"

namespace {

struct SetCase {
    const char* text;
    std::uint64_t size;
    bool allowTrailing;
    bool ok;
    std::vector<std::uint32_t> values;
    std::uint64_t sizeAfter;
};

TEST(SetVector, ParsesRangeLists) {
    const std::vector<SetCase> cases = {
        {"1-3, 7", 0, false, true, {1, 2, 3, 7}, 8},
        {"5-", 8, false, true, {5, 6, 7}, 8},
        {"5-", 0, false, true, {}, 0},
        {"9-", 8, false, true, {}, 8},
        {"7-", 8, false, true, {7}, 8},
        {"1-3, 2-", 0, false, true, {1, 2, 3}, 4},
        {"5-3", 0, false, false, {}, 0},
        {"empty", 4, false, true, {}, 4},
        {"0x10", 0, false, true, {16}, 17},
        {"3 - 5", 0, false, true, {3, 4, 5}, 6},
        {"8 2,2  5", 0, false, true, {2, 5, 8}, 9},
        {"10-12, 1-3, 11", 0, false, true, {1, 2, 3, 10, 11, 12}, 13},
        {"4-4", 0, false, true, {4}, 5},
        {"1, x", 0, false, false, {1}, 2},
        {"1-x", 0, false, false, {}, 0},
        {"2x", 0, false, false, {}, 0},
        {"2x", 0, true, true, {2}, 3},
        {"1, 'x", 0, false, true, {1}, 2}, // an unmatched quote ends the list
        {"'-5'", 0, false, false, {}, 0},  // no negative members
        {"", 3, false, true, {}, 3},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string("list '") + c.text + "' size " + std::to_string(c.size));
        hvSetVector fresh(c.size);
        EXPECT_EQ(fresh.Parse(c.text, c.allowTrailing), c.ok);
        EXPECT_EQ(std::vector<std::uint32_t>(fresh), c.values);
        EXPECT_EQ(fresh.GetSize(), c.sizeAfter);
    }
}

TEST(SetVector, ParseReplacesTheValuesButKeepsTheSize) {
    hvSetVector set;
    set.Add(9);
    ASSERT_TRUE(set.Parse("2-"));
    EXPECT_EQ(std::vector<std::uint32_t>(set), (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(set.Parse("empty"));
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.GetSize(), 10u);
}

TEST(SetVector, AddKeepsValuesSortedAndUnique) {
    hvSetVector set;
    for (std::uint32_t v : {5u, 1u, 5u, 3u, 0xFFFFFFFFu})
        set.Add(v);
    EXPECT_EQ(std::vector<std::uint32_t>(set), (std::vector<std::uint32_t>{1, 3, 5, 0xFFFFFFFFu}));
    EXPECT_EQ(set.GetSize(), 0x100000000ull); // no wrap to 0
}

// A range list is outside input: a range may not ask for more values than the set can sensibly hold.
TEST(SetVector, HugeRangesFailInsteadOfAllocating) {
    hvSetVector set;
    EXPECT_FALSE(set.Parse("1-2000000000"));
    EXPECT_LT(set.capacity(), 1000000u);
    EXPECT_FALSE(set.Parse("2000000000, 0-")); // the size grew with the first value
    // The limit holds for the whole list, and the size grown by values read does not raise it.
    EXPECT_FALSE(set.Parse("0-600000, 600001-1200000"));

    hvSetVector big(1100000); // the caller's size raises the limit
    EXPECT_TRUE(big.Parse("0-"));
    EXPECT_EQ(big.size(), 1100000u);
    EXPECT_TRUE(big.Parse("0-1099999"));
    EXPECT_FALSE(big.Parse("0-1100000"));

    hvSetVector atLimit;
    EXPECT_TRUE(atLimit.Parse("1-1048576"));
    EXPECT_EQ(atLimit.size(), hvSetVector::kMaxRangeValues);
}

// Repeating a range costs no more than reading it once: 100 KB of "0-524287," take a moment, not minutes.
TEST(SetVector, RepeatedRangesCostTheirTextNotTheirValues) {
    std::string text;
    while (text.size() < 100000)
        text += "0-524287,";
    const std::string outcome = testsupport::RunWithin({0, 2}, [&] {
        hvSetVector set;
        return set.Parse(text) && set.size() == 524288 && set.back() == 524287 && set.GetSize() == 524288;
    });
    EXPECT_EQ(outcome, "ok");

    // Overlapping ranges count their distinct values against the limit.
    hvSetVector overlapping;
    EXPECT_TRUE(overlapping.Parse("0-600000, 300000-900000, 0-900000, 5"));
    EXPECT_EQ(overlapping.size(), 900001u);
    EXPECT_FALSE(overlapping.Parse("0-600000, 300000-1048576"));
    EXPECT_EQ(overlapping.size(), 600001u); // the values read before the fault stay
}

} // namespace
