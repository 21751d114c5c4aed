// The model's per-atom property columns: the table's create, find and remove, the twelve value types read
// from and written as text, and values that go with the atoms the model deletes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/objects/Atom.h"
#include "model/objects/AtomProperties.h"

namespace {

using Table = AtomProperties<Atom*>;
using Column = IAtomProperty<Atom*>;

// Covers the table's bookkeeping: which type codes it accepts, how a column is found by name and
// source together, and what removal and replacement do to the order of the rest.
TEST(AtomPropertyTable, CreateFindAndRemove) {
    Table table;
    EXPECT_EQ(table.GetNumProperties(), 0);
    // Codes just outside 1 to 12 give null and must not leave an empty column behind.
    for (std::int32_t code : {0, 13, -1})
        EXPECT_EQ(table.CreateProperty(code), nullptr) << code;
    EXPECT_EQ(table.GetNumProperties(), 0);
    // A created column starts without a name and is not model dependent; the caller sets both
    // where needed.
    for (std::int32_t code = 1; code <= 12; ++code) {
        Column* column = table.CreateProperty(code);
        ASSERT_NE(column, nullptr) << code;
        EXPECT_EQ(column->valueType, code);
        EXPECT_EQ(column->GetName(), "");
        EXPECT_FALSE(column->modelDependent);
    }
    // Empties the table so that the positions checked below count from 0.
    table.Clear();

    Atom atom;
    // The first two columns share a name and the first and third share a source, so a lookup that
    // compared just one of them would find the wrong column.
    Column* a = table.AddProperty(kNameValueDouble, "Charge", "MMFF");
    Column* b = table.AddProperty(kNameValueInt, "Charge", "Gasteiger");
    Column* c = table.AddProperty(kNameValueString, "Atom Type", "MMFF");
    EXPECT_EQ(table.FindProperty("Charge", "Gasteiger"), b);
    EXPECT_EQ(table.FindProperty("charge", "Gasteiger"), nullptr) << "names compare with case";
    EXPECT_EQ(table.FindProperty("Charge", "MMFF "), nullptr) << "whole texts";
    EXPECT_EQ(table.GetPropertyAt(-1), nullptr);
    EXPECT_EQ(table.GetPropertyAt(3), nullptr);
    const Table& constant = table;
    EXPECT_EQ(constant.GetPropertyAt(2), c);

    EXPECT_TRUE(table.RemoveProperty(b));
    EXPECT_FALSE(table.RemoveProperty(b)) << "not in the list any more";
    ASSERT_EQ(table.GetNumProperties(), 2);
    // The remaining columns close up and keep their order: c moves from position 2 to 1.
    EXPECT_EQ(table.GetPropertyAt(0), a);
    EXPECT_EQ(table.GetPropertyAt(1), c);

    // Adding over a column of the same name and source replaces it, even with the same value type.
    a->SetValueText(&atom, "0.5");
    Column* again = table.AddProperty(kNameValueDouble, "Charge", "MMFF");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(table.GetNumProperties(), 2);
    // The list goes from a, c to c, again: the old column is taken out first and the new one
    // appended, so a replacement does not keep its position.
    EXPECT_EQ(table.GetPropertyAt(1), again) << "the new column comes last";
    EXPECT_FALSE(again->HasValue(&atom)) << "the old values are gone";
    // The old column is removed before the type code is tried, so a bad code costs the caller the
    // existing column: the count falls from 2 to 1.
    EXPECT_EQ(table.AddProperty(99, "Atom Type", "MMFF"), nullptr);
    EXPECT_EQ(table.FindProperty("Atom Type", "MMFF"), nullptr) << "removed although nothing replaced it";
    EXPECT_EQ(table.GetNumProperties(), 1);
}

TEST(AtomPropertyColumn, EachTypeReadsAndWritesItsText) {
    // One text given to a column of one type: whether it is taken, how it reads back, and whether
    // it has a numeric value.
    struct Case {
        std::int32_t code;
        const char* text;
        bool ok;
        const char* written; // the value's text afterwards ("" for no value)
        bool numeric;
        double number;
    };
    // Fractions are cut towards zero. Short, UShort and UInt wrap: -70000 + 65536 is -4464, and
    // 65537 leaves 1. Int refuses 2147483648 instead, and values far out of range, infinities and
    // nan are refused by the integer types tested. Big integers are not read through a double:
    // 2^53 + 1 keeps its last digit as Long text and wraps to 1 as UInt, though the Long's numeric
    // value rounds to 2^53. Spaces around a number are allowed, other trailing text is not. Bool
    // and the character types have no numeric value.
    const Case cases[] = {
        {kNameValueBool, "TRUE", true, "true", false, 0},
        {kNameValueBool, "False", true, "false", false, 0},
        {kNameValueBool, "1", true, "true", false, 0},
        {kNameValueBool, "yes", false, "", false, 0},
        {kNameValueChar, "A", true, "A", false, 0},
        {kNameValueChar, "AB", true, "A", false, 0},
        {kNameValueChar, "", false, "", false, 0},
        {kNameValueUChar, "\xe9t\xe9", true, "\xe9", false, 0},
        {kNameValueShort, "-70000", true, "-4464", true, -4464},
        {kNameValueInt, "3.9", true, "3", true, 3},
        {kNameValueInt, "-3.9", true, "-3", true, -3},
        {kNameValueInt, "3 apples", false, "", false, 0},
        {kNameValueLong, "-9007199254740993", true, "-9007199254740993", true, -9007199254740992.0},
        {kNameValueLong, "1e300", false, "", false, 0},
        {kNameValueUShort, "65537", true, "1", true, 1},
        {kNameValueUInt, "4294967297", true, "1", true, 1},
        {kNameValueUInt, "4294967295", true, "4294967295", true, 4294967295.0},
        {kNameValueUInt, "9007199254740993", true, "1", true, 1},
        {kNameValueUInt, "1e20", false, "", false, 0},
        {kNameValueInt, "1e20", false, "", false, 0},
        {kNameValueInt, "inf", false, "", false, 0},
        {kNameValueInt, "nan", false, "", false, 0},
        {kNameValueInt, "2147483648", false, "", false, 0},
        {kNameValueInt, "-2147483648", true, "-2147483648", true, -2147483648.0},
        {kNameValueShort, "-1e10", false, "", false, 0},
        {kNameValueUShort, "inf", false, "", false, 0},
        {kNameValueLong, "-inf", false, "", false, 0},
        {kNameValueULong, "-1", false, "", false, 0},
        {kNameValueDouble, "1e300", true, "1e+300", true, 1e300},
        {kNameValueULong, "18446744073709551615", true, "18446744073709551615", true, 18446744073709551615.0},
        {kNameValueFloat, " 0.25 ", true, "0.25", true, 0.25},
        {kNameValueDouble, "1e-7", true, "1e-07", true, 1e-7},
        {kNameValueDouble, "2,5", false, "", false, 0},
        {kNameValueString, "", true, "", false, 0},
        {kNameValueString, " C.ar ", true, " C.ar ", false, 0},
    };
    Atom atom, other;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " '" + c.text + "'");
        Table table;
        Column* column = table.CreateProperty(c.code);
        EXPECT_EQ(column->SetValueText(&atom, c.text), c.ok);
        // Needed beside the text check, because a stored empty string and a missing value both
        // read back as "".
        EXPECT_EQ(column->HasValue(&atom), c.ok);
        EXPECT_EQ(column->GetValueText(&atom), c.written);
        // No case expects -42, so finding it afterwards shows that the call left the output alone.
        double number = -42;
        EXPECT_EQ(column->GetNumericValue(&atom, &number), c.numeric);
        EXPECT_EQ(number, c.numeric ? c.number : -42) << "written only for a numeric value";
        // False therefore means either refused or unchanged; a caller that must tell them apart
        // has to ask HasValue.
        if (c.ok) EXPECT_FALSE(column->SetValueText(&atom, c.text)) << "the same value again is no change";
        EXPECT_FALSE(column->HasValue(&other));
    }
}

