// The body of the canonical code: the pieces of every fragment, the traversal of a piece in canonical order
// with its tree and ring closures, the piece record and its stereo sections, the order of the records and
// the component bits of a reaction.
#include <algorithm>
#include <utility>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkStereoView.h"
#include "chemcore/perception/mkSymmetry.h"
#include "chemcore/perception/mkTautomer.h"

namespace {

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// The 16-bit count field: below 128 in 8 bits, else a 1 bit and 15 bits.
void WriteCount(mkStreamPacker& p, int value) {
    if (value < 128) {
        p.WriteBits(8, static_cast<std::uint8_t>(value));
    } else {
        p.WriteBit(true);
        p.WriteBits16(15, static_cast<std::uint16_t>(value & 0x7FFF));
    }
}

// Length decides before content: a record of 3 bytes precedes one of 4 whatever they hold. The
// tail counts only between records whose bytes are equal.
bool RecordLess(const mkBitString& a, const mkBitString& b) {
    if (a.bytes.size() != b.bytes.size()) return a.bytes.size() < b.bytes.size();
    if (a.bytes != b.bytes) return a.bytes < b.bytes;
    return a.tail < b.tail;
}

} // namespace

// Atoms without a position are passed over; if none has one, the lowest-numbered member is taken,
// so a set that is not empty still yields a start atom.
int mkEncodeParams::FirstInOrder(const mkSet& atoms) const {
    int best = -1, bestPosition = -1;
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a)) {
        const int pos = U(a) < m_positionInOrder.size() ? m_positionInOrder[U(a)] : -1;
        if (pos < 0) continue;
        if (best < 0 || pos < bestPosition) {
            best = a;
            bestPosition = pos;
        }
    }
    return best >= 0 ? best : atoms.Next(-1);
}

std::vector<int> mkEncodeParams::SortByOrder(const mkSet& atoms) const {
    std::vector<int> out;
    for (int a = atoms.Next(-1); a >= 0; a = atoms.Next(a))
        out.push_back(a);
    SortInOrder(out);
    return out;
}

void mkEncodeParams::SortInOrder(std::vector<int>& atoms) const {
    // Atoms outside the order get -1 and therefore sort ahead of the placed ones, keeping their
    // order among themselves.
    auto place = [&](int a) { return U(a) < m_positionInOrder.size() ? m_positionInOrder[U(a)] : -1; };
    if (atoms.size() > 16) {
        std::stable_sort(atoms.begin(), atoms.end(), [&](int x, int y) { return place(x) < place(y); });
        return;
    }
    // By insertion: the usual list is an atom's few neighbours, and the stable sort would allocate.
    for (std::size_t i = 1; i < atoms.size(); ++i) {
        const int v = atoms[i];
        const int pv = place(v);
        std::size_t j = i;
        // The strict comparison stops at an equal place, which keeps this path as stable as the
        // one for long lists.
        for (; j > 0 && place(atoms[j - 1]) > pv; --j)
            atoms[j] = atoms[j - 1];
        atoms[j] = v;
    }
}

