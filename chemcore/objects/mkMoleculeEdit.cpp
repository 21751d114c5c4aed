// Editing a molecule as a whole: handing over its contents, deleting atoms and bonds, closing the gaps
// that deletion leaves, renumbering, and carrying every stored atom or bond number along.
#include <memory>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkNumberTable.h"
#include "chemcore/stereo/mkStereoCarry.h"

namespace {

// Accepts null for callers that want no table. Any earlier content is replaced by 0, 1, 2 and so
// on.
void FillIdentity(mkNumberTable* table, int length) {
    if (!table) return;
    table->assign(static_cast<std::size_t>(length), 0);
    mkFillSequential(*table);
}

// The table entry of a number; -1 for -1 and for numbers the table does not cover.
std::int32_t Lookup(const mkNumberTable& table, std::int32_t number) {
    if (number < 0 || static_cast<std::size_t>(number) >= table.size()) return -1;
    return table[static_cast<std::size_t>(number)];
}

// A numbering table must cover the slots and send them to distinct slots inside the list, or objects
// would be lost or written outside the list.
void CheckTable(const mkNumberTable& table, int length) {
    if (table.size() < static_cast<std::size_t>(length))
        mkThrowErrorCode(kmkErrProgramError, "(Short numbering table)");
    std::vector<bool> used(static_cast<std::size_t>(length), false);
    for (int i = 0; i < length; ++i) {
        const std::int32_t to = table[static_cast<std::size_t>(i)];
        // -1 marks a slot that is dropped and may occur many times. For three slots {0, -1, 1}
        // passes, {0, 0, 1} fails on the repeated target and {0, 3, 1} on the range. Entries
        // beyond the length are ignored.
        if (to == -1) continue;
        if (to < 0 || to >= length || used[static_cast<std::size_t>(to)])
            mkThrowErrorCode(kmkErrProgramError, "(Bad numbering table)");
        used[static_cast<std::size_t>(to)] = true;
    }
}

// A basis number that the table drops or does not cover becomes -1, the same value as an unset
// one.
void RenumberConstraint(mkConstraint& constraint, const mkNumberTable& table) {
    for (auto& basis : constraint.m_basis)
        if (basis != -1) basis = Lookup(table, basis);
    if (!constraint.m_atoms.IsEmpty()) constraint.m_atoms = mkMapSet(constraint.m_atoms, table);
}

// Unlike the table form, a basis number missing from the map keeps its value, so a map need list
// only the numbers that change.
void RenumberConstraintByMap(mkConstraint& constraint, const mkNumberMap& map) {
    for (auto& basis : constraint.m_basis) {
        auto it = map.find(basis);
        if (it != map.end()) basis = it->second;
    }
    mkRenumberSetByMap(constraint.m_atoms, map);
}

// A basis entry has room for one atom and takes the lowest of the replacement, or -1 if that is
// empty; the atom set takes them all. Replacing 4 by {7, 9} turns basis 4 into 7 and the set {1,
// 4} into {1, 7, 9}.
void ReplaceConstraintRef(mkConstraint& constraint, int atom, const mkSet& replacement) {
    for (auto& basis : constraint.m_basis)
        if (basis == atom) basis = replacement.Next(-1);
    if (constraint.m_atoms.IsMember(atom)) {
        // Removed before the union, so that a replacement that contains the atom itself keeps it.
        constraint.m_atoms.SetMember(atom, false);
        constraint.m_atoms.UniteWith(replacement);
    }
}

} // namespace

// Swaps contents with a new molecule instead of copying, so this object is left as a
// default-constructed one and the caller owns the result.
std::unique_ptr<mkMolecule> mkMolecule::Extract() {
    auto result = std::make_unique<mkMolecule>();
    result->Swap(*this);
    return result;
}

void mkMolecule::DeleteAtomsAndBonds(const mkSet& atoms, const mkSet& bonds, bool withIncidentBonds,
                                     bool compact, mkNumberTable* atomTable, mkNumberTable* bondTable) {
    // With nothing to delete the perception is kept, and no gaps are closed even when compact is
    // set.
    if (atoms.IsEmpty() && bonds.IsEmpty()) {
        FillIdentity(atomTable, GetNA());
        FillIdentity(bondTable, GetNB());
        return;
    }
    // Without compaction no number moves, so the tables are the identity, also for the slots being
    // deleted.
    if (!compact) {
        FillIdentity(atomTable, GetNA());
        FillIdentity(bondTable, GetNB());
    }
    // The bonds are collected in a set first, so one that is both listed and incident to a listed
    // atom is deleted only once. Numbers past the end are ignored.
    mkSet doomedBonds(GetNB());
    for (int b = bonds.Next(-1); b >= 0 && b < GetNB(); b = bonds.Next(b))
        doomedBonds.SetMember(b);
    if (withIncidentBonds) {
        for (int b = 0; b < GetNB(); ++b) {
            const mkBond* bond = m_bonds[static_cast<std::size_t>(b)];
            if (bond && (atoms.IsMember(bond->m_iatm1) || atoms.IsMember(bond->m_iatm2)))
                doomedBonds.SetMember(b);
        }
    }
    for (int b = doomedBonds.Next(-1); b >= 0; b = doomedBonds.Next(b))
        DeleteBond(b);
    for (int a = atoms.Next(-1); a >= 0 && a < GetNA(); a = atoms.Next(a))
        DeleteAtom(a);
    // Compact drops the perception itself when it finds gaps; the other path must do it here.
    if (compact)
        Compact(atomTable, bondTable);
    else
        InvalidatePerception();
}

