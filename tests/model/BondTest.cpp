/*
 * Checks how a bond's two pieces of state, its type code and its stored order, work together.
 * GetOrder answers with the stored order unless that is -1, in which case the code decides;
 * SetOrder and SetOrderAndType write both. The tests with tables build a fresh bond per row, so no
 * row sees what another left behind. Later tests join atoms through Molecule, because the end
 * predicates, delocalisation counts and sort comparisons depend on the atoms at the ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/objects/Bond.h"
#include "tests/model/ModelCoreTestUtil.h"

using modeltest::Molecule;

// The two atoms have no symbol set, and such a bond still counts as real. Index -1 and a null
// parent are the state of a bond built directly from two atoms.
TEST(Bond, NewBondIsSingleOfOrderOne) {
    Atom a, b;
    Bond bond(&a, &b);
    EXPECT_EQ(bond.GetStoredOrder(), 1);
    EXPECT_EQ(bond.GetBondType(), kBondSingle);
    EXPECT_EQ(bond.GetOrder(), 1);
    EXPECT_EQ(bond.GetIndex(), -1);
    EXPECT_EQ(bond.GetParent(), nullptr);
    EXPECT_TRUE(bond.IsRealBond());
    EXPECT_FALSE(bond.CanHaveChildren());
    EXPECT_EQ(bond.GetDisplayProperties().GetOwner(), &bond);
}

TEST(Bond, SetOrderKeepsDelocalisationAndRecomputesTheCode) {
    struct Case {
        const char* name;
        const char* end2;
        int code;
        int stored;
        int newOrder;
        int expectedCode;
        int expectedOrder;
    };
    // Reading a row: code 0 with stored order 1, given order 2, ends at code 13 and order 2. Code
    // 15 survives a new order, which only the stored value takes up. Order 0 gives 17 between
    // carbons but 16 when an end is a lone pair. Order -1 leaves code 0 in place, and GetOrder
    // then derives 1 from it.
    const std::vector<Case> cases = {
        {"single to double", "C", 0, 1, 2, 13, 2},          {"single to triple", "C", 0, 1, 3, 14, 3},
        {"double to single", "C", 13, 2, 1, 0, 1},          {"aromatic keeps code", "C", 15, 1, 2, 15, 2},
        {"order 0 between carbons", "C", 0, 1, 0, 17, 0},   {"order 0 to a lone pair", "Lp", 0, 1, 0, 16, 0},
        {"order -1 follows the code", "C", 0, 1, -1, 0, 1},
    };
    for (const Case& c : cases) {
        Atom a, b;
        a.SetSymbol("C");
        b.SetSymbol(c.end2);
        Bond bond(&a, &b);
        // Code and stored order are set separately to give the row's exact starting state;
        // SetOrder is the step under test.
        bond.SetBondType(c.code);
        bond.SetStoredOrder(c.stored);
        bond.SetOrder(c.newOrder);
        EXPECT_EQ(bond.GetBondType(), c.expectedCode) << c.name;
        EXPECT_EQ(bond.GetOrder(), c.expectedOrder) << c.name;
    }
}

TEST(Bond, OrderFollowsTheCodeWhenStoredOrderIsMinusOne) {
    struct Case {
        int code;
        int order;
    };
    // An order of -1 does not by itself mean delocalised: codes 15, 16 and 4 have no order of
    // their own, but only 15 and 4 are delocalised.
    for (const Case& c : std::vector<Case>{{0, 1}, {13, 2}, {14, 3}, {15, -1}, {16, -1}, {4, -1}}) {
        Atom a, b;
        Bond bond(&a, &b);
        bond.SetBondType(c.code);
        bond.SetStoredOrder(-1);
        EXPECT_EQ(bond.GetOrder(), c.order) << c.code;
        EXPECT_EQ(bond.IsDelocalized(), c.code == 15 || c.code == 4) << c.code;
    }
}

TEST(Bond, SetOrderAndTypeFromOrderKinds) {
    struct Case {
        const char* end2;
        int kind;
        bool noOrder;
        bool delocalized;
        int code;
        int stored;
    };
    // The no-order flag overrides the kind, and so does a lone pair end: both give code 16 with
    // stored order 0. This differs from SetOrder(0), which gives 17 between two carbons. Kinds 4
    // and 5 both give code 15, with stored order 2 and -1 here. Kind 3 stays a plain triple, code
    // 14, even with the delocalized flag set.
    const std::vector<Case> cases = {
        {"C", 4, false, true, 15, 2},   {"C", 5, false, false, 15, -1}, {"C", 1, false, false, 0, 1},
        {"C", 2, false, false, 13, 2},  {"C", 3, false, true, 14, 3},   {"C", 1, true, false, 16, 0},
        {"Lp", 2, false, false, 16, 0},
    };
    for (const Case& c : cases) {
        Atom a, b;
        a.SetSymbol("C");
        b.SetSymbol(c.end2);
        Bond bond(&a, &b);
        bond.SetOrderAndType(c.kind, c.noOrder, c.delocalized);
        EXPECT_EQ(bond.GetBondType(), c.code) << c.kind << c.end2;
        EXPECT_EQ(bond.GetStoredOrder(), c.stored) << c.kind << c.end2;
    }
}

TEST(Bond, EndPredicates) {
    struct Case {
        const char* end1;
        const char* end2;
        bool real, lonePair, dummy, shown, realOrLonePair, realOrNonRealEnd;
    };
    const std::vector<Case> cases = {
        {"C", "C", true, false, false, true, true, true},
        {"C", "Lp", false, true, false, true, true, true},
        {"Du", "C", false, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        Molecule m;
        // C++ leaves open which Add runs first, so the atoms' numbering may differ between
        // compilers; the ends still reach Join in the row's order, and the checks below do not use
        // the numbering.
        Bond* bond = m.Join(m.Add(c.end1), m.Add(c.end2));
        EXPECT_EQ(bond->IsRealBond(), c.real) << c.end1 << c.end2;
        EXPECT_EQ(bond->HasLonePairAtom(), c.lonePair);
        EXPECT_EQ(bond->HasDummyAtom(), c.dummy);
        EXPECT_EQ(bond->HasNonRealAtom(), c.lonePair || c.dummy);
        EXPECT_EQ(bond->IsShownBond(), c.shown);
        EXPECT_EQ(bond->IsRealOrLonePairBond(), c.realOrLonePair);
        EXPECT_EQ(bond->IsRealOrNonRealEnd(), c.realOrNonRealEnd);
        EXPECT_EQ(IsNonNullRealBond(bond), c.real);
    }
    // The free function accepts null, so callers can use it where a member call on the pointer
    // would be invalid.
    EXPECT_FALSE(IsNonNullRealBond(nullptr));

    // Order kinds.
    Molecule m;
    Bond* odd = m.Join(m.Add("C"), m.Add("C"));
    EXPECT_TRUE(odd->MatchesOrderKind(1));
    EXPECT_FALSE(odd->MatchesOrderKind(0));
    EXPECT_FALSE(odd->MatchesOrderKind(4));
    odd->SetOrder(2);
    EXPECT_TRUE(odd->MatchesOrderKind(2));
    EXPECT_TRUE(odd->IsMultipleBond());
}

TEST(Bond, OtherAtomAndZMatrixBond) {
    Molecule m;
    Atom* a = m.Add("C");
    Atom* b = m.Add("O");
    Atom* stranger = m.Add("N");
    Bond* bond = m.Join(a, b);
    EXPECT_EQ(bond->GetOtherAtom(a), b);
    EXPECT_EQ(bond->GetOtherAtom(b), a);
    EXPECT_EQ(bond->GetOtherAtom(stranger), a); // neither end: atom 1
    EXPECT_EQ(static_cast<VrtBond*>(bond)->GetOtherAtom(b), static_cast<VrtAtom*>(a));

    EXPECT_TRUE(bond->IsNonZMatrixBond());
    // One end naming the other as its distance atom is enough to make this a z-matrix bond; a's
    // own reference stays unset.
    b->SetDistanceAtom(a);
    EXPECT_FALSE(bond->IsNonZMatrixBond());
}

TEST(Bond, AssignmentCopiesStateButNotIndexOrMarker) {
    Molecule m;
    Atom* a = m.Add("C");
    Atom* b = m.Add("C");
    Bond source(a, b);
    source.SetOrder(2);
    source.SetIndex(5);
    source.ringFlag = 1;
    source.counters[1] = 7;
    source.MarkChanged();
    source.GetDisplayProperties().visibility = 0;

    Atom c, d;
    Bond target(&c, &d);
    // An index different from the source's 5 shows that assignment leaves the target's own in
    // place.
    target.SetIndex(1);
    target = source;
    EXPECT_EQ(target.GetIndex(), 1);
    EXPECT_FALSE(target.HasCopyMarker());
    EXPECT_EQ(target.GetAtom1(), a);
    EXPECT_EQ(target.GetBondType(), kBondDouble);
    EXPECT_EQ(target.ringFlag, 1);
    EXPECT_EQ(target.counters[1], 7);
    EXPECT_EQ(target.GetDisplayProperties().visibility, 0);
    // The display properties point back to the bond that holds them. Copying that pointer along
    // with the visibility would leave the target's properties naming source as owner.
    EXPECT_EQ(target.GetDisplayProperties().GetOwner(), &target);

    // Unlike assignment, the clone takes the given ends and its display properties have no owner
    // yet. The caller owns the returned bond and must delete it.
    Bond* clone = source.CloneWithAtoms(&c, &d);
    EXPECT_EQ(clone->GetAtom1(), &c);
    EXPECT_EQ(clone->GetAtom2(), &d);
    EXPECT_EQ(clone->GetOrder(), 2);
    EXPECT_EQ(clone->GetDisplayProperties().GetOwner(), nullptr);
    delete clone;
}

TEST(Bond, DelocalisationCounts) {
    struct Case {
        std::vector<int> storedOrders; // of the code-15 bonds
        int count;
        bool irregular;
    };
    // Two equal stored orders are regular and 2 with 1 is not; a single delocalised bond with
    // stored order -1 is irregular too.
    const std::vector<Case> cases = {
        {{}, 0, false}, {{1, 1}, 2, false}, {{2, 1}, 2, true}, {{2, 2}, 2, false}, {{-1}, 1, true},
    };
    for (const Case& c : cases) {
        Molecule m;
        Atom* centre = m.Add("C");
        // This bond is never marked delocalised, so it must stay out of the count: the empty row
        // expects 0, not 1.
        m.Join(centre, m.Add("H"));
        for (int order : c.storedOrders) {
            Bond* bond = m.Join(centre, m.Add("C"));
            bond->SetDelocalized(true);
            bond->SetStoredOrder(order);
        }
        EXPECT_EQ(CountDelocalizedBonds(centre), c.count);
        EXPECT_EQ(HasIrregularDelocalization(centre), c.irregular) << c.storedOrders.size();
    }
}

TEST(Bond, SortOrders) {
    Molecule m;
    Atom* a1 = m.Add("C"); // serial 1
    Atom* a2 = m.Add("C"); // serial 2
    Atom* a3 = m.Add("C"); // serial 3
    // The ends are given higher serial first, so the comparison has to order them itself: the keys
    // are (1, 2) here, (1, 3) for b13 and (2, 3) for b23.
    Bond* b12 = m.Join(a2, a1);
    Bond* b13 = m.Join(a1, a3);
    Bond* b23 = m.Join(a3, a2);

    // Same lower atom: by the higher atom's serial number.
    EXPECT_TRUE(BondLessByAtomSerials(b12, b13));
    EXPECT_FALSE(BondLessByAtomSerials(b13, b12));
    // Different lower atoms: by the lower atoms' serial numbers.
    EXPECT_TRUE(BondLessByAtomSerials(b13, b23));
    EXPECT_FALSE(BondLessByAtomSerials(b23, b12));
    // Equal keys: false both ways.
    EXPECT_FALSE(BondLessByAtomSerials(b12, b12));

    EXPECT_LT(CompareBondsForSort(b12, b13), 0);
    EXPECT_GT(CompareBondsForSort(b23, b13), 0);
    EXPECT_EQ(CompareBondsForSort(b23, b23), 0);
    // Under a reversed ranking the order turns round.
    auto reversed = [](const Atom* atom) -> long long { return -atom->GetIndex(); };
    // With negated indices a3 ranks lowest, then a2, then a1. The lower end of b13 is now a3 and
    // that of b12 is a2, so b13 comes first.
    EXPECT_GT(CompareBondsForSort(b12, b13, reversed), 0);
}

// A dative bond is a bond without order that keeps its direction mark through copies; giving it an order
// makes it an ordinary bond.
TEST(Bond, ADativeBondIsUnmarkedByAnOrder) {
    Atom n, zn;
    n.SetSymbol("N");
    zn.SetSymbol("Zn");
    for (int order : {1, 2, 3}) {
        Bond bond(&n, &zn);
        bond.SetOrder(0);
        bond.SetDative(true);
        EXPECT_EQ(bond.GetBondType(), kBondZeroOrder);
        Bond copy(&n, &zn);
        // The copy is taken while the mark is still set, so each setter gets a dative bond to
        // unmark: SetOrder works on bond, SetOrderAndType on copy.
        copy = bond;
        EXPECT_TRUE(copy.IsDative());
        // Order 0 must not clear the mark, since a dative bond has no order anyway.
        bond.SetOrder(0);
        EXPECT_TRUE(bond.IsDative());
        bond.SetOrder(order);
        EXPECT_FALSE(bond.IsDative()) << order;
        copy.SetOrderAndType(order, false, false);
        EXPECT_FALSE(copy.IsDative()) << order;
    }
}