// A plain molecule hands over its fragments in one call, so its records are sorted together. A
// reaction goes range by range, so records are sorted within a range and the ranges keep their
// sequence. The numbers left in m_newAtom cover all pieces and are what WriteConstraint reads
// later, so this has to run before EncodeConstraints.
void mkSerCt::EncodeBody() {
    mkMolecule& mol = *m_params.m_molecule;
    m_newAtom.assign(U(mol.GetNA()), -1);
    m_newBond.assign(U(mol.GetNB()), -1);
    m_atomsDone = m_bondsDone = 0;
    m_pieceCount = 0;
    mkAlf& alf = *mol.GetAlf();
    const int fragments = alf.GetNumFragments();
    if (!mol.IsReaction()) {
        mkSet all(fragments);
        all.Fill(fragments);
        EncodeFragments(all);
        return;
    }
    mkReaction& reaction = static_cast<mkReaction&>(mol);
    reaction.BuildComponentRanges();
    m_componentBits.clear();
    const int ranges = reaction.NumRanges();
    for (int i = 0; i < ranges; ++i) {
        const mkSet atoms = reaction.GetRangeAtoms(i);
        mkSet chosen(fragments);
        // One shared atom is enough for a fragment to belong to the range.
        for (int f = 0; f < fragments; ++f)
            if (alf.GetFragmentAtoms(f).Intersects(atoms)) chosen.SetMember(f);
        EncodeFragments(chosen);
        bool firstOfRange = true;
        for (int f = chosen.Next(-1); f >= 0; f = chosen.Next(f)) {
            // There is one bit per chosen fragment, set where a range after the first begins.
            // Ranges of 2, 1 and 1 fragments give 0, 0, 1, 1, before the closing bit.
            m_componentBits.push_back(firstOfRange && i > 0);
            firstOfRange = false;
        }
    }
    bool lastEmpty = false;
    if (ranges > 0) {
        const auto range = reaction.GetRange(ranges - 1);
        // A range is empty when its end lies one below its start. An empty range adds no fragment
        // and so no bit above, which is why an empty last range needs a bit of its own.
        lastEmpty = range.second == range.first - 1;
    }
    m_componentBits.push_back(lastEmpty);
}

// A subset of bonds can break a fragment apart, so each connected group of chosen bonds becomes
// its own piece. Chosen atoms that touch no chosen bond follow as pieces of one atom with an empty
// bond set.
void mkSerCt::EncodeFragments(const mkSet& fragments) {
    mkMolecule& mol = *m_params.m_molecule;
    mkAlf& alf = *mol.GetAlf();
    const std::size_t first = m_pieces.size();
    for (int f = fragments.Next(-1); f >= 0; f = fragments.Next(f)) {
        mkSet left = m_params.m_bonds.Intersection(alf.GetFragmentBonds(f));
        left.Resize(mol.GetNB());
        while (!left.IsEmpty()) {
            // Bonds already encoded or not chosen form the barrier for the growth, so the
            // component holds just the bonds of `left` connected to its first one.
            const mkSet outside = left.Complement();
            const mkSet component = alf.GrowBondSphere(left.Next(-1), outside, kmkGrowWhole);
            EncodePiece(alf.GetBondAtoms(component), component);
            left.RemoveAll(component);
        }
        mkSet isolated = m_params.m_atoms.Intersection(alf.GetFragmentAtoms(f));
        // Atoms at the end of a chosen bond are already part of a piece; without this removal they
        // would be written twice.
        isolated.RemoveAll(alf.GetBondAtoms(m_params.m_bonds));
        for (int a = isolated.Next(-1); a >= 0; a = isolated.Next(a)) {
            mkSet one(mol.GetNA());
            one.SetMember(a);
            EncodePiece(one, mkSet(mol.GetNB()));
        }
    }
    // Sorting starts at the first record added by this call, so the pieces of earlier reaction
    // ranges stay in front.
    std::stable_sort(m_pieces.begin() + static_cast<std::ptrdiff_t>(first), m_pieces.end(), RecordLess);
}

void mkSerCt::EncodePiece(const mkSet& atoms, const mkSet& bonds) {
    // A fresh packer starts each record at a bit boundary of its own, which lets RecordLess
    // compare records byte by byte.
    mkStreamPacker packer;
    WritePiece(atoms, bonds, packer);
    m_pieces.push_back(packer.TakeBitString());
    ++m_pieceCount;
}

