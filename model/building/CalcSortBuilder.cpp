/*
 * Puts the atoms of a set into an order in which each one can be defined from earlier ones by a
 * distance, an angle and a dihedral or second angle, and picks those reference atoms.
 * BuildZMatrixOrder drives it: SeedCandidates prepares the candidates, NextAtom picks an atom, the
 * atom is swapped to its position, and its references are kept or chosen anew. The steps share the
 * work marks, which say what is placed, the candidate list sorted by falling priority, and the
 * closure state of each atom. An atom is marked only after its references are settled, so that no
 * search can take the atom itself.
 */
#include "model/building/CalcSortBuilder.h"

#include <algorithm>
#include <cmath>

#include "model/containers/ConnectionTable.h"
#include "model/geometry/PointGeometry.h"
#include "model/geometry/RingPerception.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"

namespace {

// The tolerance is a tenth of a degree: 179.95 counts as straight, 179.8 does not.
bool Near180(double value) {
    return std::fabs(value - 180.0) < 0.1;
}

// Accepts null on either side, so callers can pass a reference that has not been set.
bool Bonded(const Atom* a, const Atom* b) {
    return a && b && FindBondBetween(a, b) != nullptr;
}

// A placed neighbour of `atom` other than the excluded ones; `heavyReal` asks for a heavy one across a
// real bond.
bool HasPlacedNeighbour(const Atom* atom, const Atom* exclude1, const Atom* exclude2, bool heavyReal) {
    if (!atom) return false;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        const Bond* bond = atom->GetBond(i);
        const Atom* other = bond->GetOtherAtom(atom);
        if (!other || other == atom || other == exclude1 || other == exclude2) continue;
        if (!CalcSortBuilder::IsPlaced(other)) continue;
        if (heavyReal && (!bond->IsRealBond() || !other->IsHeavyAtom())) continue;
        return true;
    }
    return false;
}

} // namespace

// Both ends of the range count, because atoms folded back at 0 degrees fix a plane no better than
// atoms in line at 180. Missing atoms count as not collinear.
bool AreAtomsNearlyCollinear(const Atom* a, const Atom* b, const Atom* c) {
    if (!a || !b || !c) return false;
    const double angle = AtomAngleDegrees(a, b, c);
    return angle < 0.1 || angle > 179.9;
}

CalcSortBuilder::CalcSortBuilder(ModelObjectSet& set, std::int32_t mode) : m_set(set), m_mode(mode) {}

CalcSortBuilder::~CalcSortBuilder() = default;

namespace {

// While AssignReferenceAtomsOfNewAtom runs: the set whose atoms all count as placed but the new one.
struct NewAtomScope {
    // A null set means that no such run is active and the work marks decide.
    const ModelObjectSet* set = nullptr;
    const Atom* atom = nullptr;
};
// IsPlaced has no builder to ask, so the scope is passed through this variable; being per thread,
// it leaves runs on other threads unaffected.
thread_local NewAtomScope tNewAtom;

} // namespace

bool CalcSortBuilder::IsPlaced(const Atom* atom) {
    if (!atom) return false;
    if (const ModelObjectSet* set = tNewAtom.set) {
        const std::int32_t index = atom->GetIndex();
        // The atom must sit at its own index in the set, since an index alone could also fit an
        // atom of another set. Atoms from elsewhere fall through to their work mark.
        if (index >= 0 && index < set->GetNumAtoms() && set->GetAtom(index) == atom)
            return atom != tNewAtom.atom;
    }
    return atom->workMark != 0;
}

void CalcSortBuilder::AssignReferenceAtomsOfNewAtom(Atom* atom, Atom* from) {
    // The previous scope is saved and put back by the destructor, so every way out, an exception
    // included, restores it, and a nested call does not end the outer one.
    struct Scope {
        NewAtomScope saved = tNewAtom;
        Scope(const ModelObjectSet* set, const Atom* atom) { tNewAtom = {set, atom}; }
        ~Scope() { tNewAtom = saved; }
    } scope(&m_set, atom);
    AssignReferenceAtoms(atom, from);
}

bool CalcSortBuilder::IsEligible(const Atom* atom) const {
    return atom && (includeUnplaced || IsPlaced(atom));
}

// A bond is a tree bond when one end uses the other as its distance reference. In a three-membered
// ring where atoms 1 and 2 both take their distance from atom 0, the bond 1-2 is no tree bond: it
// only closes the ring.
bool CalcSortBuilder::IsTreeBond(const Bond* bond) {
    if (!bond) return false;
    const Atom* a = bond->GetAtom1();
    const Atom* b = bond->GetAtom2();
    return (a && a->GetDistanceAtom() == b) || (b && b->GetDistanceAtom() == a);
}

std::int32_t CalcSortBuilder::GetClosureState(const Atom* atom) const {
    auto it = m_closure.find(atom);
    return it == m_closure.end() ? 0 : it->second;
}

