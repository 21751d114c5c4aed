// The molecule's stereo analyses: tables of values and sources, the override by stored stereo, the reading
// of double bonds, cumulenes and misplaced hashes, the perceived stereo with symmetry and hydrogens ruled
// out, the builders installed in the molecule, and odd drawings that must give neutral values.
#include "chemcore/stereo/mkGraphicalStereo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "StereoTestSupport.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/stereo/mkStereo.h"

namespace {

// CHFClBr drawn with a wedge to the fluorine (atom 1) and Cl, Br clockwise after it: parity 1 when the
// wedge is up.
void DrawCentre(mkMolecule& mol, int wedge = kmkGStereoUp) {
    BuildDrawing(mol, {{6, 0, 0, 0}, {9, 0, 1, 0}, {17, 0.866, -0.5, 0}, {35, -0.866, -0.5, 0}},
                 {{0, 1, 1, wedge}, {0, 2, 1}, {0, 3, 1}});
}

TEST(GraphicalStereoTest, TablesOfAMoleculeWithoutDoubleBonds) {
    mkMolecule mol;
    DrawCentre(mol);
    mkGraphicalStereo* g = mol.GetGraphicalStereo();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(mol.GetGraphicalStereo(), g); // cached
    EXPECT_EQ(g->GetAtomValue(0), 1);
    EXPECT_EQ(g->GetAtomSource(0), kmkSourceStereoBonds);
    EXPECT_EQ(g->GetAtomValue(1), 0); // fewer than three neighbours
    EXPECT_EQ(g->GetAtomSource(1), kmkSourceStereoBonds);
    EXPECT_EQ(g->GetAtomValue(-1), 4);
    EXPECT_EQ(g->GetAtomValue(4), 4);
    EXPECT_EQ(g->GetBondValue(3), 4);
    EXPECT_TRUE(g->m_bonds.m_bsIncapable.IsFull());
    EXPECT_TRUE(g->GetStereoBonds().IsEmpty());
    EXPECT_EQ(g->GetStereoAtoms().Next(-1), 0);
    EXPECT_TRUE(g->m_bsWedgeOriginAtoms.IsMember(0));
    EXPECT_TRUE(g->m_bsWedgeBonds.IsMember(0));
    mol.InvalidatePerception();
    EXPECT_NE(mol.GetGraphicalStereo(), nullptr);
}

TEST(GraphicalStereoTest, StoredStereoOverridesTheDrawingExceptWhereItIsIncapable) {
    mkMolecule mol;
    DrawCentre(mol);
    mol.GetAtom(0)->SetNonGSter(2);
    mol.GetAtom(1)->SetNonGSter(1);
    mkGraphicalStereo* g = mol.GetGraphicalStereo();
    EXPECT_EQ(g->GetAtomValue(0), 2);
    EXPECT_EQ(g->GetAtomSource(0), kmkSourceStereoBonds);
    EXPECT_EQ(g->m_graphicalAtomValues[0], 1);
    EXPECT_EQ(g->GetAtomValue(1), 0);
}

TEST(GraphicalStereoTest, FalseCentresReadIncapableThroughTheQueries) {
    mkMolecule mol; // two explicit hydrogens on a drawn centre
    BuildDrawing(mol,
                 {{6, 0, 0, 0}, {1, 0, 1, 0}, {1, -0.866, -0.5, 0}, {35, 0.866, -0.5, 0}, {8, 0, -1.2, 0}},
                 {{0, 1, 1, kmkGStereoUp}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}});
    mkGraphicalStereo* g = mol.GetGraphicalStereo();
    EXPECT_NE(g->m_atoms.GetValue(0), 0);
    EXPECT_EQ(g->GetAtomValue(0), 0);
    EXPECT_TRUE(g->GetIncapableAtoms().IsMember(0));
    EXPECT_EQ(mol.GetStereo()->GetAtomDescriptor(0), 0);
}