TEST(AtomPropertyColumn, FormatsSetAndAtoms) {
    Table table;
    // The cast is valid because the code for double makes a column of exactly this type; it has to
    // change along with the code.
    auto* charges = static_cast<AtomProperty<Atom*, double>*>(table.CreateProperty(kNameValueDouble));
    Atom a, b;
    EXPECT_TRUE(charges->Set(&a, -0.125));
    EXPECT_FALSE(charges->Set(&a, -0.125));
    EXPECT_TRUE(charges->Set(&a, 0.5)) << "a new value replaces the old";
    EXPECT_EQ(charges->Get(&a), 0.5);
    // The format is printf style and has to suit the column's value type: %.3f for a double here,
    // %05lld for the 64-bit integer below.
    EXPECT_EQ(charges->GetValueText(&a, "%.3f"), "0.500");
    Column* flags = table.CreateProperty(kNameValueBool);
    flags->SetValueText(&a, "1");
    EXPECT_EQ(flags->GetValueText(&a, "%.3f"), "true") << "the format is for numbers";
    Column* counts = table.CreateProperty(kNameValueLong);
    counts->SetValueText(&b, "12");
    EXPECT_EQ(counts->GetValueText(&b, "%05lld"), "00012");

    charges->Set(&b, 1.0);
    // The null entry put in first must survive, which shows that GetAtoms does not clear the
    // caller's list.
    std::vector<Atom*> atoms{nullptr};
    charges->GetAtoms(atoms);
    ASSERT_EQ(atoms.size(), 3u) << "appended";
    // The keys are pointers, so the order follows the addresses of a and b and not the order of
    // the Set calls. The expected list is chosen by comparing them.
    EXPECT_EQ(std::vector<Atom*>(atoms.begin() + 1, atoms.end()),
              (&a < &b ? std::vector<Atom*>{&a, &b} : std::vector<Atom*>{&b, &a}))
        << "in key order";
    charges->ClearValues();
    EXPECT_FALSE(charges->HasValue(&a));
    EXPECT_FALSE(charges->HasValue(&b));
}

