// Bit set: members, sizes and storage, algebra, relations and orderings, checked on fixed cases and against
// a plain std::vector<bool> model on random operation sequences over ordinary and windowed sets mixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkSet.h"
#include "mkSetTestSupport.h"

using settest::Consistent;
using settest::Make;
using settest::Members;

namespace {

using Bits = std::vector<bool>;

std::vector<int> RefMembers(const Bits& bits) {
    std::vector<int> out;
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out.push_back(static_cast<int>(i));
    return out;
}

int RefLast(const Bits& b) {
    // The size is cast before subtracting, so an empty vector starts at -1 and falls through to
    // the no-member result.
    for (int i = static_cast<int>(b.size()) - 1; i >= 0; --i)
        if (b[i]) return i;
    return -1;
}

// Models SetMember: index -1 is ignored, and an index past the end grows the vector to i + 1 even
// when the value is false. Other negative indices must not reach it.
void RefSet(Bits& b, int i, bool value) {
    if (i == -1) return;
    if (i >= static_cast<int>(b.size())) b.resize(static_cast<std::size_t>(i) + 1, false);
    b[i] = value;
}

// The set's words as the model sees them, up to the highest non-zero word.
std::vector<std::uint32_t> RefWords(const Bits& b) {
    std::vector<std::uint32_t> w((b.size() + 31) / 32, 0);
    for (std::size_t i = 0; i < b.size(); ++i)
        if (b[i]) w[i / 32] |= 1u << (i % 32);
    // Dropping the zero words at the top makes the orderings independent of set size: {1, 2} gives
    // one word in a 64-bit and in a 1000-bit set.
    while (!w.empty() && w.back() == 0)
        w.pop_back();
    return w;
}

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Fewer words sort first; with equal counts the lowest differing word decides. {0, 40} has words 1
// and 256, {1, 32} has 2 and 1, so the result is -1 although 40 is the larger top member.
int RefCompare(const Bits& a, const Bits& b) {
    auto wa = RefWords(a), wb = RefWords(b);
    if (wa.size() != wb.size()) return wa.size() < wb.size() ? -1 : 1;
    for (std::size_t i = 0; i < wa.size(); ++i)
        if (wa[i] != wb[i]) return wa[i] < wb[i] ? -1 : 1;
    return 0;
}

// Orders by member count, then word count, then the highest differing word. For {0, 40} against
// {1, 32} both counts tie and 256 > 1 in the upper word gives 1, the opposite of RefCompare.
int RefCompareByCount(const Bits& a, const Bits& b) {
    auto ca = RefMembers(a).size(), cb = RefMembers(b).size();
    if (ca != cb) return ca < cb ? -1 : 1;
    auto wa = RefWords(a), wb = RefWords(b);
    if (wa.size() != wb.size()) return wa.size() < wb.size() ? -1 : 1;
    for (std::size_t i = wa.size(); i-- > 0;)
        if (wa[i] != wb[i]) return wa[i] < wb[i] ? -1 : 1;
    return 0;
}

// Returns the exact value expected, not just a sign. When b ends first it counts as having -1
// next, so {1, 7} against {1} gives 7 + 1 = 8; when a ends first the result is -1 whatever b
// holds. The end tests come before the comparison to keep the reads in range.
int RefCompareMembers(const Bits& a, const Bits& b) {
    auto ma = RefMembers(a), mb = RefMembers(b);
    for (std::size_t i = 0;; ++i) {
        if (i == ma.size() && i == mb.size()) return 0;
        if (i == ma.size()) return -1;
        if (i == mb.size()) return ma[i] + 1;
        if (ma[i] != mb[i]) return ma[i] - mb[i];
    }
}

// Draws sets, sizes and indices from one generator with a fixed seed, and fills a set and its
// model with the same members. Since the draws share one sequence, adding or removing one changes
// what later rounds test.
struct Random {
    std::mt19937 gen{20240611u};
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    bool Coin() { return Int(0, 1) == 1; }
    // An ordinary or a windowed set: every operation must treat both kinds, and the two mixed, alike.
    mkSet New(int size) { return Coin() ? mkSet(size) : mkSet::Windowed(size); }
    int Size() {
        static const int sizes[] = {0, 1, 5, 31, 32, 33, 64, 100, 255, 256, 257, 300, 1000, 3000};
        return sizes[Int(0, static_cast<int>(std::size(sizes)) - 1)];
    }
    // An index near the size, near word edges or anywhere below it.
    int Index(int size) {
        // Indices are not negative but can pass the end: case 0 reaches size + 3 and the default,
        // taken half the time, size + 7. Case 1 aims at a multiple of 32 or one beside it.
        switch (Int(0, 3)) {
        case 0:
            return std::max(0, size + Int(-3, 3));
        case 1:
            return std::max(0, Int(0, std::max(size, 1) / 32) * 32 + Int(-1, 1));
        default:
            return Int(0, std::max(size, 1) - 1 + 8);
        }
    }
    // The model must enter with the set's size, as the range step writes ref[i] without growing
    // it. Indices stay at or below top, so filling does not change the size.
    void Fill(mkSet& set, Bits& ref) {
        int n = Int(0, 3) == 0 ? 0 : Int(1, 40);
        // Now and then the members lie close together far from 0, the shape a window is made for.
        const int top = std::max(static_cast<int>(set.Size()), 1) - 1;
        // In about a third of the fills the members stay within 70 of a drawn centre, clamped to
        // the set; -1 means spread over the whole set.
        const int centre = Int(0, 2) == 0 ? Int(0, top) : -1;
        for (int k = 0; k < n; ++k) {
            int i = centre < 0 ? Int(0, top) : std::clamp(centre + Int(-70, 70), 0, top);
            // With size 0, top is still 0, and setting member 0 would grow the set.
            if (set.Size() == 0) break;
            set.SetMember(i, true);
            RefSet(ref, i, true);
        }
        if (Int(0, 5) == 0 && set.Size() > 0) {
            int a = Int(0, static_cast<int>(set.Size()) - 1), b = Int(a, static_cast<int>(set.Size()) - 1);
            set.SetRange(a, b);
            for (int i = a; i <= b; ++i)
                ref[i] = true;
        }
    }
};

} // namespace

