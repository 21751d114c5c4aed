// Placement order and reference atoms of a ring block's atoms.
#include "forcefield/build/vrtGetNextAtom.h"

#include <algorithm>
#include <cmath>

#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/convert/ConverterAtom.h"
#include "model/geometry/ZMatrixMeasures.h"

namespace {

// A bond whose two ends lie in one converter block. The optimiser's bond copies carry no in-block mark of
// their own, so the ends' blocks decide; without this every ring rule of the ordering would lie idle.
bool IsInBlockBond(const vrtBond* bond) {
    // A null bond counts as outside the block, so a FindBond result can be passed in unchecked.
    return bond &&
           (bond->inBlock || (bond->atom1 && bond->atom2 && bond->atom1->block == bond->atom2->block));
}

// Within 0.1 degree of 180.
bool IsStraight(double degrees) {
    return std::fabs(degrees - 180.0) <= 0.1;
}

} // namespace

// The reference fields hold base-class pointers and static_cast checks nothing at run time, so
// whatever is stored there must really be a vrtAtom. A null reference stays null.
vrtAtom* DistanceAtomOf(const vrtAtom* atom) {
    return static_cast<vrtAtom*>(atom->distanceAtom);
}
vrtAtom* AngleAtomOf(const vrtAtom* atom) {
    return static_cast<vrtAtom*>(atom->angleAtom);
}
vrtAtom* DihedralAtomOf(const vrtAtom* atom) {
    return static_cast<vrtAtom*>(atom->dihedralAtom);
}

// Resets the links and the kind only; the numbers in distance, angle and dihedral keep their old
// values until they are set again.
void ClearReferences(vrtAtom* atom) {
    atom->distanceAtom = atom->angleAtom = atom->dihedralAtom = nullptr;
    atom->dihedralKind = 0;
}

// Clearing first matters because references can be assigned to one atom repeatedly, as in the
// z-matrix builder's trial closures; an angle or dihedral atom from an earlier round would
// otherwise survive.
void SetDistanceReference(vrtAtom* atom, vrtAtom* distanceAtom) {
    ClearReferences(atom);
    atom->distanceAtom = distanceAtom;
}

void SetDistanceAndAngleReferences(vrtAtom* atom, vrtAtom* distanceAtom, vrtAtom* angleAtom) {
    ClearReferences(atom);
    atom->distanceAtom = distanceAtom;
    atom->angleAtom = angleAtom;
}

// The block is borrowed: its atom list, bonds and marks are read through this pointer, so it must
// outlive the object.
vrtGetNextAtom::vrtGetNextAtom(RingBlockOpter* owner) : block(owner) {}

vrtGetNextAtom::~vrtGetNextAtom() = default;

// Gives 3 for a real ring atom, 2 for a ring filler, 1 for a real chain atom and 0 for a chain
// filler, so even a ring filler goes ahead of a real chain atom. The anchor has no influence here.
std::uint32_t vrtGetNextAtom::GetPriority(vrtAtom* atom, vrtAtom*) {
    return (atom->ringState > 0 ? 2u : 0u) + (atom->filler ? 0u : 1u);
}

bool vrtGetNextAtom::IsLinear(vrtAtom* a, vrtAtom* b, vrtAtom* c) {
    // At a centre with five or more real bonds, opposite neighbours in a straight line are
    // ordinary, so they are not ruled out as references.
    if (b->CountRealBonds() > 4) return false;
    // Either end may hold the value, since whichever was placed from b names the other as its
    // angle or dihedral atom; hence the test runs both ways before positions are consulted.
    auto straightByValues = [b](const vrtAtom* p, const vrtAtom* q) {
        return p->distanceAtom == b && ((p->angleAtom == q && IsStraight(p->angle)) ||
                                        (p->dihedralAtom == q && IsStraight(p->dihedral)));
    };
    if (straightByValues(a, c) || straightByValues(c, a)) return true;
    const Point3D pa = a->GetXYZ(), pb = b->GetXYZ(), pc = c->GetXYZ();
    return ArePointsNearlyCollinear(pa, pb, pc, 0.1);
}

