/*
 * Checks the set-based tables of mkAlf: fragments, neighbour sets, spheres, components, shortest
 * paths and coordinate flags. The tables come either from an mkAdj through GetAlf(false), when
 * build flags are needed, or straight from the molecule. TestDelocAtom supplies a dummy atom that
 * stands for several bonds, which lets the tests compare the plain tables with the expanded ones,
 * where a bond to the dummy also reaches the atoms of its system.
 */
#include "chemcore/objects/mkAlf.h"

#include <gtest/gtest.h>

#include "chemcore/objects/mkAdj.h"
#include "mkMoleculeTestSupport.h"

namespace {

// A delocalised-system atom standing for a set of bonds.
class TestDelocAtom : public mkAtom {
public:
    // Copies the set, so the atom does not depend on the temporary that the tests pass in.
    explicit TestDelocAtom(const mkSet& bonds) : mkAtom(kmkElemDeloc), m_bonds(bonds) {}
    mkAtom* Clone() const override { return new TestDelocAtom(m_bonds); }
    bool IsDeloc() const override { return true; }
    bool IsDummy() const override { return true; }
    // The pointer leads into this atom and is valid only as long as the atom lives.
    const mkSet* SystemBonds() const override { return &m_bonds; }
    mkSet m_bonds;
};

// The size is the index range of the set, usually the atom or bond count of the molecule, and the
// tests keep members below it.
mkSet Of(int size, std::initializer_list<int> members) {
    mkSet set(size);
    for (int m : members)
        set.SetMember(m);
    return set;
}

} // namespace

TEST(mkAlfTables, FragmentsNeighboursAndSpheres) {
    // Chain 0-1-2, a hole at 3, and the separate pair 4-5.
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6, -1, 8, 8}, {{0, 1, 1}, {1, 2, 1}, {4, 5, 2}});
    // Atom 3 is empty, which is an error unless kmkAdj_SkipHoles is given.
    mkAlf* alf = mol.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, kmkAdj_SkipHoles)->GetAlf(false);
    // The hole forms a fragment of its own without bonds. Fragments are numbered by their lowest
    // atom: 0-1-2, then 3, then 4-5.
    ASSERT_EQ(alf->GetNumFragments(), 3);
    EXPECT_EQ(SetMembers(alf->GetFragmentAtoms(0)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SetMembers(alf->GetFragmentBonds(0)), (std::vector<int>{0, 1}));
    EXPECT_EQ(SetMembers(alf->GetFragmentAtoms(1)), std::vector<int>{3});
    EXPECT_TRUE(alf->GetFragmentBonds(1).IsEmpty());
    EXPECT_EQ(SetMembers(alf->GetFragmentBonds(2)), std::vector<int>{2});
    EXPECT_EQ(alf->FindFragment(5), 2);

    EXPECT_EQ(SetMembers(alf->GetNeighborAtomSet(1)), (std::vector<int>{0, 2}));
    EXPECT_EQ(SetMembers(alf->GetBondNeighborSet(0)), std::vector<int>{1});
    // The result holds the atoms next to the given ones: 1 beside 0, and 5 beside 4.
    EXPECT_EQ(SetMembers(alf->GetNeighborAtoms(Of(6, {0, 4}))), (std::vector<int>{1, 5}));
    EXPECT_EQ(SetMembers(alf->GetBondNeighborAtoms(0)), std::vector<int>{2});
    // The sphere includes its centre: one step from atom 0 adds atom 1 but not atom 2.
    EXPECT_EQ(SetMembers(alf->GetAtomSphere(0, 1)), (std::vector<int>{0, 1}));
    // Atom 1 is blocked and is the only way out of atom 0, so five allowed steps still add
    // nothing.
    EXPECT_EQ(SetMembers(alf->GrowAtomSphere(0, Of(6, {1}), 5)), std::vector<int>{0});
    EXPECT_EQ(SetMembers(alf->GetComponent(2, nullptr)), (std::vector<int>{0, 1, 2}));
    // Only bond 0 has both ends in the set; bond 1 lacks atom 2 and bond 2 lacks atom 5.
    EXPECT_EQ(SetMembers(alf->GetBondsOfAtoms(Of(6, {0, 1, 4}))), std::vector<int>{0});
}

