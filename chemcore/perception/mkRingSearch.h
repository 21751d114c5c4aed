// The path search for the rings of one ring system: paths grow outward from chosen start atoms, one bond
// per step and all in lockstep, and rings are read off where two paths meet on an atom or cross a bond.
// Each candidate is tested against a GF(2) basis of the rings kept so far and stored as a counted ring, an
// extra ring of equal size, or discarded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chemcore/objects/mkSet.h"
#include "chemcore/perception/mkRingBasis.h"

class mkAdj;
class mkAlf;
class hvTimeout;

class mkRingSearch {
public:
    struct Path {
        int start = -1;
        int previous = -1;
        int end = -1;
        int firstBond = -1;
        int lastBond = -1;
        // Windowed: the sets hold the words of the path's own bonds and atoms, so that copying, clearing
        // and comparing them costs the path's extent, not the molecule's.
        mkSet bonds = mkSet::Windowed(-1);
        mkSet atoms = mkSet::Windowed(-1);
    };

    // Path records handed out from blocks of 400, recycled through a free list; the blocks live as long
    // as the pool.
    class PathPool {
    public:
        Path* Allocate();
        void Release(Path* path);

    private:
        std::vector<std::unique_ptr<Path[]>> m_blocks;
        std::vector<Path*> m_free;
        int m_blockSize = 400;
        int m_nextBlockSize = 400;
    };

    // The most path slots a search may use.
    static constexpr int kMaxPathSlots = 65535;

    mkRingSearch(mkAdj* table, mkAlf* alf);
    ~mkRingSearch();
    mkRingSearch(const mkRingSearch&) = delete;
    mkRingSearch& operator=(const mkRingSearch&) = delete;

    // Searches the ring system of the two sets; the ring list and the extra rings hold the result, also
    // after an error (thrown) or an expired time limit.
    void Run(const mkSet& atoms, const mkSet& bonds, hvTimeout* timeout);
    void Reset(bool keepBasis);

    const std::vector<mkSet>& GetRings() const { return m_rings; }
    const mkSet& GetExtraRings() const { return m_extraRings; }
    int GetRingsCounted() const { return m_ringsCounted; }
    // Whether the last run stopped at its time limit, possibly in the middle of a round of meetings: its
    // rings may then lack equal-size alternatives even when the basis is complete.
    bool TimedOut() const { return m_expired; }
    bool ExchangeSeen() const { return m_exchangeSeen; }

    // The steps, public so that each can be driven on its own.
    void BuildChains();
    int NewPath(int endAtom);
    void CompactPaths();
    void DropPaths(const mkSet& positions, bool compact);
    void GrowPaths();
    void FindAtomCollisions();
    void FindBondCollisions();
    void TryRing(const Path& s, const Path& p);
    int TestAgainstBasis(const mkSet& candidate, int& largest);
    int ClassifyCombination(int size, const mkSet& combination, int& largest) const;
    void AddRing(const mkSet& atoms, const mkSet& bonds, int position, bool extra);
    void AppendRing(const mkSet& atoms, const mkSet& bonds) { AddRing(atoms, bonds, -1, false); }
    bool HasRing(const mkSet& bonds) const;
    void PruneLongChain(const mkSet& ringAtoms, const mkSet& ringBonds);
    void RemoveAtoms(const mkSet& atoms, bool cascade);
    void EraseRings(const mkSet& ids);
    void ReclassifyExtraRings();

    int m_target = 0;
    int m_pathLength = 0;
    std::vector<Path*> m_paths;
    PathPool m_pool;
    int m_slotsInUse = 0;
    mkSet m_liveAtoms;
    mkSet m_liveBonds;
    mkSet m_startAtoms;
    mkSet m_chainAtoms;
    mkSet m_branchAtoms;
    std::map<mkSet, std::pair<int, int>, bool (*)(const mkSet&, const mkSet&)> m_chainEnds;
    std::map<int, std::vector<mkSet>> m_chainsAtAtom;
    mkRingBasis m_basis;
    // The basis names its inputs by labels numbered as they enter it, not by ring position, so that its
    // label sets stay as small as the rings that ever entered it (the ring list also holds the many
    // equal-size alternatives): the ring of each label, and the label of each ring that holds one.
    std::vector<int> m_ringOfLabel;
    std::unordered_map<int, int> m_labelOfRing;
    int m_ringsCounted = 0;
    bool m_exchangeSeen = false;
    bool m_fresh = true;

private:
    void ReleaseAt(std::size_t position);
    // The positions of the paths by the words of their atom sets, built when atoms are first removed after
    // the table last changed, so that a removal looks only at the paths that may hold its atoms.
    void IndexPathWords();
    std::vector<int> m_wordStart;
    std::vector<int> m_wordPaths;
    bool m_wordIndexValid = false;
    // One collision pass: the paths sorted by where they meet (end atom or last bond), then every pair that
    // meets handled by MeetOnAtom or MeetOnBond.
    void ScanPass(bool byBond, int pass);
    // Whether the time limit has run out, read every few calls once the path table is large: dense graphs
    // spend long inside one round of the search.
    bool Expired();
    void MeetOnAtom(const Path& s, const Path& p, int pass, mkSet& dropped, int i, int j);
    void MeetOnBond(const Path& s, const Path& p, int pass, mkSet& dropped, int i, int j);

    mkAdj* m_adj;
    mkAlf* m_alf;
    hvTimeout* m_timeout = nullptr;
    bool m_expired = false;
    unsigned m_sinceClock = 0;
    int m_atomCount;
    int m_bondCount;
    std::vector<mkSet> m_rings;
    // Positions of the rings in the ring list by a hash of their bonds, so that a candidate is compared
    // only with the rings that may equal it.
    std::unordered_multimap<std::uint64_t, int> m_ringIndex;
    void IndexRing(int position, bool add);
    // A new basis label for the ring at the position.
    int NewLabel(int ring);
    // The ring positions of a combination of labels.
    mkSet RingsOfLabels(const mkSet& labels) const;
    mkSet m_ringAtomUnion;
    mkSet m_ringBondUnion;
    mkSet m_extraRings;
    // Per branch atom the branch atoms it reaches directly or through one chain (built when chains exist).
    // Keyed by atom, so that a small ring system of a large molecule costs its own size.
    std::unordered_map<int, mkSet> m_reducedAdjacency;
};