// The bonds decide in two steps: a candidate with a bond to its target beats one without, then a
// bond between real atoms beats one that is not. Callers must look at tie first, because a tie
// returns false in some branches and true in the last, so the result then means nothing.
bool vrtGetNextAtom::CompareReferences(vrtAtom* a, vrtAtom* b, vrtAtom* x, int kind, bool& tie) {
    tie = false;
    vrtAtom* toA = x;
    vrtAtom* toB = x;
    // Kinds 1 to 3 read the references already stored in x, so AssignReferenceAtoms must write the
    // distance atom before asking for kind 1, and the angle atom before kinds 2 and 3.
    if (kind == 1) toA = toB = DistanceAtomOf(x);
    if (kind == 2) toA = toB = AngleAtomOf(x);
    if (kind == 3) {
        toA = AngleAtomOf(x);
        toB = DistanceAtomOf(x);
    }
    if (!toA || !toB) {
        tie = true;
        return false;
    }
    const vrtBond* bondA = block->FindBond(a, toA);
    const vrtBond* bondB = block->FindBond(b, toB);
    if (!bondA && !bondB) {
        tie = true;
        return false;
    }
    if (!bondA) return false;
    if (!bondB) return true;
    const bool realA = bondA->JoinsRealAtoms(), realB = bondB->JoinsRealAtoms();
    if (realA != realB) return realA;
    tie = true;
    return true;
}

// Compares by ring state (higher wins), then class (lower wins), then the ring state of the
// anchor. A ring atom of class 12 therefore beats a chain atom of class 4.
bool vrtGetNextAtom::IsBetter(int classA, vrtAtom* a, vrtAtom* anchorA, int classB, vrtAtom* b,
                              vrtAtom* anchorB, bool& flag) {
    flag = false;
    if (!b) return true;
    if ((a->ringState > 0) != (b->ringState > 0)) return a->ringState > 0;
    if (a->ringState != b->ringState) return a->ringState > b->ringState;
    if (classA != classB) return classA < classB;
    // A missing anchorB counts as ring state 0. Without anchorA the anchors are not compared and
    // the pair is a tie.
    if (anchorA) {
        const int stateA = anchorA->ringState, stateB = anchorB ? anchorB->ringState : 0;
        if (stateA != stateB) return stateA > stateB;
    }
    flag = true;
    return true;
}

void vrtGetNextAtom::Consider(int placementClass, vrtAtom* atom, vrtAtom* anchor, int& bestClass,
                              vrtAtom*& best, vrtAtom*& bestAnchor, bool& closes, bool requireBetter) {
    (void)closes;
    // An empty best is filled at once. With requireBetter false, any atom other than the current
    // best replaces it without a comparison.
    bool take = !best || (!requireBetter && atom != best);
    if (!take) {
        bool tie = false;
        const bool better = IsBetter(placementClass, atom, anchor, bestClass, best, bestAnchor, tie);
        // Ties go to the lower serial number, which keeps the order reproducible. When the same
        // atom ties with itself under another anchor, neither number is lower and the earlier
        // entry stays.
        take = (better && !tie) || (tie && atom->serialNumber < best->serialNumber);
    }
    if (!take) return;
    bestClass = placementClass;
    best = atom;
    bestAnchor = anchor;
}

bool vrtGetNextAtom::ClosesRing(std::initializer_list<vrtAtom*> path, int maxRingSize, int* ringSize,
                                vrtAtom** closingAtom) const {
    return block->FindRingPath(std::vector<vrtAtom*>(path), maxRingSize, ringSize, closingAtom);
}

// Looks up without inserting, so an atom that has no entry reads as 0, not settled.
int vrtGetNextAtom::LinkState(vrtAtom* atom) const {
    auto it = linkStates.find(atom);
    return it == linkStates.end() ? 0 : it->second;
}

