// Typer data on the control's model: kept in the model's property columns, and gone with the atoms when the
// page puts new data into the control.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ControlTestSupport.h"
#include "forcefield/typing/VrtAppModelWrapper.h"
#include "forcefield/typing/VrtFFAtomType.h"
#include "model/containers/PartModel.h"

namespace {

using namespace controltest;

// Types every atom by its element symbol.
class SymbolTyper final : public VrtFFAtomTyper {
public:
    std::string GetName() const override { return "Symbols"; }
    VrtFFAtomType* FindAtomType(const std::string& name) const override {
        std::unique_ptr<VrtFFAtomType>& type = types_[name];
        if (!type) type = std::make_unique<VrtFFAtomType>(name, static_cast<int>(types_.size()), 0);
        return type.get();
    }
    VrtFFAtomType* FindAtomType(int) const override { return nullptr; }

private:
    mutable std::map<std::string, std::unique_ptr<VrtFFAtomType>> types_;
};

class TyperData : public ControlFixture {};

TEST_F(TyperData, TypesOfTheLoadedModelStayWithItsAtomsUntilNewDataReplacesThem) {
    ComPtr<CVeranthCtrl> c = Embed({{u"SRC", u"caffeine.tbl"}});
    ASSERT_TRUE(c->IsLive());
    PartModel* model = c->GetModel();
    ASSERT_EQ(model->GetNumAtoms(), 24);
    SymbolTyper typer;
    {
        VrtAppModelWrapper wrapper(*model);
        for (int i = 0; i < wrapper.GetNumAtoms(); ++i) {
            VrtAtom* atom = wrapper.GetAtom(i);
            wrapper.SetAtomType(&typer, atom, typer.FindAtomType(atom->GetSymbol()));
            wrapper.SetCharge(&typer, atom, 0.01 * i);
        }
    }
    // The wrapper is gone; the model keeps the data.
    VrtAppModelWrapper wrapper(*model);
    for (int i = 0; i < wrapper.GetNumAtoms(); ++i) {
        VrtAtom* atom = wrapper.GetAtom(i);
        ASSERT_NE(wrapper.GetAtomType(&typer, atom), nullptr) << i;
        EXPECT_EQ(wrapper.GetAtomType(&typer, atom)->GetName(), atom->GetSymbol());
        EXPECT_DOUBLE_EQ(wrapper.GetCharge(&typer, atom), 0.01 * i);
    }

    // The page puts the same table again: the control's model gets new atoms, which may sit where the old
    // ones were (the atoms' pool hands their places out again); none of them inherits a type or a charge.
    const VARIANT table = Call(*c, u"GetData", {MakeTextVariant(kTextMime)});
    ASSERT_EQ(table.vt, VT_BSTR);
    Call(*c, u"SetData", {MakeTextVariant(kTextMime), table});
    ASSERT_EQ(c->GetModel(), model);
    ASSERT_EQ(model->GetNumAtoms(), 24);
    for (int i = 0; i < wrapper.GetNumAtoms(); ++i) {
        VrtAtom* atom = wrapper.GetAtom(i);
        EXPECT_EQ(wrapper.GetAtomType(&typer, atom), nullptr) << i;
        bool missing = false;
        EXPECT_EQ(wrapper.GetCharge(&typer, atom, missing), 0.0) << i;
        EXPECT_TRUE(missing) << i;
    }
}

} // namespace
