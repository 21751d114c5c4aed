#include "chemcore/formula/mkProteinAnalyzer.h"

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct Atom {
    int element;
    double x, y;
};

mkMolecule Build(std::initializer_list<Atom> atoms, std::initializer_list<std::pair<int, int>> bonds) {
    mkMolecule mol;
    for (const Atom& a : atoms)
        mol.AppendAtom(mkNewAtom(a.element, a.x, a.y, 0));
    for (const auto& [a, b] : bonds)
        mol.AppendBond(mkNewBond(a, b, 1));
    return mol;
}

using Totals = std::array<std::int32_t, 4>; // H, C, N, O

TEST(mkProteinAnalyzer, MoleculesWithoutResiduesOrNeighbours) {
    mkMolecule plain = Build({{6, 0, 0}, {8, 1, 0}}, {{0, 1}});
    mkProteinAnalyzer none(plain, nullptr);
    EXPECT_TRUE(none.GetChains().empty());
    EXPECT_EQ(none.GetFormulaCorrection(), (Totals{0, 0, 0, 0}));

    mkMolecule lone = Build({{128, 0, 0}}, {});
    mkProteinAnalyzer one(lone, nullptr);
    ASSERT_EQ(one.GetChains().size(), 1u);
    EXPECT_FALSE(one.GetChains()[0].cyclic);
    EXPECT_EQ(one.GetChains()[0].nCap, -1);
    EXPECT_EQ(one.GetWarningFlags(), 0u);
    EXPECT_EQ(one.GetFormulaCorrection(), (Totals{0, 0, 0, 0}));
}

TEST(mkProteinAnalyzer, CapsDecideTheTerminiAndTheCorrection) {
    struct Case {
        int nCapElement, cCapElement; // 0: no cap
        bool carbonyl;                // the C cap is a carbon with a double bond to an oxygen
        Totals totals;
        std::uint32_t warnings;
    } cases[] = {
        {1, 8, false, {-6, 0, 0, -3}, 0},                  // H ... O: the O end is the C-terminus
        {8, 1, false, {-6, 0, 0, -3}, 0},                  // drawn the other way round
        {7, 6, true, {-7, -1, -1, -4}, 0},                 // amine N cap, carbonyl C cap
        {8, 8, false, {-6, 0, 0, -3}, kmkPepBothCarboxyl}, // both ends carboxyl-like
        {7, 7, false, {-7, 0, -1, -3}, kmkPepBothAmino},   // both ends amino-like
        {0, 0, false, {-4, 0, 0, -2}, kmkPepNoTerminus},   // no caps at all
    };
    for (const Case& c : cases) {
        mkMolecule mol = Build({{128, 0, 0}, {129, 1.5, 0}, {130, 3, 0}}, {{0, 1}, {1, 2}});
        if (c.nCapElement) {
            mol.AppendAtom(mkNewAtom(c.nCapElement, -1.5, 0, 0));
            mol.AppendBond(mkNewBond(0, mol.GetNA() - 1, 1));
        }
        if (c.cCapElement) {
            mol.AppendAtom(mkNewAtom(c.cCapElement, 4.5, 0, 0));
            mol.AppendBond(mkNewBond(2, mol.GetNA() - 1, 1));
            if (c.carbonyl) {
                mol.AppendAtom(mkNewAtom(8, 4.5, 1.5, 0));
                mol.AppendBond(mkNewBond(mol.GetNA() - 2, mol.GetNA() - 1, 2));
            }
        }
        mkProteinAnalyzer analysis(mol, nullptr);
        SCOPED_TRACE(c.nCapElement * 100 + c.cCapElement);
        ASSERT_EQ(analysis.GetChains().size(), 1u);
        EXPECT_EQ(analysis.GetFormulaCorrection(), c.totals);
        EXPECT_EQ(analysis.GetWarningFlags(), c.warnings);
        const mkPeptideChain& chain = analysis.GetChains()[0];
        EXPECT_EQ(chain.sequence.size(), 3u);
        if (c.nCapElement == 8 && c.cCapElement == 1) {
            EXPECT_EQ(chain.sequence, (std::vector<std::int32_t>{2, 1, 0}));
            EXPECT_EQ(chain.nCap, 4);
        } else {
            EXPECT_EQ(chain.sequence, (std::vector<std::int32_t>{0, 1, 2}));
        }
    }
}