// Lower classes are placed sooner. Classes 0 to 5 come from the anchor's link state and multiple
// bonds, 6 and 11 to 15 from the candidate's own bonds, 7 to 10 from rings through placed atoms,
// and 16 marks a candidate not bonded to its anchor. startClass is 18 or the class cached in the
// queue entry, which lets repeated calls skip finished work.
int vrtGetNextAtom::Classify(vrtAtom* x, vrtAtom* y, int bestRingState, int bestClass, int startClass) {
    int cls = startClass;
    bool inBlock = false;
    if (y) {
        const vrtBond* xy = block->FindBond(x, y);
        inBlock = IsInBlockBond(xy);
        const int yState = LinkState(y);
        // State 1 means that closure bonds account for all but one of the anchor's placed
        // neighbours; it counts as linked only for a candidate whose bond leaves the block.
        const bool linked = yState == 2 || (yState == 1 && !inBlock);
        if (linked && cls > 5) cls = x->bonds.size() == 1 ? 5 : 4;
        // A multiple bond from the anchor to a placed atom, best when it closes a small ring.
        for (auto yb = y->bonds.rbegin(); yb != y->bonds.rend(); ++yb) {
            vrtAtom* n = (*yb)->Other(y);
            if (!n->placed || !(*yb)->IsNotSingle()) continue;
            if (inBlock && block->IsClosureBond(y, n)) continue;
            // The multiple bond alone gives 1 or 3. If a further placed atom m completes a ring of
            // at most six with x, y and n, the class improves by one, to 0 or 2, and the search
            // can stop.
            cls = std::min(cls, linked ? 1 : 3);
            if (!inBlock) continue;
            for (auto nb = n->bonds.rbegin(); nb != n->bonds.rend(); ++nb) {
                vrtAtom* m = (*nb)->Other(n);
                if (!m->placed || m == y || m == x) continue;
                if (ClosesRing({x, y, n, m}, 6)) return linked ? 0 : 2;
            }
        }
        if (cls <= 4) return cls;
        // The candidate has class 5 or worse here and no higher ring state than a best of class 4
        // or better, so it cannot win and the rest of the work is skipped. The class returned may
        // still be 18, in which case a later call classifies the atom in full.
        if (bestClass <= 4 && x->ringState <= bestRingState) return cls;
        if (!block->FindBond(x, y)) {
            cls = 16;
            goto ringTests;
        }
    }
    // A class of 14 or less comes from an earlier call or from the link test above, so the scan of
    // the candidate's own bonds is not repeated.
    if (cls <= 14) {
        if (cls == 6) return cls;
        goto ringTests;
    }
    // Starts from 12 for single bonds only. A multiple bond inside the block gives 6 at once,
    // while one leaving the block gives 11 and lets the scan go on.
    cls = 12;
    for (const vrtBond* bond : x->bonds) {
        if (!bond->IsNotSingle()) continue;
        if (IsInBlockBond(bond)) return 6;
        cls = 11;
    }
    // Atoms with one real bond are put back behind branching ones: 12 becomes 14, or 15 for a
    // hydrogen, and 11 becomes 13.
    if (x->CountRealBonds() == 1) {
        if (cls == 12)
            cls = x->IsHydrogen() ? 15 : 14;
        else if (cls == 11)
            cls = 13;
    }
ringTests:
    // The ring tests give 7 at best, so they cannot help a candidate against a best of class 6
    // with at least its ring state.
    if (bestClass == 6 && x->ringState <= bestRingState) return cls;
    // With no anchor, or an anchor reached by a bond that leaves the block, the ring tests do not
    // apply.
    if (!inBlock) return cls;
    // Rings closed through placed atoms next to the candidate.
    for (auto xb = x->bonds.rbegin(); xb != x->bonds.rend(); ++xb) {
        if (!(*xb)->JoinsRealAtoms()) continue;
        vrtAtom* n = (*xb)->Other(x);
        if (!n->placed) continue;
        for (auto nb = n->bonds.rbegin(); nb != n->bonds.rend(); ++nb) {
            if (!(*nb)->JoinsRealAtoms()) continue;
            vrtAtom* n2 = (*nb)->Other(n);
            if (!n2->placed || !ClosesRing({x, n, n2}, 8)) continue;
            // Two placed atoms in a ring of up to eight with x give 10. A third placed atom m
            // improves that: 7 when its bond to n2 is multiple, 8 when the atom closing the ring
            // is already placed, otherwise 9.
            cls = std::min(cls, 10);
            for (auto mb = n2->bonds.rbegin(); mb != n2->bonds.rend(); ++mb) {
                if (!(*mb)->JoinsRealAtoms()) continue;
                vrtAtom* m = (*mb)->Other(n2);
                if (!m->placed || m == n) continue;
                vrtAtom* closing = nullptr;
                if (!ClosesRing({m, n2, n, x}, 8, nullptr, &closing)) continue;
                if ((*mb)->IsNotSingle()) return 7;
                if (closing && closing->placed)
                    cls = 8;
                else
                    cls = std::min(cls, 9);
            }
        }
    }
    return cls;
}

