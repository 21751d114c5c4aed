/*
 * Presents a model to the typers as a connection table and stores their results in the model's
 * atom property columns. A column is found by property name plus the typer's name, so typers of
 * different names keep separate results on the same model. Writing creates or replaces a column as
 * needed, whereas reading never changes the table and treats an absent or differently typed column
 * as no value.
 */
#include "forcefield/typing/VrtAppModelWrapper.h"

#include "forcefield/typing/VrtFFAtomType.h"
#include "hvutil/TextUtil.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

namespace {

// Only the model's own atoms key its columns; any other atom has no data here.
Atom* ModelAtom(VrtAtom* atom) {
    return dynamic_cast<Atom*>(atom);
}

std::string SourceOf(const VrtFFAtomTyper* typer) {
    // Without a typer the source is the empty string, so values can still be written, in a column
    // of their own.
    return typer ? typer->GetName() : std::string();
}

// The typer's column of that name, made anew (values dropped) when it is missing or of another type.
IAtomProperty<Atom*>* WritableColumn(AtomProperties<Atom*>& table, const char* name,
                                     const std::string& source, std::int32_t valueType) {
    IAtomProperty<Atom*>* column = table.FindProperty(name, source);
    // The type check matters to the callers that cast the column to its concrete class. Replacing
    // a column loses the values of all its atoms, not just the one being written.
    if (column && column->valueType == valueType) return column;
    if (column) table.RemoveProperty(column);
    return table.AddProperty(valueType, name, source);
}

// The typer's column of that name when it exists with the expected type.
IAtomProperty<Atom*>* ReadableColumn(AtomProperties<Atom*>& table, const char* name,
                                     const std::string& source, std::int32_t valueType) {
    IAtomProperty<Atom*>* column = table.FindProperty(name, source);
    return column && column->valueType == valueType ? column : nullptr;
}

} // namespace

int VrtAppModelWrapper::GetNumAtoms() const {
    return model_.GetNumAtoms();
}

VrtAtom* VrtAppModelWrapper::GetAtom(int i) const {
    return model_.GetAtom(i);
}

VrtAtom* VrtAppModelWrapper::GetAtom(int i) {
    return model_.GetAtom(i);
}

int VrtAppModelWrapper::GetNumBonds() const {
    return model_.GetNumBonds();
}

VrtBond* VrtAppModelWrapper::GetBond(int i) const {
    return model_.GetBond(i);
}

VrtBond* VrtAppModelWrapper::GetBond(int i) {
    return model_.GetBond(i);
}

void VrtAppModelWrapper::SetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom, VrtFFAtomType* type) {
    Atom* key = ModelAtom(atom);
    if (!key) return;
    IAtomProperty<Atom*>* column =
        WritableColumn(model_.GetAtomProperties(), kAtomTypeProperty, SourceOf(typer), kNameValueString);
    // A null type is stored as empty text; the atom's entry is not removed.
    column->SetValueText(key, type ? type->GetName() : std::string());
}

VrtFFAtomType* VrtAppModelWrapper::GetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom) {
    Atom* key = ModelAtom(atom);
    const IAtomProperty<Atom*>* column =
        ReadableColumn(model_.GetAtomProperties(), kAtomTypeProperty, SourceOf(typer), kNameValueString);
    // The typer is tested as well because the lookup below goes through it, although SourceOf
    // accepts a null one.
    if (!typer || !key || !column || !column->HasValue(key)) return nullptr;
    const std::string text = column->GetValueText(key);
    int number = 0;
    // Text that parses as an integer is looked up by number, anything else by name: "12" asks for
    // type 12, "CT" for the type of that name.
    if (hv::TryParseInt(text, &number)) return typer->FindAtomType(number);
    return typer->FindAtomType(text);
}

void VrtAppModelWrapper::SetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom, double charge) {
    Atom* key = ModelAtom(atom);
    if (!key) return;
    // The cast relies on WritableColumn returning a column of the double value type.
    auto* column = static_cast<AtomProperty<Atom*, double>*>(
        WritableColumn(model_.GetAtomProperties(), kChargeProperty, SourceOf(typer), kNameValueDouble));
    column->Set(key, charge);
}

double VrtAppModelWrapper::GetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom) {
    bool missing = false;
    // The flag is dropped here, so a missing charge can't be told from a stored 0.0; use the other
    // overload where that matters.
    return GetCharge(typer, atom, missing);
}

double VrtAppModelWrapper::GetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom, bool& missing) {
    missing = false;
    Atom* key = ModelAtom(atom);
    const auto* column = static_cast<const AtomProperty<Atom*, double>*>(
        ReadableColumn(model_.GetAtomProperties(), kChargeProperty, SourceOf(typer), kNameValueDouble));
    // A foreign atom, a missing column and an atom without a value all end in the same result, 0.0
    // with missing set.
    if (key && column && column->HasValue(key)) return column->Get(key);
    missing = true;
    return 0.0;
}
