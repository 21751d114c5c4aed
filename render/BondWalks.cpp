/*
 * Answers questions about the bond graph by walking from atom to atom. BondSideWalk floods one
 * side of a bond and lists it, and ChooseMovingAtom compares two such walks to pick the lighter
 * end. FindPathBreadthFirst sets the integer mark that UniqueMarkedNeighbour and MarkChain depend
 * on. The marks live in the atoms themselves, so two walks over one model must not overlap, and
 * the integer marks are not cleared here.
 */
#include "render/BondWalks.h"

#include <deque>

#include "hvutil/PeriodicTable.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelSelectionState.h"

namespace {

// The scratch marks of the walks: a visited byte and an integer mark, and the chain flags.
bool Visited(const Atom* a) {
    return a->secondMark != 0;
}
void SetVisited(Atom* a, bool on) {
    a->secondMark = on ? 1 : 0;
}
std::int32_t& IntegerMark(Atom* a) {
    return a->spareInteger;
}
void SetChainFlag(Atom* a) {
    a->extraIntegers[1] = 1;
}

std::int32_t AtomicNumber(const Atom* a) {
    // Without a table the number is 0, and HeaviestNeighbour then finds no atom.
    if (!hv::gPeriodicTable) return 0;
    hv::gPeriodicTable->EnsureLoaded();
    return hv::gPeriodicTable->GetAtomicNumber(a->GetSymbol());
}

} // namespace

std::int32_t BondSideWalk::Flood(Atom* start) {
    std::int32_t count = 0;
    // An explicit stack keeps long chains from exhausting the call stack. An atom can be pushed
    // more than once before it is visited; the test after the pop counts it once. Atoms marked
    // beforehand act as walls.
    std::vector<Atom*> stack{start};
    while (!stack.empty()) {
        Atom* atom = stack.back();
        stack.pop_back();
        if (!atom || Visited(atom)) continue;
        SetVisited(atom, true);
        ++count;
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            Atom* n = atom->GetNeighbour(i);
            if (n && !Visited(n)) stack.push_back(n);
        }
    }
    return count;
}

// In a chain 1-2-3-4 with A = 2 and B = 3 and no references given, referenceA becomes 1,
// referenceB becomes 4 and side holds just atom 4.
bool BondSideWalk::Walk(ViewableModel& model, Atom* A, Atom* B, Atom* C, Atom* D) {
    side.clear();
    fixed = turning = nullptr;
    if (!A || !B || !A->SharesBondWith(B)) return false;
    if (C) {
        if (!C->SharesBondWith(A)) return false;
        referenceA = C;
    } else {
        referenceA = HeaviestNeighbour(A, B);
    }
    referenceB = D ? D : HeaviestNeighbour(B, A);
    if (!referenceA || !referenceB) return false;
    // A visited byte left from an earlier use would stop the flood, so the whole model is cleared
    // first.
    for (Atom* atom : model.GetAtoms())
        if (atom) SetVisited(atom, false);
    // Marking A blocks the flood at the bond, so it can reach A's other neighbours only by another
    // route.
    SetVisited(A, true);
    Flood(B);
    for (int i = 0; i < A->GetNumBonds(); ++i) {
        Atom* n = A->GetNeighbour(i);
        // Another neighbour of A was reached from B, so the bond lies in a ring and has no
        // separate side. The marks are cleared before failing.
        if (n && n != B && Visited(n)) {
            for (Atom* atom : model.GetAtoms())
                if (atom) SetVisited(atom, false);
            return false;
        }
    }
    fixed = A;
    turning = B;
    // The two ends lie on the axis and do not belong in the side list.
    SetVisited(A, false);
    SetVisited(B, false);
    for (Atom* atom : model.GetAtoms())
        if (atom && Visited(atom)) {
            side.push_back(atom);
            SetVisited(atom, false);
        }
    return !side.empty();
}

Atom* HeaviestNeighbour(Atom* atom, const Atom* except) {
    Atom* best = nullptr;
    std::int32_t bestNumber = 0;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        Atom* n = atom->GetNeighbour(i);
        if (!n || n == except) continue;
        const std::int32_t z = AtomicNumber(n);
        // The strict comparison lets the first of equal neighbours win and passes over atoms with
        // number 0.
        if (z > bestNumber) {
            bestNumber = z;
            best = n;
        }
    }
    return best;
}

Atom* ChooseMovingAtom(ViewableModel& model, Bond* bond, bool otherEnd) {
    Atom* E1 = bond->GetAtom1();
    Atom* E2 = bond->GetAtom2();
    ModelObject* current =
        model.GetSelectionState().order.empty() ? nullptr : model.GetSelectionState().order.back();
    Atom* answer = nullptr;
    // An end of the bond that was selected last wins over the size of the sides.
    if (auto* h = dynamic_cast<Atom*>(current); h && (h == E1 || h == E2)) {
        answer = h;
    } else {
        BondSideWalk side1, side2;
        // side1 lies beyond E1 and side2 beyond E2, and the end with the smaller side is chosen. A
        // ring bond, or an end without a reference atom, fails both walks; both lists are then
        // empty and the lower serial number decides.
        side1.Walk(model, E2, E1, nullptr, nullptr);
        side2.Walk(model, E1, E2, nullptr, nullptr);
        if (side2.side.size() < side1.side.size())
            answer = E2;
        else if (side1.side.size() < side2.side.size())
            answer = E1;
        else
            answer = E1->GetSerialNumber() < E2->GetSerialNumber() ? E1 : E2;
    }
    if (otherEnd) answer = bond->GetOtherAtom(answer);
    return answer;
}

