// Building and editing a reaction: components appended whole or grown by fragments, components removed,
// and the molecule edits (deletion, compaction, renumbering, delocalised systems, nickname expansion)
// carried over to the components, the role bits, the atom map and the component atom indexes.
#include <utility>

#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkNicknameExpansion.h"
#include "chemcore/objects/mkReaction.h"

// Each edit changes the molecule part through mkMolecule and brings the reaction's own state along
// with it. Atom sets, role bits and names are parallel lists indexed by component, the map has one
// row per atom, and two indexes translate between an atom and its component with local number.
// Appending picks a role and ends in AddComponent, while AddFragment either does the same or grows
// an existing component. Edits that remove or renumber atoms must translate all of this state, so
// the order of their steps around the mkMolecule call matters.
void mkReaction::AddComponent(mkMolecule& molecule, int mode, mkNumberTable* atomTable,
                              mkNumberTable* bondTable, const mkSet* subset, int options, bool reactant,
                              bool product, bool plus) {
    if (molecule.IsReaction()) {
        mkCoreLog().Printf("Rxn component is itself a rxn");
        return;
    }
    if (molecule.GetNA() == 0) {
        mkCoreLog().Warnf("Rxn component is empty");
        return;
    }
    if (NComponents() >= kmkMaxRxnComponents) {
        mkCoreLog().Warnf("Rxn has too many components (at most %d)", kmkMaxRxnComponents);
        return;
    }
    // The name is taken before the atoms move: a take-over leaves the molecule cleared.
    const std::string name = molecule.m_name;
    mkNumberTable localAtoms;
    // A table is needed even if the caller wants none, because its values are the numbers of the
    // new atoms.
    mkNumberTable& atomsOut = atomTable ? *atomTable : localAtoms;
    const int n = NComponents();
    mkMolecule::AddFragment(molecule, mode, &atomsOut, bondTable, subset, options, -1);
    mkSet added = mkTableValueSet(atomsOut);
    if (added.IsEmpty()) {
        // A subset that selects no atom adds nothing: no empty component is made.
        mkCoreLog().Warnf("Rxn component is empty");
        return;
    }
    // Component names add up to the reaction's name: "A" followed by "B" gives "A B".
    if (!name.empty()) m_name += m_name.empty() ? name : " " + name;

    // The component's molecule is built on request (GetComponent), from the reaction's own atoms.
    if (m_compMols.size() > static_cast<std::size_t>(n)) m_compMols.resize(static_cast<std::size_t>(n));
    m_frags.Resize(n + 1, GetNA(), true);
    // The set must have the width of the array's rows before it is stored as one.
    added.Resize(GetNA());
    m_frags[static_cast<std::uint32_t>(n)] = added;
    // A product without kRxnPlus is one that follows an arrow, which is how the separators are
    // encoded in the role bits.
    m_involvedAs.push_back(static_cast<std::uint8_t>((reactant ? kRxnReactant : 0) |
                                                     (product ? kRxnProduct : 0) | (plus ? kRxnPlus : 0)));
    // An empty name is stored too, so that index k means the same component in every list.
    m_compNames.push_back(name);
    ReindexComponent(n);

    // Everything before the newest arrow is a reactant of some step.
    if (NComponents() >= 2 && GetSeparator(n) == kRxnArrowSep)
        for (int k = 0; k < n; ++k)
            m_involvedAs[static_cast<std::size_t>(k)] |= kRxnReactant;
    // The map needs a row for each new atom, since LinkAtoms ignores atoms beyond its rows.
    m_amap.Resize(GetNA(), GetNA(), true);
    // The ranges describe the former component list and have to be built again.
    m_compRanges.clear();
    MolFlags &= ~kmkMolValidated;
}

// The new component's role follows from the last one. Appending A, B, C without a pending arrow
// gives A -> B + C: A is the reactant, B follows a reactant and so becomes a product without plus,
// and C follows a product and takes the plus. With an arrow pending before C the plus is left out,
// giving A -> B -> C, and AddComponent then marks B as a reactant too.
void mkReaction::AppendMolecule(mkMolecule& molecule, int mode) {
    const bool pending = m_pendingArrow;
    // A pending arrow counts for one appended molecule only.
    m_pendingArrow = false;
    bool reactant = false, product = false, plus = false;
    if (NComponents() == 0) {
        reactant = !pending;
        // An arrow ahead of the first component means a reaction without reactants.
        product = pending;
    } else {
        const std::uint8_t last = Role(NComponents() - 1);
        if (last & kRxnReactant) {
            product = true;
        } else {
            product = (last & kRxnProduct) != 0;
            plus = !pending;
        }
    }
    AddComponent(molecule, mode, nullptr, nullptr, nullptr, 0, reactant, product, plus);
}