// Ring membership outweighs the flag: with a mode set, a ring atom gets 3 or 2 and another atom 1
// or 0; with mode 0 only 2 and 0 occur. The rectification flags must be up to date before this is
// called.
std::uint32_t CalcSortBuilder::GetPriority(Atom* atom, Atom*) {
    std::uint32_t priority = atom->GetRingState() > 0 ? 2u : 0u;
    if (m_mode && !atom->rectificationFlag) priority += 1;
    return priority;
}

// The middle atom is the second argument. Stored values near 180 are tried first, in both
// directions, and the positions only after that. A middle atom with more than four real bonds is
// exempt, so straight pairs around it stay usable as references.
bool CalcSortBuilder::IsCollinearReference(Atom* c, Atom* a, Atom* b) {
    if (!c || !a || !b) return false;
    if (a->CountRealBonds() > 4) return false;
    auto straightBy = [&](const Atom* x, const Atom* y) {
        return x->GetDistanceAtom() == a && ((x->GetAngleAtom() == y && Near180(x->GetZMatrixAngle())) ||
                                             (x->GetDihedralAtom() == y && Near180(x->GetZMatrixDihedral())));
    };
    if (straightBy(c, b) || straightBy(b, c)) return true;
    return AreAtomsNearlyCollinear(c, a, b);
}

// Says whether c is better bonded than cur for the role given by kind: 0 compares bonds to the
// atom itself, 1 to its distance reference, 2 to its angle reference, and 3 sets c's bond to the
// angle reference against cur's bond to the distance reference. Any bond beats none, a real bond
// beats another, and among real bonds one with an order wins. Read tie before the result, because
// a tie returns false when both bonds are missing and true otherwise.
bool CalcSortBuilder::CompareReferenceBonds(Atom* c, Atom* cur, Atom* atom, std::int32_t kind, bool& tie) {
    tie = false;
    const Bond* bondC = nullptr;
    const Bond* bondCur = nullptr;
    switch (kind) {
    case 0:
        bondC = c ? FindBondBetween(c, atom) : nullptr;
        bondCur = cur ? FindBondBetween(cur, atom) : nullptr;
        break;
    case 1:
    case 2: {
        Atom* reference = kind == 1 ? atom->GetDistanceAtom() : atom->GetAngleAtom();
        if (!reference) {
            tie = true;
            return true;
        }
        bondC = c ? FindBondBetween(c, reference) : nullptr;
        bondCur = cur ? FindBondBetween(cur, reference) : nullptr;
        break;
    }
    default: {
        if (!atom->GetAngleAtom()) {
            tie = true;
            return true;
        }
        bondC = c ? FindBondBetween(c, atom->GetAngleAtom()) : nullptr;
        bondCur = cur && atom->GetDistanceAtom() ? FindBondBetween(cur, atom->GetDistanceAtom()) : nullptr;
        break;
    }
    }
    if (!bondC) {
        tie = !bondCur;
        return false;
    }
    if (!bondCur) return true;
    if (bondC->IsRealBond() != bondCur->IsRealBond()) return bondC->IsRealBond();
    if (bondC->IsRealBond() && bondC->HasOrder() != bondCur->HasOrder()) return bondC->HasOrder();
    tie = true;
    return true;
}

// The higher ring state wins, then the lower score, then the higher ring state of the atom it is
// reached from. Full equality returns true with tie set, and the caller has to break it.
bool CalcSortBuilder::IsBetterCandidate(std::int32_t sA, Atom* a, Atom* fA, std::int32_t sB, Atom* b,
                                        Atom* fB, bool& tie) {
    tie = false;
    if (!b) return true;
    if (a->GetRingState() != b->GetRingState()) return a->GetRingState() > b->GetRingState();
    if (sA != sB) return sA < sB;
    if (fA) {
        const std::int32_t ringA = fA->GetRingState();
        const std::int32_t ringB = fB ? fB->GetRingState() : 0;
        if (ringA != ringB) return ringA > ringB;
    }
    tie = true;
    return true;
}

void CalcSortBuilder::UpdateBestCandidate(std::int32_t score, Atom* atom, Atom* from, std::int32_t& bestScore,
                                          Atom*& best, Atom*& bestFrom, bool& tie, bool sameRank) {
    bool replace = true;
    // A candidate of another rank replaces the best without comparison, so callers must pass only
    // ranks that are not lower. The same atom reached from a second neighbour is still compared,
    // and on a tie it keeps its first origin because its serial number is not smaller than itself.
    if (best && (sameRank || atom == best)) {
        const bool better = IsBetterCandidate(score, atom, from, bestScore, best, bestFrom, tie);
        replace = better && (!tie || atom->GetSerialNumber() < best->GetSerialNumber());
    }
    if (!replace) return;
    bestScore = score;
    best = atom;
    bestFrom = from;
}