TEST(GraphicalStereoTest, DoubleBondsCumulenesAndTheirSets) {
    mkMolecule either; // an Either-marked double bond whose geometry says cis
    BuildDrawing(either, {{6, 0, 0, 0}, {6, 1, 0.5, 0}, {6, 2, 0, 0}, {6, 2.5, -0.8, 0}},
                 {{0, 1, 1}, {1, 2, 2, kmkGStereoEither}, {2, 3, 1}});
    mkGraphicalStereo* g = either.GetGraphicalStereo();
    EXPECT_EQ(g->GetBondValue(1), 3);
    EXPECT_EQ(g->m_doubleBondGeometry[1], 1);
    EXPECT_EQ(g->GetDoubleBondRelation(1, 0, 3), 0);
    EXPECT_TRUE(g->m_bsEitherBonds.IsMember(1));

    mkMolecule allene; // C0 C1=C2=C3 C4
    BuildDrawing(allene, {{6, 0, 0.5, 0}, {6, 1, 0, 0}, {6, 2, 0, 0}, {6, 3, 0, 0}, {6, 4, 0.5, 0}},
                 {{0, 1, 1}, {1, 2, 2}, {2, 3, 2}, {3, 4, 1}});
    g = allene.GetGraphicalStereo();
    ASSERT_EQ(g->m_cumuleneChains.size(), 1u);
    EXPECT_EQ(g->GetAtomSource(2), kmkSourceCumulene);
    EXPECT_TRUE(g->IsAxialCenter(2));
    EXPECT_EQ(g->m_bonds.GetSource(1), kmkSourceNone);

    // A double bond with an end of total degree two (a carbocation) is stereogenic only in a ring of up to
    // eight atoms.
    for (const int size : {8, 9}) {
        mkMolecule ring;
        std::vector<DrawnAtom> atoms;
        std::vector<DrawnBond> bonds;
        for (int k = 0; k < size; ++k) {
            const double t = 6.283185307179586 * k / size;
            atoms.push_back({6, 2 * std::cos(t), 2 * std::sin(t), 0});
            bonds.push_back({k, (k + 1) % size, k == 0 ? 2 : 1});
        }
        atoms.push_back({6, 3.5, 0.6, 0}); // a substituent on atom 1 makes one end three-connected
        bonds.push_back({1, size, 1});
        BuildDrawing(ring, atoms, bonds);
        ring.GetAtom(0)->m_charge = 1;
        g = ring.GetGraphicalStereo();
        EXPECT_EQ(g->m_bsNonStereogenicDoubleBonds.IsMember(0), size == 9) << size;
    }
}

TEST(GraphicalStereoTest, AHashPointingAtACentreCountsForIt) {
    mkMolecule mol; // the hash starts at the methyl carbon 4 and ends at the centre 0
    BuildDrawing(mol, {{6, 0, 0, 0}, {9, 0, 1, 0}, {17, 0.866, -0.5, 0}, {35, -0.866, -0.5, 0}, {6, 0, 2, 0}},
                 {{0, 2, 1}, {0, 3, 1}, {0, 1, 1}, {4, 1, 1}});
    mol.GetBond(3)->m_gstereo = kmkGStereoNone;
    // Drawn from the fluorine towards the centre: the fluorine is no centre, the carbon is.
    mkBond* hash = mol.GetBond(2);
    hash->m_iatm1 = 1;
    hash->m_iatm2 = 0;
    hash->m_gstereo = kmkGStereoDown;
    mkGraphicalStereo* g = mol.GetGraphicalStereo();
    EXPECT_TRUE(g->m_bsReversedHashBonds.IsMember(2));
    EXPECT_EQ(g->GetAtomValue(0), 2); // read as a hash from the centre
    mkMolecule direct;
    DrawCentre(direct, kmkGStereoDown);
    EXPECT_EQ(direct.GetGraphicalStereo()->GetAtomValue(0), 2);
}

TEST(GraphicalStereoTest, PerceivedStereoRulesOutHydrogensAndSymmetry) {
    mkMolecule hydrogens; // one explicit and one implicit hydrogen
    BuildDrawing(hydrogens, {{6, 0, 0, 0}, {1, 0, 1, 0}, {17, -0.866, -0.5, 0}, {35, 0.866, -0.5, 0}},
                 {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}});
    EXPECT_EQ(hydrogens.GetStereo()->GetAtomDescriptor(0), 0);

    mkMolecule pair; // a centre with two neighbours of one symmetry class (the chlorines)
    BuildDrawing(pair, {{6, 0, 0, 0}, {9, 0, 1, 0}, {17, -0.866, -0.5, 0}, {17, 0.866, -0.5, 0}},
                 {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}});
    EXPECT_EQ(pair.GetGraphicalStereo()->GetAtomValue(0), 3);
    EXPECT_EQ(pair.GetStereo()->GetAtomDescriptor(-1), 4);
    EXPECT_EQ(pair.GetStereo()->GetAtomDescriptor(99), 4);
    // Drawn with a wedge it is a candidate of the symmetry perception, which rules it out.
    pair.GetBond(0)->m_gstereo = kmkGStereoUp;
    pair.InvalidatePerception();
    EXPECT_EQ(pair.GetStereo()->GetAtomDescriptor(0), 0);
}