// Walks the piece with an explicit stack, taking neighbours in canonical order. m_pieceAtoms lists
// the atoms as visited, m_tree says how each is attached, and m_pieceBonds holds the tree bonds
// followed by the ring closures. Piece-local numbers are places in these lists; m_newAtom and
// m_newBond run on across pieces.
void mkSerCt::OrderPiece(mkMolecule& molecule, const mkSet& atoms, const mkSet& bonds) {
    m_tree.clear();
    m_closures.clear();
    m_pieceAtoms.clear();
    m_pieceBonds.clear();
    mkAdj& adj = *molecule.GetAdj();
    mkAlf& alf = *molecule.GetAlf();
    const int start = m_params.FirstInOrder(atoms);
    // True when no neighbouring bond lies outside the piece, so the molecule's own neighbour lists
    // can be used unfiltered. A piece without bonds qualifies only if its atom has no neighbours
    // at all.
    const bool whole =
        bonds.IsEmpty() ? adj.GetNumNeighbors(start) == 0 : bonds.IsSupersetOf(alf.GetNeighborBonds(bonds));
    // Ascending, each once: as lists, what a step costs follows the atom's neighbours, not how far apart
    // their numbers lie. The lists are filled anew for every atom but kept across atoms, so that a step
    // allocates nothing once they have grown to the largest degree.
    auto neighbours = [&](int x, std::vector<int>& out) {
        out.clear();
        if (whole) {
            const mkMemberList all = alf.GetNeighborAtomSet(x);
            out.assign(all.begin(), all.end());
            return;
        }
        for (const int b : alf.GetAtomBondSet(x))
            if (m_params.m_bonds.IsMember(b)) out.push_back(molecule.GetBond(b)->OtherAtom(x));
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    };
    std::vector<int> N, L, unvisited;
    // Maps a molecule's atom to its place in this piece; it is read only for visited atoms, whose
    // place is already set.
    std::vector<int> local(U(molecule.GetNA()), -1);
    std::vector<int> stack{start};
    // A flag per atom: the stack's set empties and fills again at every step, and a set's removal of its
    // last member scans down for the next highest word, which along a chain costs the molecule's width.
    std::vector<char> onStack(U(molecule.GetNA()), 0);
    if (start >= 0) onStack[U(start)] = 1;
    mkSet visited(molecule.GetNA());
    std::vector<std::pair<int, int>> pending;
    // The atom visited just before this one; -1 marks the start atom, which has no bond back.
    int prev = -1;
    while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        onStack[U(x)] = 0;
        visited.SetMember(x);
        m_newAtom[U(x)] = m_atomsDone++;
        local[U(x)] = static_cast<int>(m_pieceAtoms.size());
        m_pieceAtoms.push_back(x);
        TreeEntry entry;
        entry.atom = x;
        neighbours(x, N);
        if (prev != -1) {
            L.clear();
            // The neighbours already numbered: one of them becomes the tree attachment, the others
            // are ring closures.
            for (const int n : N)
                if (visited.IsMember(n) && n != x) L.push_back(local[U(n)]);
            std::sort(L.begin(), L.end());
            int e = adj.FindBond(x, prev);
            if (e >= 0 && !whole && !bonds.IsMember(e)) e = -1;
            // A bond to the previous atom needs no link. After a jump back along the stack the
            // lowest-numbered visited neighbour is named instead. For a centre with two end atoms
            // the places are 0, 1, 2: atom 1 follows its predecessor, atom 2 has no bond to atom 1
            // and gets link 0.
            if (e >= 0) {
                entry.link = -1;
                L.erase(std::remove(L.begin(), L.end(), local[U(prev)]), L.end());
            } else if (!L.empty()) {
                entry.link = L.front();
                e = adj.FindBond(x, m_pieceAtoms[U(L.front())]);
                L.erase(L.begin());
            }
            entry.bond = e;
            if (e >= 0) {
                m_newBond[U(e)] = m_bondsDone++;
                m_pieceBonds.push_back(e);
            }
            // What remains in L closes rings. In a triangle the third atom is attached to atom 1,
            // and its bond to atom 0 waits here as the pair (0, 2).
            for (int q : L)
                pending.emplace_back(q, local[U(x)]);
        }
        m_tree.push_back(entry);
        unvisited.clear();
        for (const int n : N)
            if (!visited.IsMember(n)) unvisited.push_back(n);
        if (unvisited.size() == 1) {
            const int u = unvisited.front();
            // An atom already waiting keeps its older place on the stack, so no atom is visited
            // twice. In a triangle the third atom is pushed by the first and not again by the
            // second.
            if (!onStack[U(u)]) {
                stack.push_back(u);
                onStack[U(u)] = 1;
            }
        } else if (!unvisited.empty()) {
            m_params.SortInOrder(unvisited);
            // Pushed last to first, so that the neighbour earliest in canonical order lies on top
            // and is visited next.
            for (auto it = unvisited.rbegin(); it != unvisited.rend(); ++it) {
                if (onStack[U(*it)]) continue;
                stack.push_back(*it);
                onStack[U(*it)] = 1;
            }
        }
        prev = x;
    }
    // Closure bonds are numbered after the tree bonds, from the last one found back to the first.
    // WritePiece writes them in this same order, so the bond numbers match the order of the bond
    // records.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        const int e = adj.FindBond(m_pieceAtoms[U(it->first)], m_pieceAtoms[U(it->second)]);
        if (e < 0) continue;
        m_newBond[U(e)] = m_bondsDone++;
        m_pieceBonds.push_back(e);
        m_closures.push_back({e, it->first, it->second});
    }
}