TEST(mkSetTest, RandomOperationsAgreeWithAVectorOfBool) {
    Random rnd;
    for (int round = 0; round < 400; ++round) {
        int size = rnd.Size();
        mkSet set = rnd.New(size);
        Bits ref(static_cast<std::size_t>(size), false);
        rnd.Fill(set, ref);
        // The same set goes through the steps, so an operation starts from the storage, size and
        // cached count the previous one left.
        for (int step = 0; step < 30; ++step) {
            const int op = rnd.Int(0, 16);
            const int n = static_cast<int>(ref.size());
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) + " op " +
                         std::to_string(op) + " before " + set.Format());
            if (rnd.Int(0, 3) == 0) set.Count(); // a cached count must survive or be dropped correctly
            switch (op) {
            case 0: {
                int i = rnd.Index(n);
                bool v = rnd.Coin();
                set.SetMember(i, v);
                RefSet(ref, i, v);
                break;
            }
            case 1: {
                int a = rnd.Index(n), b = rnd.Index(n);
                // When a exceeds b the model loop does nothing, so a reversed range must leave
                // members and size alone.
                set.SetRange(a, b);
                for (int i = a; i <= b; ++i)
                    RefSet(ref, i, true);
                break;
            }
            case 2: {
                // The range may start at -1 and end well past the size; the model clips both ends,
                // and removal must not grow the set.
                int a = rnd.Index(n) - rnd.Int(0, 1), b = rnd.Index(n) + 40 * rnd.Int(0, 1);
                set.RemoveRange(a, b);
                for (int i = std::max(a, 0); i <= b && i < static_cast<int>(ref.size()); ++i)
                    ref[i] = false;
                break;
            }
            case 3: {
                int i = rnd.Index(n);
                // The second argument is drawn but not modelled: it must not affect the members or
                // the size.
                set.RemoveFrom(i, rnd.Coin());
                for (int k = i; k < static_cast<int>(ref.size()); ++k)
                    ref[k] = false;
                break;
            }
            case 4: {
                int a = rnd.Index(n), b = rnd.Index(n) + rnd.Int(0, 2);
                bool shrink = rnd.Coin();
                set.RestrictToRange(a, b, shrink);
                for (int i = 0; i < static_cast<int>(ref.size()); ++i)
                    if (i < a || i > b) ref[i] = false;
                // The new size is b + 1 even when b lies past the old end, so shrinking can also
                // grow the set.
                if (shrink) ref.resize(static_cast<std::size_t>(b) + 1, false);
                break;
            }
            case 5: {
                int s = rnd.Size();
                bool fill = rnd.Coin();
                set.Resize(s, fill);
                ref.resize(static_cast<std::size_t>(s), s > n && fill);
                if (s > n && !fill)
                    for (int i = n; i < s; ++i)
                        ref[i] = false;
                break;
            }
            case 6:
                set.Fill();
                std::fill(ref.begin(), ref.end(), true);
                break;
            case 7:
                set.Clear();
                std::fill(ref.begin(), ref.end(), false);
                break;
            case 8: {
                // Shift, followed literally: removal below `from`, then members move one by one in order.
                int delta = rnd.Coin() ? rnd.Int(1, 40) : -rnd.Int(1, 40);
                int from = rnd.Index(n);
                int to = rnd.Coin() ? -1 : rnd.Index(n);
                // Mirrors the refusal rule: the first member in the range may land on -1, where it
                // is dropped, but not lower. {1, 5} moved by -3 from 1 would reach -2 and throws,
                // and the checks after the switch then compare the set with the untouched model.
                if (delta < 0 && set.Next(from - 1) != -1 && (to == -1 || set.Next(from - 1) <= to) &&
                    set.Next(from - 1) + delta < -1) {
                    EXPECT_THROW(set.Shift(delta, from, to), mkErr2);
                    break;
                }
                set.Shift(delta, from, to);
                if (RefLast(ref) == -1) break;
                int last = to == -1 ? RefLast(ref) : to;
                if (delta < 0) {
                    // The landing zone just below from is emptied first, so {2, 4, 5, 9} moved by
                    // -1 from 5 loses 4, then 5 becomes 4 and 9 becomes 8, leaving {2, 4, 8}.
                    for (int i = std::max(0, from + delta); i < from && i < static_cast<int>(ref.size()); ++i)
                        ref[i] = false;
                    // Ascending order lets this work in place: targets lie below the current
                    // index, so a moved member is not met again.
                    for (int m = from; m <= last && m < static_cast<int>(ref.size()); ++m)
                        if (ref[m]) {
                            ref[m] = false;
                            if (m + delta >= 0) ref[m + delta] = true;
                        }
                } else {
                    // Moving up in place would meet moved members again, so sources are read from
                    // ref and results go to a copy. Members past last stay: {2, 5, 9} moved by 2
                    // over 5 to 6 becomes {2, 7, 9}.
                    Bits copy = ref;
                    for (int m = from; m <= last && m < static_cast<int>(ref.size()); ++m)
                        copy[m] = false;
                    for (int m = from; m <= last && m < static_cast<int>(ref.size()); ++m)
                        if (ref[m]) RefSet(copy, m + delta, true);
                    ref = copy;
                }
                break;
            }
            case 9:
            case 10:
            case 11:
            case 12: {
                mkSet other = rnd.New(rnd.Size());
                Bits oref(other.Size(), false);
                rnd.Fill(other, oref);
                const bool inPlace = rnd.Coin();
                // With a non-empty operand, union and xor take the larger of the two sizes, while
                // intersection and difference keep the size of the left set.
                Bits grown = ref;
                if (oref.size() > grown.size()) grown.resize(oref.size(), false);
                auto at = [&](const Bits& b, std::size_t i) { return i < b.size() && b[i]; };
                if (op == 9) {
                    if (inPlace)
                        set.UniteWith(other);
                    else
                        set = set.Union(other);
                    if (RefLast(oref) == -1) break; // an empty operand leaves the size alone
                    for (std::size_t i = 0; i < grown.size(); ++i)
                        grown[i] = at(ref, i) || at(oref, i);
                    ref = grown;
                } else if (op == 10) {
                    if (inPlace)
                        set.IntersectWith(other);
                    else
                        set = set.Intersection(other);
                    for (std::size_t i = 0; i < ref.size(); ++i)
                        ref[i] = ref[i] && at(oref, i);
                } else if (op == 11) {
                    if (inPlace)
                        set.RemoveAll(other);
                    else
                        set = set.Difference(other);
                    for (std::size_t i = 0; i < ref.size(); ++i)
                        ref[i] = ref[i] && !at(oref, i);
                } else {
                    if (inPlace)
                        set.XorWith(other);
                    else
                        set = set.Xor(other);
                    if (RefLast(oref) == -1) break;
                    for (std::size_t i = 0; i < grown.size(); ++i)
                        grown[i] = at(ref, i) != at(oref, i);
                    ref = grown;
                }
                break;
            }
            case 13:
                set = set.Complement();
                for (std::size_t i = 0; i < ref.size(); ++i)
                    ref[i] = !ref[i];
                break;
            case 14: {
                mkSet copy(set);
                EXPECT_TRUE(copy.IsEqual(set));
                EXPECT_FALSE(copy.IsFixedSize());
                mkSet moved(std::move(copy));
                set = std::move(moved);
                break;
            }
            default: {
                // Queries against a second random set.
                mkSet other = rnd.New(rnd.Size());
                Bits oref(other.Size(), false);
                rnd.Fill(other, oref);
                auto mine = RefMembers(ref), theirs = RefMembers(oref);
                std::vector<int> common;
                std::set_intersection(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                                      std::back_inserter(common));
                EXPECT_EQ(set.IsEqual(other), mine == theirs);
                EXPECT_EQ(set.IsSupersetOf(other),
                          std::includes(mine.begin(), mine.end(), theirs.begin(), theirs.end()));
                EXPECT_EQ(set.Intersects(other), !common.empty());
                EXPECT_EQ(set.CountCommon(other), static_cast<int>(common.size()));
                EXPECT_EQ(Sign(mkSetCompare(set, other)), RefCompare(ref, oref));
                EXPECT_EQ(Sign(mkSetCompareByCount(set, other)), RefCompareByCount(ref, oref));
                EXPECT_EQ(mkSetCompareMembers(set, other), RefCompareMembers(ref, oref));
                EXPECT_TRUE(Consistent(other));
                break;
            }
            }
            // A mismatch here ends the test, since later steps would compare a set with a model
            // that no longer matches it.
            ASSERT_EQ(set.Size(), ref.size());
            ASSERT_EQ(Members(set), RefMembers(ref));
            ASSERT_TRUE(Consistent(set));

            // Point queries at random places, including before the start and past the size.
            const int size2 = static_cast<int>(ref.size());
            auto refNext = [&](int after) {
                // Next takes -1 as the start of the set, while anything lower finds nothing.
                if (after < -1) return -1;
                for (int i = after + 1; i < size2; ++i)
                    if (ref[i]) return i;
                return -1;
            };
            auto refPrev = [&](int before) {
                // For Prev, -1 means from the end, so it is handled before the general case; other
                // negative values make the loop empty. An index past the size is cut to it to keep
                // ref[i] in range.
                if (before == -1) return RefLast(ref);
                for (int i = std::min(before, size2) - 1; i >= 0; --i)
                    if (ref[i]) return i;
                return -1;
            };
            auto refNonMember = [&](int from) {
                // Unlike Next, a negative start counts as 0 and the start itself is included.
                for (int i = std::max(from, 0); i < size2; ++i)
                    if (!ref[i]) return i;
                return -1;
            };
            for (int probe : {-5, -1, 0, rnd.Index(size2), rnd.Index(size2), size2 - 1, size2}) {
                EXPECT_EQ(set.Next(probe), refNext(probe)) << probe;
                EXPECT_EQ(set.Prev(probe), refPrev(probe)) << probe;
                EXPECT_EQ(set.NextNonMember(probe), refNonMember(probe)) << probe;
                EXPECT_EQ(set.IsMember(probe), probe >= 0 && probe < size2 && ref[probe]) << probe;
            }
            EXPECT_EQ(set.Last(), RefLast(ref));
            EXPECT_EQ(set.Count(), static_cast<int>(RefMembers(ref).size()));
            EXPECT_EQ(set.IsFull(), std::find(ref.begin(), ref.end(), false) == ref.end());
            // Checked again because Count() may have stored a count since the last check.
            ASSERT_TRUE(Consistent(set));
        }
    }
}

