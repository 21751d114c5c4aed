// Enumerates the fused groups of basis rings of every ring block (each ring of a group shares a bond with
// another one) from a minimum to a maximum number of rings, and records each group's combination with the
// XOR of its bond sets. Bounded by a time limit over processor time: on expiry the maximum level drops and
// what was found is kept.
#pragma once

#include <map>
#include <vector>

#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkSet.h"

class mkMolecule;
class mkAlf;
class mkRingInfo;

class mkRingCombiner {
public:
    struct Pair {
        mkSet combination;
        mkSet bonds;
    };

    // Sets up and runs the whole enumeration; a time limit of 0 or less means 500 ms.
    mkRingCombiner(mkMolecule& molecule, int minLevel, int maxLevel, int type, int timeLimit);
    mkRingCombiner(const mkRingCombiner&) = delete;
    mkRingCombiner& operator=(const mkRingCombiner&) = delete;

    // Hands out the results one by one in result order; false when all have been handed out.
    bool Next(Pair& pair);
    bool TimedOut() const { return m_timedOut; }
    int MaximumLevel() const { return m_maxLevel; }
    std::size_t ResultCount() const { return m_results.size(); }

private:
    struct ByCombination {
        bool operator()(const mkSet& a, const mkSet& b) const { return mkSetCompare(a, b) < 0; }
    };

    void CombineBlock(int block);
    void EnumerateBlock(const mkSet& rings);
    void Grow(int e, bool include, mkSet candidates);

    std::map<mkSet, mkSet, ByCombination>::const_iterator m_cursor;
    mkMolecule* m_molecule;
    mkAlf* m_alf;
    mkRingInfo* m_rings;
    std::map<mkSet, mkSet, ByCombination> m_results;
    std::vector<mkSet> m_fusedNeighbours;
    mkSet m_combination;
    mkSet m_xor;
    mkSet m_pathRings;
    mkSet m_remainingRings;
    int m_type;
    bool m_checkEachStep = false;
    int m_minLevel;
    int m_maxLevel;
    int m_level = 0;
    long m_calls = 0;
    hvTimeout m_timeLimit;
    bool m_timedOut = false;
};
