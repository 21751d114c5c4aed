/*
 * Expanding a nickname replaces a superatom by the atoms of its group and joins them to the outer
 * atoms through the group's links, and these tests check the outcome. The helpers build a group
 * whose connection points stand for the outside, put it into a row of carbons, and leave the outer
 * bonds to each test. A request then names the slot to expand and may carry tables and sets that
 * receive the new numbering. Links name outer atoms by their numbers before the expansion, so the
 * bonds a test adds have to agree with them, except where a mismatch is the point.
 */
#include "chemcore/objects/mkNicknameExpansion.h"

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/stereo/mkStereo.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Returns the index of the new atom, which the callers use to wire bonds and links.
int AddAtom(mkMolecule& mol, std::int32_t element, double x = 0, double y = 0) {
    return mol.AppendAtom(mkNewAtom(element, x, y, 0.0));
}
int AddBond(mkMolecule& mol, int a, int b, int order = kmkOrderSingle) {
    return mol.AppendBond(mkNewBond(a, b, order));
}

std::vector<int> List(const mkSet& set) {
    std::vector<int> out;
    for (int m = set.Next(-1); m >= 0; m = set.Next(m))
        out.push_back(m);
    return out;
}

// A group of the given elements bonded in a chain, with connection points bonded to the listed anchors;
// link i: (external atom, its connection point, the anchor).
mkSuperatom* NewGroup(std::initializer_list<std::int32_t> chain,
                      std::initializer_list<std::pair<int, int>> links) {
    mkMolecule inner;
    int previous = -1;
    int x = 0;
    for (std::int32_t element : chain) {
        // Chain atoms get the indices 0 to n-1, and the connection points follow in the order of
        // the links. For the chain {7, 8} with one link, N is 0, O is 1 and the point is 2.
        const int a = AddAtom(inner, element, x, 0);
        x += 1;
        // The first atom has no predecessor, which the -1 marks, so n atoms get n-1 bonds.
        if (previous >= 0) AddBond(inner, previous, a);
        previous = a;
    }
    // The connection points are added through GetMolecule() afterwards, so they land in the
    // superatom's own molecule and not in the local inner.
    auto* sa = new mkSuperatom(inner, -1, true);
    for (const auto& [external, anchor] : links) {
        const int point = AddAtom(sa->GetMolecule(), kmkElemConnectionPoint, x++, 1);
        AddBond(sa->GetMolecule(), point, anchor);
        sa->AddLink({external, point, anchor});
    }
    return sa;
}

// Carbon atoms 0..count-1 at x = 1.5 i, with the superatom put into slot `at`.
void Fill(mkMolecule& mol, int count, int at, mkSuperatom* sa) {
    // Expects an empty molecule, because the loop counter doubles as the atom index that links and
    // bonds refer to.
    for (int i = 0; i < count; ++i) {
        if (i == at) {
            sa->XYZ() = Point3D(1.5 * i, 0, 0);
            // The superatom records its own slot in the outer molecule, which therefore has to
            // equal the index it is appended at.
            sa->m_aExternalAnchorAtom = at;
            mol.AppendAtom(sa);
        } else {
            AddAtom(mol, 6, 1.5 * i, 0);
        }
    }
}

// Accepts the bond in either direction and skips empty bond slots.
bool Bonded(const mkMolecule& mol, int a, int b) {
    for (int i = 0; i < mol.GetNB(); ++i) {
        const mkBond* bond = mol.GetBond(i);
        if (bond &&
            ((bond->m_iatm1 == a && bond->m_iatm2 == b) || (bond->m_iatm1 == b && bond->m_iatm2 == a)))
            return true;
    }
    return false;
}

// Atom 1 is a plain nitrogen without a group, so expansion just changes its type to 6 and leaves
// atoms and bonds in place.
TEST(mkNicknameExpansion, PlainAtomOnlyBecomesCarbon) {
    mkMolecule mol;
    AddAtom(mol, 8);
    AddAtom(mol, 7);
    AddBond(mol, 0, 1);
    mkExpandNicknameRequest request;
    request.superatom = 1;
    mol.ExpandNickname(request);
    EXPECT_EQ(mol.GetNA(), 2);
    EXPECT_EQ(mol.GetNB(), 1);
    EXPECT_EQ(mol.GetAtom(1)->m_type, 6);
    EXPECT_EQ(mol.GetAtom(0)->m_type, 8);
}

