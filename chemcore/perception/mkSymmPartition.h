// The class refinement under topological symmetry and the canonical tie-break: an ordered partition of a
// molecule's atoms into numbered cells, a neighbour table with one code per connection, and the refiner
// that splits cells by neighbourhood invariants until nothing changes.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkSetArray.h"

class mkMolecule;

// The atoms and bonds a symmetry stage works on: the given sets, else every occupied atom slot and every
// bond whose two atoms are in the atom set (every occupied bond slot when no atom set was given).
void mkSymmSubsets(const mkMolecule& molecule, const mkSet* atoms, const mkSet* bonds, mkSet& atomsOut,
                   mkSet& bondsOut);

// The permutation the exchange sort (for each i, then each j > i: swap items i and j when item j ranks lower)
// gives items of the given ranks (0 to rankCount - 1): the item positions in sorted order, found in
// O(n log n). Items of one rank keep the order that sort leaves them in, which the canonical numbering
// rests on.
std::vector<int> mkExchangeSortOrder(const std::vector<int>& ranks, int rankCount);

class mkSymmPartition {
public:
    // Rebuilds the classes from per-atom 64-bit invariants (members null: every index takes part).
    void Init(const std::vector<std::uint64_t>& invariants, const mkSet* members, bool signedOrder);
    // Splits each cell by its members' values (per atom): the result of Init (invariants, &members, false)
    // for invariants that order by class first and by value next. When RefinesCellwise, found cell by cell:
    // a cell whose values are all equal and whose order is the one Init gives keeps it, the others are
    // ordered anew, and the values of atoms alone in their cell are not read. Otherwise Init runs on the
    // ranks of the (class, value) pairs.
    // With `settled` (per position), a cell whose first position is set there is known to keep one value
    // and its order: its values are not read. Every cell ordered anew is cleared there, and `split`
    // receives the bounds (first position, position after the last) of the parts of each cell that split,
    // all but the largest part of each.
    void Refine(const std::vector<std::uint64_t>& values, const mkSet& members,
                std::vector<std::uint8_t>* settled = nullptr,
                std::vector<std::pair<int, int>>* split = nullptr);
    bool RefinesCellwise(const mkSet& members, std::size_t valueCount) const;
    // The first position of each cell in order, then the number of positions.
    const std::vector<std::int32_t>& CellStarts() const { return m_cellStart; }
    // Per position: set when the order there may differ from the one Init would give.
    const std::uint8_t* ReorderedFlags() const { return m_reordered.data(); }
    // Notes that the atoms at positions first..last of one cell were reordered by other means than the
    // partition's own operations.
    void MarkReordered(int first, int last);
    // The next cell from the iterator position (0 starts): its first position and the position after its
    // last; fills `set` with its members when given. False when all cells were given (the iterator is then
    // back at 0).
    bool NextCell(int& iterator, int& first, int& end, mkSet* set) const;
    void GetCells(int& count, std::vector<int>& sizes, std::vector<int>& starts) const;
    // The first position and size of the largest cell, the last of equal ones (0 and 0 when empty).
    void LargestCell(int& start, int& size) const;
    int ClassAtPosition(int pos) const {
        return m_classOf[static_cast<std::size_t>(m_order[static_cast<std::size_t>(pos)])];
    }
    int PositionOf(int atom) const {
        return atom >= 0 && static_cast<std::size_t>(atom) < m_position.size()
                   ? m_position[static_cast<std::size_t>(atom)]
                   : -1;
    }
    mkSet GetClassMembers(int classNumber) const;
    int Size() const { return static_cast<int>(m_classOf.size()); }
    int Count() const { return static_cast<int>(m_order.size()); }
    int ClassOf(int atom) const { return m_classOf[static_cast<std::size_t>(atom)]; }
    int AtomAt(int pos) const { return m_order[static_cast<std::size_t>(pos)]; }
    int ClassCount() const { return m_classCount; }
    bool IsDiscrete() const { return m_classCount == Count(); }

