// The stereo-dependent stages of the ranking: double-bond configuration (Z before E), stereogenic units
// before none and like before unlike pairs, R before S; the auxiliary descriptors they read, found by
// judging each node with the way back to the root re-rooted as one more ligand; and the tie tests that tell
// whether these levels can matter.
#include <algorithm>
#include <memory>
#include <vector>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/cip/hierarchicalDigraph.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkObject.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereoModels.h"

namespace {

// Codes that say nothing about handedness: undetermined, none and the two open ones. An auxiliary
// descriptor still at 0 therefore counts the same as one settled as no centre.
bool NonStereogenic(int d) {
    return d == 0 || d == 1 || d == 6 || d == 7;
}
// Inside a digraph 2 and 3 stand for more than R and S: AssignAuxiliaryDescriptors also writes 2
// for a Z and 3 for an E double bond, so such bonds pass this test too.
bool Chiral(int d) {
    return d == 2 || d == 3;
}
// Both codes are larger than 2 and 3. CompareReferenceDescriptors relies on this: in a sorted
// list, a lowercase first entry means that the whole list is lowercase.
bool Lowercase(int d) {
    return d == 4 || d == 5;
}

// Shallow copies made while judging a node; emptied before deletion, so shared branches survive.
class CopyList {
public:
    ~CopyList() {
        for (hierarchicalDigraph* copy : m_copies) {
            copy->ReleaseBranches();
            delete copy;
        }
    }
    // Handed out by reference so that CloneRerooted can append each copy it makes; one list then
    // owns the whole chain of copies up to the root.
    std::vector<hierarchicalDigraph*>& Items() { return m_copies; }

private:
    std::vector<hierarchicalDigraph*> m_copies;
};

// The bond between two digraph nodes' atoms, -1 when either has none or they are not bonded.
int BondBetween(cipDescriptorAnalysis& an, const hierarchicalDigraph* a, const hierarchicalDigraph* b) {
    if (a->m_atom < 0 || b->m_atom < 0) return -1;
    return an.FindBond(a->m_atom, b->m_atom);
}

// An index out of range, such as the -1 from BondBetween, gives order 0, which matches no double
// bond test.
int OrderOf(mkMolecule* mol, int bond) {
    const mkBond* b = bond >= 0 && bond < mol->GetNB() ? mol->GetBond(bond) : nullptr;
    return b ? b->m_order : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Re-rooting and double bonds seen inside a digraph

hierarchicalDigraph* hierarchicalDigraph::CloneRerooted(hierarchicalDigraph* child,
                                                        std::vector<hierarchicalDigraph*>& copies) {
    // Turns the path to the root round: the copy loses its branch towards the child and gains its
    // own parent, turned round the same way. For a path A-B-C, calling this on B with child C
    // gives a B without C whose extra branch is an A without B. The original nodes keep their
    // branches and parents.
    auto* q = new hierarchicalDigraph(*this);
    copies.push_back(q);
    // The branch is matched by atom and one match is removed, so a second branch with the same
    // atom stays in the copy.
    for (auto it = q->m_branches.begin(); it != q->m_branches.end(); ++it)
        if ((*it)->m_atom == child->m_atom) {
            q->m_branches.erase(it);
            break;
        }
    if (m_parent) q->m_branches.push_back(m_parent->CloneRerooted(this, copies));
    q->SortBranches();
    q->m_parent = child;
    return q;
}

// Starts from the stored parity of the bond and turns it once for each end where the model's first
// ligand ranks below its second. With final false the ligands are compared up to level 4 and a tie
// gives 0. With final true R before S may break ties, and a result comes back only if at least one
// end needed that. 0 means no descriptor.
int hierarchicalDigraph::GetDoubleBondDescriptor(int bond, hierarchicalDigraph* node, bool final) {
    cipDescriptorAnalysis& an = *m_analysis;
    if (an.GetBondCode(bond) == kcipSmallRingZ) return kcipZ;
    const int end1 = an.GetBondEnd1(bond), end2 = an.GetBondEnd2(bond);
    const int d1 = an.NeighbourCount(end1), d2 = an.NeighbourCount(end2);
    CopyList copies;
    auto* y = new hierarchicalDigraph(*node);
    copies.Items().push_back(y);
    // The way back to the root is a ligand as well, so it joins the copy as one more branch. The
    // guard is up while that branch is built and sorted; a call arriving in that time skips
    // re-rooting instead of starting another chain of clones.
    if (node->m_parent && !an.m_rerootGuard) {
        ValueRestorer<bool> guard(an.m_rerootGuard, true);
        y->m_branches.push_back(node->m_parent->CloneRerooted(node, copies.Items()));
        y->SortBranches();
    }
    const mkStereo_sp2* model = an.GetBondModel(bond);
    if (!model) return 0;
    const int p = an.GetBondParity(bond);
    bool flip = false, used5 = false;
    for (int end = 0; end < 2; ++end) {
        const int endAtom = end == 0 ? end1 : end2;
        // An end without three neighbours has no pair of ligands to compare, so it leaves the flip
        // as it is.
        if ((end == 0 ? d1 : d2) != 3) continue;
        // The end at the node itself is the copy, which holds the re-rooted branch; the other end
        // is reached as a branch of that copy.
        hierarchicalDigraph* e = endAtom == node->m_atom ? y : y->FindBranch(endAtom);
        if (!e) continue;
        // The model keeps ligands 0 and 1 for the first end and 2 and 3 for the second.
        hierarchicalDigraph* x = e->FindBranch(model->ligands[2 * end]);
        hierarchicalDigraph* w = e->FindBranch(model->ligands[2 * end + 1]);
        if (!x || !w) return 0;
        const int c = x->Compare(w, 4);
        bool lower = c < 0;
        if (c == 0) {
            if (!final) return 0;
            used5 = true;
            // The level is raised to 5 for this comparison and put back on both ways out. The
            // branches may be shared with the original digraph, where a level left at 5 would
            // affect later comparisons.
            const int level = e->m_ruleLevel;
            x->SetRuleLevel(5);
            w->SetRuleLevel(5);
            if (x->Compare(w, 5) < 0) {
                lower = true;
            } else if (w->Compare(x, 5) >= 0) {
                // Neither ligand ranks below the other even with R before S, so this end is a true
                // tie and the bond gets no descriptor.
                x->SetRuleLevel(level);
                w->SetRuleLevel(level);
                return 0;
            }
            x->SetRuleLevel(level);
            w->SetRuleLevel(level);
        }
        if (lower) flip = !flip;
    }
    // Both ends were ranked without R before S, so this is not the case that a final call asks
    // about.
    if (final && !used5) return 0;
    // With parity 1 and one end flipped the bond is E; with both ends flipped the two turns cancel
    // and it is Z again. Parity 2 gives the opposite in each case.
    if (p == 1) return flip ? kcipE : kcipZ;
    if (p == 2) return flip ? kcipZ : kcipE;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Auxiliary descriptors

void hierarchicalDigraph::AssignAuxiliaryDescriptors(int level) {
    cipDescriptorAnalysis& an = *m_analysis;
    // Works from the leaves upwards, because judging a node compares its branches and those
    // comparisons read the descriptors already set below. Leaves and phantoms keep what they have.
    if (m_branches.empty() || m_atom == -1) return;
    // The clock is read on every twentieth call; CheckTime may throw, which ends the assignment
    // midway.
    if (++an.m_auxCalls % 20 == 0) an.CheckTime();
    m_ruleLevel = level;
    int phantoms = 0;
    for (std::size_t i = m_branches.size(); i-- > 0;) {
        if (m_branches[i]->m_value != 0.0)
            m_branches[i]->AssignAuxiliaryDescriptors(level);
        else
            ++phantoms;
    }
    // The root gets no auxiliary descriptor, since it is the centre being decided. Two or more
    // phantom branches are equal ligands, so such a node cannot be a centre either.
    if (!m_parent || phantoms > 1) return;

    bool mark = false;
    int bondDescriptor = 0;
    for (std::size_t i = m_branches.size(); i-- > 0;) {
        hierarchicalDigraph* b = m_branches[i];
        // The bond back to the parent is left to the parent, which meets it on its own way down.
        if (b->m_atom == -1 || b->m_atom == m_parent->m_atom) continue;
        const int d = BondBetween(an, this, b);
        if (d < 0) continue;
        mark = OrderOf(m_molecule, d) == kmkOrderDouble && !an.IsDelocalized(d);
        if (!mark) continue;
        std::vector<hierarchicalDigraph*> far;
        for (std::size_t k = b->m_branches.size(); k-- > 0;)
            if (b->m_branches[k]->m_atom != m_atom) far.push_back(b->m_branches[k]);
        // The far ligands tie up to level 3, so the bond may still be decided by the later rules.
        // Two phantoms, as on a terminal CH2, can never differ, and the bond is then dropped as a
        // stereo unit.
        if (far.size() == 2 && far[0]->Compare(far[1], 3) == 0) {
            if (far[0]->m_value == 0.0 && far[1]->m_value == 0.0) {
                mark = false;
            } else {
                bondDescriptor = GetDoubleBondDescriptor(d, this, true);
                break;
            }
        }
    }
    // The second pass at level 5 walks the subtree again; a descriptor found earlier stands, and
    // only nodes still at 0 go on to be judged.
    if (m_auxDescriptor != 0) return;
    // Z is stored as 2 and E as 3, so further comparisons treat the bond like a centre, with Z in
    // the place of R.
    if (bondDescriptor == kcipE) {
        m_auxDescriptor = 3;
        return;
    }
    if (bondDescriptor == kcipZ || bondDescriptor == kcipSmallRingZ) {
        m_auxDescriptor = 2;
        return;
    }
    if (mark) return;
    const int code = an.GetAtomCode(m_atom);
    if (code != kcipUndetermined) {
        int aux = code;
        // An atom settled as no centre normally passes that on, and aux stays 1 without any
        // judging. The exceptions go back to 0 and are judged here: atoms with more than two
        // neighbours when the mode is not 0, and atoms of type 7 with three neighbours and valence
        // 3.
        if (code == kcipNone) {
            const mkAtom* atom = m_molecule->GetAtom(m_atom);
            if ((an.m_mode != 0 && an.NeighbourCount(m_atom) > 2) ||
                (atom && atom->m_type == 7 && an.NeighbourCount(m_atom) == 3 &&
                 an.ExplicitValence(m_atom) == 3))
                aux = 0;
        } else {
            // A centre's own label does not stand in for its descriptor inside the digraph, where its
            // ligands may rank otherwise: the CHF carbon of a 1,2-disubstituted adamantane ranks the
            // substituted bridgehead above its other ring neighbour, but in the digraph grown from that
            // bridgehead it meets only a duplicate of it, which ranks below.
            aux = 0;
        }
        m_auxDescriptor = aux;
        if (aux != 0) return;
    }
    CopyList copies;
    // The node is judged on a copy that has the re-rooted way back as an extra ligand, so the
    // digraph itself keeps its shape.
    auto* y = new hierarchicalDigraph(*this);
    copies.Items().push_back(y);
    if (m_parent && !an.m_rerootGuard) {
        ValueRestorer<bool> guard(an.m_rerootGuard, true);
        hierarchicalDigraph* r = m_parent->CloneRerooted(this, copies.Items());
        r->SortBranches();
        y->m_branches.push_back(r);
        y->SortBranches();
    }
    // TieDependsOnStereo below compares neighbouring branches, so this node's own branches must be
    // in rank order first.
    SortBranches();
    m_auxDescriptor = an.DecideAtomDescriptor(y);
    // Still undecided, but a tied branch holds a possible centre: the whole subtree is done again
    // with R before S allowed. The pass at level 5 fails the level test here, so it does not
    // repeat itself.
    if (level < 5 && m_auxDescriptor == 0 && TieDependsOnStereo()) {
        ValueRestorer<std::int32_t> raised(an.m_ruleLevel, 5);
        AssignAuxiliaryDescriptors(5);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Reference descriptors

int hierarchicalDigraph::CollectReferenceDescriptors(hierarchicalDigraph*& reference, std::vector<int>& list,
                                                     bool includeLowercase, bool& mark, int depth) {
    cipDescriptorAnalysis& an = *m_analysis;
    // Finds the descriptors nearest to this node and returns their depth: first its own, then
    // those of its direct branches, then those further down. The list receives the codes,
    // reference the node they hang from, and mark tells whether a node that supplied one sits on a
    // double bond that may carry a descriptor.
    auto qualifies = [&](int d) { return Chiral(d) || (includeLowercase && Lowercase(d)); };
    auto doubleBondTo = [&](const hierarchicalDigraph* a, const hierarchicalDigraph* b) {
        const int bond = BondBetween(an, a, b);
        return bond >= 0 && OrderOf(m_molecule, bond) == kmkOrderDouble && an.GetBondCode(bond) != kcipNone;
    };
    reference = this;
    int result = depth;
    if (qualifies(m_auxDescriptor)) {
        list.push_back(m_auxDescriptor);
        if (m_atom != -1)
            for (std::size_t i = m_branches.size(); i-- > 0 && !mark;)
                if (doubleBondTo(this, m_branches[i])) mark = true;
        return depth;
    }
    for (std::size_t i = m_branches.size(); i-- > 0;) {
        hierarchicalDigraph* c = m_branches[i];
        if (!qualifies(c->m_auxDescriptor)) continue;
        list.push_back(c->m_auxDescriptor);
        for (std::size_t k = 0; k < c->m_branches.size() && c->m_atom != -1 && !mark; ++k)
            if (doubleBondTo(c, c->m_branches[k])) mark = true;
        result = depth + 1;
    }
    if (list.empty()) {
        hierarchicalDigraph* firstContributor = nullptr;
        hierarchicalDigraph* remembered = nullptr;
        int contributors = 0;
        for (std::size_t i = m_branches.size(); i-- > 0;) {
            hierarchicalDigraph* d = m_branches[i];
            // Branches are in ascending rank and read from the top. Once one ranks below the first
            // that contributed, the rest cannot supply a reference; only branches tied with it at
            // level 3 add to the list.
            if (firstContributor && d->Compare(firstContributor, 3) == -1) break;
            const std::size_t before = list.size();
            hierarchicalDigraph* slot = nullptr;
            result = d->CollectReferenceDescriptors(slot, list, includeLowercase, mark, depth + 1);
            if (list.size() == before) continue;
            ++contributors;
            if (!firstContributor) {
                firstContributor = d;
                remembered = slot;
            }
            reference = slot;
        }
        if (contributors >= 2) {
            hierarchicalDigraph* a = remembered;
            hierarchicalDigraph* b = reference;
            // With several contributors the reference moves up from both found nodes in step,
            // until they meet or one of them reaches this node, which then becomes the reference.
            while (a && b && a != b && a != this && b != this) {
                a = a->m_parent;
                b = b->m_parent;
            }
            reference = (!a || !b || a == this || b == this) ? this : a;
        }
    }
    // Four or more descriptors give no usable reference, and the caller sees an empty list.
    if (list.size() >= 4) {
        list.clear();
        return depth;
    }
    std::sort(list.begin(), list.end());
    // Three uppercase descriptors are reduced to their majority: 2, 2, 3 becomes the single
    // reference 2, and 2, 3, 3 becomes 3. A list of three with a lowercase code in it stays as it
    // is.
    if (list.size() == 3 && std::none_of(list.begin(), list.end(), Lowercase)) {
        const auto threes = std::count(list.begin(), list.end(), 3);
        const auto twos = std::count(list.begin(), list.end(), 2);
        list.assign(1, threes > twos ? 3 : 2);
    }
    return result;
}

// Gives the greatest depth at which a branch still has a node whose descriptor is not 1; a 0
// counts as well. Below the root, a leaf with 1 reports 0 and leaves the answer to its ancestors.
// The caller uses the number as a count of spheres, so 3 means spheres 0, 1 and 2.
int hierarchicalDigraph::GetDescriptorDepth(int depth) const {
    int deepest = 0;
    for (const hierarchicalDigraph* b : m_branches)
        deepest = std::max(deepest, b->GetDescriptorDepth(depth + 1));
    if (deepest == 0 && m_auxDescriptor != 1) return depth;
    return deepest;
}

// Sorts the descriptors into one list per sphere, visiting higher ranked branches first so that
// positions in two lists can be compared. At the reference node the k-th stereogenic branch goes
// ahead of the others, so each reference descriptor in turn has its own branch leading.
void hierarchicalDigraph::CollectSphereDescriptors(std::vector<std::vector<int>>& lists,
                                                   hierarchicalDigraph* reference, int depth, int k) const {
    if (!NonStereogenic(m_auxDescriptor) && depth >= 0 && static_cast<std::size_t>(depth) < lists.size())
        lists[static_cast<std::size_t>(depth)].push_back(m_auxDescriptor);
    if (static_cast<std::size_t>(depth) >= lists.size() || m_branches.empty()) return;
    if (this != reference || k == 1) {
        for (std::size_t i = m_branches.size(); i-- > 0;)
            m_branches[i]->CollectSphereDescriptors(lists, reference, depth + 1, k);
        return;
    }
    // With branches R, none, S from the top and k = 2, S is visited first, then R and the one
    // without a descriptor.
    int count = 0;
    for (std::size_t i = m_branches.size(); i-- > 0;) {
        if (NonStereogenic(m_branches[i]->m_auxDescriptor)) continue;
        if (++count == k) {
            m_branches[i]->CollectSphereDescriptors(lists, reference, depth + 1, k);
            break;
        }
    }
    count = 0;
    for (std::size_t i = m_branches.size(); i-- > 0;) {
        const bool stereo = !NonStereogenic(m_branches[i]->m_auxDescriptor);
        if (stereo) ++count;
        // The stereo test is needed because the count stays at k after the k-th unit, and later
        // branches without a descriptor must still be visited.
        if (stereo && count == k) continue;
        m_branches[i]->CollectSphereDescriptors(lists, reference, depth + 1, k);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Comparison stages

int hierarchicalDigraph::CompareStereogenicUnits(hierarchicalDigraph* other) {
    // Walks both digraphs sphere by sphere and stops at the first position where one node has code
    // 2 or 3 and the other has no descriptor. Two stereogenic nodes pass as equal here, and a
    // lowercase code against none does not decide either.
    const std::size_t spheres = std::min(SphereCount(), other->SphereCount());
    for (std::size_t k = 0; k < spheres; ++k) {
        const auto sa = Sphere(k);
        const auto sb = other->Sphere(k);
        for (std::size_t j = 0; j < std::min(sa.size(), sb.size()); ++j) {
            const int x = sa[j]->m_auxDescriptor, y = sb[j]->m_auxDescriptor;
            if (!NonStereogenic(x) && !NonStereogenic(y)) continue;
            if (Chiral(x)) return 1;
            if (Chiral(y)) return -1;
        }
    }
    return 0;
}

int hierarchicalDigraph::CompareDoubleBonds(hierarchicalDigraph* other, int r, bool& decided) {
    cipDescriptorAnalysis& an = *m_analysis;
    // Pairs nodes by sphere and position, and their branches from the highest down. The first pair
    // of double bonds that differs decides: a bond that may have a descriptor beats one that has
    // none, and then Z beats E and E beats undecided.
    const std::size_t spheres = std::min(SphereCount(), other->SphereCount());
    for (std::size_t k = 0; k < spheres; ++k) {
        const auto sa = Sphere(k);
        const auto sb = other->Sphere(k);
        for (std::size_t j = 0; j < std::min(sa.size(), sb.size()); ++j) {
            hierarchicalDigraph* a = sa[j];
            hierarchicalDigraph* b = sb[j];
            if (a->m_atom == -1 || b->m_atom == -1) continue;
            const std::size_t na = a->m_branches.size(), nb = b->m_branches.size();
            for (std::size_t q = 0; q < std::min(na, nb); ++q) {
                hierarchicalDigraph* ca = a->m_branches[na - 1 - q];
                hierarchicalDigraph* cb = b->m_branches[nb - 1 - q];
                if (ca->m_atom == -1 || cb->m_atom == -1) continue;
                const int da = BondBetween(an, a, ca), db = BondBetween(an, b, cb);
                if (da < 0 || db < 0) continue;
                // A branch with the parent's atom leads back over the bond already looked at from
                // the sphere above.
                if (a->m_parent && a->m_parent->m_atom == ca->m_atom) continue;
                if (OrderOf(m_molecule, da) != kmkOrderDouble || OrderOf(m_molecule, db) != kmkOrderDouble)
                    continue;
                if (an.IsDelocalized(da) || an.IsDelocalized(db)) continue;
                const bool noneA = an.GetBondCode(da) == kcipNone, noneB = an.GetBondCode(db) == kcipNone;
                if (noneA && noneB) continue;
                int result = 0;
                if (noneA) {
                    result = -1;
                } else if (noneB) {
                    result = 1;
                } else {
                    const int ea = a->GetDoubleBondDescriptor(da, a, false);
                    const int eb = b->GetDoubleBondDescriptor(db, b, false);
                    if (ea == eb) continue;
                    auto isZ = [](int d) { return d == kcipZ || d == kcipSmallRingZ; };
                    if (isZ(ea))
                        result = 1;
                    else if (isZ(eb))
                        result = -1;
                    else if (ea == kcipE)
                        result = 1;
                    else if (eb == kcipE)
                        result = -1;
                    else
                        continue;
                }
                // The memo entry belongs to the two nodes where the difference was found, not to
                // the two branches being compared; decided tells the caller that this stage gave
                // the answer.
                an.StoreComparison(a->m_serial, b->m_serial, result, r);
                decided = true;
                return result;
            }
        }
    }
    return 0;
}

int hierarchicalDigraph::CompareReferenceDescriptors(hierarchicalDigraph* other, int r) {
    std::vector<int> la, lb;
    hierarchicalDigraph* refA = this;
    hierarchicalDigraph* refB = other;
    bool markA = false, markB = false;
    int dA = CollectReferenceDescriptors(refA, la, true, markA, 0);
    int dB = other->CollectReferenceDescriptors(refB, lb, true, markB, 0);
    // The lists are sorted, so a lowercase first entry means there are no uppercase ones. Both
    // sides then look further for uppercase references, and if this side finds none, both return
    // to the lowercase ones.
    if (dA == dB && !la.empty() && !lb.empty() && la.size() == lb.size() && Lowercase(la[0]) &&
        Lowercase(lb[0])) {
        la.clear();
        lb.clear();
        dA = CollectReferenceDescriptors(refA, la, false, markA, 0);
        dB = other->CollectReferenceDescriptors(refB, lb, false, markB, 0);
        if (la.empty()) {
            dA = CollectReferenceDescriptors(refA, la, true, markA, 0);
            dB = other->CollectReferenceDescriptors(refB, lb, true, markB, 0);
        }
    }
    // The side whose reference lies nearer to its root ranks higher, and at equal depth the one
    // with more reference descriptors does. Two empty lists are a tie.
    if (dA < dB) return 1;
    if (dB < dA) return -1;
    if (la.empty() || la.size() != lb.size()) {
        if (la.size() == lb.size()) return 0;
        return la.size() > lb.size() ? 1 : -1;
    }
    auto sphereLists = [](hierarchicalDigraph* node, hierarchicalDigraph* reference, int k) {
        const int depth = node->GetDescriptorDepth(0);
        std::vector<std::vector<int>> lists(static_cast<std::size_t>(std::max(depth, 0)));
        node->CollectSphereDescriptors(lists, reference, 0, k);
        return lists;
    };
    int U = 0, V = 0;
    bool lowercaseOpen = true;
    for (std::size_t k = 0; k < la.size(); ++k) {
        const int ra = la[k], rb = lb[k];
        const auto listsA = sphereLists(this, refA, static_cast<int>(k) + 1);
        const auto listsB = sphereLists(other, refB, static_cast<int>(k) + 1);
        for (std::size_t s = 0; s < std::min(listsA.size(), listsB.size()); ++s) {
            const auto& pa = listsA[s];
            const auto& pb = listsB[s];
            for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
                bool changed = false;
                // A descriptor equal to its own side's reference is like, any other unlike; U
                // rises when only this side is like and falls when only the other is. With
                // reference 2 on both sides and a sphere of 2, 3 against 3, 2, the first position
                // gives U = 1 and stops there. If markA is set the whole sphere is counted, and
                // the second position brings U back to 0.
                if (pa[i] == ra && pb[i] != rb) {
                    ++U;
                    changed = true;
                } else if (pb[i] == rb && pa[i] != ra) {
                    --U;
                    changed = true;
                }
                if (changed) {
                    if (!markA) break;
                    continue;
                }
                // Lowercase r before s is noted on the side and counts only if like and unlike
                // leave a tie. After a sphere that leaves V away from 0, later ones no longer
                // change it.
                if (lowercaseOpen) {
                    if (pa[i] == 4 && pb[i] == 5) ++V;
                    if (pa[i] == 5 && pb[i] == 4) --V;
                }
            }
            if (V != 0) lowercaseOpen = false;
            if (U != 0) break;
        }
    }
    if (U > 0) return 1;
    if (U < 0) return -1;
    if (V > 0) return 1;
    if (V < 0) return -1;
    // Below level 5 a tie stays a tie. From there on the descriptors themselves are compared in
    // plain rank order, which passing each node as its own reference with k = 1 gives.
    if (r < 5) return 0;
    const auto listsA = sphereLists(this, this, 1);
    const auto listsB = sphereLists(other, other, 1);
    for (std::size_t s = 0; s < std::min(listsA.size(), listsB.size()); ++s) {
        const auto& pa = listsA[s];
        const auto& pb = listsB[s];
        for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
            const int x = pa[i], y = pb[i];
            // R before S makes the ranked centre pseudo-asymmetric; r before s does not.
            if (x == 2 && y == 3) return m_analysis->CountRule5Decision(1);
            if (x == 3 && y == 2) return m_analysis->CountRule5Decision(-1);
            if (x == 4 && y == 5) return 1;
            if (x == 5 && y == 4) return -1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Tie tests

bool hierarchicalDigraph::HasStereoCandidate() const {
    // Answers whether a centre here or below cannot be ruled out; an undetermined atom counts,
    // because it may still get a descriptor.
    if (m_atom == -1) return false;
    if (m_analysis->GetAtomCode(m_atom) != kcipNone) return true;
    for (std::size_t i = m_branches.size(); i-- > 0;)
        if (m_branches[i]->HasStereoCandidate()) return true;
    return false;
}

bool hierarchicalDigraph::TieDependsOnStereo() const {
    const std::size_t n = m_branches.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        hierarchicalDigraph* lower = m_branches[i];
        hierarchicalDigraph* upper = m_branches[i + 1];
        // Branches ascend in rank, so a lower one that does not compare below the next is tied
        // with it. The first such tie settles the answer.
        if (lower->Compare(upper, 5) < 0) continue;
        if (lower->HasStereoCandidate()) {
            // Four ligands in two tied pairs need both ties broken. The lower pair could be, so
            // the answer rests on the upper pair.
            if (i == 0 && n == 4 && m_branches[2]->Compare(m_branches[3], 5) >= 0)
                return m_branches[3]->HasStereoCandidate();
            return true;
        }
        return upper->HasStereoCandidate();
    }
    return false;
}

bool hierarchicalDigraph::TieDependsOnDoubleBond() const {
    cipDescriptorAnalysis& an = *m_analysis;
    // The bond to the parent is tested first; the root has none and goes straight to its branches.
    // Below that, only branches tied with their upper neighbour are followed, since a double bond
    // in a branch already ranked changes nothing.
    if (m_atom != -1 && m_parent && m_parent->m_atom != -1) {
        const int bond = BondBetween(an, this, m_parent);
        if (bond < 0) return false;
        if (OrderOf(m_molecule, bond) == kmkOrderDouble && an.GetBondCode(bond) != kcipNone) return true;
    }
    for (std::size_t i = 0; i + 1 < m_branches.size(); ++i) {
        if (m_branches[i]->Compare(m_branches[i + 1], 5) < 0) continue;
        if (m_branches[i]->TieDependsOnDoubleBond()) return true;
    }
    return false;
}

bool hierarchicalDigraph::TieHasUnspecifiedStereo() const {
    cipDescriptorAnalysis& an = *m_analysis;
    if (m_atom == -1) return false;
    for (std::size_t i = 0; i + 1 < m_branches.size(); ++i) {
        hierarchicalDigraph* b = m_branches[i];
        if (b->Compare(m_branches[i + 1], 5) < 0) continue;
        // Duplicates and phantoms have no configuration of their own.
        if (b->GetDupDistance() != 0 || b->m_atom == -1) continue;
        const int p = an.GetAtomParity(b->m_atom);
        // Parity 1 or 2 means the configuration is given, so this branch is not what leaves the
        // tie open.
        if (p == 1 || p == 2) continue;
        const int code = an.GetAtomCode(b->m_atom);
        if (code == 6 || code == 7 || (code == 0 && an.m_undeterminedIsStereo)) return true;
        if (b->TieHasUnspecifiedStereo()) return true;
        // Equal ring branches that lead to another centre left open (the other end of a 1,4-disubstituted
        // cyclohexane) differ by its configuration once it is given: this centre is open too.
        if (an.m_mode != 0 && (b->HasOpenCentreBelow(this) || m_branches[i + 1]->HasOpenCentreBelow(this)))
            return true;
    }
    // No tied branch explains the tie, so the node's own atom counts as open if it is undetermined
    // and the caller chose to treat such atoms as stereo.
    return an.m_undeterminedIsStereo && an.GetAtomCode(m_atom) == 0;
}

bool hierarchicalDigraph::HasOpenCentreBelow(const hierarchicalDigraph* tie) const {
    cipDescriptorAnalysis& an = *m_analysis;
    // The centres on the way up from the tie are not "below": a ring leads back to the root's own atom.
    std::vector<int> above;
    for (const hierarchicalDigraph* p = tie; p; p = p->m_parent)
        above.push_back(p->m_atom);
    // A bounded search: a tie that only a centre far beyond this many nodes could break stays undecided.
    constexpr std::size_t kMostNodes = 4096;
    std::size_t visited = 0;
    for (std::size_t k = 1; k < SphereCount(); ++k)
        for (const hierarchicalDigraph* n : Sphere(k)) {
            if (++visited > kMostNodes) return false;
            if (n->GetDupDistance() != 0 || n->m_atom == -1 || n->IsLeaf()) continue;
            // An open centre counts only if its configuration is not given, it shares a ring with
            // the tie's atom and it is not on the way up from the tie.
            if (an.GetAtomParity(n->m_atom) != kmkStereoUnspecified ||
                !an.ShareRing(tie->m_atom, n->m_atom) ||
                std::find(above.begin(), above.end(), n->m_atom) != above.end())
                continue;
            const int code = an.GetAtomCode(n->m_atom);
            if (code == kcipUndetermined || code == kcipOpenEven || code == kcipOpenOdd) return true;
        }
    return false;
}