TEST(mkSetTest, StorageIsInlineUpTo256BitsAndGrowsExactly) {
    // Eight words of 32 bits make the inline 256; 300 bits round up to ten words.
    mkSet small(256), large(300), dflt;
    EXPECT_FALSE(small.IsOnHeap());
    EXPECT_EQ(small.Capacity(), 8u);
    EXPECT_TRUE(large.IsOnHeap());
    EXPECT_EQ(large.Capacity(), 10u);
    EXPECT_EQ(dflt.Size(), 256u);

    mkSet set = Make(256, {0, 255});
    set.SetMember(300, true);
    EXPECT_EQ(set.Size(), 301u);
    EXPECT_EQ(set.Capacity(), 10u);
    EXPECT_EQ(Members(set), (std::vector<int>{0, 255, 300}));
    mkSet grownByClear(256);
    grownByClear.SetMember(300, false);
    EXPECT_EQ(grownByClear.Size(), 301u);
    EXPECT_TRUE(grownByClear.IsEmpty());

    // Shrinking keeps the storage; regrowing within it does not reallocate.
    set.Resize(10, false);
    EXPECT_EQ(set.Capacity(), 10u);
    EXPECT_EQ(Members(set), (std::vector<int>{0}));
    const std::uint32_t* words = set.Words();
    // 320 bits are exactly the ten words kept, so the word pointer must stay the same.
    set.Resize(320, false);
    EXPECT_EQ(set.Words(), words);
    EXPECT_TRUE(Consistent(set));
}

