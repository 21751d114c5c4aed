// Bond order codes for the invariants under each model of delocalisation.
#include <gtest/gtest.h>

#include <vector>

#include "PerceptionTestSupport.h"
#include "chemcore/molutil/mkBondOrderCodes.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "tests/support/MiniSmiles.h"

namespace {

TEST(mkBondOrderCodes, EachModelRecodesItsDelocalisedBonds) {
    // Toluene with its methyl bond made a list-query bond, and a propyl chain; the ring bonds are
    // delocalised in every model, the code 7 stays in every mode.
    mkMolecule mol = minismiles::Molecule("C1=CC=CC=C1CCC");
    mol.GetBond(6)->m_order = 7;
    // The older model (mode 1) holds only bonds drawn delocalised: the Kekule ring keeps its orders.
    const std::vector<std::int32_t> ring6 = {6, 6, 6, 6, 6, 6, 7, 1, 1};
    struct Case {
        int mode;
        std::vector<std::int32_t> codes;
    } cases[] = {{0, ring6},
                 {1, {2, 1, 2, 1, 2, 1, 7, 1, 1}},
                 {3, ring6},
                 {2, {1, 1, 1, 1, 1, 1, 7, 1, 1}},
                 {9, {1, 1, 1, 1, 1, 1, 7, 1, 1}}};
    for (const Case& c : cases) {
        std::vector<std::int32_t> codes{42};
        mkGetBondOrderCodes(codes, mol, c.mode, true);
        EXPECT_EQ(codes, c.codes) << c.mode;
    }
    // An empty slot gets 0.
    mkMolecule chain = minismiles::Molecule("CC=CC#C");
    chain.DeleteBond(0);
    std::vector<std::int32_t> codes;
    mkGetBondOrderCodes(codes, chain, 2, false);
    EXPECT_EQ(codes, (std::vector<std::int32_t>{0, 1, 1, 1}));
    // Drawn delocalised, the ring is in the older model's set as well.
    mkMolecule drawn = minismiles::Molecule("C1=CC=CC=C1");
    for (int b = 0; b < 6; ++b)
        drawn.GetBond(b)->m_order = 6;
    mkGetBondOrderCodes(codes, drawn, 1, true);
    EXPECT_EQ(codes, (std::vector<std::int32_t>(6, 6)));
}

} // namespace
