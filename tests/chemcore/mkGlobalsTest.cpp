/*
 * Checks the shared element classes, the default switches and two process-wide helpers. The class
 * tests turn each set into a sorted list and compare it whole, so an extra member fails just as a
 * missing one does; a table of single elements then probes the edges. Defaults are read from a
 * fresh instance, while the classes come from the shared one. The memory hook is installed for the
 * whole process and stays installed after its test.
 */
#include "chemcore/objects/mkGlobals.h"

#include <gtest/gtest.h>

#include <vector>

#include "chemcore/objects/mkCoreObjects.h"

namespace {

// Next(-1) yields the first member and a negative result ends the walk. Members come out in
// ascending order, so the expected vectors must be ascending too.
std::vector<int> Members(const mkSet& set) {
    std::vector<int> members;
    for (int i = set.Next(-1); i >= 0; i = set.Next(i))
        members.push_back(i);
    return members;
}

// Both ends are included; a first above last gives an empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> r;
    for (int i = first; i <= last; ++i)
        r.push_back(i);
    return r;
}

TEST(mkGlobalsClasses, ElementClassesHoldExactlyTheirMembers) {
    const mkGlobals& g = mkGetGlobals();
    EXPECT_EQ(&g, &mkGetGlobals());

    EXPECT_EQ(Members(g.m_halogens), (std::vector<int>{9, 17, 35, 53, 85}));
    EXPECT_EQ(Members(g.m_heteroElements), (std::vector<int>{7, 8, 9, 15, 16, 17, 35, 53}));
    EXPECT_EQ(Members(g.m_queryElements),
              (std::vector<int>{220, 221, 222, 223, 224, 229, 233, 235, 236, 237, 238, 239, 245}));

    // The pieces are appended in ascending order because the comparison is sensitive to order,
    // which is why 224 comes last.
    std::vector<int> metals = {3, 4, 11, 12, 13};
    for (auto r : {Range(19, 32), Range(37, 51), Range(55, 84), Range(87, 103)})
        metals.insert(metals.end(), r.begin(), r.end());
    metals.push_back(224);
    EXPECT_EQ(Members(g.m_metals), metals);

    // Narrower than the metals: 20, 38, 56 and 88 are left out, and the run that starts at 57
    // stops at 81, so 82 is a metal but not in this class.
    std::vector<int> loose = {3, 11, 19};
    for (auto r : {Range(21, 30), std::vector<int>{37}, Range(39, 48), std::vector<int>{55}, Range(57, 81),
                   std::vector<int>{87}, Range(89, 103), std::vector<int>{224}})
        loose.insert(loose.end(), r.begin(), r.end());
    EXPECT_EQ(Members(g.m_alkaliTransitionMetals), loose);

    // Size is the room in the set, not its number of members: the halogens hold five members in a
    // set of size 112.
    EXPECT_EQ(g.m_halogens.Size(), 112u);
    EXPECT_EQ(g.m_heteroElements.Size(), 112u);
    EXPECT_EQ(g.m_metals.Size(), 256u);
    EXPECT_EQ(g.m_queryElements.Size(), 256u);
    EXPECT_EQ(g.m_alkaliTransitionMetals.Size(), 256u);

    struct Case {
        int z;
        bool halogen, metal, loose, hetero, query;
    };
    // The rows sit on the edges: 81 and 82 straddle the end of the narrower metal class, and 85 is
    // a halogen but no hetero element. For the two sets of size 112, the numbers 112, 200, 222 and
    // 224 lie beyond the end and must simply answer false.
    const Case cases[] = {
        {1, false, false, false, false, false},   {224, false, true, true, false, true},
        {222, false, false, false, false, true},  {81, false, true, true, false, false},
        {82, false, true, false, false, false},   {9, true, false, false, true, false},
        {85, true, false, false, false, false},   {112, false, false, false, false, false},
        {200, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.m_halogens.IsMember(c.z), c.halogen) << c.z;
        EXPECT_EQ(g.m_metals.IsMember(c.z), c.metal) << c.z;
        EXPECT_EQ(g.m_alkaliTransitionMetals.IsMember(c.z), c.loose) << c.z;
        EXPECT_EQ(g.m_heteroElements.IsMember(c.z), c.hetero) << c.z;
        EXPECT_EQ(g.m_queryElements.IsMember(c.z), c.query) << c.z;
    }
}

TEST(mkGlobalsClasses, SwitchesStartAtTheirDefaults) {
    const mkGlobals g; // a fresh instance: the process-wide one may have been changed by the host
    EXPECT_EQ(g.m_nonInteractive, 0);
    EXPECT_FALSE(g.m_rankSpecialStereoMarks);
    EXPECT_TRUE(g.m_drawingStereoPass1);
    EXPECT_TRUE(g.m_drawingStereoPass2);
    EXPECT_TRUE(g.m_drawingStereoPass3);
    EXPECT_FALSE(g.m_sp3EnvironmentOption);
    EXPECT_FALSE(g.m_writeQueryFeatures);
    EXPECT_FALSE(g.m_logSuppressedErrors);
    EXPECT_FALSE(g.m_validationSuspended);
    EXPECT_EQ(g.m_drawingStyle.m_elementColors.size(), 14u);
    EXPECT_EQ(g.m_drawingStyle.m_elementColors.count(6), 0u);
    EXPECT_EQ(g.m_drawingStyle.m_elementColors.at(8), 0x0000C8u);
    EXPECT_EQ(g.m_drawingStyle.m_colors[6], 0xFF00FFu);
    EXPECT_EQ(g.m_drawingStyle.m_size2, 36);
    EXPECT_DOUBLE_EQ(g.m_drawingStyle.m_factor, 1.5);
}

TEST(mkGlobalsClasses, EmptySetAndMemoryHook) {
    const mkSet& empty = mkEmptySet();
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_TRUE(empty.IsEmpty());
    // A set without any room must still accept any index, negative ones included, and answer
    // false.
    for (int i : {-1, 0, 1, 255})
        EXPECT_FALSE(empty.IsMember(i));

    mkInstallMemoryPressureHook();
    const mkMemoryPressureTest first = mkGetMemoryPressureTest();
    // Without this check the comparison below would also pass with two null pointers.
    ASSERT_NE(first, nullptr);
    mkInstallMemoryPressureHook(); // a second install does nothing
    EXPECT_EQ(mkGetMemoryPressureTest(), first);
}

} // namespace