TEST(mkSetTest, IndexAndSizeErrors) {
    mkSet set = Make(64, {3});
    set.SetMember(-1, true);
    EXPECT_EQ(Members(set), (std::vector<int>{3}));
    try {
        set.SetMember(-2, true);
        FAIL() << "no error";
    } catch (const mkErr2& e) {
        EXPECT_STREQ(e.what(), "Memory overflow (in sets)");
    }
    EXPECT_EQ(Members(set), (std::vector<int>{3}));

    // True needs a thrown mkErr2 with both the program error code and the size text; returning
    // normally gives false.
    auto sizeError = [](auto&& action) {
        try {
            action();
        } catch (const mkErr2& e) {
            return e.GetError() && e.GetError()->m_code == kmkErrProgramError &&
                   std::string(e.what()).find("(Illegal set size)") != std::string::npos;
        }
        return false;
    };
    // The maximum starts at the largest size whose archive form fits its length field.
    ASSERT_EQ(mkSet::s_maxSize, mkSet::kStorableSize);
    const int max = static_cast<int>(mkSet::kStorableSize);
    // The limit is on the size, so max itself is allowed, and member max is refused because it
    // needs max + 1 bits.
    EXPECT_TRUE(sizeError([&] { set.Resize(max + 1, false); }));
    EXPECT_TRUE(sizeError([&] { set.SetMember(max, true); }));
    EXPECT_EQ(set.Size(), 64u);
    EXPECT_EQ(Members(set), (std::vector<int>{3}));
    mkSet huge(max + 10000); // construction does not check the maximum, copying does
    EXPECT_TRUE(sizeError([&] { mkSet copy(huge); }));
    {
        // The limit returns to its old value at the closing brace, while set keeps its size of max
        // + 1 afterwards.
        ValueRestorer<std::uint32_t> lifted(mkSet::s_maxSize, 1u << 31);
        set.SetMember(max, true);
        mkSet copy(huge);
        EXPECT_EQ(copy.Size(), static_cast<std::uint32_t>(max + 10000));
    }
    EXPECT_EQ(mkSet::s_maxSize, mkSet::kStorableSize);
    EXPECT_EQ(set.Size(), static_cast<std::uint32_t>(max + 1));
    EXPECT_EQ(Members(set), (std::vector<int>{3, max}));
    // Every set within the maximum has an archive form.
    mkSet top(max);
    top.SetMember(max - 1);
    settest::MemArchive out(hvArchive::kWriting);
    EXPECT_NO_THROW(top.Serialize(out, true));
}

