// The control's start-up installs the rule-based typer: a model the control has read gets its building
// atom types through the read path's typing step, and its bond orders back from its coordinates.
#include <gtest/gtest.h>

#include <vector>

#include "ControlTestSupport.h"
#include "control/module/OrpluginApp.h"
#include "fileio/FilterReadWrite.h"
#include "model/containers/PartModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/AtomTypeEntry.h"

namespace {

using namespace controltest;

using ControlAtomTyping = ControlFixture;

TEST_F(ControlAtomTyping, AModelTheControlReadIsTypedByTheBuildingTable) {
    ASSERT_TRUE(OrpluginApp::Get().EnsureInitialized());
    ComPtr<CVeranthCtrl> control = Embed({{u"SRC", u"caffeine.tbl"}});
    PartModel* model = control->GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetAtoms().size(), 24u);
    ASSERT_EQ(TypeModelByPerception(*model, false, true), 0);
    // Every atom is typed. The methyl groups, the carbonyl oxygens and the hydrogens are typed alike
    // whatever perception makes of the rings.
    for (std::size_t i = 0; i < model->GetAtoms().size(); ++i)
        ASSERT_NE(model->GetAtoms()[i]->GetAtomType(), nullptr) << "atom " << i + 1 << " untyped";
    auto name = [&](int serial) {
        return model->GetAtoms()[static_cast<std::size_t>(serial - 1)]->GetAtomType()->Name;
    };
    for (const int methyl : {1, 13, 14})
        EXPECT_EQ(name(methyl), "C Alkane") << methyl;
    for (const int oxygen : {8, 11})
        EXPECT_EQ(name(oxygen), "O Carbonyl") << oxygen;
    for (int hydrogen = 15; hydrogen <= 24; ++hydrogen)
        EXPECT_EQ(name(hydrogen), "H") << hydrogen;
}

// The read path's route for files without bond orders, on models the control read: orders from the bond
// lengths of their 3D coordinates, types, then perception give every atom the bond-order sum it was read
// with. Caffeine and three cdk2 molecules (tools/samples/cdk2_order_samples.py): a sulphonamide with a
// benzothiazole, a pyrazole linked to a thiophene, an imidazo[1,2-a]pyridine.
TEST_F(ControlAtomTyping, OrdersFromTheCoordinatesOfReadModelsMatchTheReadOrders) {
    ASSERT_TRUE(OrpluginApp::Get().EnsureInitialized());
    for (const char* name : {"caffeine_rdkit", "cdk2_47", "cdk2_16", "cdk2_22"}) {
        const std::string page = std::string(name) + ".tbl";
        WritePageFile(page, ReadWholeFile(std::string(VERANTH_TEST_DATA) + "/" + name + ".tsv"));
        ComPtr<CVeranthCtrl> control = Embed({{u"SRC", compat::text::FromUtf8(page)}});
        PartModel* model = control->GetModel();
        ASSERT_NE(model, nullptr) << name;
        auto sums = [&] {
            std::vector<int> out(model->GetAtoms().size(), 0);
            for (const Bond* bond : model->GetBonds()) {
                out[static_cast<std::size_t>(bond->GetAtom1()->GetIndex())] += bond->GetOrder();
                out[static_cast<std::size_t>(bond->GetAtom2()->GetIndex())] += bond->GetOrder();
            }
            return out;
        };
        const std::vector<int> read = sums();
        ASSERT_GT(read.size(), 20u) << name;
        ASSERT_EQ(TypeModelByPerception(*model, true, true), 0) << name;
        model->m_perceptionNeeded = true;
        model->PerceiveModel();
        EXPECT_EQ(sums(), read) << name;
    }
}

} // namespace