TEST(mkProteinAnalyzer, RingsBranchesSideLinksAndBridges) {
    // A ring of four residues has four joinings.
    mkMolecule ring =
        Build({{128, 0, 0}, {128, 1.5, 0}, {128, 1.5, 1.5}, {128, 0, 1.5}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
    mkProteinAnalyzer cyclic(ring, nullptr);
    ASSERT_EQ(cyclic.GetChains().size(), 1u);
    EXPECT_TRUE(cyclic.GetChains()[0].cyclic);
    EXPECT_EQ(cyclic.GetChains()[0].sequence, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(cyclic.GetFormulaCorrection(), (Totals{-8, 0, 0, -4}));

    // A residue with three residue neighbours: the third link is a branch and starts a chain of its own.
    mkMolecule branched =
        Build({{128, 0, 0}, {129, -1.5, 0}, {129, 1.5, 0}, {129, 0, 1.5}}, {{0, 1}, {0, 2}, {0, 3}});
    mkProteinAnalyzer branch(branched, nullptr);
    EXPECT_TRUE(branch.GetWarningFlags() & kmkPepBranch);
    ASSERT_EQ(branch.GetChains().size(), 2u);
    EXPECT_EQ(branch.GetChains()[0].residues.Count(), 3);
    EXPECT_EQ(branch.GetChains()[1].residues.Count(), 1);

    // Serine (133) with an oxygen on its side, in a chain capped by H and O: once both caps are known the
    // oxygen can only be a side link.
    mkMolecule serine =
        Build({{128, 0, 0}, {133, 1.5, 0}, {128, 3, 0}, {8, 1.5, 1.5}, {1, -1.5, 0}, {8, 4.5, 0}},
              {{0, 1}, {1, 2}, {1, 3}, {0, 4}, {2, 5}});
    mkProteinAnalyzer side(serine, nullptr);
    ASSERT_EQ(side.GetChains().size(), 1u);
    EXPECT_TRUE(side.GetChains()[0].sideLinks.IsMember(3));
    EXPECT_EQ(side.GetChains()[0].nCap, 4);
    EXPECT_EQ(side.GetChains()[0].cCap, 5);
    EXPECT_EQ(side.GetFormulaCorrection(), (Totals{-6, 0, 0, -3}));

    // Two cysteines (147) bonded to each other and each to a glycine: a bridge, not a chain link; the
    // turn at the first cysteine is a right angle.
    mkMolecule bridged = Build({{128, 0, 0}, {147, 1.5, 0}, {147, 1.5, 1.5}, {128, 3, 1.5}, {128, 3, 0}},
                               {{0, 1}, {1, 2}, {2, 3}, {1, 4}});
    mkProteinAnalyzer bridge(bridged, nullptr);
    ASSERT_EQ(bridge.GetBridges().size(), 1u);
    EXPECT_EQ(bridge.GetBridges()[0], (std::pair<std::int32_t, std::int32_t>{1, 2}));
    EXPECT_EQ(bridge.GetChains().size(), 2u);
    for (const mkPeptideChain& chain : bridge.GetChains())
        EXPECT_FALSE(chain.links.IsMember(1));
}

TEST(mkProteinAnalyzer, CopiesKeepTheResults) {
    mkMolecule mol = Build({{128, 0, 0}, {128, 1.5, 0}, {1, -1.5, 0}, {8, 3, 0}}, {{0, 1}, {0, 2}, {1, 3}});
    auto original = std::make_unique<mkProteinAnalyzer>(mol, nullptr);
    mkProteinAnalyzer copy(*original);
    original.reset();
    EXPECT_EQ(copy.GetFormulaCorrection(), (Totals{-4, 0, 0, -2}));
    ASSERT_EQ(copy.GetChains().size(), 1u);
    EXPECT_EQ(copy.GetChains()[0].nCap, 2);
    EXPECT_EQ(copy.GetChains()[0].cCap, 3);
}

} // namespace