// A chain of three carbons with two filled columns: charges is marked as depending on the
// structure, names is not. The tests compare how the two fare when the model changes.
class ModelPropertyColumns : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            atoms.push_back(model.CreateAtom());
            atoms.back()->SetSymbol("C");
            atoms.back()->SetXYZ(1.5 * i, 0, 0);
            atoms.back()->SetSerialNumber(i + 1);
            if (i > 0) model.CreateBond(atoms[i - 1], atoms[i]);
        }
        Table& table = model.GetAtomProperties();
        charges = table.AddProperty(kNameValueDouble, "Charge", "Rules");
        // This flag alone decides that the column is dropped on a structure edit; AddProperty
        // leaves it off.
        charges->modelDependent = true;
        names = table.AddProperty(kNameValueString, "Label", "File");
        for (Atom* atom : atoms) {
            charges->SetValueText(atom, "0.1");
            names->SetValueText(atom, "x");
        }
    }
    // Counts the atoms that hold a value in the column. The list starts empty because GetAtoms
    // appends to it.
    static std::size_t Count(const Column* column) {
        std::vector<Atom*> list;
        column->GetAtoms(list);
        return list.size();
    }

    ViewableModel model;
    std::vector<Atom*> atoms;
    Column* charges = nullptr;
    Column* names = nullptr;
};

TEST_F(ModelPropertyColumns, ADeletedAtomTakesItsValuesFromEveryColumn) {
    // Removed outside any undo command; each column falls from three values to two.
    model.RemoveAtom(atoms[1]);
    EXPECT_EQ(Count(charges), 2u);
    EXPECT_EQ(Count(names), 2u);
    EXPECT_FALSE(names->HasValue(atoms[1]));

    // Deleted under undo, the atom lives on in the history; its values go all the same.
    UndoRedoSys3D& undo = model.GetUndoSystem();
    // The same removal inside a command, which leaves atoms[0] as the last atom with a value.
    undo.BeginCommand("Delete");
    model.RemoveAtom(atoms[2]);
    undo.EndCommand(false);
    EXPECT_FALSE(names->HasValue(atoms[2]));
    EXPECT_EQ(Count(names), 1u);

    model.ClearAll();
    EXPECT_EQ(Count(names), 0u) << "clearing the model deletes every atom";
}

// Adding an atom and a bond invalidates values computed from the structure. The charges column
// must go, together with the display settings that refer to it by name, while the column from the
// file stays.
TEST_F(ModelPropertyColumns, AStructureEditDropsTheModelDependentColumns) {
    ModelDisplaySettings& display = model.GetDisplaySettings();
    // Makes the display colour by the column about to be dropped, so that the reset of both
    // settings can be seen.
    display.atomPropertyRamp.propertyName = "Charge";
    display.colorByType = 6;
    Atom* extra = model.CreateAtom();
    extra->SetSymbol("O");
    model.CreateBond(atoms[2], extra);
    // The columns are checked only after the edit is finished. From here on charges must not be
    // used, as its column has left the table.
    model.FinishEdit(false);
    ASSERT_EQ(model.GetAtomProperties().GetNumProperties(), 1);
    EXPECT_EQ(model.GetAtomProperties().GetPropertyAt(0), names);
    // The new oxygen gets no value of its own, so the count stays at the three original atoms.
    EXPECT_EQ(Count(names), 3u) << "a column of the file stays, with its values";
    EXPECT_EQ(display.atomPropertyRamp.propertyName, "");
    EXPECT_EQ(display.colorByType, 1) << "no longer coloured by the dropped column";
}

} // namespace
