// The perception and the stereo analyses installed for one test, everything put back afterwards; readers of
// the perception fixture tables.
#pragma once

#include <string>
#include <vector>

#include "StereoTestSupport.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "chemcore/objects/mkReactionHooks.h"
#include "chemcore/perception/mkPerceptionInstall.h"
#include "tests/support/MoleculeTable.h"

class ScopedPerception {
public:
    ScopedPerception() : m_hooks(mkGetPerceptionHooks()), m_reaction(mkGetReactionHooks()) {
        mkInstallPerception();
    }
    ~ScopedPerception() {
        mkGetPerceptionHooks() = m_hooks;
        mkGetReactionHooks() = m_reaction;
    }
    ScopedPerception(const ScopedPerception&) = delete;
    ScopedPerception& operator=(const ScopedPerception&) = delete;

private:
    ScopedStereo m_stereo{false};
    mkPerceptionHooks m_hooks;
    mkReactionHooks m_reaction;
};

namespace perceptiontest {

using Molecules = std::vector<moltable::Molecule>;

inline const Molecules& Perception() {
    static const Molecules molecules = moltable::LoadFile(moltable::DataFile("perception.tsv"));
    return molecules;
}

inline const Molecules& RingData() {
    static const Molecules molecules = moltable::LoadFile(moltable::DataFile("ring_data.tsv"));
    return molecules;
}

inline const moltable::Molecule& Named(const std::string& name) {
    for (const moltable::Molecule& m : Perception())
        if (m.name == name) return m;
    throw std::runtime_error("no molecule " + name);
}

// The table's molecule; with `aromaticInput` the bonds RDKit calls aromatic get the delocalised order.
inline void Build(const moltable::Molecule& table, mkMolecule& mol, bool aromaticInput = false) {
    moltable::Build(table, mol);
    if (!aromaticInput) return;
    for (std::size_t k = 0; k < table.bonds.Size(); ++k)
        if (table.bonds.Int(k, "arom")) mol.GetBond(static_cast<int>(k))->m_order = kmkOrderDeloc;
    mol.InvalidatePerception();
}

} // namespace perceptiontest
