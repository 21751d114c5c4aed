// The control's model as a force-field model: its atoms and bonds, and typer data kept per typer name in the
// model's property columns.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "forcefield/typing/VrtAppModelWrapper.h"
#include "forcefield/typing/VrtFFAtomType.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

namespace {

// A typer of two types that records what the wrapper asked it for.
class TestTyper final : public VrtFFAtomTyper {
public:
    explicit TestTyper(std::string name) : name_(std::move(name)) {}
    std::string GetName() const override { return name_; }
    VrtFFAtomType* FindAtomType(const std::string& name) const override {
        // The name is noted before the search, so a lookup that finds nothing leaves its trace
        // too. The lookups are const, which is why the two records are mutable.
        lastName = name;
        for (const auto& type : types_)
            if (type->GetName() == name) return type.get();
        return nullptr;
    }
    VrtFFAtomType* FindAtomType(int number) const override {
        lastNumber = number;
        // The row is the second constructor argument below: 12 finds "C.3" and 7 finds "O.2".
        for (const auto& type : types_)
            if (type->GetRow() == number) return type.get();
        return nullptr;
    }
    VrtFFAtomType* Type(int i) const { return types_[i].get(); }

    // Marks that no lookup in these tests passes, so an unchanged value shows that this overload
    // was not called. An empty string would not do here, because an atom stored with no type is
    // looked up by "".
    mutable std::string lastName = "(none)";
    mutable int lastNumber = -1;

private:
    std::string name_;
    // Each typer owns its own two objects, so comparing pointers also tells which typer answered a
    // lookup.
    std::unique_ptr<VrtFFAtomType> types_[2] = {std::make_unique<VrtFFAtomType>("C.3", 12, 1),
                                                std::make_unique<VrtFFAtomType>("O.2", 7, 2)};
};

class ModelWrapper : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            atoms[i] = model.CreateAtom();
            atoms[i]->SetSymbol(i == 2 ? "O" : "C");
        }
        // The bonds make a chain C-C-O, with bond 0 between atoms 0 and 1 and bond 1 between atoms
        // 1 and 2.
        model.CreateBond(atoms[0], atoms[1]);
        model.CreateBond(atoms[1], atoms[2]);
    }
    IAtomProperty<Atom*>* Column(const char* name, const char* source) {
        return model.GetAtomProperties().FindProperty(name, source);
    }

    ViewableModel model;
    Atom* atoms[3] = {};
    // Must stay declared after the model: members are built in this order, and the wrapper is
    // constructed from the model.
    VrtAppModelWrapper wrapper{model};
    TestTyper typer{"Rules"};
};

TEST_F(ModelWrapper, AtomsAndBondsAreTheModelsOwn) {
    VrtFFModel& ff = wrapper;
    ASSERT_EQ(ff.GetNumAtoms(), 3);
    ASSERT_EQ(ff.GetNumBonds(), 2);
    for (int i = 0; i < 3; ++i) {
        // Pointer identity is tested, so a wrapper that handed out copies would fail.
        EXPECT_EQ(ff.GetAtom(i), static_cast<VrtAtom*>(atoms[i]));
        EXPECT_EQ(ff.GetAtom(i)->GetIndex(), i) << "the atom at position i answers GetIndex with i";
    }
    const VrtFFModel& constant = wrapper;
    EXPECT_EQ(constant.GetAtom(2), ff.GetAtom(2));
    EXPECT_EQ(ff.GetBond(1), static_cast<VrtBond*>(model.GetBond(1)));
    EXPECT_EQ(constant.GetBond(1), ff.GetBond(1));
}

