// The delocalisation perception: classification sets, dummy-atom systems, aromatic and antiaromatic rings
// by pi-electron counting, fused perimeters, Kekulé ring systems and the alternating-path bond sets; on the
// molecules of rdkit-data its aromatic atoms and bonds against RDKit's, but for the listed differences.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PerceptionTestSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "mkMoleculeTestSupport.h"
#include "tests/support/Budget.h"
#include "tests/support/DenseGraphs.h"
#include "tests/support/MiniSmiles.h"

namespace {

std::vector<int> Members(const mkSet& set) {
    return SetMembers(set);
}

std::vector<int> Range(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST(mkPercepTest, NamedRingsByElectronCount) {
    struct Case {
        const char* name;
        std::vector<int> aromaticAtoms;
        bool antiaromatic;
    };
    for (const Case& c : std::vector<Case>{
             {"benzene", Range(6), false},
             {"pyridine", Range(6), false},
             {"pyrrole", Range(5), false},
             {"furan", Range(5), false},
             {"thiophene", Range(5), false},
             {"imidazole", Range(5), false},
             {"indole", Range(9), false},
             {"azulene", Range(10), false},
             {"tropylium", Range(7), false},
             {"cyclopentadienide", Range(5), false},
             {"naphthalene", Range(10), false},
             {"quinoline", Range(10), false},
             {"pyridinium", Range(6), false},
             {"pyrylium", Range(6), false},
             {"toluene", {1, 2, 3, 4, 5, 6}, false},
             {"cyclobutadiene", {}, true},
             {"ferrocene-free cyclopentadiene", {}, false},
             {"2-pyridone", {}, false},
             {"cyclohexane", {}, false},
             {"1,3,5-hexatriene", {}, false},
         }) {
        mkMolecule mol;
        perceptiontest::Build(perceptiontest::Named(c.name), mol);
        mkPercep& p = *mol.GetPercep();
        EXPECT_EQ(Members(p.m_asAromatic), c.aromaticAtoms) << c.name;
        EXPECT_EQ(p.m_bsAromatic.IsSupersetOf(p.m_bsDelocalized), true) << c.name;
        EXPECT_EQ(!p.m_bsAntiaromatic.IsEmpty(), c.antiaromatic) << c.name;
        for (int a = 0; a < mol.GetNA(); ++a)
            EXPECT_EQ(p.IsAntiaromaticAtom(a), c.antiaromatic) << c.name << " atom " << a;
    }
}

TEST(mkPercepTest, PiElectronsOfOneAtom) {
    struct Case {
        int z, t, s, dd, tr, r, x, h, electrons;
    };
    for (const Case& c : std::vector<Case>{
             {6, 3, 1, 1, 0, 0, 0, 1, 1},  // benzene carbon
             {6, 3, 2, 0, 0, 0, 0, 1, -1}, // sp2 carbon without a ring double bond
             {6, 2, 2, 0, 0, 0, 0, 0, 2},  // carbene-like carbon
             {6, 2, 1, 0, 1, 0, 0, 0, 1},  // ring triple bond
             {7, 3, 2, 0, 0, 0, 0, 1, 2},  // pyrrole nitrogen
             {7, 2, 1, 1, 0, 0, 0, 0, 1},  // pyridine nitrogen
             {5, 3, 2, 0, 0, 0, 0, 1, 0},  // borole boron, tropylium cation (6 - 1)
             {8, 2, 2, 0, 0, 0, 0, 0, 2},  // furan oxygen
             {16, 3, 1, 1, 0, 0, 0, 1, 1}, // thiopyrylium-like sulfur with one more bond
             {15, 4, 2, 1, 0, 0, 0, 1, 1}, // phosphinine with two substituents
             {14, 2, 2, 0, 0, 0, 0, 0, 2},
             {9, 1, 1, 0, 0, 0, 0, 0, -1},
             {6, 4, 2, 0, 0, 0, 0, 2, -1},
         })
        EXPECT_EQ(AtomPiElectrons(c.z, c.t, c.s, c.dd, c.tr, c.r, c.x, c.h), c.electrons)
            << c.z << " T" << c.t << " S" << c.s << " D" << c.dd;
}

TEST(mkPercepTest, SpecialRingsAndAtoms) {
    // A ring drawn with delocalised-order bonds only is aromatic without counting.
    mkMolecule deloc = minismiles::Molecule("c1ccccc1C");
    EXPECT_EQ(Members(deloc.GetPercep()->m_bsAromatic), Range(6));

    // A wild-charge carbon is tried as its neighbouring elements, carbon minus two first: in a seven-ring
    // it counts as the tropylium cation (element 5).
    // (With open valences the given hydrogen counts hold.)
    mkMolecule wild = minismiles::Molecule("[CH]1=[CH][CH]=[CH][CH]=[CH][CH]1");
    wild.MolFlags |= kmkMolHasOpenValences;
    wild.GetAtom(6)->m_charge = 4095;
    EXPECT_EQ(Members(wild.GetPercep()->m_asAromatic), Range(7));
    mkMolecule wild5 = minismiles::Molecule("[CH]1=[CH][CH]=[CH][CH]1");
    wild5.MolFlags |= kmkMolHasOpenValences;
    wild5.GetAtom(4)->m_charge = 4094;
    EXPECT_EQ(Members(wild5.GetPercep()->m_bsAntiaromatic), Range(5));

    // An order-0 bond is free: counted as delocalised with the special flag, the ring not classified.
    // (The atoms at such a bond take their hydrogens from their given counts.)
    mkMolecule any = minismiles::Molecule("C1=[CH][CH]=CC=C1");
    any.GetBond(1)->m_order = 0;
    mkPercep& p = *any.GetPercep();
    std::map<int, int> exits;
    bool special = false;
    mkRingInfo& rings = *any.GetRingInfo();
    EXPECT_EQ(p.CountRingElectrons(rings.GetRingAtoms(0), rings.GetRingBonds(0), mkSet(6), exits, special),
              6);
    EXPECT_TRUE(special);
    EXPECT_TRUE(p.m_bsAromatic.IsEmpty());
    EXPECT_TRUE(p.m_rsConjugated.IsEmpty());

    // An sp3 bridgehead makes its rings undecided; the perimeters through it stay undecided as well, and
    // undecided rings are not counted as conjugated.
    mkMolecule norbornadiene = minismiles::Molecule("C1=CC2C=CC1C2");
    mkPercep& n = *norbornadiene.GetPercep();
    mkRingInfo& nr = *norbornadiene.GetRingInfo();
    for (int r = 0; r < nr.GetRingCount(); ++r)
        EXPECT_EQ(n.CountRingElectrons(nr.GetRingAtoms(r), nr.GetRingBonds(r), mkSet(8), exits, special), -2)
            << r;
    EXPECT_TRUE(n.m_bsAromatic.IsEmpty());
    EXPECT_TRUE(n.m_rsConjugated.IsEmpty());
}

TEST(mkPercepTest, ClosedCarbonNetworks) {
    const moltable::Molecule* c60 = nullptr;
    static const perceptiontest::Molecules named = moltable::LoadFile(moltable::DataFile("named.tsv"));
    for (const moltable::Molecule& m : named)
        if (m.name == "C60") c60 = &m;
    ASSERT_NE(c60, nullptr);
    mkMolecule one, two;
    moltable::Build(*c60, one);
    moltable::Build(*c60, two);
    one.AddFragment(two, 0, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(one.GetNB(), 180);
    EXPECT_EQ(one.GetPercep()->m_bsAromatic.Count(), 180);
}

TEST(mkPercepTest, DummyAtomSystems) {
    // Two delocalised-order systems and a dummy atom over the bonds of a third; the systems are collected
    // with the dummy atom's first, then one per connected set of remaining order-6 bonds.
    mkMolecule mol = minismiles::Molecule("C:C:C.C:C.C=CC");
    const int d = mol.AddDelocSystem(SetOf({3, 4}, 5), -1, kmkErrDest_Throw);
    mkPercep& p = *mol.GetPercep();
    ASSERT_EQ(p.m_delocAtoms.size(), 3u);
    EXPECT_EQ(Members(p.m_delocAtoms[0]->m_bsBonds), (std::vector<int>{3, 4}));
    EXPECT_EQ(p.m_delocAtoms[0]->m_charge, -1);
    EXPECT_EQ(Members(p.m_delocAtoms[1]->m_bsBonds), (std::vector<int>{0, 1}));
    EXPECT_EQ(Members(p.m_delocAtoms[2]->m_bsBonds), (std::vector<int>{2}));
    EXPECT_EQ(Members(p.m_bsDelocOrder), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Members(p.m_bsUnresolvedDeloc), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(p.GetFirstError(), nullptr);
    (void)d;

    // Disjoint bonds: the first faulty dummy atom gives the one error, collecting stops there.
    mkMolecule bad = minismiles::Molecule("C=C.C=C.C:C");
    bad.AddDelocSystem(SetOf({0, 1}, 3), 0, kmkErrDest_Throw);
    bad.AddDelocSystem(SetOf({0, 1}, 3), 0, kmkErrDest_Throw);
    mkPercep& q = *bad.GetPercep();
    ASSERT_NE(q.GetFirstError(), nullptr);
    EXPECT_EQ(q.GetFirstError()->m_message,
              "Delocalized system characterized by dummy atom 6 contains disjoint bonds");
    EXPECT_EQ(q.GetFirstError()->m_next, nullptr);
    EXPECT_TRUE(q.m_delocAtoms.empty());
    EXPECT_EQ(Members(q.m_bsDelocOrder), (std::vector<int>{2}));

    mkMolecule beyond = minismiles::Molecule("C=C");
    auto* dummy = new mkDelocAtom(SetOf({0, 7}, 8), 0);
    beyond.AppendAtom(dummy);
    EXPECT_EQ(beyond.GetPercep()->GetFirstError()->m_message,
              "Delocalized system characterized by dummy atom 2 contains non-existent atoms/bonds");

    // Without bonds nothing is collected.
    mkMolecule atoms = minismiles::Molecule("C.O");
    EXPECT_TRUE(atoms.GetPercep()->m_delocAtoms.empty());
    EXPECT_EQ(atoms.GetPercep()->m_bsSingle.Size(), 0u);
}

TEST(mkPercepTest, ClassificationSets) {
    // 0 C, 1 C(=2), 2 C (allene centre), 3 C, 4 N+ 5 O- 6 [13C] 7 Na, 8 Cl, radical on 3.
    mkMolecule mol = minismiles::Molecule("CC=C=C[N+][O-].[13CH4].[Na].Cl");
    mol.GetAtom(3)->m_radical = 2;
    mol.AppendBond(mkNewBond(3, 8, 5));
    mol.MolFlags = 0xFFFFFFFFu;
    mol.GetAtom(0)->AtomFlags = 0xFFFFFFFFu;
    mol.GetBond(0)->BondFlags = 0xFFFFFFFFu;
    mkPercep& p = *mol.GetPercep();
    EXPECT_EQ(mol.MolFlags, 0x3DBCu);
    EXPECT_EQ(mol.GetAtom(0)->AtomFlags, 0xF97Fu);
    EXPECT_EQ(mol.GetBond(0)->BondFlags, 0x7FFFu);
    EXPECT_EQ(Members(p.m_asCumulated), (std::vector<int>{2}));
    EXPECT_EQ(Members(p.m_asDoubleBonded), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Members(p.m_bsDative), (std::vector<int>{5}));
    EXPECT_EQ(Members(p.m_bsSingle), (std::vector<int>{0, 3, 4, 5}));
    EXPECT_EQ(Members(p.m_bsNonSingle), (std::vector<int>{1, 2}));
    EXPECT_EQ(Members(p.m_asPositive), (std::vector<int>{4}));
    EXPECT_EQ(Members(p.m_asNegative), (std::vector<int>{5}));
    EXPECT_EQ(Members(p.m_asDoubletOrTriplet), (std::vector<int>{3}));
    EXPECT_EQ(Members(p.m_asIsotope), (std::vector<int>{6}));
    EXPECT_EQ(Members(p.m_asIsolated), (std::vector<int>{6, 7}));
    EXPECT_EQ(Members(p.m_asDegreeAtLeast3), (std::vector<int>{3}));
    EXPECT_EQ(Members(p.m_asMetal), (std::vector<int>{7}));
    EXPECT_EQ(Members(p.m_asHetero), (std::vector<int>{4, 5, 7, 8}));
    EXPECT_EQ(Members(p.m_asChalcogen), (std::vector<int>{5}));
    EXPECT_EQ(Members(p.GetSecondPeriodAtoms()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Members(p.GetHeteroOrAnionAtoms()), (std::vector<int>{5, 8}));
}

TEST(mkPercepTest, KekuleRingSystemsAndDelocalisedBondSets) {
    mkMolecule mol = minismiles::Molecule("C1=CC=C2C=CC=CC2=C1.C1=CC=CC=C1C1=CC=CC=C1.C1CC1");
    mkPercep& p = *mol.GetPercep();
    const mkSetArray& systems = p.GetKekuleRingSystems();
    std::multiset<int> sizes;
    for (std::uint32_t k = 0; k < systems.Count(); ++k)
        sizes.insert(systems[k].Count());
    EXPECT_EQ(sizes, (std::multiset<int>{1, 1, 2}));
    EXPECT_EQ(p.m_bsKekuleRing.Count(), 11 + 12);

    const mkSet& strict = p.GetDelocalizedBondSet(true, true);
    EXPECT_EQ(Members(strict), Members(p.m_bsAromatic));
    // The pair of one contraction flag is computed once; the other pair on its own request.
    mkDelocalizedBondSetSteps() = -5;
    EXPECT_TRUE(p.GetDelocalizedBondSet(false, true).IsEqual(strict));
    EXPECT_EQ(mkDelocalizedBondSetSteps(), -5);
    EXPECT_TRUE(p.GetDelocalizedBondSet(true, false).IsEqual(strict));
    EXPECT_GT(mkDelocalizedBondSetSteps(), 0);

    // A bond of a list order outside the rings' alternation joins only the loose variant.
    mkMolecule flex = minismiles::Molecule("C1=CC=CC=C1");
    auto* list = new mkQueryBond(0, 1, kmkOrderList);
    list->m_qOrders = SetOf({1, 2}, 8);
    flex.ReplaceBond(0, list);
    mkPercep& f = *flex.GetPercep();
    EXPECT_TRUE(f.GetDelocalizedBondSet(true, true).IsEmpty());
    EXPECT_EQ(f.GetDelocalizedBondSet(false, true).Count(), 6);
}

TEST(mkPercepTest, AromaticRingsOfTheRingResult) {
    mkMolecule mol = minismiles::Molecule("C1=CC=C2C=CC=CC2=C1");
    mkPercep& p = *mol.GetPercep();
    EXPECT_EQ(p.GetAromaticRings(kmkRingsPerceived).Count(), 2);
    // The envelope of the two rings is aromatic as well once it exists.
    EXPECT_EQ(p.GetAromaticRings(kmkRingsPerceivedAndEnvelope).Count(), 3);
}

// Kekulé input from RDKit: our aromatic atoms and bonds equal RDKit's aromatic flags, but for the listed
// molecules (each with the rule that decides it); a listed molecule that no longer differs fails too.
TEST(mkPercepTest, AromaticityAgainstRdkit) {
    std::map<std::string, std::string> listed;
    std::ifstream in(moltable::DataFile("aromatic_differences.txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') listed[line.substr(0, line.find('\t'))] = line;
    ASSERT_FALSE(listed.empty());
    int compared = 0;
    for (const moltable::Molecule& table : perceptiontest::RingData()) {
        mkMolecule mol;
        perceptiontest::Build(table, mol);
        mkPercep& p = *mol.GetPercep();
        bool same = true;
        for (int a = 0; a < mol.GetNA() && same; ++a)
            same = p.m_asAromatic.IsMember(a) == (table.atoms.Int(static_cast<std::size_t>(a), "arom") != 0);
        for (int b = 0; b < mol.GetNB() && same; ++b)
            same = p.m_bsAromatic.IsMember(b) == (table.bonds.Int(static_cast<std::size_t>(b), "arom") != 0);
        const bool isListed = listed.erase(table.source) > 0;
        EXPECT_EQ(same, !isListed) << table.name << " (" << table.source << ")"
                                   << (isListed ? " is listed but agrees with RDKit" : " differs from RDKit");
        ++compared;
    }
    EXPECT_EQ(compared, 2092);
    for (const auto& entry : listed)
        ADD_FAILURE() << "listed molecule not in the tables: " << entry.first;
}

// The fused-system pass of the valence-8 lattice of 1,728 atoms (about 16,000 rings in one system of single
// bonds) grows that system once, not once per ring: in a child under a processor-time budget far above
// its need (it took minutes before), with nothing aromatic or conjugated found.
TEST(mkPercepTest, LatticeOfSingleBondsIsPerceivedWithinAGenerousBudget) {
    EXPECT_EQ(testsupport::RunWithin({0, 20},
                                     [] {
                                         mkMolecule mol;
                                         densegraphs::Build(densegraphs::Lattice(12, 12, true), mol);
                                         mkPercep* p = mol.GetPercep();
                                         return p && p->m_bsAromatic.IsEmpty() &&
                                                p->m_bsAntiaromatic.IsEmpty() && p->m_rsConjugated.IsEmpty();
                                     }),
              "ok");
}
