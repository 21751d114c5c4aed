// The order in which the atoms of one ring block are placed from internal coordinates, and the placed atoms
// that serve each atom as its distance, angle and dihedral references. The block's atom list (the ring-block
// optimiser's copies) is reordered in place: after a pass the atom at position i is the i-th placed, and
// every atom's references stand at lower positions.
//
// The policy (priorities, the linearity test, the comparison of candidates) is virtual so that the z-matrix
// builder can change it; the queue, the classification of candidates and the choice of references are fixed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

class RingBlockOpter;
class vrtAtom;
class vrtBond;

class vrtGetNextAtom {
public:
    // An unplaced atom bonded to a placed one.
    struct CandidateEntry {
        vrtAtom* atom = nullptr;
        vrtAtom* anchor = nullptr; // the placed neighbour that queued it: its suggested distance atom
        std::uint32_t priority = 0;
        std::int32_t placementClass = 18; // last classification; lower is more urgent; 18 never classified
    };

    explicit vrtGetNextAtom(RingBlockOpter* block);
    virtual ~vrtGetNextAtom();
    vrtGetNextAtom(const vrtGetNextAtom&) = delete;
    vrtGetNextAtom& operator=(const vrtGetNextAtom&) = delete;

    // 2 for a ring atom, plus 1 for an atom that is not a filler.
    virtual std::uint32_t GetPriority(vrtAtom* atom, vrtAtom* anchor);
    // Whether a, b, c are unusable as an angle (collinear by their values or positions).
    virtual bool IsLinear(vrtAtom* a, vrtAtom* b, vrtAtom* c);
    // Whether a is a better reference than b for x, judged by their bonds (kind 0: to x; 1: to x's distance
    // atom; 2: to x's angle atom; 3: a to x's angle atom, b to x's distance atom); `tie` is set on a tie.
    virtual bool CompareReferences(vrtAtom* a, vrtAtom* b, vrtAtom* x, int kind, bool& tie);
    // Whether candidate a beats candidate b; `flag` reports a tie here (derived builders may give it
    // another meaning).
    virtual bool IsBetter(int classA, vrtAtom* a, vrtAtom* anchorA, int classB, vrtAtom* b, vrtAtom* anchorB,
                          bool& flag);
    // Makes the candidate the current best when it wins.
    virtual void Consider(int placementClass, vrtAtom* atom, vrtAtom* anchor, int& bestClass, vrtAtom*& best,
                          vrtAtom*& bestAnchor, bool& closes, bool requireBetter);

    int Classify(vrtAtom* atom, vrtAtom* anchor, int bestRingState, int bestClass, int startClass);
    // The atom for the next position into `target` (the queue updated); anchorOut gets the choice's anchor
    // when a choice gives one, and keeps its old value otherwise. Returns 0.
    int ChooseNextAtom(vrtAtom* current, vrtAtom*& anchorOut, vrtAtom*& target);
    vrtAtom* ChooseFirstAtom();
    vrtAtom* ChooseFromQueue(vrtAtom*& anchorOut);
    vrtAtom* ChooseAnyAtom(vrtAtom*& anchorOut);
    int InitQueue();
    void UpdateQueue(vrtAtom* atom);
    void UpdateLinkState(vrtAtom* atom, vrtAtom* extra);
    void UpdateLinkStates(vrtAtom* atom);
    // Sets the atom's distance, angle and dihedral atoms and its dihedral kind.
    void AssignReferenceAtoms(vrtAtom* atom, vrtAtom* distanceHint);
    // The ring-path test of the block over the given path (3 to 7 atoms).
    bool ClosesRing(std::initializer_list<vrtAtom*> path, int maxRingSize, int* ringSize = nullptr,
                    vrtAtom** closingAtom = nullptr) const;

    bool PreferDistanceAtom(vrtAtom* s, vrtAtom* current, vrtAtom* x);
    bool PreferAngleAtom(vrtAtom* p, vrtAtom* current, vrtAtom* x, vrtAtom* d, vrtAtom* e, bool inBlockFlag);
    bool PreferDihedralAtom(vrtAtom* p, vrtAtom* current, vrtAtom* x, vrtAtom* d, vrtAtom* a,
                            bool inBlockFlag);
    // The first placed atom of the list that is neither a nor b and, with b, not collinear with a and b.
    vrtAtom* FirstPlacedAtom(vrtAtom* a, vrtAtom* b);
    vrtAtom* FindCollinearNeighbour(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t);
    int PositionOf(const vrtAtom* atom) const;
    int LinkState(vrtAtom* atom) const;

    RingBlockOpter* block = nullptr;
    std::vector<CandidateEntry> candidates;      // descending priority, first in first out within one
    std::map<vrtAtom*, std::int32_t> linkStates; // 0 not settled, 1 closing, 2 linked
};

// Reference setters shared by the ordering and the z-matrix builder.
void ClearReferences(vrtAtom* atom);
void SetDistanceReference(vrtAtom* atom, vrtAtom* distanceAtom);
void SetDistanceAndAngleReferences(vrtAtom* atom, vrtAtom* distanceAtom, vrtAtom* angleAtom);
// The z-matrix references as converter atoms.
vrtAtom* DistanceAtomOf(const vrtAtom* atom);
vrtAtom* AngleAtomOf(const vrtAtom* atom);
vrtAtom* DihedralAtomOf(const vrtAtom* atom);
