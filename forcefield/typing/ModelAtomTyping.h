// The model's atom-type assignment through the building atom-type table's rule-based typer.
#pragma once

#include <vector>

#include "parameters/AtomTypeEntry.h"

class ModelObjectSet;

// One building atom type per atom of the set, in list order (null: untyped; empty without a building
// table). A table that cannot be read, or a typing run that gives up, is reported once through the table
// failure reporter and leaves the atoms it did not decide untyped.
std::vector<const AtomTypeEntry*> TypeModelAtoms(ModelObjectSet& set, bool allChargesExplicit);

// One entry of another atom-type table (a file format's) per atom of the set, in list order, by the same
// typer (null: no entry fits).
std::vector<const AtomTypeEntry*> TypeModelAtomsWithTable(ModelObjectSet& set, CqvTblAtomType& table);

// Installs the rule-based typer for the atom-type tables and for the model's atom-type assignment.
void InstallModelAtomTyping();
