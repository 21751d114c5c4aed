// The model as a chemistry-core molecule for the writers that go through the core: the builder behind
// ViewableModel::MakeCoreMolecule and MakeGroupCoreMolecule. Atoms in ascending serial number, bonds by
// their atoms' serial numbers; elements, coordinates, charges, mass numbers, selection highlights,
// hydrogen counts and bond orders.
#pragma once

#include <map>
#include <vector>

#include "model/objects/ModelObject.h"

class Atom;
class ModelGroup;
class ViewableModel;
class mkMolecule;

// The molecule of the group's atoms that the predicate accepts (all with none) and the bonds between
// them; the outputs (emptied by the caller) receive the atoms by core number and their core numbers.
mkMolecule* BuildGroupCoreMolecule(ViewableModel& model, ModelGroup& group, std::vector<Atom*>& atoms,
                                   std::map<Atom*, int>& numbers, const FilterTemplate<Atom>* predicate);

// Registers the builder with the model.
void InstallModelCoreMoleculeBuilder();
