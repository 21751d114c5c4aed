/*
 * Holds the neighbourhoods of atoms and bonds as flat tables and answers set questions on them:
 * spheres, components, connectivity and shortest paths. The constructor counts and fills the
 * tables from the molecule's bonds, then, if asked, links atoms across dummy atoms, and last
 * splits the result into fragments; that order matters, as the fragments follow the final
 * neighbour table. Bond neighbours and fragment flags are computed on first need and kept. In a
 * table, entry k is the stretch of members from start[k] up to start[k + 1], ascending and without
 * repeats.
 */
#include "chemcore/objects/mkAlf.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkMolecule.h"

namespace {

using Lists = std::vector<std::vector<std::int32_t>>;

// The union of the entries of `members`, as a windowed set of `size`.
mkSet UnionOver(const mkAlf::Table& table, const mkSet& members, int size) {
    mkSet out = mkSet::Windowed(size);
    // A table has one start more than it has entries. For a table not yet filled this gives -1, so
    // the loop does not run; members beyond the last entry end it.
    const int count = static_cast<int>(table.start.size()) - 1;
    for (int m = members.Next(-1); m >= 0 && m < count; m = members.Next(m))
        for (const std::int32_t x : table.Entry(m, size))
            out.SetMember(x);
    return out;
}

// Brings a set kept by an atom to the size of this table. Callers use its members as indices into
// the lists, so the size has to match what is indexed.
mkSet Sized(const mkSet& set, int size) {
    mkSet copy = mkSet::Windowed(size);
    copy.Copy(set);
    copy.Resize(size);
    return copy;
}

// The members come out ascending, as Unite requires of both its lists.
std::vector<std::int32_t> MembersOf(const mkSet& set) {
    std::vector<std::int32_t> out;
    for (int m = set.Next(-1); m >= 0; m = set.Next(m))
        out.push_back(m);
    return out;
}

// Adds the members of an ascending list to a list kept ascending and without repeats.
void Unite(std::vector<std::int32_t>& list, const std::vector<std::int32_t>& add) {
    // Merging into a new vector leaves both inputs intact while they are read: {1,4} and {2,4}
    // give {1,2,4}. The swap then replaces the list's storage, so iterators into it do not survive
    // the call.
    std::vector<std::int32_t> merged;
    merged.reserve(list.size() + add.size());
    std::set_union(list.begin(), list.end(), add.begin(), add.end(), std::back_inserter(merged));
    list.swap(merged);
}

void SortUnique(std::vector<std::int32_t>& list) {
    // unique removes only equal neighbours, so the sort has to come first.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

// Tests the list's own members against the set, so the work depends on the length of the list.
int mkMemberList::CountCommon(const mkSet& other) const {
    int count = 0;
    for (const std::int32_t m : *this)
        count += other.IsMember(m) ? 1 : 0;
    return count;
}

// Stops at the first common member; an empty list intersects nothing.
bool mkMemberList::Intersects(const mkSet& other) const {
    for (const std::int32_t m : *this)
        if (other.IsMember(m)) return true;
    return false;
}

mkSet mkMemberList::Intersection(const mkSet& other) const {
    // The result takes its size from this list, not from the other set.
    mkSet out = mkSet::Windowed(m_size);
    for (const std::int32_t m : *this)
        if (other.IsMember(m)) out.SetMember(m);
    return out;
}

mkSet mkMemberList::Difference(const mkSet& other) const {
    mkSet out = mkSet::Windowed(m_size);
    for (const std::int32_t m : *this)
        if (!other.IsMember(m)) out.SetMember(m);
    return out;
}

mkSet mkMemberList::Union(const mkMemberList& other) const {
    // Starts from this list's size, so both lists should run over the same kind of index, atoms
    // with atoms or bonds with bonds.
    mkSet out = ToSet();
    for (const std::int32_t m : other)
        out.SetMember(m);
    return out;
}

mkSet mkMemberList::ToSet() const {
    mkSet out = mkSet::Windowed(m_size);
    for (const std::int32_t m : *this)
        out.SetMember(m);
    return out;
}

// Flattens the lists and consumes them. For {3,1,3}, {} and {2} the starts become 0, 2, 2, 3 and
// the members 1, 3, 2; equal starts mark the empty entry.
void mkAlf::Table::Assign(Lists& lists) {
    start.assign(lists.size() + 1, 0);
    std::size_t total = 0;
    for (std::size_t k = 0; k < lists.size(); ++k) {
        SortUnique(lists[k]);
        total += lists[k].size();
        start[k + 1] = static_cast<std::int32_t>(total);
    }
    members.clear();
    members.reserve(total);
    for (auto& list : lists) {
        members.insert(members.end(), list.begin(), list.end());
        // Swapping with a temporary frees the list's memory at once, which clear() need not do, so
        // the lists and the flat table are not both held in full.
        std::vector<std::int32_t>().swap(list);
    }
}

// Sorts each entry and closes the gaps in place. Starts 0, 3, 5 with members 2,1,2,4,4 become
// starts 0, 2, 3 with members 1,2,4.
void mkAlf::Table::SortEntries() {
    const std::size_t count = start.empty() ? 0 : start.size() - 1;
    std::size_t to = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // Both bounds are read before start[k] is overwritten below, and start[k + 1] still holds
        // its old value, so the entry is found where it was before compaction.
        const auto first = members.begin() + start[k], last = members.begin() + start[k + 1];
        std::sort(first, last);
        const auto end = std::unique(first, last);
        start[k] = static_cast<std::int32_t>(to);
        // The write position never passes the read position, so copying forward within the same
        // vector is sound. Nothing is copied while no repeat has been dropped.
        if (members.begin() + static_cast<std::ptrdiff_t>(to) != first)
            std::copy(first, end, members.begin() + static_cast<std::ptrdiff_t>(to));
        to += static_cast<std::size_t>(end - first);
    }
    // The closing start follows the shortened members; without it the last entry would run past
    // their end.
    if (count > 0) start[count] = static_cast<std::int32_t>(to);
    members.resize(to);
}

Lists mkAlf::Table::ToLists() const {
    Lists lists(start.empty() ? 0 : start.size() - 1);
    for (std::size_t k = 0; k < lists.size(); ++k)
        lists[k].assign(members.begin() + start[k], members.begin() + start[k + 1]);
    return lists;
}

mkAlf::mkAlf(mkAdj* table, bool expandDummies)
    : m_adj(table), m_mol(table->GetMolecule()), m_nAtoms(table->GetNumAtoms()),
      m_nBonds(table->GetNumBonds()), m_expandDummies(expandDummies),
      m_atomFragment(static_cast<std::size_t>(m_nAtoms), -1) {
    const mkMolecule& mol = *m_mol;
    {
        // Counted per atom, then filled in bond order: each atom's bonds come out ascending, its neighbours
        // are sorted after.
        std::vector<std::int32_t>& start = m_atomNeighbors.start;
        // Counts go one slot to the right of their atom, so that the running sum below turns them
        // into entry starts.
        start.assign(static_cast<std::size_t>(m_nAtoms) + 1, 0);
        m_bondAtoms.start.assign(static_cast<std::size_t>(m_nBonds) + 1, 0);
        for (int k = 0; k < m_nBonds; ++k) {
            const mkBond* bond = mol.GetBond(k);
            m_bondAtoms.start[static_cast<std::size_t>(k) + 1] =
                m_bondAtoms.start[static_cast<std::size_t>(k)];
            // A missing bond keeps its index but gets an empty entry, since its end start equals
            // its begin.
            if (!bond) continue;
            ++start[static_cast<std::size_t>(bond->m_iatm1) + 1];
            ++start[static_cast<std::size_t>(bond->m_iatm2) + 1];
            m_bondAtoms.start[static_cast<std::size_t>(k) + 1] += 2;
        }
        // In a chain of three atoms the counts 1, 2, 1 stand as 0, 1, 2, 1 and become 0, 1, 3, 4:
        // the middle atom owns positions 1 and 2.
        for (std::size_t a = 0; a < static_cast<std::size_t>(m_nAtoms); ++a)
            start[a + 1] += start[a];
        // Each present bond adds one position at either end and two to the bond-to-atoms table, so
        // one total fits all three member lists.
        const auto total = static_cast<std::size_t>(start.back());
        m_atomNeighbors.members.resize(total);
        m_atomBonds.members.resize(total);
        m_bondAtoms.members.resize(total);
        // The bond table's starts serve as the fill cursors, and are then the neighbour table's again.
        m_atomBonds.start = start;
        std::vector<std::int32_t>& cursor = m_atomBonds.start;
        for (int k = 0; k < m_nBonds; ++k) {
            const mkBond* bond = mol.GetBond(k);
            if (!bond) continue;
            const std::int32_t a = bond->m_iatm1, b = bond->m_iatm2;
            // The cursor is moved on as it is read. A bond from an atom to itself thus takes two
            // separate positions, and the repeat goes when the entries are sorted.
            const auto at = static_cast<std::size_t>(cursor[static_cast<std::size_t>(a)]++);
            const auto bt = static_cast<std::size_t>(cursor[static_cast<std::size_t>(b)]++);
            m_atomNeighbors.members[at] = b;
            m_atomBonds.members[at] = k;
            m_atomNeighbors.members[bt] = a;
            m_atomBonds.members[bt] = k;
            const auto slot = static_cast<std::size_t>(m_bondAtoms.start[static_cast<std::size_t>(k)]);
            m_bondAtoms.members[slot] = std::min(a, b);
            m_bondAtoms.members[slot + 1] = std::max(a, b);
        }
        // Each cursor has advanced to the end of its entry by now, so the true starts must be put
        // back before sorting.
        m_atomBonds.start = start;
        // Repeats (a bond given twice, a bond from an atom to itself) go.
        m_atomNeighbors.SortEntries();
        m_atomBonds.SortEntries();
        m_bondAtoms.SortEntries();
    }

    if (m_expandDummies && !table->GetDummyAtoms().IsEmpty()) {
        // Flat entries cannot grow one by one, so the tables are opened into lists, extended, and
        // flattened again by Assign.
        Lists atomNeighbors = m_atomNeighbors.ToLists(), atomBonds = m_atomBonds.ToLists(),
              bondAtoms = m_bondAtoms.ToLists();
        const mkSet& dummies = table->GetDummyAtoms();
        for (int d = dummies.Next(-1); d >= 0; d = dummies.Next(d)) {
            const mkAtom* atom = mol.GetAtom(d);
            if (!atom) continue;
            // A copy, not a reference: Unite replaces the storage of the lists it extends, and the
            // loops below still read the dummy's neighbours.
            const std::vector<std::int32_t> neighbors = atomNeighbors[static_cast<std::size_t>(d)];
            if (atom->m_type == kmkElemDeloc) {
                const mkSet* systemBonds = atom->SystemBonds();
                if (!systemBonds) continue;
                const std::vector<std::int32_t> bonds = MembersOf(Sized(*systemBonds, m_nBonds));
                std::vector<std::int32_t> systemAtoms;
                for (const std::int32_t k : bonds)
                    Unite(systemAtoms, bondAtoms[static_cast<std::size_t>(k)]);
                // Links what is bonded to the dummy with the system behind it, in both directions.
                // If dummy 6 is bonded to atom 7 and its system is bond 0 between atoms 0 and 1,
                // atom 7 gains neighbours 0 and 1 and bond 0, atoms 0 and 1 gain neighbour 7, and
                // bond 0 gains atom 7.
                for (const std::int32_t n : neighbors) {
                    Unite(atomBonds[static_cast<std::size_t>(n)], bonds);
                    Unite(atomNeighbors[static_cast<std::size_t>(n)], systemAtoms);
                }
                for (const std::int32_t a : systemAtoms)
                    Unite(atomNeighbors[static_cast<std::size_t>(a)], neighbors);
                for (const std::int32_t k : bonds)
                    Unite(bondAtoms[static_cast<std::size_t>(k)], neighbors);
            } else {
                // An attachment dummy names atoms but no bonds, so only the neighbour lists grow;
                // the two bond tables stay as they are.
                mkSet refs = mkSet::Windowed(m_nAtoms);
                if (!atom->AttachmentAtoms(refs)) continue;
                const std::vector<std::int32_t> attached = MembersOf(Sized(refs, m_nAtoms));
                for (const std::int32_t n : neighbors)
                    Unite(atomNeighbors[static_cast<std::size_t>(n)], attached);
                for (const std::int32_t l : attached)
                    Unite(atomNeighbors[static_cast<std::size_t>(l)], neighbors);
            }
        }
        m_atomNeighbors.Assign(atomNeighbors);
        m_atomBonds.Assign(atomBonds);
        m_bondAtoms.Assign(bondAtoms);
    }

    // Fragments: everything reachable from the lowest atom not yet placed, searched atom by atom.
    std::vector<int> pending;
    // Fragments are numbered by their lowest atom. A missing atom has no neighbours and so forms a
    // fragment of its own, which the flag code later has to allow for.
    for (int p = 0; p < m_nAtoms; ++p) {
        if (m_atomFragment[static_cast<std::size_t>(p)] >= 0) continue;
        const auto k = static_cast<std::int32_t>(m_fragmentAtoms.size());
        m_fragmentAtoms.push_back(mkSet::Windowed(m_nAtoms));
        mkSet& fragment = m_fragmentAtoms.back();
        fragment.SetMember(p);
        m_atomFragment[static_cast<std::size_t>(p)] = k;
        pending.assign(1, p);
        while (!pending.empty()) {
            const int a = pending.back();
            pending.pop_back();
            for (const std::int32_t n : GetNeighborAtomSet(a)) {
                if (m_atomFragment[static_cast<std::size_t>(n)] >= 0) continue;
                fragment.SetMember(n);
                // Marked when pushed rather than when popped, so an atom enters the stack once
                // even if several neighbours reach it.
                m_atomFragment[static_cast<std::size_t>(n)] = k;
                pending.push_back(n);
            }
        }
        m_fragmentBonds.push_back(GetAtomBonds(fragment));
    }
}

// Called before each use of m_bondNeighbors in this code, because the table is left empty by the
// constructor.
void mkAlf::EnsureBondNeighbors() const {
    if (m_bondNeighborsBuilt) return;
    // Each bond's entry: the bonds of its two atoms but itself, then sorted without repeats.
    Table& table = m_bondNeighbors;
    // Begins from scratch, so a build broken off by an exception can simply be repeated; the built
    // flag is set last for the same reason.
    table.start.assign(static_cast<std::size_t>(m_nBonds) + 1, 0);
    table.members.clear();
    for (int k = 0; k < m_nBonds; ++k) {
        if (const mkBond* bond = m_mol->GetBond(k))
            for (const int a : {bond->m_iatm1, bond->m_iatm2})
                for (const std::int32_t b : GetAtomBondSet(a))
                    if (b != k) table.members.push_back(b);
        table.start[static_cast<std::size_t>(k) + 1] = static_cast<std::int32_t>(table.members.size());
    }
    table.SortEntries();
    m_bondNeighborsBuilt = true;
}

// The copy still points to the source's table and molecule. Whoever takes it must call SetTable
// and SetMolecule, as the copying constructor of mkAdj does.
mkAlf::mkAlf(const mkAlf& source)
    : mkObject(), m_adj(source.m_adj), m_mol(source.m_mol), m_nAtoms(source.m_nAtoms),
      m_nBonds(source.m_nBonds), m_expandDummies(source.m_expandDummies),
      m_atomNeighbors(source.m_atomNeighbors), m_atomBonds(source.m_atomBonds),
      m_bondAtoms(source.m_bondAtoms), m_bondNeighbors(source.m_bondNeighbors),
      m_bondNeighborsBuilt(source.m_bondNeighborsBuilt), m_fragmentAtoms(source.m_fragmentAtoms),
      m_fragmentBonds(source.m_fragmentBonds), m_atomFragment(source.m_atomFragment),
      m_fragmentFlags(source.m_fragmentFlags) {}

mkAlf::~mkAlf() = default;

// The result may contain atoms of the input: for the bonded pair {1,2} it holds both 1 and 2.
// Callers that want only new atoms subtract the input.
mkSet mkAlf::GetNeighborAtoms(const mkSet& atoms) const {
    return UnionOver(m_atomNeighbors, atoms, m_nAtoms);
}

// One end in the set is enough here, unlike in GetBondsOfAtoms, which asks for both.
mkSet mkAlf::GetAtomBonds(const mkSet& atoms) const {
    return UnionOver(m_atomBonds, atoms, m_nBonds);
}

mkSet mkAlf::GetBondAtoms(const mkSet& bonds) const {
    return UnionOver(m_bondAtoms, bonds, m_nAtoms);
}

mkSet mkAlf::GetNeighborBonds(const mkSet& bonds) const {
    EnsureBondNeighbors();
    return UnionOver(m_bondNeighbors, bonds, m_nBonds);
}

mkSet mkAlf::GetBondNeighborAtoms(int bond) const {
    // The bond's own atoms are each other's neighbours, so they are filtered out below.
    const mkMemberList own = GetBondAtomSet(bond);
    mkSet out = mkSet::Windowed(m_nAtoms);
    for (const std::int32_t a : own)
        for (const std::int32_t n : GetNeighborAtomSet(a))
            if (!own.IsMember(n)) out.SetMember(n);
    return out;
}

// Unites the answers bond by bond, so an atom of one bond can appear as neighbour of another:
// bonds 1-2 and 2-3 give 3 from the first and 1 from the second.
mkSet mkAlf::GetBondSetNeighborAtoms(const mkSet& bonds) const {
    mkSet out = mkSet::Windowed(m_nAtoms);
    for (int k = bonds.Next(-1); k >= 0 && k < m_nBonds; k = bonds.Next(k))
        out.UniteWith(GetBondNeighborAtoms(k));
    return out;
}

mkSet mkAlf::GetBondsOfAtoms(const mkSet& atoms) const {
    mkSet out = mkSet::Windowed(m_nBonds);
    // Answered from the plain neighbour lists, so links added across dummy atoms play no part,
    // even in an expanded table.
    return m_adj->GetBondsOfAtoms(out, atoms);
}

// Grows outward one layer per step. In a chain 0-1-2-3, two steps from 0 give {0,1,2}; zero steps
// give just the start. The start is kept even if it is in the excluded set, while other excluded
// members are neither entered nor passed through.
mkSet mkAlf::Grow(int start, const Table& neighbors, int size, const mkSet* excluded, int steps) const {
    mkSet result = mkSet::Windowed(size);
    result.SetMember(start);
    mkSet frontier(result);
    while (steps > 0 && !frontier.IsEmpty()) {
        mkSet next = UnionOver(neighbors, frontier, size);
        // Only members not seen before form the next layer. Without this a bonded pair would feed
        // each other and whole growth would not end with an empty layer.
        next.RemoveAll(result);
        if (excluded) next.RemoveAll(*excluded);
        result.UniteWith(next);
        frontier = std::move(next);
        --steps;
    }
    return result;
}

mkSet mkAlf::GetAtomSphere(int atom, int steps) const {
    return Grow(atom, m_atomNeighbors, m_nAtoms, nullptr, steps);
}

mkSet mkAlf::GrowAtomSphere(int atom, const mkSet& excluded, int steps) const {
    return Grow(atom, m_atomNeighbors, m_nAtoms, &excluded, steps);
}

mkSet mkAlf::GrowBondSphere(int bond, const mkSet& excluded, int steps) const {
    EnsureBondNeighbors();
    return Grow(bond, m_bondNeighbors, m_nBonds, &excluded, steps);
}

// Like Grow on bonds, but it steps from bonds to atoms and back, so that single atoms can be
// closed: growth does not pass an excluded atom, though the bonds already reached at it stay in
// the result.
mkSet mkAlf::GrowBondSphereThroughAtoms(int bond, const mkSet& excludedAtoms, const mkSet& excludedBonds,
                                        int steps) const {
    mkSet result = mkSet::Windowed(m_nBonds);
    result.SetMember(bond);
    mkSet frontier(result);
    while (steps > 0 && !frontier.IsEmpty()) {
        mkSet atoms = GetBondAtoms(frontier);
        atoms.RemoveAll(excludedAtoms);
        mkSet next = GetAtomBonds(atoms);
        next.RemoveAll(frontier);
        next.RemoveAll(result);
        next.RemoveAll(excludedBonds);
        result.UniteWith(next);
        frontier = std::move(next);
        --steps;
    }
    return result;
}

// Finds what hangs together with the atom, counting a dummy as joined to the atoms it stands for.
// An expanded table has those links already; a plain one has to jump across the dummies by hand.
// With a ring 0-5, dummy 6 for its system and atom 7 bonded to 6, a start at 0 yields the ring
// first and then 6 and 7.
mkSet mkAlf::GetComponent(int atom, const mkSet* excluded) const {
    if (m_expandDummies) return GrowAtomSphere(atom, excluded ? *excluded : mkEmptySet(), kmkGrowWhole);

    mkSet blocked = mkSet::Windowed(m_nAtoms);
    if (excluded) {
        blocked.UniteWith(*excluded);
        // The start itself is never blocked, even if the caller excluded it.
        blocked.SetMember(atom, false);
    }
    mkSet component = GrowAtomSphere(atom, blocked, kmkGrowWhole);

    // Pending variable attachments, then delocalised systems, with the atoms each stands for.
    struct Pending {
        int atom;
        mkSet refs;
    };
    std::vector<Pending> varAttach, deloc;
    const mkMolecule& mol = *m_mol;
    // Bounded by the molecule's present atom count as well as the count at build time, since the
    // two are read at different moments.
    for (int i = 0; i < m_nAtoms && i < mol.GetNA(); ++i) {
        const mkAtom* a = mol.GetAtom(i);
        if (!a) continue;
        if (a->m_type == kmkElemVarAttach) {
            mkSet refs = mkSet::Windowed(m_nAtoms);
            if (a->AttachmentAtoms(refs)) varAttach.push_back({i, Sized(refs, m_nAtoms)});
        } else if (a->m_type == kmkElemDeloc && a->SystemBonds()) {
            deloc.push_back({i, GetBondAtoms(Sized(*a->SystemBonds(), m_nBonds))});
        }
    }
    // Repeated until a full pass adds nothing, as atoms joined through one dummy may reach another
    // that was passed over earlier. Each dummy is removed once used, so the passes come to an end.
    bool changed = true;
    while (changed) {
        changed = false;
        for (auto* list : {&varAttach, &deloc}) {
            for (auto it = list->begin(); it != list->end();) {
                if (component.IsMember(it->atom)) {
                    // What has been collected is blocked, so the new growth does not walk through
                    // it again.
                    blocked.UniteWith(component);
                    for (int g = it->refs.Next(-1); g >= 0; g = it->refs.Next(g))
                        if (!component.IsMember(g))
                            component.UniteWith(GrowAtomSphere(g, blocked, kmkGrowWhole));
                } else if (it->refs.Intersects(component)) {
                    // The opposite direction: the component has touched atoms the dummy refers to,
                    // so the dummy and what is bonded to it join.
                    component.UniteWith(GrowAtomSphere(it->atom, blocked, kmkGrowWhole));
                } else {
                    ++it;
                    continue;
                }
                // erase returns the next entry, so the iterator is advanced here only by removal
                // and in the other branch only by the increment.
                it = list->erase(it);
                changed = true;
            }
        }
    }
    return component;
}

// Grows from the lowest bond of the set with everything outside it shut off, then checks that the
// whole set was reached. If bonds 0 and 1 share an atom and bond 5 lies apart, {0,1,5} reaches
// {0,1} and fails. An empty set counts as connected.
bool mkAlf::IsBondSetConnected(const mkSet& bonds) const {
    if (bonds.IsEmpty()) return true;
    const mkSet set = Sized(bonds, m_nBonds);
    // Tested again after sizing, because Next(-1) below needs a first member to start from.
    if (set.IsEmpty()) return true;
    mkSet outside(m_nBonds);
    outside.Fill(m_nBonds);
    outside.RemoveAll(set);
    const mkSet reached = GrowBondSphere(set.Next(-1), outside, kmkGrowWhole);
    return reached.IsSupersetOf(set);
}

// Searches in layers from the start until one holds the target, then walks back. The path includes
// both ends, is a single atom when they coincide, and is empty when there is no way through.
void mkAlf::FindShortestPath(int from, int to, std::vector<int>& path, const mkSet* excluded) const {
    path.clear();
    // Different fragments cannot be joined, so the search is spared. An atom number out of range
    // also ends here with an empty path.
    const int fragment = FindFragment(from);
    if (fragment < 0 || fragment != FindFragment(to)) return;
    std::vector<mkSet> layers;
    mkSet reached = mkSet::Windowed(m_nAtoms);
    reached.SetMember(from);
    layers.push_back(reached);
    while (!layers.back().IsMember(to)) {
        mkSet next = GetNeighborAtoms(layers.back());
        next.RemoveAll(reached);
        if (excluded) next.RemoveAll(*excluded);
        // Within one fragment this happens when excluded atoms cut off the way, or when the target
        // itself is excluded.
        if (next.IsEmpty()) return;
        reached.UniteWith(next);
        layers.push_back(std::move(next));
    }
    path.assign(layers.size(), -1);
    path.back() = to;
    for (std::size_t i = layers.size() - 1; i-- > 0;) {
        // Among equally short ways the lowest atom number wins at each step back. In a four-ring
        // 0-1-2-3 from 0 to 2 the layers are {0}, {1,3}, {2}, and the path is 0, 1, 2.
        path[i] = GetNeighborAtomSet(path[i + 1]).Intersection(layers[i]).Next(-1);
    }
}

int mkAlf::FindFragment(int atom) const {
    if (atom < 0 || atom >= m_nAtoms) return -1;
    return m_atomFragment[static_cast<std::size_t>(atom)];
}

// An empty word list means not yet computed; computing leaves at least the molecule's own word,
// even with no atoms. Words already stored are returned without looking at the coordinates again.
std::uint32_t mkAlf::GetMoleculeFlags() {
    if (m_fragmentFlags.empty()) ComputeFragmentFlags();
    return m_fragmentFlags[0];
}

std::uint32_t mkAlf::GetFragmentFlags(int fragment) {
    if (m_fragmentFlags.empty()) ComputeFragmentFlags();
    // Slot 0 belongs to the molecule, so fragment 0 is in slot 1. The fragment number is not
    // checked and must be valid.
    return m_fragmentFlags[static_cast<std::size_t>(fragment) + 1];
}

void mkAlf::ComputeFragmentFlags() {
    const int nFrag = GetNumFragments();
    m_fragmentFlags.assign(static_cast<std::size_t>(nFrag) + 1, 0u);
    const mkMolecule& mol = *m_mol;
    // Does not test for a missing atom, so callers check for presence first.
    auto point = [&](int a) { return mol.GetAtom(a)->GetXYZ(); };

    bool anyCoordinate = false;
    for (int a = 0; a < m_nAtoms && !anyCoordinate; ++a) {
        if (!mol.GetAtom(a)) continue;
        const Point3D p = point(a);
        anyCoordinate = p.x != 0.0 || p.y != 0.0 || p.z != 0.0;
    }
    // A fragment may contain holes, and the molecule may now have fewer atoms than the table; both
    // are filtered out here before coordinates are read.
    auto presentAtoms = [&](int f) {
        std::vector<int> atoms;
        const mkSet& set = GetFragmentAtoms(f);
        for (int a = set.Next(-1); a >= 0; a = set.Next(a))
            if (a < mol.GetNA() && mol.GetAtom(a)) atoms.push_back(a);
        return atoms;
    };
    // With all coordinates zero there is no geometry to examine, so the words follow from the atom
    // counts alone.
    if (!anyCoordinate) {
        m_fragmentFlags[0] = m_nAtoms >= 2 ? (kmkFragCollapsed | kmkFragCollapsedMany) : kmkFragCollapsed;
        for (int f = 0; f < nFrag; ++f)
            m_fragmentFlags[static_cast<std::size_t>(f) + 1] =
                kmkFragCollapsed |
                (GetFragmentAtoms(f).Count() == 1 ? kmkFragSingleAtom : kmkFragCollapsedMany);
        return;
    }
    bool allCollapsed = true;
    for (int f = 0; f < nFrag && allCollapsed; ++f) {
        std::uint32_t& word = m_fragmentFlags[static_cast<std::size_t>(f) + 1];
        const std::vector<int> atoms = presentAtoms(f);
        const bool single = GetFragmentAtoms(f).Count() == 1;
        // Fewer than two present atoms cannot be spread out, so such a fragment starts as
        // collapsed.
        bool threeD = false, collapsed = atoms.size() < 2;
        if (!atoms.empty()) {
            double zMin = point(atoms[0]).z, zMax = zMin;
            const Point3D first = point(atoms[0]);
            bool samePoint = true;
            for (int a : atoms) {
                const Point3D p = point(a);
                zMin = std::min(zMin, p.z);
                zMax = std::max(zMax, p.z);
                // An exact comparison: the smallest difference in one coordinate means the
                // fragment is not collapsed.
                if (p.x != first.x || p.y != first.y || p.z != first.z) samePoint = false;
            }
            // Judged by the spread in z, not by z itself, so a flat drawing lying at z = 5 is not
            // three-dimensional.
            threeD = zMax - zMin > 1e-15;
            collapsed = collapsed || samePoint;
        }
        if (threeD) {
            word |= kmkFrag3D;
            m_fragmentFlags[0] |= kmkFrag3D;
        }
        if (single) word |= kmkFragSingleAtom;
        if (collapsed) {
            word |= kmkFragCollapsed;
            if (!single) word |= kmkFragCollapsedMany;
        } else {
            allCollapsed = false;
        }
    }
    if (!allCollapsed) return;
    bool samePlace = true;
    // Every fragment is a single point by now, so its first present atom stands for it. Each is
    // compared with the one before it, to within 1e-10 per axis; a lone fragment passes without
    // comparison.
    for (int f = 1; f < nFrag && samePlace; ++f) {
        const std::vector<int> previous = presentAtoms(f - 1);
        const std::vector<int> current = presentAtoms(f);
        if (previous.empty() || current.empty()) continue;
        const Point3D p = point(previous[0]), q = point(current[0]);
        samePlace =
            std::fabs(p.x - q.x) <= 1e-10 && std::fabs(p.y - q.y) <= 1e-10 && std::fabs(p.z - q.z) <= 1e-10;
    }
    if (samePlace) m_fragmentFlags[0] |= kmkFragCollapsed;
}
