// Ordered partitions, the neighbour table and the refiner; the symmetry perception with its invariants,
// groups and classes; on the molecules of rdkit-data its classes against RDKit's ranks without tie breaks.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "PerceptionTestSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkSymmPartition.h"
#include "chemcore/perception/mkSymmetry.h"
#include "mkMoleculeTestSupport.h"
#include "tests/support/MiniSmiles.h"

namespace {

std::vector<int> Order(const mkSymmPartition& p) {
    return p.m_order;
}

std::vector<int> Classes(const mkSymmPartition& p) {
    return p.m_classOf;
}

int ClassCount(mkMolecule& mol, std::int32_t modes = 0, int level = 13) {
    mkSymmetry* s = mol.GetSymmetry(modes, level);
    std::set<int> classes;
    for (int a = 0; a < mol.GetNA(); ++a)
        classes.insert(s->GetAtomClass(a));
    return static_cast<int>(classes.size());
}

} // namespace

TEST(mkSymmPartitionTest, InitSplitAndRefine) {
    mkSymmPartition p;
    p.Init({5, 5, 5, 5}, nullptr, false);
    EXPECT_EQ(p.ClassCount(), 1);
    p.Init({7, 3, 9, 1}, nullptr, false);
    EXPECT_EQ(Order(p), (std::vector<int>{3, 1, 0, 2}));
    EXPECT_EQ(Classes(p), (std::vector<int>{3, 2, 4, 1}));
    EXPECT_TRUE(p.IsDiscrete());

    // With signed order a high word of 0x80000000 sorts before 0; without it after.
    const std::uint64_t high = 0x8000000000000000ull;
    p.Init({0, high}, nullptr, true);
    EXPECT_EQ(Order(p), (std::vector<int>{1, 0}));
    p.Init({0, high}, nullptr, false);
    EXPECT_EQ(Order(p), (std::vector<int>{0, 1}));

    // Members only: the others keep class 0.
    const mkSet members = SetOf({1, 3, 4}, 5);
    p.Init({1, 1, 1, 1, 1}, &members, false);
    EXPECT_EQ(Classes(p), (std::vector<int>{0, 1, 0, 1, 1}));

    // Split of the first position makes no change; a middle block goes to the cell's end, reversed.
    p.Init({0, 0, 0, 0, 0, 1}, nullptr, false);
    p.Split(0, 4);
    EXPECT_EQ(p.ClassCount(), 2);
    p.Split(1, 2);
    EXPECT_EQ(Order(p), (std::vector<int>{0, 4, 3, 2, 1, 5}));
    EXPECT_EQ(Classes(p), (std::vector<int>{1, 2, 2, 1, 1, 3}));

    // RefineBySet: members follow the rest of their cell; a cell wholly inside keeps its class.
    p.Init({0, 0, 0, 0, 1, 1}, nullptr, false);
    p.RefineBySet(SetOf({1, 3, 4, 5}, 6));
    EXPECT_EQ(Order(p), (std::vector<int>{0, 2, 1, 3, 4, 5}));
    EXPECT_EQ(Classes(p), (std::vector<int>{1, 2, 1, 2, 3, 3}));
    EXPECT_EQ(p.ClassCount(), 3);

    // Partner values: the pair pointing at each other leaves its cell, the lower-positioned one first.
    p.Init({0, 0, 0, 0}, nullptr, false);
    EXPECT_TRUE(p.SplitByPartners({-1, 3, -1, 1}));
    EXPECT_EQ(p.AtomAt(0), 1);
    EXPECT_EQ(p.AtomAt(1), 3);
    EXPECT_EQ(p.ClassOf(1), p.ClassOf(3));
    EXPECT_NE(p.ClassOf(0), p.ClassOf(1));
    EXPECT_FALSE(p.SplitByPartners({}));
}