TEST_F(ModelWrapper, TypesAndChargesArePropertyColumnsOfTheTyper) {
    EXPECT_EQ(wrapper.GetAtomType(&typer, atoms[0]), nullptr) << "nothing stored yet";
    bool missing = false;
    // A charge of 0.0 could also be a stored value; only the flag tells it from an absent one.
    EXPECT_EQ(wrapper.GetCharge(&typer, atoms[0], missing), 0.0);
    EXPECT_TRUE(missing);
    EXPECT_EQ(model.GetAtomProperties().GetNumProperties(), 0) << "reading makes no column";

    wrapper.SetAtomType(&typer, atoms[0], typer.Type(1));
    wrapper.SetCharge(&typer, atoms[0], -0.25);
    // A column is found by its property name together with a source, and the source is the typer's
    // name.
    IAtomProperty<Atom*>* types = Column("Atom Type", "Rules");
    IAtomProperty<Atom*>* charges = Column("Charge", "Rules");
    ASSERT_TRUE(types && charges);
    EXPECT_EQ(types->valueType, kNameValueString);
    EXPECT_EQ(charges->valueType, kNameValueDouble);
    EXPECT_EQ(types->GetValueText(atoms[0]), "O.2");
    EXPECT_EQ(wrapper.GetAtomType(&typer, atoms[0]), typer.Type(1));
    EXPECT_EQ(wrapper.GetCharge(&typer, atoms[0], missing), -0.25);
    EXPECT_FALSE(missing);
    using ChargeColumn = AtomProperty<Atom*, double>;
    // The cast is unchecked and relies on the column holding doubles, as expected above. Set
    // returns false when the value is already there.
    EXPECT_FALSE(static_cast<ChargeColumn*>(charges)->Set(atoms[0], -0.25))
        << "the same charge again is no change";
    // The column now exists, but only atom 0 has a value in it; the form without the flag still
    // answers 0.0 for atom 1.
    EXPECT_FALSE(types->HasValue(atoms[1]));
    EXPECT_EQ(wrapper.GetCharge(&typer, atoms[1]), 0.0);

    // A typer of the same name shares the columns, one of another name keeps its own.
    TestTyper twin("Rules"), other("Environments");
    // The column holds the text "O.2", not a pointer, so the result is the twin's own object,
    // found through the typer passed in.
    EXPECT_EQ(wrapper.GetAtomType(&twin, atoms[0]), twin.Type(1));
    EXPECT_EQ(wrapper.GetAtomType(&other, atoms[0]), nullptr);
    wrapper.SetAtomType(&other, atoms[0], other.Type(0));
    wrapper.SetCharge(&other, atoms[0], 0.5);
    EXPECT_EQ(wrapper.GetAtomType(&typer, atoms[0]), typer.Type(1));
    EXPECT_EQ(wrapper.GetCharge(&typer, atoms[0]), -0.25);
    EXPECT_EQ(wrapper.GetCharge(&other, atoms[0]), 0.5);
    // Two columns for each of the two typer names; the twin added none.
    EXPECT_EQ(model.GetAtomProperties().GetNumProperties(), 4);

    // No type stores an empty name, looked up as such.
    wrapper.SetAtomType(&typer, atoms[2], nullptr);
    // An atom set to no type has a value, unlike one that was never set, though both read back as
    // null.
    EXPECT_TRUE(types->HasValue(atoms[2]));
    EXPECT_EQ(wrapper.GetAtomType(&typer, atoms[2]), nullptr);
    EXPECT_EQ(typer.lastName, "");
}

TEST_F(ModelWrapper, StoredTextsOfDigitsAreTypeNumbers) {
    // The column is made by hand so that it can hold texts SetAtomType would not write for these
    // types, such as digits or padded digits.
    IAtomProperty<Atom*>* types =
        model.GetAtomProperties().AddProperty(kNameValueString, "Atom Type", "Rules");
    struct Case {
        const char* text;
        int number;       // looked up by this number, or -1
        const char* name; // else by this name
        int type;         // the type found, or -1
    };
    // Spaces around the digits are ignored, but "12a" goes whole to the name lookup instead of
    // being read as 12. "99" matches no row and is not tried again as a name.
    for (const Case& c :
         {Case{"12", 12, nullptr, 0}, Case{" 12 ", 12, nullptr, 0}, Case{"7", 7, nullptr, 1},
          Case{"12a", -1, "12a", -1}, Case{"O.2", -1, "O.2", 1}, Case{"99", 99, nullptr, -1}}) {
        // Both records are reset for each text, or the previous case's lookup would pass for this
        // one's.
        typer.lastNumber = -1;
        typer.lastName = "(none)";
        types->SetValueText(atoms[0], c.text);
        VrtFFAtomType* found = wrapper.GetAtomType(&typer, atoms[0]);
        EXPECT_EQ(found, c.type < 0 ? nullptr : typer.Type(c.type)) << c.text;
        EXPECT_EQ(typer.lastNumber, c.number) << c.text;
        EXPECT_EQ(typer.lastName, c.name ? c.name : "(none)") << c.text;
    }
}

TEST_F(ModelWrapper, AColumnOfTheWrongTypeIsIgnoredThenReplaced) {
    AtomProperties<Atom*>& table = model.GetAtomProperties();
    // Both texts would be usable in a column of the right type: 12 is the row of "C.3" and 0.5 is
    // a number. The empty answers below therefore come from the column's type.
    table.AddProperty(kNameValueInt, "Atom Type", "Rules")->SetValueText(atoms[0], "12");
    table.AddProperty(kNameValueString, "Charge", "Rules")->SetValueText(atoms[0], "0.5");
    table.AddProperty(kNameValueDouble, "Energy", "Rules");
    bool missing = false;
    EXPECT_EQ(wrapper.GetAtomType(&typer, atoms[0]), nullptr);
    EXPECT_EQ(wrapper.GetCharge(&typer, atoms[0], missing), 0.0);
    EXPECT_TRUE(missing);

    wrapper.SetAtomType(&typer, atoms[1], typer.Type(0));
    wrapper.SetCharge(&typer, atoms[1], 1.0);
    // Still three, so each mistyped column was replaced and not joined by a second one of the same
    // name and source.
    ASSERT_EQ(table.GetNumProperties(), 3);
    // "Energy" was added third, at index 2; with the two columns before it removed it is at index
    // 0.
    EXPECT_EQ(table.GetPropertyAt(0)->name, "Energy") << "the replaced columns move to the end";
    // Looked up afresh, since the columns added at the start are no longer in the table.
    EXPECT_EQ(Column("Atom Type", "Rules")->valueType, kNameValueString);
    EXPECT_EQ(Column("Charge", "Rules")->valueType, kNameValueDouble);
    EXPECT_FALSE(Column("Atom Type", "Rules")->HasValue(atoms[0]))
        << "the old values went with the old column";
    EXPECT_EQ(wrapper.GetAtomType(&typer, atoms[1]), typer.Type(0));
}

} // namespace