TEST(mkNicknameExpansion, HydroxyGroupTakesTheSuperatomsPlaceAndBond) {
    mkMolecule mol;
    // The link names outer atom 3, matching the bond 3-5 added below. The group holds the oxygen
    // as atom 0 and the connection point as atom 1.
    Fill(mol, 6, 5, NewGroup({8}, {{3, 0}}));
    AddBond(mol, 0, 1);
    const int link = AddBond(mol, 3, 5);
    AddBond(mol, 1, 2);
    mkNumberTable atoms, bonds, inner;
    mkSet atomSet, bondSet;
    mkExpandNicknameRequest request;
    request.superatom = 5;
    request.atomTable = &atoms;
    request.bondTable = &bonds;
    request.innerTable = &inner;
    request.atomSet = &atomSet;
    request.bondSet = &bondSet;
    mol.ExpandNickname(request);

    ASSERT_EQ(mol.GetNA(), 6);
    EXPECT_EQ(mol.GetAtom(5)->m_type, 8);
    EXPECT_FALSE(mol.GetAtom(5)->IsSuperatom());
    // The superatom itself has no successor, hence -1 at index 5, although the oxygen now sits in
    // that slot. The inner table tells where the group went: oxygen to 5, connection point to
    // nowhere.
    EXPECT_EQ(atoms, (mkNumberTable{0, 1, 2, 3, 4, -1}));
    EXPECT_EQ(inner, (mkNumberTable{5, -1}));
    EXPECT_EQ(List(atomSet), (std::vector<int>{5}));
    ASSERT_EQ(mol.GetNB(), 3);
    const mkBond* joined = mol.GetBond(link);
    EXPECT_TRUE((joined->m_iatm1 == 3 && joined->m_iatm2 == 5) ||
                (joined->m_iatm1 == 5 && joined->m_iatm2 == 3));
    // The bonds keep their numbers, so the index taken when the link bond was added is still good
    // after the expansion.
    EXPECT_EQ(bonds, (mkNumberTable{0, 1, 2}));
    EXPECT_TRUE(bondSet.IsEmpty()); // the link bond is not a bond of the group
}

// Five outer atoms lose the superatom and gain N and O, which makes six. The group takes numbers 2
// and 3, and the old atoms 3 and 4 move up to 4 and 5.
TEST(mkNicknameExpansion, GroupIsNumberedWhereTheSuperatomWas) {
    mkMolecule mol;
    Fill(mol, 5, 2, NewGroup({7, 8}, {{1, 0}}));
    AddBond(mol, 0, 1);
    AddBond(mol, 1, 2);
    AddBond(mol, 3, 4);
    mkNumberTable atoms, inner;
    mkSet atomSet, bondSet;
    mkExpandNicknameRequest request;
    request.superatom = 2;
    request.atomTable = &atoms;
    request.innerTable = &inner;
    request.atomSet = &atomSet;
    request.bondSet = &bondSet;
    mol.ExpandNickname(request);

    ASSERT_EQ(mol.GetNA(), 6);
    EXPECT_EQ(atoms, (mkNumberTable{0, 1, -1, 4, 5}));
    EXPECT_EQ(inner, (mkNumberTable{2, 3, -1}));
    EXPECT_EQ(mol.GetAtom(2)->m_type, 7);
    EXPECT_EQ(mol.GetAtom(3)->m_type, 8);
    EXPECT_EQ(List(atomSet), (std::vector<int>{2, 3}));
    EXPECT_TRUE(Bonded(mol, 1, 2));
    EXPECT_TRUE(Bonded(mol, 2, 3));
    EXPECT_TRUE(Bonded(mol, 4, 5));
    // Three outer bonds plus the N-O bond of the group. Unlike in the one-atom case above, the
    // link bond is counted in bondSet here.
    EXPECT_EQ(mol.GetNB(), 4);
    // The group's own bond and the link bond have an end in the group.
    EXPECT_EQ(bondSet.Count(), 2);
    // The connection points only serve the joining and must not survive in the outer molecule.
    for (int i = 0; i < mol.GetNA(); ++i)
        EXPECT_NE(mol.GetAtom(i)->m_type, kmkElemConnectionPoint);
}

