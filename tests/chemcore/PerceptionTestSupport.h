// Readers of the perception fixture tables.
#pragma once

#include <string>
#include <vector>

#include "StereoTestSupport.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "tests/support/MoleculeTable.h"

namespace perceptiontest {

using Molecules = std::vector<moltable::Molecule>;

// Read from disk on the first call only; the reference stays good for later callers.
inline const Molecules& Perception() {
    static const Molecules molecules = moltable::LoadFile(moltable::DataFile("perception.tsv"));
    return molecules;
}

inline const Molecules& RingData() {
    static const Molecules molecules = moltable::LoadFile(moltable::DataFile("ring_data.tsv"));
    return molecules;
}

// Returns the first match, as a reference into the shared table. An unknown name throws, so a
// mistyped one can't pass as an empty molecule.
inline const moltable::Molecule& Named(const std::string& name) {
    for (const moltable::Molecule& m : Perception())
        if (m.name == name) return m;
    throw std::runtime_error("no molecule " + name);
}

// The table's molecule; with `aromaticInput` the bonds RDKit calls aromatic get the delocalised order.
inline void Build(const moltable::Molecule& table, mkMolecule& mol, bool aromaticInput = false) {
    moltable::Build(table, mol);
    if (!aromaticInput) return;
    // The table's row k is taken as bond k of the molecule, so both must keep the same bond order.
    for (std::size_t k = 0; k < table.bonds.Size(); ++k)
        if (table.bonds.Int(k, "arom")) mol.GetBond(static_cast<int>(k))->m_order = kmkOrderDeloc;
    // The orders were written straight into the bonds, so results perceived from the old ones must
    // be dropped.
    mol.InvalidatePerception();
}

} // namespace perceptiontest