TEST(mkAlfTables, ConnectedBondSetsAndShortestPaths) {
    mkMolecule chain;
    BuildMolecule(chain, {6, 6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}});
    mkAlf* alf = chain.GetAlf();
    // Bonds 0-1 and 2-3 share no atom; adding bond 1-2 links them. An empty set counts as
    // connected, and a set sized far beyond the three bonds is accepted.
    EXPECT_FALSE(alf->IsBondSetConnected(Of(3, {0, 2})));
    EXPECT_TRUE(alf->IsBondSetConnected(Of(3, {0, 1, 2})));
    EXPECT_TRUE(alf->IsBondSetConnected(Of(3, {})));
    EXPECT_TRUE(alf->IsBondSetConnected(Of(300, {1})));

    mkMolecule ring;
    BuildMolecule(ring, {6, 6, 6, 6, 6, 6, 6},
                  {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 0, 1}});
    alf = ring.GetAlf();
    std::vector<int> path;
    alf->FindShortestPath(0, 3, path, nullptr);
    // Both ways round the ring take three bonds; the tie goes to the one through atom 1, the lower
    // neighbour of atom 0.
    EXPECT_EQ(path, (std::vector<int>{0, 1, 2, 3}));
    const mkSet blocked = Of(7, {1});
    alf->FindShortestPath(0, 3, path, &blocked);
    EXPECT_EQ(path, (std::vector<int>{0, 5, 4, 3}));
    alf->FindShortestPath(0, 6, path, nullptr); // atom 6 is a fragment of its own
    // The vector still held four atoms from the previous call, so a failed search must clear it.
    EXPECT_TRUE(path.empty());
    // Blocks both neighbours of atom 0, which closes the ring in each direction.
    const mkSet wall = Of(7, {1, 5});
    alf->FindShortestPath(0, 3, path, &wall);
    EXPECT_TRUE(path.empty());
}

// A bond given twice (the second with its atoms the other way round) makes each neighbour one member, and
// each bond's atoms and neighbour bonds ascending whatever order the bond names its atoms in.
TEST(mkAlfTables, RepeatedBondsGiveEachMemberOnce) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6}, {{1, 0, 1}, {2, 1, 1}, {0, 1, 1}});
    const mkAlf* alf =
        mol.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, kmkAdj_AllowDuplicateBonds)->GetAlf(false);
    EXPECT_EQ(SetMembers(alf->GetNeighborAtomSet(1)), (std::vector<int>{0, 2}));
    // Bonds 0 and 2 both lead from atom 0 to atom 1, yet atom 1 is counted once. The bonds
    // themselves stay distinct, so atom 1 has all three in its bond set.
    EXPECT_EQ(alf->GetNeighborAtomSet(0).Count(), 1);
    EXPECT_EQ(SetMembers(alf->GetAtomBondSet(1)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SetMembers(alf->GetBondAtomSet(1)), (std::vector<int>{1, 2}));
    // The parallel bond 2 is a neighbour of bond 0, but it adds no atom below because its ends are
    // those of bond 0 itself.
    EXPECT_EQ(SetMembers(alf->GetBondNeighborSet(0)), (std::vector<int>{1, 2}));
    EXPECT_EQ(SetMembers(alf->GetBondNeighborAtoms(0)), std::vector<int>{2});
}

