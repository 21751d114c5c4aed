/*
 * Exercises the functions and methods that pick sets of atom or bond numbers out of a molecule,
 * comparing the members with lists worked out by hand. Molecules come from BuildMolecule, which
 * takes element values and then bonds written as first atom, second atom and order. Results are
 * read through SetMembers, so a failure prints the numbers themselves.
 */
#include "chemcore/molutil/mkSelections.h"

#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "mkMoleculeTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(mkSelections, MetalsAndCumulatedCentres) {
    mkMolecule mol;
    BuildMolecule(mol, {3, 6, 26, 104, 111, 224, 13, 14, 1}, {});
    // Index 6 (value 13) counts as a metal, while indexes 1, 7 and 8 (values 6, 14 and 1) do not.
    EXPECT_EQ(SetMembers(mkGetMetalAtoms(mol)), (std::vector<int>{0, 2, 3, 4, 5, 6}));
    // The answer does not change once the perception exists.
    mol.GetAlf();
    mol.GetPercep();
    EXPECT_EQ(SetMembers(mkGetMetalAtoms(mol)), (std::vector<int>{0, 2, 3, 4, 5, 6}));

    // An allene's middle carbon is a cumulated centre; a sulfone's sulfur (four neighbours) is not.
    mkMolecule allene, sulfone;
    BuildMolecule(allene, {6, 6, 6}, {{0, 1, 2}, {1, 2, 2}});
    BuildMolecule(sulfone, {16, 8, 8, 6, 6}, {{0, 1, 2}, {0, 2, 2}, {0, 3, 1}, {0, 4, 1}});
    for (mkMolecule* m : {&allene, &sulfone}) {
        const mkSet before = mkGetCumulatedAtoms(*m);
        m->GetPercep();
        EXPECT_TRUE(mkGetCumulatedAtoms(*m).IsEqual(before));
    }
    EXPECT_EQ(SetMembers(mkGetCumulatedAtoms(allene)), (std::vector<int>{1}));
    EXPECT_TRUE(mkGetCumulatedAtoms(sulfone).IsEmpty());
}

TEST(mkSelections, ConnectedPiecesOfASet) {
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6, 6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {3, 4, 1}, {4, 5, 1}});
    std::vector<mkSet> pieces;
    mkSplitIntoConnectedSets(mol, pieces, nullptr, false);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(SetMembers(pieces[0]), (std::vector<int>{0, 1, 2}));
    // Within a set, pieces do not cross atoms outside it.
    const mkSet within = SetOf({0, 2, 4, 5});
    // Atoms 0 and 2 are joined only through atom 1, which is outside the set, so the pieces are
    // {0}, {2} and {4, 5}.
    mkSplitIntoConnectedSets(mol, pieces, &within, false);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(SetMembers(pieces[2]), (std::vector<int>{4, 5}));
    const mkSet bonds = SetOf({0, 1, 3});
    // With true the set holds bond numbers: bonds 0 and 1 share atom 1, while bond 3 stands on its
    // own.
    mkSplitIntoConnectedSets(mol, pieces, &bonds, true);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(SetMembers(pieces[0]), (std::vector<int>{0, 1}));
    mkSet none(6);
    // An empty set selects nothing, whereas a null pointer selects the whole molecule. The pieces
    // of the previous call must be gone too.
    mkSplitIntoConnectedSets(mol, pieces, &none, false);
    EXPECT_TRUE(pieces.empty());
}

TEST(mkSelections, BasisAtomsAndAttachmentLists) {
    struct Case {
        int kind, count;
    } constraints[] = {{-9, 2}, {-12, 3}, {-15, 4}, {-16, 1}, {-17, 0}, {-3, 0}};
    for (const Case& c : constraints) {
        mkConstraint constraint(c.kind);
        // Four slots are filled for every kind, so the expected count can only come from the kind.
        for (int i = 0; i < 4; ++i)
            constraint.m_basis[i] = i + 5;
        EXPECT_EQ(constraint.GetBasisAtoms().Count(), c.count) << c.kind;
    }

    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6}, {});
    auto* point = new mkGeom3d(kmkGeomPoint1);
    point->m_a_0 = 1;
    point->m_a_1 = 2;
    auto* plane = new mkGeom3d(kmkGeomPlaneFromPoints);
    plane->m_asMisc = SetOf({0, 1, 2});
    auto* centroid = new mkGeom3d(kmkGeomCentroid);
    centroid->m_varAttach.m_asAtoms = SetOf({0, 2});
    EXPECT_EQ(SetMembers(point->GetBasisAtoms()), (std::vector<int>{1}));
    EXPECT_EQ(SetMembers(plane->GetBasisAtoms()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SetMembers(centroid->GetBasisAtoms()), (std::vector<int>{0, 2}));
    mol.AppendAtom(point);
    mol.AppendAtom(centroid);
    mol.AppendAtom(new mkVarAttachAtom(SetOf({0, 1})));
    mol.AppendAtom(plane);
    std::vector<std::pair<int, const mkVarAttachAtom*>> lists;
    // Atoms are numbered in append order after the three carbons: point 3, centroid 4, attachment
    // atom 5, plane 6. The pairs point into the molecule's own objects, not at copies.
    EXPECT_EQ(SetMembers(mkCollectAttachmentLists(mol, lists)), (std::vector<int>{4, 5}));
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].second, &centroid->m_varAttach);
    EXPECT_EQ(lists[1].second, mol.GetAtom(5));
}

} // namespace
