/*
 * Checks how element lists are measured, complemented and written as text. The lists are bit sets
 * indexed by atomic number, 219 members wide, so that index 0 is present without being an element.
 * Indices above 218 stand for whole groups, and they decide what is left in a complement and hence
 * what follows NOT in a text.
 */
#include "chemcore/objects/mkElementList.h"

#include <gtest/gtest.h>

#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkSet.h"
#include "mkMoleculeTestSupport.h"

namespace {

// Both ends belong to the range; the numbers in without are cleared afterwards, so they must lie
// inside it to matter.
mkSet Elements(int first, int last, std::initializer_list<int> without = {}) {
    mkSet set(219);
    set.SetRange(first, last);
    for (int z : without)
        set.SetMember(z, false);
    return set;
}

} // namespace

TEST(mkElementLists, LongListThreshold) {
    mkSet list108 = Elements(1, 108);
    mkSet list109 = Elements(1, 109);
    EXPECT_FALSE(mkIsLargeElementList(list108));
    EXPECT_TRUE(mkIsLargeElementList(list109));
}

TEST(mkElementLists, ExcludedElements) {
    mkSet cno(219);
    for (int z : {6, 7, 8})
        cno.SetMember(z);
    const mkSet excluded = mkGetExcludedElements(cno);
    EXPECT_EQ(excluded.Size(), 219u);
    // Elements 1 to 218 less the three listed; index 0 stays out, so the complement is not simply
    // every clear bit.
    EXPECT_EQ(excluded.Count(), 218 - 3);
    EXPECT_FALSE(excluded.IsMember(0));
    EXPECT_FALSE(excluded.IsMember(7));
    EXPECT_TRUE(excluded.IsMember(218));
    EXPECT_EQ(cno.Count(), 3);

    // One group index takes out all its elements at once: 222 the halogens, 224 the metals
    // (fluorine, 9, stays), and 223 leaves nothing.
    mkSet withX(cno);
    withX.SetMember(222);
    EXPECT_FALSE(mkGetExcludedElements(withX).Intersects(mkGetGlobals().m_halogens));
    mkSet withM(cno);
    withM.SetMember(224);
    EXPECT_FALSE(mkGetExcludedElements(withM).Intersects(mkGetGlobals().m_metals));
    EXPECT_TRUE(mkGetExcludedElements(withM).IsMember(9));
    mkSet withQ(cno);
    withQ.SetMember(223);
    EXPECT_TRUE(mkGetExcludedElements(withQ).IsEmpty());
}

TEST(mkElementLists, Texts) {
    mkSet cn(219);
    cn.SetMember(6);
    cn.SetMember(7);
    mkSet empty(219);
    mkSet noLiNa = Elements(1, 218, {3, 11});
    mkSet longWithQ = Elements(1, 218, {3, 11});
    // With 223 in the list the complement is empty, so NOT is followed by no symbols.
    longWithQ.SetMember(223);
    struct Case {
        mkSet* list;
        bool allowNot, brackets;
        const char* text;
    };
    const Case cases[] = {
        {&cn, true, true, "[C,N]"},        {&cn, true, false, "C,N"},
        {&empty, true, true, "[]"},        {&noLiNa, true, true, "NOT [Li,Na]"},
        {&longWithQ, true, false, "NOT "}, {&longWithQ, true, true, "NOT []"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mkElementListText(*c.list, c.allowNot, c.brackets), c.text);
    // Without leave to use NOT, the same 216 elements are written out one by one.
    const std::string all = mkElementListText(noLiNa, false, false);
    EXPECT_EQ(all.rfind("H,He,Be,", 0), 0u) << all;
    EXPECT_EQ(all.find("NOT"), std::string::npos);
}
