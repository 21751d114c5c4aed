#include "chemcore/molutil/mkSubsetCopy.h"

#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkNicknameExpansion.h"
#include "chemcore/objects/mkSuperatom.h"
#include "mkMoleculeTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(mkSubsetCopy, CopiesIntoAFilledDestination) {
    mkMolecule source, destination;
    BuildMolecule(source, {6, 7, 8, 9}, {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}});
    BuildMolecule(destination, {17, 17}, {{0, 1, 1}});
    mkNumberTable atoms, bonds, oldAtoms, oldBonds;
    const mkSet some = SetOf({1, 2, 3});
    const mkSet oneBond = SetOf({1});
    mkCopyAtomsInto(destination, source, some, &oneBond, &atoms, &bonds, &oldAtoms, &oldBonds, false, false);
    EXPECT_EQ(atoms, (mkNumberTable{-1, 2, 3, 4}));
    EXPECT_EQ(bonds, (mkNumberTable{-1, 1, -1}));
    EXPECT_EQ(oldAtoms, (mkNumberTable{-1, -1, 1, 2, 3}));
    EXPECT_EQ(oldBonds, (mkNumberTable{-1, 1}));
    ASSERT_EQ(destination.GetNB(), 2);
    EXPECT_EQ(destination.GetBond(1)->m_iatm1, 2);
    EXPECT_EQ(destination.GetBond(1)->m_order, 2);
    EXPECT_EQ(source.GetNA(), 4);
    ASSERT_NE(source.GetAtom(1), nullptr);

    // Moving leaves empty slots behind; a null bond set takes the bonds among the atoms.
    auto moved = mkCopyAtomsToNewMolecule(source, SetOf({0, 1}), nullptr, nullptr, nullptr, nullptr, nullptr,
                                          true, false);
    EXPECT_EQ(moved->GetNA(), 2);
    EXPECT_EQ(moved->GetNB(), 1);
    EXPECT_EQ(source.GetAtom(0), nullptr);
    EXPECT_EQ(source.GetBond(0), nullptr);
    EXPECT_NE(source.GetBond(1), nullptr);
}

TEST(mkSubsetCopy, ContractsAGroupAndExpandsItAgain) {
    // Propane-1-ol: C0-C1-C2-O3 with a wedge on the bond C1-C2 whose narrow end is C1 (outside the group).
    mkMolecule mol;
    BuildMolecule(mol, {6, 6, 6, 8}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}});
    mol.GetBond(1)->SetGStereo(kmkGStereoUp, 1);
    mkNumberTable inner;
    const int n = mkContractToNickname(mol, SetOf({2, 3}), &inner);
    ASSERT_EQ(n, 4);
    auto* sa = static_cast<mkSuperatom*>(mol.GetAtom(n));
    EXPECT_EQ(sa->m_label, "*");
    ASSERT_EQ(sa->NumLinks(), 1);
    EXPECT_EQ(sa->GetLink(0), (mkSuperatomLink{1, 2, 0}));
    EXPECT_EQ(sa->m_aExternalAnchorAtom, n);
    const mkMolecule& group = sa->GetMolecule();
    ASSERT_EQ(group.GetNA(), 3);
    EXPECT_EQ(group.GetAtom(2)->m_type, kmkElemConnectionPoint);
    // The inner copy of the joining bond keeps its direction: the placeholder (the outside atom's end)
    // stays the narrow end of the wedge.
    ASSERT_EQ(group.GetNB(), 2);
    EXPECT_EQ(group.GetBond(1)->m_iatm1, 2);
    EXPECT_EQ(group.GetBond(1)->m_iatm2, 0);
    EXPECT_EQ(mol.GetBond(1)->m_iatm1, 1);
    EXPECT_EQ(mol.GetBond(1)->m_iatm2, n);

    // The caller deletes the group's atoms; then expanding restores propanol with the wedge as it was.
    mol.DeleteAtomsAndBonds(SetOf({2, 3}), SetOf({2}, 3), false, true);
    ASSERT_EQ(mol.GetNA(), 3);
    std::vector<mkNicknameExpansion> expansions;
    mkSet newAtoms;
    mkNumberTable table;
    EXPECT_TRUE(mkExpandAllNicknames(mol, &table, nullptr, &newAtoms, nullptr, &expansions));
    ASSERT_EQ(mol.GetNA(), 4);
    ASSERT_EQ(expansions.size(), 1u);
    EXPECT_EQ(expansions[0].m_nicknameAtom, 2);
    EXPECT_EQ(SetMembers(expansions[0].m_expandedAtoms), (std::vector<int>{2, 3}));
    EXPECT_EQ(SetMembers(newAtoms), (std::vector<int>{2, 3}));
    int wedge = -1;
    for (int b = 0; b < mol.GetNB(); ++b)
        if (mol.GetBond(b) && mol.GetBond(b)->m_gstereo == kmkGStereoUp) wedge = b;
    ASSERT_GE(wedge, 0);
    EXPECT_EQ(mol.GetBond(wedge)->m_iatm1, 1);
    EXPECT_FALSE(mkExpandAllNicknames(mol, &table, nullptr, nullptr, nullptr, &expansions));
}