namespace {

// The first place of `object` in the list indexed by `index` (pairs of object and place, sorted); -1 when
// it is not there.
int PiecePlaceOf(const std::vector<std::pair<int, int>>& index, int object) {
    // Places start at 0, so a pair with -1 sorts before every entry of the object and the search
    // lands on its first one.
    const auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(object, -1));
    return it != index.end() && it->first == object ? it->second : -1;
}

} // namespace

// Valid only once WritePiece has filled the index for the current piece, which it does just for
// pieces with stereo members; before that the index still describes an earlier piece.
int mkSerCt::PieceAtomNumber(int atom) const {
    return PiecePlaceOf(m_pieceAtomIndex, atom);
}

int mkSerCt::PieceBondNumber(int bond) const {
    return PiecePlaceOf(m_pieceBondIndex, bond);
}

// Scans the tree rather than the sorted index, because WriteAtom calls this before the index of
// the piece is built. Members outside the piece drop out.
mkSet mkSerCt::PieceAtomSet(const mkSet& set) const {
    mkSet out;
    for (std::size_t i = 0; i < m_tree.size(); ++i)
        if (set.IsMember(m_tree[i].atom)) out.SetMember(static_cast<int>(i));
    return out;
}

mkSet mkSerCt::PieceBondSet(const mkSet& set) const {
    mkSet out;
    for (std::size_t i = 0; i < m_pieceBonds.size(); ++i)
        if (set.IsMember(m_pieceBonds[i])) out.SetMember(static_cast<int>(i));
    return out;
}