// Position 0 gets the best starting atom; later positions draw from the queue, and when that is
// empty, as when a separate fragment begins, from any unplaced atom. The caller must then swap the
// choice into position, assign its references and mark it placed before the next call. A null
// target means that no atom is left.
int vrtGetNextAtom::ChooseNextAtom(vrtAtom* current, vrtAtom*& anchorOut, vrtAtom*& target) {
    vrtAtom* choice = nullptr;
    if (!block->atoms.empty() && current == block->atoms.front()) {
        choice = ChooseFirstAtom();
        anchorOut = nullptr;
    } else {
        choice = ChooseFromQueue(anchorOut);
        if (!choice) choice = ChooseAnyAtom(anchorOut);
    }
    target = choice;
    // Runs before the caller marks the choice as placed, so UpdateQueue has to drop the choice's
    // own entries itself.
    if (choice) UpdateQueue(choice);
    return 0;
}

// Does not look at the placed marks, so it belongs at the start of a pass, when they have been
// cleared. Without anchors, Classify judges each atom by its own bonds alone.
vrtAtom* vrtGetNextAtom::ChooseFirstAtom() {
    const auto& list = block->atoms;
    if (list.empty()) return nullptr;
    vrtAtom* best = nullptr;
    vrtAtom* bestAnchor = nullptr;
    int bestClass = 18;
    bool closes = false;
    Consider(Classify(list[0], nullptr, 0, 18, 18), list[0], nullptr, bestClass, best, bestAnchor, closes,
             true);
    std::uint32_t p = GetPriority(list[0], nullptr);
    for (std::size_t i = 1; i < list.size(); ++i) {
        vrtAtom* atom = list[i];
        const std::uint32_t priority = GetPriority(atom, nullptr);
        if (priority < p) continue;
        const int cls = Classify(atom, nullptr, best->ringState, bestClass, 18);
        // A higher priority wins outright, whatever the classes; Consider compares atoms of equal
        // priority only.
        if (priority > p) {
            bestClass = cls;
            best = atom;
        } else {
            Consider(cls, atom, nullptr, bestClass, best, bestAnchor, closes, true);
        }
        if (best == atom) p = priority;
    }
    return best;
}

vrtAtom* vrtGetNextAtom::ChooseFromQueue(vrtAtom*& anchorOut) {
    if (candidates.empty()) return nullptr;
    const std::uint32_t top = candidates.front().priority;
    vrtAtom* best = nullptr;
    vrtAtom* bestAnchor = nullptr;
    int bestClass = 18;
    bool closes = false;
    // The queue is sorted by descending priority, so the entries worth comparing form a run at the
    // front and the scan stops at the first lower one.
    for (std::size_t i = 0; i < candidates.size() && candidates[i].priority == top; ++i) {
        CandidateEntry& entry = candidates[i];
        const int cls =
            best ? Classify(entry.atom, entry.anchor, best->ringState, bestClass, entry.placementClass)
                 : Classify(entry.atom, entry.anchor, 0, 18, entry.placementClass);
        // Cached so that the next call starts from this class instead of 18.
        entry.placementClass = cls;
        Consider(cls, entry.atom, entry.anchor, bestClass, best, bestAnchor, closes, true);
    }
    anchorOut = bestAnchor;
    return best;
}

vrtAtom* vrtGetNextAtom::ChooseAnyAtom(vrtAtom*& anchorOut) {
    const auto& list = block->atoms;
    int pick = -1;
    std::uint32_t pickPriority = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->placed) continue;
        const std::uint32_t priority = GetPriority(list[i], nullptr);
        // The strict comparison keeps the earliest atom of the block's list among those of equal
        // priority.
        if (pick < 0 || priority > pickPriority) {
            pick = static_cast<int>(i);
            pickPriority = priority;
        }
    }
    if (pick < 0) return nullptr;
    vrtAtom* picked = list[static_cast<std::size_t>(pick)];
    // The hint: the nearest placed heavy atom before the pick in the block's own list (never the
    // converter's whole list, whose index may lie beyond the block).
    for (int i = pick - 1; i >= 0; --i) {
        vrtAtom* atom = list[static_cast<std::size_t>(i)];
        if (atom->placed && atom->IsHeavyAtom()) {
            anchorOut = atom;
            return picked;
        }
    }
    // An anchor left from the previous round is kept as the hint; only without one does any placed
    // atom serve.
    if (!anchorOut) anchorOut = FirstPlacedAtom(picked, nullptr);
    return picked;
}

