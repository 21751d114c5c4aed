/*
 * Keeps a model's atoms and bonds in two lists that own their objects, and numbers those objects
 * by list position as they are added, removed, swapped or reordered. Deletion goes through the
 * overridable DeleteAtom and DeleteBond, with bonds going before atoms when the whole set is
 * emptied. Perception and typing are handed to a bridge, and the typing results come back matched
 * by list position. The free functions at the end work from an atom's own bond list, serial
 * number, index and groups, and supply the searches and orderings.
 */
#include "model/containers/ModelObjectSet.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/AtomSet.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/objects/ModelObject.h"
#include "model/standins/ModelPerception.h"

ModelObjectSet::ModelObjectSet() = default;

// While this destructor runs, virtual calls resolve to this class, including DeleteBond and
// DeleteAtom inside the loops. A derived class that needs its own deletion steps must empty the
// set in its own destructor.
ModelObjectSet::~ModelObjectSet() {
    ModelObjectSet::DeleteAllAtoms();
}

std::int32_t ModelObjectSet::ClearAll() {
    DeleteAllAtoms();
    return 0;
}

void ModelObjectSet::AddAtom(Atom* atom) {
    if (!atom) return;
    // The index is taken before the append, so the current count is the new position: with 3 atoms
    // stored, the new one gets 3.
    atom->SetIndex(GetNumAtoms());
    m_atoms.push_back(atom);
}

void ModelObjectSet::AddBond(Bond* bond) {
    if (!bond) return;
    bond->SetIndex(GetNumBonds());
    m_bonds.push_back(bond);
    Atom* atom1 = bond->GetAtom1();
    Atom* atom2 = bond->GetAtom2();
    if (atom1) atom1->AddBondToList(bond);
    if (atom2 && atom2 != atom1) atom2->AddBondToList(bond);
}

void ModelObjectSet::RemoveLastAtom() {
    if (m_atoms.empty()) return;
    Atom* atom = m_atoms.back();
    // The atom leaves the list before it is destroyed, so a DeleteAtom override sees the list
    // without it. Taking the last one keeps the other indexes valid.
    m_atoms.pop_back();
    DeleteAtom(atom);
}

void ModelObjectSet::RemoveBond(Bond* bond) {
    if (!bond) return;
    Atom* atom1 = bond->GetAtom1();
    Atom* atom2 = bond->GetAtom2();
    if (bond->IsRealBond()) {
        if (atom1) atom1->rectificationFlag = 0;
        if (atom2) atom2->rectificationFlag = 0;
    }
    if (atom1) atom1->RemoveBondFromList(bond);
    if (atom2 && atom2 != atom1) atom2->RemoveBondFromList(bond);

    // The last bond fills the gap; no other bond moves.
    const std::int32_t k = bond->GetIndex();
    // The slot must really hold this bond, so a stale index cannot push another bond out of the
    // list. Removing index 1 of 5 moves bond 4 into slot 1 and gives it index 1; removing the last
    // bond just assigns it to itself.
    if (k >= 0 && k < GetNumBonds() && m_bonds[static_cast<std::size_t>(k)] == bond) {
        Bond* last = m_bonds.back();
        m_bonds[static_cast<std::size_t>(k)] = last;
        last->SetIndex(k);
        m_bonds.back() = bond;
        m_bonds.pop_back();
    }
    DeleteBond(bond);
}

void ModelObjectSet::ReplaceBondAtom(Bond* bond, Atom* oldAtom, Atom* newAtom) {
    if (!bond) return;
    // Only one end changes per call, the first end being tested first. When neither end matches,
    // the method returns before it touches a bond list.
    if (bond->GetAtom1() == oldAtom)
        bond->SetAtom1(newAtom);
    else if (bond->GetAtom2() == oldAtom)
        bond->SetAtom2(newAtom);
    else
        return;
    if (newAtom) newAtom->AddBondToList(bond);
}

void ModelObjectSet::DeleteAllAtoms() {
    // Bonds go first, while the atoms they point to still exist.
    DeleteAllBonds();
    for (Atom* atom : m_atoms) {
        if (!atom) break;
        DeleteAtom(atom);
    }
    m_atoms.clear();
}

void ModelObjectSet::DeleteAllBonds() {
    for (Bond* bond : m_bonds) {
        if (!bond) break;
        DeleteBond(bond);
    }
    m_bonds.clear();
}