    // Becomes `from` restricted to the given atoms (`members` as a set): their cells in from's order,
    // numbered anew from 1, every position marked as possibly reordered; no groups.
    void AssignRestriction(const mkSymmPartition& from, const mkSet& members, const std::vector<int>& atoms);
    // A restriction kept to be made again without sorting: the order, and per position the class and the
    // count of lower entries.
    struct Restriction {
        std::vector<std::int32_t> order, classes, lowerBefore;
    };
    void KeepRestriction(Restriction& out);
    void AssignRestriction(const mkSet& members, const Restriction& kept);
    // Makes positions first..last of one cell a class of their own.
    void Split(int first, int last);
    void SwapPositions(int i, int j);
    // Splits every cell that holds members and non-members of the set; the members follow.
    void RefineBySet(const mkSet& set);
    // Visits the cells from the front and, in each cell of two or more members, refines by the set of the
    // fragment of its lowest member not yet taken (RefineBySet, unless that fragment holds every member
    // left), until no member is left; fragmentOf gives each member's fragment number (0 or more). The
    // same result as those calls, without renumbering the classes per call.
    void SplitByFragments(const std::vector<int>& fragmentOf);
    // Separates atoms with a value (a partner atom number, or -2 without partner) from the rest of their
    // cell.
    bool SplitByPartners(const std::vector<std::int32_t>& values);
    void PrepareGroups(mkMolecule& molecule);
    void NormalizeGroups();
    bool SplitByGroups(mkMolecule& molecule);
    bool SplitFirstGroupArray();

    mkSet m_members;
    std::vector<std::int32_t> m_classOf;
    std::vector<std::int32_t> m_order;
    std::int32_t m_classCount = 0;
    bool m_groupsPrepared = false;
    std::vector<mkSetArray> m_atomGroups;
    std::vector<mkSetArray> m_bondGroups;
    std::vector<mkSetArray> m_groups;

private:
    friend class mkSymmRefiner;
    // Orders the cell at positions first..end - 1 anew as Init would (its members in atom order, ranked by
    // value, placed by the exchange sort from the lower entries each has met): order, positions, reordered
    // flags and lower counts. `partStarts` receives the first position of each part after the first; the
    // result is the number of parts less one. Classes and cell starts are left to the caller.
    int ResortCell(const std::uint64_t* value, int first, int end, std::vector<int>& partStarts);
    // The last position of the cell holding position pos.
    int CellEnd(int pos) const { return m_cellStart[static_cast<std::size_t>(ClassAtPosition(pos))] - 1; }
    // Fills m_lowerBefore from the current cells.
    void CountLowerBefore();
    // Positions and cell starts from the order and the classes.
    void Reindex();
    // The positions first..last hold other atoms than before: their positions are taken anew, and the
    // order there may differ from the one Init would give.
    void Reordered(int first, int last);

    // Per atom: its position in m_order, -1 when it takes no part.
    std::vector<std::int32_t> m_position;
    // Per class number c (1 to m_classCount): the first position after the cell of class c, which is the
    // first of class c + 1; entry 0 is 0. A cell's bounds are therefore two lookups away.
    std::vector<std::int32_t> m_cellStart;

    // Per atom: the members numbered below it that lie in earlier cells (what the exchange sort of Init
    // counts as lower entries met before it); valid while m_lowerValid.
    std::vector<std::int32_t> m_lowerBefore;
    bool m_lowerValid = false;
    // Per position: set when the order there may differ from the one Init would give.
    std::vector<std::uint8_t> m_reordered;
};

class mkSymmNeighborTable {
public:
    void Build(mkMolecule& molecule, const std::vector<std::uint8_t>& bondCodes, const mkSet* atoms,
               const mkSet* bonds);
    const std::int32_t* Neighbors(int atom) const;
    const std::uint8_t* Codes(int atom) const;
    int Count(int atom) const {
        return atom >= 0 && static_cast<std::size_t>(atom) < m_count.size()
                   ? m_count[static_cast<std::size_t>(atom)]
                   : 0;
    }
    int NeighborAt(int atom, int pos) const { return m_neighborAtoms[Slot(atom, pos)]; }
    std::uint8_t CodeAt(int atom, int pos) const { return m_codes[Slot(atom, pos)]; }
    int FindNeighbor(int atom, int neighbor) const;
    void SetCodeAt(int atom, int pos, std::uint8_t code);
    void SetEdgeCode(int a, int b, std::uint8_t code);
    void SortNeighbors(const mkSymmPartition& partition, int atom);
    mkSet NeighborSet(int atom) const;
    void MoveToEnd(int atom);
    void InsertEntry(int atom, int neighbor, std::uint8_t code, int pos);
    void RemoveEntry(int atom, int pos);

