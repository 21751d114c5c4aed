// The ring perception result of one core molecule: its rings (an atom set and a bond set each), their
// classes (basis rings, extra rings of equal size, envelope rings built on demand), the ring blocks (fused
// ring systems), per-fragment ring ranges and the sets that describe how rings touch each other. The
// connection table owns it and builds it on first request; every edit of the molecule drops it.
#pragma once

#include <cstdint>
#include <vector>

#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkSetArray.h"

class mkAdj;
class mkAlf;
class mkMolecule;
class hvTimeout;

// Ring kinds, the selector of the ring-set queries; any other value means basis rings.
inline constexpr int kmkRingsBasis = 0;
inline constexpr int kmkRingsPerceived = 1;
inline constexpr int kmkRingsExtra = 2;
inline constexpr int kmkRingsEnvelope = 3;
inline constexpr int kmkRingsPerceivedAndEnvelope = 4;

class mkRingInfo : public mkObject {
public:
    struct mkRing : public mkObject {
        mkRing() = default;
        mkRing(const mkSet& ringAtoms, const mkSet& ringBonds) : atoms(ringAtoms), bonds(ringBonds) {}
        mkRing(const mkRing& other) = default;
        std::int32_t GetObjectType() const override { return 0; }

        mkSet atoms;
        mkSet bonds;
    };

    // A basis ring of 12 or more atoms that shares two or more bonds with a small ring of its block.
    struct MacrocycleRecord {
        int ring = -1;
        mkSet freeBonds;            // bonds in none of its overlapping neighbour rings
        mkSetArray neighbourGroups; // the overlapping neighbours grouped by shared bonds
    };

    // An empty result for the connection table (no rings until Perceive).
    explicit mkRingInfo(mkAdj* table);
    // A copy for a copied molecule: everything but the candidate rings and the neighbour cache, bound to
    // the molecule's connection table (whose build failure throws).
    mkRingInfo(const mkRingInfo& other, mkMolecule* molecule);
    mkRingInfo(const mkRingInfo&) = delete;
    mkRingInfo& operator=(const mkRingInfo&) = delete;
    ~mkRingInfo() override;

    std::int32_t GetObjectType() const override { return 0; }

    // The perception sequence: ring search per fragment, ring blocks, macrocycles, sorting, compositions,
    // overlaps, perceived rings, clusters and cages.
    void Perceive();

    // Ring list and counts; ring, block and fragment numbers must be in range.
    int GetRingCount() const { return static_cast<int>(m_rings.size()); }
    mkRing& GetRing(int i) { return *m_rings[static_cast<std::size_t>(i)]; }
    const mkSet& GetRingAtoms(int i) const { return m_rings[static_cast<std::size_t>(i)]->atoms; }
    const mkSet& GetRingBonds(int i) const { return m_rings[static_cast<std::size_t>(i)]->bonds; }
    int GetRingSize(int i) const { return GetRingAtoms(i).Count(); }
    int GetPerceivedRingCount() const { return m_perceivedRings.Count(); }
    int GetBlockCount() const { return static_cast<int>(m_ringBlocks.size()); }
    bool PerceptionFailed() const { return m_perceptionFailed; }
    mkAdj* GetAdj() const { return m_adj; }
    mkAlf* GetAlf() const { return m_alf; }
    // The atoms of the fusion bonds.
    mkSet GetFusionAtoms() const;

    // Ring-set queries (kinds above); each returns a new set.
    mkSet GetRingSet(int kind);
    mkSet GetRingsContainingAtom(int atom, int kind);
    mkSet GetRingsContaining(int bond, int kind);
    // Mode 0: rings touching the bonds; 1: rings holding every bond; 2: rings lying inside the bonds.
    mkSet GetRingsByBonds(const mkSet& bonds, int mode, int kind);
    mkSet GetRingsTouchingBonds(const mkSet& bonds, int kind) { return GetRingsByBonds(bonds, 0, kind); }
    mkSet GetRingsWithinBonds(const mkSet& bonds, int kind) { return GetRingsByBonds(bonds, 2, kind); }
    mkSet GetAtomsOfRings(const mkSet& ringSet) const;
    mkSet GetBondsOfRings(const mkSet& ringSet) const;
    mkSet GetBlockRings(int block, int kind);
    mkSet GetBlockBonds(int block) const;
    mkSet GetBlockAtoms(int block) const;
    mkSet GetBlocksTouchingBonds(const mkSet& bonds) const;
    // Rings of the kind that share a bond (byBonds) or an atom with the ring; bond neighbours of perceived
    // rings are cached.
    mkSet GetNeighborRings(int ring, int kind, bool byBonds, bool sameBlock);
    // Some basis ring holds both atoms.
    bool ShareRing(int atomA, int atomB);

