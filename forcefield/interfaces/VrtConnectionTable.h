// A list of atoms and bonds as the force-field code sees it: the model, the converter and an environment
// pattern implement it. The atom at position i answers GetIndex with i.
#pragma once

#include "model/objects/VrtAtom.h"
#include "model/objects/VrtBond.h"

class VrtConnectionTable {
public:
    virtual int GetNumAtoms() const = 0;
    // 0 <= i < GetNumAtoms(); both overloads answer alike.
    virtual VrtAtom* GetAtom(int i) const = 0;
    virtual VrtAtom* GetAtom(int i) = 0;
    virtual int GetNumBonds() const = 0;
    // 0 <= i < GetNumBonds(); both overloads answer alike.
    virtual VrtBond* GetBond(int i) const = 0;
    virtual VrtBond* GetBond(int i) = 0;

protected:
    ~VrtConnectionTable() = default;
};
