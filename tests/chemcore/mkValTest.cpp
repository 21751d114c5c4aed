/*
 * Exercises valence perception on small molecules built from atomic numbers and bond triples of
 * two atom indices and an order. The molecule tests set charges, label counts or overrides on the
 * atoms first and then ask the molecule for its mkVal, whose per-atom arrays and sets they read by
 * atom or bond index. When a molecule is edited further, InvalidatePerception comes before the
 * next GetVal, so that the results reflect the edit. The element tests need no molecule and call
 * free functions with plain numbers.
 */
#include "chemcore/objects/mkVal.h"

#include <gtest/gtest.h>

#include "chemcore/objects/mkAdj.h"
#include "mkMoleculeTestSupport.h"

namespace {

// In each row below, excess is sum minus valence, and hydrogens is the shortfall when that is
// negative, otherwise 0. Two single bonds on carbon give 2 - 4 = -2 and so 2 hydrogens. An atom is
// bad when the excess is positive or its label count disagrees with the computed one.
struct Expect {
    int sum, valence, excess, hydrogens;
    bool bad;
};

} // namespace

TEST(mkValPerception, ValencesOfTypicalCentres) {
    struct Case {
        const char* name;
        std::initializer_list<int> atoms;
        std::initializer_list<TestBond> bonds;
        int charge; // of atom 0
        // With -1 the hydrogen count is left to the computation; 0 on an isolated carbon is taken
        // literally and lowers its valence from 4 to 0.
        int labelH; // of atom 0
        Expect atom0;
    };
    // The bond pattern matters as well as the sum: nitrogen with a double and three single bonds
    // gets valence 5, while five single bonds, also summing to 5, leave it at 3 with excess 2. Two
    // bonds of order 6 add up to 3, or 1.5 each. In the last row the label claims 1 hydrogen where
    // 3 fit, so the atom is bad but the computed 3 stays.
    const Case cases[] = {
        {"carbon, four single bonds",
         {6, 6, 6, 6, 6},
         {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}},
         0,
         -1,
         {4, 4, 0, 0, false}},
        {"carbon, two single bonds", {6, 6, 6}, {{0, 1, 1}, {0, 2, 1}}, 0, -1, {2, 4, -2, 2, false}},
        {"isolated carbon, label 0", {6}, {}, 0, 0, {0, 0, 0, 0, false}},
        {"isolated carbon", {6}, {}, 0, -1, {0, 4, -4, 4, false}},
        {"nitrogen =O -C -C (one bond too many)",
         {7, 8, 6, 6},
         {{0, 1, 2}, {0, 2, 1}, {0, 3, 1}},
         0,
         -1,
         {4, 3, 1, 0, true}},
        {"nitrogen =O -C -C -C",
         {7, 8, 6, 6, 6},
         {{0, 1, 2}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}},
         0,
         -1,
         {5, 5, 0, 0, false}},
        {"nitrogen, five single bonds",
         {7, 6, 6, 6, 6, 6},
         {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {0, 5, 1}},
         0,
         -1,
         {5, 3, 2, 0, true}},
        {"ammonium",
         {7, 6, 6, 6, 6},
         {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}},
         1,
         -1,
         {4, 4, 0, 0, false}},
        {"boron with four hydrogens",
         {5, 1, 1, 1, 1},
         {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}},
         0,
         -1,
         {4, 4, 0, 0, false}},
        {"wild charge counts as 0", {6, 6}, {{0, 1, 1}}, 4095, -1, {1, 4, -3, 3, false}},
        {"two delocalised bonds", {6, 6, 6}, {{0, 1, 6}, {0, 2, 6}}, 0, -1, {3, 4, -1, 1, false}},
        {"label count too small", {6, 6}, {{0, 1, 1}}, 0, 1, {1, 4, -2, 3, true}},
    };
    for (const Case& c : cases) {
        mkMolecule mol;
        BuildMolecule(mol, c.atoms, c.bonds);
        mol.GetAtom(0)->m_charge = c.charge;
        mol.GetAtom(0)->m_labelHCount = c.labelH;
        const mkVal* val = mol.GetVal();
        ASSERT_NE(val, nullptr) << c.name;
        EXPECT_EQ(val->m_bondOrderSum[0], c.atom0.sum) << c.name;
        EXPECT_EQ(val->GetComputedValence(0), c.atom0.valence) << c.name;
        EXPECT_EQ(val->m_valenceExcess[0], c.atom0.excess) << c.name;
        // The hydrogen count sits above the low four bits of the packed value, hence the shift.
        EXPECT_EQ(val->m_hCounts[0] >> 4, c.atom0.hydrogens) << c.name;
        EXPECT_EQ(val->m_badValence.IsMember(0), c.atom0.bad) << c.name;
    }
}

