// The building order of a model's atoms: every atom after the atoms it is built from, with distance,
// angle and third reference atoms chosen from its bonded surroundings and its z-matrix values measured
// from the current positions. The atoms before the start index keep their places and definitions; the
// atoms from it on are permuted in place and get new definitions where the old ones no longer hold.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class Atom;
class Bond;
class ModelObjectSet;

// A placed atom's unplaced neighbour waiting for its place.
struct BuildCandidate {
    Atom* atom = nullptr;
    Atom* from = nullptr; // the placed neighbour that proposed it
    std::uint32_t priority = 0;
    std::int32_t score = 18; // 18: not yet scored; lower is better
};

class CalcSortBuilder {
public:
    static constexpr std::int32_t kUnscored = 18;

    // `mode`: the model's automatic-rectification byte; when set, rectification atoms sort behind others.
    CalcSortBuilder(ModelObjectSet& set, std::int32_t mode);
    virtual ~CalcSortBuilder();
    CalcSortBuilder(const CalcSortBuilder&) = delete;
    CalcSortBuilder& operator=(const CalcSortBuilder&) = delete;

    // --- virtual operations, in slot order ---
    // Higher is taken first: 2 for a ring atom, plus 1 in mode for an atom without the rectification flag.
    virtual std::uint32_t GetPriority(Atom* atom, Atom* from);
    // True when `candidate` must not be used together with `a` and `b` (the three would lie on a line).
    virtual bool IsCollinearReference(Atom* candidate, Atom* a, Atom* b);
    // True when `candidate` is the better reference than `current` by the bonds it has (kind 0 to the atom,
    // 1 to its distance reference, 2 to its angle reference, 3 candidate to the angle reference against
    // current to the distance reference); `tie` tells that the bonds did not decide.
    virtual bool CompareReferenceBonds(Atom* candidate, Atom* current, Atom* atom, std::int32_t kind,
                                       bool& tie);
    // True when A should be placed before B; `tie` tells that nothing told them apart.
    virtual bool IsBetterCandidate(std::int32_t scoreA, Atom* a, Atom* fromA, std::int32_t scoreB, Atom* b,
                                   Atom* fromB, bool& tie);
    // Keeps the best of a running selection.
    virtual void UpdateBestCandidate(std::int32_t score, Atom* atom, Atom* from, std::int32_t& bestScore,
                                     Atom*& best, Atom*& bestFrom, bool& tie, bool sameRank);

    // --- the ordering ---
    // Orders the atoms from `start` on; null (the ordering always completes), or the atom that could not
    // be ordered.
    Atom* BuildZMatrixOrder(std::int32_t start);
    // The steps of BuildZMatrixOrder, also driven one by one by the label builder and the rectification
    // code: seed once, then per atom NextAtom, swap into place, AssignReferenceAtoms, UpdateClosureStates,
    // Atom::ComputeInternalCoordinates, set the work mark.
    Atom* SeedCandidates();
    Atom* NextAtom(std::int32_t position, Atom*& from);
    void AssignReferenceAtoms(Atom* atom, Atom* from);
    void UpdateClosureStates(Atom* atom);
    // Whether the atom's present definition no longer holds in the order being built.
    bool NeedsNewReferences(Atom* atom);
    // Rebuilds the order of a fragment whose first atoms are not all heavy (see the .cpp).
    Atom* RebuildOrderAt(Atom* atom, std::int32_t index, bool& rebuilt);
    Atom* RebuildFragmentStarts();

    // Parts of the steps, open to the label builder.
    std::int32_t ScoreCandidate(Atom* atom, Atom* from, std::int32_t bestRing, std::int32_t bestScore,
                                std::int32_t start);
    Atom* ChooseFirstAtom();
    Atom* ChooseBestCandidate(Atom*& from);
    Atom* StartNewFragment(Atom*& from);
    // The first eligible atom in list order that is neither `atom` nor `other` and, with `other` given, not
    // rejected by IsCollinearReference(candidate, atom, other).
    Atom* FindFallbackReference(Atom* atom, Atom* other);
    void AddCandidatesOf(Atom* atom);
    // 0 open, 1 two or more placed neighbours but fewer than two through tree bonds, 2 final.
    std::int32_t GetClosureState(const Atom* atom) const;

    // An atom is eligible as a reference when it is placed (work mark set), or with the include-unplaced
    // flag.
    bool IsEligible(const Atom* atom) const;
    static bool IsPlaced(const Atom* atom);
    // AssignReferenceAtoms with every atom of the set but `atom` counted as placed, whatever their work
    // marks say (the marks are not touched): the state of an atom just added to a model.
    void AssignReferenceAtomsOfNewAtom(Atom* atom, Atom* from);
    // One of the bond's atoms is the other's distance reference.
    static bool IsTreeBond(const Bond* bond);

    ModelObjectSet& GetSet() const { return m_set; }
    std::int32_t GetMode() const { return m_mode; }
    const std::vector<BuildCandidate>& GetCandidates() const { return m_candidates; }
    bool includeUnplaced = false;
    // Set by the label builders' creator after construction.
    bool labelOrder = false;

protected:
    void UpdateClosureState(Atom* atom, const Atom* incoming);

    ModelObjectSet& m_set;
    std::vector<BuildCandidate> m_candidates;
    std::unordered_map<const Atom*, std::int32_t> m_closure;
    std::int32_t m_mode;
};

// The builder of an atom being added: a lone pair as the current third reference of a rectifying atom
// ties with any candidate.
class CalcSortNewAtomBuilder : public CalcSortBuilder {
public:
    using CalcSortBuilder::CalcSortBuilder;
    bool CompareReferenceBonds(Atom* candidate, Atom* current, Atom* atom, std::int32_t kind,
                               bool& tie) override;
};

// Orders the set from the atom's list position with a CalcSortBuilder of the mode.
Atom* SortAtomsForZMatrix(ModelObjectSet& set, Atom* atom, std::int32_t mode);
// The same from a list position (the position of the first atom that changed).
Atom* SortAtomsForZMatrixFrom(ModelObjectSet& set, std::int32_t start, std::int32_t mode);

// True when the angle at `b` between `a` and `c`, from the positions, is below 0.1 or above 179.9 degrees.
bool AreAtomsNearlyCollinear(const Atom* a, const Atom* b, const Atom* c);
