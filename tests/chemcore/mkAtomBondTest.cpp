/*
 * Exercises plain and query atoms and bonds as standalone values, with no molecule around them:
 * default members, kind tests, sized query lists, copying, and the atom swap that goes with wedge
 * codes. Query objects are filled with distinctive values, cloned through a base-class pointer and
 * compared member by member, so a member dropped from a copy shows up as a mismatch. Each test
 * builds its own objects, and within a test the order matters where a later check reads what an
 * earlier call set.
 */
#include <gtest/gtest.h>

#include <memory>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"

TEST(mkAtomKinds, DefaultsOfEveryKind) {
    const mkAtom atom;
    EXPECT_EQ(atom.m_type, 0);
    EXPECT_EQ(atom.m_labelHCount, -1);
    EXPECT_EQ(atom.AtomFlags, 16u);
    EXPECT_EQ(atom.GetMstSter(), kmkSterUnperceived);
    EXPECT_EQ(atom.GetObjectType(), kmkTypeAtom);
    EXPECT_FALSE(atom.IsQuery());

    const mkQueryAtom query(kmkElemList);
    EXPECT_EQ(query.m_type, kmkElemList);
    EXPECT_EQ(query.GetObjectType(), kmkTypeQueryAtom);
    EXPECT_TRUE(query.IsQuery());
    EXPECT_FALSE(query.m_qHCountRange.IsDefined());
    // The element list has its full 219 slots from construction, while the charge list stays at
    // size 0 until one is set.
    EXPECT_EQ(query.m_qTypes.Size(), 219u);
    EXPECT_EQ(query.m_qCharges.Size(), 0u);

    const mkBond bond;
    // Atom indices start at 0, so -1 marks an end that is not attached yet.
    EXPECT_EQ(bond.m_iatm1, -1);
    EXPECT_EQ(bond.m_iatm2, -1);
    EXPECT_EQ(bond.BondFlags, 16u);
    EXPECT_EQ(bond.GetMstSter(), kmkSterUnperceived);
    EXPECT_EQ(bond.GetNonGSter(), 0);
    EXPECT_EQ(bond.GetObjectType(), kmkTypeBond);

    const mkQueryBond qbond(0, 1, kmkOrderList);
    EXPECT_TRUE(qbond.IsQuery());
    EXPECT_EQ(qbond.GetObjectType(), kmkTypeQueryBond);
    EXPECT_EQ(qbond.m_qOrders.Size(), 0u);
    EXPECT_EQ(qbond.m_order, kmkOrderList);
}

