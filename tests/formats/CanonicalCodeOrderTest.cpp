// The canonical code of molecules read from SMILES does not depend on the order of their atoms and bonds:
// stereo molecules whose equal-looking atoms only stereo tells apart, metal chelates whose unspecified
// double bonds mark many equal ligand atoms, and two SMILES of one molecule.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CoreHooksScope.h"
#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "tests/support/CanonicalStability.h"

using canonicaltest::CodesUnderRenumbering;

TEST(CanonicalCodeOrder, OneCodeUnderThirtyOrderings) {
    const CoreHooksScope hooks;
    std::mt19937 rng(30);
    const char* cases[] = {
        // A ring diol: the gem-dimethyl groups hold one methyl cis and one trans to each hydroxyl.
        "O[C@@H]1C(C)(C)[C@H](O)C1(C)C",
        "O[C@@H]1C(C)(C)[C@@H](O)C1(C)C",
        // Metal acetylacetonates of the NCI set (first_5K.smi lines 4596, 4599, 4600, 4604, 4606).
        "CC1=[O+][Al]23([O+]=C(C)C1)([O+]=C(C)CC(=[O+]2)C)[O+]=C(C)CC(=[O+]3)C",
        "CC1=[O+][Co]23([O+]=C(C)C1)([O+]=C(C)CC(=[O+]2)C)[O+]=C(C)CC(=[O+]3)C",
        "CC1=[O+][Cr]23([O+]=C(C)C1)([O+]=C(C)CC(=[O+]2)C)[O+]=C(C)CC(=[O+]3)C",
        "CC1=[O+][Th]234([O+]=C(C)C1)([O+]=C(C)CC(=[O+]2)C)([O+]=C(C)CC(=[O+]3)C)[O+]=C(C)CC(=[O+]4)C",
        "CC1=[O+][Zr]234([O+]=C(C)C1)([O+]=C(C)CC(=[O+]2)C)([O+]=C(C)CC(=[O+]3)C)[O+]=C(C)CC(=[O+]4)C",
        // A bis-enamine of trans-cyclohexane-1,2-diamine (stereo_smiles.smi, line 1213).
        "CC1=NN(c2ccccc2)C(=S)/C1=C(\\N[C@H]1CCCC[C@H]1N/C(=C1\\C(=S)N(c2ccccc2)N=C1C)c1ccccc1)c1ccccc1",
        // cis,trans-Cyclohexane-1,3,5-triol in two writings: two carbinols are no centres of their own, but
        // their configurations make the third one r.
        "O[C@H]1C[C@H](O)C[C@H](O)C1",
        "O[C@H]1C[C@@H](O)C[C@H](O)C1",
        // The all-cis triol.
        "O[C@H]1C[C@@H](O)C[C@@H](O)C1",
    };
    for (const char* smiles : cases) {
        SCOPED_TRACE(smiles);
        EXPECT_EQ(CodesUnderRenumbering(smiles, 30, rng).size(), 1u);
    }
}

// Renumbering keeps the configurations of atoms that are no centres of their own but decide another: the
// pseudo-asymmetric carbinol of cis,trans-cyclohexane-1,3,5-triol stays r, and the molecule does not turn
// into the triol without stereo.
TEST(CanonicalCodeOrder, RenumberingKeepsConfigurationsThatDecideAnotherCentre) {
    const CoreHooksScope hooks;
    std::unique_ptr<mkMolecule> mol(
        SMILESToMolecule("O[C@H]1C[C@H](O)C[C@H](O)C1", 0, nullptr, nullptr, kmkErrDest_Discard));
    ASSERT_TRUE(mol);
    const mkNumberTable order = {8, 6, 0, 4, 2, 7, 1, 3, 5}; // atom i moves to order[i]
    for (int round = 0; round < 2; ++round) {
        mol->Reorder(order, nullptr, true);
        mol->InvalidatePerception();
        cipDescriptorAnalysis analysis(mol.get());
        std::vector<std::string> labels;
        for (int a = 0; a < mol->GetNA(); ++a)
            labels.push_back(analysis.GetAtomDescriptorText(a));
        std::vector<std::string> expected(9);
        expected[static_cast<std::size_t>(round == 0 ? order[1] : order[order[1]])] = "(r)";
        EXPECT_EQ(labels, expected) << "round " << round;
    }
    std::mt19937 rng(1);
    EXPECT_NE(CodesUnderRenumbering("O[C@H]1C[C@H](O)C[C@H](O)C1", 0, rng),
              CodesUnderRenumbering("OC1CC(O)CC(O)C1", 0, rng));
}

