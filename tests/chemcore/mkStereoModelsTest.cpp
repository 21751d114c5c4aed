// Stereo models from stored parities: ligand exchanges and the parity they carry, normalisation,
// comparison, copies with warnings, the factory, the double-bond description, cis/trans relations and the
// ends of cumulated chains.
#include "chemcore/stereo/mkStereoModels.h"

#include <gtest/gtest.h>

#include <memory>

#include "StereoTestSupport.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "mkMoleculeTestSupport.h"

namespace {

std::vector<int> LigandsOf(const mkStereo_Base& m) {
    return {m.ligands[0], m.ligands[1], m.ligands[2], m.ligands[3]};
}

TEST(mkStereoModelsTest, SwappingTetrahedralLigandsTogglesOnlyADeterminedParity) {
    // 1 and 2 are the two opposite configurations, so an exchange turns one into the other. 0 and
    // 3 name no handedness and stay as they are.
    const struct { int parity, after; } cases[] = {{1, 2}, {2, 1}, {0, 0}, {3, 3}};
    for (const auto& c : cases) {
        mkStereo_sp3 model(5, 1, 2, 3, 4, 11, 12, 13, 14, c.parity);
        // Exchanging a position with itself is no exchange, so even a determined parity must stay.
        model.SwapLigands(2, 2);
        EXPECT_EQ(model.parity, c.parity);
        model.SwapLigands(0, 1);
        EXPECT_EQ(model.parity, c.after);
        EXPECT_EQ(LigandsOf(model), (std::vector<int>{2, 1, 3, 4}));
        // The bond numbers travel with their ligands: ligand 2 came with bond 12, so that bond is
        // now first.
        EXPECT_EQ(model.ligandBonds[0], 12);
    }
}

TEST(mkStereoModelsTest, NormalisedLigandOrders) {
    // Ligands sort upwards with the missing one, -1, last. Going from (7, -1, 3, 5) to (3, 5, 7,
    // -1) takes an even number of exchanges, so the parity stays 1.
    mkStereo_sp3 sp3(0, 7, -1, 3, 5, 0, 0, 0, 0, 1);
    sp3.NormalizeLigands();
    EXPECT_EQ(LigandsOf(sp3), (std::vector<int>{3, 5, 7, -1}));
    EXPECT_EQ(sp3.parity, 1);

    mkMolecule none;
    // No bond is named and the molecule is empty, so the ligands are filled in by hand and the
    // parity is just the given 2.
    mkStereo_sp2 dbd(&none, -1, 2);
    // Slots 0 and 1 belong to one end, 2 and 3 to the other. Sorting (9, 4) into (4, 9) is one
    // exchange within an end and turns 2 into 1; putting the end with ligand 2 first moves whole
    // pairs and does not change the parity.
    const int ligands[4] = {9, 4, 2, -1};
    std::copy(ligands, ligands + 4, dbd.ligands);
    dbd.NormalizeLigands();
    EXPECT_EQ(LigandsOf(dbd), (std::vector<int>{2, -1, 4, 9}));
    EXPECT_EQ(dbd.parity, 1);

    mkStereo_sp2 empty(&none, -1, 2);
    // An end without ligands goes first. Only the pairs change places, so the parity stays 2.
    const int lone[4] = {3, -1, -1, -1};
    std::copy(lone, lone + 4, empty.ligands);
    empty.NormalizeLigands();
    EXPECT_EQ(LigandsOf(empty), (std::vector<int>{-1, -1, 3, -1}));
    EXPECT_EQ(empty.parity, 2);

    mkStereo_sp3 moved(0, 1, 2, 3, 4, 0, 0, 0, 0, 1);
    // 99 is neither a ligand nor a slot of this model, so the call must leave both order and
    // parity alone.
    moved.MoveLigandTo(1, 99);
    EXPECT_EQ(LigandsOf(moved), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(moved.parity, 1);
}

TEST(mkStereoModelsTest, SameConfigurationWhateverTheOrder) {
    mkStereo_sp3 a(0, 1, 2, 3, -1, 0, 0, 0, 0, 1);
    mkStereo_sp3 b(0, -1, 3, 1, 2, 0, 0, 0, 0, 2); // (1 2 3 -1) under an odd permutation
    EXPECT_TRUE(a.IsSameConfiguration(b));
    // One exchange brings (2 1 3 -1) into the order of a and turns its parity 1 into 2, which
    // differs from a.
    mkStereo_sp3 c(0, 2, 1, 3, -1, 0, 0, 0, 0, 1);
    EXPECT_FALSE(a.IsSameConfiguration(c));
}

TEST(mkStereoModelsTest, CopiesOwnTheirWarnings) {
    auto model = std::make_unique<mkStereo_sp3>(0, 1, 2, 3, 4, 0, 0, 0, 0, 1);
    model->SetWarning(new mkErr(kmkErrStereoConflicting, 0));
    auto copy = std::make_unique<mkStereo_sp3>(*model);
    ASSERT_NE(copy->GetWarning(), nullptr);
    EXPECT_NE(copy->GetWarning(), model->GetWarning());
    // With the source gone, a shared warning pointer would dangle; reading the code through the
    // copy needs a warning of its own.
    model.reset();
    EXPECT_EQ(copy->GetWarning()->m_code, kmkErrStereoConflicting);
}

TEST(StoredParityTest, DoubleBondDescriptionsAndCisTransRelations) {
    mkMolecule butene; // C0 C1=C2 C3, trans
    BuildDrawing(butene, {{6, 0, 0, 0}, {6, 1, 0.5, 0}, {6, 2, 0, 0}, {6, 3, 0.5, 0}},
                 {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}});
    mkDoubleBondDescription d;
    // Bond 1 is the double bond. Each end has one drawn substituent, so the second slot holds -1.
    d.Build(&butene, 1);
    EXPECT_EQ(d.endA, 1);
    EXPECT_EQ(d.endB, 2);
    EXPECT_EQ(d.ligA1, 0);
    EXPECT_EQ(d.ligA2, -1);
    EXPECT_EQ(d.ligB1, 3);
    // The parity comes from the argument: 2 reads as trans and 1 as cis, whatever the drawing
    // shows. The cis query also names its ligands in reverse order, which must not matter.
    mkStereo_sp2 trans(&butene, 1, 2);
    EXPECT_EQ(trans.GetRelation(0, 3), kmkRelationTrans);
    mkStereo_sp2 cis(&butene, 1, 1);
    EXPECT_EQ(cis.GetRelation(3, 0), kmkRelationCis);
    EXPECT_EQ(butene.GetGraphicalStereo()->GetDoubleBondRelation(1, 0, 3), kmkRelationTrans);
    // Bond 0 is a single bond, so it has no relation and gives 0.
    EXPECT_EQ(butene.GetGraphicalStereo()->GetDoubleBondRelation(0, 0, 3), 0);

    mkMolecule terminal; // a CH2= end has one neighbour and no substituents
    BuildDrawing(terminal, {{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 2, 0.5, 0}}, {{0, 1, 2}, {1, 2, 1}});
    // d is reused, so Build has to overwrite the ligand 0 left from butene with -1.
    d.Build(&terminal, 0);
    EXPECT_EQ(d.ligA1, -1);
    EXPECT_EQ(d.ligA2, -1);
}

TEST(StoredParityTest, CumuleneChainEnds) {
    mkMolecule pentadiene; // C0 C1=C2=C3 C4
    BuildDrawing(pentadiene, {{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 2, 0, 0}, {6, 3, 0, 0}, {6, 4, 0, 0}},
                 {{0, 1, 1}, {1, 2, 2}, {2, 3, 2}, {3, 4, 1}});
    // Atom 2 is the middle of the chain and 1 is the stored parity. All atoms lie on one line, so
    // the drawing could not supply it.
    mkStereo_Tet_Cumulenyl allene(&pentadiene, 2, 1, nullptr);
    EXPECT_EQ(allene.chainEnds[0], 1);
    EXPECT_EQ(allene.chainEnds[1], 3);
    EXPECT_EQ(allene.terminalBonds[0], 1);
    EXPECT_EQ(allene.centre, 2);
    // Each chain end owns two slots: atom 1 gives 0 and a missing ligand, atom 3 gives 4 and a
    // missing ligand.
    EXPECT_EQ(LigandsOf(allene), (std::vector<int>{0, -1, 4, -1}));
    EXPECT_EQ(allene.parity, 1);

    mkMolecule branched; // a chain bond with three chain neighbours
    BuildDrawing(branched, {{6, 0, 0, 0}, {6, 1, 0, 0}, {6, 2, 0, 0}, {6, 1, 1, 0}, {6, 1, -1, 0}},
                 {{0, 1, 2}, {1, 2, 2}, {1, 3, 2}, {1, 4, 2}});
    // All four double bonds meet at atom 1, so the set is not a linear chain; no ends are found
    // and the parity stays 0.
    mkStereo_Tet_Cumulenyl star(&branched, SetOf({0, 1, 2, 3}), nullptr);
    EXPECT_EQ(star.FindChainEnds(&branched), 0);
    EXPECT_EQ(star.parity, 0);
}

TEST(StoredParityTest, TheFactoryBuildsTheModelOfTheAtomsSource) {
    mkMolecule mol;
    BuildDrawing(mol, {{6, 0, 0, 0}, {9, 0, 1, 0}, {17, -1, 0, 0}, {35, 1, 0, 0}},
                 {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}});
    std::unique_ptr<mkStereoModel_Tet> sp3(CreateTetStereoModel(&mol, 0, 2));
    EXPECT_EQ(sp3->kind, kmkStereoKindSp3);
    EXPECT_EQ(LigandsOf(*sp3), (std::vector<int>{1, 2, 3, -1}));
    // A biaryl source without any axis bond at the atom still gives an sp3 model.
    mol.GetGraphicalStereo()->m_atoms.m_sources[0] = kmkSourceHinderedBiaryl;
    std::unique_ptr<mkStereoModel_Tet> biaryl(CreateTetStereoModel(&mol, 0, 1));
    EXPECT_EQ(biaryl->kind, kmkStereoKindSp3);
    // Atom 17 lies past the four atoms of the molecule, yet the factory still has to return a
    // model instead of null.
    std::unique_ptr<mkStereoModel_Tet> outside(CreateTetStereoModel(&mol, 17, 1));
    EXPECT_EQ(outside->kind, kmkStereoKindSp3);
}

} // namespace
