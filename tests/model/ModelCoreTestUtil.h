// Small molecules built straight from atoms and bonds, without a model, for the model-object tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

namespace modeltest {

struct Molecule {
    // Bonds die before atoms (members are destroyed in reverse order).
    std::vector<std::unique_ptr<Atom>> atoms;
    std::vector<std::unique_ptr<Bond>> bonds;

    Atom* Add(const std::string& symbol, Point3D position = {}) {
        auto atom = std::make_unique<Atom>();
        atom->SetSymbol(symbol);
        atom->SetXYZ(position);
        atom->SetIndex(static_cast<int>(atoms.size()));
        atom->SetSerialNumber(static_cast<int>(atoms.size()) + 1);
        atoms.push_back(std::move(atom));
        return atoms.back().get();
    }

    // Joins two atoms as the model does: order 1 and code 0 between real atoms, else order 0 and code 16.
    Bond* Join(Atom* a, Atom* b, int order = 1) {
        auto bond = std::make_unique<Bond>(a, b);
        if (a->IsRealAtom() && b->IsRealAtom()) {
            bond->SetStoredOrder(1);
            bond->SetBondType(kBondSingle);
            if (order != 1) bond->SetOrder(order);
        } else {
            bond->SetStoredOrder(0);
            bond->SetBondType(kBondNotReal);
        }
        bond->SetIndex(static_cast<int>(bonds.size()));
        a->AddBondToList(bond.get());
        if (b != a) b->AddBondToList(bond.get());
        bonds.push_back(std::move(bond));
        return bonds.back().get();
    }
};

} // namespace modeltest
