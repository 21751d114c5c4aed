// Ring marks on the model's atoms and bonds, computed from the bond graph: an atom's ring state (0 not in a
// ring, 1 ring atom, 2 ring junction) and smallest-ring-size mark (9 when no ring of at most 9 atoms was
// found, 0 off rings), and a bond's ring flag. Also the bounded ring searches through chains of given
// atoms that building and the z-matrix code ask.
//
// The marks are recomputed by PerceiveRingAtoms only while the set's rings-dirty flag is set; edits that
// may change rings call MarkRingsDirty.
#pragma once

#include <cstdint>
#include <vector>

class Atom;
class Bond;
class ModelObjectSet;
template <class T> class FilterTemplate;

void MarkRingsDirty(ModelObjectSet& set);
// Recomputes every mark when the rings-dirty flag is set.
void PerceiveRingAtoms(ModelObjectSet& set);
// The bond-flag and ring-size step of PerceiveRingAtoms over the bonds the filter accepts.
void MarkRingBonds(ModelObjectSet& set, const FilterTemplate<Bond>& filter);

// Ring searches through a chain. A ring through aN ... a2, a1 is looked for; `maxSize` of 1 or more bounds
// the ring's atom count. Out arguments may be null: `size` receives the ring's atom count, `neighbour` the
// ring atom that follows a1 on the closing path (aN itself when a1 is bonded to aN).
bool AreThreeAtomsInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, std::int32_t maxSize,
                         Atom** neighbour);
bool FindRingThroughThreeAtoms(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, std::int32_t maxSize,
                               Atom** neighbour, std::int32_t* size);
bool AreFourAtomsInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4, std::int32_t maxSize,
                        Atom** neighbour);
bool FindRingThroughFourAtoms(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4,
                              std::int32_t maxSize, Atom** neighbour, const FilterTemplate<Bond>& filter);
// The chain's consecutive atoms must be bonded.
bool IsBondedChainInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4, std::int32_t maxSize,
                         std::int32_t* size, Atom** neighbour);
bool AreFiveAtomsInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4, Atom* a5,
                        std::int32_t maxSize, Atom** neighbour);
// These two use the marks as they are (no refresh).
bool AreSixAtomsInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4, Atom* a5, Atom* a6,
                       std::int32_t maxSize, Atom** neighbour);
bool AreSevenAtomsInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4, Atom* a5, Atom* a6,
                         Atom* a7, std::int32_t maxSize, Atom** neighbour);

struct RingThroughThreeAtomsQuery {
    ModelObjectSet* set = nullptr;
    Atom* a1 = nullptr;
    Atom* a2 = nullptr;
    Atom* a3 = nullptr;
    std::int32_t maxSize = 0;
    std::int32_t* size = nullptr;
    Atom** neighbour = nullptr;
};
bool FindRingThroughThreeAtomsEx(const RingThroughThreeAtomsQuery& query);

// Working record of one search: a path of atoms and a label per atom, both indexed as the set's atoms.
class RingSearch {
public:
    explicit RingSearch(ModelObjectSet& set);

    // Depth-first search for the smallest rings through the atom at path position `startIndex` (position 0
    // holds the atom the search must close on), lowering ring-size marks; `limit` bounds the path depth.
    void FindSmallestRings(std::int32_t startIndex, Atom* start, std::int32_t limit);
    // Breadth-first search from `start` for a ring closing on chain[0], never entering the other chain atoms.
    bool FindRingClosure(const std::vector<Atom*>& chain, Atom* start, std::int32_t maxSize,
                         const FilterTemplate<Bond>& filter, std::int32_t* size, Atom** neighbour);
    // Unbounded variant: whether `start` reaches chain[0] without passing the other chain atoms.
    bool ClosesRing(const std::vector<Atom*>& chain, Atom* start, const FilterTemplate<Bond>& filter);

    std::vector<Atom*> path;
    std::vector<std::int32_t> labels;

private:
    bool InSet(const Atom* atom) const;
    std::int32_t& Label(const Atom* atom);

    ModelObjectSet& m_set;
};