TEST(mkValPerception, DativeBondsAndBridges) {
    // A neutral amine nitrogen bonded to an iron centre gives it a dative bond.
    mkMolecule amine;
    BuildMolecule(amine, {7, 6, 6, 6, 26}, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}});
    const mkVal* val = amine.GetVal();
    EXPECT_TRUE(val->m_dativeBonds.IsMember(3));
    ASSERT_EQ(val->m_dativePairs.size(), 1u);
    EXPECT_EQ(val->m_dativePairs[0].donor, 0);
    EXPECT_EQ(val->m_dativePairs[0].acceptor, 4);
    // Four single bonds on a neutral nitrogen would be one too many; counting bond 3 as dative is
    // what keeps the atom valid.
    EXPECT_FALSE(val->m_badValence.IsMember(0));
    EXPECT_FALSE(val->m_donors.IsMember(0));
    EXPECT_EQ(val->GetImplicitHCount(0), 0);
    // The donor's count is held above the low byte, so one donated bond reads as 1 << 8 = 256; the
    // acceptor's count is in the low byte.
    EXPECT_EQ(val->m_dativeCounts[0], 256u);
    EXPECT_EQ(val->m_dativeCounts[4] & 0xFF, 1u);

    // Boron with four carbons has one bond too many and can accept.
    mkMolecule borate;
    BuildMolecule(borate, {5, 6, 6, 6, 6}, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}});
    val = borate.GetVal();
    // The sum is 4 against a valence of 3. Four hydrogens in place of the carbons raise the
    // valence to 4, as the table above shows.
    EXPECT_EQ(val->m_valenceExcess[0], 1);
    EXPECT_TRUE(val->m_acceptors.IsMember(0));

    // A hydrogen bridging two borons is accepted with valence 2.
    mkMolecule bridge;
    BuildMolecule(bridge, {1, 5, 5}, {{0, 1, 1}, {0, 2, 1}, {1, 2, 1}});
    val = bridge.GetVal();
    EXPECT_EQ(val->GetComputedValence(0), 2);
    EXPECT_FALSE(val->m_badValence.IsMember(0));
    EXPECT_TRUE(val->m_hydrogens.IsMember(0));
    // Bond 2 joins the two borons and is therefore left out.
    EXPECT_EQ(SetMembers(val->m_hydrogenBonds), (std::vector<int>{0, 1}));
}