TEST(mkSymmPartitionTest, GroupsAndNeighbourTable) {
    mkMolecule mol = minismiles::Molecule("CCCC");
    mkSymmPartition p;
    p.Init({0, 0, 0, 0}, nullptr, false);
    // A one-set group inside one cell is consumed without splitting it; a set meeting part of a cell
    // splits it.
    mkSetArray whole(0, 4);
    whole.InsertAt(0, SetOf({0, 1, 2, 3}, 4));
    mkSetArray part(0, 4);
    part.InsertAt(0, SetOf({1, 2}, 4));
    p.m_atomGroups = {whole, part};
    EXPECT_TRUE(p.SplitByGroups(mol));
    EXPECT_EQ(p.ClassCount(), 2);
    EXPECT_EQ(p.ClassOf(1), p.ClassOf(2));
    EXPECT_NE(p.ClassOf(0), p.ClassOf(1));
    // Size order puts lone sizes into arrays of their own, in front.
    mkSymmPartition q;
    mkSetArray mixed(0, 4);
    mixed.InsertAt(0, SetOf({0, 1, 2}, 4));
    mixed.InsertAt(1, SetOf({3}, 4));
    mixed.InsertAt(2, SetOf({2}, 4));
    q.m_atomGroups = {mixed};
    q.PrepareGroups(mol);
    ASSERT_EQ(q.m_groups.size(), 2u);
    EXPECT_EQ(q.m_groups[0].Count(), 1u);
    EXPECT_EQ(q.m_groups[0][0].Count(), 3);
    EXPECT_EQ(q.m_groups[1].Count(), 2u);

    mkSymmNeighborTable t;
    t.Build(mol, {5, 6, 5}, nullptr, nullptr);
    EXPECT_EQ(t.Count(1), 2);
    EXPECT_EQ(t.FindNeighbor(1, 2), 1);
    t.SetEdgeCode(1, 2, 9);
    EXPECT_EQ(t.CodeAt(2, t.FindNeighbor(2, 1)), 9);
    t.MoveToEnd(0);
    t.InsertEntry(0, 3, 1, -1);
    EXPECT_EQ(t.Count(0), 2);
    EXPECT_EQ(t.NeighborAt(0, 1), 3);
    EXPECT_EQ(t.NeighborAt(1, 0), 0);
    t.RemoveEntry(0, 1);
    EXPECT_EQ(t.Count(0), 1);
}

TEST(mkSymmPartitionTest, RefinerRunsAndKeepsClassesPastTheWord) {
    mkMolecule mol = minismiles::Molecule("CCCCC");
    mkSymmPartition p;
    p.Init({0, 0, 0, 0, 0}, nullptr, false);
    mkSymmNeighborTable t;
    t.Build(mol, {5, 5, 5, 5}, nullptr, nullptr);
    mkSymmRefiner r(mol, nullptr, nullptr, t, p, 13, true);
    EXPECT_TRUE(r.Run(false));
    EXPECT_EQ(p.ClassCount(), 3);
    EXPECT_FALSE(r.Run(false)); // nothing more to split
    p.Init({0, 1, 2, 3, 4}, nullptr, false);
    EXPECT_FALSE(r.Run(false)); // already discrete: no round

    // More classes than the class bits of a round hold (2048 at level 13, 256 below): classes 1 and 2049
    // of two isolated atoms would share one word and the round would lose a class. It orders by class
    // apart instead and keeps them all.
    std::string text = "C";
    for (int i = 1; i < 2051; ++i)
        text += ".C";
    mkMolecule chain = minismiles::Molecule(text);
    std::vector<std::uint64_t> inv(2051, 5000);
    for (std::size_t i = 0; i < 2049; ++i)
        inv[i] = i;
    mkSymmNeighborTable bt;
    bt.Build(chain, {}, nullptr, nullptr);
    for (const int level : {13, 12}) {
        mkSymmPartition big;
        big.Init(inv, nullptr, false);
        mkSymmRefiner br(chain, nullptr, nullptr, bt, big, static_cast<std::uint16_t>(level), false);
        EXPECT_FALSE(br.Run(false)) << level;
        EXPECT_EQ(big.ClassCount(), 2050) << level;
        EXPECT_EQ(big.ClassOf(0), 1) << level;
        EXPECT_EQ(big.ClassOf(2048), 2049) << level;
        EXPECT_EQ(big.ClassOf(2050), 2050) << level;
    }

    // A sum reaching into the class bits: atom 0 (class 5, neighbours of classes 17 and 15 over bonds of
    // code 12, each shifted by 48 bits in a molecule of under 32 atoms) would get the word of atom 4 (class
    // 6, no neighbours) and share its class, the class count unchanged. The round is wide instead: atom 0
    // leaves atom 3, its twin without neighbours, and the partition becomes discrete.
    std::string starText = "C(C)C";
    for (int i = 0; i < 17; ++i)
        starText += ".C";
    mkMolecule star = minismiles::Molecule(starText);
    ASSERT_EQ(star.GetNA(), 20);
    std::vector<std::uint64_t> classes(20, 0);
    classes[0] = classes[3] = 5;
    classes[4] = 6;
    classes[1] = 17;
    classes[2] = 15;
    std::uint64_t next = 1;
    for (int a = 5; a < 20; ++a) {
        while (next == 5 || next == 6 || next == 15 || next == 17)
            ++next;
        classes[static_cast<std::size_t>(a)] = next++;
    }
    mkSymmPartition sp;
    sp.Init(classes, nullptr, false);
    ASSERT_EQ(sp.ClassCount(), 19);
    ASSERT_EQ(sp.ClassOf(1) + sp.ClassOf(2), 32);
    mkSymmNeighborTable st;
    st.Build(star, {12, 12}, nullptr, nullptr);
    mkSymmRefiner sr(star, nullptr, nullptr, st, sp, 13, false);
    EXPECT_TRUE(sr.Run(true));
    EXPECT_EQ(sp.ClassCount(), 20);
    EXPECT_NE(sp.ClassOf(0), sp.ClassOf(4));
    EXPECT_NE(sp.ClassOf(0), sp.ClassOf(3));
}