// Closes the gaps and reports whether there were any. The tables map old to new numbers: for atom
// slots A, empty, B they read 0, -1, 1, as B moves from 2 to 2 - 1. Null arguments use local
// tables, because Reorder needs them either way.
bool mkMolecule::Compact(mkNumberTable* atomTable, mkNumberTable* bondTable) {
    mkNumberTable localAtoms, localBonds;
    mkNumberTable& atomsOut = atomTable ? *atomTable : localAtoms;
    mkNumberTable& bondsOut = bondTable ? *bondTable : localBonds;
    const int na = GetNA();
    const int nb = GetNB();
    atomsOut.assign(static_cast<std::size_t>(na), -1);
    bondsOut.assign(static_cast<std::size_t>(nb), -1);

    mkSet removedAtoms(na);
    int nRemovedAtoms = 0;
    for (int j = 0; j < na; ++j) {
        if (m_atoms[static_cast<std::size_t>(j)]) {
            atomsOut[static_cast<std::size_t>(j)] = j - nRemovedAtoms;
        } else {
            removedAtoms.SetMember(j);
            ++nRemovedAtoms;
        }
    }
    int nRemovedBonds = 0;
    for (int j = 0; j < nb; ++j) {
        const mkBond* bond = m_bonds[static_cast<std::size_t>(j)];
        // A bond survives only if its slot is filled and neither end is an emptied atom slot.
        if (bond && !removedAtoms.IsMember(bond->m_iatm1) && !removedAtoms.IsMember(bond->m_iatm2)) {
            bondsOut[static_cast<std::size_t>(j)] = j - nRemovedBonds;
            continue;
        }
        // Must happen before Reorder, which leaves out slots mapped to -1 without deleting their
        // objects.
        if (bond) DeleteBond(j);
        ++nRemovedBonds;
    }
    if (nRemovedAtoms == 0 && nRemovedBonds == 0) return false;

    InvalidatePerception();
    {
        // Validation is suspended only while the numbers are being moved, and the block ends
        // before the lists are shortened.
        ValueRestorer<bool> suspend(mkGetGlobals().m_validationSuspended, true);
        Reorder(atomsOut, &bondsOut, false);
    }
    // The survivors now fill the front of the lists and the rest is null, so cutting the tail
    // loses no object.
    SetNumAtoms(na - nRemovedAtoms);
    SetNumBonds(nb - nRemovedBonds);
    return true;
}