    std::vector<std::int32_t> m_count;
    std::vector<std::int32_t> m_start;
    std::vector<std::uint8_t> m_codes;
    std::vector<std::int32_t> m_neighborAtoms;

private:
    std::size_t Slot(int atom, int pos) const {
        return static_cast<std::size_t>(m_start[static_cast<std::size_t>(atom)] + pos);
    }
};

// A refinement round lost classes: its invariant has too few bits for the class numbers it met.
class mkSymmOverflow : public std::runtime_error {
public:
    mkSymmOverflow() : std::runtime_error("Symmetry unavailable") {}
};

class mkSymmRefiner {
public:
    mkSymmRefiner(mkMolecule& molecule, const mkSet* atoms, const mkSet* bonds,
                  mkSymmNeighborTable& neighbors, mkSymmPartition& partition, std::uint16_t level,
                  bool useRingSignature);

    // Refines from now on the given atoms only (a piece of the molecule that no connection leaves).
    void SetAtoms(const mkSet& atoms);
    bool RefineRound();
    // Rounds until one changes nothing (RefineRound over and over, with the same result).
    void RunRounds();
    bool SplitByNeighborhoods();
    // Rounds until nothing changes, then (unless roundsOnly) the neighbourhood splits. Throws
    // mkSymmOverflow when a round loses classes.
    bool Run(bool roundsOnly);

    int CompareNeighborhoods(int x, int y) const;
    int RingSignature(int atom);

    // While tracking (the tie-break's refinements, one after another on one partition), the refiner keeps
    // the atoms whose cells may hold unlike neighbourhoods or ring signatures, every other cell being known
    // alike from the refinement before, and reads only those cells: after a tie break only the cells next
    // to the atom split off can change. Tracking starts with every cell unknown.
    void BeginTracking();
    void EndTracking();
    // The atom was split off the cell that starts at cellStart, alone: the cells of its neighbours may no
    // longer be alike.
    void NoteSplitOff(int atom, int cellStart);
    // The codes of the atom's own entries changed.
    void NoteEntriesChanged(int atom);
    // The partition changed by other means: every cell is unknown again.
    void NoteAnyChange();