// Lower scores are better. 0 to 5 come from the surroundings of the atom it is reached from, 6
// from a multiple ring bond of its own, 7 to 10 from a ring closing through placed atoms, 11 to 15
// from its own bonds, and 16 means no real bond to its origin. A start of 14 or less is a score
// from an earlier round and is not worked out again from the atom's own bonds.
std::int32_t CalcSortBuilder::ScoreCandidate(Atom* atom, Atom* from, std::int32_t bestRing,
                                             std::int32_t bestScore, std::int32_t start) {
    std::int32_t score = start;
    bool ringBond = false;
    bool skipToRingTest = false;
    if (from) {
        const Bond* bond = FindBondBetween(atom, from);
        ringBond = bond && bond->IsRealBond() && bond->ringFlag;
        const std::int32_t state = GetClosureState(from);
        const bool fixedFrom = state == 2 || (state == 1 && !ringBond);
        // With the origin fixed, a terminal atom gets 5 and another one 4. A placed neighbour
        // across a multiple bond of the origin lowers that to 1, and to 0 if the four atoms also
        // lie in a ring; with an origin that is not fixed the same two cases give 3 and 2.
        if (fixedFrom && score > 5) score = atom->GetNumBonds() == 1 ? 5 : 4;
        for (int i = from->GetNumBonds() - 1; i >= 0; --i) {
            const Bond* fromBond = from->GetBond(i);
            Atom* s = fromBond->GetOtherAtom(from);
            if (!s || s == from || !IsPlaced(s) || !fromBond->IsMultipleBond()) continue;
            if (ringBond && !IsTreeBond(fromBond)) continue;
            score = std::min(score, fixedFrom ? 1 : 3);
            if (!ringBond) continue;
            for (int k = 0; k < s->GetNumBonds(); ++k) {
                Atom* p = s->GetNeighbour(k);
                if (!p || p == from || p == atom || p == s || !IsPlaced(p)) continue;
                if (AreFourAtomsInRing(m_set, atom, from, s, p, 6, nullptr)) return fixedFrom ? 0 : 2;
            }
        }
        // The steps below cannot bring a score under 5, so once the best holds 4 or less, a
        // candidate whose ring state is not higher has lost already and the ring searches are
        // spared.
        if (score <= 4 || (bestScore <= 4 && atom->GetRingState() <= bestRing)) return score;
        if (!bond || !bond->IsRealBond()) {
            score = 16;
            skipToRingTest = true;
        }
    }
    if (!skipToRingTest) {
        // Traced for atoms without a multiple ring bond: a chain carbon with single bonds gets 12,
        // one with a double bond 11, a carbonyl oxygen 13, another terminal atom 14 and a terminal
        // hydrogen 15.
        if (score > 14) {
            std::int32_t state = 12;
            for (int i = 0; i < atom->GetNumBonds(); ++i) {
                const Bond* bond = atom->GetBond(i);
                if (!bond->IsMultipleBond()) continue;
                if (bond->ringFlag) return 6;
                state = 11;
            }
            score = state;
            if (atom->CountRealBonds() == 1) score = state == 12 ? (atom->IsHydrogen() ? 15 : 14) : 13;
        }
        if (score == 6) return 6;
    }
    // Ring closure gives 7 at best, so it cannot beat a 6 already held at the same or a higher
    // ring state. Without a ring bond to the origin there is no closure to look for.
    if ((bestScore == 6 && atom->GetRingState() <= bestRing) || !ringBond) return score;

    // A ring closing through placed atoms.
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        const Bond* bq = atom->GetBond(i);
        Atom* q = bq->GetOtherAtom(atom);
        if (!bq->IsRealBond() || !q || q == atom || !IsPlaced(q)) continue;
        for (int j = 0; j < q->GetNumBonds(); ++j) {
            const Bond* bs = q->GetBond(j);
            Atom* s = bs->GetOtherAtom(q);
            if (!bs->IsRealBond() || !s || s == q || s == atom || !IsPlaced(s)) continue;
            if (!AreThreeAtomsInRing(m_set, atom, q, s, 8, nullptr)) continue;
            // Three atoms in a ring give 10. A placed fourth atom p improves that to 9, or to 8 if
            // the atom handed back by the ring search is placed too, and a multiple bond between s
            // and p ends the search with 7.
            score = std::min(score, 10);
            for (int k = 0; k < s->GetNumBonds(); ++k) {
                const Bond* bp = s->GetBond(k);
                Atom* p = bp->GetOtherAtom(s);
                if (!bp->IsRealBond() || !p || p == s || p == q || p == atom || !IsPlaced(p)) continue;
                Atom* next = nullptr;
                if (!AreFourAtomsInRing(m_set, p, s, q, atom, 8, &next)) continue;
                if (bp->IsMultipleBond()) return 7;
                if (IsPlaced(next))
                    score = 8;
                else
                    score = std::min(score, 9);
            }
        }
    }
    return score;
}