// The clean-up of expanded nicknames: without a clean-up installed nothing is asked; with one, it gets
// request 3, the atoms the expansion brought in, the bonds at them and the caller data, and a molecule it
// returns replaces the contents.
TEST(mkSubsetCopy, ExpansionRequestsACleanupOfTheNewAtoms) {
    struct Seen {
        int calls = 0, request = -1;
        std::vector<int> atoms, bonds;
        double value = -1;
    };
    static Seen seen;
    seen = Seen{};
    mkCleanupHook& hook = mkGetCleanupHook();
    ValueRestorer<mkCleanupHook> restore(hook, nullptr);
    auto build = [](mkMolecule& mol) {
        BuildMolecule(mol, {6, 6, 6, 8}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}});
        mkContractToNickname(mol, SetOf({2, 3}), nullptr);
        mol.DeleteAtomsAndBonds(SetOf({2, 3}), SetOf({2}, 3), false, true);
    };
    mkMolecule mol;
    build(mol);
    int data = 7;
    EXPECT_TRUE(mkExpandAllNicknames(mol, nullptr, nullptr, nullptr, nullptr, nullptr, true, &data));
    EXPECT_EQ(mol.GetNA(), 4);

    hook = [](mkMolecule& m, int request, const mkSet& atoms, const mkSet& bonds, double* value,
              void* callerData) -> mkMolecule* {
        ++seen.calls;
        seen.request = request;
        seen.atoms = SetMembers(atoms);
        seen.bonds = SetMembers(bonds);
        seen.value = *value;
        EXPECT_EQ(*static_cast<int*>(callerData), 7);
        auto* tidy = new mkMolecule;
        tidy->AddFragment(m, 0, nullptr, nullptr, nullptr, 0, -1);
        tidy->m_name = "tidied";
        return tidy;
    };
    mkMolecule plain;
    build(plain);
    mkExpandAllNicknames(plain, nullptr, nullptr, nullptr, nullptr, nullptr, false, &data);
    EXPECT_EQ(seen.calls, 0);
    build(mol);
    EXPECT_TRUE(mkExpandAllNicknames(mol, nullptr, nullptr, nullptr, nullptr, nullptr, true, &data));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.request, 3);
    EXPECT_EQ(seen.atoms, (std::vector<int>{2, 3}));
    EXPECT_EQ(seen.bonds, (std::vector<int>{1, 2}));
    EXPECT_EQ(seen.value, 0.0);
    EXPECT_EQ(mol.m_name, "tidied");
    EXPECT_EQ(mol.GetNA(), 4);
}

TEST(mkSubsetCopy, RefusesGroupsJoinedTwiceAndLabelsSingleAtoms) {
    // A ring closing through the group: C0 is bonded to both C1 and C2 of the group.
    mkMolecule ring;
    BuildMolecule(ring, {6, 6, 6}, {{0, 1, 1}, {1, 2, 1}, {2, 0, 1}});
    std::stringbuf log;
    mkCoreLog().Reset();
    mkCoreLog().Fork().AddOutput(&log);
    EXPECT_EQ(mkContractToNickname(ring, SetOf({1, 2}), nullptr), -1);
    mkCoreLog().Reset();
    EXPECT_NE(log.str().find(
                  "Group is bonded to external atoms at several points: cannot be contracted to nickname"),
              std::string::npos);
    EXPECT_EQ(ring.GetNA(), 3);

    mkMolecule labelled;
    BuildMolecule(labelled, {6, 8}, {{0, 1, 1}});
    labelled.GetAtom(1)->m_label = "OMe";
    const int n = mkContractToNickname(labelled, SetOf({1}), nullptr);
    EXPECT_EQ(labelled.GetAtom(n)->m_label, "OMe");
    EXPECT_EQ(labelled.GetAtom(1)->m_label, "");
    mkMolecule plain;
    BuildMolecule(plain, {6, 8}, {{0, 1, 1}});
    EXPECT_EQ(plain.GetAtom(mkContractToNickname(plain, SetOf({1}), nullptr))->m_label, "*");
}

TEST(mkSubsetCopy, ComposesRenumberings) {
    mkNumberTable table{2, -1, 0};
    mkComposeRenumbering(table, {5, 6, 7});
    EXPECT_EQ(table, (mkNumberTable{7, -1, 5}));
    mkNumberTable beyond{3};
    mkComposeRenumbering(beyond, {1});
    EXPECT_EQ(beyond, (mkNumberTable{-1}));
}

} // namespace
