// Sparse bit set: named cases and random operation sequences against std::set.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "chemcore/objects/mkSparseSet.h"

namespace {

// The same constant starts and ends a walk: Next(kNo) gives the first member and Next returns kNo
// once no higher member is left, so kNo itself can never be stored.
constexpr std::uint32_t kNo = mkSparseSet::kNoIndex;

std::vector<std::uint32_t> Members(const mkSparseSet& set) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t m = set.Next(kNo); m != kNo; m = set.Next(m))
        out.push_back(m);
    return out;
}

// Sorted, one word per base, no empty word, and a count that matches the bits.
::testing::AssertionResult WellFormed(const mkSparseSet& set) {
    std::uint32_t count = 0;
    const auto& words = set.Words();
    // Bases must rise strictly, which also rules out two entries for one word. An entry with no
    // bits left must have been erased, not kept with zero bits.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].base % 32) return ::testing::AssertionFailure() << "base " << words[i].base;
        if (words[i].bits == 0) return ::testing::AssertionFailure() << "empty word at " << words[i].base;
        if (i > 0 && words[i - 1].base >= words[i].base)
            return ::testing::AssertionFailure() << "order at " << i;
        // x &= x - 1 clears the lowest set bit, so the inner loop runs once per member and gives a
        // count independent of the cached one.
        for (std::uint32_t x = words[i].bits; x; x &= x - 1)
            ++count;
    }
    if (count != set.Count())
        return ::testing::AssertionFailure() << "count " << set.Count() << ", bits " << count;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(mkSparseSetTest, NamedCases) {
    mkSparseSet s;
    s.Add(5);
    s.Add(40);
    // 5 lies in the word with base 0 and 40 is bit 8 of the word with base 32. The size follows
    // the highest member added: 40 + 1 = 41.
    EXPECT_EQ(s.Next(kNo), 5u);
    EXPECT_EQ(s.Next(5), 40u);
    EXPECT_EQ(s.Next(40), kNo);
    EXPECT_EQ(s.Count(), 2u);
    EXPECT_EQ(s.Size(), 41u);
    s.Add(40);
    EXPECT_EQ(s.Count(), 2u);
    EXPECT_EQ(s.Words().size(), 2u);

    mkSparseSet r = s;
    r.Remove(5);
    // 5 was the only bit in the word with base 0, so removing it must drop that entry. Removing 7
    // afterwards finds no word at all and must leave the count at 1.
    ASSERT_EQ(r.Words().size(), 1u);
    EXPECT_EQ(r.Words()[0].base, 32u);
    r.Remove(7);
    EXPECT_EQ(r.Count(), 1u);

    mkSparseSet z = s;
    // A size of 33 admits indices 0 to 32. 40 shares the word with base 32 but lies above the
    // limit, so it goes and the count has to follow.
    z.Resize(33);
    EXPECT_EQ(Members(z), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(z.Count(), 1u);
    EXPECT_EQ(z.Size(), 33u);
    z.Resize(0);
    EXPECT_TRUE(Members(z).empty());
    EXPECT_EQ(z.Size(), 0u);

    mkSparseSet t = s;
    t.Add(200);
    // Both ends of the range are inclusive. With false the size stays at 200 + 1 = 201 although
    // 200 is removed; with true it becomes the upper end plus one, here 64.
    t.RestrictToRange(6, 100, false);
    EXPECT_EQ(Members(t), (std::vector<std::uint32_t>{40}));
    EXPECT_EQ(t.Count(), 1u);
    EXPECT_EQ(t.Size(), 201u);
    t.RestrictToRange(0, 63, true);
    EXPECT_EQ(t.Size(), 64u);

    mkSparseSet h;
    h.Add(100);
    ASSERT_EQ(h.Words().size(), 1u);
    EXPECT_EQ(h.Words()[0].base, 96u);
    EXPECT_EQ(h.Size(), 101u);

    // The no-index constant is never a member; the largest real index is.
    mkSparseSet top;
    top.Add(kNo);
    EXPECT_EQ(top.Count(), 0u);
    EXPECT_EQ(top.Size(), 0u);
    top.Add(kNo - 1);
    EXPECT_EQ(top.Next(kNo), kNo - 1);
    EXPECT_EQ(top.Next(kNo - 1), kNo);
    // The size is one past the highest member, so kNo - 1 gives a size of kNo, which still fits in
    // 32 bits.
    EXPECT_EQ(top.Size(), kNo);
    top.RestrictToRange(0, kNo, false);
    EXPECT_EQ(top.Count(), 1u);
}

TEST(mkSparseSetTest, RandomOperationsAgreeWithStdSet) {
    // The fixed seed repeats the same sequence on every run with a given standard library, so a
    // traced round and step can be reproduced.
    std::mt19937 gen(4242);
    auto rnd = [&](std::uint32_t lo, std::uint32_t hi) {
        return std::uniform_int_distribution<std::uint32_t>(lo, hi)(gen);
    };
    for (int round = 0; round < 200; ++round) {
        // Members clustered in a few windows of a wide range, as freed serial numbers are.
        const std::uint32_t windows[] = {0, rnd(0, 5000), rnd(0, 1u << 30), 0xFFFFFF00u};
        // Offsets up to 200 span several words in each window. The highest possible index is
        // 0xFFFFFFC8, so the i + 1 and b + 1 below cannot wrap.
        auto index = [&] { return windows[rnd(0, 3)] + rnd(0, 200); };
        mkSparseSet set;
        std::set<std::uint32_t> ref;
        std::uint32_t size = 0;
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
            const std::uint32_t op = rnd(0, 9);
            if (op <= 4) {
                std::uint32_t i = index();
                if (i == kNo) continue;
                set.Add(i);
                ref.insert(i);
                size = std::max(size, i + 1);
            } else if (op <= 6) {
                // About half of the removals pick a real member, because a random index would
                // mostly miss. The emptiness test comes first, so size() - 1 is never taken from
                // zero. Removal leaves the expected size alone.
                std::uint32_t i =
                    rnd(0, 1) && !ref.empty()
                        ? *std::next(ref.begin(), rnd(0, static_cast<std::uint32_t>(ref.size()) - 1))
                        : index();
                set.Remove(i);
                ref.erase(i);
            } else if (op == 7) {
                std::uint32_t a = index(), b = index();
                if (a > b) std::swap(a, b);
                bool setSize = rnd(0, 1) == 1;
                set.RestrictToRange(a, b, setSize);
                for (auto it = ref.begin(); it != ref.end();)
                    it = (*it < a || *it > b) ? ref.erase(it) : std::next(it);
                // The new size does not depend on the surviving members, so it may shrink or grow,
                // and it is set even when the range leaves nothing.
                if (setSize) size = b + 1;
            } else if (op == 8) {
                std::uint32_t n = index();
                set.Resize(n);
                // lower_bound includes n itself, since a set of size n holds only 0 to n - 1. When
                // n exceeds every member, nothing is erased and only the size changes.
                ref.erase(ref.lower_bound(n), ref.end());
                size = n;
            } else {
                mkSparseSet copy(set);
                set = copy;
            }
            ASSERT_TRUE(WellFormed(set));
            ASSERT_EQ(Members(set), std::vector<std::uint32_t>(ref.begin(), ref.end()));
            ASSERT_EQ(set.Count(), ref.size());
            ASSERT_EQ(set.Size(), size);
            for (int k = 0; k < 5; ++k) {
                // Probes need not be members, so Next has to work from any index and return the
                // first member strictly above it, as upper_bound does.
                std::uint32_t probe = index();
                EXPECT_EQ(set.IsMember(probe), ref.count(probe) == 1);
                auto next = ref.upper_bound(probe);
                EXPECT_EQ(set.Next(probe), next == ref.end() ? kNo : *next);
            }
        }
    }
}