TEST(GraphicalStereoTest, StoringAndClearingStoredStereo) {
    mkMolecule mol;
    DrawCentre(mol);
    StorePerceivedStereo(mol);
    EXPECT_EQ(mol.GetAtom(0)->GetNonGSter(), 1);
    EXPECT_EQ(mol.GetAtom(1)->GetNonGSter(), 0); // incapable
    mol.GetAtom(0)->SetNonGSter(2);
    StorePerceivedStereo(mol); // existing values stay
    EXPECT_EQ(mol.GetAtom(0)->GetNonGSter(), 2);
    mol.GetAtom(0)->SetNonGSter(1);
    mol.InvalidatePerception();
    EXPECT_TRUE(mol.GetStereo()->RemoveUnneededNonGraphicalStereo(mol)); // equal to the drawing
    EXPECT_EQ(mol.GetAtom(0)->GetNonGSter(), 0);
    mol.InvalidatePerception();
    EXPECT_FALSE(mol.GetStereo()->RemoveUnneededNonGraphicalStereo(mol));
}

TEST(GraphicalStereoTest, ExchangingTwoMoleculesContentsMovesTheirAnalyses) {
    mkMolecule mol;
    DrawCentre(mol);
    mkMolecule other;
    mkGraphicalStereo* g = mol.GetGraphicalStereo();
    other.Swap(mol);
    EXPECT_EQ(g->m_pMolecule, &other);
}

TEST(GraphicalStereoTest, OddDrawingsGiveNeutralValuesAndLogWarnings) {
    std::ostringstream log;
    mkCoreLog().Fork().AddOutput(log.rdbuf());
    const struct {
        const char* what;
        std::vector<DrawnAtom> atoms;
        std::vector<DrawnBond> bonds;
        int value;
    } cases[] = {
        {"no coordinates",
         {{6, 0, 0, 0}, {9, 0, 0, 0}, {17, 0, 0, 0}, {35, 0, 0, 0}},
         {{0, 1, 1, kmkGStereoUp}, {0, 2, 1}, {0, 3, 1}},
         3},
        {"a ligand on the centre",
         {{6, 0, 0, 0}, {9, 0, 0, 0}, {17, -0.866, -0.5, 0}, {35, 0.866, -0.5, 0}},
         {{0, 1, 1, kmkGStereoUp}, {0, 2, 1}, {0, 3, 1}},
         3},
        {"four marks up",
         {{6, 0, 0, 0}, {9, 0, 1, 0}, {17, -1, 0, 0}, {35, 1, 0, 0}, {8, 0, -1, 0}},
         {{0, 1, 1, 1}, {0, 2, 1, 1}, {0, 3, 1, 1}, {0, 4, 1, 1}},
         3},
        {"five ligands",
         {{6, 0, 0, 0}, {9, 0, 1, 0}, {17, -1, 0, 0}, {35, 1, 0, 0}, {8, 0, -1, 0}, {7, 1, 1, 0}},
         {{0, 1, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {0, 5, 1}},
         0},
        {"a wedge at a non-centre", {{6, 0, 0, 0}, {6, 1, 0, 0}}, {{0, 1, 1, kmkGStereoUp}}, 0},
        {"an unknown mark code",
         {{6, 0, 0, 0}, {9, 0, 1, 0}, {17, -0.866, -0.5, 0}, {35, 0.866, -0.5, 0}},
         {{0, 1, 1, 77}, {0, 2, 1}, {0, 3, 1}},
         3},
        {"coordinates that are no numbers",
         {{6, 0, 0, 0}, {9, std::nan(""), 1, 0}, {17, HUGE_VAL, -0.5, 0}, {35, 0.866, -HUGE_VAL, 0}},
         {{0, 1, 1, kmkGStereoUp}, {0, 2, 1}, {0, 3, 1}},
         3},
        {"a planar allene in space",
         {{6, 1, 0, 0}, {6, 0, 0, 0}, {6, -1, 0, 0}, {9, 1.5, 0, 0.8}, {17, -1.5, 0, -0.8}},
         {{0, 1, 2}, {1, 2, 2}, {0, 3, 1}, {2, 4, 1}},
         0},
    };
    for (const auto& c : cases) {
        mkMolecule mol;
        BuildDrawing(mol, c.atoms, c.bonds);
        mkGraphicalStereo* g = mol.GetGraphicalStereo();
        EXPECT_EQ(g->GetAtomValue(0), c.value) << c.what;
        EXPECT_NO_THROW(DescriptorsOf(mol)) << c.what;
    }
    mkCoreLog().flush();
    EXPECT_NE(log.str().find("has conflicting stereobonds"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("has a planar environment"), std::string::npos) << log.str();

    // Wedges from both ends of one bond and empty atom slots.
    mkMolecule holes;
    DrawCentre(holes);
    holes.AppendAtom(nullptr);
    holes.AppendBond(mkNewBond(3, 1, 1));
    holes.GetBond(3)->m_gstereo = kmkGStereoDown;
    holes.InvalidatePerception();
    EXPECT_NO_THROW({
        try {
            holes.GetGraphicalStereo();
            DescriptorsOf(holes);
        } catch (const mkErr2&) {
        }
    });
    mkCoreLog().Fork().RemoveOutput(log.rdbuf());
}

} // namespace
