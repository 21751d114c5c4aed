// Crystal structures in the fixed-column FDAT text of the Cambridge Crystallographic Database: counts and
// flags, the cell, text, symmetry operators, covalent radii, atoms in scaled fractional coordinates, bonds
// and a connectivity list. Read only; the asymmetric unit alone, one copy per symmetry operator, or the
// copies that fill one unit cell, as the options choose.
#pragma once

#include <cstdint>

#include "fileio/HVWFilter.h"

class CCDBFilter : public HVWFilter {
public:
    CCDBFilter();

    bool CanRead() const override { return true; }
    // 0, the end-of-data error when no record begins with "#", a stream error, or 1000 with a read error
    // naming the record or the atom or bond, the field and the line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    int GetOptionsDialogId(bool forRead) const override { return forRead ? 1169 : 0; }
    void SerializeOptions(RegistryTool& store, bool load) override;
    void ExchangeOptions(FilterOptionExchange& exchange, bool forRead) override;
    const char* GetClassName() const override { return "CCDBFilter"; }

    // The radio group; "Show All Symmetries" is what neither of the other two gives.
    std::int32_t showSingleMolecule = 1; // "Show Single Molecule": no symmetry copies
    std::int32_t showAllSymmetries = 0;  // "Show All Symmetries": one copy per operator
    std::int32_t showUnitCell = 0;       // "Show Unit Cell": the copies that fill one unit cell
};
