// How the model becomes a chemistry-core molecule for the writers that go through the core: the core sits
// above the model, so the force-field library registers the builder at start-up. A model asked for a core
// molecule when none is registered fails with std::logic_error naming the builder.
#pragma once

#include <map>
#include <vector>

#include "model/objects/ModelObject.h"

class Atom;
class ModelGroup;
class ViewableModel;
class mkMolecule;

// Builds the molecule of the group's atoms (those the predicate accepts, all when it is null) and fills the
// two outputs, which the caller has emptied: the converted atoms by core number, each atom's core number.
using CoreMoleculeBuilder = mkMolecule* (*)(ViewableModel& model, ModelGroup& group,
                                            std::vector<Atom*>& atoms, std::map<Atom*, int>& numbers,
                                            const FilterTemplate<Atom>* predicate);

// Null removes the builder.
void SetCoreMoleculeBuilder(CoreMoleculeBuilder builder);
CoreMoleculeBuilder GetCoreMoleculeBuilder();
