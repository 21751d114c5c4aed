/*
 * Turns a molecule's atom and bond arrays into per-atom neighbour lists and answers adjacency
 * questions from them. Build does the checking in one pass over the atoms and one over the bonds,
 * then sorts the lists; the atom pass comes first because it may fill holes that the bond pass
 * would otherwise reject. The set queries answer from the plain neighbourhood table once GetAlf
 * has made it, and from the lists until then. That table, its dummy-expanded twin and the ring
 * result are made on demand, and are owned and deleted here.
 */
#include "chemcore/objects/mkAdj.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkRingInfo.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"

namespace {

// These types pass the element check without being chemical elements. Build records them in
// m_dummyAtoms, which GetAlf consults to decide whether an expanded table differs from the plain
// one.
bool IsDummyType(std::int32_t type) {
    return type == kmkElemDeloc || type == kmkElemVarAttach || type == kmkElemGeom;
}

// Holds `error` as the pending warning when none is pending yet, else drops it.
void HoldWarning(mkErr*& pending, mkErr* error) {
    // Takes ownership of the error in both branches, so the caller must not use it afterwards.
    if (!pending)
        pending = error;
    else
        delete error;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// AtomEntry

mkAdj::AtomEntry::AtomEntry(const AtomEntry& other) {
    *this = other;
}

mkAdj::AtomEntry& mkAdj::AtomEntry::operator=(const AtomEntry& other) {
    if (this == &other) return *this;
    // The copy constructor also comes through here; m_heap is then null from its member
    // initialiser, so the delete does nothing.
    delete[] m_heap;
    m_heap = nullptr;
    m_count = other.m_count;
    m_capacity = other.m_capacity;
    std::memcpy(m_inlineAtoms, other.m_inlineAtoms, sizeof m_inlineAtoms);
    std::memcpy(m_inlineBonds, other.m_inlineBonds, sizeof m_inlineBonds);
    if (other.m_heap) {
        // One block holds both lists, so its length is twice the capacity: capacity 6 means 12
        // values, with bonds starting at index 6. The whole block is copied, because Bonds() finds
        // its half through m_capacity.
        const std::size_t n = 2 * static_cast<std::size_t>(m_capacity);
        m_heap = new std::int32_t[n];
        std::memcpy(m_heap, other.m_heap, n * sizeof(std::int32_t));
    }
    return *this;
}

mkAdj::AtomEntry::AtomEntry(AtomEntry&& other) noexcept {
    *this = std::move(other);
}

mkAdj::AtomEntry& mkAdj::AtomEntry::operator=(AtomEntry&& other) noexcept {
    if (this == &other) return *this;
    delete[] m_heap;
    m_count = other.m_count;
    m_capacity = other.m_capacity;
    std::memcpy(m_inlineAtoms, other.m_inlineAtoms, sizeof m_inlineAtoms);
    std::memcpy(m_inlineBonds, other.m_inlineBonds, sizeof m_inlineBonds);
    m_heap = other.m_heap;
    // The source goes back to the empty inline state. Its capacity must return to 4 along with the
    // null pointer, or Append would write past the inline arrays before it thought of growing.
    other.m_heap = nullptr;
    other.m_count = 0;
    other.m_capacity = 4;
    return *this;
}

mkAdj::AtomEntry::~AtomEntry() {
    delete[] m_heap;
}

void mkAdj::AtomEntry::Reset() {
    delete[] m_heap;
    m_heap = nullptr;
    m_count = 0;
    m_capacity = 4;
}

void mkAdj::AtomEntry::Append(std::int32_t atom, std::int32_t bond) {
    if (m_count == m_capacity) {
        // Growth is by half, giving capacities 4, 6, 9, 13. The start value of 4 matters: from a
        // capacity of 1 the integer division would give 1 again and the list would not grow.
        const std::int32_t capacity = m_count * 3 / 2;
        auto* block = new std::int32_t[2 * static_cast<std::size_t>(capacity)];
        // Atoms() and Bonds() still point at the old storage here. m_heap and m_capacity may
        // change only after both copies, since the two accessors are computed from them.
        std::memcpy(block, Atoms(), static_cast<std::size_t>(m_count) * sizeof(std::int32_t));
        std::memcpy(block + capacity, Bonds(), static_cast<std::size_t>(m_count) * sizeof(std::int32_t));
        delete[] m_heap;
        m_heap = block;
        m_capacity = capacity;
    }
    Atoms()[m_count] = atom;
    Bonds()[m_count] = bond;
    ++m_count;
}

// ---------------------------------------------------------------------------------------------------------
// Building

mkAdj::mkAdj(mkMolecule* molecule, mkErrDest errors, mkErrDest warnings, unsigned flags,
             std::uint8_t* modified)
    : m_mol(molecule), m_dummyAtoms(0) {
    Build(errors, warnings, flags, modified);
}

void mkAdj::Build(mkErrDest errors, mkErrDest warnings, unsigned flags, std::uint8_t* modified) {
    mkMolecule& mol = *m_mol;
    // A structure over the size limit is refused before any table is allocated, so the atom and
    // bond counts stay 0.
    if (mkErr* tooLarge = mkStructureSizeError(static_cast<std::size_t>(mol.GetNA()),
                                               static_cast<std::size_t>(mol.GetNB()))) {
        mkDeliverError(errors, tooLarge);
        return;
    }
    m_nAtoms = mol.GetNA();
    m_nBonds = mol.GetNB();
    m_entries.assign(static_cast<std::size_t>(m_nAtoms), AtomEntry());
    m_dummyAtoms.ResetSize(m_nAtoms);
    if (modified) *modified = 0;
    hv::gPeriodicTable->EnsureLoaded();

    mkErr* pending = nullptr;
    // Ends a failed build: the held warning is dropped, so a faulty structure yields one error and
    // no warning.
    auto stop = [&](mkErr* error) {
        mkDeleteError(&pending);
        mkDeliverError(errors, error);
    };

    for (int i = 0; i < m_nAtoms; ++i) {
        mkAtom* atom = mol.GetAtom(i);
        if (!atom) {
            // Skipping is tested before repairing, so with both flags set a hole stays a hole and
            // no carbon is put in.
            if (flags & kmkAdj_SkipHoles) continue;
            auto* error = new mkErr(".e.Atom %d is missing from connection table", i);
            if (!(flags & kmkAdj_Repair)) return stop(error);
            atom = mkNewAtom(6, 0.0, 0.0, 0.0);
            mol.PutAtom(i, atom);
            if (modified) *modified = 1;
            HoldWarning(pending, error);
        }
        // Isotope pseudo elements become hydrogen; the delocalised-system type goes with the kind.
        if (atom->m_type == 225) {
            atom->m_type = 1;
            atom->m_mass = 2;
        } else if (atom->m_type == 226) {
            atom->m_type = 1;
            atom->m_mass = 3;
        } else if (atom->m_type == kmkElemDeloc && !atom->IsDeloc()) {
            atom->m_type = 6;
        } else if (atom->IsDeloc() && atom->m_type != kmkElemDeloc) {
            atom->m_type = kmkElemDeloc;
        }
        const std::int32_t type = atom->m_type;
        if (type >= 1 && type <= 111) continue;
        // Tested before the pseudo element lookup, so that a dummy atom is sure to be recorded in
        // the set.
        if (IsDummyType(type)) {
            m_dummyAtoms.SetMember(i);
            continue;
        }
        // The sign test must come first: cast to unsigned, a type of -1 would be looked up as
        // 4294967295.
        if (type >= 0 && mkPseudoElements().IsKnownNumber(static_cast<std::uint32_t>(type))) continue;
        if (!(flags & kmkAdj_Repair)) return stop(new mkErr(kmkErrUnrecognizedAtomType, i, type));
        // Only the answer 8 lets the build go on. The question is deleted by the call, so a
        // refusal needs a new error object for the caller.
        const int answer = mkErr::ReportAndDelete(new mkErr(kmkErrUnrecognizedAtomTypeAsk, i, type), 9, 8);
        if (answer != 8) return stop(new mkErr(kmkErrUnrecognizedAtomType, i, type));
        // The label keeps the unknown number visible after the atom has become a carbon: type 300,
        // if unknown, leaves "?300?". A label already present is kept.
        if (atom->m_label.empty()) atom->m_label = "?" + std::to_string(type) + "?";
        atom->m_type = 6;
        if (modified) *modified = 1;
    }

    for (AtomEntry& entry : m_entries)
        entry.Reset();

    for (int k = 0; k < m_nBonds; ++k) {
        const mkBond* bond = mol.GetBond(k);
        if (!bond) {
            if (flags & kmkAdj_SkipHoles) continue;
            return stop(new mkErr("Bond %d is undefined", k));
        }
        const std::int32_t a = bond->m_iatm1;
        const std::int32_t b = bond->m_iatm2;
        for (std::int32_t end : {a, b}) {
            // The range is tested before GetAtom is asked. A bond to a hole fails too, even when
            // SkipHoles let the hole itself pass.
            if (end < 0 || end > m_nAtoms - 1 || !mol.GetAtom(end))
                return stop(new mkErr(kmkErrBondAtomNumber, k, end));
        }
        AtomEntry& ea = m_entries[static_cast<std::size_t>(a)];
        // Entered once, not once per end, so the atom counts itself as one neighbour for this
        // bond.
        if (a == b) {
            ea.Append(a, k);
            HoldWarning(pending, new mkErr(".w.Atom %d is bonded to itself (via bond %d)", a, k));
            continue;
        }
        // Looking through one end is enough, because a bond between two different atoms is entered
        // at both. With duplicates allowed the second bond is still appended, and the atom then
        // has the same neighbour twice.
        for (int p = 0; p < ea.Count(); ++p) {
            if (ea.Atoms()[p] != b) continue;
            auto* error = new mkErr(kmkErrDuplicateBond, ea.Bonds()[p], k, a, b);
            if (!(flags & kmkAdj_AllowDuplicateBonds)) return stop(error);
            HoldWarning(pending, error);
            break;
        }
        ea.Append(b, k);
        m_entries[static_cast<std::size_t>(b)].Append(a, k);
    }

    // Both lists are swapped in step, since position i in one belongs to position i in the other:
    // atoms 5, 2 with bonds 0, 3 become 2, 5 with 3, 0.
    for (AtomEntry& entry : m_entries) {
        std::int32_t* atoms = entry.Atoms();
        std::int32_t* bonds = entry.Bonds();
        const int n = entry.Count();
        for (int i = 0; i + 1 < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (atoms[j] < atoms[i]) {
                    std::swap(atoms[i], atoms[j]);
                    std::swap(bonds[i], bonds[j]);
                }
    }

    // Delivered last, when nothing more can fail, so a warning reaches the caller only for a
    // finished table.
    if (pending) mkDeliverError(warnings, pending);
}

mkAdj::mkAdj(const mkAdj& source, mkMolecule* owner)
    : mkObject(), m_mol(owner), m_nAtoms(source.m_nAtoms), m_nBonds(source.m_nBonds),
      m_entries(source.m_entries), m_dummyAtoms(source.m_dummyAtoms) {
    if (source.m_alf) {
        // A copied neighbourhood table still refers to the source's table and molecule, so both
        // pointers are moved to the new owners at once.
        m_alf = new mkAlf(*source.m_alf);
        m_alf->SetTable(this);
        m_alf->SetMolecule(owner);
    }
    if (source.m_alfExpanded) {
        m_alfExpanded = new mkAlf(*source.m_alfExpanded);
        m_alfExpanded->SetTable(this);
        m_alfExpanded->SetMolecule(owner);
    }
}

mkAdj::~mkAdj() {
    mkDeleteAndClear(m_alf);
    mkDeleteAndClear(m_alfExpanded);
    DeleteRings();
}

void mkAdj::DeleteRings() {
    mkDeleteAndClear(m_rings);
}

// ---------------------------------------------------------------------------------------------------------
// Queries

int mkAdj::GetOtherAtom(int bond, int atom) const {
    // The bond must exist; there is no null test. For a bond from an atom to itself the result is
    // that same atom.
    const mkBond* b = m_mol->GetBond(bond);
    return b->m_iatm1 == atom ? b->m_iatm2 : b->m_iatm1;
}

// Scans the atom's list and gives -1 when the two are not bonded. With duplicate bonds it returns
// the first match in list order.
int mkAdj::FindBond(int atom, int other) const {
    const AtomEntry& entry = GetEntry(atom);
    for (int i = 0; i < entry.Count(); ++i)
        if (entry.Atoms()[i] == other) return entry.Bonds()[i];
    return -1;
}

mkSet& mkAdj::GetNeighborAtoms(mkSet& out, int atom) const {
    // Only the plain table is used here, never the expanded one, so the answer does not depend on
    // which tables happen to exist. A missing table is not built.
    if (m_alf) {
        out.Copy(m_alf->GetNeighborAtomSet(atom));
        return out;
    }
    out.ResetSize(m_nAtoms);
    const AtomEntry& entry = GetEntry(atom);
    for (int i = 0; i < entry.Count(); ++i)
        out.SetMember(entry.Atoms()[i]);
    return out;
}

mkSet& mkAdj::GetAtomBonds(mkSet& out, int atom) const {
    if (m_alf) {
        out.Copy(m_alf->GetAtomBondSet(atom));
        return out;
    }
    out.ResetSize(m_nBonds);
    const AtomEntry& entry = GetEntry(atom);
    for (int i = 0; i < entry.Count(); ++i)
        out.SetMember(entry.Bonds()[i]);
    return out;
}

mkSet& mkAdj::GetBondAtoms(mkSet& out, int bond) const {
    if (m_alf) {
        out.Copy(m_alf->GetBondAtomSet(bond));
        return out;
    }
    out.ResetSize(m_nAtoms);
    // A missing bond gives an empty set.
    if (const mkBond* b = m_mol->GetBond(bond)) {
        out.SetMember(b->m_iatm1);
        out.SetMember(b->m_iatm2);
    }
    return out;
}

mkSet& mkAdj::GetNeighborBonds(mkSet& out, int bond) const {
    if (m_alf) {
        out.Copy(m_alf->GetBondNeighborSet(bond));
        return out;
    }
    out.ResetSize(m_nBonds);
    if (const mkBond* b = m_mol->GetBond(bond)) {
        // Scratch set, refilled by both GetAtomBonds calls. The bond itself arrives from both ends
        // and is taken out last.
        mkSet bonds(m_nBonds);
        out.UniteWith(GetAtomBonds(bonds, b->m_iatm1));
        out.UniteWith(GetAtomBonds(bonds, b->m_iatm2));
        out.SetMember(bond, false);
    }
    return out;
}

// Finds the bonds with both ends in the set: in a chain 1-2-3-4, atoms {1,2,3} give 1-2 and 2-3
// but not 3-4. The output must be a different set from the input, because it is reset before the
// input is read.
mkSet& mkAdj::GetBondsOfAtoms(mkSet& out, const mkSet& atoms) const {
    out.ResetSize(m_nBonds);
    for (int a = atoms.Next(-1); a >= 0 && a < m_nAtoms; a = atoms.Next(a)) {
        const AtomEntry& entry = GetEntry(a);
        for (int i = 0; i < entry.Count(); ++i)
            if (atoms.IsMember(entry.Atoms()[i])) out.SetMember(entry.Bonds()[i]);
    }
    return out;
}

// Finds atoms where at least two of the given bonds meet: bonds 1-2 and 2-3 give {2}. The first
// visit to an atom marks it seen, the second puts it in the result.
mkSet& mkAdj::GetSharedAtoms(mkSet& out, const mkSet& bonds) const {
    out.ResetSize(m_nAtoms);
    mkSet seen(m_nAtoms);
    for (int k = bonds.Next(-1); k >= 0 && k < m_nBonds; k = bonds.Next(k)) {
        const mkBond* bond = m_mol->GetBond(k);
        if (!bond) continue;
        const std::int32_t ends[2] = {bond->m_iatm1, bond->m_iatm2};
        // A bond from an atom to itself counts as one visit; two would report the atom as shared
        // by a single bond.
        for (int e = 0; e < (ends[0] == ends[1] ? 1 : 2); ++e) {
            if (seen.IsMember(ends[e]))
                out.SetMember(ends[e]);
            else
                seen.SetMember(ends[e]);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Caches

mkAlf* mkAdj::GetAlf(bool expanded) {
    if (expanded && !m_dummyAtoms.IsEmpty()) {
        if (!m_alfExpanded) m_alfExpanded = new mkAlf(this, true);
        return m_alfExpanded;
    }
    if (!m_alf) m_alf = new mkAlf(this, false);
    return m_alf;
}

mkRingInfo* mkAdj::GetRingInfo() {
    if (!m_rings) {
        // Held by the smart pointer until perception is done, so if Perceive throws, m_rings stays
        // null and the next call starts again.
        auto rings = std::make_unique<mkRingInfo>(this);
        rings->Perceive();
        m_rings = rings.release();
    }
    return m_rings;
}

void mkAdj::SetRingInfo(const mkRingInfo& source) {
    // The copy is made before the old result is deleted, so the source may be this table's own
    // ring result, and a throw leaves the old one in place.
    auto rings = std::make_unique<mkRingInfo>(source, m_mol);
    DeleteRings();
    m_rings = rings.release();
}

void mkAdj::SetMolecule(mkMolecule* molecule) {
    m_mol = molecule;
    // The neighbourhood tables keep their own molecule pointer and read it later, when they build
    // bond neighbours or fragment flags on demand.
    if (m_alf) m_alf->SetMolecule(molecule);
    if (m_alfExpanded) m_alfExpanded->SetMolecule(molecule);
}