// An attach atom of -1 starts a new product component. Any other value only selects the component
// that receives the atoms; it is not passed on to the molecule, so no bond to it is requested
// here.
void mkReaction::AddFragment(mkMolecule& source, int mode, mkNumberTable* atomTable, mkNumberTable* bondTable,
                             const mkSet* subset, int options, int attachAtom) {
    if (attachAtom == -1) {
        const bool plus = !GetTrailingComponents().IsEmpty();
        AddComponent(source, mode, atomTable, bondTable, subset, options, false, true, plus);
        return;
    }
    const int k = FindComponent(attachAtom);
    if (k < 0) {
        // The atoms would belong to no component.
        mkCoreLog().Printf("Rxn attach atom %d is in no component", attachAtom);
        return;
    }
    AddAtomsToComponent(k, source, mode, atomTable, bondTable, subset, options);
}

void mkReaction::AddAtomsToComponent(int k, mkMolecule& molecule, int mode, mkNumberTable* atomTable,
                                     mkNumberTable* bondTable, const mkSet* subset, int options) {
    mkNumberTable localAtoms;
    mkNumberTable& atomsOut = atomTable ? *atomTable : localAtoms;
    mkMolecule::AddFragment(molecule, mode, &atomsOut, bondTable, subset, options, -1);
    m_amap.Resize(GetNA(), GetNA(), true);
    // The rows are widened first, so that the component's set can take the new atom numbers.
    m_frags.Resize(NComponents(), GetNA(), true);
    // The new atoms are numbered above every existing atom, so they follow the component's local numbers.
    m_frags[static_cast<std::uint32_t>(k)].UniteWith(mkTableValueSet(atomsOut));
    IndexComponentAtoms(k);
}

// Takes component k out of every per-component list and moves the later ones down by one. The
// atoms and their map links are left alone, so the caller deals with those. The index k must be
// valid, as it is not checked.
void mkReaction::RemoveComponent(int k) {
    // The component molecules are built on request, so this list may be shorter than the others.
    if (static_cast<std::size_t>(k) < m_compMols.size())
        m_compMols.erase(m_compMols.begin() + static_cast<std::ptrdiff_t>(k));
    m_frags.RemoveAt(k);
    m_involvedAs.erase(m_involvedAs.begin() + static_cast<std::ptrdiff_t>(k));
    m_compNames.erase(m_compNames.begin() + static_cast<std::ptrdiff_t>(k));
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> forward;
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> backward;
    for (const auto& [key, atom] : m_compAtomIndex) {
        if (key.first == k) continue;
        // When component 1 is removed, the key (2, 3) becomes (1, 3), while keys of component 0
        // stay as they are.
        forward[{key.first > k ? key.first - 1 : key.first, key.second}] = atom;
    }
    for (const auto& [atom, entry] : m_atomCompIndex) {
        if (entry.first == k) continue;
        backward[atom] = {entry.first > k ? entry.first - 1 : entry.first, entry.second};
    }
    m_compAtomIndex.swap(forward);
    m_atomCompIndex.swap(backward);
    m_compRanges.clear();
}

bool mkReaction::Compact(mkNumberTable* atomTable, mkNumberTable* bondTable) {
    const bool changed = mkMolecule::Compact(atomTable, bondTable);
    if (changed) {
        // Running from the last component down keeps a removal from shifting those still to be
        // visited.
        for (int k = NComponents(); k-- > 0;)
            if (GetComponentAtoms(k).IsEmpty()) RemoveComponent(k);
        m_frags.Resize(NComponents(), GetNA(), true);
        m_amap.Resize(GetNA(), GetNA(), true);
        InvalidatePerception();
    }
    return changed;
}

// All steps before the final call use the atom numbers the caller passed in. The molecule's
// deletion must therefore come last, since compaction can renumber the atoms.
void mkReaction::DeleteAtomsAndBonds(const mkSet& atoms, const mkSet& bonds, bool withIncidentBonds,
                                     bool compact, mkNumberTable* atomTable, mkNumberTable* bondTable) {
    for (int c = atoms.Next(-1); c >= 0 && c < static_cast<int>(m_amap.Count()); c = atoms.Next(c)) {
        // This is a copy, because UnlinkAtoms changes the row that is being walked.
        const mkSet partners = m_amap[static_cast<std::uint32_t>(c)];
        for (int d = partners.Next(-1); d >= 0; d = partners.Next(d))
            UnlinkAtoms(d, c);
    }
    for (int j = NComponents(); j-- > 0;) {
        const mkSet& members = GetComponentAtoms(j);
        // A component goes only when all of its atoms are deleted. The empty case is tested
        // separately because any set is a superset of an empty one.
        if (members.IsEmpty() || !atoms.IsSupersetOf(members)) continue;
        // An arrow before the component stays before the one that follows it.
        const std::uint8_t role = Role(j);
        // In A -> B + C, deleting B clears the plus of C and leaves A -> C. Without this C would
        // seem to be joined to A by a plus.
        if (j + 1 < NComponents() && (role & kRxnProduct) && !(role & kRxnPlus) && (Role(j + 1) & kRxnPlus))
            m_involvedAs[static_cast<std::size_t>(j) + 1] &= static_cast<std::uint8_t>(~kRxnPlus);
        RemoveComponent(j);
    }
    if (!compact) {
        // The deleted atoms leave their components, so the indexes name only atoms that exist.
        for (int k = 0; k < NComponents(); ++k) {
            mkSet& members = m_frags[static_cast<std::uint32_t>(k)];
            if (!members.Intersects(atoms)) continue;
            members.RemoveAll(atoms);
            ReindexComponent(k);
        }
        for (int c = atoms.Next(-1); c >= 0; c = atoms.Next(c))
            m_atomCompIndex.erase(c);
    }
    mkMolecule::DeleteAtomsAndBonds(atoms, bonds, withIncidentBonds, compact, atomTable, bondTable);
}