TEST(mkNicknameExpansion, ConnectionPointsOnlyBecomeABondBetweenTheOuterAtoms) {
    mkMolecule mol;
    auto* sa = new mkSuperatom();
    // The links get anchor -1, because the group has no real atom to attach to.
    for (int external : {1, 4}) {
        const int point = AddAtom(sa->GetMolecule(), kmkElemConnectionPoint);
        sa->AddLink({external, point, -1});
    }
    Fill(mol, 5, 2, sa);
    // The two bonds differ in order so that the check below shows which one the joining bond
    // takes: the double one.
    AddBond(mol, 1, 2, kmkOrderDouble);
    AddBond(mol, 2, 4, kmkOrderSingle);
    AddBond(mol, 0, 1);
    mkNumberTable atoms, inner;
    mkSet bondSet;
    mkExpandNicknameRequest request;
    request.superatom = 2;
    request.atomTable = &atoms;
    request.innerTable = &inner;
    request.bondSet = &bondSet;
    mol.ExpandNickname(request);

    ASSERT_EQ(mol.GetNA(), 4);
    // Nothing fills the freed slot 2, so the old atoms 3 and 4 move down to 2 and 3.
    EXPECT_EQ(atoms, (mkNumberTable{0, 1, -1, 2, 3}));
    // The table is a single -1 here, not one entry for each of the two connection points.
    EXPECT_EQ(inner, (mkNumberTable{-1}));
    ASSERT_EQ(mol.GetNB(), 2);
    ASSERT_EQ(bondSet.Count(), 1);
    const mkBond* bond = mol.GetBond(bondSet.Next(-1));
    // The ends are checked in a fixed order: outer atom 1 first, then the old atom 4, now numbered
    // 3.
    EXPECT_EQ(bond->m_iatm1, 1);
    EXPECT_EQ(bond->m_iatm2, 3);
    EXPECT_EQ(bond->m_order, kmkOrderDouble);
}

TEST(mkNicknameExpansion, NestedGroupsAreExpandedFirst) {
    // Outer: C0 - Su1; Su1's group: N0 - Su1' (whose group is a chlorine) plus its connection point.
    auto* nested = NewGroup({17}, {{0, 0}});
    // Slot 1 is counted within the enclosing group, where the nitrogen is atom 0 and the nested
    // superatom comes next. The nested link's external atom 0 is that nitrogen, not the outer
    // carbon.
    nested->m_aExternalAnchorAtom = 1;
    mkMolecule group;
    AddAtom(group, 7);
    group.AppendAtom(nested);
    AddBond(group, 0, 1);
    auto* sa = new mkSuperatom(group, -1, true);
    const int point = AddAtom(sa->GetMolecule(), kmkElemConnectionPoint, 5, 5);
    AddBond(sa->GetMolecule(), point, 0);
    sa->AddLink({0, point, 0});
    mkMolecule mol;
    Fill(mol, 2, 1, sa);
    AddBond(mol, 0, 1);
    mkExpandNicknameRequest request;
    request.superatom = 1;
    request.expandNested = true;
    mol.ExpandNickname(request);

    // Both superatoms and both connection points are gone: the carbon keeps 0, the nitrogen takes
    // the outer superatom's slot 1 and the chlorine follows as 2.
    ASSERT_EQ(mol.GetNA(), 3);
    EXPECT_EQ(mol.GetAtom(0)->m_type, 6);
    EXPECT_EQ(mol.GetAtom(1)->m_type, 7);
    EXPECT_EQ(mol.GetAtom(2)->m_type, 17);
    EXPECT_TRUE(Bonded(mol, 0, 1));
    EXPECT_TRUE(Bonded(mol, 1, 2));
    EXPECT_EQ(mol.GetNB(), 2);
}

