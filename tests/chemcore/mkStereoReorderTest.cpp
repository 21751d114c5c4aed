// Renumbering with stereo kept: every fixture molecule, its perceived stereo stored on its atoms and bonds,
// under random permutations; the stored values must then say what a fresh perception of the renumbered
// drawing says, and the descriptors read from the stored values alone must be those of the original.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "StereoTestSupport.h"
#include "chemcore/stereo/mkStereo.h"
#include "tests/support/MoleculeTable.h"

namespace {

TEST(StereoReorderTest, RandomRenumberingsCarryStoredStereo) {
    const auto tables = moltable::LoadFile(moltable::DataFile("stereo.tsv"));
    std::mt19937 random(20240519);
    int carried = 0;
    for (const auto& table : tables) {
        mkMolecule mol;
        moltable::Build(table, mol);
        const Descriptors before = DescriptorsOf(mol);
        StorePerceivedStereo(mol);
        mkNumberTable order(static_cast<std::size_t>(mol.GetNA()));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        mol.InvalidatePerception();
        mol.Reorder(order, nullptr, true);

        // The stored values agree with what the renumbered drawing shows.
        mkMolecule drawn(mol);
        for (int a = 0; a < drawn.GetNA(); ++a)
            drawn.GetAtom(a)->SetNonGSter(0);
        for (int b = 0; b < drawn.GetNB(); ++b)
            drawn.GetBond(b)->SetNonGSter(0);
        mkStereo* fresh = drawn.GetStereo();
        for (int a = 0; a < mol.GetNA(); ++a) {
            const int stored = mol.GetAtom(a)->GetNonGSter();
            if (stored != 1 && stored != 2) continue;
            EXPECT_EQ(fresh->GetAtomDescriptor(a), stored) << table.name << " atom " << a;
            ++carried;
        }
        for (int b = 0; b < mol.GetNB(); ++b) {
            const int stored = mol.GetBond(b)->GetNonGSter();
            if (stored != 1 && stored != 2) continue;
            EXPECT_EQ(fresh->GetBondDescriptor(b), stored) << table.name << " bond " << b;
            ++carried;
        }

        // Without the drawing the stored values alone give the original descriptors, renumbered.
        for (int a = 0; a < mol.GetNA(); ++a)
            mol.GetAtom(a)->XYZ() = Point3D();
        for (int b = 0; b < mol.GetNB(); ++b)
            mol.GetBond(b)->m_gstereo = 0;
        const Descriptors after = DescriptorsOf(mol);
        std::map<int, std::string> expected;
        for (const auto& [a, label] : before.atoms)
            expected[order[static_cast<std::size_t>(a)]] = label;
        EXPECT_EQ(after.atoms, expected) << table.name;
        EXPECT_EQ(after.bonds, before.bonds) << table.name;
    }
    EXPECT_GT(carried, 600);
}

} // namespace
