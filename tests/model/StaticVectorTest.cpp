// The inline fixed-capacity vector: growing empties new slots, shrinking keeps values in place, erasing keeps
// order, and the capacity is never passed.
#include <gtest/gtest.h>

#include <vector>

#include "model/standins/VrtStaticVector.h"

namespace {

// Copies only the slots below the size. What lies behind it has to be looked at with At.
template <class T, int N> std::vector<T> Elements(const VrtStaticVector<T, N>& v) {
    std::vector<T> out;
    for (int i = 0; i < v.GetSize(); ++i)
        out.push_back(v.At(i));
    return out;
}

TEST(StaticVector, ResizeEmptiesOnlyTheGrownSlotsAndShrinkingKeepsValues) {
    VrtStaticVector<int, 3> v;
    EXPECT_TRUE(v.IsEmpty());
    for (int x : {7, 8, 9})
        v.PushBack(x);
    v.PopBack();
    v.PopBack();
    ASSERT_EQ(v.GetSize(), 1);
    // Popping leaves the values behind the size untouched.
    EXPECT_EQ(v.At(1), 8);
    EXPECT_EQ(v.At(2), 9);
    // Growing from 1 to 3 empties slots 1 and 2, so the 8 and 9 seen above do not come back, while
    // slot 0 keeps its 7.
    v.Resize(3);
    EXPECT_EQ(Elements(v), (std::vector<int>{7, 0, 0}));

    v.At(1) = 4;
    // Sets the size to 0 and leaves the slots as they were.
    v.Clear();
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.At(0), 7);
    EXPECT_EQ(v.At(1), 4);
}

TEST(StaticVector, EraseAndBackKeepTheOrder) {
    struct Case {
        std::vector<int> start;
        int erase;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{4, 5, 6}, 0, {5, 6}},    {{4, 5, 6}, 1, {4, 6}},     {{4, 5, 6}, 2, {4, 5}},
        {{4, 5, 6}, 3, {4, 5, 6}}, {{4, 5, 6}, -1, {4, 5, 6}}, {{4}, 0, {}},
    };
    // With three elements, 3 and -1 lie outside 0 to 2 and must change nothing.
    for (const Case& c : cases) {
        VrtStaticVector<int, 3> v;
        for (int x : c.start)
            v.PushBack(x);
        v.Erase(c.erase);
        EXPECT_EQ(Elements(v), c.expected) << "erase " << c.erase;
        if (!c.expected.empty()) EXPECT_EQ(v.Back(), c.expected.back());
    }
}

TEST(StaticVector, TheCapacityIsNeverPassed) {
    VrtStaticVector<bool, 3> flags;
    // Pushes four and five find the vector full and are dropped.
    for (int i = 0; i < 5; ++i)
        flags.PushBack(true);
    EXPECT_EQ(flags.GetSize(), 3);
    // Sizes are clamped to the range 0 to 3, so 7 becomes 3 and -2 becomes 0.
    flags.Resize(7);
    EXPECT_EQ(flags.GetSize(), 3);
    flags.Resize(-2);
    EXPECT_EQ(flags.GetSize(), 0);
    flags.PopBack(); // on an empty vector: stays empty
    EXPECT_EQ(flags.GetSize(), 0);

    int a = 1, b = 2;
    VrtStaticVector<int*, 3> source;
    source.PushBack(&a);
    source.Add(&b);
    VrtStaticVector<int*, 3> copy;
    // Filled to capacity first, so that Assign has to shrink it to the two elements of source.
    copy.PushBack(&b);
    copy.PushBack(&b);
    copy.PushBack(&b);
    EXPECT_EQ(&copy.Assign(source), &copy);
    EXPECT_EQ(Elements(copy), (std::vector<int*>{&a, &b}));
    // Empties every slot up to the capacity, including slot 2, which lies behind the size of 2.
    copy.ZeroFrom(0);
    EXPECT_EQ(copy.At(0), nullptr);
    EXPECT_EQ(copy.At(2), nullptr);
}

} // namespace