void ModelObjectSet::DeleteAtom(Atom* atom) {
    delete atom;
}

void ModelObjectSet::DeleteBond(Bond* bond) {
    delete bond;
}

std::string ModelObjectSet::GetAtomLabel(std::int32_t index) const {
    // No range check is made here: the index must lie inside the list and the slot must hold an
    // atom.
    return GetAtom(index)->GetSymbol();
}

bool ModelObjectSet::OrderAfterReferences() {
    bool moved = false;
    for (std::int32_t i = 0; i < GetNumAtoms(); ++i) {
        Atom* atom = m_atoms[static_cast<std::size_t>(i)];
        if (!atom) break;
        // A swap brings another atom into slot i, and this pass does not look at that slot again.
        // A true result therefore means the order may not be settled yet; repeated passes never
        // settle when references form a cycle.
        if (OrderAtomAfterReferences(atom)) moved = true;
    }
    return moved;
}

bool ModelObjectSet::OrderAtomAfterReferences(Atom* atom) {
    if (!atom) return false;
    Atom* highest = nullptr;
    for (Atom* reference : {atom->GetDistanceAtom(), atom->GetAngleAtom(), atom->GetDihedralAtom()})
        if (reference && (!highest || reference->GetIndex() > highest->GetIndex())) highest = reference;
    // Standing behind the highest reference puts the atom behind the others too. With references
    // at 0, 5 and 3, an atom at 2 trades places with the one at 5.
    if (!highest) return false;
    const std::int32_t target = highest->GetIndex();
    const std::int32_t index = atom->GetIndex();
    if (index < 0 || index >= GetNumAtoms() || m_atoms[static_cast<std::size_t>(index)] != atom) return false;
    // The reference must also sit where its index says, so one that is not in this list causes no
    // swap.
    if (index < target && target < GetNumAtoms() && m_atoms[static_cast<std::size_t>(target)] == highest) {
        SwapAtoms(index, target);
        return true;
    }
    return false;
}

void ModelObjectSet::MoveAtom(Atom* atom, std::int32_t target, std::int32_t source) {
    if (!atom || target < 0 || source < target || source >= GetNumAtoms()) return;
    // Walking down from the source copies each atom before its slot is overwritten. For target 1
    // and source 4, atoms 3, 2 and 1 move to 4, 3 and 2. The old entry at the source is
    // overwritten, so the caller normally passes that very atom.
    for (std::int32_t k = source; k > target; --k) {
        Atom* moved = m_atoms[static_cast<std::size_t>(k - 1)];
        m_atoms[static_cast<std::size_t>(k)] = moved;
        moved->SetIndex(k);
    }
    m_atoms[static_cast<std::size_t>(target)] = atom;
    atom->SetIndex(target);
}

void ModelObjectSet::ApplyPerception() {
    GetModelPerceptionBridge().ApplyPerception(*this);
}

void ModelObjectSet::CheckConsistancy(std::string_view) {}

void ModelObjectSet::CheckBond(std::ostream& stream, const void* owner, std::int32_t number, const Atom* atom,
                               std::string_view text) const {
    // Only pointer values are compared and printed; the atom is not dereferenced, so it may
    // already have been deleted.
    for (const Atom* member : m_atoms)
        if (member == atom) return;
    stream << "Problem: Atom " << number << " " << owner << " has a dangling cord." << text << " "
           << static_cast<const void*>(atom) << "\n";
    stream.flush();
}

void ModelObjectSet::AssignAtomTypes() {
    ModelPerceptionBridge& bridge = GetModelPerceptionBridge();
    bridge.PerceiveForTyping(*this);
    // One atom without an explicit formal charge turns this off for the whole set; an empty set
    // leaves it true.
    bool allExplicit = true;
    for (const Atom* atom : m_atoms)
        if (!atom->IsFormalChargeSet()) allExplicit = false;
    const std::vector<const AtomTypeEntry*> types = bridge.TypeAtoms(*this, allExplicit);
    // Types are matched to atoms by position, so the atom order must not change between TypeAtoms
    // and this loop. Atoms beyond the end of a shorter result keep their type.
    for (std::size_t i = 0; i < types.size() && i < m_atoms.size(); ++i)
        m_atoms[i]->SetAtomType(types[i]);
}