// Nothing is placed yet, so atoms are scored by their own bonds alone. Atoms of lower priority are
// skipped, and one of higher priority takes over whatever its score.
Atom* CalcSortBuilder::ChooseFirstAtom() {
    if (m_set.GetNumAtoms() == 0) return nullptr;
    Atom* best = m_set.GetAtom(0);
    Atom* bestFrom = nullptr;
    std::int32_t bestScore = ScoreCandidate(best, nullptr, 0, kUnscored, kUnscored);
    std::uint32_t bestPriority = GetPriority(best, nullptr);
    for (std::int32_t i = 1; i < m_set.GetNumAtoms(); ++i) {
        Atom* atom = m_set.GetAtom(i);
        const std::uint32_t priority = GetPriority(atom, nullptr);
        if (priority < bestPriority) continue;
        const std::int32_t score = ScoreCandidate(atom, nullptr, best->GetRingState(), bestScore, kUnscored);
        bool tie = false;
        UpdateBestCandidate(score, atom, nullptr, bestScore, best, bestFrom, tie, priority == bestPriority);
        // The priority must follow the atom, or later atoms would be ranked against one that has
        // been replaced.
        if (best == atom) bestPriority = priority;
    }
    return best;
}

Atom* CalcSortBuilder::ChooseBestCandidate(Atom*& from) {
    from = nullptr;
    if (m_candidates.empty()) return nullptr;
    BuildCandidate& first = m_candidates.front();
    Atom* best = first.atom;
    Atom* bestFrom = first.from;
    std::int32_t bestScore = ScoreCandidate(first.atom, first.from, 0, kUnscored, first.score);
    for (std::size_t i = 1; i < m_candidates.size(); ++i) {
        BuildCandidate& entry = m_candidates[i];
        // The list is sorted by falling priority, so the first different value ends the group that
        // may compete.
        if (entry.priority != m_candidates.front().priority) break;
        // The score is stored back as the starting point for the next round, when more atoms are
        // placed and it may drop further.
        entry.score = ScoreCandidate(entry.atom, entry.from, best->GetRingState(), bestScore, entry.score);
        bool tie = false;
        UpdateBestCandidate(entry.score, entry.atom, entry.from, bestScore, best, bestFrom, tie, true);
    }
    from = bestFrom;
    return best;
}

// Takes the first eligible atom in set order, bonded or not, that is not in line with the given
// pair; null when there is none.
Atom* CalcSortBuilder::FindFallbackReference(Atom* atom, Atom* other) {
    for (Atom* candidate : m_set.GetAtoms()) {
        if (candidate == atom || candidate == other || !IsEligible(candidate)) continue;
        if (other && IsCollinearReference(candidate, atom, other)) continue;
        return candidate;
    }
    return nullptr;
}

// Used when no candidate is left, as when the remaining atoms have no bond to the placed ones. The
// first unplaced atom of the highest priority is chosen, since an equal one later does not replace
// it.
Atom* CalcSortBuilder::StartNewFragment(Atom*& from) {
    from = nullptr;
    Atom* chosen = nullptr;
    std::uint32_t bestPriority = 0;
    for (Atom* atom : m_set.GetAtoms()) {
        if (IsPlaced(atom)) continue;
        const std::uint32_t priority = GetPriority(atom, nullptr);
        if (!chosen || priority > bestPriority) {
            chosen = atom;
            bestPriority = priority;
        }
    }
    if (!chosen) return nullptr;
    // Placed atoms have been swapped to the front, so walking down from the chosen atom meets the
    // most recently placed heavy atom first. If there is none, any placed atom serves, and from
    // stays null when nothing is placed.
    for (std::int32_t i = chosen->GetIndex(); i >= 0; --i) {
        Atom* atom = m_set.GetAtom(i);
        if (atom != chosen && IsPlaced(atom) && atom->IsHeavyAtom()) {
            from = atom;
            return chosen;
        }
    }
    from = FindFallbackReference(chosen, nullptr);
    return chosen;
}

// Fills the closure map, which UpdateClosureStates needs before it does anything, and lists each
// unplaced atom once per placed neighbour, so one atom can have several entries with different
// origins. The result is always null.
Atom* CalcSortBuilder::SeedCandidates() {
    m_candidates.clear();
    for (const Atom* atom : m_set.GetAtoms())
        m_closure.emplace(atom, 0);
    if (auto* table = dynamic_cast<ConnectionTable*>(&m_set)) {
        // The flags are refreshed here because GetPriority reads them for every entry below.
        m_set.m_rectificationDirty = true;
        table->UpdateRectificationFlags();
    } else {
        for (Atom* atom : m_set.GetAtoms())
            atom->rectificationFlag = atom->IsRectificationAtom() ? 1 : 0;
    }
    for (std::int32_t i = m_set.GetNumAtoms() - 1; i >= 0; --i) {
        Atom* atom = m_set.GetAtom(i);
        if (IsPlaced(atom)) continue;
        for (int k = 0; k < atom->GetNumBonds(); ++k) {
            Atom* neighbour = atom->GetNeighbour(k);
            if (!neighbour || neighbour == atom || !IsPlaced(neighbour)) continue;
            m_candidates.push_back({atom, neighbour, GetPriority(atom, neighbour), kUnscored});
        }
    }
    // A stable sort keeps the collecting order, from the highest index down, among entries of
    // equal priority.
    std::stable_sort(
        m_candidates.begin(), m_candidates.end(),
        [](const BuildCandidate& a, const BuildCandidate& b) { return a.priority > b.priority; });
    return nullptr;
}

