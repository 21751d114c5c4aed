// The control's start-up installs the rule-based typer: a model the control has read gets its building
// atom types through the read path's typing step.
#include <gtest/gtest.h>


#include "ControlTestSupport.h"
#include "control/module/OrpluginApp.h"
#include "fileio/FilterReadWrite.h"
#include "forcefield/params/AtomTypeEntry.h"
#include "model/containers/PartModel.h"
#include "model/objects/Atom.h"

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
    auto name = [&](int serial) { return model->GetAtoms()[static_cast<std::size_t>(serial - 1)]->GetAtomType()->Name; };
    for (const int methyl : {1, 13, 14}) EXPECT_EQ(name(methyl), "C Alkane") << methyl;
    for (const int oxygen : {8, 11}) EXPECT_EQ(name(oxygen), "O Carbonyl") << oxygen;
    for (int hydrogen = 15; hydrogen <= 24; ++hydrogen) EXPECT_EQ(name(hydrogen), "H") << hydrogen;
}

} // namespace