void ModelObjectSet::ApplyFormalCharges() {
    for (std::int32_t i = 0; i < GetNumAtoms(); ++i) {
        Atom* atom = m_atoms[static_cast<std::size_t>(i)];
        if (!atom->IsFormalChargeSet()) atom->SetFormalCharge(atom->GetCharge());
    }
}

Atom* ModelObjectSet::CreateAtom() {
    Atom* atom = new Atom();
    AddAtom(atom);
    return atom;
}

Bond* ModelObjectSet::CreateBond(Atom* atom1, Atom* atom2, bool file) {
    // A null end is refused as well. There is no search for an existing bond, so asking twice for
    // the same pair makes two bonds.
    if (atom1 == atom2 || !atom1 || !atom2) return nullptr;
    Bond* bond = file ? new Bond(atom1, atom2) : new Bond(atom1, atom2, Bond::Unfiled{});
    if (atom1->IsRealAtom() && atom2->IsRealAtom()) {
        bond->SetStoredOrder(1);
        bond->SetBondType(kBondSingle);
    } else {
        bond->SetStoredOrder(0);
        bond->SetBondType(kBondNotReal);
    }
    // Order and type are set before this call, so an AddBond override receives a bond with both in
    // place.
    AddBond(bond);
    atom1->SetBondParentsPending(true);
    atom2->SetBondParentsPending(true);
    return bond;
}

// The atom previously in the slot is neither deleted nor renumbered; the caller must keep track of
// it. A null atom leaves an empty slot, where loops such as the one in CountAtoms stop.
void ModelObjectSet::SetAtomAt(std::int32_t index, Atom* atom) {
    m_atoms[static_cast<std::size_t>(index)] = atom;
    if (atom) atom->SetIndex(index);
}

std::int32_t ModelObjectSet::GetBondIndex(const Bond* bond) const {
    return bond ? bond->GetIndex() : -1;
}

void ModelObjectSet::SwapAtoms(std::int32_t index1, std::int32_t index2) {
    if (index1 < 0 || index2 < 0 || index1 >= GetNumAtoms() || index2 >= GetNumAtoms()) return;
    std::swap(m_atoms[static_cast<std::size_t>(index1)], m_atoms[static_cast<std::size_t>(index2)]);
    m_atoms[static_cast<std::size_t>(index1)]->SetIndex(index1);
    m_atoms[static_cast<std::size_t>(index2)]->SetIndex(index2);
}

std::int32_t ModelObjectSet::CountAtoms(bool visibleOnly, bool includeLonePairs, bool includeDummies) const {
    // With no filter active the list size is the answer and no walk is needed.
    if (!visibleOnly && includeLonePairs && includeDummies) return GetNumAtoms();
    std::int32_t count = 0;
    for (const Atom* atom : m_atoms) {
        if (!atom) break;
        if (visibleOnly && !IsAtomVisible(atom)) continue;
        if (!includeLonePairs && atom->IsLonePair()) continue;
        if (!includeDummies && atom->IsDummy()) continue;
        ++count;
    }
    return count;
}

void ModelObjectSet::ClearSelectionMarks() {
    for (Atom* atom : m_atoms)
        atom->selectedMark = 0;
    for (Bond* bond : m_bonds)
        bond->selectedMark = 0;
    // The counters and slots are reset together with the marks because MarkAtomsFrom counts up
    // from zero and uses the counter as the slot number.
    m_numAtomsSelected = 0;
    m_numBondsSelected = 0;
    for (Atom*& slot : m_firstSelectedAtoms)
        slot = nullptr;
}

void ModelObjectSet::RestoreListOrder(const std::vector<Atom*>& atoms, const std::vector<Bond*>& bonds) {
    // The parameters are copies, so sorting them leaves the real lists alone. Duplicates count:
    // {A,B,C} matches {C,A,B} but not {A,B,B}. Without this test the set could lose objects it
    // owns or list ones it does not. Atoms and bonds are checked separately, so one list may be
    // restored while the other stays.
    auto same = [](auto mine, auto given) {
        std::sort(mine.begin(), mine.end());
        std::sort(given.begin(), given.end());
        return mine == given;
    };
    if (same(m_atoms, atoms)) {
        m_atoms = atoms;
        for (std::size_t i = 0; i < m_atoms.size(); ++i)
            m_atoms[i]->SetIndex(static_cast<std::int32_t>(i));
    }
    if (same(m_bonds, bonds)) {
        m_bonds = bonds;
        for (std::size_t i = 0; i < m_bonds.size(); ++i)
            m_bonds[i]->SetIndex(static_cast<std::int32_t>(i));
    }
}

