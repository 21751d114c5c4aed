// The two-way index map between one connection table and one chemistry-core molecule, through which
// perception reads the core's results and writes them back onto the table's atoms and bonds. The
// core-molecule converter builds the molecule from a table; the 2D-to-3D converter builds its table from a
// molecule and offers the same map.
#pragma once

class VrtAtom;
class VrtBond;
class VrtConnectionTable;
class mkAtom;
class mkBond;
class mkMolecule;

class VrtMKMolCTMap {
public:
    virtual mkMolecule* GetMolecule() = 0;
    virtual VrtConnectionTable* GetConnectionTable() = 0;
    // The table's atom of a core atom number (below the core's atom count).
    virtual VrtAtom* GetCTAtom(int atom) = 0;
    // The core atom and its number of a table atom that has one.
    virtual mkAtom* GetMolAtom(VrtAtom* atom) = 0;
    virtual int GetMolAtomIndex(VrtAtom* atom) = 0;
    // The same for bonds.
    virtual VrtBond* GetCTBond(int bond) = 0;
    virtual mkBond* GetMolBond(VrtBond* bond) = 0;
    virtual int GetMolBondIndex(VrtBond* bond) = 0;

protected:
    ~VrtMKMolCTMap() = default;
};