TEST(mkNicknameExpansion, StereoConcernReordersAndStillMapsEveryInnerAtom) {
    // The group's anchor C0 is a stereo centre drawn with a wedge to F1, beside Cl2, the second anchor C3
    // and the connection point 4; C3 carries the connection point 5. The outer atom 0 (before the
    // superatom) takes point 4, the outer atom 3 (after it) point 5.
    mkMolecule inner;
    AddAtom(inner, 6, 0, 0);
    AddAtom(inner, 9, 0, 1);
    AddAtom(inner, 17, -1, 0);
    AddAtom(inner, 6, 1, 0);
    inner.GetBond(AddBond(inner, 0, 1))->m_gstereo = kmkGStereoUp;
    AddBond(inner, 0, 2);
    AddBond(inner, 0, 3);
    auto* sa = new mkSuperatom(inner, -1, true);
    mkMolecule& group = sa->GetMolecule();
    // The points must be added in this order, because the links below name them by the indices 4
    // and 5.
    AddBond(group, AddAtom(group, kmkElemConnectionPoint, 0, -1), 0);
    AddBond(group, AddAtom(group, kmkElemConnectionPoint, 2, 0), 3);
    sa->AddLink({0, 4, 0});
    sa->AddLink({3, 5, 3});
    // Guards the premise of the test: without a perceived centre at the anchor, the expansion
    // would have no stereo to take into account.
    ASSERT_TRUE(group.GetStereo()->m_atoms.m_bsDefined.IsMember(0)) << "the anchor is a stereo centre";
    mkMolecule mol;
    Fill(mol, 4, 2, sa);
    // The bond to atom 3 comes before the one to atom 0, the reverse of the order of the links.
    AddBond(mol, 3, 2);
    AddBond(mol, 0, 2);
    AddBond(mol, 0, 1);
    mkNumberTable innerTable;
    mkExpandNicknameRequest request;
    request.superatom = 2;
    request.innerTable = &innerTable;
    mol.ExpandNickname(request);

    // Four real atoms and two connection points. The new order is not fixed, so each atom is found
    // through the table and recognised by its element.
    ASSERT_EQ(innerTable.size(), 6u);
    const std::int32_t elements[] = {6, 9, 17, 6};
    for (int i = 0; i < 4; ++i) {
        ASSERT_GE(innerTable[static_cast<std::size_t>(i)], 0);
        EXPECT_EQ(mol.GetAtom(innerTable[static_cast<std::size_t>(i)])->m_type, elements[i]) << i;
    }
    EXPECT_EQ(innerTable[4], -1);
    EXPECT_EQ(innerTable[5], -1);
    EXPECT_TRUE(Bonded(mol, 0, innerTable[0]));
    // Outer atom 3 was the last one and still is: 4 - 1 + 4 = 7 atoms make it number 6. Atom 0
    // lies before the superatom and keeps its number.
    EXPECT_TRUE(Bonded(mol, mol.GetNA() - 1, innerTable[3]));
}

// At namespace scope because the report hook is a plain function pointer, and a lambda with
// captures could not be assigned to it.
std::vector<std::string> g_reported;

TEST(mkNicknameExpansion, RejectedBindingIsReportedAndRepairedByRooting) {
    // The link names atom 0, but the superatom is bonded to atom 1.
    mkMolecule mol;
    Fill(mol, 3, 2, NewGroup({8}, {{0, 0}}));
    AddBond(mol, 1, 2);
    AddBond(mol, 0, 1);
    g_reported.clear();
    mkErrReportHookFn saved = mkErrReportHook;
    // Records the message and hands back the proposed answer, so the expansion carries on as it
    // would by default.
    mkErrReportHook = [](mkErr* e, unsigned, int answer, void*) {
        g_reported.push_back(e->m_message);
        return answer;
    };
    mkExpandNicknameRequest request;
    request.superatom = 2;
    mol.ExpandNickname(request);
    // Put back before the assertions, since a failed ASSERT returns from the test at once.
    mkErrReportHook = saved;
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_NE(g_reported[0].find("Nickname does not bind correctly to outside molecule."), std::string::npos);
    ASSERT_EQ(mol.GetNA(), 3);
    EXPECT_EQ(mol.GetAtom(2)->m_type, 8);
    // The oxygen is joined where the superatom was really bonded, not to the atom that the link
    // named.
    EXPECT_TRUE(Bonded(mol, 1, 2));
    EXPECT_FALSE(Bonded(mol, 0, 2));
}

TEST(mkNicknameExpansion, BrokenLinksFailLoudly) {
    {
        // Two links but one bond: the binding cannot be repaired by rooting, and no bond joins the
        // superatom to the second link's (unknown) external atom.
        mkMolecule mol;
        Fill(mol, 3, 2, NewGroup({8}, {{-1, 0}, {-1, 0}}));
        AddBond(mol, 1, 2);
        AddBond(mol, 0, 1);
        mkExpandNicknameRequest request;
        request.superatom = 2;
        mkErrReportHookFn saved = mkErrReportHook;
        mkErrReportHook = [](mkErr*, unsigned, int answer, void*) { return answer; };
        try {
            mol.ExpandNickname(request);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Error expanding nickname");
        }
        mkErrReportHook = saved;
    }
    {
        // A link whose connection point is not one.
        mkMolecule mol;
        auto* sa = NewGroup({8, 6}, {{0, 0}});
        // The link's point was atom 2, after O as 0 and C as 1. It now refers to the carbon, which
        // is not a connection point.
        sa->GetLink(0).aInternalConnectingAtom = 1;
        Fill(mol, 2, 1, sa);
        AddBond(mol, 0, 1);
        mkExpandNicknameRequest request;
        request.superatom = 1;
        EXPECT_THROW(mol.ExpandNickname(request), mkErr2);
    }
}

} // namespace