void ModelObjectSet::MarkAtomsFrom(std::int32_t index) {
    ClearSelectionMarks();
    for (std::int32_t i = index < 0 ? 0 : index; i < GetNumAtoms(); ++i) {
        Atom* atom = m_atoms[static_cast<std::size_t>(i)];
        atom->selectedMark = 1;
        // Just the first four atoms get a slot, while the counter goes on: marking 6 atoms fills 4
        // slots and counts 6.
        if (m_numAtomsSelected < 4) m_firstSelectedAtoms[m_numAtomsSelected] = atom;
        ++m_numAtomsSelected;
    }
}

void ModelObjectSet::ClearAtomMarks() {
    for (auto it = m_atoms.rbegin(); it != m_atoms.rend(); ++it)
        (*it)->workMark = 0;
}

void ModelObjectSet::CopyAtomMarksTo(std::vector<std::int32_t>& marks) const {
    for (std::size_t i = 0; i < m_atoms.size() && i < marks.size(); ++i)
        marks[i] = m_atoms[i]->workMark;
}

// Marks are stored by position, not by atom, so the list order must stay the same until
// RestoreAtomMarks.
void ModelObjectSet::SaveAtomMarks(std::vector<std::int32_t>& marks) const {
    marks.resize(m_atoms.size());
    CopyAtomMarksTo(marks);
}

void ModelObjectSet::RestoreAtomMarks(std::vector<std::int32_t>& marks) {
    for (std::size_t i = 0; i < m_atoms.size() && i < marks.size(); ++i)
        m_atoms[i]->workMark = marks[i];
    // Emptying the vector makes a second restore from it do nothing.
    marks.clear();
}

void ModelObjectSet::MarkConnectedAtoms(FilterTemplate<Atom>& atomFilter, FilterTemplate<Bond>& bondFilter) {
    AtomFloodWalker walker;
    for (auto it = m_atoms.rbegin(); it != m_atoms.rend(); ++it) {
        Atom* atom = *it;
        const bool passes = atomFilter.Test(atom);
        // All marks are written before the walk starts, so values left by earlier work are gone by
        // then: 1 on the starting atoms, 0 on the rest.
        atom->workMark = passes ? 1 : 0;
        if (passes) walker.Push(atom);
    }
    walker.Run(&bondFilter, nullptr);
}

// An empty list answers true for either value.
bool ModelObjectSet::AllAtomsHaveVisibility(bool visible) const {
    for (const Atom* atom : m_atoms)
        if (IsAtomVisible(atom) != visible) return false;
    return true;
}

// ---- Free functions ----

Bond* FindBondBetween(const Atom* atom, const Atom* other) {
    if (!atom) return nullptr;
    // Only the first atom's bond list is searched, and the first match is returned.
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        Bond* bond = atom->GetBond(i);
        if (bond->GetAtom1() == other || bond->GetAtom2() == other) return bond;
    }
    return nullptr;
}

Bond* FindRealBondBetween(const Atom* atom, const Atom* other) {
    Bond* bond = FindBondBetween(atom, other);
    return bond && bond->GetBondType() != kBondNotReal ? bond : nullptr;
}

// Looks for the same bond object in both atoms' lists, whereas FindBondBetween searches one list
// and compares the bond's ends.
Bond* FindCommonBond(const Atom* atom, const Atom* other) {
    if (!atom || !other) return nullptr;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        Bond* bond = atom->GetBond(i);
        for (int k = 0; k < other->GetNumBonds(); ++k)
            if (other->GetBond(k) == bond) return bond;
    }
    return nullptr;
}

Atom* GetLowestSerialHeavyNeighbour(const Atom* atom) {
    Atom* best = nullptr;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        Bond* bond = atom->GetBond(i);
        if (bond->GetBondType() == kBondNotReal) continue;
        Atom* other = bond->GetOtherAtom(atom);
        if (!other->IsHeavyAtom()) continue;
        // On equal serial numbers the neighbour found first stays. Serials 7, 3 and 9 give the
        // atom with 3.
        if (!best || other->GetSerialNumber() < best->GetSerialNumber()) best = other;
    }
    return best;
}

