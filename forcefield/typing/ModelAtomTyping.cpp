/*
 * Runs the rule-based typer of an atom-type table over a model, which it reaches through a
 * short-lived wrapper. The building table's failures are reported here, while those of a table
 * passed in go to the caller.
 */
#include "forcefield/typing/ModelAtomTyping.h"

#include <stdexcept>

#include "forcefield/typing/VrtAppModelWrapper.h"
#include "forcefield/typing/VrtOldAtomTypeSetter.h"
#include "model/containers/ViewableModel.h"
#include "model/standins/ModelPerception.h"
#include "parameters/ParameterSet.h"

std::vector<const AtomTypeEntry*> TypeModelAtoms(ModelObjectSet& set, bool allChargesExplicit) {
    // Every set the model's assignment types is a model (the one concrete kind of set).
    auto* model = dynamic_cast<ViewableModel*>(&set);
    if (!gBuildingAtomTypeTable || !model) return {};
    try {
        VrtOldAtomTypeSetter* typer = gBuildingAtomTypeTable->GetOldTypeSetter();
        VrtAppModelWrapper wrapper(*model);
        std::vector<const AtomTypeEntry*> types = typer->TypeAtoms(wrapper, allChargesExplicit, false);
        // A run that gives up is reported but still returns the types it has; an exception returns
        // an empty vector.
        if (typer->Failed()) ReportTableFailure(std::runtime_error(typer->GetFailure()));
        return types;
    } catch (const std::exception& failure) {
        ReportTableFailure(failure);
        return {};
    }
}

std::vector<const AtomTypeEntry*> TypeModelAtomsWithTable(ModelObjectSet& set, CqvTblAtomType& table) {
    auto* model = dynamic_cast<ViewableModel*>(&set);
    if (!model) return {};
    VrtOldAtomTypeSetter* typer = table.GetOldTypeSetter();
    VrtAppModelWrapper wrapper(*model);
    // The true stands where TypeModelAtoms passes allChargesExplicit, so this path fixes that
    // choice.
    return typer->TypeAtoms(wrapper, true, false);
}

void InstallModelAtomTyping() {
    InstallOldTypeSetter();
    SetModelAtomTyping(TypeModelAtoms);
    SetModelTableTyping(TypeModelAtomsWithTable);
}