// Removes every entry of the atom, whichever neighbour it was reached from, and offers its
// unplaced neighbours instead. Bonds that are not real count only when they lead to a lone pair.
void CalcSortBuilder::AddCandidatesOf(Atom* atom) {
    m_candidates.erase(std::remove_if(m_candidates.begin(), m_candidates.end(),
                                      [atom](const BuildCandidate& entry) { return entry.atom == atom; }),
                       m_candidates.end());
    for (int i = atom->GetNumBonds() - 1; i >= 0; --i) {
        const Bond* bond = atom->GetBond(i);
        Atom* neighbour = bond->GetOtherAtom(atom);
        if (!neighbour || neighbour == atom || IsPlaced(neighbour)) continue;
        if (!bond->IsRealBond() && !neighbour->IsLonePair()) continue;
        const BuildCandidate entry{neighbour, atom, GetPriority(neighbour, atom), kUnscored};
        // Inserting behind equal priorities keeps the list sorted without a new sort: with 3, 2,
        // 2, 0 in the list, a new 2 goes just before the 0.
        auto at = std::upper_bound(
            m_candidates.begin(), m_candidates.end(), entry,
            [](const BuildCandidate& a, const BuildCandidate& b) { return a.priority > b.priority; });
        m_candidates.insert(at, entry);
    }
}

Atom* CalcSortBuilder::NextAtom(std::int32_t position, Atom*& from) {
    from = nullptr;
    Atom* atom = nullptr;
    if (position == 0) {
        atom = ChooseFirstAtom();
    } else {
        atom = ChooseBestCandidate(from);
        if (!atom) atom = StartNewFragment(from);
    }
    if (atom) AddCandidatesOf(atom);
    return atom;
}

