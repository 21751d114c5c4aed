// Bond orders from 3D: molecules read as a file without bond orders gives them (every bond single,
// hydrogens and coordinates kept) through the model's read path, typed and perceived, get the bond-order
// sums of the file on every atom. bench/bond_orders_3d prints the figure with the atoms that differ.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fileio/FilterReadWrite.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "model/standins/ModelPerception.h"
#include "parameters/ParameterSet.h"
#include "tests/forcefield/ModelSamples.h"
#include "tests/support/BuildFolders.h"

namespace {

class BondOrdersFrom3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        hv::gPeriodicTable->EnsureLoaded();
        InstallModelPerception();
        InstallModelAtomTyping();
        CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr);
    }
    void TearDown() override {
        SetModelAtomTyping(nullptr);
        SetOldTypeSetterHooks({});
        DestroyParameterSet();
    }

    // The order sums the read path and perception give the record's atoms.
    static std::vector<int> PerceivedSums(ModelFileRecord record) {
        ViewableModel model;
        EXPECT_EQ(BuildModelFromRecord(model, BuildingOptions(), record), 0);
        model.m_perceptionNeeded = true;
        model.PerceiveModel();
        return samples::OrderSums(model);
    }
};

// rdkit-data's cdk2 set: 47 drug-like molecules with sulphonamides, imines, fused heteroaromatics and nitro
// groups. Open Babel, reading the same molecules as XYZ, gets 34 of 47 and 28 of the 36 uncharged.
TEST_F(BondOrdersFrom3DTest, Cdk2MoleculesGetTheFilesOrderSums) {
    if (!std::filesystem::exists(samples::kCdk2)) GTEST_SKIP() << "rdkit-data's cdk2.sdf is not installed";
    int molecules = 0, agreed = 0, uncharged = 0, unchargedAgreed = 0;
    std::string differing;
    for (const auto& molecule : samples::ReadSDFile(samples::kCdk2)) {
        ++molecules;
        const bool same =
            PerceivedSums(samples::RecordWithoutOrders(*molecule)) == samples::OrderSums(*molecule);
        agreed += same;
        if (!samples::Charged(*molecule)) {
            ++uncharged;
            unchargedAgreed += same;
        }
        if (!same) differing += " " + std::to_string(molecules);
    }
    ASSERT_EQ(molecules, 47);
    ASSERT_EQ(uncharged, 36);
    EXPECT_GE(agreed, 34) << "differing:" << differing;
    EXPECT_GE(unchargedAgreed, 28) << "differing:" << differing;
}

// Dimethyl sulphone at its experimental geometry, and with S=O bonds of 1.475 A, which read as delocalised
// (cdk2's sulphonamides lie at that edge): the four-neighbour sulphur takes both S=O double bonds.
TEST_F(BondOrdersFrom3DTest, SulphoneSulphurTakesTwoDoubleBonds) {
    for (const double so : {1.446, 1.475}) {
        const double y = 1.242 * so / 1.446, z = 0.741 * so / 1.446;
        ModelFileRecord record;
        record.perceiveTypes = 1;
        record.symbols = {"S", "O", "O", "C", "C", "H", "H", "H", "H", "H", "H"};
        record.positions = {{0, 0, 0},
                            {0, y, z},
                            {0, -y, z},
                            {1.285, 0, -1.225},
                            {-1.285, 0, -1.225},
                            {2.232, 0, -0.684},
                            {1.186, 0.896, -1.84},
                            {1.186, -0.896, -1.84},
                            {-2.232, 0, -0.684},
                            {-1.186, 0.896, -1.84},
                            {-1.186, -0.896, -1.84}};
        record.atomCount = 11;
        const std::vector<std::pair<int, int>> bonds = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {3, 5},
                                                        {3, 6}, {3, 7}, {4, 8}, {4, 9}, {4, 10}};
        for (const auto& [a, b] : bonds) {
            record.bondAtoms1.push_back(a);
            record.bondAtoms2.push_back(b);
        }
        record.bondCount = static_cast<int>(bonds.size());
        EXPECT_EQ(PerceivedSums(record), (std::vector<int>{6, 2, 2, 4, 4, 1, 1, 1, 1, 1, 1})) << "S=O " << so;
    }
}

} // namespace
