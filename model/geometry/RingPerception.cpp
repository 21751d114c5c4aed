/*
 * Finds which atoms and bonds lie in rings, how small those rings are, and whether a given chain
 * of atoms closes into one. PerceiveRingAtoms works only when the set is flagged dirty: it prunes
 * chain ends, then MarkRingBonds flags the ring bonds and uses RingSearch to lower the ring sizes.
 * The results are kept on the atoms and bonds, so MarkRingsDirty has to be called for them to be
 * worked out again. The chain queries first refuse atoms that were pruned, then search from a1
 * round to the last atom of the chain.
 */
#include "model/geometry/RingPerception.h"

#include <deque>

#include "model/containers/ModelObjectSet.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelObject.h"

namespace {

// The size each atom starts with; LowerRingSize can only bring it down. A stored 9 therefore says
// that no smaller ring was found, not that the atom is in a ring of nine.
constexpr std::int32_t kRingSizeLimit = 9;

class RealBondF : public FilterTemplate<Bond> {
public:
    bool Test(Bond* bond) const override { return bond && bond->IsRealBond(); }
};

// The atom must be found at its own index, because an atom of another set can carry an index that
// is in range here, and the label array is addressed by it.
bool InSetAt(const ModelObjectSet& set, const Atom* atom) {
    if (!atom) return false;
    const std::int32_t index = atom->GetIndex();
    return index >= 0 && index < set.GetNumAtoms() && set.GetAtom(index) == atom;
}

void LowerRingSize(Atom* atom, std::int32_t size) {
    if (atom->GetRingSize() > size) atom->SetRingSize(size);
}

bool AllInRings(std::initializer_list<const Atom*> atoms) {
    for (const Atom* atom : atoms)
        if (!atom || atom->GetRingState() == 0) return false;
    return true;
}

// The bounded search when a bound or an out value is asked for, else the plain closure test.
bool SearchChain(ModelObjectSet& set, const std::vector<Atom*>& chain, Atom* start, std::int32_t maxSize,
                 const FilterTemplate<Bond>& filter, std::int32_t* size, Atom** neighbour) {
    RingSearch search(set);
    if (maxSize > 0 || neighbour || size)
        return search.FindRingClosure(chain, start, maxSize, filter, size, neighbour);
    return search.ClosesRing(chain, start, filter);
}

} // namespace

void MarkRingsDirty(ModelObjectSet& set) {
    set.m_ringsDirty = true;
}

void PerceiveRingAtoms(ModelObjectSet& set) {
    if (!set.m_ringsDirty) return;
    set.m_ringsDirty = false;

    const std::int32_t n = set.GetNumAtoms();
    std::vector<std::int32_t> counts(static_cast<std::size_t>(n), 0);
    for (std::int32_t i = 0; i < n; ++i) {
        Atom* atom = set.GetAtom(i);
        counts[static_cast<std::size_t>(i)] = atom->GetNumBonds();
        atom->SetRingState(1);
        atom->SetRingSize(kRingSizeLimit);
    }

    // Prune chain ends until nothing changes; updates are seen later in the same pass.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::int32_t i = 0; i < n; ++i) {
            Atom* atom = set.GetAtom(i);
            // An atom with fewer than two bonds left cannot be in a ring. Dropping it lowers its
            // neighbours' counts, so a side chain is eaten up from its tip. A chain linking two
            // rings keeps two bonds per atom and stays, so a nonzero state alone does not prove a
            // ring.
            if (atom->GetRingState() == 0 || counts[static_cast<std::size_t>(i)] >= 2) continue;
            atom->SetRingState(0);
            atom->SetRingSize(0);
            changed = true;
            for (int b = 0; b < atom->GetNumBonds(); ++b) {
                Atom* other = atom->GetBond(b)->GetOtherAtom(atom);
                if (InSetAt(set, other)) --counts[static_cast<std::size_t>(other->GetIndex())];
            }
        }
    }
    // State 2 marks atoms with more than two surviving bonds. In naphthalene the hydrogens are
    // pruned, the two fusion carbons keep three bonds and get 2, and the other eight carbons stay
    // at 1.
    for (std::int32_t i = 0; i < n; ++i)
        if (counts[static_cast<std::size_t>(i)] > 2) set.GetAtom(i)->SetRingState(2);

    MarkRingBonds(set, RealBondF());
}

