// A connection table that also keeps, per typer, the force-field atom type and the charge each typer gave
// each atom: types and charges of different typers are stored apart.
#pragma once

#include <string>

#include "forcefield/interfaces/VrtConnectionTable.h"

class VrtFFAtomType;

// What a model asks of the typer that qualifies its per-atom data: its name, and its types by name and by
// number. Converters use the typer's identity alone.
class VrtFFAtomTyper {
public:
    virtual std::string GetName() const = 0;
    virtual VrtFFAtomType* FindAtomType(const std::string& name) const = 0;
    virtual VrtFFAtomType* FindAtomType(int number) const = 0;

protected:
    ~VrtFFAtomTyper() = default;
};

class VrtFFModel : public VrtConnectionTable {
public:
    // Remembers the type this typer gave the atom; null is stored like any other value.
    virtual void SetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom, VrtFFAtomType* type) = 0;
    // The type this typer gave the atom; null when it gave none.
    virtual VrtFFAtomType* GetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom) = 0;
    virtual void SetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom, double charge) = 0;
    // The charge this typer gave the atom; 0.0 when it gave none.
    virtual double GetCharge(const VrtFFAtomTyper* typer, VrtAtom* atom) = 0;

protected:
    ~VrtFFModel() = default;
};