int vrtGetNextAtom::InitQueue() {
    candidates.clear();
    // Creates an entry for every atom, because UpdateLinkStates does nothing while the map is
    // empty. emplace leaves an existing entry's state as it is.
    for (vrtAtom* atom : block->atoms)
        linkStates.emplace(atom, 0);
    // Must come before the queue is filled, since GetPriority reads the filler marks.
    block->RefreshFillerMarks();
    for (vrtAtom* atom : block->atoms) {
        if (atom->placed) continue;
        for (vrtBond* bond : atom->bonds) {
            vrtAtom* other = bond->Other(atom);
            // An atom with several placed neighbours gets one entry for each, so that every anchor
            // can compete. After the marks are cleared, nothing is queued here and the queue grows
            // through UpdateQueue.
            if (other->placed) candidates.push_back({atom, other, GetPriority(atom, other), 18});
        }
    }
    // A stable sort keeps list order within one priority, matching the first-in, first-out
    // insertion in UpdateQueue. Both comparators must order alike, or the binary search there
    // would fail.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const CandidateEntry& a, const CandidateEntry& b) { return a.priority > b.priority; });
    return 0;
}

void vrtGetNextAtom::UpdateQueue(vrtAtom* a) {
    // Removes the atom's entries under all of its anchors; one left behind could get the atom
    // chosen a second time.
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [a](const CandidateEntry& e) { return e.atom == a; }),
                     candidates.end());
    for (auto it = a->bonds.rbegin(); it != a->bonds.rend(); ++it) {
        if (!(*it)->JoinsRealAtoms()) continue;
        vrtAtom* b = (*it)->Other(a);
        if (b->placed || b == a) continue;
        const CandidateEntry entry{b, a, GetPriority(b, a), 18};
        // After the last entry of greater or equal priority.
        auto at = std::upper_bound(
            candidates.begin(), candidates.end(), entry,
            [](const CandidateEntry& x, const CandidateEntry& y) { return x.priority > y.priority; });
        candidates.insert(at, entry);
    }
}

// Counts placed neighbours (n) and those reached by closure bonds (m). Three placed neighbours
// with one closure leave 3 - 1 = 2 and give state 2; two with one closure leave 1 and give state
// 1. Below two placed neighbours the state stays as it is, and state 2 is final.
void vrtGetNextAtom::UpdateLinkState(vrtAtom* a, vrtAtom* extra) {
    std::int32_t& state = linkStates[a];
    if (state == 2) return;
    int n = 0, m = 0;
    for (const vrtBond* bond : a->bonds) {
        if (!bond->JoinsRealAtoms()) continue;
        vrtAtom* other = bond->Other(a);
        // The extra atom counts as placed although its mark is not set yet: the builder updates
        // link states just before it marks the new atom.
        if (!other->placed && other != extra) continue;
        ++n;
        if (block->IsClosureBond(a, other)) ++m;
    }
    if (n < 2) return;
    state = n - m < 2 ? 1 : 2;
}

void vrtGetNextAtom::UpdateLinkStates(vrtAtom* a) {
    if (linkStates.empty()) return;
    UpdateLinkState(a, nullptr);
    for (const vrtBond* bond : a->bonds) {
        if (!bond->JoinsRealAtoms()) continue;
        vrtAtom* r = bond->Other(a);
        if (!r->placed) continue;
        const int state = LinkState(r);
        // A closure bond adds one to both counts in UpdateLinkState and leaves their difference
        // unchanged, so a neighbour in state 1 needs a recount only for other bonds.
        if (state == 0 || (state == 1 && !block->IsClosureBond(a, r))) UpdateLinkState(r, a);
    }
}