// Takes bonds out of their atoms' lists while it works, so that the searches meet only candidates.
// They are collected in takenOut and put back at the end; an early return would leave the atoms
// without them.
void MarkRingBonds(ModelObjectSet& set, const FilterTemplate<Bond>& filter) {
    const std::vector<Bond*>& bonds = set.GetBonds();
    for (auto it = bonds.rbegin(); it != bonds.rend(); ++it)
        (*it)->ringFlag = 0;

    auto takeOut = [](Bond* bond) {
        bond->GetAtom1()->RemoveBondFromList(bond);
        if (bond->GetAtom2() != bond->GetAtom1()) bond->GetAtom2()->RemoveBondFromList(bond);
    };
    auto putBack = [](Bond* bond) {
        bond->GetAtom1()->AddBondToList(bond);
        if (bond->GetAtom2() != bond->GetAtom1()) bond->GetAtom2()->AddBondToList(bond);
    };

    std::vector<Bond*> candidates;
    std::vector<Bond*> takenOut;
    for (auto it = bonds.rbegin(); it != bonds.rend(); ++it) {
        Bond* bond = *it;
        if (bond->GetAtom1()->GetRingState() != 0 && bond->GetAtom2()->GetRingState() != 0 &&
            filter.Test(bond) && bond->IsRealBond()) {
            candidates.push_back(bond);
        } else {
            takeOut(bond);
            takenOut.push_back(bond);
        }
    }

    set.ClearAtomMarks();
    std::vector<Atom*> marked;
    std::deque<Atom*> queue;
    for (Bond* bond : candidates) {
        if (bond->ringFlag) continue;
        Atom* first = bond->GetAtom1();
        Atom* second = bond->GetAtom2();
        // With the bond itself out, reaching the second atom proves another way round, and so a
        // ring through this bond.
        takeOut(bond);

        // Breadth-first from the first atom over the remaining bonds until the second atom is reached.
        marked.clear();
        queue.clear();
        first->workMark = 1;
        marked.push_back(first);
        queue.push_back(first);
        bool reached = first == second;
        while (!reached && !queue.empty()) {
            Atom* x = queue.front();
            queue.pop_front();
            for (int b = 0; b < x->GetNumBonds() && !reached; ++b) {
                Atom* v = x->GetBond(b)->GetOtherAtom(x);
                if (v->workMark) continue;
                v->workMark = 1;
                marked.push_back(v);
                if (v == second)
                    reached = true;
                else
                    queue.push_back(v);
            }
        }

        if (reached) {
            putBack(bond);
            bond->ringFlag = 1;
            // Flag the chain that continues the ring from each end while the way on is unambiguous.
            for (Atom* end : {first, second}) {
                // previous starts as the other end, so the tested bond does not count as a way on.
                // In a lone six-membered ring the walk from the first atom flags the other five
                // bonds and stops at the tested one; those five then need no search of their own.
                Atom* previous = end == first ? second : first;
                Atom* current = end;
                for (;;) {
                    Bond* step = nullptr;
                    int choices = 0;
                    for (int b = 0; b < current->GetNumBonds(); ++b) {
                        Bond* candidate = current->GetBond(b);
                        if (!candidate->IsRealBond()) continue;
                        Atom* v = candidate->GetOtherAtom(current);
                        if (v == previous || !v->workMark) continue;
                        step = candidate;
                        ++choices;
                    }
                    if (choices != 1 || step->ringFlag) break;
                    step->ringFlag = 1;
                    previous = current;
                    current = step->GetOtherAtom(current);
                }
            }
        } else {
            // No ring passes through this bond, so leaving it out of the later searches cannot
            // hide one.
            takenOut.push_back(bond);
        }
        for (Atom* atom : marked)
            atom->workMark = 0;
    }

    // FindSmallestRings follows the atoms' bond lists without a filter, so it has to run before
    // the bonds are put back. Each ring bond fixes the first two path positions, and the present
    // ring size of its first atom limits the depth.
    RingSearch search(set);
    for (Bond* bond : candidates) {
        if (!bond->ringFlag || search.path.empty()) continue;
        search.path[0] = bond->GetAtom2();
        search.FindSmallestRings(1, bond->GetAtom1(), bond->GetAtom1()->GetRingSize());
    }

    for (Bond* bond : takenOut)
        putBack(bond);
}