TEST(mkSetTest, CachedCountFollowsTheRules) {
    mkSet empty(40);
    EXPECT_EQ(empty.CachedCount(), -1);
    empty.Clear(); // an empty set is left untouched, its count stays unknown
    EXPECT_EQ(empty.CachedCount(), -1);
    EXPECT_EQ(empty.Count(), 0);

    mkSet set = Make(40, {1, 2, 39});
    EXPECT_EQ(set.Count(), 3);
    set.Resize(40, false);
    EXPECT_EQ(set.CachedCount(), 3);
    // Changing the size drops the cached count even though no member is added or lost; the same
    // size, as above, keeps it.
    set.Resize(41, false);
    EXPECT_EQ(set.CachedCount(), -1);

    // 33 bits are one whole word and one bit of the next, so a full set has a partly used last
    // word.
    mkSet full = Make(33, {});
    full.SetRange(0, 32);
    EXPECT_TRUE(full.IsFull());
    EXPECT_EQ(full.CachedCount(), 33);
    EXPECT_TRUE(mkSet(0).IsFull());
}

TEST(mkSetTest, AssignmentIntoFixedAndFreeSets) {
    mkSet source = Make(300, {5, 299});
    mkSet fixed(256);
    // A fixed set keeps 256 bits on assignment and loses member 299. The count is then unknown,
    // since the source's two members would not match the one kept.
    fixed.SetFixedSize(true);
    fixed = source;
    EXPECT_EQ(fixed.Size(), 256u);
    EXPECT_EQ(Members(fixed), (std::vector<int>{5}));
    EXPECT_EQ(fixed.CachedCount(), -1);
    EXPECT_TRUE(Consistent(fixed));

    mkSet free(256);
    free = source;
    EXPECT_EQ(free.Size(), 300u);
    EXPECT_EQ(Members(free), (std::vector<int>{5, 299}));

    // Moving into a fixed set still keeps its size.
    mkSet fixed2(256);
    fixed2.SetFixedSize(true);
    fixed2 = mkSet(source);
    EXPECT_EQ(fixed2.Size(), 256u);
    EXPECT_EQ(Members(fixed2), (std::vector<int>{5}));

    // A fixed 40-bit set receiving a set whose member lies in the same last word but above 40.
    mkSet narrow(40);
    narrow.SetFixedSize(true);
    narrow = Make(64, {39, 45});
    EXPECT_EQ(Members(narrow), (std::vector<int>{39}));
    EXPECT_TRUE(Consistent(narrow));
}