TEST(mkSymmetryTest, NamedClasses) {
    struct Case {
        const char* name;
        int classes;
    };
    for (const Case& c : std::vector<Case>{{"benzene", 1},
                                           {"toluene", 5},
                                           {"naphthalene", 3},
                                           {"adamantane", 2},
                                           {"cubane", 1},
                                           {"pyridine", 4}}) {
        mkMolecule mol;
        perceptiontest::Build(perceptiontest::Named(c.name), mol);
        EXPECT_EQ(ClassCount(mol), c.classes) << c.name;
    }
    // Benzene's class 0 holds all six carbons; the cache returns the same object for the same key.
    mkMolecule benzene = minismiles::Molecule("C1=CC=CC=C1");
    mkSymmetry* s = benzene.GetSymmetry(0, 13);
    EXPECT_EQ(s, benzene.GetSymmetry(0, 13));
    EXPECT_TRUE(s->IsPerceived());
    EXPECT_TRUE(s->Perceive(false));
    mkSet members;
    s->GetAtomClassMembers(members, 3);
    EXPECT_EQ(SetMembers(members), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // Ethane with its hydrogens: the carbons are class 0, the six hydrogens class 1.
    mkMolecule ethane = minismiles::Molecule("[H]C([H])([H])C([H])([H])[H]");
    mkSymmetry* e = ethane.GetSymmetry(0, 13);
    EXPECT_EQ(e->GetAtomClass(1), 0);
    EXPECT_EQ(e->GetAtomClass(0), 1);
    e->GetAtomClassMembers(members, 0);
    EXPECT_EQ(members.Count(), 6);
    // An excluded hydrogen on an atom of no shared class is numbered after the single atoms.
    mkMolecule methanol = minismiles::Molecule("[H]OC");
    EXPECT_EQ(methanol.GetSymmetry(0, 13)->GetAtomClass(0), 2);

    // Two identical fragments: corresponding atoms share a class.
    mkMolecule two = minismiles::Molecule("CCO.CCO");
    mkSymmetry* t = two.GetSymmetry(0, 13);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(t->GetAtomClass(a), t->GetAtomClass(a + 3)) << a;

    // No atoms: complete at once, no classes.
    mkMolecule empty;
    mkSymmetry* none = empty.GetSymmetry(0, 13);
    EXPECT_TRUE(none->IsPerceived());
    EXPECT_EQ(none->GetAtomClass(0), -1);
}

TEST(mkSymmetryTest, ModesAndInvariants) {
    // A carboxylate's two oxygens are one class only when charges and bond orders are both ignored.
    mkMolecule acetate = minismiles::Molecule("CC(=O)[O-]");
    for (auto [modes, same] :
         std::vector<std::pair<std::int32_t, bool>>{{0, false},
                                                    {kmkEquivCharge, false},
                                                    {kmkEquivBondType, false},
                                                    {kmkEquivCharge | kmkEquivBondType, true}}) {
        mkSymmetry* s = acetate.GetSymmetry(modes, 13);
        EXPECT_EQ(s->GetAtomClass(2) == s->GetAtomClass(3), same) << modes;
    }
    // Isotopes count unless Isotopy is set.
    mkMolecule labelled = minismiles::Molecule("[13CH3]CC");
    EXPECT_EQ(ClassCount(labelled), 3);
    EXPECT_EQ(ClassCount(labelled, kmkEquivIsotopy), 2);
    // Labelled R atoms fall into classes by label; an unlabelled R and one labelled R share the key.
    mkMolecule rs = minismiles::Molecule("CC(C)C");
    for (int a : {0, 2, 3})
        rs.GetAtom(a)->m_type = 229;
    rs.GetAtom(0)->m_label = "R1";
    rs.GetAtom(2)->m_label = "R2";
    mkSymmetry* s = rs.GetSymmetry(0, 13);
    EXPECT_NE(s->GetAtomClass(0), s->GetAtomClass(2));
    EXPECT_NE(s->GetAtomClass(0), s->GetAtomClass(3));
    EXPECT_EQ(ClassCount(rs, kmkEquivRNumber), 2);

    // The 32-bit invariant: element, charge, radical, degree, hydrogens, mass difference, qualifier.
    mkMolecule mol = minismiles::Molecule("[13CH2-]C");
    std::vector<std::int32_t> inv;
    mkAtomInvariants32(mol, 0, inv, nullptr, nullptr, 13);
    const std::uint32_t expected = (6u << 24) | ((static_cast<std::uint32_t>(-1) & 0x3F) << 18) | (1u << 13) |
                                   (2u << 9) | (1u << 4) | (3u << 1);
    EXPECT_EQ(static_cast<std::uint32_t>(inv[0]), expected);
    mkAtomInvariants32(mol, 0x1 | 0x2 | 0x4 | 0x8 | 0x100, inv, nullptr, nullptr, 13);
    EXPECT_EQ(inv[0], 0);
    // Charges beyond 15 are clamped; a mass equal to the standard mass keeps qualifier 3.
    mkMolecule heavy = minismiles::Molecule("[12CH4]");
    heavy.GetAtom(0)->m_charge = 16;
    mkAtomInvariants32(heavy, 0, inv, nullptr, nullptr, 13);
    EXPECT_EQ((static_cast<std::uint32_t>(inv[0]) >> 18) & 0x3F, 15u);
    EXPECT_EQ((static_cast<std::uint32_t>(inv[0]) >> 1) & 0x7, 3u);
    EXPECT_EQ(mkMassDifference(*heavy.GetAtom(0)), 0);
    // A charge of -1 at level 12 sets the low word from bit 10 up.
    std::vector<std::uint64_t> inv64;
    mkAtomInvariants64(mol, 0, inv64, nullptr, nullptr, 12, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(inv64[0]) & 0xFFFFFC00u, 0xFFFFFC00u);

    // Bond codes at level 13: dative as single; at level 12 dative gets 3.
    mkMolecule dative = minismiles::Molecule("CN(C)(C)B(C)(C)C");
    dative.GetBond(3)->m_order = kmkOrderDative;
    for (auto [level, code] : std::vector<std::pair<int, int>>{{13, 5}, {12, 3}}) {
        mkSymm_Imp& imp = dative.GetSymmetry(0, level)->Imp();
        EXPECT_EQ(imp.m_neighbors.CodeAt(1, imp.m_neighbors.FindNeighbor(1, 4)), code) << level;
        EXPECT_EQ(imp.m_neighbors.CodeAt(1, imp.m_neighbors.FindNeighbor(1, 0)), 5) << level;
    }
    std::vector<std::uint8_t> bits;
    mkMolecule flex = minismiles::Molecule("C1=CC=CC=C1C");
    auto* list = new mkQueryBond(5, 6, kmkOrderList);
    list->m_qOrders = SetOf({1, 2}, 8);
    flex.ReplaceBond(6, list);
    mkBondOrderBits(flex, bits, 1, nullptr);
    EXPECT_EQ(bits[0], 64);
    EXPECT_EQ(bits[6], 6);
    mkBondOrderBits(flex, bits, 0, nullptr);
    EXPECT_EQ(bits[0], 4);
}

// Stereo not used (modes AtomStereo and BondStereo) at level 13 on the molecules of rdkit-data: two atoms
// share a class exactly when RDKit's CanonicalRankAtoms without tie breaks and chirality gives them one rank.
TEST(mkSymmetryTest, ClassesAgainstRdkit) {
    int compared = 0;
    for (const moltable::Molecule& table : perceptiontest::RingData()) {
        mkMolecule mol;
        perceptiontest::Build(table, mol);
        mkSymmetry* s = mol.GetSymmetry(kmkEquivAtomStereo | kmkEquivBondStereo, 13);
        ASSERT_TRUE(s->IsPerceived()) << table.name;
        bool same = true;
        for (int a = 0; a < mol.GetNA() && same; ++a)
            for (int b = a + 1; b < mol.GetNA() && same; ++b)
                same = (s->GetAtomClass(a) == s->GetAtomClass(b)) ==
                       (table.atoms.Int(static_cast<std::size_t>(a), "rank") ==
                        table.atoms.Int(static_cast<std::size_t>(b), "rank"));
        EXPECT_TRUE(same) << table.name << " (" << table.source << ")";
        ++compared;
    }
    EXPECT_EQ(compared, 2092);
}

// Stereo in the symmetry: a drawn centre with four different ligands is resolved and marks its ligands'
// entries with the position codes 9 to 12; a drawn centre with two equal ligands is not stereogenic; with
// AtomStereo no centre is pending; mirror images of a drawn centre keep one class count.
TEST(mkSymmetryTest, StereoCentres) {
    auto centre = [](mkMolecule& mol, const std::vector<int>& elements) {
        std::vector<DrawnAtom> atoms{{6, 0, 0, 0}};
        const double angles[] = {90, 210, 330};
        for (std::size_t k = 0; k < elements.size(); ++k)
            atoms.push_back({elements[k], std::cos(angles[k] * 3.14159265 / 180),
                             std::sin(angles[k] * 3.14159265 / 180), 0});
        std::vector<DrawnBond> bonds;
        for (std::size_t k = 0; k < elements.size(); ++k)
            bonds.push_back({0, static_cast<int>(k) + 1, 1, k == 0 ? 1 : 0});
        BuildDrawing(mol, atoms, bonds);
    };
    mkMolecule chiral;
    centre(chiral, {9, 17, 35});
    mkSymm_Imp& imp = chiral.GetSymmetry(0, 13)->Imp();
    EXPECT_TRUE(imp.m_asCentreCandidates.IsMember(0));
    EXPECT_FALSE(imp.m_asNonStereo.IsMember(0));
    std::set<int> codes;
    for (int l = 1; l <= 3; ++l)
        codes.insert(imp.m_neighbors.CodeAt(l, imp.m_neighbors.FindNeighbor(l, 0)));
    EXPECT_EQ(codes, (std::set<int>{9, 10, 11}));

    mkMolecule meso;
    centre(meso, {9, 6, 6});
    mkSymm_Imp& m = meso.GetSymmetry(0, 13)->Imp();
    if (m.m_asCentreCandidates.IsMember(0)) {
        EXPECT_TRUE(m.m_asNonStereo.IsMember(0));
    }
    EXPECT_EQ(meso.GetSymmetry(0, 13)->GetAtomClass(2), meso.GetSymmetry(0, 13)->GetAtomClass(3));

    mkSymm_Imp& off = chiral.GetSymmetry(kmkEquivAtomStereo, 13)->Imp();
    EXPECT_TRUE(off.m_asCentresPending.IsEmpty());
    for (int l = 1; l <= 3; ++l)
        EXPECT_EQ(off.m_neighbors.CodeAt(l, off.m_neighbors.FindNeighbor(l, 0)), 5);
}