// Writes the counts, then each atom with its attachment, the ring closures and the two stereo
// sections. OrderPiece has to come first: the counts, the field bounds and the local numbers are
// all read from its lists.
void mkSerCt::WritePiece(const mkSet& atoms, const mkSet& bonds, mkStreamPacker& p) {
    mkMolecule& mol = *m_params.m_molecule;
    OrderPiece(mol, atoms, bonds);
    const int nA = static_cast<int>(m_pieceAtoms.size());
    const int nB = static_cast<int>(m_pieceBonds.size());
    // For a piece without bonds maxB wraps to the largest unsigned value. It is used only when T
    // has members, and T is limited to the bonds of the piece.
    const auto maxA = static_cast<std::uint32_t>(nA - 1), maxB = static_cast<std::uint32_t>(nB - 1);
    WriteCount(p, nA);
    WriteCount(p, nB);
    for (std::size_t i = 0; i < m_tree.size(); ++i) {
        const TreeEntry& entry = m_tree[i];
        WriteAtom(p, entry.atom);
        // The first atom has nothing to be attached to, so its record has neither link bit nor
        // bond.
        if (i == 0) continue;
        // A 0 bit means attached to the atom just before; a 1 bit is followed by the number of the
        // atom it is attached to.
        p.WriteBit(entry.link != -1);
        if (entry.link != -1) p.WriteBounded(static_cast<std::uint32_t>(entry.link), maxA);
        WriteBond(p, entry.bond);
    }
    for (const Closure& c : m_closures) {
        p.WriteBounded(static_cast<std::uint32_t>(c.a), maxA);
        p.WriteBounded(static_cast<std::uint32_t>(c.b), maxA);
        WriteBond(p, c.bond);
    }

    // Stereo sections: a presence bit, the count less one, then per member in piece-local order its number
    // and whether its descriptor, with the ligands numbered within the piece, is other than 1.
    mkStereoView& stereo = *Stereo();
    auto section = [&](const mkSet& objects, std::uint32_t max, auto number, auto descriptor) {
        p.WriteBit(!objects.IsEmpty());
        if (objects.IsEmpty()) return;
        std::vector<std::pair<int, int>> members;
        for (int x = objects.Next(-1); x >= 0; x = objects.Next(x))
            members.emplace_back(number(x), x);
        // Sorting by piece number removes the molecule's own numbering from the sequence of
        // members.
        std::sort(members.begin(), members.end());
        p.WriteBounded(static_cast<std::uint32_t>(members.size() - 1), max);
        for (auto [local, x] : members) {
            p.WriteBounded(static_cast<std::uint32_t>(local), max);
            p.WriteBit(descriptor(x) != 1);
        }
    };
    auto pieceLigands = [&](const int(&ligands)[4], int(&out)[4]) {
        // An absent ligand stays -1, and one outside the piece also becomes -1.
        for (int k = 0; k < 4; ++k)
            out[k] = ligands[k] >= 0 ? PieceAtomNumber(ligands[k]) : -1;
    };
    mkSet S(mol.GetNA());
    // When the criteria treat stereo isomers as equal, the set stays empty and the section shrinks
    // to a single 0 bit.
    if (!(m_params.m_criteria & kmkEquivAtomStereo)) S = stereo.GetStereoAtoms().IntersectWith(atoms);
    mkSet T(mol.GetNB());
    if (!(m_params.m_criteria & kmkEquivBondStereo)) {
        T = stereo.GetStereoBonds().IntersectWith(bonds);
        // With tautomers treated as equal, the analysis's end point bonds are left out of the bond
        // stereo, which would otherwise tell such forms apart.
        if (m_params.m_criteria & kmkEquivTautomeric)
            if (mkTautomerAnalysis* analysis = mol.GetTautomerAnalysis(false)) {
                mkSet ends;
                T.RemoveAll(analysis->GetEndPointBonds(ends));
            }
    }
    // The piece numbers by atom and by bond, for the sections' look-ups: only a piece with stereo needs them.
    auto index = [](const std::vector<std::int32_t>& list, std::vector<std::pair<int, int>>& out) {
        out.clear();
        for (std::size_t i = 0; i < list.size(); ++i)
            out.emplace_back(list[i], static_cast<int>(i));
        std::sort(out.begin(), out.end());
    };
    if (!S.IsEmpty() || !T.IsEmpty()) {
        index(m_pieceAtoms, m_pieceAtomIndex);
        index(m_pieceBonds, m_pieceBondIndex);
    }
    section(
        S, maxA, [&](int a) { return PieceAtomNumber(a); },
        [&](int atom) {
            const int kind = stereo.GetAtomDescriptor(atom);
            mkStereoViewCentre model;
            // Without a model there are no ligands to renumber, so the stored descriptor is used
            // as it is.
            if (!stereo.CentreModel(atom, kind, model)) return kind;
            int ligands[4];
            pieceLigands(model.ligands, ligands);
            // The descriptor is restated for the ligands' piece numbers, so that it depends on the
            // canonical walk and not on how the molecule numbers its atoms.
            return stereo.NormalizedCentreDescriptor(atom, kind, ligands);
        });
    section(
        T, maxB, [&](int b) { return PieceBondNumber(b); },
        [&](int bond) {
            const int kind = stereo.GetBondDescriptor(bond);
            mkStereoViewBond model;
            if (!stereo.BondModel(bond, kind, model)) return kind;
            int ligands[4];
            pieceLigands(model.ligands, ligands);
            return stereo.NormalizedBondDescriptor(bond, kind, ligands);
        });
}