int vrtGetNextAtom::PositionOf(const vrtAtom* atom) const {
    const auto& list = block->atoms;
    auto it = std::find(list.begin(), list.end(), atom);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

vrtAtom* vrtGetNextAtom::FirstPlacedAtom(vrtAtom* a, vrtAtom* b) {
    for (vrtAtom* atom : block->atoms) {
        if (!atom->placed || atom == a || atom == b) continue;
        // Atom a is the vertex here: a reference in line with a and b would define no plane for a
        // torsion.
        if (b && IsLinear(atom, a, b)) continue;
        return atom;
    }
    return nullptr;
}

// Compares the bonds to x first, then prefers a heavy atom, then the higher ring state, and last
// an atom placed by two angles over one placed by a true torsion. If all are equal, the current
// atom stays.
bool vrtGetNextAtom::PreferDistanceAtom(vrtAtom* s, vrtAtom* current, vrtAtom* x) {
    if (!current) return true;
    bool tie = false;
    const bool better = CompareReferences(s, current, x, 0, tie);
    if (!tie) return better;
    if (s->IsHeavyAtom() != current->IsHeavyAtom()) return s->IsHeavyAtom();
    if (s->ringState != current->ringState) return s->ringState > current->ringState;
    return s->dihedralKind != 0 && current->dihedralAtom && current->dihedralKind == 0;
}

bool vrtGetNextAtom::PreferAngleAtom(vrtAtom* p, vrtAtom* current, vrtAtom* x, vrtAtom* d, vrtAtom* e,
                                     bool inBlockFlag) {
    // Null is accepted as a losing candidate because the caller passes on whatever it displaced,
    // which may be nothing. The test against e keeps the second angle atom out of line with the
    // first through d.
    if (!p || (e && IsLinear(p, d, e))) return false;
    if (!current) return true;
    bool tie = false;
    const bool better = CompareReferences(p, current, x, 1, tie);
    if (!tie) return better;
    if (p->IsHeavyAtom() != current->IsHeavyAtom()) return p->IsHeavyAtom();
    if (inBlockFlag) {
        // Prefers a neighbour joined to d by an ordinary ring bond, not a closure, that shares a
        // ring of up to eight atoms with x.
        auto onRing = [&](vrtAtom* candidate) {
            return block->FindBond(candidate, d) && !block->IsClosureBond(candidate, d) &&
                   ClosesRing({x, d, candidate}, 8);
        };
        const bool ringP = onRing(p), ringC = onRing(current);
        if (ringP != ringC) return ringP;
    }
    return p->serialNumber < current->serialNumber;
}

bool vrtGetNextAtom::PreferDihedralAtom(vrtAtom* p, vrtAtom* current, vrtAtom* x, vrtAtom* d, vrtAtom* a,
                                        bool inBlockFlag) {
    if (!p) return false;
    if (inBlockFlag && block->FindBond(p, d) && block->IsClosureBond(p, d)) return false;
    // With d, a and p in line the torsion about d-a is undefined, so p is refused even when there
    // is no other candidate.
    if (IsLinear(d, a, p)) return false;
    if (!current) return true;
    bool tie = false;
    const bool better = CompareReferences(p, current, x, 2, tie);
    if (!tie) return better;
    if (p->IsHeavyAtom() != current->IsHeavyAtom()) return p->IsHeavyAtom();
    if (inBlockFlag) {
        int sizeP = 0, sizeC = 0;
        const bool ringP = ClosesRing({x, d, a, p}, 8, &sizeP);
        const bool ringC = ClosesRing({x, d, a, current}, 8, &sizeC);
        if (ringP != ringC) return ringP;
        // When both candidates close a ring, the smaller ring wins: one in a five-ring beats one
        // in a six-ring.
        if (ringP && sizeP != sizeC) return sizeP < sizeC;
    }
    return p->serialNumber < current->serialNumber;
}

// Applies only when d and a are not bonded: looks for a placed neighbour of t on the line through
// them, which can replace a as the angle atom and is bonded to t.
vrtAtom* vrtGetNextAtom::FindCollinearNeighbour(vrtAtom* x, vrtAtom* d, vrtAtom* a, vrtAtom* t) {
    if (block->FindBond(d, a)) return nullptr;
    for (vrtBond* bond : t->bonds) {
        vrtAtom* r = bond->Other(t);
        if (!r->placed || r == x) continue;
        const Point3D pd = d->GetXYZ(), pa = a->GetXYZ(), pr = r->GetXYZ();
        if (ArePointsNearlyCollinear(pd, pa, pr, 0.1)) return r;
    }
    return nullptr;
}

// Fills the references in order, distance, angle, then dihedral, each choice reading those already
// stored in x. The atom's index in the list selects the short cases for the first three positions,
// so x must already stand at its final place when the result is to be kept.
void vrtGetNextAtom::AssignReferenceAtoms(vrtAtom* x, vrtAtom* hint) {
    const auto& list = block->atoms;
    const int position = PositionOf(x);
    if (position == 0) {
        ClearReferences(x);
        return;
    }
    if (position == 1) {
        SetDistanceReference(x, list[0]);
        return;
    }
    if (position == 2) {
        // The third atom hangs on whichever of the first two it is bonded to. List[0] wins if it
        // is bonded to both, and list[1] serves if it is bonded to neither.
        if (block->FindBond(x, list[0]))
            SetDistanceAndAngleReferences(x, list[0], list[1]);
        else
            SetDistanceAndAngleReferences(x, list[1], list[0]);
        return;
    }
    // Distance atom: the hint or a better placed neighbour.
    vrtAtom* d = hint;
    for (vrtBond* bond : x->bonds) {
        vrtAtom* s = bond->Other(x);
        if (s->placed && s != d && PreferDistanceAtom(s, d, x)) d = s;
    }
    if (!d) {
        ClearReferences(x);
        return;
    }
    x->distanceAtom = d;
    const vrtBond* xd = block->FindBond(x, d);
    const bool inBlockFlag = IsInBlockBond(xd);

    // Angle atom candidates among D's placed neighbours.
    vrtAtom* first = nullptr;
    vrtAtom* second = nullptr;
    for (vrtBond* bond : d->bonds) {
        vrtAtom* p = bond->Other(d);
        if (!p->placed || p == x) continue;
        // Keeps the two best neighbours in one pass: a displaced first choice competes for second
        // place. If P1 is met first and P2 beats it, P2 becomes first and P1 is offered as second.
        vrtAtom* inHand = p;
        if (PreferAngleAtom(p, first, x, d, nullptr, inBlockFlag)) {
            inHand = first;
            first = p;
        }
        if (PreferAngleAtom(inHand, second, x, d, first, inBlockFlag)) second = inHand;
    }
    // When d has no placed neighbour, a placed atom not bonded to it serves as the angle atom.
    vrtAtom* a = first ? first : FirstPlacedAtom(d, nullptr);
    if (!a) {
        x->angleAtom = x->dihedralAtom = nullptr;
        return;
    }
    x->angleAtom = a;

    // A second bond angle at D when the second candidate holds up against A's own neighbours.
    if (second) {
        for (vrtBond* bond : a->bonds) {
            vrtAtom* h = bond->Other(a);
            if (!h->placed || h == d || h == x) continue;
            bool tie = false;
            // Kind 3 weighs h's bond to A against the second candidate's bond to D. One clear win
            // for h gives up the second angle in favour of a true dihedral.
            if (CompareReferences(h, second, x, 3, tie) && !tie) {
                second = nullptr;
                break;
            }
        }
        // A light atom is accepted as the second angle reference only when x is not heavy either.
        if (second && (second->IsHeavyAtom() || !x->IsHeavyAtom())) {
            x->dihedralAtom = second;
            // Kind 3 marks a second bond angle whose side is still open; the z-matrix builder
            // later turns it into 1 or -1.
            x->dihedralKind = 3;
            return;
        }
    }

    // A true dihedral.
    x->dihedralKind = 0;
    vrtAtom* t = nullptr;
    for (vrtBond* bond : a->bonds) {
        vrtAtom* p = bond->Other(a);
        if (!p->placed || p == d || p == x) continue;
        if (PreferDihedralAtom(p, t, x, d, a, inBlockFlag)) t = p;
    }
    // The rejected second candidate is still better than an unrelated atom. Being a neighbour of
    // d, it normally ends up as a second angle through the bond test below.
    if (!t) t = second;
    if (!t) t = FirstPlacedAtom(a, d);
    if (!t) {
        x->dihedralAtom = nullptr;
        return;
    }
    x->dihedralAtom = t;
    // A reference bonded to d gives the angle x-d-t, not a torsion about d-a, so the kind has to
    // change with it.
    if (block->FindBond(t, d)) {
        x->dihedralKind = 3;
        return;
    }
    if (!block->FindBond(t, a))
        if (vrtAtom* r = FindCollinearNeighbour(x, d, a, t)) x->angleAtom = r;
}