bool IsSingleZMatrixTree(const ModelObjectSet& set) {
    int roots = 0;
    // An atom without a distance reference counts as a root, and the second root ends the search.
    // An empty set answers true.
    for (const Atom* atom : set.GetAtoms())
        if (!atom->GetDistanceAtom() && ++roots > 1) return false;
    return true;
}

bool AtomIndexLess(const Atom* a, const Atom* b) {
    return a->GetIndex() < b->GetIndex();
}

bool AtomSerialLess(const Atom* a, const Atom* b) {
    if (a->GetSerialNumber() != b->GetSerialNumber()) return a->GetSerialNumber() < b->GetSerialNumber();
    // The index decides between equal serial numbers, which keeps a sort repeatable.
    return a->GetIndex() < b->GetIndex();
}

// Sorts in place by exchange. The time grows with the square of the count, so it suits short
// arrays.
void SortAtomsByIndex(Atom** atoms, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        for (std::int32_t k = i + 1; k < count; ++k)
            if (atoms[k]->GetIndex() < atoms[i]->GetIndex()) std::swap(atoms[i], atoms[k]);
}

namespace {

// Differences of 32-bit numbers, clamped so that the sign is always right.
std::int32_t Difference(std::int64_t a, std::int64_t b) {
    // The subtraction is done in 64 bits: 2000000000 - (-2000000000) is 4000000000, returned as
    // 2147483647, where 32 bits would wrap to a negative number.
    const std::int64_t d = a - b;
    if (d > INT32_MAX) return INT32_MAX;
    if (d < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(d);
}

// The nearest enclosing fragment, stopping early at the first ancestor that is not pass-through.
ModelGroup* GroupForOrdering(const Atom* atom) {
    ModelGroup* group = atom->GetParent();
    // The result is null when the atom has no parent or the chain runs out.
    while (group && !dynamic_cast<ModelFragment*>(group) && group->GetPassThrough())
        group = group->GetParent();
    return group;
}

} // namespace

// Decides by the first criterion that differs: the fragments' first serial numbers, heavy atoms
// before others, hydrogens before the remaining light ones, then serial number and index.
// Different fragments with equal first serials fall through to the atom tests.
std::int32_t CompareAtomsForOutput(const Atom* a, const Atom* b) {
    ModelFragment* fa = a->GetFragment();
    ModelFragment* fb = b->GetFragment();
    if (fa && fb && fa != fb) {
        const std::int32_t first = fa->GetFirstSerialNumber();
        const std::int32_t second = fb->GetFirstSerialNumber();
        if (first != second) return Difference(first, second);
    }
    const bool heavyA = a->IsHeavyAtom();
    const bool heavyB = b->IsHeavyAtom();
    if (heavyA != heavyB) return heavyA ? -1 : 1;
    if (!heavyA) {
        const bool hydrogenA = a->IsHydrogen();
        const bool hydrogenB = b->IsHydrogen();
        if (hydrogenA != hydrogenB) return hydrogenA ? -1 : 1;
        if (hydrogenA) {
            // Hydrogens follow the order of their heavy neighbours: hydrogen 10 on atom 5 comes
            // before hydrogen 8 on atom 6. Those without a heavy neighbour come last.
            const Atom* ha = GetLowestSerialHeavyNeighbour(a);
            const Atom* hb = GetLowestSerialHeavyNeighbour(b);
            if (ha && !hb) return -1;
            if (hb && !ha) return 1;
            if (ha && hb && ha->GetSerialNumber() != hb->GetSerialNumber())
                return Difference(ha->GetSerialNumber(), hb->GetSerialNumber());
            return Difference(a->GetSerialNumber(), b->GetSerialNumber());
        }
    }
    if (a->GetSerialNumber() != b->GetSerialNumber())
        return Difference(a->GetSerialNumber(), b->GetSerialNumber());
    return Difference(a->GetIndex(), b->GetIndex());
}

// Atoms with equal groups and equal serial numbers compare as zero; the index is not consulted.
std::int32_t CompareAtomsByGroup(const Atom* a, const Atom* b) {
    const std::int32_t byGroup = CompareResidueGroups(GroupForOrdering(a), GroupForOrdering(b));
    if (byGroup != 0) return byGroup;
    return Difference(a->GetSerialNumber(), b->GetSerialNumber());
}