    // Envelope rings: XORs of fused groups of basis rings, built on request up to maxLevel basis rings
    // within a time limit in milliseconds (0 or less: 500 ms of processor time).
    mkSet GetEnvelopeRings(int maxLevel, bool* timedOut = nullptr, int timeLimit = 0);
    void PerceiveEnvelopeRings(int maxLevel, int type, bool* timedOut, int timeLimit, bool force);
    void DropEnvelopeRings();

    // Ring list upkeep of the perception steps.
    void AddRing(mkRing* ring);
    int AddExtraRing(const mkSet& bonds, const mkSet& atoms);
    void SwapRings(int i, int j);
    void SortRings(int first, int last, int mode);
    void SortAllRings(int mode);
    void DeleteRing(int i);
    void DropRing(int i, int block);

    // The per-fragment driver: mode 1 automatic, 2 the cycle-basis routines, 3 the path search.
    void FindRings(int mode, hvTimeout* timeout);
    // Small ring systems.
    void PruneChains(mkSet& atoms, mkSet& bonds) const;
    void AddFundamentalRings(const mkSet& atoms, const mkSet& bonds);
    void ImproveBasis(const mkSet& ringSet);
    // Ring blocks and topology.
    void BuildRingBlocks();
    void PruneMacrocycleAlternatives();
    void ComputeCompositions();
    void ComputeBlockCompositions(int block);
    void AnalyseOverlaps();
    void FindCagesAndClusters();
    void FindClusters();
    void GroupRings(const mkSet& ringSet, mkSetArray& groups, int mode) const;

    bool m_perceptionFailed = false;
    mkSet m_spiroAtoms;
    mkSet m_allRings;
    mkSet m_linkerBonds;
    mkSet m_bridgedRings;
    mkSet m_fusionBonds;
    mkSet m_bridgeheadAtoms;
    mkSet m_bridgeBonds;
    mkSet m_crowdedFusionBonds;
    mkSet m_junctionAtoms;
    mkSet m_congestedRings;
    std::vector<mkSet> m_candidateRings;
    mkSetArray m_clusters;
    mkSetArray m_cages;
    mkSet m_clusterRings;
    mkSet m_cageRings;
    mkSet m_excludedRings;
    mkSet m_macrocycles;
    std::vector<MacrocycleRecord> m_macrocycleRecords;
    int m_envelopeLevel = 0;
    int m_envelopeType = 1;
    std::vector<mkRing*> m_rings;
    std::vector<mkSet> m_ringBlocks;
    std::vector<int> m_blockOfRing;
    mkSet m_ringAtoms;
    mkSet m_ringBonds;
    std::vector<std::int32_t> m_firstRing;
    std::vector<std::int32_t> m_lastRing;
    mkSet m_basisRings;
    mkSet m_extraRings;
    mkSet m_perceivedRings;
    mkSet m_envelopeRings;
    std::vector<mkSet> m_ringCompositions;
    std::vector<mkSet> m_neighbourCache;

private:
    int AtomCount() const;
    int BondCount() const;
    // Counts one step of the analyses after the search and, every few hundred steps, reads their time
    // limit; throws when it has run out.
    void CountAnalysisStep() const;
    // The plainest consistent result of a failed perception: the rings found, one block per fragment, no
    // topology sets.
    void KeepRingsOnly();
    // Puts the rings at first.. into the given order (order[k]: the relative position of the ring that
    // goes to first + k), through SwapRings.
    void ApplyRingOrder(int first, const std::vector<int>& order);
    // For every bond (or atom) the rings of the set that hold it, in increasing ring number.
    std::vector<std::vector<int>> RingsByMember(const mkSet& ringSet, bool byAtoms) const;
    // The set of the kind without building envelope rings (kinds 3 and 4 use what exists).
    const mkSet& StoredRingSet(int kind) const;
    // Whether ring b comes before ring a under sort mode 0 (basis rings first) or 2 (by block, class and
    // size); SortRings compares mode 1's sizes and bonds itself.
    bool ComesBefore(int b, int a, int mode) const;

    mkAdj* m_adj = nullptr;
    mkAlf* m_alf = nullptr;
    hvTimeout* m_analysisLimit = nullptr;
    mutable unsigned m_analysisSteps = 0;
};