TEST(mkAlfTables, FragmentCoordinateFlags) {
    mkMolecule origin;
    BuildMolecule(origin, {6, 6, 8}, {{0, 1, 1}});
    for (int i = 0; i < 3; ++i)
        origin.AtomXYZ(i) = Point3D();
    mkAlf* alf = origin.GetAlf();
    EXPECT_EQ(alf->GetMoleculeFlags(), 9u);
    EXPECT_EQ(alf->GetFragmentFlags(0), 9u);
    // A lone atom gets a different value from the two coincident atoms of fragment 0.
    EXPECT_EQ(alf->GetFragmentFlags(1), 5u);
    EXPECT_TRUE(alf->IsFragmentCollapsed(0));

    mkMolecule spread;
    BuildMolecule(spread, {6, 6, 8}, {{0, 1, 1}});
    // Moving one atom along z is enough to make its fragment, and with it the molecule, 3D.
    spread.AtomXYZ(1).z = 1.0;
    alf = spread.GetAlf();
    EXPECT_EQ(alf->GetFragmentFlags(0), kmkFrag3D);
    EXPECT_TRUE(alf->IsFragment3D(0));
    EXPECT_EQ(alf->GetMoleculeFlags(), kmkFrag3D);
}

TEST(mkAlfTables, DelocalisedSystemExpandsOnlyTheExpandedTables) {
    // Ring bonds 0-1, 1-2, 2-0 form a delocalised system (atom 3) that is bonded to the iron atom 4.
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6}, {{0, 1, 6}, {1, 2, 6}, {2, 0, 6}});
    mol.AppendAtom(new TestDelocAtom(Of(3, {0, 1, 2})));
    mol.AppendAtom(mkNewAtom(26, 0, 0, 0));
    mol.AppendBond(mkNewBond(3, 4, kmkOrderSingle));
    mkAdj* table = mol.GetAdj();
    EXPECT_EQ(SetMembers(table->GetDummyAtoms()), std::vector<int>{3});
    // The build leaves the type of the dummy atom as it was.
    EXPECT_EQ(mol.GetAtom(3)->m_type, kmkElemDeloc);

    mkAlf* plain = mol.GetAlfWithOptions(false);
    mkAlf* expanded = mol.GetAlfWithOptions(true);
    ASSERT_NE(plain, expanded);
    EXPECT_FALSE(plain->IsExpanded());
    EXPECT_TRUE(expanded->IsExpanded());
    EXPECT_EQ(SetMembers(plain->GetNeighborAtomSet(4)), std::vector<int>{3});
    // The iron atom is bonded only to dummy atom 3. Expansion adds the atoms 0, 1 and 2 of the
    // system's bonds and keeps the dummy; the bond set likewise gains bonds 0 to 2 beside bond 3.
    EXPECT_EQ(SetMembers(expanded->GetNeighborAtomSet(4)), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(SetMembers(expanded->GetAtomBondSet(4)), (std::vector<int>{0, 1, 2, 3}));
    // Expansion works in both directions: the ring atom sees the iron atom, and ring bond 1 lists
    // it among its atoms.
    EXPECT_TRUE(expanded->GetNeighborAtomSet(0).IsMember(4));
    EXPECT_FALSE(plain->GetNeighborAtomSet(0).IsMember(4));
    EXPECT_TRUE(expanded->GetBondAtomSet(1).IsMember(4));

    // Without the expansion the component still takes in the system the dummy atom stands for.
    mkMolecule apart;
    BuildMolecule(apart, {6, 6}, {{0, 1, 6}});
    apart.AppendAtom(new TestDelocAtom(Of(1, {0})));
    apart.AppendAtom(mkNewAtom(26, 0, 0, 0));
    apart.AppendBond(mkNewBond(2, 3, kmkOrderSingle));
    // No bond links 0-1 with 2-3; the dummy atom's system, bond 0, joins them, and starting from
    // either side gives the same component.
    EXPECT_EQ(SetMembers(apart.GetAlf()->GetComponent(3, nullptr)), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(SetMembers(apart.GetAlf()->GetComponent(0, nullptr)), (std::vector<int>{0, 1, 2, 3}));
    // A molecule without dummy atoms hands out its plain tables for an expanded request.
    mkMolecule none;
    BuildMolecule(none, {6, 6}, {{0, 1, 1}});
    EXPECT_EQ(none.GetAlfWithOptions(true), none.GetAlf());
}
