// A concrete model over the abstract container chain for the model-set tests: visibility from the display
// record, recorded edit notifications, settable building options and group hierarchy.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "model/containers/ConnectionTable.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

class ModelGroupHierarchy;

template <class Base> class TestModelOf : public Base {
public:
    bool IsAtomVisible(const Atom* atom) const override {
        return const_cast<Atom*>(atom)->GetDisplayProperties().visibility != ModelDisplayProperties::kHidden;
    }
    bool IsBondVisible(const Bond*) const override { return true; }
    void WillMoveAtom(Atom* atom) override { movedAtoms.push_back(atom); }
    void WillModifyAtom(Atom*) override {}
    void WillModifyBond(Bond*) override {}
    const BuildingOptions& GetBuildingOptions() const override { return building; }
    ModelGroupHierarchy* GetGroupHierarchy() const override { return hierarchy; }

    // An atom with the symbol and serial number, added after both are set.
    Atom* Add(const char* symbol, std::int32_t serial = -1) {
        Atom* atom = new Atom();
        atom->SetSymbol(symbol);
        atom->SetSerialNumber(serial);
        this->AddAtom(atom);
        return atom;
    }
    // Atoms numbered from 1 in order, then bonds between the given indexes.
    void Build(std::initializer_list<const char*> symbols, std::initializer_list<std::pair<int, int>> bonds) {
        std::int32_t serial = this->GetNumAtoms() + 1;
        for (const char* symbol : symbols)
            Add(symbol, serial++);
        for (auto [a, b] : bonds)
            this->CreateBond(this->GetAtom(a), this->GetAtom(b));
    }

    BuildingOptions building;
    ModelGroupHierarchy* hierarchy = nullptr;
    std::vector<Atom*> movedAtoms;
};

using TestTable = TestModelOf<ConnectionTable>;