void mkReaction::Reorder(const mkNumberTable& atomTable, const mkNumberTable* bondTable, bool keepStereo) {
    const int na = GetNA();
    // Rows are moved into a fresh array, as writing them in place would overwrite rows not yet
    // moved. With the table {1, 0, 2} and atoms 0 and 2 linked, row 0 = {2} moves to row 1, and
    // row 2 = {0} becomes {1}.
    mkSetArray renumbered(na, na);
    for (int i = na; i-- > 0;) {
        if (static_cast<std::size_t>(i) >= atomTable.size() ||
            static_cast<std::uint32_t>(i) >= m_amap.Count())
            continue;
        const std::int32_t to = atomTable[static_cast<std::size_t>(i)];
        // An atom without a valid new number loses its row.
        if (to < 0 || to >= na) continue;
        mkSet moved = mkMapSet(m_amap[static_cast<std::uint32_t>(i)], atomTable);
        moved.Resize(na, false);
        renumbered[static_cast<std::uint32_t>(to)] = moved;
    }
    m_amap.Swap(renumbered);
    mkMolecule::Reorder(atomTable, bondTable, keepStereo);
    InvalidatePerception();
    // Both indexes are emptied before any component is entered again, because entries under old
    // atom numbers would otherwise survive beside the new ones.
    m_compAtomIndex.clear();
    m_atomCompIndex.clear();
    for (int k = 0; k < NComponents(); ++k) {
        mkSet& members = m_frags[static_cast<std::uint32_t>(k)];
        members = mkMapSet(members, atomTable);
        IndexComponentAtoms(k);
    }
    ClearStepRecords();
}

// The atom that stands for the system joins the component of the first bond found in the set,
// taken from that bond's lower-numbered end. A result of -1 means no atom was made, and the
// components stay untouched.
int mkReaction::AddDelocSystem(const mkSet& bonds, std::int32_t charge, mkErrDest errors) {
    const int atom = mkMolecule::AddDelocSystem(bonds, charge, errors);
    if (atom == -1) return atom;
    for (int b = bonds.Next(-1); b >= 0 && b < GetNB(); b = bonds.Next(b)) {
        const mkBond* bond = GetBond(b);
        if (!bond) continue;
        AddAtomToComponentOf(atom, bond->m_iatm1 < bond->m_iatm2 ? bond->m_iatm1 : bond->m_iatm2);
        return atom;
    }
    AddAtomToComponentOf(atom, -1);
    return atom;
}

void mkReaction::AddAtomToComponentOf(int newAtom, int atom) {
    const int k = FindComponent(atom);
    // Atom numbers start at 0, so holding newAtom takes a width of newAtom + 1.
    if (newAtom >= static_cast<int>(m_frags.SetSize())) m_frags.Resize(NComponents(), newAtom + 1, true);
    if (k >= 0) {
        m_frags[static_cast<std::uint32_t>(k)].SetMember(newAtom);
        ReindexComponent(k);
    }
    // The map grows even if no component was found, so the new atom can still be linked.
    if (newAtom >= static_cast<int>(m_amap.Count())) m_amap.Resize(newAtom + 1, newAtom + 1, true);
}

void mkReaction::ExpandNickname(mkExpandNicknameRequest& request) {
    // The expansion renumbers bonds as well when it has both tables; the caller's request is not changed.
    mkNumberTable localAtoms, localBonds;
    mkExpandNicknameRequest expansion = request;
    // Tables the caller did supply are shared through the copied pointers; the local ones only
    // fill the gaps.
    if (!expansion.atomTable) expansion.atomTable = &localAtoms;
    if (!expansion.bondTable) expansion.bondTable = &localBonds;
    expansion.layout = nullptr;
    mkMolecule::ExpandNickname(expansion);
}
