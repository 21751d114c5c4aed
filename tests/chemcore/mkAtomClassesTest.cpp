// Where the valence rules apply: valenceless and undetermined atoms, undetermined bond orders, reserved
// pseudo elements, and whether a hydrogen count follows from the standard valence under the newer and the
// classic rule; also the van der Waals radius fallback and small core operations.
#include "chemcore/molutil/mkAtomClasses.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "chemcore/formula/mkVdwFallback.h"
#include "chemcore/mapper/mkRoundToInt.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "mkMoleculeTestSupport.h"
#include "tests/support/ScopedCoreSeams.h"

namespace {

TEST(mkAtomClassesTest, ValencelessAndUndeterminedAtoms) {
    const struct {
        int element;
        bool valenceless;
    } elements[] = {{221, true},  {228, true},  {128, true}, {218, true},  {222, false},
                    {225, false}, {226, false}, {6, false},  {111, false}, {240, true}};
    for (const auto& e : elements)
        EXPECT_EQ(mkIsValencelessAtom(mkAtom(e.element)), e.valenceless) << e.element;
    mkQueryAtom link(6);
    link.m_repeatCount = {1, 3};
    EXPECT_TRUE(mkIsValencelessAtom(link));

    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6}, {{0, 1, 1}, {1, 2, 0}});
    bool chargeQuery = true;
    EXPECT_FALSE(mkIsValenceUndetermined(mol, 0, &chargeQuery));
    EXPECT_FALSE(chargeQuery);
    mol.GetAtom(0)->m_charge = 4095;
    EXPECT_TRUE(mkIsValenceUndetermined(mol, 0, &chargeQuery));
    EXPECT_TRUE(chargeQuery);
    auto* ringOnly = new mkQueryAtom(6);
    ringOnly->m_qNumRingBonds = {2, 2};
    mol.ReplaceAtom(1, ringOnly);
    EXPECT_FALSE(mkIsValenceUndetermined(mol, 1, nullptr));
    ringOnly->m_qSubCountRange = {1, 2};
    EXPECT_TRUE(mkIsValenceUndetermined(mol, 1, nullptr));
    EXPECT_FALSE(mkIsBondOrderUndetermined(mol, 0));
    EXPECT_TRUE(mkIsBondOrderUndetermined(mol, 1));
}

TEST(mkAtomClassesTest, PseudoElementsReservedForInternalObjects) {
    const struct {
        int element;
        bool object, reserved;
    } cases[] = {{6, false, false},  {225, false, false}, {228, true, true}, {234, false, true},
                 {243, false, true}, {220, false, false}, {240, true, true}, {227, false, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(mkIsObjectPseudoElement(c.element), c.object) << c.element;
        EXPECT_EQ(mkIsReservedPseudoElement(c.element), c.reserved) << c.element;
    }
}

TEST(mkAtomClassesTest, ImpliedHydrogenCounts) {
    mkMolecule mol; // CH3-NH3+ and a sodium atom
    BuildMolecule(mol, {6, 7, 11}, {{0, 1, 1}});
    mol.GetAtom(1)->m_charge = 1;
    EXPECT_TRUE(mkIsHydrogenCountImplied(mol, 0, 14));
    EXPECT_TRUE(mkIsHydrogenCountImplied(mol, 1, 14));
    EXPECT_TRUE(mkIsHydrogenCountImplied(mol, 2, 14));    // a metal: no hydrogens
    EXPECT_TRUE(mkIsHydrogenCountImpliedClassic(mol, 1)); // isoelectronic with carbon
    EXPECT_TRUE(mkIsHydrogenCountImplied(mol, 1, 12));
    mol.GetAtom(0)->m_labelHCount = 1; // a label that differs from the valence
    mol.InvalidatePerception();
    EXPECT_FALSE(mkIsHydrogenCountImplied(mol, 0, 14));
    mol.MolFlags |= kmkMolHasOpenValences;
    EXPECT_FALSE(mkIsHydrogenCountImplied(mol, 1, 0));
}

TEST(mkAtomClassesTest, VanDerWaalsRadiusFallback) {
    // The tables are the force-field parameters', seams of the core: stand-ins here.
    ScopedCoreSeams seams;
    seams.Seams().firstAtomTypeVdw = [](const std::string& symbol, double& vdw) {
        if (symbol == "Cl") vdw = 1.75;
        if (symbol == "O") vdw = -1.0; // the first row has no value; later rows are not read
        return symbol == "Cl" || symbol == "O";
    };
    seams.Seams().elementCovalentRadius = [](const std::string& symbol, double& radius) {
        radius = 0.73;
        return symbol == "O" || symbol == "Cl";
    };
    EXPECT_EQ(GetFallbackVdwRadius("Cl"), 1.75);
    EXPECT_NEAR(GetFallbackVdwRadius("O"), 0.73 * 1.8, 1e-12);
    EXPECT_EQ(GetFallbackVdwRadius("CL"), 1.5); // symbols match case-sensitively
    EXPECT_EQ(GetFallbackVdwRadius("Xx"), 1.5);
}

TEST(mkAtomClassesTest, SmallCoreOperations) {
    EXPECT_EQ(mkRoundToInt(2.5), 3);
    EXPECT_EQ(mkRoundToInt(-2.5), -3);
    EXPECT_EQ(mkRoundToInt(-0.4), 0);
    // A value read from a file may lie outside the int range: the result stays defined.
    EXPECT_EQ(mkRoundToInt(1e300), INT32_MIN);
    EXPECT_EQ(mkRoundToInt(-1e300), INT32_MIN);
    EXPECT_EQ(mkRoundToInt(2147483646.6), INT32_MAX);
    EXPECT_EQ(mkRoundToInt(2147483647.6), INT32_MIN);
    EXPECT_EQ(mkRoundToInt(std::nan("")), INT32_MIN);
    mkMolecule mol;
    BuildMolecule(mol, {6, 8, 7}, {{0, 1, 1}});
    mkAdj* adj = mol.GetAdj();
    EXPECT_EQ(adj->GetOtherAtom(0, 0), 1);
    EXPECT_EQ(adj->GetOtherAtom(0, 1), 0);
    EXPECT_EQ(SetMembers(mol.GetAlf()->GetFragmentOfAtom(1)), (std::vector<int>{0, 1}));
    EXPECT_EQ(SetMembers(mol.GetAlf()->GetFragmentOfAtom(2)), (std::vector<int>{2}));
}

} // namespace
