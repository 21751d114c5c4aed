// A chemistry-core molecule built from any connection table, with both index maps. Lone pairs get no core
// atom (and their bonds no core bond), so core numbers are dense in table order with those left out.
// The molecule holds elements, coordinates, charges, deuterium masses and bond orders only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "chemcore/objects/mkMolecule.h"
#include "forcefield/perception/VrtMKMolCTMap.h"

class VrtMKMolConverter : public VrtMKMolCTMap {
public:
    // Converts at once; the table must outlive the converter.
    explicit VrtMKMolConverter(VrtConnectionTable* table);
    virtual ~VrtMKMolConverter();
    VrtMKMolConverter(const VrtMKMolConverter&) = delete;
    VrtMKMolConverter& operator=(const VrtMKMolConverter&) = delete;

    mkMolecule* GetMolecule() override { return &molecule; }
    VrtConnectionTable* GetConnectionTable() override { return connectionTable; }
    // Null for a number outside the core molecule.
    VrtAtom* GetCTAtom(int atom) override;
    // Null (and -1) for an atom or bond without a core counterpart.
    mkAtom* GetMolAtom(VrtAtom* atom) override;
    int GetMolAtomIndex(VrtAtom* atom) override;
    VrtBond* GetCTBond(int bond) override;
    mkBond* GetMolBond(VrtBond* bond) override;
    int GetMolBondIndex(VrtBond* bond) override;

    // Rebuilds the molecule and the maps from the table's current atoms and bonds; answers the table's
    // bond count.
    virtual int Convert();
    virtual bool HasAtom(VrtAtom* atom) const { return atomNumbers.count(atom) != 0; }
    virtual bool HasBond(VrtBond* bond) const { return bondNumbers.count(bond) != 0; }

private:
    VrtConnectionTable* connectionTable;
    mkMolecule molecule;
    std::unordered_map<VrtAtom*, int> atomNumbers;
    std::vector<VrtAtom*> ctAtoms;
    std::unordered_map<VrtBond*, int> bondNumbers;
    std::vector<VrtBond*> ctBonds;
};

// The core element number of a table symbol: "D" is hydrogen, "Du" the pseudo element "A" (any atom but
// hydrogen); pseudo-element symbols are searched before the periodic table; 0 for an unknown symbol.
int CoreElementOfTableSymbol(const std::string& symbol);
