// The stereo stages of the symmetry perception: candidate centres and double bonds, the drawn configuration
// written into the neighbour table (position marks of centre ligands, cross connections across double
// bonds), and the tests that decide which candidates cannot be stereogenic.
#include <algorithm>
#include <memory>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/perception/mkStereoView.h"
#include "chemcore/perception/mkSymmetry.h"
#include "chemcore/perception/mkTautomer.h"
#include "hvutil/PseudoElementTable.h"

namespace {

// A negative index would wrap to a huge value here, so callers check the sign first where an index
// can be missing, as the piece search in TestCentres does before it reads pieceOf.
std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Candidates

void mkSymm_Imp::SelectStereoCandidates() {
    // Fills the sets that the later tests consume. Candidate double bonds are divided into
    // m_bsNonStereo, decided here, and m_bsDbPending, still to be tested; candidate centres go to
    // m_asCentresPending and, as the work list, to m_asCentresToTest.
    mkStereoView& view = *m_stereo;
    mkPercep& p = *m_percep;
    // The choice is kept in a member because MarkDoubleBondStereo takes the same bonds out of the
    // drawn ones. With a different set there, bonds that are no candidates would get cross
    // connections.
    m_bsAromaticForLevel = m_level < 14 ? p.m_bsAromatic : p.GetDelocalizedBondSet(true, true);
    m_bsDbCandidates = m_bsBonds.Intersection(view.GetStereoCapableDoubleBonds());
    m_bsDbCandidates.RemoveAll(view.GetExcludedDoubleBonds()).RemoveAll(m_bsAromaticForLevel);
    if (m_modes & kmkEquivUnspecifiedDbd) m_bsDbCandidates.RemoveAll(view.GetUnspecifiedDoubleBonds());
    // With a subset given, a double bond stays a candidate if all the bonds at its two end atoms
    // were given as well; otherwise its ends could not be compared in full. Clearing b inside the
    // loop does not disturb it, since Next(b) searches onwards from b.
    if (!m_noSubsetGiven) {
        for (int b = m_bsDbCandidates.Next(-1); b >= 0; b = m_bsDbCandidates.Next(b)) {
            const mkBond& bond = *m_molecule->GetBond(b);
            mkSet ends(m_atomCount);
            ends.SetMember(bond.m_iatm1);
            ends.SetMember(bond.m_iatm2);
            if (!m_bondsArg.IsSupersetOf(m_alf->GetAtomBonds(ends))) m_bsDbCandidates.SetMember(b, false);
        }
    }
    m_bsDbPending.ResetSize(m_bondCount);
    m_bsDbUnspecified.ResetSize(m_bondCount);
    // In this mode every candidate counts as non-stereo at once. Both pending sets stay empty, so
    // the two double bond tests return without refining anything.
    if (m_modes & kmkEquivBondStereo) {
        m_bsNonStereo = m_bsDbCandidates;
    } else {
        // A collects the atoms whose double bonds are ruled out without a test: those outside the
        // second period, less the neutral ones with a valence of at most 4, plus those in
        // m_asDegreeAtLeast4. A neutral atom of a later period with valence 4 thus leaves A and
        // its bond becomes pending, while one with valence 6 stays and its bond is non-stereo.
        // Atoms missing from m_asNeutral stay whatever their valence.
        mkSet A = p.GetSecondPeriodAtoms().Complement();
        A.Resize(m_atomCount);
        for (int a = p.m_asNeutral.Next(-1); a >= 0; a = p.m_asNeutral.Next(a)) {
            const mkAtom* atom = m_molecule->GetAtom(a);
            const int valence = mkPseudoElements().GetValence(atom->m_type, m_val->m_bondOrderSum[U(a)]);
            if (valence <= 4) A.SetMember(a, false);
        }
        A.UniteWith(p.m_asDegreeAtLeast4);
        const mkSet X = m_alf->GetAtomBonds(A);
        m_bsDbPending = m_bsDbCandidates.Difference(X);
        m_bsNonStereo = m_bsDbCandidates.Intersection(X);
        m_bsDbUnspecified =
            view.GetUnspecifiedDoubleBonds().IntersectWith(p.m_bsDouble).IntersectWith(m_bsDbPending);
    }
    m_asCentreCandidates = view.GetCentreCandidates().IntersectWith(m_asAtoms);
    for (int a = m_asCentreCandidates.Next(-1); a >= 0; a = m_asCentreCandidates.Next(a)) {
        mkStereoViewCentre model;
        bool keep = view.CentreModel(a, view.GetAtomKind(a), model);
        // The bond checked runs from the ligand to the atom it hangs on, which need not be the
        // centre itself.
        if (keep && !m_noSubsetGiven) {
            for (int k = 0; k < 4 && keep; ++k)
                if (model.ligands[k] >= 0 && model.attach[k] >= 0)
                    keep = m_bondsArg.IsMember(m_adj->FindBond(model.ligands[k], model.attach[k]));
        }
        if (keep) {
            // Plain hydrogens and ligands outside m_asAtoms do not count: a centre with one
            // hydrogen and three other ligands passes with 3, one with two hydrogens has at most 2
            // and is dropped. It follows that a kept centre has no more than one of its four
            // ligands outside the atom set, which LoadLigands relies on.
            int count = 0;
            for (int l : model.ligands)
                if (l >= 0 && m_asAtoms.IsMember(l) && !m_molecule->GetAtom(l)->IsPlainHydrogen()) ++count;
            keep = count >= 3;
        }
        if (!keep) m_asCentreCandidates.SetMember(a, false);
    }
    m_asCentresPending = (m_modes & kmkEquivAtomStereo) ? mkSet(m_atomCount) : m_asCentreCandidates;
    m_asCentresToTest = m_asCentresPending;
}

// ---------------------------------------------------------------------------------------------------------
// Centres

mkSymm_Imp::CachedCentre& mkSymm_Imp::CacheOf(int atom) {
    // The cache is sized on first use, and a changed atom count discards it whole. The returned
    // reference must not be kept across such a change.
    if (m_centreCache.size() != U(m_atomCount)) m_centreCache.assign(U(m_atomCount), CachedCentre());
    return m_centreCache[U(atom)];
}

// The state is 0 while the view has not been asked, 1 when a model is stored and -1 when there is
// none, so a refusal is remembered too. Atom indexes outside the molecule have no cache slot and
// go straight to the view.
bool mkSymm_Imp::CentreModelOf(int atom, mkStereoViewCentre& out) {
    if (atom < 0 || atom >= m_atomCount) return m_stereo->CentreModel(atom, m_stereo->GetAtomKind(atom), out);
    CachedCentre& c = CacheOf(atom);
    if (c.state == 0) c.state = m_stereo->CentreModel(atom, m_stereo->GetAtomKind(atom), c.model) ? 1 : -1;
    if (c.state < 0) return false;
    out = c.model;
    return true;
}

// Counts the neighbours that belong to m_asAtoms; a negative cached value means not counted yet.
// The cached number depends on m_asAtoms, so that set must not change while the cache is in use.
int mkSymm_Imp::LigandCount(int atom) {
    if (atom < 0 || atom >= m_atomCount) return m_alf->GetNeighborAtomSet(atom).CountCommon(m_asAtoms);
    CachedCentre& c = CacheOf(atom);
    if (c.ligandCount < 0) c.ligandCount = m_alf->GetNeighborAtomSet(atom).CountCommon(m_asAtoms);
    return c.ligandCount;
}

// The count has to be set before LoadLigands, which replaces it for centres that are not sp3, and
// both have to be done before Normalize, which picks its sorting scheme by the count.
mkSymmCentre::mkSymmCentre(mkSymm_Imp& owner, int atom, bool normalize) : m_atom(atom), m_owner(&owner) {
    m_ligandCount = owner.LigandCount(atom);
    LoadLigands();
    if (normalize) Normalize();
}

// An empty slot yields 0, so two empty slots compare as equal. Code for which that matters asks
// for presence as well.
int mkSymmCentre::LigandClass(int slot) const {
    const int l = m_ligands[slot];
    return l < 0 ? 0 : m_owner->m_partition.ClassOf(l);
}

// Fills the four slots so that their order alone expresses the configuration. Ligands outside the
// atom set are taken out, and each move this causes is paired with a second exchange: two
// exchanges are an even permutation and keep the handedness. Without a model the slots stay as
// they were.
void mkSymmCentre::LoadLigands() {
    mkSymm_Imp& owner = *m_owner;
    mkStereoViewCentre model;
    if (!owner.CentreModelOf(m_atom, model)) return;
    std::copy(std::begin(model.ligands), std::end(model.ligands), m_ligands);
    std::vector<int> outside;
    for (int l : model.ligands)
        if (l >= 0 && !owner.m_asAtoms.IsMember(l)) outside.push_back(l);
    std::sort(outside.begin(), outside.end());
    auto slotOf = [&](int atom) {
        for (int k = 0; k < 4; ++k)
            if (m_ligands[k] == atom) return k;
        return -1;
    };
    if (model.sp3) {
        // The gap is moved to slot 3. With ligands 5, 6, 7, 8 and 6 outside, 8 moves into slot 1
        // and slots 0 and 1 are then exchanged, giving 8, 5, 7 and an empty slot 3.
        if (!outside.empty()) {
            const int slot = slotOf(outside.front());
            m_ligands[slot] = -1;
            if (slot >= 0 && slot <= 2) {
                m_ligands[slot] = m_ligands[3];
                m_ligands[3] = -1;
                Exchange(0, 1);
            }
        }
    } else {
        // Here the ligands need not be neighbours of m_atom, so the count made from its neighbours
        // is replaced by the number of model ligands in the atom set.
        m_ligandCount = 0;
        for (int l : model.ligands)
            if (l >= 0 && owner.m_asAtoms.IsMember(l)) ++m_ligandCount;
        // Slots 0 and 1 belong to one end, 2 and 3 to the other. Moving a ligand within its end is
        // balanced by an exchange at the other end. The slot is looked up afresh for each atom
        // because an earlier exchange may have moved it.
        for (int atom : outside) {
            const int slot = slotOf(atom);
            if (slot < 0) continue;
            m_ligands[slot] = -1;
            if (slot == 0) {
                m_ligands[0] = m_ligands[1];
                m_ligands[1] = -1;
                Exchange(2, 3);
            } else if (slot == 2) {
                m_ligands[2] = m_ligands[3];
                m_ligands[3] = -1;
                Exchange(0, 1);
            }
        }
    }
    // Folds the descriptor into the slot order: one exchange is an odd permutation, so the two
    // configurations end up with opposite orders and nothing after this has to read the
    // descriptor.
    if (model.descriptor == 2) Exchange(0, 1);
}

// Brings the ligands into an order by class, using even permutations so that the handedness
// survives, and counts ties. Centres with the same classes and the same configuration thus get the
// same class in each slot, which makes the slot number usable as a mark.
void mkSymmCentre::Normalize() {
    m_ties = 0;
    m_tied = false;
    auto cls = [&](int slot) { return LigandClass(slot); };
    auto present = [&](int slot) { return m_ligands[slot] >= 0; };
    if (m_owner->m_stereo->IsAxialCenter(m_atom)) {
        // An axis is compared end by end. An end is tied when both its slots are empty or hold
        // equal classes; a single ligand on an end is no tie. The larger class of an end is its
        // value for ordering the two ends.
        int value[2];
        for (int end = 0; end < 2; ++end) {
            const int s0 = 2 * end, s1 = 2 * end + 1;
            if (!present(s0) && !present(s1)) {
                ++m_ties;
                value[end] = 0;
            } else if (!present(s0) || !present(s1)) {
                value[end] = present(s0) ? cls(s0) : cls(s1);
            } else {
                value[end] = std::max(cls(s0), cls(s1));
                if (cls(s0) == cls(s1)) ++m_ties;
            }
        }
        // Set before the comparisons between the ends are added, so m_tied speaks of ties within
        // an end. For an axis m_ties can therefore be above 0 while m_tied is false.
        m_tied = m_ties > 0;
        // The end with the larger value comes first, then its larger ligand. Both steps are double
        // exchanges, so the order left in slots 2 and 3 carries the configuration.
        if (value[0] < value[1]) {
            Exchange(0, 2);
            Exchange(1, 3);
        }
        if ((!present(0) && present(1)) || (present(0) && present(1) && cls(0) < cls(1))) {
            Exchange(0, 1);
            Exchange(2, 3);
        }
        // Equalities across the ends count towards m_ties too. Classes 7, 3 against 7, 3 give two,
        // so the axis gets no position marks although it is not tied; 7, 3 against 7, 2 give one
        // and the marks are written.
        for (int i : {0, 1})
            for (int j : {2, 3})
                if ((!present(i) && !present(j)) || (present(i) && present(j) && cls(i) == cls(j))) ++m_ties;
        return;
    }
    if (m_ligandCount > 3) {
        // Slots 0 and 1 receive the largest classes, and the order of slots 2 and 3 is what
        // remains of the handedness. Classes 3, 5, 7, 9 end as 9, 7, 5, 3, while the mirror order
        // 5, 3, 7, 9 ends as 9, 7, 3, 5.
        for (int a = 0; a <= 1; ++a)
            for (int i = a + 1; i <= 3; ++i)
                if (cls(a) < cls(i)) {
                    Exchange(a, i);
                    Exchange(2, 3);
                    // The exchange of 2 and 3 has just put an uncompared ligand into slot 2, so
                    // that slot is compared again.
                    if (i == 2) --i;
                }
        // With equal classes the last pair can be sorted as well, since exchanging equals does not
        // show: 9, 9, 3, 5 becomes 9, 9, 5, 3. In the other case a cyclic, hence even, move turns
        // 9, 5, 3, 5 into 9, 5, 5, 3, which puts the equals side by side for the tie count below.
        if (cls(0) == cls(1) && cls(2) < cls(3)) {
            Exchange(2, 3);
            Exchange(0, 1);
        } else if (cls(1) == cls(3) && cls(2) < cls(3)) {
            const int l1 = m_ligands[1], l2 = m_ligands[2], l3 = m_ligands[3];
            m_ligands[1] = l3;
            m_ligands[2] = l1;
            m_ligands[3] = l2;
        }
    } else {
        auto rotate = [&] { // slots 0, 1, 2 take the former 1, 2, 0
            const int l0 = m_ligands[0];
            m_ligands[0] = m_ligands[1];
            m_ligands[1] = m_ligands[2];
            m_ligands[2] = l0;
        };
        auto rotateBack = [&] { // slots 0, 1, 2 take the former 2, 0, 1
            const int l2 = m_ligands[2];
            m_ligands[2] = m_ligands[1];
            m_ligands[1] = m_ligands[0];
            m_ligands[0] = l2;
        };
        // Three ligands may only be rotated, since a single exchange would invert the centre.
        // Classes 3, 5, 9 become 5, 9, 3 and then 9, 3, 5, whereas the mirror order 5, 3, 9
        // becomes 9, 5, 3. The last step turns 9, 3, 9 into 9, 9, 3, so that equals are
        // neighbours.
        for (int k = 0; k < 2; ++k)
            if (cls(0) < cls(1)) rotate();
        if (cls(0) < cls(2)) rotateBack();
        if (cls(1) < cls(2) && cls(2) == cls(0)) rotateBack();
    }
    // Equal classes are adjacent by now, so comparing neighbouring slots finds them. One equal
    // pair gives 1; three equal ligands or two equal pairs give 2.
    for (int k = 0; k <= m_ligandCount - 2 && k + 1 < 4; ++k)
        if (present(k) && present(k + 1) && cls(k) == cls(k + 1)) ++m_ties;
    m_tied = m_ties > 0;
}

// Writes the marks into the table entries that lead from the ligands back to the atom they hang
// on, so a refinement sees which position a ligand holds. With more than one tie all get the
// neutral code 5, otherwise slots 0 to 3 give codes 9 to 12. An active refiner is told of each
// ligand whose entry was written.
void mkSymmCentre::ApplyMarks() {
    mkSymm_Imp& owner = *m_owner;
    mkStereoViewCentre model;
    if (!owner.CentreModelOf(m_atom, model)) return;
    for (int slot = 0; slot < 4; ++slot) {
        const int d = m_ligands[slot];
        if (d < 0) continue;
        int c = m_atom;
        for (int k = 0; k < 4; ++k)
            if (model.ligands[k] == d && model.attach[k] >= 0) c = model.attach[k];
        const std::uint8_t code = static_cast<std::uint8_t>(m_ties > 1 ? 5 : 9 + slot);
        const int pos = owner.m_neighbors.FindNeighbor(d, c);
        if (pos < 0) continue;
        owner.m_neighbors.SetCodeAt(d, pos, code);
        if (owner.m_refiner) owner.m_refiner->NoteEntriesChanged(d);
    }
}

// Marks the centres with few enough ties and removes them from the set, so on return it holds
// those still open. A centre with four or three ligands and one equal pair is marked too, and its
// two equal ligands then get different codes. The result tells the caller whether another
// refinement is worthwhile.
bool mkSymm_Imp::ApplyResolvedCentres(mkSet& centres) {
    if (centres.IsEmpty()) return false;
    bool any = false;
    for (int a = centres.Next(-1); a >= 0; a = centres.Next(a)) {
        mkSymmCentre centre(*this, a, true);
        // An axis with two equal ligands on one end is not resolved even with that single tie: its marks
        // would tell apart ligands that nothing else tells apart (the other end of the same axis is a centre
        // too and would resolve it), and which ligand took which mark would follow the input numbering.
        if (centre.m_ties > 1 || (centre.m_tied && m_stereo->IsAxialCenter(a))) continue;
        centre.ApplyMarks();
        centres.SetMember(a, false);
        any = true;
    }
    return any;
}

void mkSymm_Imp::ClearCentreMarks(int atom) {
    // The slots need no sorting, since all entries get the same code. Setting the ties to the
    // ligand count gives code 5 provided there are at least two ligands; with fewer, ApplyMarks
    // would write position codes.
    mkSymmCentre centre(*this, atom, false);
    centre.m_ties = centre.m_ligandCount;
    centre.ApplyMarks();
}

void mkSymm_Imp::RefineWithCentres(mkSet& centres, bool keepMarks, bool roundsOnly) {
    mkSet saved;
    for (;;) {
        saved = centres;
        ApplyResolvedCentres(centres);
        // Marks and refinement feed each other: a run may split classes and so resolve further
        // centres, whose marks can split more classes in the next run. The loop ends when a run
        // reports false or no further centre is resolved.
        while (m_refiner->Run(roundsOnly) && ApplyResolvedCentres(centres)) {
        }
        // Done when there are as many classes as atoms or no group array is left to split. After a
        // split the refiner has to be told, because the classes changed without any table entry
        // changing.
        if (m_partition.ClassCount() >= m_asAtoms.Count() || !m_partition.SplitFirstGroupArray()) break;
        m_refiner->NoteAnyChange();
    }
    if (keepMarks) return;
    const mkSet resolved = saved.Difference(centres);
    for (int a = resolved.Next(-1); a >= 0; a = resolved.Next(a))
        ClearCentreMarks(a);
}

// Asks whether the ligands of a tied centre become distinct when the other pending centres are
// resolved. The centre itself is left out, otherwise its own marks could separate the ligands in
// question. False means nothing was refined and m_partition is untouched; after true the caller
// has to restore it.
bool mkSymm_Imp::TestCentre(int atom, const mkSet& pending) {
    mkSymmCentre first(*this, atom, true);
    if (!first.m_tied) return false;
    mkSet others = pending;
    others.SetMember(atom, false);
    RefineWithCentres(others, false, false);
    mkSymmCentre again(*this, atom, true);
    if (!again.m_tied) return true;
    // A spiro atom in a ring with one or two ties left, such as two pairs of equal ligands, is not
    // declared non-stereo in spite of the ties.
    if (again.m_ties <= 2 && m_rings->m_ringAtoms.IsMember(atom) && m_rings->m_spiroAtoms.IsMember(atom))
        return true;
    m_asNonStereo.SetMember(atom);
    return true;
}

// Each test refines from the saved partition with every other pending centre. A refinement never puts atoms
// of two pieces of the neighbour table (atoms joined through it) into one cell, and what it makes of a
// piece, which of its atoms stay together and which of its centres are resolved, follows from the piece
// alone: sums and comparisons read a piece's own atoms, and class numbers, which interleave the pieces,
// only order the classes. So a test refines the tested centre's piece alone. Its refinement of every other
// piece gives back code 5 to the marks of the centres it resolves there; that is done when the piece is
// next needed, by refining it alone (once for all the tests since, when that changes no code). A molecule
// of many copies of one large molecule then costs each test its own copy rather than all of them.
void mkSymm_Imp::TestCentres() {
    if (m_asCentresToTest.IsEmpty()) return;
    // The partition goes back to the saved one after the first test and after each test that refined it (a
    // centre that is not tied refines nothing): copying it after every test made many centres quadratic.
    auto wholeMolecule = [&] {
        bool atSaved = false;
        for (int a = m_asCentresToTest.Next(-1); a >= 0; a = m_asCentresToTest.Next(a)) {
            if (!TestCentre(a, m_asCentresPending) && atSaved) continue;
            m_partition = m_savedPartition;
            atSaved = true;
        }
    };
    // The pieces, through the table's entries between atoms of m_asAtoms.
    std::vector<int> pieceOf(U(m_atomCount), -1);
    std::vector<std::vector<int>> pieceAtoms;
    for (const int root : m_atomList) {
        if (pieceOf[U(root)] >= 0) continue;
        const int piece = static_cast<int>(pieceAtoms.size());
        pieceAtoms.emplace_back(1, root);
        pieceOf[U(root)] = piece;
        // The list grows while it is walked, so the size is read anew in each round and atoms are
        // reached by index, because push_back may move the storage. Following table entries rather
        // than bonds also joins atoms linked by cross connections.
        for (std::size_t k = 0; k < pieceAtoms.back().size(); ++k) {
            const int a = pieceAtoms.back()[k];
            for (int i = 0; i < m_neighbors.Count(a); ++i) {
                const int b = m_neighbors.NeighborAt(a, i);
                if (b < 0 || b >= m_atomCount || pieceOf[U(b)] >= 0 || !m_asAtoms.IsMember(b)) continue;
                pieceOf[U(b)] = piece;
                pieceAtoms.back().push_back(b);
            }
        }
    }
    const bool groups = !m_savedPartition.m_atomGroups.empty() || !m_savedPartition.m_bondGroups.empty() ||
                        !m_partition.m_atomGroups.empty() || !m_partition.m_bondGroups.empty();
    // A single piece leaves nothing to save, and with signed order or groups the tests run on the
    // whole molecule as well.
    if (pieceAtoms.size() < 2 || m_signedOrder || groups) {
        wholeMolecule();
        return;
    }
    std::vector<std::vector<int>> pieceCentres(pieceAtoms.size());
    for (int a = m_asCentresPending.Next(-1); a >= 0; a = m_asCentresPending.Next(a))
        if (pieceOf[U(a)] >= 0) pieceCentres[U(pieceOf[U(a)])].push_back(a);
    auto setOf = [&](const std::vector<int>& atoms) {
        mkSet set(m_atomCount);
        for (const int a : atoms)
            set.SetMember(a);
        return set;
    };
    // The codes a refinement can change in a piece: those of the entries from its centres' ligands to the
    // atoms they hang on, which the marks are written into.
    auto codesOf = [&](int piece) {
        std::vector<std::uint8_t> codes;
        for (const int c : pieceCentres[U(piece)]) {
            mkStereoViewCentre model;
            if (!CentreModelOf(c, model)) continue;
            for (int k = 0; k < 4; ++k) {
                const int d = model.ligands[k];
                if (d < 0) continue;
                const int pos = m_neighbors.FindNeighbor(d, model.attach[k]);
                // A missing entry is recorded as 0 rather than skipped, so two readings of a piece
                // line up position by position and can be compared directly.
                codes.push_back(pos >= 0 ? m_neighbors.CodeAt(d, pos) : 0);
            }
        }
        return codes;
    };
    // Runs `body` with the partition of one piece (from `start`) and a refiner of its atoms in place of the
    // whole molecule's; with `compare`, true when the piece's codes changed.
    std::unique_ptr<mkSymmRefiner> pieceRefiner = std::make_unique<mkSymmRefiner>(
        *m_molecule, &m_asAtoms, &m_bsBonds, m_neighbors, m_partition, m_level, m_useRingSignatures);
    // The saved partition restricted to each piece, kept once made.
    std::vector<mkSymmPartition::Restriction> savedRestriction(pieceAtoms.size());
    // The saved partition is recognised by its address, and its restriction to a piece is made
    // once and reused; any other start is restricted afresh.
    auto onPiece = [&](int piece, const mkSymmPartition& start, bool compare, auto&& body) {
        const std::vector<std::uint8_t> before = compare ? codesOf(piece) : std::vector<std::uint8_t>();
        const mkSet members = setOf(pieceAtoms[U(piece)]);
        mkSymmPartition::Restriction& kept = savedRestriction[U(piece)];
        if (&start == &m_savedPartition && !kept.order.empty()) {
            m_piecePartition.AssignRestriction(members, kept);
        } else {
            m_piecePartition.AssignRestriction(start, members, pieceAtoms[U(piece)]);
            if (&start == &m_savedPartition) m_piecePartition.KeepRestriction(kept);
        }
        // The swap is undone in the destructor, so the whole-molecule partition and refiner come
        // back however the body ends. Contents are exchanged, not the objects, so a reference to
        // m_partition keeps pointing at whichever partition is active.
        struct Swap {
            mkSymm_Imp& imp;
            std::unique_ptr<mkSymmRefiner>& refiner;
            Swap(mkSymm_Imp& i, std::unique_ptr<mkSymmRefiner>& r) : imp(i), refiner(r) { Exchange(); }
            ~Swap() { Exchange(); }
            void Exchange() {
                std::swap(imp.m_partition, imp.m_piecePartition);
                std::swap(imp.m_refiner, refiner);
            }
        } swap(*this, pieceRefiner);
        m_refiner->SetAtoms(members);
        body(setOf(pieceCentres[U(piece)]));
        return compare && codesOf(piece) != before;
    };
    // The refining tests so far: the tested centre's piece, and whether it started from the partition at
    // hand (only the first test can) rather than the saved one.
    struct Test {
        int piece;
        bool fromFirst;
    };
    std::vector<Test> tests;
    struct PieceState {
        std::size_t synced = 0; // the tests whose refinement of the piece is done
        bool settled = false;   // a refinement from the saved partition changed none of its codes since
    };
    std::vector<PieceState> state(pieceAtoms.size());
    // The first test starts from the partition at hand, not from the saved one. A copy is needed
    // because m_partition is overwritten after that test, while other pieces may still have to
    // replay it.
    const mkSymmPartition firstStart = m_partition;
    // The centres are taken by value because RefineWithCentres removes the resolved ones from its
    // set.
    auto refineAlone = [&](int piece, const mkSymmPartition& start) {
        return onPiece(piece, start, true, [&](mkSet centres) { RefineWithCentres(centres, false, false); });
    };
    // A refinement writes code 5 back into the entries of the centres it resolves and leaves the others
    // as they were: when every entry holds code 5 already, none changes anything.
    auto cleared = [&](int piece) {
        for (const int c : pieceCentres[U(piece)])
            if (mkSymmCentre(*this, c, false).m_ligandCount < 2) return false; // cleared to position codes
        for (const std::uint8_t code : codesOf(piece))
            if (code != 5) return false;
        return true;
    };
    // What the tests since the piece was last read did to it.
    auto catchUp = [&](int piece) {
        PieceState& st = state[U(piece)];
        std::size_t j = st.synced;
        st.synced = tests.size();
        if (j >= tests.size() || pieceCentres[U(piece)].empty()) return;
        if (cleared(piece)) {
            st.settled = true;
            return;
        }
        // A refinement from the first partition says nothing about one from the saved partition,
        // so it cannot settle the piece.
        if (tests[j].fromFirst) {
            refineAlone(piece, firstStart);
            st.settled = false;
            ++j;
        }
        for (; j < tests.size() && !st.settled; ++j)
            st.settled = !refineAlone(piece, m_savedPartition);
    };
    bool fromFirst = true;
    for (int a = m_asCentresToTest.Next(-1); a >= 0; a = m_asCentresToTest.Next(a)) {
        const mkSymmCentre centre(*this, a, true);
        if (centre.m_tied) {
            const int piece = pieceOf[U(a)];
            // Must come before the test, which reads the codes that earlier tests would have left
            // in this piece.
            catchUp(piece);
            onPiece(piece, fromFirst ? firstStart : m_savedPartition, false,
                    [&](const mkSet& centres) { TestCentre(a, centres); });
            // The test refined without its own centre and may have left other codes than a full
            // refinement would, so the piece counts as unsettled. Its synced count is taken after
            // the push, so that it does not replay its own test.
            state[U(piece)].settled = false;
            tests.push_back({piece, fromFirst});
            state[U(piece)].synced = tests.size();
        }
        if (fromFirst) {
            fromFirst = false;
            m_partition = m_savedPartition;
        }
    }
    // Brings the pieces up to date at the end, so the table holds what tests on the whole molecule
    // would have left there.
    for (std::size_t piece = 0; piece < pieceAtoms.size(); ++piece)
        catchUp(static_cast<int>(piece));
    m_piecePartition = mkSymmPartition();
}

// ---------------------------------------------------------------------------------------------------------
// Double bonds

mkSet mkSymm_Imp::GetTautomericBondsForLevel() {
    // The set stays empty below level 14, without the tautomeric mode, or when the molecule has no
    // analysis to offer.
    mkSet out(m_bondCount);
    if (m_level >= 14 && (m_modes & kmkEquivTautomeric))
        if (mkTautomerAnalysis* analysis = m_molecule->GetTautomerAnalysis(false))
            analysis->GetTautomericBonds(out);
    return out;
}

// Model slots 0 and 1 give the ligands of the first end, 2 and 3 those of the second. An atom
// bound to both ends, as in a three-membered ring, cannot tell the sides apart and is dropped from
// both. Without a model both sets are empty.
void mkSymm_Imp::DoubleBondLigandSets(int bond, mkSet& e1, mkSet& e2) {
    e1.ResetSize(m_atomCount);
    e2.ResetSize(m_atomCount);
    mkStereoViewBond model;
    if (!m_stereo->BondModel(bond, m_stereo->GetBondKind(bond), model)) return;
    for (int k = 0; k < 4; ++k)
        if (model.ligands[k] >= 0 && m_asAtoms.IsMember(model.ligands[k]))
            (k < 2 ? e1 : e2).SetMember(model.ligands[k]);
    const mkSet both = e1.Intersection(e2);
    e1.RemoveAll(both);
    e2.RemoveAll(both);
}

void mkSymm_Imp::MarkDoubleBondStereo() {
    if (m_modes & (kmkEquivBondType | kmkEquivBondStereo)) return;
    mkSet B = m_stereo->GetDrawnStereoDoubleBonds().IntersectWith(m_bsBonds);
    B.RemoveAll(m_bsAromaticForLevel).RemoveAll(GetTautomericBondsForLevel());
    for (int q = B.Next(-1); q >= 0; q = B.Next(q)) {
        const int kind = m_stereo->GetBondKind(q);
        if (kind == 0 || (kind == 3 && (m_modes & kmkEquivUnspecifiedDbd))) continue;
        mkSet E1, E2;
        DoubleBondLigandSets(q, E1, E2);
        const int c = E1.Count(), d = E2.Count();
        // With one ligand at each end there are no two ligands on an end that could be equal, so
        // no test is needed. With none at either end there is nothing to connect either.
        if (c == 1 && d == 1) m_bsDbPending.SetMember(q, false);
        if (c == 0 && d == 0) {
            m_bsDbPending.SetMember(q, false);
            m_bsDbUnspecified.SetMember(q, false);
            continue;
        }
        // Turns the relation of the lowest-numbered ligands of the two ends into r: 0 stays 0, 14
        // gives 2, and 13 or another value gives 1. If one end has no ligands, r is not used, as
        // the inner loop finds no pair.
        int r = 1;
        if (c > 0 && d > 0) {
            const int e = m_stereo->GetDoubleBondRelation(q, E1.Next(-1), E2.Next(-1));
            r = e == 0 ? 0 : e == 13 ? 1 : e == 14 ? 2 : 1;
        }
        for (int side = 0; side < 2; ++side) {
            const mkSet& mine = side == 0 ? E1 : E2;
            const mkSet& other = side == 0 ? E2 : E1;
            int i = 0;
            for (int f = mine.Next(-1); f >= 0; f = mine.Next(f)) {
                ++i;
                m_neighbors.MoveToEnd(f);
                int j = 0;
                for (int g = other.Next(-1); g >= 0; g = other.Next(g)) {
                    ++j;
                    // Position i on one end and j on the other share the code of the reference
                    // pair when i equals j and take the opposite one otherwise. With ends {4, 7}
                    // and {9, 12} and r = 1, 4-9 and 7-12 get 0 while 4-12 and 7-9 get 1; r = 2
                    // swaps the two values, and r = 0 gives 2 throughout. The outer loop over the
                    // sides writes both directions.
                    const int code = r == 0 ? 2 : i == j ? r - 1 : 2 - r;
                    m_neighbors.InsertEntry(f, g, static_cast<std::uint8_t>(code), -1);
                }
            }
        }
    }
}

// Takes out the entries between the ligands of the two ends in both directions, so that the
// configuration of q itself no longer affects a refinement.
void mkSymm_Imp::RemoveCrossEdges(int q) {
    mkSet E1, E2;
    DoubleBondLigandSets(q, E1, E2);
    for (int side = 0; side < 2; ++side) {
        const mkSet& mine = side == 0 ? E1 : E2;
        const mkSet& other = side == 0 ? E2 : E1;
        for (int c = mine.Next(-1); c >= 0; c = mine.Next(c))
            for (int d = other.Next(-1); d >= 0; d = other.Next(d)) {
                const int pos = m_neighbors.FindNeighbor(c, d);
                if (pos >= 0) m_neighbors.RemoveEntry(c, pos);
            }
    }
}

// Compares the ligands of a double bond by the given classes, so callers can ask about the saved
// partition or the current one. An end is equivalent when its two ligands share a class, or when
// it has none in the atom set and its atom is in neither the singlet nor the negative set. An end
// with one ligand is not equivalent.
void mkSymm_Imp::DoubleBondEnds(int q, const std::vector<std::int32_t>& classes, bool wantSymmetry,
                                bool equivalent[2], bool& symmetric, int first[2], int second[2]) {
    first[0] = first[1] = second[0] = second[1] = -1;
    equivalent[0] = equivalent[1] = false;
    symmetric = false;
    mkStereoViewBond model;
    const bool made = m_stereo->BondModel(q, m_stereo->GetBondKind(q), model);
    auto cls = [&](int atom) { return atom >= 0 && U(atom) < classes.size() ? classes[U(atom)] : 0; };
    for (int k = 0; k < 2; ++k) {
        if (made) {
            if (model.ligands[2 * k] >= 0 && m_asAtoms.IsMember(model.ligands[2 * k]))
                first[k] = model.ligands[2 * k];
            if (model.ligands[2 * k + 1] >= 0 && m_asAtoms.IsMember(model.ligands[2 * k + 1]))
                second[k] = model.ligands[2 * k + 1];
        }
        const int endAtom = made ? model.ends[k] : -1;
        if (first[k] >= 0 && second[k] >= 0)
            equivalent[k] = cls(first[k]) == cls(second[k]);
        else if (first[k] < 0 && second[k] < 0)
            equivalent[k] = endAtom >= 0 && !m_percep->m_asSinglet.IsMember(endAtom) &&
                            !m_percep->m_asNegative.IsMember(endAtom);
    }
    if (!wantSymmetry) return;
    // Symmetric means that both ends carry the same classes in whatever order: 8, 3 and 3, 8 are
    // both sorted to 3, 8 and match. Ends whose occupied slots differ are not compared.
    const bool firstsAlike = (first[0] >= 0) == (first[1] >= 0);
    const bool secondsAlike = (second[0] >= 0) == (second[1] >= 0);
    if (!firstsAlike || !secondsAlike) return;
    std::vector<int> end0, end1;
    for (int a : {first[0], second[0]})
        if (a >= 0) end0.push_back(cls(a));
    for (int a : {first[1], second[1]})
        if (a >= 0) end1.push_back(cls(a));
    std::sort(end0.begin(), end0.end());
    std::sort(end1.begin(), end1.end());
    symmetric = end0 == end1;
}

// Gives the cross connections definite codes, replacing the 2 of an undefined relation. Pairs in
// like slots get s and mixed pairs 1 - s, so relation 14 yields 1 for first-first and
// second-second and 0 for the others. It returns false without a first ligand on both ends, when
// the table is left alone.
bool mkSymm_Imp::SetCrossEdgeCodes(int q, const int first[2], const int second[2]) {
    if (first[0] < 0 || first[1] < 0) return false;
    const int e = m_stereo->GetDoubleBondRelation(q, first[0], first[1]);
    const std::uint8_t s = e == 14 ? 1 : 0;
    m_neighbors.SetEdgeCode(first[0], first[1], s);
    if (second[1] >= 0) m_neighbors.SetEdgeCode(first[0], second[1], static_cast<std::uint8_t>(1 - s));
    if (second[0] >= 0) {
        m_neighbors.SetEdgeCode(second[0], first[1], static_cast<std::uint8_t>(1 - s));
        if (second[1] >= 0) m_neighbors.SetEdgeCode(second[0], second[1], s);
    }
    return true;
}

// Gives atoms a value that describes the listed bonds apart from the excluded one. Ends of a
// paired bond hold each other's index: for a bond between atoms 5 and 6, values[5] is 6 and
// values[6] is 5. For other bonds the neighbours around the two ends get -2, and untouched atoms
// keep -1. Where bonds overlap, the later one overwrites. An empty bond set leaves an empty
// vector.
void mkSymm_Imp::BuildPartnerValues(const mkSet& bonds, int excluded, const mkSet& paired,
                                    std::vector<std::int32_t>& values) {
    if (bonds.IsEmpty()) {
        values.clear();
        return;
    }
    std::fill(values.begin(), values.end(), -1);
    for (int a = bonds.Next(-1); a >= 0; a = bonds.Next(a)) {
        if (a == excluded) continue;
        const mkBond& bond = *m_molecule->GetBond(a);
        const int i = bond.m_iatm1, j = bond.m_iatm2;
        if (paired.IsMember(a)) {
            if (U(i) < values.size()) values[U(i)] = j;
            if (U(j) < values.size()) values[U(j)] = i;
            continue;
        }
        mkSet around = m_alf->GetNeighborAtomSet(i).Union(m_alf->GetNeighborAtomSet(j));
        around.SetMember(i, false);
        around.SetMember(j, false);
        for (int n = around.Next(-1); n >= 0; n = around.Next(n))
            if (U(n) < values.size()) values[U(n)] = -2;
    }
}

void mkSymm_Imp::SplitByPartners(const std::vector<std::int32_t>& values) {
    m_partition.SplitByPartners(values);
}

// Repeats the test over the open bonds until nothing changes, since one decision can alter the
// outcome for others. D collects the bonds whose two ends look alike and is handed to the caller.
// The result tells whether new non-stereo bonds were found.
bool mkSymm_Imp::TestUnspecifiedDoubleBonds(mkSet& D) {
    if (m_bsDbUnspecified.IsEmpty()) return false;
    const int before = m_bsNonStereo.Count();
    mkSet W = m_bsDbUnspecified;
    bool equivalent[2], symmetric;
    int first[2], second[2];
    // A bond whose ends are already distinct in the saved partition needs no refinement: refining
    // splits classes and does not merge them, so the ends stay distinct.
    for (int f = m_bsDbUnspecified.Next(-1); f >= 0; f = m_bsDbUnspecified.Next(f)) {
        DoubleBondEnds(f, m_savedPartition.m_classOf, true, equivalent, symmetric, first, second);
        if (!equivalent[0] && !equivalent[1] && !symmetric) {
            m_bsDbPending.SetMember(f, false);
            W.SetMember(f, false);
        }
    }
    std::vector<std::int32_t> V(U(m_atomCount), -1);
    int limit = m_bsBonds.Last() + 1;
    for (;;) {
        if (W.IsEmpty()) break;
        bool changed = false;
        bool stop = false;
        for (int h = W.Next(-1); h >= 0; h = W.Next(h)) {
            // Limit is the bond of the latest change. If the last change came at bond 12, the next
            // pass retests the bonds below 12 and stops there, because those from 12 on were
            // already tested in the present state. Each change removes a bond from W or adds one
            // to D, so the passes come to an end.
            if (!changed && h >= limit) {
                stop = true;
                break;
            }
            // Each test starts from the saved partition, and h is excluded from the partner values
            // so that it cannot split its own ligands.
            m_partition = m_savedPartition;
            V.assign(U(m_atomCount), -1);
            BuildPartnerValues(m_bsDbUnspecified, h, D, V);
            SplitByPartners(V);
            mkSet pending = m_asCentresPending;
            RefineWithCentres(pending, false, false);
            DoubleBondEnds(h, m_partition.m_classOf, true, equivalent, symmetric, first, second);
            if (equivalent[0] || equivalent[1]) {
                const bool t = SetCrossEdgeCodes(h, first, second);
                m_bsNonStereo.SetMember(h);
                m_bsDbPending.SetMember(h, false);
                m_bsDbUnspecified.SetMember(h, false);
                W.SetMember(h, false);
                if (t) {
                    changed = true;
                    limit = h;
                }
            } else if (symmetric && !D.IsMember(h)) {
                // The bond stays in W, as later decisions may still make one of its ends
                // equivalent. Testing for membership in D keeps it from being counted as a change
                // twice.
                D.SetMember(h);
                changed = true;
                limit = h;
            }
        }
        if (stop || !changed) break;
    }
    return m_bsNonStereo.Count() > before;
}

// Tests the pending bonds that are not unspecified: with the bond's own configuration removed, do
// the ligands of an end still share a class? The partner values are those built by the caller and
// are applied to each fresh copy of the saved partition.
void mkSymm_Imp::TestPendingDoubleBonds(const std::vector<std::int32_t>& values) {
    const mkSet P = m_bsDbPending.Difference(m_bsDbUnspecified);
    if (P.IsEmpty()) return;
    const mkSymmNeighborTable T = m_neighbors;
    bool equivalent[2], symmetric;
    int first[2], second[2];
    for (int q = P.Next(-1); q >= 0; q = P.Next(q)) {
        DoubleBondEnds(q, m_savedPartition.m_classOf, false, equivalent, symmetric, first, second);
        // Ligands that differ in the saved partition cannot become equal by refining it, so the
        // costly test is skipped and the bond stays pending.
        if (!equivalent[0] && !equivalent[1]) continue;
        RemoveCrossEdges(q);
        m_partition = m_savedPartition;
        SplitByPartners(values);
        mkSet pending = m_asCentresPending;
        RefineWithCentres(pending, false, false);
        // Restores the removed cross connections and undoes the marks that the refinement wrote,
        // so the next bond starts from the same table.
        m_neighbors = T;
        DoubleBondEnds(q, m_partition.m_classOf, false, equivalent, symmetric, first, second);
        if (equivalent[0] || equivalent[1]) {
            m_bsDbPending.SetMember(q, false);
            m_bsNonStereo.SetMember(q, true);
        }
    }
}