    mkMolecule* m_molecule;
    mkMolecule* m_groupMolecule;
    mkSymmPartition* m_partition;
    mkSymmNeighborTable* m_neighbors;
    mkSet m_atoms;
    mkSet m_bonds;
    std::uint16_t m_level;
    bool m_signedOrder;
    bool m_useRingSignature;
    std::vector<std::int32_t> m_ringSignature;
    // Per atom, the perceived rings holding it (made with the first ring signature).
    std::vector<std::vector<std::int32_t>> m_ringsOfAtom;
    std::vector<std::uint64_t> m_invariants;

private:
    // The atoms of m_atoms in increasing order, for the rounds.
    std::vector<std::int32_t> m_atomList;
    // Per position, while m_settledValid (one run of rounds): set at the first position of a cell whose
    // atoms see alike neighbourhoods (the same connection codes to the same cells), so that their sums
    // stay equal until a cell next to one of them splits. Cleared for the cells next to the parts of each
    // split but its largest: a cell whose atoms saw one cell alike and meet none of those parts still sees
    // the largest part alike.
    std::vector<std::uint8_t> m_settled;
    bool m_settledValid = false;
    int m_roundsRun = 0;
    std::vector<std::pair<int, int>> m_splitCells;
    // The tracking state: per atom slot, whether its cell may hold unlike neighbourhoods (`unlike`) or
    // unlike ring signatures (`ring`), those set listed (entries may have been cleared since); `all` when
    // every cell may. During a pass of SplitByNeighborhoods, the cell starts still to read in it, and the
    // last position of the cell being read.
    // `kept` while the rounds' state (m_rounds) holds the cells the last rounds left, the partition having
    // changed since only in the cells starting at `changedStarts` (when made) and in codes of flagged
    // atoms; `ancestors` lists the cells that split in the rounds, `remake` and `made` are scratch.
    struct Tracking {
        bool on = false;
        bool all = true;
        bool kept = false;
        std::vector<std::uint8_t> unlike, ring;
        std::vector<std::int32_t> unlikeList, ringList;
        std::vector<std::int32_t> work;
        int readEnd = -1;
        bool passing = false;
        std::vector<std::int32_t> changedStarts, ancestors, remake;
        std::vector<std::array<std::int32_t, 4>> made;
    };
    Tracking m_track;
    void FlagUnlike(int atom);
    void FlagRing(int atom);
    // The flags cleared for the atoms at positions first..last.
    void ClearFlags(int first, int last, bool ring);
    bool AnyRingFlag(int first, int last) const;
    bool SplitCellsTracked();
    // Marks the cell holding atoms `first`..`end` - 1 of the order settled when their neighbourhoods are
    // alike (compared as sorted lists of neighbour class and code).
    void SettleWhenAlike(int first, int end);
    // The rounds of RunRounds while the partition refines cell by cell: the same classes, order and counts
    // as RefineRound's rounds, at a cost that follows what changes. Each cell is kept as blocks of atoms
    // that see the same neighbourhood (the same connection codes to the same cells), and a round reads one
    // atom of each block, only in cells of two or more blocks: the atoms of one block have equal sums
    // however the classes are numbered. A split gives new blocks only next to its parts but the largest,
    // which keeps the cell (the smaller-half rule), so a chain that splits one pair of atoms off a large
    // cell each round costs each round a few atoms. The order inside a cell that splits is the one Init
    // gives, which depends on the atoms of the cell and those in front only: it is written once, when the
    // rounds end.
    void CellwiseRounds();

    // CellwiseRounds' working state. Blocks are ranges of `members`; cells are ranges of positions, a
    // block list each. A cell's class is the number of cell starts up to its own (a count tree over the
    // positions).
    struct RoundState {
        // Per atom: its block (-1 when it takes no part) and its place in `members`.
        std::vector<std::int32_t> blockOf, memberAt;
        std::vector<std::int32_t> members;
        // Per block: its range of `members`, its cell and the next block of that cell (-1 ends).
        std::vector<std::int32_t> blockFirst, blockEnd, blockCell, blockNext;
        std::vector<std::uint64_t> blockValue;
        // Per cell: its positions, first block and number of blocks; whether its order is to be taken
        // anew, whether it holds positions marked reordered, whether it is to be read next round.
        std::vector<std::int32_t> cellFirst, cellEnd, cellHead, cellBlocks;
        std::vector<std::uint8_t> cellAnew, cellReordered, cellQueued;
        // Per position: the cell that starts there.
        std::vector<std::int32_t> cellAt;
        // Per cell, the cell of the rounds' start it came from; per such cell, its first positions and the
        // position after them, and whether a cell from it is taken anew (those listed).
        std::vector<std::int32_t> cellAncestor, ancestorFirst, ancestorEnd, touchedAncestors;
        std::vector<std::uint8_t> ancestorTouched;
        // The first position of a cell taken anew (the partition's count of positions when none is).
        int anewFrom = 0;
        std::vector<std::pair<int, int>> pairs;
        // The rounds' start: per atom of a cell its entries' kinds, kinds[kindStart[k]..kindStart[k + 1]).
        std::vector<std::uint64_t> kinds;
        std::vector<std::int32_t> kindStart;
        std::vector<std::int32_t> tree;
        // The cells to read this round and the next, the parts of this round's splits but the largest.
        std::vector<std::int32_t> queue, nextQueue, splitters;
        // Scratch of the splits.
        std::vector<std::int32_t> touched, counts, parts, sorted;
        std::vector<std::pair<std::uint64_t, std::int32_t>> keys;
        bool anyAnew = false;
    };
    RoundState m_rounds;
    int Compare(int mode, int x, int y);
    bool SortCellDescending(int mode, int first, int last);
    bool SplitCell(int mode, int first, int last);
};