// The index decides how many references are set, so the atom must already stand at its final
// position. Index 0 gets none, index 1 the distance and index 2 also the angle; later atoms get a
// third reference as well, where one can be found.
void CalcSortBuilder::AssignReferenceAtoms(Atom* atom, Atom* from) {
    const std::int32_t index = atom->GetIndex();
    auto setReferences = [atom](Atom* d, Atom* a, Atom* t, std::int32_t kind) {
        atom->SetDistanceAtom(d);
        atom->SetAngleAtom(a);
        atom->SetDihedralAtom(t);
        atom->SetDihedralKind(kind);
    };
    const std::int32_t count = m_set.GetNumAtoms();
    if (index == 0) {
        setReferences(nullptr, nullptr, nullptr, 0);
        return;
    }
    if (index == 1 && count >= 2) {
        setReferences(m_set.GetAtom(0), nullptr, nullptr, 0);
        return;
    }
    if (index == 2 && count >= 3) {
        if (Bonded(atom, m_set.GetAtom(0)))
            setReferences(m_set.GetAtom(0), m_set.GetAtom(1), nullptr, 0);
        else
            setReferences(m_set.GetAtom(1), m_set.GetAtom(0), nullptr, 0);
        return;
    }

    // Distance reference.
    Atom* d = from;
    // Starts from the suggested origin, which may be null; the first eligible neighbour then wins
    // outright. A tie needs a bond on both sides, so d is set whenever the tie rules read it. They
    // prefer a heavy atom, then the higher ring state, then a neighbour defined by two angles over
    // one defined by a dihedral.
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        Atom* n = atom->GetNeighbour(i);
        if (!n || n == atom || n == d || !IsEligible(n)) continue;
        bool tie = false;
        bool better = CompareReferenceBonds(n, d, atom, 0, tie);
        if (tie) {
            if (n->IsHeavyAtom() != d->IsHeavyAtom())
                better = n->IsHeavyAtom();
            else if (n->GetRingState() != d->GetRingState())
                better = n->GetRingState() > d->GetRingState();
            else
                better = n->GetDihedralKind() != 0 && d->GetDihedralAtom() && d->GetDihedralKind() == 0;
        }
        if (better) d = n;
    }
    if (!d) {
        setReferences(nullptr, nullptr, nullptr, 0);
        return;
    }
    // Must be stored before the angle search, because CompareReferenceBonds reads the distance
    // reference from the atom. It also clears the old angle and dihedral references.
    setReferences(d, nullptr, nullptr, 0);
    const Bond* distanceBond = FindBondBetween(atom, d);
    const bool ringBond = distanceBond && distanceBond->ringFlag;

    // Angle candidates: the best two neighbours of d.
    Atom* first = nullptr;
    Atom* second = nullptr;
    // Ranks two neighbours of d by bond, then heavy before light, then by sharing a ring with the
    // new bond, then by smaller serial number. For second place, a neighbour in line with the
    // first through d is refused, since such a pair could not fix a direction.
    auto beats = [&](Atom* n, Atom* holder, bool secondPlace) {
        if (!n) return false;
        if (secondPlace && IsCollinearReference(n, d, first)) return false;
        if (!holder) return true;
        bool tie = false;
        const bool better = CompareReferenceBonds(n, holder, atom, 1, tie);
        if (!tie) return better;
        if (n->IsHeavyAtom() != holder->IsHeavyAtom()) return n->IsHeavyAtom();
        if (ringBond) {
            auto inRing = [&](Atom* x) {
                return IsTreeBond(FindBondBetween(x, d)) &&
                       AreThreeAtomsInRing(m_set, atom, d, x, 8, nullptr);
            };
            const bool ringN = inRing(n);
            const bool ringH = inRing(holder);
            if (ringN != ringH) return ringN;
        }
        return n->GetSerialNumber() < holder->GetSerialNumber();
    };
    for (int i = 0; i < d->GetNumBonds(); ++i) {
        Atom* n = d->GetNeighbour(i);
        if (!n || n == d || n == atom || !IsEligible(n)) continue;
        // An atom pushed out of first place competes for the second. With neighbours that differ
        // only in serial number and come as 9, 7, 4, the pair goes from 9 alone to 7 and 9, and
        // ends as 4 and 7.
        if (beats(n, first, false)) {
            Atom* old = first;
            first = n;
            if (old && beats(old, second, true)) second = old;
        } else if (beats(n, second, true)) {
            second = n;
        }
    }
    Atom* a = first ? first : FindFallbackReference(d, nullptr);
    if (!a) return;
    // The comparisons of kinds 2 and 3 below read this reference, so it has to be set first.
    atom->SetAngleAtom(a);

    // Two-angle definition from the second place, unless a neighbour of a beats it.
    Atom* t = nullptr;
    // A light second neighbour is not used to define a heavy atom. Only a strictly better bond at
    // a overturns the second place; on a tie the two-angle definition stays.
    if (second && (second->IsHeavyAtom() || !atom->IsHeavyAtom())) {
        bool beaten = false;
        for (int i = 0; i < a->GetNumBonds() && !beaten; ++i) {
            Atom* n = a->GetNeighbour(i);
            if (!n || n == a || n == d || n == atom || !IsEligible(n)) continue;
            bool tie = false;
            beaten = CompareReferenceBonds(n, second, atom, 3, tie) && !tie;
        }
        if (!beaten) t = second;
    }
    if (!t) {
        // Dihedral definition.
        std::int32_t holderRing = 0;
        for (int i = 0; i < a->GetNumBonds(); ++i) {
            Atom* p = a->GetNeighbour(i);
            if (!p || p == a || p == d || p == atom || !IsEligible(p)) continue;
            if (ringBond) {
                const Bond* pd = FindBondBetween(p, d);
                // When the new bond is in a ring, an atom that is bonded to d by a mere closure
                // bond is not used for the dihedral.
                if (pd && !IsTreeBond(pd)) continue;
            }
            // With d, a and p in line the dihedral about d-a would be undefined.
            if (IsCollinearReference(d, a, p)) continue;
            std::int32_t ringP = 0;
            bool better = !t;
            if (t) {
                bool tie = false;
                better = CompareReferenceBonds(p, t, atom, 2, tie);
                if (tie) {
                    better = false;
                    bool decided = false;
                    if (p->IsHeavyAtom() != t->IsHeavyAtom()) {
                        better = p->IsHeavyAtom();
                        decided = true;
                    }
                    if (!decided && ringBond) {
                        ringP = 0;
                        IsBondedChainInRing(m_set, atom, d, a, p, 8, &ringP, nullptr);
                        // A chain that lies in a ring beats one that does not, and of two ring
                        // values the smaller positive one wins: 5 beats 6, and 0 loses to both.
                        if ((ringP > 0) != (holderRing > 0)) {
                            better = ringP > 0;
                            decided = true;
                        } else if (ringP > 0 && ringP != holderRing) {
                            better = ringP < holderRing;
                            decided = true;
                        }
                    }
                    if (!decided) better = p->GetSerialNumber() < t->GetSerialNumber();
                }
            }
            if (better) {
                t = p;
                holderRing = 0;
                if (ringBond) IsBondedChainInRing(m_set, atom, d, a, p, 8, &holderRing, nullptr);
            }
        }
        if (!t) {
            // Second place is used after all when a offers no neighbour. The check that follows is
            // needed because unplaced atoms can be eligible, which lets the fallback search return
            // the atom itself.
            t = second ? second : FindFallbackReference(a, d);
            if (t == atom) t = nullptr;
        }
    }
    atom->SetDihedralAtom(t);
    if (!t) return;
    // A third reference bonded to d makes the third value a second angle, whose side is still
    // open: kind 3. Otherwise it is a dihedral, kind 0.
    if (Bonded(t, d)) {
        atom->SetDihedralKind(3);
        return;
    }
    atom->SetDihedralKind(0);
    if (Bonded(t, a)) return;
    if (Bonded(d, a) && d->GetFragment() != a->GetFragment()) return;
    // Here t is bonded to neither d nor a. If one of its neighbours lies on the line through d and
    // a, that neighbour becomes the angle reference, so that the dihedral runs about the same axis
    // but ends in a bonded atom.
    for (int i = 0; i < t->GetNumBonds(); ++i) {
        Atom* r = t->GetNeighbour(i);
        if (!r || r == t || r == atom || !IsEligible(r)) continue;
        if (AreAtomsNearlyCollinear(d, a, r)) {
            atom->SetAngleAtom(r);
            break;
        }
    }
}

