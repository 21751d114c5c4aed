// The canonical order of a molecule's atoms and bonds: from the discrete partition of the symmetry
// perception, a list of the atoms and one of the bonds in canonical order and each slot's canonical rank.
// Two molecules the symmetry perception finds identical get the same orders up to renumbering.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "chemcore/objects/mkObject.h"

class mkAdj;
class mkAlf;
class mkMolecule;
class mkPercep;
class mkSet;
class mkSymmetry;
class mkSymmPartition;
class mkVal;

class mkCanonicalOrder : public mkObject {
public:
    // Null subsets mean all atoms and bonds; a level of 0 means 13. Over the whole molecule the order
    // reads the molecule's own symmetry object of those modes and level (the one its stereo analysis
    // perceives too), which must outlive the order: the molecule is not to change meanwhile.
    mkCanonicalOrder(mkMolecule* molecule, std::int32_t modes, const mkSet* atoms, const mkSet* bonds,
                     std::int16_t level, bool computeNow);
    ~mkCanonicalOrder() override;
    mkCanonicalOrder(const mkCanonicalOrder&) = delete;
    mkCanonicalOrder& operator=(const mkCanonicalOrder&) = delete;

    // Computes the orders once; false when the symmetry perception failed (a later call tries again).
    bool Compute();
    mkSymmetry* GetSymmetry() const { return m_symmetry; }
    // The modes asked for (the symmetry object's own may add modes that change nothing here).
    std::int32_t GetModes() const { return m_modes; }
    // The orders and ranks of a discrete partition of the symmetry's atoms.
    void OrderFrom(const mkSymmPartition& partition);

    std::vector<std::uint32_t> m_atomOrder;
    std::vector<std::int32_t> m_bondOrder;
    std::vector<std::int32_t> m_atomRank;
    std::vector<std::int32_t> m_bondRank;
    bool m_computed = false;
    // The symmetry read: the molecule's cached one, or m_ownSymmetry over subsets (or when the cached one
    // failed).
    mkSymmetry* m_symmetry = nullptr;
    std::unique_ptr<mkSymmetry> m_ownSymmetry;
    std::int32_t m_modes;
    mkPercep* m_percep;
    mkAdj* m_adj;
    mkAlf* m_alf;
    mkVal* m_val;
    mkMolecule* m_molecule;
};