// Tries each pair of real bonds at the atom and asks whether their far ends are really bonded to
// each other.
bool InThreeRing(const Atom* atom) {
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        const Bond* b1 = atom->GetBond(i);
        if (!b1->IsRealBond()) continue;
        const Atom* p = b1->GetOtherAtom(atom);
        for (int j = i + 1; j < atom->GetNumBonds(); ++j) {
            const Bond* b2 = atom->GetBond(j);
            if (!b2->IsRealBond()) continue;
            const Atom* q = b2->GetOtherAtom(atom);
            // Two bonds to the same neighbour do not make a ring.
            if (p == q) continue;
            const Bond* pq = FindBondBetween(p, q);
            if (pq && pq->IsRealBond()) return true;
        }
    }
    return false;
}

// The integer marks must be set beforehand. The result is null both when no marked neighbour is
// left and when there are several, so a walk built on it stops at a branch as well as at an end.
Atom* UniqueMarkedNeighbour(Atom* atom, const Atom* except, Bond** outBond) {
    Atom* found = nullptr;
    Bond* foundBond = nullptr;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        Bond* b = atom->GetBond(i);
        if (!b->IsRealBond() && !b->IsShownBond()) continue;
        Atom* n = b->GetOtherAtom(atom);
        if (!n || n == except || IntegerMark(n) == 0) continue;
        if (found) return nullptr;
        found = n;
        foundBond = b;
    }
    if (found && outBond) *outBond = foundBond;
    return found;
}

void MarkChain(Atom* first, Atom* second) {
    Bond* start = FindBondBetween(first, second);
    if (!start) return;
    start->secondFlag = 1;
    SetChainFlag(first);
    SetChainFlag(second);
    // From the pair 2, 3 in a marked chain 1-2-3-4, the first walk reaches 4 and the second
    // reaches 1. A bond already flagged ends the walk, which is what stops it in a closed ring.
    auto walk = [](Atom* from, Atom* at) {
        for (int guard = 0; guard < 1000000; ++guard) {
            Bond* b = nullptr;
            Atom* next = UniqueMarkedNeighbour(at, from, &b);
            if (!next || !b || b->secondFlag) return;
            b->secondFlag = 1;
            SetChainFlag(next);
            from = at;
            at = next;
        }
    };
    walk(first, second);
    walk(second, first);
}

// The integer marks must be zero on entry, since a marked atom counts as visited. outAtoms
// receives the atoms in the order they are reached, nearest first, including those off the way to
// goal; a null goal collects everything connected to start.
void FindPathBreadthFirst(Atom* start, Atom* goal, std::vector<Atom*>& outAtoms, std::int32_t& outCount) {
    outAtoms.clear();
    outCount = 0;
    if (!start) return;
    std::deque<Atom*> queue{start};
    IntegerMark(start) = 1;
    outAtoms.push_back(start);
    while (!queue.empty() && !(goal && IntegerMark(goal))) {
        Atom* atom = queue.front();
        queue.pop_front();
        for (int i = 0; i < atom->GetNumBonds(); ++i) {
            Atom* n = atom->GetNeighbour(i);
            if (!n || IntegerMark(n)) continue;
            IntegerMark(n) = 1;
            outAtoms.push_back(n);
            queue.push_back(n);
            // This leaves the neighbour loop; the mark just set on goal then ends the outer loop.
            if (n == goal) break;
        }
    }
    outCount = static_cast<std::int32_t>(outAtoms.size());
}

void MarkConnectionTableChanged(ConnectionTable& table) {
    table.m_perceptionNeeded = true;
    table.m_ringsDirty = true;
}

bool IsNeighbourBondedTo(const Atom* atom, const Atom* centre, const Atom* except) {
    for (int i = centre->GetNumBonds() - 1; i >= 0; --i) {
        const Atom* n = centre->GetNeighbour(i);
        if (!n || n == except || n == atom) continue;
        const Bond* b = FindBondBetween(n, atom);
        if (b && b->IsShownBond()) return true;
    }
    return false;
}

// Gives 3 for an atom with a shown bond to the centre, 4 for one bonded to another neighbour of
// the centre, and 0 otherwise. The direct bond is tested first, so it wins when both hold. With
// extra given, that atom alone is tested and the centre is ignored.
std::int32_t RelationToCentre(const Atom* atom, const Atom* centre, const Atom* except, const Atom* extra) {
    if (extra) {
        const Bond* b = FindBondBetween(extra, atom);
        return b && b->IsShownBond() ? 4 : 0;
    }
    const Bond* direct = FindBondBetween(centre, atom);
    if (direct && direct->IsShownBond()) return 3;
    if (IsNeighbourBondedTo(atom, centre, except)) return 4;
    return 0;
}

std::uint8_t RecordBondFlag(std::int32_t bondCode) {
    return bondCode == 1 ? 1 : bondCode == 4 ? 4 : 0;
}