// Existing references are kept unless one is missing or unplaced, or a placed neighbour could
// replace one that is not bonded or not heavy. It must run after the swap to the final position,
// as the index decides what may be missing: index 1 needs only the distance, index 2 also the
// angle.
bool CalcSortBuilder::NeedsNewReferences(Atom* atom) {
    Atom* d = atom->GetDistanceAtom();
    Atom* a = atom->GetAngleAtom();
    Atom* t = atom->GetDihedralAtom();
    Atom* references[3] = {d, a, t};
    for (std::int32_t k = 0; k < 3; ++k) {
        if (!references[k] && atom->GetIndex() > k) return true;
        if (references[k] && !IsPlaced(references[k])) return true;
    }
    if (d && !Bonded(d, atom) && HasPlacedNeighbour(atom, nullptr, nullptr, false)) return true;
    if (a) {
        if (!Bonded(a, d) && HasPlacedNeighbour(d, atom, nullptr, false)) return true;
        if (!a->IsHeavyAtom() && HasPlacedNeighbour(d, atom, nullptr, true)) return true;
    }
    if (!t) return false;
    if (atom->GetDihedralKind() != 0) {
        if (!Bonded(t, d) && (HasPlacedNeighbour(a, d, atom, false) || HasPlacedNeighbour(d, a, atom, false)))
            return true;
        if (t->IsHeavyAtom()) return false;
        return HasPlacedNeighbour(d, a, atom, true);
    }
    // Another placed neighbour of d would allow a two-angle definition, so an existing dihedral is
    // looked at again.
    if (HasPlacedNeighbour(d, a, atom, false)) return true;
    if (!Bonded(t, a) && HasPlacedNeighbour(a, d, atom, false)) return true;
    if (t->IsHeavyAtom()) return false;
    return HasPlacedNeighbour(a, d, atom, true);
}

// Counts the bonds to placed atoms, n, and those among them that are no tree bonds, m. Fewer than
// two placed bonds leave the state alone; otherwise it is 2 with at least two tree bonds and 1
// with fewer. So n = 3, m = 1 gives 2, while n = 2, m = 1 gives 1. State 2 is final.
void CalcSortBuilder::UpdateClosureState(Atom* x, const Atom* incoming) {
    std::int32_t& state = m_closure[x];
    if (state == 2) return;
    std::int32_t n = 0;
    std::int32_t m = 0;
    for (int i = 0; i < x->GetNumBonds(); ++i) {
        const Bond* bond = x->GetBond(i);
        const Atom* other = bond->GetOtherAtom(x);
        if (!other || other == x || !bond->IsRealOrLonePairBond()) continue;
        if (!IsPlaced(other) && other != incoming) continue;
        ++n;
        if (!IsTreeBond(bond)) ++m;
    }
    if (n < 2) return;
    state = n - m < 2 ? 1 : 2;
}

// Call it once the references are set, because they determine the tree bonds, but the atom need
// not be marked yet: it is passed to its neighbours as incoming.
void CalcSortBuilder::UpdateClosureStates(Atom* atom) {
    if (m_closure.empty()) return;
    UpdateClosureState(atom, nullptr);
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        const Bond* bond = atom->GetBond(i);
        Atom* q = bond->GetOtherAtom(atom);
        if (!q || q == atom || !bond->IsRealOrLonePairBond() || !IsPlaced(q)) continue;
        const std::int32_t state = GetClosureState(q);
        // A closure bond raises n and m alike and leaves n - m as it was, so it cannot lift a
        // neighbour out of state 1; only a tree bond can.
        if (state == 0 || (state == 1 && IsTreeBond(bond))) UpdateClosureState(q, atom);
    }
}