// Moves each object to the slot its table entry names; list lengths stay the same and unused slots
// become null. Without a bond table the bonds keep their places and only their ends are
// renumbered.
void mkMolecule::Reorder(const mkNumberTable& atomTable, const mkNumberTable* bondTable, bool keepStereo) {
    const int na = GetNA();
    const int nb = GetNB();
    // Both tables are checked before the first change to the molecule.
    CheckTable(atomTable, na);
    if (bondTable) CheckTable(*bondTable, nb);

    // P1 and P2 depend on the order of the neighbours' numbers, so a new order can swap them. This
    // must run before anything moves, as the parity is worked out on the old numbering. Other
    // codes are left alone. Compact passes false; its numbering keeps the atoms in their relative
    // order.
    if (keepStereo) {
        for (int i = 0; i < na; ++i) {
            mkAtom* atom = m_atoms[static_cast<std::size_t>(i)];
            if (!atom || (atom->GetNonGSter() != kmkSterP1 && atom->GetNonGSter() != kmkSterP2)) continue;
            const int parity = mkAtomParityUnderRenumbering(*this, i, atomTable);
            if (parity == kmkStereoNotCentre)
                atom->SetNonGSter(0);
            else if (parity == kmkStereoParityChanged)
                atom->SetNonGSter(atom->GetNonGSter() == kmkSterP1 ? kmkSterP2 : kmkSterP1);
        }
        for (int i = 0; i < nb; ++i) {
            mkBond* bond = m_bonds[static_cast<std::size_t>(i)];
            if (!bond || (bond->GetNonGSter() != kmkSterP1 && bond->GetNonGSter() != kmkSterP2)) continue;
            const int parity = mkBondParityUnderRenumbering(*this, i, atomTable);
            if (parity == kmkStereoNotCentre)
                bond->SetNonGSter(0);
            else if (parity == kmkStereoParityChanged)
                bond->SetNonGSter(bond->GetNonGSter() == kmkSterP1 ? kmkSterP2 : kmkSterP1);
        }
    }

    std::vector<mkAtom*> newAtoms(static_cast<std::size_t>(na), nullptr);
    std::vector<mkBond*> newBonds(static_cast<std::size_t>(nb), nullptr);
    for (int i = 0; i < na; ++i) {
        const std::int32_t to = atomTable[static_cast<std::size_t>(i)];
        if (to == -1) continue;
        mkAtom* atom = m_atoms[static_cast<std::size_t>(i)];
        newAtoms[static_cast<std::size_t>(to)] = atom;
        if (!atom) continue;
        // Only delocalized atoms get the bond table here.
        if (bondTable && atom->IsDeloc()) atom->RenumberBondRefs(*bondTable);
        atom->RenumberAtomRefs(atomTable);
    }
    for (int i = 0; i < nb; ++i) {
        const std::int32_t to = bondTable ? (*bondTable)[static_cast<std::size_t>(i)] : i;
        if (to == -1) continue;
        mkBond* bond = m_bonds[static_cast<std::size_t>(i)];
        newBonds[static_cast<std::size_t>(to)] = bond;
        if (!bond) continue;
        bond->m_iatm1 = Lookup(atomTable, bond->m_iatm1);
        bond->m_iatm2 = Lookup(atomTable, bond->m_iatm2);
    }
    for (auto& constraint : m_constraints)
        RenumberConstraint(constraint, atomTable);
    // The old lists hold plain pointers, so dropping them deletes no atom or bond.
    m_atoms.swap(newAtoms);
    m_bonds.swap(newBonds);
    InvalidatePerception();
}

// Changes what atoms and constraints refer to. Bond ends and the atom list stay as they are, as in
// the three methods below, and the perception is not dropped here.
void mkMolecule::ReplaceAtomRef(int atom, const mkSet& replacement) {
    for (mkAtom* a : m_atoms)
        if (a) a->ReplaceAtomRef(atom, replacement);
    for (auto& constraint : m_constraints)
        ReplaceConstraintRef(constraint, atom, replacement);
}

void mkMolecule::RenumberAtomRefsByMap(const mkNumberMap& map) {
    for (mkAtom* a : m_atoms)
        if (a) a->RenumberAtomRefsByMap(map);
    for (auto& constraint : m_constraints)
        RenumberConstraintByMap(constraint, map);
}

void mkMolecule::RenumberAtomRefs(const mkNumberTable& table) {
    for (mkAtom* a : m_atoms)
        if (a) a->RenumberAtomRefs(table);
    for (auto& constraint : m_constraints)
        RenumberConstraint(constraint, table);
}

// Returns the atom count, not the number of references changed.
int mkMolecule::RenumberBondRefs(const mkNumberTable& table) {
    for (mkAtom* a : m_atoms)
        if (a) a->RenumberBondRefs(table);
    return GetNA();
}

mkQueryAtom* mkMolecule::MakeQueryAtom(int i) {
    mkAtom* atom = GetAtom(i);
    if (!atom) return nullptr;
    if (atom->IsQuery()) return static_cast<mkQueryAtom*>(atom);
    auto* query = new mkQueryAtom();
    // The qualified call copies just the plain atom part; the query fields keep what the
    // constructor gave them.
    query->mkAtom::CopyFrom(*atom);
    ReplaceAtom(i, query);
    InvalidatePerception();
    return query;
}

// Works like MakeQueryAtom: an empty slot gives null, and a bond that is already a query comes
// back untouched with the perception kept.
mkQueryBond* mkMolecule::MakeQueryBond(int i) {
    mkBond* bond = GetBond(i);
    if (!bond) return nullptr;
    if (bond->IsQuery()) return static_cast<mkQueryBond*>(bond);
    auto* query = new mkQueryBond();
    query->mkBond::CopyFrom(*bond);
    ReplaceBond(i, query);
    InvalidatePerception();
    return query;
}

mkAtom* mkReplaceQueryAtomByPlainAtom(mkMolecule& molecule, int i) {
    mkAtom* atom = molecule.GetAtom(i);
    if (!atom || !atom->IsQuery()) return atom;
    auto* plain = new mkAtom();
    plain->CopyFrom(*atom);
    // The type for an element list makes no sense without the query's list, so the atom becomes
    // carbon; the charge codes 4094 and 4095 likewise become 0.
    if (plain->m_type == kmkElemList) plain->m_type = 6;
    if (plain->m_charge == 4094 || plain->m_charge == 4095) plain->m_charge = 0;
    molecule.ReplaceAtom(i, plain);
    molecule.InvalidatePerception();
    return plain;
}