// ---- RingSearch ----

RingSearch::RingSearch(ModelObjectSet& set)
    : path(static_cast<std::size_t>(set.GetNumAtoms()), nullptr),
      labels(static_cast<std::size_t>(set.GetNumAtoms()), 0), m_set(set) {}

bool RingSearch::InSet(const Atom* atom) const {
    return InSetAt(m_set, atom);
}

// Valid only for atoms that pass InSet. The array is sized when the search is constructed, so the
// set must not grow during its use.
std::int32_t& RingSearch::Label(const Atom* atom) {
    return labels[static_cast<std::size_t>(atom->GetIndex())];
}

// Depth-first search with path as its stack. The caller fills the positions before startIndex, and
// they are never given up. Stepping back clears an atom's label, so that another path can use the
// atom again.
void RingSearch::FindSmallestRings(std::int32_t startIndex, Atom* start, std::int32_t limit) {
    const std::int32_t n = static_cast<std::int32_t>(path.size());
    if (!start || !InSet(start) || startIndex < 1 || startIndex >= n || !path[0] || !InSet(path[0])) return;

    // Path positions by atom (position + 1; 0 off the path) and the bonds still to try at each depth.
    std::fill(labels.begin(), labels.end(), 0);
    std::vector<std::int32_t> remaining(static_cast<std::size_t>(n), 0);
    for (std::int32_t p = 0; p < startIndex; ++p)
        if (path[static_cast<std::size_t>(p)]) Label(path[static_cast<std::size_t>(p)]) = p + 1;
    path[static_cast<std::size_t>(startIndex)] = start;
    Label(start) = startIndex + 1;
    remaining[static_cast<std::size_t>(startIndex)] = start->GetNumBonds();

    std::int32_t i = startIndex;
    while (i >= startIndex) {
        Atom* atom = path[static_cast<std::size_t>(i)];
        if (i + 1 == n && n > 1 && FindBondBetween(atom, path[0])) {
            for (std::int32_t p = 0; p <= i; ++p)
                LowerRingSize(path[static_cast<std::size_t>(p)], n);
        }
        std::int32_t& left = remaining[static_cast<std::size_t>(i)];
        // Position i means i + 1 atoms on the path, so a ring of limit atoms can still close from
        // position limit - 1, while position limit is given up at once.
        if (left <= 0 || i >= limit) {
            Label(atom) = 0;
            --i;
            continue;
        }
        --left;
        Atom* v = atom->GetBond(left)->GetOtherAtom(atom);
        if (!InSet(v)) continue;
        if (i >= 1 && v == path[static_cast<std::size_t>(i - 1)]) continue;
        if (v == path[0]) {
            for (std::int32_t p = 0; p <= i; ++p)
                LowerRingSize(path[static_cast<std::size_t>(p)], i + 1);
            limit = i + 1;
            continue;
        }
        // The path has met itself: with i = 5 and v at position 2, positions 2 to 5 form a ring of
        // 6 - 2 = 4 atoms. The limit stays, because this ring does not contain path[0].
        const std::int32_t onPath = Label(v) - 1;
        if (onPath >= 0) {
            const std::int32_t size = i + 1 - onPath;
            for (std::int32_t p = onPath; p <= i; ++p)
                LowerRingSize(path[static_cast<std::size_t>(p)], size);
            continue;
        }
        if (i + 1 >= n) continue;
        ++i;
        path[static_cast<std::size_t>(i)] = v;
        Label(v) = i + 1;
        remaining[static_cast<std::size_t>(i)] = v->GetNumBonds();
    }
    std::fill(labels.begin(), labels.end(), 0);
}