TEST(mkAtomKinds, PlainHydrogenAndLinkNode) {
    struct Case {
        int type, mass, charge;
        const char* label;
        bool plain;
    };
    // Each later row changes one property of the first: mass, label, charge or element. Even the
    // label "H" ends plainness.
    const Case cases[] = {
        {1, 0, 0, "", true},  {1, 2, 0, "", false}, {1, 0, 0, "H", false},
        {1, 0, 1, "", false}, {6, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        mkAtom atom(c.type);
        atom.m_mass = c.mass;
        atom.m_charge = c.charge;
        atom.m_label = c.label;
        EXPECT_EQ(atom.IsPlainHydrogen(), c.plain) << c.type << " " << c.mass << " " << c.label;
    }
    mkAtom radical(1);
    radical.m_radical = 2;
    EXPECT_FALSE(radical.IsPlainHydrogen());

    mkQueryAtom query(6);
    query.m_qHCountRange = {1, 2};
    query.m_qNumRingBonds = {2, 2};
    EXPECT_EQ(query.AsLinkNode(), nullptr);
    // The hydrogen and ring bond ranges above do not make a link node; a defined repeat count
    // does. The result is the atom itself, not a copy.
    query.m_repeatCount = {1, 3};
    EXPECT_EQ(query.AsLinkNode(), &query);
    EXPECT_EQ(mkAtom(6).AsLinkNode(), nullptr);
}

TEST(mkAtomKinds, QueryListsAreSizedAndCopied) {
    mkQueryAtom query(kmkElemList);
    mkSet list(300);
    list.SetMember(6);
    list.SetMember(218);
    // 250 lies beyond the 219 slots of the stored list, so two of the three members survive.
    list.SetMember(250);
    query.SetElementList(list);
    EXPECT_EQ(query.m_qTypes.Size(), 219u);
    EXPECT_TRUE(query.m_qTypes.IsMember(218));
    EXPECT_FALSE(query.m_qTypes.IsMember(250));
    EXPECT_EQ(query.m_qTypes.Count(), 2);

    mkSet charges(64);
    // The highest member decides the stored size: with 5 as the only charge, the 64 slots shrink
    // to 6.
    charges.SetMember(5);
    query.SetChargeList(charges);
    query.m_charge = -2;
    query.m_label = "L1";
    query.m_label2 = "second";
    query.m_qUnsaturation = 4;
    query.m_subCountKind = kmkSubCountUpTo;
    query.m_qSubCountRange = {0, 3};

    std::unique_ptr<mkAtom> clone(query.Clone());
    // A fatal check, because the static_cast below is undefined on an atom that is not a query
    // atom.
    ASSERT_TRUE(clone->IsQuery());
    const auto& copy = static_cast<const mkQueryAtom&>(*clone);
    EXPECT_EQ(copy.m_qCharges.Size(), 6u);
    EXPECT_TRUE(copy.m_qCharges.IsMember(5));
    EXPECT_TRUE(copy.m_qTypes.IsEqual(query.m_qTypes));
    EXPECT_EQ(copy.m_charge, -2);
    EXPECT_EQ(copy.m_label, "L1");
    EXPECT_EQ(copy.m_label2, "second");
    EXPECT_EQ(copy.m_qUnsaturation, 4);
    EXPECT_EQ(copy.m_subCountKind, kmkSubCountUpTo);
    EXPECT_EQ(copy.m_qSubCountRange, (mkRange{0, 3}));

    // An empty charge set is stored with size 0; a plain atom's copy leaves derived members alone.
    query.SetChargeList(mkSet(64));
    EXPECT_EQ(query.m_qCharges.Size(), 0u);
    mkAtom plain(7, 1.0, 2.0, 3.0);
    // The qualified name picks the base-class copy, so the type turns from kmkElemList into 7
    // while the unsaturation stays 4.
    query.mkAtom::CopyFrom(plain);
    EXPECT_EQ(query.m_type, 7);
    EXPECT_EQ(query.GetXYZ().z, 3.0);
    EXPECT_EQ(query.m_qUnsaturation, 4);
}

TEST(mkBondKinds, SetGStereoSwapsOnlyWedgesFromTheSecondAtom) {
    struct Case {
        int code, origin;
        bool swapped;
    };
    // The bond runs from 3 to 8, so origin 8 is its second atom. Up, down and hollow wedges from
    // there swap the ends to 8 and 3; origin 3 or -1 leaves them.
    const Case cases[] = {
        {kmkGStereoUp, 8, true},           {kmkGStereoDown, 8, true}, {kmkGStereoWedgeHollow, 8, true},
        {kmkGStereoEither, 8, false},      {kmkGStereoUp, -1, false}, {kmkGStereoUp, 3, false},
        {kmkGStereoRectangHash, 8, false},
    };
    for (const Case& c : cases) {
        mkBond bond(3, 8, kmkOrderSingle);
        EXPECT_EQ(bond.SetGStereo(c.code, c.origin), c.code);
        EXPECT_EQ(bond.m_gstereo, c.code);
        EXPECT_EQ(bond.m_iatm1, c.swapped ? 8 : 3) << c.code << " from " << c.origin;
        EXPECT_EQ(bond.m_iatm2, c.swapped ? 3 : 8);
    }
}

TEST(mkBondKinds, CopiesKeepEveryMember) {
    mkQueryBond bond(2, 4, kmkOrderDouble);
    bond.m_qOrders.SetMember(1);
    bond.m_qOrders.SetMember(6);
    bond.m_qBondTopology = kmkTopologyRing;
    bond.rxnCtrStatus = mkBond::kRxnMadeBroken;
    bond.SetNonGSter(2);
    std::unique_ptr<mkBond> clone(bond.Clone());
    ASSERT_TRUE(clone->IsQuery());
    const auto& copy = static_cast<const mkQueryBond&>(*clone);
    EXPECT_TRUE(copy.m_qOrders.IsEqual(bond.m_qOrders));
    EXPECT_EQ(copy.m_qOrders.Size(), bond.m_qOrders.Size());
    EXPECT_EQ(copy.m_qBondTopology, kmkTopologyRing);
    EXPECT_EQ(copy.m_order, kmkOrderDouble);
    EXPECT_EQ(copy.rxnCtrStatus, mkBond::kRxnMadeBroken);
    EXPECT_EQ(copy.GetNonGSter(), 2);
    EXPECT_EQ(copy.GetMstSter(), kmkSterUnperceived);
    // The temporary bond is gone after this statement, so the clone must stand on its own.
    std::unique_ptr<mkBond> plain(mkBond(1, 2, 3).Clone());
    EXPECT_FALSE(plain->IsQuery());
    EXPECT_EQ(plain->m_order, 3);
}
