// The GF(2) ring basis: independence, combinations, back-substitution and taking an input out.
#include "chemcore/perception/mkRingBasis.h"

#include <gtest/gtest.h>

#include <vector>

#include "chemcore/perception/mkRandom.h"
#include "mkMoleculeTestSupport.h"

namespace {

// Naphthalene's bonds 0-10: ring A = 0-4 and 10, ring B = 5-9 and 10 (bond 10 is shared).
const mkSet kRingA = SetOf({0, 1, 2, 3, 4, 10}, 11);
const mkSet kRingB = SetOf({5, 6, 7, 8, 9, 10}, 11);

// Adding the two rings cancels the shared bond 10 and leaves bonds 0-9. A vector {0, 5} is no such
// sum: bond 0 needs ring A and bond 5 needs ring B, which brings in the other eight bonds.
TEST(mkRingBasis, IndependentRingsBecomeRowsAndTheirXorIsInTheSpan) {
    mkRingBasis basis(false);
    EXPECT_TRUE(basis.Insert(0, kRingA));
    EXPECT_TRUE(basis.Insert(1, kRingB));
    EXPECT_FALSE(basis.Insert(2, kRingA)); // the same ring again
    EXPECT_EQ(basis.GetRowCount(), 2);
    mkSet combination;
    EXPECT_TRUE(basis.IsInSpan(kRingA.Xor(kRingB), &combination)); // the ten-ring
    EXPECT_EQ(SetMembers(combination), (std::vector<int>{0, 1}));
    EXPECT_FALSE(basis.IsInSpan(SetOf({0, 5}, 11), &combination));
    // Rows keep increasing pivots.
    EXPECT_LT(basis.GetRow(0).pivot, basis.GetRow(1).pivot);
}

TEST(mkRingBasis, RowsStayTheXorOfTheirInputsAndBackSubstitutionClearsPivots) {
    mkRandom random{7, 0, 39};
    std::vector<mkSet> inputs;
    mkRingBasis basis(true);
    for (int label = 0; label < 30; ++label) {
        mkSet v(40);
        // Repeated draws hit the same member, so a vector may hold fewer than six.
        for (int k = 0; k < 6; ++k)
            v.SetMember(random.Draw());
        inputs.push_back(v);
        basis.Insert(label, v);
    }
    // Keeps the loop below from passing on a nearly empty basis.
    ASSERT_GT(basis.GetRowCount(), 10);
    for (int i = 0; i < basis.GetRowCount(); ++i) {
        const mkRingBasis::Row& row = basis.GetRow(i);
        mkSet sum(40);
        // Labels are the insertion numbers and so index the inputs directly.
        for (int l = row.labels.Next(-1); l >= 0; l = row.labels.Next(l))
            sum.XorWith(inputs[static_cast<std::size_t>(l)]);
        EXPECT_TRUE(sum.IsEqual(row.vector)) << i;
        EXPECT_EQ(row.pivot, row.vector.Next(-1)) << i;
        // Holds for a basis constructed with true: a pivot occurs in its own row and in no other.
        for (int j = 0; j < basis.GetRowCount(); ++j) {
            if (j != i) {
                EXPECT_FALSE(row.vector.IsMember(basis.GetRow(j).pivot)) << i << " holds pivot of " << j;
            }
        }
    }
}

TEST(mkRingBasis, ReplacingAnInputDropsTheRowsItEmptied) {
    mkRingBasis basis(false);
    basis.Insert(0, kRingA);
    basis.Insert(1, kRingB);
    // The second argument is the change, XORed into rows that carry the label. Ring A with itself
    // gives nothing, so that row goes and the count is 1.
    EXPECT_EQ(basis.ReplaceInput(0, kRingA), 1);
    ASSERT_EQ(basis.GetRowCount(), 1);
    EXPECT_EQ(SetMembers(basis.GetRow(0).labels), (std::vector<int>{1}));
    EXPECT_TRUE(basis.GetRow(0).vector.IsEqual(kRingB));
    // Replacing ring B by the ten-ring keeps a row built from the new vector.
    EXPECT_EQ(basis.ReplaceInput(1, kRingA), 0);
    // Ring B loses bond 10 and gains bonds 0-4, so the pivot moves from 5 to 0.
    EXPECT_TRUE(basis.GetRow(0).vector.IsEqual(kRingA.Xor(kRingB)));
    EXPECT_EQ(basis.GetRow(0).pivot, 0);
}

} // namespace