// Breadth-first search from start round to chain[0]. Labels count atoms along the ring: for the
// chain {a3, a2} and start a1 they are 1, 2 and 3, and atoms found later get 4, 5 and so on. In a
// six-membered ring the atom labelled 6 is bonded to a3, so its label is the ring size. Bonds
// within the chain are not checked here.
bool RingSearch::FindRingClosure(const std::vector<Atom*>& chain, Atom* start, std::int32_t maxSize,
                                 const FilterTemplate<Bond>& filter, std::int32_t* size, Atom** neighbour) {
    if (chain.empty() || !start || !InSet(start)) return false;
    for (const Atom* atom : chain)
        if (!InSet(atom)) return false;
    std::fill(labels.begin(), labels.end(), 0);
    const std::int32_t k = static_cast<std::int32_t>(chain.size());
    for (std::int32_t p = 0; p < k; ++p)
        Label(chain[static_cast<std::size_t>(p)]) = p + 1;
    Label(start) = k + 1;

    std::deque<Atom*> queue{start};
    while (!queue.empty()) {
        Atom* x = queue.front();
        queue.pop_front();
        const std::int32_t labelX = Label(x);
        // Labels never fall along the queue, so the first one past the bound ends the search. A
        // maxSize below 1 means no bound.
        if (maxSize >= 1 && labelX > maxSize) return false;
        for (int b = 0; b < x->GetNumBonds(); ++b) {
            Bond* bond = x->GetBond(b);
            Atom* v = bond->GetOtherAtom(x);
            if (!InSet(v)) continue;
            const std::int32_t labelV = Label(v);
            if (labelV == 1 && filter.Test(bond)) {
                if (size) *size = labelX;
                if (neighbour) {
                    // Step back from x to the atom right after the start.
                    Atom* current = x;
                    // The first atom after start has the label k + 2, so the walk goes down one
                    // label at a time to reach it. If start itself closes the ring there is no
                    // such atom, and chain[0] is given.
                    while (current != start && Label(current) > k + 2) {
                        Atom* back = nullptr;
                        for (int c = 0; c < current->GetNumBonds() && !back; ++c) {
                            Atom* w = current->GetBond(c)->GetOtherAtom(current);
                            if (InSet(w) && Label(w) == Label(current) - 1) back = w;
                        }
                        if (!back) break;
                        current = back;
                    }
                    *neighbour = x == start ? chain[0] : current;
                }
                return true;
            }
            // Pruned atoms are not entered, so the result depends on ring states that are up to
            // date.
            if (labelV == 0 && v->GetRingState() != 0 && filter.Test(bond)) {
                Label(v) = labelX + 1;
                queue.push_back(v);
            }
        }
    }
    return false;
}

bool RingSearch::ClosesRing(const std::vector<Atom*>& chain, Atom* start,
                            const FilterTemplate<Bond>& filter) {
    if (chain.empty() || !start || !InSet(start)) return false;
    for (const Atom* atom : chain)
        if (!InSet(atom)) return false;
    std::fill(labels.begin(), labels.end(), 0);
    for (const Atom* atom : chain)
        Label(atom) = 1;
    Label(start) = 1;
    Atom* target = chain[0];
    std::deque<Atom*> queue{start};
    while (!queue.empty()) {
        Atom* x = queue.front();
        queue.pop_front();
        for (int b = 0; b < x->GetNumBonds(); ++b) {
            Bond* bond = x->GetBond(b);
            if (!filter.Test(bond)) continue;
            Atom* v = bond->GetOtherAtom(x);
            // The target is already labelled as part of the chain, so this test has to come before
            // the label test.
            if (v == target) return true;
            if (!InSet(v) || Label(v)) continue;
            Label(v) = 1;
            queue.push_back(v);
        }
    }
    return false;
}

// ---- Entry points ----

