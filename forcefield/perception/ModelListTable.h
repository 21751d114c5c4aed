// A model's plain atom and bond lists as a connection table, for sets that are no viewable model (and so
// keep no typer columns) and for code that needs no more than the lists.
#pragma once

#include "forcefield/interfaces/VrtConnectionTable.h"
#include "model/containers/ModelObjectSet.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

class ModelListTable final : public VrtConnectionTable {
public:
    explicit ModelListTable(ModelObjectSet& set) : set_(set) {}
    int GetNumAtoms() const override { return set_.GetNumAtoms(); }
    VrtAtom* GetAtom(int i) const override { return set_.GetAtom(i); }
    VrtAtom* GetAtom(int i) override { return set_.GetAtom(i); }
    int GetNumBonds() const override { return set_.GetNumBonds(); }
    VrtBond* GetBond(int i) const override { return set_.GetBond(i); }
    VrtBond* GetBond(int i) override { return set_.GetBond(i); }

private:
    ModelObjectSet& set_;
};