// Atoms below start keep their positions and count as placed; those from start on are reordered.
// The result is always null.
Atom* CalcSortBuilder::BuildZMatrixOrder(std::int32_t start) {
    auto* table = dynamic_cast<ConnectionTable*>(&m_set);
    if (table) {
        if (ModelGroupHierarchy* hierarchy = table->GetGroupHierarchy()) hierarchy->UpdateFragments();
        table->ClearAtomOrder();
    }
    // The atoms move while they are ordered: their marks are kept by atom.
    std::vector<std::pair<Atom*, std::int32_t>> saved;
    saved.reserve(m_set.GetAtoms().size());
    for (Atom* atom : m_set.GetAtoms())
        saved.emplace_back(atom, atom->workMark);
    // Priorities and scores depend on the ring data, so rings are perceived before the candidates
    // are seeded.
    PerceiveRingAtoms(m_set);
    m_set.ClearAtomMarks();
    const std::int32_t count = m_set.GetNumAtoms();
    for (std::int32_t i = 0; i < std::min(start, count); ++i)
        m_set.GetAtom(i)->workMark = 1;
    SeedCandidates();
    for (std::int32_t i = std::max<std::int32_t>(start, 0); i < count; ++i) {
        Atom* from = nullptr;
        Atom* atom = NextAtom(i, from);
        if (!atom) break;
        // The swap comes before the references, since both the check and the assignment go by the
        // atom's index.
        m_set.SwapAtoms(i, atom->GetIndex());
        if (NeedsNewReferences(atom)) {
            AssignReferenceAtoms(atom, from);
            UpdateClosureStates(atom);
            // The stored distance and angles belonged to the old references and have to be
            // computed for the new ones.
            atom->ComputeInternalCoordinates();
        } else {
            UpdateClosureStates(atom);
        }
        atom->workMark = 1;
    }
    for (auto& [atom, mark] : saved)
        atom->workMark = mark;
    return nullptr;
}

// Reorders only if that can bring a heavy atom forward: from index when a light atom stands there,
// or from the next position when a light atom stands there and x is bonded to the atom at index.
// The result is null either way, so rebuilt is what tells the caller whether anything was done.
Atom* CalcSortBuilder::RebuildOrderAt(Atom* x, std::int32_t index, bool& rebuilt) {
    rebuilt = false;
    if (!x || !x->IsHeavyAtom() || index < 0 || index >= m_set.GetNumAtoms()) return nullptr;
    Atom* first = m_set.GetAtom(index);
    if (!first->IsHeavyAtom()) {
        rebuilt = true;
        return BuildZMatrixOrder(index);
    }
    if (index + 1 < m_set.GetNumAtoms() && !m_set.GetAtom(index + 1)->IsHeavyAtom() && x != first &&
        Bonded(x, first)) {
        rebuilt = true;
        return BuildZMatrixOrder(index + 1);
    }
    return nullptr;
}

// Walks over runs of neighbouring atoms that share a fragment and acts where a light atom is among
// the first three. With a heavy atom 0 and a hydrogen at 1, the first later heavy atom bonded to
// atom 0 triggers a rebuild from position 1, and the search in that run ends.
Atom* CalcSortBuilder::RebuildFragmentStarts() {
    const std::int32_t n = m_set.CountAtoms(false, false, false);
    Atom* result = nullptr;
    std::int32_t runStart = 0;
    while (runStart < n) {
        const ModelFragment* fragment = m_set.GetAtom(runStart)->GetFragment();
        std::int32_t runEnd = runStart + 1;
        while (runEnd < n && m_set.GetAtom(runEnd)->GetFragment() == fragment)
            ++runEnd;
        bool allHeavy = true;
        for (std::int32_t k = runStart; k < std::min(runStart + 3, n); ++k)
            allHeavy = allHeavy && m_set.GetAtom(k)->IsHeavyAtom();
        if (!allHeavy) {
            for (std::int32_t j = runStart + 1; j < runEnd; ++j) {
                bool rebuilt = false;
                Atom* outcome = RebuildOrderAt(m_set.GetAtom(j), runStart, rebuilt);
                if (rebuilt) {
                    result = outcome;
                    break;
                }
            }
        }
        runStart = runEnd;
    }
    return result;
}

bool CalcSortNewAtomBuilder::CompareReferenceBonds(Atom* candidate, Atom* current, Atom* atom,
                                                   std::int32_t kind, bool& tie) {
    // A tie does not beat the second place, so a rectification atom whose second neighbour is a
    // lone pair keeps its two-angle definition even if a has a better bonded neighbour.
    if (kind == 3 && atom && atom->rectificationFlag && current && current->IsLonePair()) {
        tie = true;
        return true;
    }
    return CalcSortBuilder::CompareReferenceBonds(candidate, current, atom, kind, tie);
}

Atom* SortAtomsForZMatrixFrom(ModelObjectSet& set, std::int32_t start, std::int32_t mode) {
    // A new builder for each call starts with no candidates and no closure states from an earlier
    // order.
    CalcSortBuilder builder(set, mode);
    return builder.BuildZMatrixOrder(start);
}

// Atoms before the given one keep their places, and null reorders the whole set. The atom marks
// only the position: another atom may end up there.
Atom* SortAtomsForZMatrix(ModelObjectSet& set, Atom* atom, std::int32_t mode) {
    return SortAtomsForZMatrixFrom(set, atom ? atom->GetIndex() : 0, mode);
}