TEST(mkValPerception, LooseAtomsAndLabelCounts) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6}, {{0, 1, 1}});
    auto* query = new mkQueryAtom(6);
    // The query range says one hydrogen and the label says two, so the count of 2 expected below
    // proves that the label is used.
    query->m_qHCountRange = {1, 1};
    query->m_labelHCount = 2;
    mol.ReplaceAtom(2, query);
    mol.AppendAtom(mkNewAtom(6, 0, 0, 0));
    mol.GetAtom(3)->m_charge = 4094;
    mol.AppendBond(new mkQueryBond(1, 3, kmkOrderAny));
    mol.InvalidatePerception();
    const mkVal* val = mol.GetVal();
    // Atoms 1 and 3 share the query bond and atom 2 is a query atom. Atom 0 stays out although its
    // neighbour is loose.
    EXPECT_EQ(SetMembers(val->m_looseAtoms), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(SetMembers(val->m_wildChargeAtoms), std::vector<int>{3});
    EXPECT_EQ(SetMembers(val->m_queryBonds), std::vector<int>{1});
    EXPECT_TRUE(val->UsesLabelHCount(2));
    EXPECT_FALSE(val->UsesLabelHCount(0));
    EXPECT_EQ(val->GetImplicitHCount(2), 2);
    EXPECT_EQ(val->GetImplicitHCount(0), 3);
    // One bond plus three implicit hydrogens gives 4, both as valence and as degree.
    EXPECT_EQ(val->GetTotalValence(0), 4);
    EXPECT_EQ(val->GetTotalDegree(0), 4);

    // A fragment takes each atom's label count instead of a computed one.
    mol.MolFlags |= kmkMolHasOpenValences;
    mol.InvalidatePerception();
    EXPECT_EQ(mol.GetVal()->GetImplicitHCount(0), 0);
    // Only the count in force drops to 0; the computed total still includes the three hydrogens.
    EXPECT_EQ(mol.GetVal()->GetComputedTotalValence(0), 4);
}

TEST(mkValElementTests, ChargeConsistencyAndPeriods) {
    struct Case {
        int z, q, used;
        bool consistent;
    };
    // The charge marker 4094 and the element number 300 are both refused, and so is a charge that
    // does not suit the bonds in use: chlorine +1 with 3, whereas fluorine +1 with 2 passes.
    const Case cases[] = {
        {6, 0, 4, true},    {7, 1, 4, true},   {8, -1, 1, true},   {9, 1, 2, true},     {17, 1, 3, false},
        {11, -1, 0, false}, {26, 2, 0, false}, {300, 1, 0, false}, {6, 4094, 0, false}, {7, -1, 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mkIsChargeConsistent(c.z, c.q, c.used), c.consistent) << c.z << " " << c.q;
    // Periods count from 0, so helium gives 0 and lithium 1; a number beyond the elements covered
    // gives -1.
    const int periods[][2] = {{2, 0},  {3, 1},  {10, 1}, {18, 2}, {36, 3},
                              {54, 4}, {86, 5}, {88, 5}, {89, 6}, {125, -1}};
    for (const auto& p : periods)
        EXPECT_EQ(mkElementPeriod(p[0]), p[1]) << p[0];
    EXPECT_FALSE(mkIsChargedHeavyMetal(11, 1, 0, true));
    EXPECT_TRUE(mkIsChargedHeavyMetal(37, 1, 1, true));
    EXPECT_FALSE(mkIsChargedHeavyMetal(19, 1, 1, true)); // lighter than 39.9
    // Calcium, at about 40.08, is above the mass limit, so its refusal shows that mass alone does
    // not decide.
    EXPECT_FALSE(mkIsChargedHeavyMetal(20, 2, 0, true));
    EXPECT_TRUE(mkIsChargedHeavyMetal(26, 2, 0, true));
    EXPECT_FALSE(mkIsChargedHeavyMetal(12, 2, 0, true)); // lighter than 39.9
}

TEST(mkValPerception, AtomValenceInForce) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 7, 6}, {{0, 1, 1}, {1, 2, 1}});
    // The override stores the valence plus one, which leaves 0 free to mean that none is set.
    mol.GetAtom(1)->m_valenceOverride = 5; // valence 4
    mkVal* val = mol.GetVal();
    ASSERT_NE(val, nullptr);
    EXPECT_EQ(val->GetAtomValence(1), 4);
    EXPECT_EQ(val->GetAtomValence(0), val->GetComputedValence(0));
    EXPECT_EQ(val->GetAtomValence(0), 4);
}