bool FindRingThroughThreeAtoms(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, std::int32_t maxSize,
                               Atom** neighbour, std::int32_t* size) {
    PerceiveRingAtoms(set);
    if (!AllInRings({a1, a2, a3})) return false;
    // A stored ring size above the bound rules out a fitting ring without a search.
    if (maxSize > 0)
        for (const Atom* atom : {a1, a2, a3})
            if (atom->GetRingSize() > maxSize) return false;
    return SearchChain(set, {a3, a2}, a1, maxSize, RealBondF(), size, neighbour);
}

bool AreThreeAtomsInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, std::int32_t maxSize,
                         Atom** neighbour) {
    return FindRingThroughThreeAtoms(set, a1, a2, a3, maxSize, neighbour, nullptr);
}

bool FindRingThroughFourAtoms(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4,
                              std::int32_t maxSize, Atom** neighbour, const FilterTemplate<Bond>& filter) {
    PerceiveRingAtoms(set);
    if (!AllInRings({a1, a2, a3, a4})) return false;
    // The chain is given backwards: its first entry, a4, is the target that the search from a1 has
    // to reach.
    return SearchChain(set, {a4, a3, a2}, a1, maxSize, filter, nullptr, neighbour);
}

bool AreFourAtomsInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4, std::int32_t maxSize,
                        Atom** neighbour) {
    return FindRingThroughFourAtoms(set, a1, a2, a3, a4, maxSize, neighbour, RealBondF());
}

bool IsBondedChainInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4, std::int32_t maxSize,
                         std::int32_t* size, Atom** neighbour) {
    PerceiveRingAtoms(set);
    if (!AllInRings({a1, a2, a3, a4})) return false;
    if (maxSize >= 1)
        for (const Atom* atom : {a1, a2, a3, a4})
            if (maxSize < atom->GetRingSize()) return false;
    // The search takes neighbours in the chain as bonded, so their bonds are checked first.
    if (!FindBondBetween(a1, a2) || !FindBondBetween(a2, a3) || !FindBondBetween(a3, a4)) return false;
    RingSearch search(set);
    return search.FindRingClosure({a4, a3, a2}, a1, maxSize, RealBondF(), size, neighbour);
}

bool AreFiveAtomsInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4, Atom* a5,
                        std::int32_t maxSize, Atom** neighbour) {
    PerceiveRingAtoms(set);
    if (!AllInRings({a1, a2, a3, a4, a5})) return false;
    RingSearch search(set);
    return search.FindRingClosure({a5, a4, a3, a2}, a1, maxSize, RealBondF(), nullptr, neighbour);
}

// Reads the ring states as stored, so PerceiveRingAtoms must have run since the bonds last
// changed.
bool AreSixAtomsInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4, Atom* a5, Atom* a6,
                       std::int32_t maxSize, Atom** neighbour) {
    if (!AllInRings({a1, a2, a3, a4, a5, a6})) return false;
    RingSearch search(set);
    return search.FindRingClosure({a6, a5, a4, a3, a2}, a1, maxSize, RealBondF(), nullptr, neighbour);
}

bool AreSevenAtomsInRing(ModelObjectSet& set, Atom* a1, Atom* a2, Atom* a3, Atom* a4, Atom* a5, Atom* a6,
                         Atom* a7, std::int32_t maxSize, Atom** neighbour) {
    if (!AllInRings({a1, a2, a3, a4, a5, a6, a7})) return false;
    RingSearch search(set);
    return search.FindRingClosure({a7, a6, a5, a4, a3, a2}, a1, maxSize, RealBondF(), nullptr, neighbour);
}

bool FindRingThroughThreeAtomsEx(const RingThroughThreeAtomsQuery& query) {
    if (!query.set) return false;
    PerceiveRingAtoms(*query.set);
    if (!AllInRings({query.a1, query.a2, query.a3})) return false;
    // No early test of ring sizes is made here; the search applies the bound.
    RingSearch search(*query.set);
    return search.FindRingClosure({query.a3, query.a2}, query.a1, query.maxSize, RealBondF(), query.size,
                                  query.neighbour);
}