// Two SMILES of one molecule share the code; the other diastereomer has another.
TEST(CanonicalCodeOrder, OneMoleculeOneCode) {
    const CoreHooksScope hooks;
    std::mt19937 rng(2);
    const auto one = CodesUnderRenumbering("O[C@@H]1C(C)(C)[C@H](O)C1(C)C", 0, rng);
    const auto same = CodesUnderRenumbering("C1([C@H](O)C(C)(C)[C@@H]1O)(C)C", 0, rng);
    const auto other = CodesUnderRenumbering("O[C@@H]1C(C)(C)[C@@H](O)C1(C)C", 0, rng);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one, same);
    EXPECT_NE(one, other);
}

// Writings of one molecule that do and do not put direction marks on a double bond of a ring of fewer than
// 8 atoms share the code: such a bond has no configuration to carry. Each row is one molecule, its first
// writing unmarked there. A trans-cyclooctene keeps its configuration, unlike its cis form.
TEST(CanonicalCodeOrder, MarksOnASmallRingDoubleBondLeaveTheCode) {
    const CoreHooksScope hooks;
    std::mt19937 rng(3);
    const std::vector<std::vector<std::string>> molecules = {
        {"C1CCC=CC1", "C1CC/C=C\\C1"},
        {"C1(/C(C(=NN1c1cccc[n+]1C)C)=C/C1C=CC(=O)/C(=N\\Nc2ccc(OC)cc2)C=1)=O",
         "c1ccc([n+](c1)C)N1N=C(/C(=C\\C2=C/C(C(C=C2)=O)=N/Nc2ccc(cc2)OC)C1=O)C",
         "c1(N2C(/C(=C/C3=C/C(C(C=C3)=O)=N/Nc3ccc(OC)cc3)C(C)=N2)=O)cccc[n+]1C"},
    };
    for (const auto& writings : molecules) {
        const auto first = CodesUnderRenumbering(writings[0], 0, rng);
        ASSERT_EQ(first.size(), 1u) << writings[0];
        for (const std::string& other : writings)
            EXPECT_EQ(CodesUnderRenumbering(other, 0, rng), first) << other;
    }
    EXPECT_NE(CodesUnderRenumbering("C1CCC/C=C/CC1", 0, rng),
              CodesUnderRenumbering("C1CCC/C=C\\CC1", 0, rng));
}

// A bond order written at a ring digit between two aromatic atoms holds, as one written between them does:
// three writings of 2-methylbiphenylene, whose four-ring double bonds are chain bonds in the first and ring
// closures in the others, are one molecule.
TEST(CanonicalCodeOrder, BondOrdersAtRingDigitsBetweenAromaticAtoms) {
    const CoreHooksScope hooks;
    std::mt19937 rng(4);
    const auto first = CodesUnderRenumbering("c1(cc2=c3ccccc3=c2cc1)C", 0, rng);
    ASSERT_EQ(first.size(), 1u);
    for (const char* other : {"Cc1ccc2c(=c3ccccc=23)c1", "c1(cc2c(=c3c=2cccc3)cc1)C"})
        EXPECT_EQ(CodesUnderRenumbering(other, 0, rng), first) << other;
}
