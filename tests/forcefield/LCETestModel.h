// A small force-field model for the environment tests: free-standing atoms and bonds with ring marks and
// per-typer atom types, built a few lines at a time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/typing/VrtLCEPattern.h"

// Holds a molecule in memory behind the VrtFFModel interface, so that matching and typing can run
// without a real document. Add and Join build it step by step: atoms come first, since Join takes
// their indexes, and an index never changes because nothing is removed. The model owns atoms and
// bonds, while the atoms keep plain pointers to their bonds. Types are stored apart from the
// atoms, under typer and atom together, so several typers can mark the same atom differently.
class LCETestModel : public VrtFFModel {
public:
    int Add(const std::string& symbol, int charge = 0, int ringState = 0, int ringSize = 0) {
        auto atom = std::make_unique<VrtAtomImpl>();
        atom->SetSymbol(symbol);
        atom->SetFormalCharge(charge);
        atom->SetRingState(ringState);
        atom->SetRingSize(ringSize);
        // The size before the push is the position the atom is about to take, so GetIndex agrees
        // with GetAtom.
        atom->SetIndex(static_cast<int>(atoms_.size()));
        atoms_.push_back(std::move(atom));
        return static_cast<int>(atoms_.size()) - 1;
    }
    // The bond is entered at both ends, and the order of the calls fixes each atom's bond order.
    // Indexes are not checked, and joining a pair twice gives two bonds.
    VrtBondImpl& Join(int a, int b, int order = 1, bool delocalized = false) {
        auto bond = std::make_unique<VrtBondImpl>();
        bond->SetAtom1(atoms_[a].get());
        bond->SetAtom2(atoms_[b].get());
        bond->SetOrder(order);
        bond->SetDelocalized(delocalized);
        atoms_[a]->AddBond(bond.get());
        atoms_[b]->AddBond(bond.get());
        bonds_.push_back(std::move(bond));
        return *bonds_.back();
    }
    // Hydrogens on atom a.
    void AddHydrogens(int a, int count) {
        for (int i = 0; i < count; ++i)
            Join(a, Add("H"));
    }

    int GetNumAtoms() const override { return static_cast<int>(atoms_.size()); }
    VrtAtom* GetAtom(int i) const override { return atoms_[i].get(); }
    VrtAtom* GetAtom(int i) override { return atoms_[i].get(); }
    int GetNumBonds() const override { return static_cast<int>(bonds_.size()); }
    VrtBond* GetBond(int i) const override { return bonds_[i].get(); }
    VrtBond* GetBond(int i) override { return bonds_[i].get(); }
    void SetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom, VrtFFAtomType* type) override {
        types_[{typer, atom}] = type;
    }
    // Uses find and not [], so that asking for a type does not create an entry.
    VrtFFAtomType* GetAtomType(const VrtFFAtomTyper* typer, VrtAtom* atom) override {
        auto it = types_.find({typer, atom});
        return it == types_.end() ? nullptr : it->second;
    }
    void SetCharge(const VrtFFAtomTyper*, VrtAtom*, double) override {}
    double GetCharge(const VrtFFAtomTyper*, VrtAtom*) override { return 0.0; }
    // Tells a type set to null, which has an entry, from one that was never set; GetAtomType
    // returns null for both.
    bool HasTypeEntry(const VrtFFAtomTyper* typer, int atom) const {
        return types_.count({typer, atoms_[atom].get()}) != 0;
    }

private:
    // Declared before the bonds, so the bonds are destroyed first.
    std::vector<std::unique_ptr<VrtAtomImpl>> atoms_;
    std::vector<std::unique_ptr<VrtBondImpl>> bonds_;
    std::map<std::pair<const VrtFFAtomTyper*, const VrtAtom*>, VrtFFAtomType*> types_;
};

// A pattern atom with the given symbol, type mark and charge.
inline VrtLCEAtom* AddPatternAtom(VrtFFAtomTypeLCE& lce, const std::string& symbol, int typeMark = 0,
                                  int charge = 0) {
    VrtLCEAtom* atom = lce.AddAtom();
    atom->SetSymbol(symbol);
    atom->SetSerialNumber(typeMark);
    atom->SetFormalCharge(charge);
    return atom;
}

inline VrtLCEBond* JoinPattern(VrtFFAtomTypeLCE& lce, int a, int b, int order = 1) {
    VrtLCEBond* bond = lce.AddBond(lce.GetLCEAtom(a), lce.GetLCEAtom(b));
    bond->SetOrder(order);
    return bond;
}

// A typed centre atom joined by single bonds to one new atom of each symbol.
inline VrtLCEAtom* AddStar(VrtFFAtomTypeLCE& lce, const std::string& centre,
                           const std::vector<const char*>& neighbours, int typeMark = 1) {
    VrtLCEAtom* c = AddPatternAtom(lce, centre, typeMark);
    // Going through GetIndex lets a star be added to a pattern that already has atoms. Neighbours
    // are joined in list order, which the bond ordering tests depend on.
    for (const char* symbol : neighbours)
        JoinPattern(lce, c->GetIndex(), AddPatternAtom(lce, symbol)->GetIndex());
    return c;
}
