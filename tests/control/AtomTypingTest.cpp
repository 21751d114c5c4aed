// The control's start-up installs the rule-based typer: a model the control has read gets its building
// atom types through the read path's typing step.
#include <gtest/gtest.h>

#include <string>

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
    // Caffeine as the table gives it: Kekule orders, no delocalised marks.
    const char* expected[] = {"C Alkane",    "N Guanidine", "C Imine",   "N Imine",  "C Alkene",  "C Alkene",
                              "C Carbonyl",  "O Carbonyl",  "N Amide",   "C Carbonyl", "O Carbonyl", "N Amide",
                              "C Alkane",    "C Alkane"};
    std::string types;
    for (std::size_t i = 0; i < model->GetAtoms().size(); ++i) {
        const AtomTypeEntry* type = model->GetAtoms()[i]->GetAtomType();
        ASSERT_NE(type, nullptr) << "atom " << i + 1 << " untyped";
        EXPECT_EQ(type->Name, i < std::size(expected) ? expected[i] : "H") << "atom " << i + 1;
    }
}

} // namespace