TEST(mkSetTest, NamedCasesOfQueriesShiftsAndOrderings) {
    mkSet s = Make(64, {3, 40, 41});
    EXPECT_EQ(s.Next(-1), 3);
    EXPECT_EQ(s.Next(3), 40);
    EXPECT_EQ(s.Next(41), -1);
    EXPECT_EQ(s.Next(-5), -1);
    EXPECT_EQ(s.Prev(41), 40);
    EXPECT_EQ(s.Prev(0), -1);
    EXPECT_EQ(s.Prev(-1), 41);

    EXPECT_TRUE(Make(64, {1, 2}).IsEqual(Make(1000, {1, 2})));
    EXPECT_EQ(mkSetCompare(Make(64, {1, 2}), Make(1000, {1, 2})), 0);

    struct MemberCase {
        std::vector<int> a, b;
        int expected;
    };
    for (const MemberCase& c :
         std::vector<MemberCase>{{{1, 5}, {1, 7}, -2}, {{1}, {1, 7}, -1}, {{1, 7}, {1}, 8}})
        EXPECT_EQ(mkSetCompareMembers(Make(64, c.a), Make(64, c.b)), c.expected);

    struct ShiftCase {
        std::vector<int> before;
        int delta, from, to;
        std::vector<int> after;
    };
    // The sets have 32 bits, so moving 31 by 5 to 36 needs 37. In the third case 9 lies past to
    // and stays.
    for (const ShiftCase& c : std::vector<ShiftCase>{
             {{2, 4, 5, 9}, -1, 5, -1, {2, 4, 8}},
             {{2, 5, 9}, 2, 5, -1, {2, 7, 11}},
             {{2, 5, 9}, 2, 5, 6, {2, 7, 9}},
             {{0, 1, 2}, -1, 0, -1, {0, 1}}, // member 0 lands on -1 and is dropped
             {{30, 31}, 5, 0, -1, {35, 36}}, // grows the set past its size
         }) {
        mkSet set = Make(32, c.before);
        set.Shift(c.delta, c.from, c.to);
        EXPECT_EQ(Members(set), c.after) << c.delta << " " << c.from << " " << c.to;
        EXPECT_TRUE(Consistent(set));
    }
    mkSet low = Make(32, {1, 5});
    EXPECT_THROW(low.Shift(-3, 1, -1), mkErr2);
    EXPECT_EQ(Members(low), (std::vector<int>{1, 5}));

    mkSet elements(219);
    elements.Fill();
    elements.RestrictToRange(1, 218, true);
    EXPECT_EQ(elements.Size(), 219u);
    EXPECT_FALSE(elements.IsMember(0));
    EXPECT_EQ(elements.Count(), 218);

    mkSet one = mkSet::FromMember(70);
    EXPECT_EQ(one.Size(), 71u);
    EXPECT_EQ(Members(one), (std::vector<int>{70}));
}

TEST(mkSetTest, RemoveFromWithoutRescanKeepsTheHighestWordExact) {
    mkSet set = Make(300, {3, 100, 290});
    // The members lie in words 0, 3 and 9. Cutting at 50 starts in word 1, which holds none, so
    // the highest non-zero word becomes 0 and Last() must find 3 there.
    set.RemoveFrom(50, false);
    EXPECT_TRUE(Consistent(set));
    EXPECT_EQ(set.Last(), 3);
    EXPECT_EQ(Members(set), (std::vector<int>{3}));
}
